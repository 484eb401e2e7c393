// SPDX-License-Identifier: MIT
// The page's keyboard, mouse, fingers and gamepads, in the browser build.
// Keys are held from their keydown to their keyup while the page has the
// focus, and read by virtual-key code; the mouse's events, and those of a
// finger on a slider, wait in a queue for the loop's next pass, so that they
// run between ticks as on the desktop. A finger on the field and a pad hold
// the game's keys as a player's hand would (platform/shared/finger_keys.h,
// pad_sides.h); the rules read them all as keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/shared/finger_keys.h"
#include "platform/shared/pad_sides.h"
#include "platform/shared/slider_view.h"

namespace kvelt::web {

class Canvas;

class Input {
public:
    // Starts listening to the page; `canvas` maps the mouse's and the
    // fingers' points.
    explicit Input(const Canvas& canvas);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The form whose sliders and bats the fingers work. Until it is given,
    // fingers do nothing.
    void Watch(const Form& form) { form_ = &form; }

    // Bit 15 set while the key is held, by the keyboard, a finger or a pad.
    // A letter is the key labelled with it (its event's `key`); a key whose
    // label is no Latin letter, as on a Cyrillic or Greek layout, counts as
    // the letter at its place on a US keyboard (its `code`), so that both
    // players still have their keys.
    std::int16_t KeyState(std::int32_t virtualKey) const;

    // Hands `handle` the pointer's events since the last call, in order, in
    // the frame's pixels, for the sliders. Stops early when `handle` returns
    // false (the game has ended).
    void TakePointer(const std::function<bool(const PointerEvent&)>& handle);

    // Called by the loop once per pass, after the pointer's events and
    // before the pass's due ticks: the pads are read here, every pass while
    // one is connected; with none, only once a second or when the page says
    // one came. Keys and fingers need nothing here: they are held from their
    // events.
    void BeforeTicks();

    // Called by the page's event callbacks.
    bool OnKey(bool down, const char* key, const char* code);
    void OnMouse(int type, double cssX, double cssY, int buttons, int button);
    void OnWheel(double cssX, double cssY, double deltaY);
    // One finger of a touch event that changed: came down, moved, lifted or
    // was taken by the browser (cancelled).
    enum class Touch { Down, Move, Up };
    void OnTouch(Touch touch, long finger, double cssX, double cssY);
    void OnPadsChanged() { lookForPads_ = true; }
    void ReleaseAll();

private:
    struct Held {
        std::string code;
        std::int32_t virtualKey;
    };
    const Canvas& canvas_;
    const Form* form_ = nullptr;
    std::vector<Held> held_;
    std::vector<PointerEvent> pointer_;
    // The finger working a slider, as the mouse's button would; one at a time.
    std::optional<long> sliderFinger_;
    Fingers fingers_;
    Pads pads_;
    bool lookForPads_ = true;
    double lastLookForPads_ = 0;  // ms, the page's clock
};

// The virtual-key code of a key event's `key` and `code`, or 0 for a key
// the game does not read.
std::int32_t VirtualKeyOf(const std::string& key, const std::string& code);

}  // namespace kvelt::web
