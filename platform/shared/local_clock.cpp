// SPDX-License-Identifier: MIT
// The local time of day from the C library's calendar.
#include "platform/shared/local_clock.h"

#include <chrono>
#include <ctime>

namespace kvelt {

float LocalSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);  // the C library's own, with the arguments swapped
#else
    localtime_r(&seconds, &local);
#endif
    const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
    return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec +
                              std::chrono::duration<double>(fraction).count());
}

}  // namespace kvelt
