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

union SDL_Event;

namespace kvelt::sdl {

class WebCanvas;

class WebInput {
public:
    // Starts listening to the page; `canvas` maps the mouse's points.
    explicit WebInput(const WebCanvas& canvas);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Bit 15 set while the key is held. A letter is the key labelled with
    // it (its event's `key`); a key whose label is no Latin letter, as on a
    // Cyrillic or Greek layout, counts as the letter at its place on a US
    // keyboard (its `code`), so that both players still have their keys.
    std::int16_t KeyState(std::int32_t virtualKey) const;

    // Hands `handle` the mouse's events since the last call, in order, as
    // SDL events in the frame's pixels, for SliderInput. Stops early when
    // `handle` returns false (the game has ended).
    void TakeMouse(const std::function<bool(const SDL_Event&)>& handle);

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
    // A mouse event as the page gave it, mapped to the frame's pixels.
    struct Mouse {
        int type;  // the emscripten event type
        int x;
        int y;
        bool leftHeld;
        int button;  // the DOM's: 0 is the main button
        int notches;  // for the wheel: positive away from the player
    };
    const WebCanvas& canvas_;
    std::vector<Held> held_;
    std::vector<Mouse> mouse_;
};

// The virtual-key code of a key event's `key` and `code`, or 0 for a key
// the game does not read.
std::int32_t VirtualKeyOf(const std::string& key, const std::string& code);

}  // namespace kvelt::sdl
