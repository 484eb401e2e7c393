// The frame the backend paints into: 32-bit XRGB pixels in memory, painted
// in twips through the screen's pixel scale. Only the parts that changed are
// repainted, each clipped to a dirty rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/colour.h"
#include "platform/form.h"
#include "platform/shape.h"
#include "platform/slider.h"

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

// Twips to the display's pixels: 15 twips to a pixel of the game's screen,
// times the display pixels that one of those covers (screen_scale.h).
class PixelScale {
public:
    explicit PixelScale(double factor) : factor_(factor) {}
    double ToPixels(float twips) const { return double{twips} * factor_ / 15.0; }
    double Factor() const { return factor_; }
    // A one-pixel pen drawn at this scale, never thinner than a pixel.
    int PenWidth() const { return factor_ < 1.5 ? 1 : static_cast<int>(factor_ + 0.5); }

private:
    double factor_;
};

// What a slider shows; compared frame to frame to find what changed.
struct SliderLook {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Value = 0;

    static SliderLook Of(const Slider& slider);
    friend bool operator==(const SliderLook&, const SliderLook&) = default;
};

// The pixel box a shape or a slider covers, widened by a pixel for the
// anti-aliased rim; what a change of it must repaint.
PixelRect BoundsOf(const Shape& shape, const PixelScale& scale);
PixelRect BoundsOf(const SliderLook& slider, const PixelScale& scale);

// Where along a slider's track a pixel column lies, as a value in its range:
// the inverse of where the thumb is drawn.
std::int32_t SliderValueAt(const SliderLook& slider, const PixelScale& scale, int pixelX);

class Picture {
public:
    Picture(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Pixels() { return pixels_.data(); }
    PixelRect Whole() const { return {0, 0, width_, height_}; }

    void Fill(const PixelRect& area, Colour colour);
    // Copies `area` of a picture of the same size.
    void CopyFrom(const Picture& other, const PixelRect& area);
    // A solid line, `scale.PenWidth()` pixels thick, without its end point.
    void Line(const CanvasLine& line, const PixelScale& scale);
    // A filled ellipse inside the shape's box, with an anti-aliased rim.
    void Paint(const Shape& shape, const PixelScale& scale, const PixelRect& clip);
    // A track with tick marks and a thumb at the value.
    void Paint(const SliderLook& slider, const PixelScale& scale, const PixelRect& clip);

private:
    void FillClipped(PixelRect area, const PixelRect& clip, Colour colour);
    void Blend(int x, int y, Colour colour, double coverage);

    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace kvelt::sdl
