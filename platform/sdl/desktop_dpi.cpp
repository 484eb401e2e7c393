// SPDX-License-Identifier: MIT
// SDL 2.26 has no call for the desktop's scale: SDL_GetDisplayDPI gives the
// monitor's physical density where it knows it (nothing on Xvfb, a made-up
// figure from weston), which is not what the user chose.
#include "platform/sdl/desktop_dpi.h"

#include <SDL.h>

#include <cstring>

#include "platform/backend/screen_scale.h"
#include "platform/sdl/x11/x11_session.h"

namespace kvelt::sdl {

namespace {

double X11Dpi(SDL_Window* window) {
    const double dpi = XftDpi(window);
    return dpi > 0 ? dpi : kDefaultDpi;
}

double WaylandDpi(SDL_Window* window) {
    int points = 0;
    int pixels = 0;
    int unused = 0;
    SDL_GetWindowSize(window, &points, &unused);
    SDL_GetWindowSizeInPixels(window, &pixels, &unused);
    return points > 0 && pixels > 0 ? kDefaultDpi * pixels / points : kDefaultDpi;
}

}  // namespace

double DesktopDpi(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        return X11Dpi(window);
    }
    if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
        return WaylandDpi(window);
    }
    return kDefaultDpi;
}

}  // namespace kvelt::sdl
