// SPDX-License-Identifier: MIT
// SDL 2.26 has no call for the desktop's scale: SDL_GetDisplayDPI gives the
// monitor's physical density where it knows it (nothing on Xvfb, a made-up
// figure from weston), which is not what the user chose. On Windows alone it
// gives the monitor's effective dpi, the scale set under Display settings,
// since the game declares itself aware of each monitor's dpi.
#include "platform/sdl/desktop_dpi.h"

#include <SDL.h>

#include <cstring>

#include "platform/shared/screen_scale.h"
#include "platform/sdl/sdl_version.h"
#include "platform/sdl/x11/x11_session.h"

namespace kvelt::sdl {

namespace {

double X11Dpi(SDL_Window* window) {
    const double dpi = XftDpi(window);
    return dpi > 0 ? dpi : kDefaultDpi;
}

double WaylandDpi(SDL_Window* window) {
    // sdl2-compat (2.32.54) gives a high-DPI window's size in pixels from
    // both calls below, so their ratio is 1 at any scale; its display dpi is
    // the output's scale, which SDL 2's is not.
    if (OnSdl3()) {
        float dpi = 0;
        const int display = SDL_GetWindowDisplayIndex(window);
        return display >= 0 && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0 ? dpi
                                                                                                : kDefaultDpi;
    }
    int points = 0;
    int pixels = 0;
    int unused = 0;
    SDL_GetWindowSize(window, &points, &unused);
    SDL_GetWindowSizeInPixels(window, &pixels, &unused);
    return points > 0 && pixels > 0 ? kDefaultDpi * pixels / points : kDefaultDpi;
}

double WindowsDpi(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    float vertical = 0;
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, nullptr, &vertical) == 0 && vertical >= 1 &&
        vertical <= 9600) {
        return vertical;
    }
    return kDefaultDpi;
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
    if (driver != nullptr && std::strcmp(driver, "windows") == 0) {
        return WindowsDpi(window);
    }
    return kDefaultDpi;
}

}  // namespace kvelt::sdl
