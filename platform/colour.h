// SPDX-License-Identifier: MIT
// Colours and the 16-colour palette the game names its colours by.
#pragma once

#include <cstdint>

namespace kvelt {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Colour&, const Colour&) = default;
};

// Index 0 to 15 of the classic 16-colour palette: 0 black, 7 light grey
// (192, 192, 192), 15 white. Throws std::out_of_range for any other index.
Colour PaletteColour(int index);

}  // namespace kvelt
