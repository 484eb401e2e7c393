// SPDX-License-Identifier: MIT
// The timers' schedule: due times, catch-up and the dropped backlog.
#include "platform/shared/timer_queue.h"

namespace kvelt {

namespace {

Nanos IntervalOf(const Timer& timer) { return std::chrono::milliseconds(timer.Interval()); }

}  // namespace

void TimerQueue::Start(std::span<Timer* const> timers, Nanos now) {
    entries_.clear();
    for (Timer* timer : timers) {
        timer->TakeRestart();
        Entry entry{timer, now, false};
        Arm(entry, now);
        entries_.push_back(entry);
    }
}

void TimerQueue::Arm(Entry& entry, Nanos now) const {
    entry.running = entry.timer->Interval() > 0;
    entry.due = now + IntervalOf(*entry.timer);
}

std::optional<Nanos> TimerQueue::NextDue() const {
    const Entry* earliest = Earliest();
    return earliest != nullptr ? std::optional<Nanos>(earliest->due) : std::nullopt;
}

const TimerQueue::Entry* TimerQueue::Earliest() const {
    const Entry* earliest = nullptr;
    for (const Entry& entry : entries_) {
        if (entry.running && (earliest == nullptr || entry.due < earliest->due)) {
            earliest = &entry;
        }
    }
    return earliest;
}

int TimerQueue::RunDue(Nanos now, const Proceed& proceed) {
    NoticeRestarts(now);
    // Every long backlog is dropped before the first tick is chosen, so that
    // the ticks replayed run in the order of their own due times.
    for (Entry& entry : entries_) {
        if (entry.running && now - entry.due > kMaxBacklog) {
            // Keep the timer's phase but replay only the latest missed tick.
            const Nanos interval = IntervalOf(*entry.timer);
            entry.due += (now - entry.due) / interval * interval;
        }
    }
    int ran = 0;
    for (Entry* entry = Earliest(); entry != nullptr && entry->due <= now; entry = Earliest()) {
        if (!proceed(static_cast<std::size_t>(entry - entries_.data()), entry->due)) {
            break;
        }
        const Nanos interval = IntervalOf(*entry->timer);
        if (entry->timer->Tick) {
            entry->timer->Tick();
        }
        ++ran;
        entry->due += interval;
        // A tick may set any timer's interval, its own included.
        NoticeRestarts(now);
    }
    return ran;
}

void TimerQueue::NoticeRestarts(Nanos now) {
    for (Entry& entry : entries_) {
        if (entry.timer->TakeRestart()) {
            Arm(entry, now);
        }
    }
}

}  // namespace kvelt
