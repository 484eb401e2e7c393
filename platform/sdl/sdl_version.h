// SPDX-License-Identifier: MIT
// Which SDL answers the game's SDL 2 calls. The version line for
// `kvelt --version` is declared in runtime.h, the command line's way in.
#pragma once

namespace kvelt::sdl {

// Whether SDL 2's calls are answered by sdl2-compat over SDL 3, whose
// answers differ from SDL 2's in places (desktop_dpi.cpp).
bool OnSdl3();

}  // namespace kvelt::sdl
