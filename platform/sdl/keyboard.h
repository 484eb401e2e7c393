// SPDX-License-Identifier: MIT
// Held keys by virtual-key code, from SDL's keyboard state and, on
// Wayland, the compositor's word on keys already held when a keyboard
// enters the window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/sdl/wayland/wayland_held_keys.h"
#include "platform/sdl/x11/layout_groups.h"

struct SDL_Window;
union SDL_Event;

namespace kvelt::sdl {

class Keyboard {
public:
    // Reads the layout of the window's keyboard and starts following it.
    explicit Keyboard(SDL_Window* window);

    // Called by the loop for SDL_KEYMAPCHANGED and SDL_SYSWMEVENT: a new key
    // map (another layout, or another group of the same one) moves the
    // letters to their new keys.
    void OnEvent(const SDL_Event& event);

    // Called by the loop after window-system events may have been missed.
    void CatchUp() { groups_.CatchUp(); }

    // Bit 15 set while the key is held as of the latest event pump, which
    // the loop runs whenever the display has sent something and at least
    // every 100 ms, before the pass's due ticks; no memory of presses in
    // between.
    // A letter is the key labelled with it, whatever the layout (on a German
    // keyboard Y is where a US one has Z); where the layout has no such key,
    // as with Cyrillic or Greek, it is the key at the letter's place on a US
    // keyboard, so that both players still have their keys.
    std::int16_t KeyState(std::int32_t virtualKey) const;

private:
    void MapLetters();

    LayoutGroups groups_;
    std::unique_ptr<WaylandHeldKeys> waylandKeys_;
    // SDL scancodes of the keys for A to Z under the current key map.
    std::array<int, 26> letters_{};
};

}  // namespace kvelt::sdl
