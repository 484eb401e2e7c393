// SPDX-License-Identifier: MIT
// The frame as shared-memory buffers of the window's own Wayland surface:
// the window surface that SDL 2.26's Wayland driver does not offer. Only the
// dirty rectangles are painted and marked damaged, and the compositor copies
// no more than those; a renderer would draw the whole frame through OpenGL
// every time, which with software GL costs half a core at 1920x1080.
#pragma once

#include <memory>

#include "platform/sdl/frame_target.h"

struct SDL_Window;

namespace kvelt::sdl {

// Nothing where the window is not a Wayland one or its compositor offers no
// shared memory; the caller then draws through a renderer.
std::unique_ptr<FrameTarget> WaylandBuffers(SDL_Window* window);

}  // namespace kvelt::sdl
