// SPDX-License-Identifier: MIT
// The loop's one unit of time. Its own header, so that the display, the
// wait and the observer can name a time without the timer schedule.
#pragma once

#include <chrono>

namespace kvelt {

using Nanos = std::chrono::nanoseconds;

}  // namespace kvelt
