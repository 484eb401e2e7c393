// SPDX-License-Identifier: MIT
// The ball tick: the step of each direction, the wall rebounds with their
// pops, and the values it leaves for the bat rebounds. The ball runs in the
// middle of the screen, far from both bats.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include "fixture.h"

namespace kvelt {
namespace {

// Runs ball ticks on a loaded form and compares position, direction, step and pops with figures
// worked out beforehand. The fixture holds the form; TickFrom sets a place and direction for one
// tick, while ExpectTicks carries on from wherever the ball is, so its later rows depend on the
// earlier ones. Together the expected values pin the order inside a tick: the step is taken from
// the old direction, a ball beyond a limit is put back on it and its direction mirrored, and only
// then is the step added.
constexpr float kMiddleX = 14400;
constexpr float kFieldTop = 500;
constexpr float kFieldBottom = 14200;  // a 16200-twip screen

class BallTickTest : public testing::Test {
protected:
    void SetUp() override {
        // The limits below are written against this bottom line, so a form loaded for another
        // screen height stops the test here instead of failing row by row.
        ASSERT_EQ(form.state.fieldBottom, kFieldBottom);
        // Loading the form serves once and pops, and the tests that expect exactly one pop would
        // count that one too.
        loaded.services.sounds.clear();
    }

    // Runs one tick from the given place and direction.
    void TickFrom(std::int16_t angle, float top) {
        loaded.PlaceBall(kMiddleX, top);
        // Has to be set before the tick, which looks up its step from this value. Sounds are not
        // cleared here, so pops add up over several calls in one test.
        form.state.ballAngle = angle;
        form.BallTick();
    }

