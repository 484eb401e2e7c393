// SPDX-License-Identifier: MIT
// SDL 2.26 keeps the position of a full-screen X window as it asked for it,
// not as a reparenting window manager placed it, so the X server is asked.
#include "platform/sdl/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kvelt::sdl {

bool AtScreenCorner(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    ::Display* display = info.info.x11.display;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ==
        False) {
        return true;
    }
    return x == 0 && y == 0;
#else
    (void)window;
    return true;
#endif
}

}  // namespace kvelt::sdl
