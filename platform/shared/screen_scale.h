// SPDX-License-Identifier: MIT
// How the game's screen maps onto the display's pixels.
//
// Twips are 1/1440 inch, so a pixel is 1440 / dpi twips, where dpi is the
// desktop's own setting (15 twips at 96 dpi, 7.5 on a desktop set to 200 %):
// a field measured in twips then looks the same size on every screen.
//
// The game keeps its lower field line, the screen's height in twips minus
// 2000, in a 16-bit integer. A screen too tall for that is reported shrunk
// by the smallest whole factor that fits, and drawn scaled up by it.
//
// Under 4000 twips tall the rules themselves break: the field, the height
// less 2500 twips, is shorter than the 1500-twip bats of start-up and the
// bat sliders' range ends below their starting value. Such a screen is
// reported as one 4000 twips tall, its proportions kept, and drawn scaled
// down; every taller screen is played as it is.
#pragma once

#include <cmath>

namespace kvelt {

constexpr double kTwipsPerInch = 1440;
// The desktop's dpi when it names none.
constexpr double kDefaultDpi = 96;
constexpr double kShortestScreenTwips = 4000;

constexpr double TwipsPerPixel(double dpi) { return kTwipsPerInch / dpi; }

// How many of the display's pixels one pixel of the game's screen covers.
constexpr double DisplayPixelsPerScreenPixel(int pixelHeight, double dpi) {
    const double twips = pixelHeight * TwipsPerPixel(dpi);
    if (twips < kShortestScreenTwips) {
        return twips / kShortestScreenTwips;
    }
    int factor = 1;
    while (twips / factor - 2000 > 32767) {
        ++factor;
    }
    return factor;
}

// A place or size in pixels as the painting and the sliders' hit testing
// both take it: a place rounds down to the pixel it lies in, a length
// rounds to the nearest whole pixel (halves away from zero).
inline int PixelFloor(double v) { return static_cast<int>(std::floor(v)); }
inline int PixelRound(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace kvelt
