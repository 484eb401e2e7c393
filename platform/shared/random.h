// SPDX-License-Identifier: MIT
// The seeded random generator behind Services::Randomize and Rnd.
#pragma once

#include <cstdint>

namespace kvelt {

class SeededRandom {
public:
    // Every bit of the seed counts: seeds one ulp apart give unrelated
    // sequences, so reseeding from a clock that moved a little still changes
    // the next draw.
    void Seed(float seed);

    // Uniform in [0, 1): 24 random bits over 2^24, exact in single precision,
    // so the result never rounds up to 1.
    float Next();

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

}  // namespace kvelt
