// SPDX-License-Identifier: MIT
// What the game asks of an X server that SDL 2 does not offer: a window that
// is full screen from the moment it is mapped, where the window manager
// really put it, the desktop's dpi, a screen saver that may run again while
// another program is in front, the connection's socket for the loop's wait,
// and a clear end when the connection to the server breaks. Under other
// video drivers these do nothing. Called by display.cpp, desktop_dpi.cpp,
// display_wait.cpp and runtime.cpp; layout switches are layout_groups.h's.
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace kvelt::sdl {

// Marks a window that is not yet mapped as full screen, for the window
// manager to honour as it maps it. Returns false where the window is not an
// X11 one and so still needs SDL's own full-screen request.
bool AskFullScreenAtMap(SDL_Window* window);

// Called once the window marked by AskFullScreenAtMap is shown: where the
// mark did not survive the mapping, asks the window manager again.
void KeepFullScreenAfterMap(SDL_Window* window);

// Whether the window's top-left corner lies at the top-left corner of the X
// screen, asked of the X server: SDL 2.26 keeps the place of a full-screen
// window as it asked for it, not as a reparenting window manager put it.
// True on other drivers, where SDL knows. Display::KeepFullScreen asks for
// full screen again when it is not.
bool AtScreenCorner(SDL_Window* window);

// The Xft.dpi resource, which desktops set for their scale, read through
// Xrm so that wildcards such as `*dpi` match as they do for every other X
// program. 0 where it is missing, unreadable or beyond a hundred times
// either way of 96, or the window is not an X11 one.
double XftDpi(SDL_Window* window);

// For the loop's wait: the connection's socket, and whether Xlib already
// holds events it has read (which leave nothing on the socket). The second
// flushes buffered requests first, which would otherwise get no answer to
// wake the wait.
int X11Socket(_XDisplay* display);
bool X11EventsQueued(_XDisplay* display);

// Called with SDL_EnableScreenSaver: lifts the X server's screen-saver
// suspension that SDL 2 leaves in place wherever it had no D-Bus inhibit to
// withdraw (no session bus, or no screen-saver service on it).
void ResumeScreenSaver(SDL_Window* window);

// From now on, a broken connection to the X server ends the program with
// one line on stderr and a non-zero exit code, in place of Xlib's message.
void EndWhenDisplayGoesAway();

}  // namespace kvelt::sdl
