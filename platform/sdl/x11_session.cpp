// SPDX-License-Identifier: MIT
// The X11 calls SDL 2 does not make for the game.
#include "platform/sdl/x11_session.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

bool X11WindowOf(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void ResumeScreenSaver(SDL_Window* window) {
    // SDL suspends the saver through D-Bus where it can and through the X
    // server where it cannot, but on the way back it skips the X call unless
    // it holds a D-Bus cookie. The server counts suspensions per client and
    // ignores a resume from one that holds none, so this is safe either way.
    SDL_SysWMinfo info;
    if (X11WindowOf(window, info)) {
        XScreenSaverSuspend(info.info.x11.display, False);
        XFlush(info.info.x11.display);
    }
}

#else

void ResumeScreenSaver(SDL_Window*) {}

#endif

}  // namespace kvelt::sdl
