// SPDX-License-Identifier: MIT
// The bat tick: the five keys, Escape, the field limits before the moves,
// and the two goal thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "fixture.h"

namespace kvelt {
namespace {

// Runs the bat tick by hand on a form loaded on headless services and checks what held keys, bat
// positions and the ball's place lead to. A test sets the shapes, holds keys, calls BatTick() and
// reads back the shapes, flags, sounds and focus count. The order inside the tick is the main
// subject: Escape stops it before the limits, and the limits act before the moves, so a bat can
// end a tick 100 twips outside the field. No ball tick runs here, so the ball moves only when a
// goal serves it again.
constexpr float kFieldTop = 500;
// Top is the bat's upper edge, so this limit depends on the bat's height: 14200 - 1500 = 12700. A
// test that resized a bat would need another value.
constexpr float kLowestTop = 14200 - 1500;  // a 1500-twip bat on the bottom line
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class BatTickTest : public testing::Test {
protected:
    // Drops the sounds recorded while the form loaded, so that Pops() and the checks for silence
    // cover the test's own ticks only.
    void SetUp() override { loaded.services.sounds.clear(); }

    // Declared before the two references, which bind to its members.
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    HeadlessServices& services = loaded.services;
};

struct KeyCase {
    std::int32_t key;
    // A pointer to member lets one loop visit all five flags and pick out the expected one by
    // comparing pointers.
    bool GameState::*flag;
    float rightMove;
    float leftMove;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key " << c.key; }

class KeySample : public BatTickTest, public testing::WithParamInterface<KeyCase> {};

// The key codes are plain numbers, so the table does not follow a change to the vk constants.
// Escape has no move for either bat because it ends the tick.
INSTANTIATE_TEST_SUITE_P(FiveKeys, KeySample,
                         testing::Values(KeyCase{38, &GameState::keyUp, -100, 0},
                                         KeyCase{40, &GameState::keyDown, 100, 0},
                                         KeyCase{65, &GameState::keyA, 0, -100},
                                         KeyCase{89, &GameState::keyY, 0, 100},
                                         KeyCase{27, &GameState::keyEscape, 0, 0}));

TEST_P(KeySample, EachKeySetsItsFlagAndMovesItsBat) {
    // Far from both limits, 500 and 12700, so a step of 100 shows in full as 4900 or 5100.
    form.Shape3.Top = 5000;
    form.Shape4.Top = 5000;
    // Raised first, so that a key that is not sampled shows as a stale true.
    for (bool GameState::*flag :
         {&GameState::keyUp, &GameState::keyDown, &GameState::keyA, &GameState::keyY, &GameState::keyEscape}) {
        form.state.*flag = true;
    }
    services.Hold(GetParam().key);
    form.BatTick();
    for (bool GameState::*flag :
         {&GameState::keyUp, &GameState::keyDown, &GameState::keyA, &GameState::keyY, &GameState::keyEscape}) {
        EXPECT_EQ(form.state.*flag, flag == GetParam().flag) << "key " << GetParam().key;
    }
    EXPECT_EQ(form.Shape3.Top, 5000 + GetParam().rightMove);
    EXPECT_EQ(form.Shape4.Top, 5000 + GetParam().leftMove);
}

TEST_F(BatTickTest, EscapeEndsTheTickBeforeAnyBatMoves) {
    // Each shape is placed where a later step of the tick would change it: the limits would bring
    // 300 to 500 and 13400 to 12700, and a goal would put the ball back at 14400. Unchanged
    // positions therefore show that those steps did not run.
    form.Shape3.Top = 300;               // above the field
    form.Shape4.Top = kLowestTop + 700;  // below it
    form.Shape1.Left = 29000;            // a goal
    for (const std::int32_t key : {vk::Up, vk::Down, vk::A, vk::Y, vk::Escape}) {
        services.Hold(key);
    }
    const int focusBefore = services.focusCalls;

    form.BatTick();

    EXPECT_TRUE(services.ended);
    // The focus is taken even in a tick that Escape ends.
    EXPECT_EQ(services.focusCalls, focusBefore + 1);
    // All five sampled before the tick ended.
    EXPECT_TRUE(form.state.keyUp && form.state.keyDown && form.state.keyA && form.state.keyY && form.state.keyEscape);
    EXPECT_EQ(form.Shape3.Top, 300);
    EXPECT_EQ(form.Shape4.Top, kLowestTop + 700);
    EXPECT_EQ(form.Shape1.Left, 29000);
    EXPECT_TRUE(services.sounds.empty());
}

enum class Bat { Right, Left };

const char* NameOf(Bat bat) { return bat == Bat::Right ? "right" : "left"; }

struct LimitCase {
    Bat bat;
    std::int32_t key;
    float start;
    float whileHeld;  // at the end of every tick with the key held
    float released;   // after the first tick without it
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << NameOf(c.bat) << " key " << c.key << " from " << c.start; }

class BatLimit : public BatTickTest, public testing::WithParamInterface<LimitCase> {};

// A bat on a limit is left one step beyond it while its key pushes outwards,
// and put back on it by the first tick after release.
INSTANTIATE_TEST_SUITE_P(
    Edges, BatLimit,
    testing::Values(LimitCase{Bat::Right, vk::Up, kFieldTop, kFieldTop - 100, kFieldTop},
                    LimitCase{Bat::Right, vk::Down, kLowestTop, kLowestTop + 100, kLowestTop},
                    LimitCase{Bat::Left, vk::A, kFieldTop, kFieldTop - 100, kFieldTop},
                    LimitCase{Bat::Left, vk::Y, kLowestTop, kLowestTop + 100, kLowestTop},
                    // Already beyond a limit: brought back, then moved.
                    LimitCase{Bat::Right, vk::Up, kFieldTop - 37, kFieldTop - 100, kFieldTop},
                    LimitCase{Bat::Left, vk::Y, kLowestTop + 37, kLowestTop + 100, kLowestTop}));

// Trace for the right bat from 463 with Up held: the limit brings it to 500, the move takes it to
// 400, and the next tick repeats 400 to 500 to 400. With the limits after the move, each tick
// would end on 500 instead.
TEST_P(BatLimit, LimitsComeBeforeTheMove) {
    const LimitCase c = GetParam();
    Shape& bat = c.bat == Bat::Right ? form.Shape3 : form.Shape4;
    Shape& other = c.bat == Bat::Right ? form.Shape4 : form.Shape3;
    // Remembered to show that a key moves its own bat only.
    const float otherTop = other.Top;
    bat.Top = c.start;
    services.Hold(c.key);

    for (int tick = 1; tick <= 3; ++tick) {
        form.BatTick();
        EXPECT_EQ(bat.Top, c.whileHeld) << "tick " << tick;
    }
    services.Hold(c.key, false);
    form.BatTick();
    EXPECT_EQ(bat.Top, c.released);
    EXPECT_EQ(other.Top, otherTop);
}

struct BothKeysCase {
    Bat bat;
    float start;
    float end;
};

void PrintTo(const BothKeysCase& c, std::ostream* os) { *os << NameOf(c.bat) << " from " << c.start; }

class BothKeys : public BatTickTest, public testing::WithParamInterface<BothKeysCase> {};

INSTANTIATE_TEST_SUITE_P(OneBat, BothKeys,
                         testing::Values(BothKeysCase{Bat::Right, 5000, 5000}, BothKeysCase{Bat::Right, 300, kFieldTop},
                                         BothKeysCase{Bat::Right, kLowestTop + 50, kLowestTop},
                                         BothKeysCase{Bat::Left, 5000, 5000}, BothKeysCase{Bat::Left, 300, kFieldTop},
                                         BothKeysCase{Bat::Left, kLowestTop + 50, kLowestTop}));

// The two moves of 100 add up to nothing, so what remains is the work of the limits: 300 becomes
// 500, then 400 and 500 again or 600 and 500 again, while 5000 stays.
TEST_P(BothKeys, CancelWhereTheLimitsLeftTheBat) {
    const BothKeysCase c = GetParam();
    Shape& bat = c.bat == Bat::Right ? form.Shape3 : form.Shape4;
    bat.Top = c.start;
    if (c.bat == Bat::Right) {
        services.Hold(vk::Up);
        services.Hold(vk::Down);
    } else {
        services.Hold(vk::A);
        services.Hold(vk::Y);
    }
    form.BatTick();
    EXPECT_EQ(bat.Top, c.end);
}

struct GoalCase {
    float ballLeft;
    bool goal;
};

// Nine digits tell neighbouring floats apart. The default six would print the first float above
// 28600, about 28600.002, as plain 28600.
void PrintTo(const GoalCase& c, std::ostream* os) { *os << std::setprecision(9) << "ball at " << c.ballLeft; }

class Goal : public BatTickTest, public testing::WithParamInterface<GoalCase> {};

// Right bat's Left is 28400, the left bat's 400: strictly past 28600 on the
// right, at or past 200 on the left.
INSTANTIATE_TEST_SUITE_P(Thresholds, Goal,
                         testing::Values(GoalCase{28600, false}, GoalCase{std::nextafter(28600.0F, kInfinity), true},
                                         GoalCase{29500, true}, GoalCase{200, true},
                                         GoalCase{std::nextafter(200.0F, kInfinity), false}, GoalCase{-300, true},
                                         GoalCase{14400, false}));

TEST_P(Goal, ServesOnceWhenTheBallIsPast) {
    form.Shape1.Left = GetParam().ballLeft;
    // Differs from the serve's 6850, so the check on Top shows that the ball was really put back.
    form.Shape1.Top = 3000;
    const std::size_t seedsBefore = services.seeds.size();

    form.BatTick();

    if (GetParam().goal) {
        EXPECT_EQ(loaded.Pops(), 2) << "ball at " << GetParam().ballLeft;
        // One more seed and two pops stand for exactly one serve; a second serve in the same tick
        // would raise both counts.
        EXPECT_EQ(services.seeds.size(), seedsBefore + 1);
        EXPECT_EQ(form.Shape1.Left, 14400);
        EXPECT_EQ(form.Shape1.Top, 6850);
    } else {
        EXPECT_TRUE(services.sounds.empty()) << "ball at " << GetParam().ballLeft;
        EXPECT_EQ(form.Shape1.Left, GetParam().ballLeft);
    }
}

TEST_F(BatTickTest, GivesTheFormTheFocusEveryTick) {
    // Counted as a difference, so calls made while the form loaded do not matter.
    const int before = services.focusCalls;
    for (int tick = 0; tick < 5; ++tick) {
        form.BatTick();
    }
    EXPECT_EQ(services.focusCalls, before + 5);
}

}  // namespace
}  // namespace kvelt
