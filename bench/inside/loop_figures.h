// SPDX-License-Identifier: MIT
// The figures of one benchmark run, worked out from its loop log after the
// loop has ended: pace, lateness, frames, sound, allocations, CPU, start-up,
// recovery from a stop and key latency. Each is a name and a number;
// bench/inside/run gathers them over several runs into its table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/inside/loop_recorder.h"

namespace kvelt::bench {

struct Figure {
    std::string name;
    double value;
};

// Called by the benchmark's main once Run has returned. `launchedRealtime`
// is CLOCK_REALTIME at the launch, in ns, or 0 when the launcher gave none.
std::vector<Figure> FiguresOf(const LoopRecorder& recorder, const RunOptions& options, std::int64_t launchedRealtime);

}  // namespace kvelt::bench
