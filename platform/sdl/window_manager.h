// SPDX-License-Identifier: MIT
// Where the window manager really put the window, which SDL 2.26 does not
// always know on X11: Display::KeepFullScreen asks again for full screen
// when it is not at the screen's corner.
#pragma once

struct SDL_Window;

namespace kvelt::sdl {

// Whether the window's top-left corner lies at the top-left corner of the X
// screen, asked of the X server; true on other drivers, where SDL knows.
bool AtScreenCorner(SDL_Window* window);

}  // namespace kvelt::sdl
