// SPDX-License-Identifier: MIT
// What the game asks of an X server that SDL 2 does not offer. Under other
// video drivers these do nothing.
#pragma once

struct SDL_Window;

namespace kvelt::sdl {

// Called with SDL_EnableScreenSaver: lifts the X server's screen-saver
// suspension that SDL 2 leaves in place wherever it had no D-Bus inhibit to
// withdraw (no session bus, or no screen-saver service on it).
void ResumeScreenSaver(SDL_Window* window);

}  // namespace kvelt::sdl
