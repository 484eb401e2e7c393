// SPDX-License-Identifier: MIT
// A scripted match: two players who follow the ball, on the form's own
// timers driven through the timer schedule by a fake clock. Checks what
// must hold over thousands of ticks rather than at one moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "fixture.h"
#include "platform/shared/timer_queue.h"

namespace kvelt {
namespace {

constexpr std::array<std::int16_t, 16> kDirections{0,   23,  45,  68,  90,  113, 135, 158,
                                                   180, 203, 225, 248, 270, 293, 315, 338};
constexpr std::array<std::int16_t, 14> kServeList{0, 23, 45, 68, 113, 135, 158, 180, 203, 225, 248, 293, 315, 338};

bool OneOf(auto& list, std::int16_t angle) { return std::find(list.begin(), list.end(), angle) != list.end(); }

bool Rightwards(std::int16_t angle) { return angle < 90 || angle > 270; }

// Holds its keys so that its bat's centre stays level with the ball's centre
// plus an aim, which it changes each time the ball heads its way: aims near
// the bat's ends return the ball steeply, the largest miss it.
class Player {
public:
    Player(Shape& bat, std::int32_t upKey, std::int32_t downKey, std::vector<float> aims, bool facesRight)
        : bat_(bat), upKey_(upKey), downKey_(downKey), aims_(std::move(aims)), facesRight_(facesRight) {}

    void Play(const Form1& form, HeadlessServices& services) {
        const bool coming = Rightwards(form.state.ballAngle) == facesRight_;
        if (coming && !wasComing_) {
            aim_ = (aim_ + 1) % aims_.size();
        }
        wasComing_ = coming;
        const float target = form.Shape1.Top + form.Shape1.Height / 2 + aims_[aim_];
        const float centre = bat_.Top + bat_.Height / 2;
        services.Hold(upKey_, centre > target + 50);
        services.Hold(downKey_, centre < target - 50);
    }

private:
    Shape& bat_;
    std::int32_t upKey_;
    std::int32_t downKey_;
    std::vector<float> aims_;
    bool facesRight_;
    std::size_t aim_ = 0;
    bool wasComing_ = false;
};

TEST(Match, RalliesGoalsAndServesOverThousandsOfTicks) {
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    HeadlessServices& services = loaded.services;
    services.clockStep = 0.02F;
    const float reServeLeft = services.ScreenWidth() / 2;
    const float reServeTop = (form.state.fieldBottom - form.state.fieldTop) / 2.0F;

    Player right(form.Shape3, vk::Up, vk::Down, {0, -300, 450, -600, 2500, 150}, true);
    Player left(form.Shape4, vk::A, vk::Y, {200, -450, 0, 600, -200, -2500, 350}, false);

    int ballTicks = 0;
    int batTicks = 0;
    int goals = 0;
    int crossings = 0;  // a bat's return that reached the other bat
    int lastBatHit = 0;  // +1 right, -1 left
    std::set<std::int16_t> anglesSeen;

    const auto checkAngle = [&](const char* after) {
        anglesSeen.insert(form.state.ballAngle);
        ASSERT_TRUE(OneOf(kDirections, form.state.ballAngle)) << form.state.ballAngle << " after " << after;
    };

    form.Timer2.Tick = [&] {
        const int bounces = loaded.Bounces();
        form.BallTick();
        ++ballTicks;
        checkAngle("a ball tick");
        EXPECT_GE(form.Shape1.Top, form.state.fieldTop - 100);
        EXPECT_LE(form.Shape1.Top, form.state.fieldBottom);
        if (loaded.Bounces() > bounces) {
            const int bat = form.Shape1.Left > reServeLeft ? 1 : -1;
            crossings += bat == -lastBatHit ? 1 : 0;
            lastBatHit = bat;
        }
    };
    form.Timer1.Tick = [&] {
        right.Play(form, services);
        left.Play(form, services);
        const bool past = form.Shape1.Left > form.Shape3.Left + 200 || form.Shape1.Left <= form.Shape4.Left - 200;
        const int pops = loaded.Pops();
        const float ballLeft = form.Shape1.Left;
        form.BatTick();
        ++batTicks;
        if (past) {
            ++goals;
            lastBatHit = 0;
            EXPECT_EQ(loaded.Pops() - pops, 2);
            EXPECT_EQ(form.Shape1.Left, reServeLeft);
            EXPECT_EQ(form.Shape1.Top, reServeTop);
            EXPECT_EQ(form.state.ballX, reServeLeft);
            EXPECT_EQ(form.state.ballY, reServeTop);
            EXPECT_TRUE(OneOf(kServeList, form.state.ballAngle)) << form.state.ballAngle;
        } else {
            EXPECT_EQ(loaded.Pops(), pops);
            EXPECT_EQ(form.Shape1.Left, ballLeft);
        }
        checkAngle("a bat tick");
    };

    TimerQueue queue;
    queue.Start(form.Timers(), Nanos(0));
    for (int ms = 0; ms <= 1'200'000 && !HasFatalFailure(); ms += 5) {
        queue.RunDue(std::chrono::milliseconds(ms), [&](std::size_t, Nanos) { return !services.ended; });
    }

    EXPECT_EQ(batTicks, 60'000);
    EXPECT_EQ(ballTicks, 30'000);
    EXPECT_FALSE(services.ended);
    EXPECT_GE(goals, 10);
    EXPECT_GE(loaded.Bounces(), 40);
    EXPECT_GE(crossings, 30);
    // No serve, zone or wall ever sends the ball straight up or down; the
    // aims reach every zone, and the walls mirror what they send.
    EXPECT_EQ(anglesSeen.count(90), 0U);
    EXPECT_EQ(anglesSeen.count(270), 0U);
    EXPECT_GE(anglesSeen.size(), 12U);
}

TEST(Match, EscapeEndsItBeforeTheNextTick) {
    test::LoadedForm loaded;
    int ballTicks = 0;
    loaded.form.Timer2.Tick = [&] { ++ballTicks; };
    loaded.services.Hold(vk::Escape);

    TimerQueue queue;
    queue.Start(loaded.form.Timers(), Nanos(0));
    const int ran =
        queue.RunDue(std::chrono::milliseconds(100), [&](std::size_t, Nanos) { return !loaded.services.ended; });

    EXPECT_TRUE(loaded.services.ended);
    EXPECT_EQ(ran, 1);  // the bat tick at 20 ms; the ball tick was due at 40
    EXPECT_EQ(ballTicks, 0);
}

}  // namespace
}  // namespace kvelt
