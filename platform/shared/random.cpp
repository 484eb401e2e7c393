// SPDX-License-Identifier: MIT
// The seeded random source behind Randomize and Rnd.
#include "platform/shared/random.h"

#include <cstring>

namespace kvelt {

namespace {

// SplitMix64: each output is a strong mix of the whole state, which is what
// makes neighbouring seeds give unrelated first draws.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void SeededRandom::Seed(float seed) {
    // memcpy rather than std::bit_cast, which the browser build's libc++
    // does not have yet.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof seed);
    state_ = bits;
}

float SeededRandom::Next() {
    constexpr float scale = 1.0F / 16777216.0F;  // 2^-24
    return static_cast<float>(SplitMix(state_) >> 40) * scale;
}

}  // namespace kvelt
