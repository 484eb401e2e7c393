/*
 * Paints flat boxes, lines, anti-aliased ellipses and sliders into one array of 32-bit pixels.
 * Positions given in twips go through a PixelScale and are rounded to whole pixels here. Flat
 * colour passes through FillClipped, which cuts each box to the clip and to the picture. Ellipse
 * pixels pass through Blend, which mixes with what is already stored, so the background must be
 * painted first. Slider painting and hit testing build the same SliderGeometry, so a press lands
 * where the thumb is drawn.
 */
#include "platform/sdl/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvelt::sdl {

namespace {

constexpr Colour kTrackShadow{128, 128, 128};
constexpr Colour kTrackLight{255, 255, 255};
constexpr Colour kTrackGroove{64, 64, 64};
constexpr Colour kThumbFace{192, 192, 192};
constexpr Colour kThumbLight{255, 255, 255};
constexpr Colour kThumbShadow{96, 96, 96};
constexpr Colour kTick{160, 160, 160};
constexpr int kTicks = 11;  // every tenth of the range

// The top byte is set to 0xFF and the colours follow as red, green, blue: {128, 128, 128} becomes
// 0xFF808080.
std::uint32_t Pack(Colour c) {
    return 0xFF000000U | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// Rounds down for negative positions too: -0.5 gives -1, where a plain cast would give 0 and shift
// what hangs over the left or top edge.
int Floor(double v) { return static_cast<int>(std::floor(v)); }
int Round(double v) { return static_cast<int>(std::lround(v)); }

// The slider's parts in pixels, shared by painting and hit testing.
struct SliderGeometry {
    PixelRect box;
    int thumbWidth;
    int thumbHeight;
    int trackLeft;
    int trackRight;
    int grooveY;

    // Each part is worked out from the ones before it, so the members must stay declared in this
    // order. A box of 200 by 32 at 0,0 gives a thumb of 16 by 24, a track from 9 to 190 and a
    // groove at 13. The track stops half a thumb short of each side, so the thumb stays inside the
    // box at both ends.
    SliderGeometry(const SliderLook& s, const PixelScale& scale)
        : box{Floor(scale.ToPixels(s.Left)), Floor(scale.ToPixels(s.Top)),
              std::max(1, Round(scale.ToPixels(s.Width))), std::max(1, Round(scale.ToPixels(s.Height)))},
          thumbWidth(std::max(4, box.h / 2)),
          thumbHeight(std::max(6, box.h * 3 / 4)),
          trackLeft(box.x + thumbWidth / 2 + 1),
          trackRight(std::max(trackLeft, box.x + box.w - 2 - thumbWidth / 2)),
          grooveY(box.y + 1 + thumbHeight / 2) {}

    int ThumbCentre(const SliderLook& s) const {
        if (s.Max <= s.Min) {
            return trackLeft;
        }
        // Subtracting as doubles keeps a very wide range from overflowing 32 bits. On a track from
        // 9 to 190, value 5 of 0 to 10 gives 9 + Round(90.5) = 100.
        const double fraction = (static_cast<double>(s.Value) - s.Min) / (static_cast<double>(s.Max) - s.Min);
        return trackLeft + Round(fraction * (trackRight - trackLeft));
    }
};

}  // namespace

// An empty box is passed over, since its position would otherwise stretch the result towards it.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w);
    const int y1 = std::min(a.y + a.h, b.y + b.h);
    // Boxes that only touch share no pixel, because the right and bottom edges are exclusive. The
    // result is then the default box rather than one with a negative size.
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

SliderLook SliderLook::Of(const Slider& s) {
    return {s.Left, s.Top, s.Width, s.Height, s.Min(), s.Max(), s.Value()};
}

PixelRect BoundsOf(const Shape& shape, const PixelScale& scale) {
    // With 15 twips to a pixel and a factor of 1, Left 150 and Width 300 cover pixels 10 to 30;
    // the box runs from 9 to 31, so it is 22 wide.
    const int x0 = Floor(scale.ToPixels(shape.Left)) - 1;
    const int y0 = Floor(scale.ToPixels(shape.Top)) - 1;
    const int x1 = static_cast<int>(std::ceil(scale.ToPixels(shape.Left) + scale.ToPixels(shape.Width))) + 1;
    const int y1 = static_cast<int>(std::ceil(scale.ToPixels(shape.Top) + scale.ToPixels(shape.Height))) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect BoundsOf(const SliderLook& slider, const PixelScale& scale) {
    return SliderGeometry(slider, scale).box;
}

std::int32_t SliderValueAt(const SliderLook& s, const PixelScale& scale, int pixelX) {
    const SliderGeometry g(s, scale);
    // A track without length or a range without width has no fraction to compute, and the first
    // would divide by zero.
    if (g.trackRight <= g.trackLeft || s.Max <= s.Min) {
        return s.Min;
    }
    // Columns beyond the track clamp to its ends, so the result stays between Min and Max. Column
    // 100 on a track from 9 to 190 is 91/181 of the way, which on a range of 0 to 10 rounds to 5.
    const double fraction = std::clamp(double(pixelX - g.trackLeft) / (g.trackRight - g.trackLeft), 0.0, 1.0);
    return s.Min + static_cast<std::int32_t>(std::lround(fraction * (double(s.Max) - s.Min)));
}

Picture::Picture(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void Picture::Fill(const PixelRect& area, Colour colour) { FillClipped(area, Whole(), colour); }

void Picture::FillClipped(PixelRect area, const PixelRect& clip, Colour colour) {
    // Cutting to Whole() keeps the row pointers below inside pixels_. An empty or negative area
    // comes out with no height, so the loop does not run.
    area = Intersect(Intersect(area, clip), Whole());
    const std::uint32_t packed = Pack(colour);
    for (int y = area.y; y < area.y + area.h; ++y) {
        std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
        std::fill(row + area.x, row + area.x + area.w, packed);
    }
}

void Picture::CopyFrom(const Picture& other, const PixelRect& area) {
    const PixelRect a = Intersect(area, Whole());
    for (int y = a.y; y < a.y + a.h; ++y) {
        // One offset serves both pictures, so their widths must match and the other must have the
        // rows asked for; only this picture's bounds are checked.
        const std::size_t offset = static_cast<std::size_t>(y) * width_ + a.x;
        std::memcpy(pixels_.data() + offset, other.pixels_.data() + offset, static_cast<std::size_t>(a.w) * 4);
    }
}

// Does no bounds check: the caller must pass a pixel inside the picture, as Paint does by cutting
// its area to Whole().
void Picture::Blend(int x, int y, Colour c, double coverage) {
    std::uint32_t& pixel = pixels_[static_cast<std::size_t>(y) * width_ + x];
    if (coverage >= 1.0) {
        pixel = Pack(c);
        return;
    }
    auto mix = [coverage](std::uint32_t under, std::uint8_t over) {
        // The double keeps a darker colour over a lighter one from wrapping round in unsigned
        // arithmetic. Half coverage of 255 over 0 gives 128.
        return static_cast<std::uint32_t>(std::lround(under + (over - double(under)) * coverage));
    };
    const std::uint32_t r = mix((pixel >> 16) & 0xFF, c.red);
    const std::uint32_t g = mix((pixel >> 8) & 0xFF, c.green);
    const std::uint32_t b = mix(pixel & 0xFF, c.blue);
    pixel = 0xFF000000U | (r << 16) | (g << 8) | b;
}

void Picture::Line(const CanvasLine& line, const PixelScale& scale) {
    // Stepping along the longer axis; the end point is left out, as a pen
    // moving to it would leave it.
    const int x0 = Floor(scale.ToPixels(line.x1));
    const int y0 = Floor(scale.ToPixels(line.y1));
    const int x1 = Floor(scale.ToPixels(line.x2));
    const int y1 = Floor(scale.ToPixels(line.y2));
    // Zero when both ends fall on one pixel; the loop then draws nothing and never divides by it.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    const int thickness = scale.PenWidth();
    for (int i = 0; i < steps; ++i) {
        // From 0,0 to 4,2 the four steps land on 0,0, 1,1, 2,1 and 3,2. Each is a square of the
        // pen's width reaching right and down from that point.
        const int x = x0 + Round(double(x1 - x0) * i / steps);
        const int y = y0 + Round(double(y1 - y0) * i / steps);
        FillClipped({x, y, thickness, thickness}, Whole(), line.colour);
    }
}

void Picture::Paint(const Shape& shape, const PixelScale& scale, const PixelRect& clip) {
    const double left = scale.ToPixels(shape.Left);
    const double top = scale.ToPixels(shape.Top);
    const double a = scale.ToPixels(shape.Width) / 2;
    const double b = scale.ToPixels(shape.Height) / 2;
    // The half axes are divisors below, so a flat or negative box is left unpainted.
    if (a <= 0 || b <= 0) {
        return;
    }
    const double cx = left + a;
    const double cy = top + b;
    const PixelRect area = Intersect(Intersect(BoundsOf(shape, scale), clip), Whole());
    for (int y = area.y; y < area.y + area.h; ++y) {
        // Measured from the middle of the pixel, hence the half.
        const double dy = y + 0.5 - cy;
        for (int x = area.x; x < area.x + area.w; ++x) {
            const double dx = x + 0.5 - cx;
            // Distance to the rim, to first order: the implicit function over
            // the length of its gradient. Cheap, and smooth enough for an edge.
            const double f = dx * dx / (a * a) + dy * dy / (b * b) - 1;
            const double gradient = 2 * std::sqrt(dx * dx / (a * a * a * a) + dy * dy / (b * b * b * b));
            const double distance = gradient > 0 ? f / gradient : -std::min(a, b);
            // The distance is negative inside, so the rim is a ramp one pixel wide. For a circle
            // of radius 10, a pixel centre 9.5 out is fully covered, one at 10 is half covered and
            // one at 10.5 barely at all.
            const double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
            if (coverage > 0) {
                Blend(x, y, shape.FillColor, coverage);
            }
        }
    }
}

void Picture::Paint(const SliderLook& slider, const PixelScale& scale, const PixelRect& clip) {
    const SliderGeometry g(slider, scale);
    const int f = scale.PenWidth();
    // A sunken groove: shadow above, light below.
    FillClipped({g.trackLeft, g.grooveY - 2 * f, g.trackRight - g.trackLeft + 1, f}, clip, kTrackShadow);
    FillClipped({g.trackLeft, g.grooveY - f, g.trackRight - g.trackLeft + 1, 2 * f}, clip, kTrackGroove);
    FillClipped({g.trackLeft, g.grooveY + f, g.trackRight - g.trackLeft + 1, f}, clip, kTrackLight);

    const int tickTop = g.box.y + g.thumbHeight + 2 * f;
    const int tickHeight = std::max(f, g.box.y + g.box.h - tickTop - f);
    for (int i = 0; i < kTicks; ++i) {
        // Dividing by one less than the count puts the first and last ticks exactly on the track's
        // ends.
        const int x = g.trackLeft + Round(double(g.trackRight - g.trackLeft) * i / (kTicks - 1));
        FillClipped({x, tickTop, f, tickHeight}, clip, kTick);
    }

    const int thumbLeft = g.ThumbCentre(slider) - g.thumbWidth / 2;
    const PixelRect thumb{thumbLeft, g.box.y + f, g.thumbWidth, g.thumbHeight};
    // Three boxes laid over each other make the bevel, so their order matters: the light leaves
    // shadow at the right and bottom, and the face leaves light at the left and top.
    FillClipped(thumb, clip, kThumbShadow);
    FillClipped({thumb.x, thumb.y, thumb.w - f, thumb.h - f}, clip, kThumbLight);
    FillClipped({thumb.x + f, thumb.y + f, thumb.w - 2 * f, thumb.h - 2 * f}, clip, kThumbFace);
}

}  // namespace kvelt::sdl
