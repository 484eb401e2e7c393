// SPDX-License-Identifier: MIT
// Heap allocations made so far by the calling thread, through any library
// (SDL, X11, the C++ runtime): the benchmark's own malloc stands in front
// of the C library's and counts every call.
#pragma once

#include <cstdint>

namespace kvelt::bench {

// Read by the loop recorder, on the game's thread, at every event it logs;
// the audio thread's allocations are not among them.
std::uint64_t AllocationsSoFar();

}  // namespace kvelt::bench
