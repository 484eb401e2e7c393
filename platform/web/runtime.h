// SPDX-License-Identifier: MIT
// The browser runtime: Services for the game on the page's canvas, keyboard
// and sound, and the loop that runs the form one pass per animation frame.
// All its state is in this one object, which main() builds. With the
// desktop's runtime it shares (platform/shared) the painting, the sliders,
// the form shown and the timer schedule.
//
// Implemented:
//  [X] keys: only the game's, held from keydown to keyup while the page
//      has the focus; letters by their label, or by place on a layout
//      with no Latin letters
//  [X] pointer: the mouse on the sliders (press, drag, wheel)
//  [X] gamepads: the Gamepad API's standard layout, each on the bat its
//      arrival gave it, d-pad and left stick; Back quits
//  [X] touch: each finger leading its half's bat or working a slider as
//      the mouse does; nothing under the fingers scrolls or zooms
//  [X] sound: one voice on the page's Web Audio, made at the player's
//      first key, click or touch, before which nothing plays
//  [X] scale: 96 dpi times the page's devicePixelRatio, in the canvas's
//      exact device pixels
//  [ ] full screen: the game fills the page's viewport; the browser's own
//      full screen is the player's to ask for
// Not: keys other than the game's, threads, blocking calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/shared/common_services.h"
#include "platform/shared/timer_queue.h"
#include "platform/form.h"
#include "platform/shared/slider_view.h"
#include "platform/services.h"

namespace kvelt::web {

class Canvas;
class Input;
class Sound;

class Runtime final : public CommonServices {
public:
    // Reads the page's canvas and readies the sound. Returns nothing,
    // with a reason in `error`, where the page has no canvas to draw on.
    static std::unique_ptr<Runtime> Create(std::string& error);
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs the form's Load, shows the first frame and hands the loop to the
    // browser, which calls it once per animation frame; returns at once.
    // The form must outlive the loop. When the game ends the program, the
    // loop stops, the sound ends, the page gets its keys back and its
    // `onGameEnded` is called.
    void Start(Form& form);

    static Nanos Now();

    float ScreenWidth() override;
    float ScreenHeight() override;
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override;
    void PlaySound(std::string_view path) override;

private:
    explicit Runtime(std::string programFolder);
    static void Frame(void* runtime);
    void Pass();
    void WaitForNextDue(Nanos passBegan);
    void Finish();

    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Sound> voice_;
    Form* form_ = nullptr;
    TimerQueue timers_;
    SliderPointer sliders_;
};

}  // namespace kvelt::web
