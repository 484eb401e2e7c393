// SPDX-License-Identifier: MIT
// The timer schedule on a fake clock: due-time order, ties, catching up,
// the dropped backlog, restarts on a new interval, and stopping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/shared/timer_queue.h"

namespace kvelt {
namespace {

using std::chrono::milliseconds;

constexpr auto kAlwaysProceed = [](std::size_t, Nanos) { return true; };

// Two timers that log their ticks by name, in the order they run.
class TimerQueueTest : public testing::Test {
protected:
    void Bind(Timer& timer, char name) {
        timer.Tick = [this, name] { log += name; };
    }

    void Start(std::vector<Timer*> timers, milliseconds now = milliseconds(0)) {
        timers_ = std::move(timers);
        queue.Start(timers_, now);
    }

    int RunUntil(milliseconds now) { return queue.RunDue(now, kAlwaysProceed); }

    TimerQueue queue;
    std::string log;
    std::vector<Timer*> timers_;
};

TEST_F(TimerQueueTest, TicksRunInDueTimeOrderAndTiesGoToTheFirstAdded) {
    Timer a(20);
    Timer b(40);
    Bind(a, 'a');
    Bind(b, 'b');
    Start({&a, &b});
    EXPECT_EQ(RunUntil(milliseconds(100)), 7);
    EXPECT_EQ(log, "aabaaba");  // 20 40 40 60 80 80 100

    Timer c(40);
    Timer d(20);
    Bind(c, 'c');
    Bind(d, 'd');
    log.clear();
    Start({&c, &d});
    RunUntil(milliseconds(100));
    EXPECT_EQ(log, "dcddcdd");
}

TEST_F(TimerQueueTest, OneMillisecondTimerInterleavesWithTwenty) {
    Timer fast(1);
    Timer slow(20);
    Bind(fast, 'f');
    Bind(slow, 's');
    Start({&slow, &fast});
    EXPECT_EQ(RunUntil(milliseconds(25)), 26);
    EXPECT_EQ(log, std::string(19, 'f') + "sf" + std::string(5, 'f'));
}

TEST_F(TimerQueueTest, NothingRunsBeforeTheFirstInterval) {
    Timer a(20);
    Bind(a, 'a');
    Start({&a}, milliseconds(1000));
    EXPECT_EQ(queue.NextDue(), milliseconds(1020));
    EXPECT_EQ(RunUntil(milliseconds(1019)), 0);
    EXPECT_EQ(RunUntil(milliseconds(1020)), 1);
}

TEST_F(TimerQueueTest, LateTimerCatchesUpOnEveryMissedTick) {
    Timer a(5);
    Timer b(20);
    Bind(a, 'a');
    Bind(b, 'b');
    Start({&a, &b});
    // Ten intervals of the 5 ms timer late, inside the backlog cap.
    EXPECT_EQ(RunUntil(milliseconds(55)), 11 + 2);
    EXPECT_EQ(log, "aaaabaaaabaaa");
    EXPECT_EQ(queue.NextDue(), milliseconds(60));
}

TEST_F(TimerQueueTest, OneMillisecondTimerTicksAThousandTimesASecond) {
    Timer a(1);
    Bind(a, 'a');
    Start({&a});
    int ticks = 0;
    // The loop wakes only every 16 ms or so, as on a 60 Hz display.
    for (int now = 0; now <= 1000; now += 16) {
        ticks += RunUntil(milliseconds(now));
    }
    ticks += RunUntil(milliseconds(1000));
    EXPECT_EQ(ticks, 1000);
}

struct BacklogCase {
    int interval;
    int now;       // ms after the start
    int ticks;
    int nextDue;
};

void PrintTo(const BacklogCase& c, std::ostream* os) { *os << c.interval << " ms timer at " << c.now << " ms"; }

class Backlog : public TimerQueueTest, public testing::WithParamInterface<BacklogCase> {};

// Up to 100 ms behind is replayed in full; more is dropped to one tick, and
// the timer keeps its phase.
INSTANTIATE_TEST_SUITE_P(Cap, Backlog,
                         testing::Values(BacklogCase{20, 120, 6, 140}, BacklogCase{20, 121, 1, 140},
                                         BacklogCase{20, 520, 1, 540}, BacklogCase{30, 545, 1, 570},
                                         BacklogCase{40, 5000, 1, 5040}));

TEST_P(Backlog, LongBacklogIsDropped) {
    const BacklogCase c = GetParam();
    Timer a(c.interval);
    Bind(a, 'a');
    Start({&a});
    EXPECT_EQ(RunUntil(milliseconds(c.now)), c.ticks);
    EXPECT_EQ(queue.NextDue(), milliseconds(c.nextDue));
}

TEST_F(TimerQueueTest, AfterADroppedBacklogTicksStillRunInDueTimeOrder) {
    // At 1000 ms the 70 ms timer's latest missed tick was due at 980, the
    // 40 ms timer's at 1000.
    Timer slow(70);
    Timer fast(40);
    Bind(slow, 's');
    Bind(fast, 'f');
    Start({&fast, &slow});
    EXPECT_EQ(RunUntil(milliseconds(1000)), 2);
    EXPECT_EQ(log, "sf");
    EXPECT_EQ(queue.NextDue(), milliseconds(1040));
}

TEST_F(TimerQueueTest, NewIntervalRestartsTheCountdownWhenNoticed) {
    Timer a(20);
    Bind(a, 'a');
    Start({&a});
    EXPECT_EQ(RunUntil(milliseconds(20)), 1);

    a.SetInterval(50);
    queue.NoticeRestarts(milliseconds(30));
    EXPECT_EQ(queue.NextDue(), milliseconds(80));

    // The same interval again still restarts.
    a.SetInterval(50);
    EXPECT_EQ(RunUntil(milliseconds(60)), 0);  // noticed at 60
    EXPECT_EQ(queue.NextDue(), milliseconds(110));
    EXPECT_EQ(RunUntil(milliseconds(110)), 1);
}

TEST_F(TimerQueueTest, TickThatSetsAnIntervalRestartsThatTimer) {
    Timer a(20);
    Timer b(20);
    Bind(b, 'b');
    a.Tick = [&] {
        log += 'a';
        if (log == "a") {
            b.SetInterval(30);
        }
    };
    Start({&a, &b});
    EXPECT_EQ(RunUntil(milliseconds(20)), 1);  // b, due at 20 too, starts again
    EXPECT_EQ(log, "a");
    EXPECT_EQ(RunUntil(milliseconds(50)), 2);
    EXPECT_EQ(log, "aab");  // a at 40, b at 50
}

TEST_F(TimerQueueTest, StopsBeforeTheNextTickOnceStopped) {
    Timer a(20);
    Timer b(20);
    bool ended = false;
    a.Tick = [&] {
        log += 'a';
        ended = true;
    };
    Bind(b, 'b');
    Start({&a, &b});
    EXPECT_EQ(queue.RunDue(milliseconds(100), [&](std::size_t, Nanos) { return !ended; }), 1);
    EXPECT_EQ(log, "a");
}

TEST_F(TimerQueueTest, EachTickIsAnnouncedWithItsTimerAndTheDueTimeItRunsFor) {
    Timer a(20);
    Timer b(30);
    Bind(a, 'a');
    Bind(b, 'b');
    Start({&a, &b}, milliseconds(5));
    std::vector<std::pair<std::size_t, Nanos>> announced;
    queue.RunDue(milliseconds(70), [&](std::size_t timer, Nanos due) {
        announced.emplace_back(timer, due);
        return true;
    });
    const std::vector<std::pair<std::size_t, Nanos>> expected{
        {0, milliseconds(25)}, {1, milliseconds(35)}, {0, milliseconds(45)}, {0, milliseconds(65)}, {1, milliseconds(65)}};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(log, "abaab");
}

TEST_F(TimerQueueTest, IntervalZeroStopsATimer) {
    Timer a(20);
    Timer idle(0);
    Bind(a, 'a');
    Bind(idle, 'i');
    Start({&a, &idle});
    a.SetInterval(0);
    EXPECT_EQ(RunUntil(milliseconds(10)), 0);
    EXPECT_FALSE(queue.NextDue().has_value());
    EXPECT_EQ(RunUntil(milliseconds(1000)), 0);

    idle.SetInterval(20);
    queue.NoticeRestarts(milliseconds(1000));
    EXPECT_EQ(RunUntil(milliseconds(1020)), 1);
    EXPECT_EQ(log, "i");
}

}  // namespace
}  // namespace kvelt
