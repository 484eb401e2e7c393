// SPDX-License-Identifier: MIT
// The desktop runtime: Services for the game on a real screen, keyboard and
// sound card over SDL 2, and the event loop that runs the form. All its
// state is in this one object, which main() builds.
//
// Implemented:
//  [X] keys: the game's, the other arrows and every letter, polled; letters
//      by the layout's labels, or by place where the layout has none
//  [X] pointer: the mouse on the sliders (press, drag, wheel)
//  [X] gamepads: SDL's game controllers and its mapping database, each on
//      the bat its arrival gave it, d-pad and left stick; Back quits
//  [X] touch: SDL's finger events, each finger leading its half's bat or
//      working a slider as the mouse does
//  [X] sound: one voice on a sound thread of its own; silent without a
//      device, and a device that comes later is found
//  [X] scale: the desktop's dpi (Xft.dpi, the Wayland output's scale,
//      Windows' per-monitor dpi); a screen too tall for 16 bits shrunk
//  [X] full screen: borderless from the first frame, with or without a
//      window manager, on X11, Wayland and Windows
//  [X] program folder: the data folder the build names for the installed
//      executable, the executable's own folder for any other copy
// Not: a window that is not full screen, a screen that changes size after
// start-up (the same picture is scaled to fit).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/shared/frame_grid.h"
#include "platform/shared/loop_observer.h"
#include "platform/shared/common_services.h"
#include "platform/shared/timer_queue.h"
#include "platform/form.h"
#include "platform/services.h"

namespace kvelt::sdl {

class AudioVoice;
class Display;
class DisplayWait;
class Input;

class Runtime final : public CommonServices {
public:
    // Starts SDL's video and audio and opens the window, hidden. Returns
    // nothing, with a reason in `error`, where there is no display to use;
    // without a sound device the game runs silent.
    static std::unique_ptr<Runtime> Create(std::string& error);
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs the form's Load, shows the window and runs its timers and sliders
    // until the game ends the program or the window is closed. Returns the
    // process's exit code.
    int Run(Form& form);

    // Called by a benchmark's main before Run; nullptr restores the default
    // watcher, which does nothing.
    void SetObserver(LoopObserver* observer) { observer_ = observer != nullptr ? observer : &unwatched_; }

    // The runtime's clock: the performance counter, in nanoseconds.
    static Nanos Now();

    // When the audio callback handed the device the first sample of the
    // sound last asked for, on the runtime's clock; nothing while it has not
    // yet, or while the game is silent. For benchmarks, which time a sound
    // call to the moment it is heard.
    std::optional<Nanos> FirstSampleHeard();

    float ScreenWidth() override;
    float ScreenHeight() override;
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override;
    void PlaySound(std::string_view path) override;

private:
    Runtime(std::unique_ptr<Display> display, std::string programFolder);
    void ShowFirstFrame(Form& form);
    // Returns whether SDL's events should be pumped.
    bool WaitUntil(std::optional<Nanos> wake);
    void HandleEvents(Form& form, bool pump);
    void HandleWindowEvent(std::uint8_t what);
    void PresentWhenDue(const Form& form);
    void PresentNow(const Form& form);

    std::unique_ptr<Display> display_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<DisplayWait> wait_;
    std::unique_ptr<AudioVoice> voice_;
    TimerQueue timers_;
    FrameGrid frames_;
    Nanos lastPresent_{};
    Nanos lastPump_{};
    std::uint32_t audioStartsSeen_ = 0;
    LoopObserver unwatched_;
    LoopObserver* observer_ = &unwatched_;
};

// Called by the command line before SDL starts, for `kvelt --version`: one
// line, such as "SDL 2.26.5, built against 2.26.5"; where sdl2-compat is
// what runs, it says so and names the SDL 3 under it:
// "SDL 2.32.54 (sdl2-compat over SDL 3.2.10), built against 2.32.54".
// In sdl_version.cpp.
std::string SdlVersionLine();

}  // namespace kvelt::sdl
