// SPDX-License-Identifier: MIT
// The X11 calls SDL 2 does not make for the game.
#include "platform/sdl/x11_session.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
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

// Xlib calls this once the connection is gone, and exits itself if it
// returns. The game has nothing left to show, so it ends here, without
// touching the display again or running exit handlers that might.
int DisplayWentAway(::Display*) {
    std::fputs("kvelt: the display went away: the connection to the X server broke\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// The atoms of a window's _NET_WM_STATE as it is now.
std::vector<Atom> StateOf(::Display* display, ::Window window, Atom state) {
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) !=
        Success) {
        return atoms;
    }
    if (data != nullptr && type == XA_ATOM && format == 32) {
        const auto* held = reinterpret_cast<const Atom*>(data);
        atoms.assign(held, held + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return atoms;
}

}  // namespace

bool AskFullScreenAtMap(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11WindowOf(window, info)) {
        return false;
    }
    // Window managers read _NET_WM_STATE as they map a window, so the game
    // goes straight into the full-screen layer, above any panel. SDL's own
    // request comes only once the window is mapped: a panel stays over the
    // field until the manager acts on it, and with no manager at all SDL
    // waits 100 ms for an answer.
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    std::vector<Atom> atoms = StateOf(display, xwindow, state);
    for (const Atom atom : atoms) {
        if (atom == fullScreen) {
            return true;
        }
    }
    atoms.push_back(fullScreen);
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    return true;
}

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

void EndWhenDisplayGoesAway() {
    // The handler is Xlib's, for every connection in the process: SDL's
    // driver loads the same libX11 this program links.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
        XSetIOErrorHandler(DisplayWentAway);
    }
}

#else

bool AskFullScreenAtMap(SDL_Window*) { return false; }

void ResumeScreenSaver(SDL_Window*) {}

void EndWhenDisplayGoesAway() {}

#endif

}  // namespace kvelt::sdl
