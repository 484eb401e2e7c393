// Held keys by virtual-key code, from SDL's keyboard state.
#pragma once

#include <cstdint>

namespace kvelt::sdl {

// Bit 15 set while the key is held as of the latest event pump, which the
// loop runs just before every tick; no memory of presses in between. Letter
// codes follow the keyboard layout: the key labelled Y is Y.
std::int16_t KeyState(std::int32_t virtualKey);

}  // namespace kvelt::sdl
