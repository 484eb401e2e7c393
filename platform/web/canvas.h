// SPDX-License-Identifier: MIT
// The page's canvas as the game's screen, in the browser build. The canvas
// fills the viewport in device pixels; a CSS pixel is 1/96 inch, so the
// page's dpi is 96 times devicePixelRatio. The frame is painted in memory
// and only the rectangles that changed go to the canvas, each with one
// putImageData, rather than the whole frame at every present.
//
// The screen is read once, at start-up, as on the desktop: a viewport that
// later changes size (a resized window, the browser's own full screen, a
// new zoom) shows the same picture scaled to fit, its proportions kept,
// centred on black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shared/picture.h"
#include "platform/form.h"
#include "platform/shared/shown_form.h"

namespace kvelt::web {

class Canvas {
public:
    // Sizes the canvas to its size in device pixels as the page has seen it
    // and reads the screen.
    Canvas();

    float ScreenWidthTwips() const;
    float ScreenHeightTwips() const;
    const PixelScale& Scale() const { return scale_; }

    // Paints what changed on the form since the last call and puts it on
    // the canvas, sized again first where the page has seen its size
    // change. Returns whether anything was put there.
    bool Present(const Form& form);
    // A point in CSS pixels of the page, as a mouse event gives it, in the
    // frame's pixels.
    void ToFrame(double cssX, double cssY, int& x, int& y) const;

private:
    void Fit();
    bool NeedsWhole(const Form& form) const;
    void Repaint(const Form& form, const PixelRect& area);
    void Put(const PixelRect& area);

    // The canvas in device pixels and its device pixels per CSS pixel.
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    double ratio_ = 1;
    // The screen start-up read: its size in device pixels and dpi.
    int width_ = 0;
    int height_ = 0;
    double dpi_ = 96;
    double zoom_ = 1;
    // The frame as the canvas shows it now: its scale, and where it lies.
    PixelScale scale_{1, 96};
    PixelRect frame_;
    // The page's count of canvas sizes when the canvas was last sized.
    int sizeCount_ = 0;
    bool repaint_ = true;

    // The canvas's pixels, as ImageData lays them out: red, green, blue,
    // alpha in memory order.
    std::vector<std::uint32_t> pixels_;
    ShownForm shownForm_;
};

}  // namespace kvelt::web
