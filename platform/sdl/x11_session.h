// SPDX-License-Identifier: MIT
// What the game asks of an X server that SDL 2 does not offer: a window that
// is full screen from the moment it is mapped, a screen saver that may run
// again while another program is in front, and a clear end when the
// connection to the server breaks. Under other video drivers these do
// nothing.
#pragma once

struct SDL_Window;

namespace kvelt::sdl {

// Marks a window that is not yet mapped as full screen, for the window
// manager to honour as it maps it. Returns false where the window is not an
// X11 one and so still needs SDL's own full-screen request.
bool AskFullScreenAtMap(SDL_Window* window);

// Called with SDL_EnableScreenSaver: lifts the X server's screen-saver
// suspension that SDL 2 leaves in place wherever it had no D-Bus inhibit to
// withdraw (no session bus, or no screen-saver service on it).
void ResumeScreenSaver(SDL_Window* window);

// From now on, a broken connection to the X server ends the program with
// one line on stderr and a non-zero exit code, in place of Xlib's message.
void EndWhenDisplayGoesAway();

}  // namespace kvelt::sdl
