// SPDX-License-Identifier: MIT
// The 16-colour palette the game names its colours by.
#include "platform/colour.h"

#include <array>

namespace kvelt {

Colour PaletteColour(int index) {
    // Dark colours at half intensity, bright ones at full; 7 is the one
    // exception, the light grey between 8's dark grey and 15's white.
    static constexpr std::array<Colour, 16> palette{{
        {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
        {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
        {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
    }};
    return palette.at(static_cast<std::size_t>(index));
}

}  // namespace kvelt
