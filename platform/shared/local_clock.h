// SPDX-License-Identifier: MIT
// The local time of day behind Services::SecondsSinceMidnight, for the
// desktop and browser runtimes alike (the headless one keeps its own clock).
#pragma once

namespace kvelt {

// Seconds since the last local midnight, with the fraction of the second.
float LocalSecondsSinceMidnight();

}  // namespace kvelt
