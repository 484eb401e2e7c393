// SPDX-License-Identifier: MIT
// The schedule of the form's timers, kept apart from any clock so that its
// rules run in a unit test with a fake one. Times are nanoseconds on a
// monotonic clock chosen by the caller.
//
// The rules:
//  - ticks run in order of their due times; ties go to the timer added first;
//  - a timer that falls behind catches up: its next due time is the previous
//    one plus its interval, so a 1 ms timer really ticks 1000 times a second;
//  - a timer more than `kMaxBacklog` behind drops its missed ticks rather
//    than replaying them, so a stalled machine does not make the ball race;
//  - a new Interval restarts the countdown from the moment it is noticed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/shared/nanos.h"
#include "platform/timer.h"

namespace kvelt {

class TimerQueue {
public:
    static constexpr Nanos kMaxBacklog = std::chrono::milliseconds(100);

    // Arms every timer with a positive interval: the first tick is one
    // interval after `now`.
    void Start(std::span<Timer* const> timers, Nanos now);

    // The earliest due time, or nothing while no timer runs.
    std::optional<Nanos> NextDue() const;

    // Runs, one at a time and in due-time order, every tick due at or before
    // `now`. Before each tick it asks `proceed`, with the timer's index in
    // the order given to Start and the due time the tick runs for, and
    // returns as soon as the answer is no (the program has ended). Returns
    // the number of ticks run.
    using Proceed = std::function<bool(std::size_t timer, Nanos due)>;
    int RunDue(Nanos now, const Proceed& proceed);

    // Picks up intervals set outside a tick (a slider's change event):
    // call after every event that is not a tick.
    void NoticeRestarts(Nanos now);

private:
    struct Entry {
        Timer* timer;
        Nanos due;
        bool running;
    };

    void Arm(Entry& entry, Nanos now) const;
    const Entry* Earliest() const;
    Entry* Earliest() { return const_cast<Entry*>(std::as_const(*this).Earliest()); }

    std::vector<Entry> entries_;
};

}  // namespace kvelt
