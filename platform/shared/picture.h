// SPDX-License-Identifier: MIT
// Painting in twips, through the screen's pixel scale, straight into 32-bit
// pixels that someone else holds: the window's surface, or the locked part
// of a texture. The sliders paint themselves the same way (slider_widget.h).
// Only the parts that changed are repainted, each clipped to a dirty
// rectangle, and each from scratch: the field's canvas is only a colour and
// two lines, so it is drawn again rather than kept in a copy.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstddef>

#include "platform/shared/screen_scale.h"
#include "platform/colour.h"
#include "platform/form.h"
#include "platform/shape.h"

namespace kvelt {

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

// Twips to the display's pixels: TwipsPerPixel(dpi) twips to a pixel of the
// game's screen, times the display pixels that one of those covers (the
// zoom of screen_scale.h, and of a window that has changed size since).
class PixelScale {
public:
    PixelScale(double zoom, double dpi) : zoom_(zoom), pixelsPerTwip_(zoom / TwipsPerPixel(dpi)) {}
    double ToPixels(float twips) const { return double{twips} * pixelsPerTwip_; }
    double ToTwips(double pixels) const { return pixels / pixelsPerTwip_; }
    // The toolkit's one-pixel pen is a pixel of the display at any dpi, and
    // widens only where the picture is drawn scaled up.
    int PenWidth() const { return zoom_ < 1.5 ? 1 : static_cast<int>(std::lround(zoom_)); }

private:
    double zoom_;
    double pixelsPerTwip_;
};

// Where red, green and blue lie in a 32-bit pixel of the target.
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    std::uint32_t opaque = 0xFF000000U;  // the alpha bits, all set; 0 without alpha

    std::uint32_t Pack(Colour c) const {
        return opaque | (std::uint32_t{c.red} << redShift) | (std::uint32_t{c.green} << greenShift) |
               (std::uint32_t{c.blue} << blueShift);
    }
};

// The pixel box a shape covers, widened by a pixel for the anti-aliased
// rim; what a change of it must repaint.
PixelRect BoundsOf(const Shape& shape, const PixelScale& scale);

// A view of `area` of the frame, in the frame's own pixel coordinates:
// `pixels` is the pixel at (area.x, area.y), and rows lie `pitch` bytes
// apart. Nothing is painted outside `area`.
class Picture {
public:
    Picture(void* pixels, int pitch, const PixelRect& area, const PixelLayout& layout)
        : pixels_(static_cast<unsigned char*>(pixels)), pitch_(pitch), area_(area), layout_(layout) {}

    const PixelRect& Area() const { return area_; }

    // Fills the part of `area` inside `clip`.
    void Fill(PixelRect area, const PixelRect& clip, Colour colour);
    // A solid line, `scale.PenWidth()` pixels thick, without its end point.
    void Line(const CanvasLine& line, const PixelScale& scale, const PixelRect& clip);
    // A filled ellipse inside the shape's box, with an anti-aliased rim.
    void Paint(const Shape& shape, const PixelScale& scale, const PixelRect& clip);

private:
    std::uint32_t* At(int x, int y) {
        return reinterpret_cast<std::uint32_t*>(pixels_ + static_cast<std::ptrdiff_t>(y - area_.y) * pitch_) +
               (x - area_.x);
    }
    void Blend(std::uint32_t& pixel, Colour colour, double coverage) const;

    unsigned char* pixels_;
    int pitch_;
    PixelRect area_;
    PixelLayout layout_;
};

}  // namespace kvelt
