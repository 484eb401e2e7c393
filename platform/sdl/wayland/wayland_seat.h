// SPDX-License-Identifier: MIT
// Whether SDL may start its Wayland driver on the session named: SDL
// before 2.30 dies by SIGSEGV in SDL_Init on a compositor that announces
// no input seat (a headless, kiosk or remote-only session).
#pragma once

#include <string>

namespace kvelt::sdl {

// Called by Runtime::Create after the video drivers are chosen and before
// SDL_Init. Where SDL would try Wayland first on a seat-less session that
// it cannot survive, takes Wayland out of the drivers SDL tries when an X
// display is named, and otherwise returns the line that says why the game
// cannot start. Empty where SDL can start as chosen.
std::string LeaveSeatlessWaylandAlone();

}  // namespace kvelt::sdl
