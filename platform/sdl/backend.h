// The SDL runtime: Services for the game on a real screen, keyboard and
// sound card, and the event loop that runs the form. All backend state is in
// this one object, which main() builds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <SDL_events.h>

#include "platform/form.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/timer_queue.h"

namespace kvelt::sdl {

class AudioVoice;
class Display;
class LoopObserver;

class Backend final : public Services {
public:
    // Starts SDL's video and audio and opens the window, hidden. Returns
    // nothing, with a reason in `error`, where there is no display to use;
    // without a sound device the game runs silent.
    static std::unique_ptr<Backend> Create(std::string& error);
    ~Backend() override;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Runs the form's Load, shows the window and runs its timers and sliders
    // until the game ends the program or the window is closed. Returns the
    // process's exit code.
    int Run(Form& form);

    // Called by a benchmark's main before Run; the game runs with none.
    void SetObserver(LoopObserver* observer);

    float ScreenWidth() override;
    float ScreenHeight() override;
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override;
    void PlaySound(std::string_view path) override;
    float SecondsSinceMidnight() override;
    void Randomize(float seed) override;
    float Rnd() override;
    const std::string& ProgramFolder() override;
    void FocusForm() override;
    void End() override;

private:
    Backend(std::unique_ptr<Display> display, std::string programFolder);
    void ShowFirstFrame(Form& form);
    void WaitUntil(std::optional<Nanos> wake);
    void HandleEvents(Form& form);
    void HandleSliderMouse(Form& form, const SDL_Event& event);
    void PresentWhenDue(const Form& form);
    void PresentNow(const Form& form);
    void NoticeSoundHeard();

    std::unique_ptr<Display> display_;
    std::unique_ptr<AudioVoice> voice_;
    std::string programFolder_;
    SeededRandom random_;
    TimerQueue timers_;
    bool ended_ = false;
    // The slider a press on its track is dragging, by index on the form.
    std::optional<std::size_t> dragging_;
    Nanos framePeriod_{};
    Nanos lastPresent_{};
    LoopObserver* observer_ = nullptr;
    // A sound call whose first sample the observer has not yet been told of.
    bool soundPending_ = false;
};

}  // namespace kvelt::sdl
