// The tall-screen rule. The game keeps its lower field line, the screen's
// height in twips minus 2000, in a 16-bit integer. A screen too tall for
// that is reported shrunk by the smallest whole factor that fits, and drawn
// scaled up by the same factor, as on a high-DPI display.
#pragma once

namespace kvelt::sdl {

constexpr int kTwipsPerPixel = 15;

constexpr int ShrinkFactor(int pixelHeight) {
    int factor = 1;
    while (double(pixelHeight) * kTwipsPerPixel / factor - 2000 > 32767) {
        ++factor;
    }
    return factor;
}

}  // namespace kvelt::sdl
