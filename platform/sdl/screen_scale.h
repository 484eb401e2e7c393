// How the game's screen maps onto the display's pixels.
//
// The game keeps its lower field line, the screen's height in twips minus
// 2000, in a 16-bit integer. A screen too tall for that is reported shrunk
// by the smallest whole factor that fits, and drawn scaled up by the same
// factor, as on a high-DPI display.
//
// A screen too short leaves no field to play on: under 4000 twips the field
// is shorter than the bats start, under 2500 the lower line lies above the
// upper one. A screen under 480 pixels tall is therefore reported as one 480
// pixels tall, with its proportions kept, and drawn scaled down to fit: the
// game plays as it does on the smallest common screen, only smaller.
#pragma once

namespace kvelt::sdl {

constexpr int kTwipsPerPixel = 15;
constexpr int kShortestScreenPixels = 480;

// How many of the display's pixels one pixel of the game's screen covers.
constexpr double DisplayPixelsPerScreenPixel(int pixelHeight) {
    if (pixelHeight < kShortestScreenPixels) {
        return double(pixelHeight) / kShortestScreenPixels;
    }
    int factor = 1;
    while (double(pixelHeight) * kTwipsPerPixel / factor - 2000 > 32767) {
        ++factor;
    }
    return factor;
}

}  // namespace kvelt::sdl
