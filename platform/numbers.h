// SPDX-License-Identifier: MIT
// Number conversions of the game's arithmetic, in one place.
//
// Positions are single-precision twips; sums, differences and quotients are
// formed in double precision and rounded to single where they are stored or
// compared. Conversions to 16-bit integers round to nearest, halves to even.
// Callers write `toSingle(a + b)` with double operands so that the precision
// of every step is visible at the call site.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kvelt {

constexpr float toSingle(double value) { return static_cast<float>(value); }

// Rounds half to even (std::nearbyint under the default rounding mode).
// Values beyond the 16-bit range saturate: the callers' inputs are bounded by
// the screen size, and saturation keeps an odd input from being undefined.
inline std::int16_t toInt16(double value) {
    constexpr double lo = std::numeric_limits<std::int16_t>::min();
    constexpr double hi = std::numeric_limits<std::int16_t>::max();
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::nearbyint(value);
    if (rounded < lo) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (rounded > hi) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace kvelt
