// SPDX-License-Identifier: MIT
// Key state by virtual-key code, read from SDL's keyboard state.
#include "platform/sdl/keyboard.h"

#include <SDL.h>

#include "platform/services.h"

namespace kvelt::sdl {

namespace {

// Any code not listed gives SDL_SCANCODE_UNKNOWN, which KeyState answers as not held.
SDL_Scancode ScancodeOfNonLetter(std::int32_t virtualKey) {
    switch (virtualKey) {
        case vk::Escape: return SDL_SCANCODE_ESCAPE;
        case vk::Left: return SDL_SCANCODE_LEFT;
        case vk::Up: return SDL_SCANCODE_UP;
        case vk::Right: return SDL_SCANCODE_RIGHT;
        case vk::Down: return SDL_SCANCODE_DOWN;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

}  // namespace

// The letter table is filled here, so KeyState has keys to look up before any key map event comes.
Keyboard::Keyboard(SDL_Window* window) : groups_(window), waylandKeys_(WaylandHeldKeys::Follow(window)) {
    MapLetters();
}

void Keyboard::OnEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYMAPCHANGED) {
        MapLetters();
    } else if (event.type == SDL_SYSWMEVENT) {
        // A group switch doesn't touch letters_ here: on X11 groups_ sends a MappingNotify, and
        // the letters move once SDL answers with SDL_KEYMAPCHANGED.
        groups_.OnSystemEvent(event);
    }
}

void Keyboard::MapLetters() {
    for (int i = 0; i < 26; ++i) {
        // On a French AZERTY layout, i = 0 asks for SDLK_a and gets SDL_SCANCODE_Q.
        const SDL_Scancode labelled = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(SDLK_a + i));
        // SDL's letter scancodes are the keys' places on a US keyboard.
        letters_[static_cast<std::size_t>(i)] =
            labelled != SDL_SCANCODE_UNKNOWN ? labelled : SDL_SCANCODE_A + i;
    }
}

std::int16_t Keyboard::KeyState(std::int32_t virtualKey) const {
    const int scancode = virtualKey >= vk::A && virtualKey <= vk::Z
                             ? letters_[static_cast<std::size_t>(virtualKey - vk::A)]
                             : ScancodeOfNonLetter(virtualKey);
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return 0;
    }
    const Uint8* held = SDL_GetKeyboardState(nullptr);
    // waylandKeys_ may be null, and then SDL's state decides alone.
    const bool down = held[scancode] != 0 || (waylandKeys_ && waylandKeys_->Held(scancode));
    // -32768 is 0x8000 as 16 bits: bit 15 and no other.
    return down ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

}  // namespace kvelt::sdl
