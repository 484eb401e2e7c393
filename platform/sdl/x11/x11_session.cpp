// SPDX-License-Identifier: MIT
// The X11 calls SDL 2 does not make for the game, on SDL's own connection.
#include "platform/sdl/x11/x11_session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/sdl/native_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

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
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::X11) {
        return false;
    }
    // Window managers read _NET_WM_STATE as they map a window, so the game
    // goes straight into the full-screen layer, above any panel. SDL's own
    // request comes only once the window is mapped: a panel stays over the
    // field until the manager acts on it, and with no manager at all SDL
    // waits 100 ms for an answer.
    ::Display* display = native.x11Display;
    const ::Window xwindow = native.x11Window;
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

void KeepFullScreenAfterMap(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::X11) {
        return;
    }
    ::Display* display = native.x11Display;
    const ::Window xwindow = native.x11Window;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (const Atom atom : StateOf(display, xwindow, state)) {
        if (atom == fullScreen) {
            return;
        }
    }
    // SDL 3 under sdl2-compat (2.32.54) writes the window's state afresh as
    // it maps it, dropping the mark. A mapped window's state is asked of the
    // window manager by a message to the root window; with none running,
    // nobody reads it and nothing waits for an answer.
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = xwindow;
    ask.xclient.message_type = state;
    ask.xclient.format = 32;
    ask.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    ask.xclient.data.l[1] = static_cast<long>(fullScreen);
    ask.xclient.data.l[3] = 1;  // from a normal program
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
    XFlush(display);
}

void ResumeScreenSaver(SDL_Window* window) {
    // SDL suspends the saver through D-Bus where it can and through the X
    // server where it cannot, but on the way back it skips the X call unless
    // it holds a D-Bus cookie. The server counts suspensions per client and
    // ignores a resume from one that holds none, so this is safe either way.
    const NativeWindow native = NativeWindowOf(window);
    if (native.system == NativeWindow::System::X11) {
        XScreenSaverSuspend(native.x11Display, False);
        XFlush(native.x11Display);
    }
}

bool AtScreenCorner(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::X11) {
        return true;
    }
    ::Display* display = native.x11Display;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(display, native.x11Window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ==
        False) {
        return true;
    }
    return x == 0 && y == 0;
}

double XftDpi(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::X11) {
        return 0;
    }
    // The resources that xrdb loaded into the server when SDL connected.
    const char* resources = XResourceManagerString(native.x11Display);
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
    // Beyond a hundred times either way no desktop means it.
    return dpi >= 1 && dpi <= 9600 ? dpi : 0;
}

int X11Socket(_XDisplay* display) { return ConnectionNumber(display); }

bool X11EventsQueued(_XDisplay* display) {
    XFlush(display);
    return XEventsQueued(display, QueuedAlready) > 0;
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

void KeepFullScreenAfterMap(SDL_Window*) {}

bool AtScreenCorner(SDL_Window*) { return true; }

double XftDpi(SDL_Window*) { return 0; }

int X11Socket(_XDisplay*) { return -1; }

bool X11EventsQueued(_XDisplay*) { return false; }

void ResumeScreenSaver(SDL_Window*) {}

void EndWhenDisplayGoesAway() {}

#endif

}  // namespace kvelt::sdl
