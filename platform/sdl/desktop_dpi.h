// SPDX-License-Identifier: MIT
// The desktop's scale as dots per inch, which sets how many twips a pixel
// is (screen_scale.h). It is the user's setting, not the monitor's physical
// density: what makes text and windows larger on a high-DPI screen, and so
// the field too. 96 where the desktop names none.
#pragma once

struct SDL_Window;

namespace kvelt::sdl {

// On X11 the Xft.dpi resource, which desktops set for their scale; on
// Wayland the output's scale, as the window's pixels per point, which needs
// the window created with SDL_WINDOW_ALLOW_HIGHDPI; on Windows the effective
// dpi of the window's monitor. Read once, at start-up.
double DesktopDpi(SDL_Window* window);

}  // namespace kvelt::sdl
