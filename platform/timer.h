// SPDX-License-Identifier: MIT
// A timer: an interval and a tick handler. The event loop (TimerQueue) owns
// the schedule; the timer only tells it that its countdown must restart.
#pragma once

#include <cstdint>
#include <functional>

namespace kvelt {

class Timer {
public:
    explicit Timer(std::int32_t interval) : interval_(interval) {}

    // Bound by the form that owns the timer; run by the event loop.
    std::function<void()> Tick;

    std::int32_t Interval() const { return interval_; }

    // Milliseconds; an interval of 0 or less stops the timer. Setting it,
    // even to the same value, restarts the countdown from now.
    void SetInterval(std::int32_t interval) {
        interval_ = interval;
        restartPending_ = true;
    }

    // For the event loop: true once after each SetInterval.
    bool TakeRestart() {
        const bool pending = restartPending_;
        restartPending_ = false;
        return pending;
    }

private:
    std::int32_t interval_;
    bool restartPending_ = false;
};

}  // namespace kvelt
