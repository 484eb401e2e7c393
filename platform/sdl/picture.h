// The frame the backend paints into: 32-bit XRGB pixels in memory, painted
// in twips through the screen's pixel scale. The sliders paint themselves
// into it (slider_widget.h). Only the parts that changed are
// repainted, each clipped to a dirty rectangle.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/colour.h"
#include "platform/form.h"
#include "platform/shape.h"
#include "platform/sdl/screen_scale.h"

namespace kvelt::sdl {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool Empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect Union(const PixelRect& a, const PixelRect& b);
PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// Twips to the display's pixels: kTwipsPerPixel to a pixel of the game's
// screen, times the display pixels that one of those covers.
class PixelScale {
public:
    explicit PixelScale(double factor) : factor_(factor) {}
    double ToPixels(float twips) const { return double{twips} * factor_ / kTwipsPerPixel; }
    double Factor() const { return factor_; }
    // A one-pixel pen drawn at this scale, never thinner than a pixel.
    int PenWidth() const { return factor_ < 1.5 ? 1 : static_cast<int>(std::lround(factor_)); }

private:
    double factor_;
};

// The pixel box a shape covers, widened by a pixel for the anti-aliased
// rim; what a change of it must repaint.
PixelRect BoundsOf(const Shape& shape, const PixelScale& scale);

class Picture {
public:
    Picture(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Pixels() { return pixels_.data(); }
    PixelRect Whole() const { return {0, 0, width_, height_}; }

    void Fill(const PixelRect& area, Colour colour);
    // Fills the part of `area` inside `clip`.
    void Fill(PixelRect area, const PixelRect& clip, Colour colour);
    // Copies `area` of a picture of the same size.
    void CopyFrom(const Picture& other, const PixelRect& area);
    // A solid line, `scale.PenWidth()` pixels thick, without its end point.
    void Line(const CanvasLine& line, const PixelScale& scale);
    // A filled ellipse inside the shape's box, with an anti-aliased rim.
    void Paint(const Shape& shape, const PixelScale& scale, const PixelRect& clip);

private:
    void Blend(int x, int y, Colour colour, double coverage);

    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace kvelt::sdl
