// SPDX-License-Identifier: MIT
// SDL 2.26 has no call for the desktop's scale: SDL_GetDisplayDPI gives the
// monitor's physical density where it knows it (nothing on Xvfb, a made-up
// figure from weston), which is not what the user chose.
#include "platform/sdl/desktop_dpi.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl/screen_scale.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xresource.h>
#endif

namespace kvelt::sdl {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The resources that xrdb loaded into the server when SDL connected. Read
// through Xrm so that wildcards such as `*dpi` match as they do for every
// other X program. 0 when there is no usable value.
double XftDpi(::Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) {
        return 0;
    }
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) {
        return 0;
    }
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr) {
        dpi = std::strtod(value.addr, nullptr);
    }
    XrmDestroyDatabase(database);
    return dpi;
}
#endif

double X11Dpi(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        const double dpi = XftDpi(info.info.x11.display);
        // Beyond a hundred times either way no desktop means it.
        if (dpi >= 1 && dpi <= 9600) {
            return dpi;
        }
    }
#else
    (void)window;
#endif
    return kDefaultDpi;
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