    test::LoadedForm loaded;
    // Refers into loaded, so it must stay declared after it: members are initialised in
    // declaration order.
    Form1& form = loaded.form;
};

struct StepCase {
    std::int16_t angle;
    std::int16_t stepX;
    std::int16_t stepY;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << "angle " << c.angle; }

class BallStep : public BallTickTest, public testing::WithParamInterface<StepCase> {};

INSTANTIATE_TEST_SUITE_P(
    SixteenDirections, BallStep,
    testing::Values(StepCase{0, 100, 0}, StepCase{23, 92, -38}, StepCase{45, 71, -71}, StepCase{68, 38, -92},
                    StepCase{90, 0, -100}, StepCase{113, -38, -92}, StepCase{135, -71, -71},
                    StepCase{158, -92, -38}, StepCase{180, -100, 0}, StepCase{203, -92, 38},
                    StepCase{225, -71, 71}, StepCase{248, -38, 92}, StepCase{270, 0, 100}, StepCase{293, 38, 92},
                    StepCase{315, 71, 71}, StepCase{338, 92, 38}));

TEST_P(BallStep, MovesByTheDirectionsStep) {
    const StepCase c = GetParam();
    // A top of 8000 is far from both limits, so no rebound can alter the direction or add a pop.
    TickFrom(c.angle, 8000);
    EXPECT_EQ(form.state.stepX, c.stepX);
    EXPECT_EQ(form.state.stepY, c.stepY);
    EXPECT_EQ(form.state.ballX, kMiddleX + c.stepX);
    EXPECT_EQ(form.state.ballY, 8000 + c.stepY);
    EXPECT_EQ(form.Shape1.Left, kMiddleX + c.stepX);
    EXPECT_EQ(form.Shape1.Top, 8000 + c.stepY);
    EXPECT_EQ(form.state.ballAngle, c.angle);
    EXPECT_TRUE(loaded.services.sounds.empty());
}

TEST_F(BallTickTest, UnknownAngleKeepsTheLastStep) {
    // Leaves the step (71, -71) in the state for the unknown angles to fall back on.
    TickFrom(45, 8000);
    // 22 lies next to 23, and 360 and -23 are whole turns away from 0 and 337, so neither rounding
    // to the nearest direction nor wrapping round is accepted.
    for (const std::int16_t unknown : {7, 22, 91, 360, -23}) {
        form.state.ballAngle = unknown;
        const float left = form.Shape1.Left;
        const float top = form.Shape1.Top;
        form.BallTick();
        EXPECT_EQ(form.Shape1.Left, left + 71) << "angle " << unknown;
        EXPECT_EQ(form.Shape1.Top, top - 71) << "angle " << unknown;
        EXPECT_EQ(form.state.ballAngle, unknown);
    }
}

// The state expected after one tick; pops counts that tick alone, not the running total.
struct RallyTick {
    float ballY;
    std::int16_t angle;
    int pops;
};

// Runs ticks one after another from a start, checking each against its row.
void ExpectTicks(test::LoadedForm& loaded, std::initializer_list<RallyTick> ticks) {
    int tick = 0;
    for (const RallyTick& expected : ticks) {
        // Taking the difference lets a test run a second sequence without clearing the sounds of
        // the first.
        const int popsBefore = loaded.Pops();
        loaded.form.BallTick();
        ++tick;
        EXPECT_EQ(loaded.form.state.ballY, expected.ballY) << "tick " << tick;
        EXPECT_EQ(loaded.form.Shape1.Top, expected.ballY) << "tick " << tick;
        EXPECT_EQ(loaded.form.state.ballAngle, expected.angle) << "tick " << tick;
        EXPECT_EQ(loaded.Pops() - popsBefore, expected.pops) << "tick " << tick;
    }
}

TEST_F(BallTickTest, TopWallRebound) {
    // The rebounding tick still moves by the old, upward step; the next one
    // is put back again and moves down.
    loaded.PlaceBall(kMiddleX, kFieldTop + 3);
    form.state.ballAngle = 23;
    // From 503 the ball is put on 505 and moves -38 to 467; that is again above 505, so it pops
    // once more and moves +38 to 543, then to 581. The second pop leaves 338 alone because that
    // direction already points down.
    ExpectTicks(loaded, {{kFieldTop - 33, 338, 1}, {kFieldTop + 43, 338, 1}, {kFieldTop + 81, 338, 0}});
}

TEST_F(BallTickTest, BottomWallRebound) {
    // The limit is the bottom line less half the ball: 14102.5.
    loaded.PlaceBall(kMiddleX, kFieldBottom - 97);
    form.state.ballAngle = 315;
    ExpectTicks(loaded, {{kFieldBottom - 26.5F, 45, 1}, {kFieldBottom - 168.5F, 45, 1}, {kFieldBottom - 239.5F, 45, 0}});
}

TEST_F(BallTickTest, HorizontalBallBeyondALimitStaysOnIt) {
    loaded.PlaceBall(kMiddleX, kFieldTop - 20);
    form.state.ballAngle = 0;
    // With no vertical step the ball rests exactly on 505, which is not beyond the limit, so the
    // second tick is silent.
    ExpectTicks(loaded, {{kFieldTop + 5, 0, 1}, {kFieldTop + 5, 0, 0}});

    loaded.PlaceBall(kMiddleX, kFieldBottom);
    form.state.ballAngle = 180;
    ExpectTicks(loaded, {{kFieldBottom - 97.5F, 180, 1}, {kFieldBottom - 97.5F, 180, 0}});
}

struct LimitCase {
    float ballY;
    int pops;
};

// Nine digits tell neighbouring floats apart; at the default six, 505 and the value just below it
// would print alike.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << std::setprecision(9) << "ballY " << c.ballY; }

class WallLimit : public BallTickTest, public testing::WithParamInterface<LimitCase> {};

// Each limit is paired with the very next float outside it, about 504.99997 and 14102.501, so a
// comparison that included the limit itself would fail.
INSTANTIATE_TEST_SUITE_P(Edges, WallLimit,
                         testing::Values(LimitCase{kFieldTop + 5, 0}, LimitCase{std::nextafter(kFieldTop + 5, 0.0F), 1},
                                         LimitCase{kFieldBottom - 97.5F, 0},
                                         LimitCase{std::nextafter(kFieldBottom - 97.5F, kFieldBottom), 1}));

TEST_P(WallLimit, PopsOnlyBeyondTheLimit) {
    TickFrom(0, GetParam().ballY);
    EXPECT_EQ(loaded.Pops(), GetParam().pops) << "ballY " << GetParam().ballY;
}

// A mirrored direction is the one with the same stepX and the opposite stepY, not exactly 360 less
// the angle: 23 pairs with 338, and 68 with 293.
struct ReflectionCase {
    std::int16_t angle;
    std::int16_t offTop;
    std::int16_t offBottom;
};

void PrintTo(const ReflectionCase& c, std::ostream* os) { *os << "angle " << c.angle; }

class WallReflection : public BallTickTest, public testing::WithParamInterface<ReflectionCase> {};

// Every direction at each wall: the upward ones that are not vertical mirror
// at the top, the downward ones at the bottom, the rest stay.
INSTANTIATE_TEST_SUITE_P(
    SixteenDirections, WallReflection,
    testing::Values(ReflectionCase{0, 0, 0}, ReflectionCase{23, 338, 23}, ReflectionCase{45, 315, 45},
                    ReflectionCase{68, 293, 68}, ReflectionCase{90, 90, 90}, ReflectionCase{113, 248, 113},
                    ReflectionCase{135, 225, 135}, ReflectionCase{158, 203, 158}, ReflectionCase{180, 180, 180},
                    ReflectionCase{203, 203, 158}, ReflectionCase{225, 225, 135}, ReflectionCase{248, 248, 113},
                    ReflectionCase{270, 270, 270}, ReflectionCase{293, 293, 68}, ReflectionCase{315, 315, 45},
                    ReflectionCase{338, 338, 23}));

TEST_P(WallReflection, TopWall) {
    // 504 is one twip beyond the limit of 505. The pop depends on place alone, so directions that
    // stay unchanged still pop once.
    TickFrom(GetParam().angle, kFieldTop + 4);
    EXPECT_EQ(form.state.ballAngle, GetParam().offTop);
    EXPECT_EQ(loaded.Pops(), 1);
}

TEST_P(WallReflection, BottomWall) {
    TickFrom(GetParam().angle, kFieldBottom - 97);
    EXPECT_EQ(form.state.ballAngle, GetParam().offBottom);
    EXPECT_EQ(loaded.Pops(), 1);
}

struct ZoneCase {
    float batHeight;
    float rightZone;
    std::int16_t leftZone;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << "bat height " << c.batHeight; }

class ZoneSize : public BallTickTest, public testing::WithParamInterface<ZoneCase> {};

// A zone is a seventh of the bat's height. The right one keeps its fraction while the left is
// rounded to a whole number: 495 / 7 is 70.71, giving 71, where cutting off the fraction would
// give 70.
INSTANTIATE_TEST_SUITE_P(BatHeights, ZoneSize,
                         testing::Values(ZoneCase{500, 71.428574F, 71}, ZoneCase{495, 70.714287F, 71},
                                         ZoneCase{1500, 214.28572F, 214}));

TEST_P(ZoneSize, RecomputedEveryTick) {
    // Changed after loading, so the zones can only match if the tick works them out from the
    // current heights.
    form.Shape3.Height = GetParam().batHeight;
    form.Shape4.Height = GetParam().batHeight;
    TickFrom(0, 8000);
    EXPECT_EQ(form.state.rightZone, GetParam().rightZone);
    EXPECT_EQ(form.state.leftZone, GetParam().leftZone);
    // The top of 8000 plus half the ball's height, 97.5; direction 0 leaves the top where it was.
    EXPECT_EQ(form.state.ballCentreY, 8097.5F);
}

}  // namespace
}  // namespace kvelt
