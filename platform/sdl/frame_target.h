// SPDX-License-Identifier: MIT
// Where the frame's pixels live and how they reach the screen.
//
// The window's own surface where SDL gives one (X11, Windows): the frame is
// painted straight into it and only the dirty rectangles are sent up. SDL
// 2.26's Wayland driver has no window surface of its own, only one emulated
// through a texture that is uploaded whole every frame; there the frame is
// the Wayland surface's own shared-memory buffers (wayland/wayland_target.h). Where
// neither will do, it is a streaming texture of an SDL_Renderer, each dirty
// rectangle locked, painted and so uploaded alone, and the texture drawn and
// presented once a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shared/picture.h"

struct SDL_Window;

namespace kvelt::sdl {

class FrameTarget {
public:
    // The Wayland surface's buffers, else the window's surface when it has a
    // 32-bit one, else a texture. Returns
    // nothing, with a reason in `error`, when neither can be made.
    static std::unique_ptr<FrameTarget> For(SDL_Window* window, std::string& error);
    virtual ~FrameTarget() = default;

    enum class Pixels {
        Lost,  // nothing to paint into now; try again next frame
        Kept,  // what was painted before is still there
        Fresh  // new pixels, perhaps of a new size: paint them all
    };
    // Called at the start of every frame, before any Open.
    virtual Pixels Begin() = 0;
    // The target's size in pixels, as Begin found it.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The pixels of `area` of the frame, which lies on the target moved by
    // (dx, dy); `area` so moved must lie inside the target. Close before
    // the next Open.
    virtual Picture Open(const PixelRect& area, int dx, int dy) = 0;
    virtual void Close() = 0;
    // Puts what was painted in the target's `areas` on the screen. Returns
    // whether it got there.
    virtual bool Show(const std::vector<PixelRect>& areas) = 0;
};

}  // namespace kvelt::sdl
