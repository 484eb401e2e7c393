// Key state by virtual-key code, read from SDL's keyboard state.
#include "platform/sdl/keyboard.h"

#include <SDL.h>

namespace kvelt::sdl {

namespace {

SDL_Scancode ScancodeOf(std::int32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // Through the layout's key map, so that a German keyboard's Y (where
        // a US one has Z) is Y.
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(SDLK_a + (virtualKey - 'A')));
    }
    switch (virtualKey) {
        case 0x1B: return SDL_SCANCODE_ESCAPE;
        case 0x25: return SDL_SCANCODE_LEFT;
        case 0x26: return SDL_SCANCODE_UP;
        case 0x27: return SDL_SCANCODE_RIGHT;
        case 0x28: return SDL_SCANCODE_DOWN;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

}  // namespace

std::int16_t KeyState(std::int32_t virtualKey) {
    const SDL_Scancode scancode = ScancodeOf(virtualKey);
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        return 0;
    }
    const Uint8* held = SDL_GetKeyboardState(nullptr);
    return held[scancode] != 0 ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

}  // namespace kvelt::sdl
