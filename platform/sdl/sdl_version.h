// SPDX-License-Identifier: MIT
// Which SDL answers the game's SDL 2 calls. The version line for
// `kvelt --version` is declared in runtime.h, the command line's way in.
#pragma once

#include <cstdint>

namespace kvelt::sdl {

// Whether SDL 2's calls are answered by sdl2-compat over SDL 3, whose
// answers differ from SDL 2's in places (desktop_dpi.cpp).
bool OnSdl3();

// SDL_InitSubSystem, keeping the window-system events as they were:
// sdl2-compat (2.32.54 here) turns them off at every subsystem's start, and
// the keyboard follows layout switches through them. Called by the sound
// thread for the audio and by the pads for the game controllers.
bool StartSubsystem(std::uint32_t flags);

}  // namespace kvelt::sdl
