// SPDX-License-Identifier: MIT
#include "platform/shared/icon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kvelt {
namespace {

// Drawn on a 256-unit tile. Every box is rounded to whole pixels first and
// held to a minimum size, so that at 16 px a line is one row, not a third
// of one, and the ball is a dot rather than a grey smudge.
constexpr double kDesign = 256.0;
constexpr std::uint32_t kRim = 0x808080;
constexpr std::uint32_t kField = 0x000000;
constexpr std::uint32_t kLine = 0xC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Samples per pixel along each axis when measuring how much of a pixel a
// shape covers.
constexpr int kSamples = 4;
// Sizes below this are drawn without blending.
constexpr int kCrispBelow = 32;

struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double radius = 0;  // of the corners; half the width gives a capsule
};

struct Layer {
    Box box;
    std::uint32_t rgb = 0;
};

// Whether the point lies inside the box with its corners rounded.
bool Inside(const Box& box, double x, double y) {
    const double r = std::min({box.radius, box.width / 2, box.height / 2});
    const double cx = std::clamp(x, box.left + r, box.left + box.width - r);
    const double cy = std::clamp(y, box.top + r, box.top + box.height - r);
    const double dx = x - cx;
    const double dy = y - cy;
    return x >= box.left && x <= box.left + box.width && y >= box.top &&
           y <= box.top + box.height && dx * dx + dy * dy <= r * r;
}

double Coverage(const Box& box, int px, int py, bool crisp) {
    int hits = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const double x = px + (sx + 0.5) / kSamples;
            const double y = py + (sy + 0.5) / kSamples;
            hits += Inside(box, x, y) ? 1 : 0;
        }
    }
    const double share = static_cast<double>(hits) / (kSamples * kSamples);
    if (crisp) {
        return share >= 0.5 ? 1.0 : 0.0;
    }
    return share;
}

std::uint32_t Mix(std::uint32_t under, std::uint32_t over, double amount) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (under >> shift) & 0xFF;
        const double b = (over >> shift) & 0xFF;
        const auto channel = static_cast<std::uint32_t>(std::lround(a + (b - a) * amount));
        out |= channel << shift;
    }
    return out;
}

// A length in design units as whole pixels, never fewer than the minimum.
double Pixels(double units, int size, double minimum) {
    return std::max(minimum, std::round(units * size / kDesign));
}

// The tile's outline and then, back to front, what is painted inside it.
std::vector<Layer> Layers(int size) {
    const double s = size;
    const double rim = Pixels(8, size, 1);
    const double corner = std::max(2.0, 28 * s / kDesign);
    const double thickness = Pixels(8, size, 1);
    const double lineTop = Pixels(36, size, rim + 1);
    const double lineLeft = Pixels(20, size, rim + 1);
    const double batWidth = Pixels(22, size, 1);
    const double batHeight = Pixels(76, size, 3);
    const double batLeft = Pixels(27, size, rim + 1);
    const double ball = Pixels(30, size, 2);
    const double field = s - 2 * lineTop - thickness;
    return {
        {{0, 0, s, s, corner}, kRim},
        {{rim, rim, s - 2 * rim, s - 2 * rim, corner - rim}, kField},
        {{lineLeft, lineTop, s - 2 * lineLeft, thickness, 0}, kLine},
        {{lineLeft, s - lineTop - thickness, s - 2 * lineLeft, thickness, 0}, kLine},
        // The left bat a little above the middle, the right one below it,
        // and the ball above the middle, on its way between them.
        {{batLeft, Pixels(66, size, lineTop + thickness + 1), batWidth, batHeight, batWidth / 2},
         kWhite},
        {{s - batLeft - batWidth, std::min(Pixels(112, size, 0), lineTop + field - batHeight),
          batWidth, batHeight, batWidth / 2},
         kWhite},
        {{Pixels(131, size, 0), Pixels(81, size, lineTop + thickness + 1), ball, ball, ball / 2},
         kWhite},
    };
}

}  // namespace

std::vector<std::uint32_t> IconPixels(int size) {
    if (size < 16 || size > 1024) {
        throw std::invalid_argument("icon size out of range 16 to 1024: " + std::to_string(size));
    }
    const bool crisp = size < kCrispBelow;
    const std::vector<Layer> layers = Layers(size);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The outline sets the alpha; the layers inside it mix colours
            // over the rim, so the edge stays straight alpha.
            const double alpha = Coverage(layers.front().box, x, y, crisp);
            std::uint32_t rgb = layers.front().rgb;
            for (auto layer = layers.begin() + 1; layer != layers.end(); ++layer) {
                rgb = Mix(rgb, layer->rgb, Coverage(layer->box, x, y, crisp));
            }
            const auto a = static_cast<std::uint32_t>(std::lround(alpha * 255));
            pixels[static_cast<std::size_t>(y) * size + x] = alpha == 0 ? 0 : (a << 24) | rgb;
        }
    }
    return pixels;
}

}  // namespace kvelt
