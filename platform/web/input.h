// SPDX-License-Identifier: MIT
// The page's keyboard and mouse, in the browser build. Keys are held from
// their keydown to their keyup while the page has the focus, and read by
// virtual-key code; the mouse's events wait in a queue for the loop's next
// pass, so that they run between ticks as on the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/shared/slider_view.h"

namespace kvelt::web {

class Canvas;

class Input {
public:
    // Starts listening to the page; `canvas` maps the mouse's points.
    explicit Input(const Canvas& canvas);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Bit 15 set while the key is held. A letter is the key labelled with
    // it (its event's `key`); a key whose label is no Latin letter, as on a
    // Cyrillic or Greek layout, counts as the letter at its place on a US
    // keyboard (its `code`), so that both players still have their keys.
    std::int16_t KeyState(std::int32_t virtualKey) const;

    // Hands `handle` the pointer's events since the last call, in order, in
    // the frame's pixels, for the sliders. Stops early when `handle` returns
    // false (the game has ended).
    void TakePointer(const std::function<bool(const PointerEvent&)>& handle);

    // Called by the loop once per pass, after the pointer's events and
    // before the pass's due ticks: where a device whose state is read rather
    // than sent (a pad) is brought up to date. Keys need nothing here: they
    // are held from their events.
    void BeforeTicks();

    // Called by the page's event callbacks.
    bool OnKey(bool down, const char* key, const char* code);
    void OnMouse(int type, double cssX, double cssY, int buttons, int button);
    void OnWheel(double cssX, double cssY, double deltaY);
    void ReleaseAll() { held_.clear(); }

private:
    struct Held {
        std::string code;
        std::int32_t virtualKey;
    };
    const Canvas& canvas_;
    std::vector<Held> held_;
    std::vector<PointerEvent> pointer_;
};

// The virtual-key code of a key event's `key` and `code`, or 0 for a key
// the game does not read.
std::int32_t VirtualKeyOf(const std::string& key, const std::string& code);

}  // namespace kvelt::web
