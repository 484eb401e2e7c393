// SPDX-License-Identifier: MIT
// Software painting of the field: fills, the canvas lines and the shapes,
// into the pixels of the window's surface or of a locked texture.
#include "platform/shared/picture.h"

#include <algorithm>
#include <cmath>

namespace kvelt {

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
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect BoundsOf(const Shape& shape, const PixelScale& scale) {
    const int x0 = PixelFloor(scale.ToPixels(shape.Left)) - 1;
    const int y0 = PixelFloor(scale.ToPixels(shape.Top)) - 1;
    const int x1 = static_cast<int>(std::ceil(scale.ToPixels(shape.Left) + scale.ToPixels(shape.Width))) + 1;
    const int y1 = static_cast<int>(std::ceil(scale.ToPixels(shape.Top) + scale.ToPixels(shape.Height))) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

void Picture::Fill(PixelRect area, const PixelRect& clip, Colour colour) {
    area = Intersect(Intersect(area, clip), area_);
    const std::uint32_t packed = layout_.Pack(colour);
    for (int y = area.y; y < area.y + area.h; ++y) {
        std::uint32_t* row = At(area.x, y);
        std::fill(row, row + area.w, packed);
    }
}

void Picture::Blend(std::uint32_t& pixel, Colour c, double coverage) const {
    if (coverage >= 1.0) {
        pixel = layout_.Pack(c);
        return;
    }
    auto mix = [coverage, pixel](int shift, std::uint8_t over) {
        const std::uint32_t under = (pixel >> shift) & 0xFF;
        return static_cast<std::uint8_t>(std::lround(under + (over - double(under)) * coverage));
    };
    pixel = layout_.Pack(Colour{mix(layout_.redShift, c.red), mix(layout_.greenShift, c.green),
                                mix(layout_.blueShift, c.blue)});
}

void Picture::Line(const CanvasLine& line, const PixelScale& scale, const PixelRect& clip) {
    // Stepping along the longer axis; the end point is left out, as a pen
    // moving to it would leave it.
    const int x0 = PixelFloor(scale.ToPixels(line.x1));
    const int y0 = PixelFloor(scale.ToPixels(line.y1));
    const int x1 = PixelFloor(scale.ToPixels(line.x2));
    const int y1 = PixelFloor(scale.ToPixels(line.y2));
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    const int thickness = scale.PenWidth();
    // Along the longer axis the pen moves one pixel a step, so the steps
    // that can reach the clip are known before any is taken: a frame
    // repaints a few small areas, each crossed by at most a short stretch
    // of lines that run the screen's width.
    const PixelRect reach = Intersect(clip, area_);
    if (reach.Empty()) {
        return;
    }
    const bool alongX = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const int from = alongX ? x0 : y0;
    const int direction = (alongX ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
    const int lowest = (alongX ? reach.x : reach.y) - thickness + 1;
    const int highest = (alongX ? reach.x + reach.w : reach.y + reach.h) - 1;
    const int first = std::max(0, direction > 0 ? lowest - from : from - highest);
    const int last = std::min(steps - 1, direction > 0 ? highest - from : from - lowest);
    for (int i = first; i <= last; ++i) {
        const int x = x0 + PixelRound(double(x1 - x0) * i / steps);
        const int y = y0 + PixelRound(double(y1 - y0) * i / steps);
        Fill({x, y, thickness, thickness}, clip, line.colour);
    }
}

void Picture::Paint(const Shape& shape, const PixelScale& scale, const PixelRect& clip) {
    const double left = scale.ToPixels(shape.Left);
    const double top = scale.ToPixels(shape.Top);
    const double a = scale.ToPixels(shape.Width) / 2;
    const double b = scale.ToPixels(shape.Height) / 2;
    if (a <= 0 || b <= 0) {
        return;
    }
    const double cx = left + a;
    const double cy = top + b;
    const PixelRect area = Intersect(Intersect(BoundsOf(shape, scale), clip), area_);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const double dy = y + 0.5 - cy;
        std::uint32_t* row = At(area.x, y);
        for (int x = area.x; x < area.x + area.w; ++x) {
            const double dx = x + 0.5 - cx;
            // Distance to the rim, to first order: the implicit function over
            // the length of its gradient. Cheap, and smooth enough for an edge.
            const double f = dx * dx / (a * a) + dy * dy / (b * b) - 1;
            const double gradient = 2 * std::sqrt(dx * dx / (a * a * a * a) + dy * dy / (b * b * b * b));
            const double distance = gradient > 0 ? f / gradient : -std::min(a, b);
            const double coverage = std::clamp(0.5 - distance, 0.0, 1.0);
            if (coverage > 0) {
                Blend(row[x - area.x], shape.FillColor, coverage);
            }
        }
    }
}

}  // namespace kvelt
