// SPDX-License-Identifier: MIT
// Gamepads as held keys: which bat each pad plays as pads come and go, the
// stick's dead zone with its hysteresis, and Back as Escape.
#include "platform/shared/pad_sides.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvelt {
namespace {

// Runs a pass with the given pads present and returns who holds what: for
// each of the four bat keys and Escape, whether the pads hold it.
struct Held {
    bool leftUp, leftDown, rightUp, rightDown, quit;
    friend bool operator==(const Held&, const Held&) = default;
};

Held Pass(Pads& pads, const std::vector<PadReading>& present) {
    pads.Update(present);
    return {pads.Holds(vk::A), pads.Holds(vk::Y), pads.Holds(vk::Up), pads.Holds(vk::Down), pads.Holds(vk::Escape)};
}

PadReading Up(int pad) { return {.pad = pad, .up = true}; }
PadReading Idle(int pad) { return {.pad = pad}; }

TEST(PadSides, FirstPlaysLeftSecondRightAndAGoneSideGoesToTheNext) {
    PadSides sides;
    sides.Connect(7);
    sides.Connect(3);
    EXPECT_EQ(sides.SideOf(7), BatSide::Left);
    EXPECT_EQ(sides.SideOf(3), BatSide::Right);
    sides.Connect(7);  // seen again: keeps its side
    sides.Connect(9);  // a third: no side while two play
    EXPECT_EQ(sides.SideOf(7), BatSide::Left);
    EXPECT_EQ(sides.SideOf(9), std::nullopt);
    // The left pad goes: the waiting third takes its side, the right keeps its.
    sides.Disconnect(7);
    EXPECT_EQ(sides.SideOf(9), BatSide::Left);
    EXPECT_EQ(sides.SideOf(3), BatSide::Right);
    // The first comes back: it waits, nobody is moved.
    sides.Connect(7);
    EXPECT_EQ(sides.SideOf(7), std::nullopt);
    // The right one goes with nobody waiting but the returned one.
    sides.Disconnect(3);
    EXPECT_EQ(sides.SideOf(7), BatSide::Right);
    sides.Disconnect(9);
    sides.Connect(4);
    EXPECT_EQ(sides.SideOf(4), BatSide::Left);
}

TEST(Pads, EachPadMovesOnlyItsBat) {
    Pads pads;
    EXPECT_EQ(Pass(pads, {Up(0)}), (Held{true, false, false, false, false}));
    EXPECT_EQ(Pass(pads, {Idle(0), PadReading{.pad = 1, .down = true}}), (Held{false, false, false, true, false}));
    // A third pad's d-pad moves nothing while two pads play.
    EXPECT_EQ(Pass(pads, {Idle(0), Idle(1), Up(2)}), (Held{false, false, false, false, false}));
    // Pulled out while holding up: the key is let go; the third takes over.
    EXPECT_EQ(Pass(pads, {Up(0), Idle(1)}), (Held{true, false, false, false, false}));
    EXPECT_EQ(Pass(pads, {Idle(1)}), (Held{false, false, false, false, false}));
    EXPECT_EQ(pads.SideOf(0), std::nullopt);
    EXPECT_EQ(pads.SideOf(1), BatSide::Right);
    EXPECT_EQ(Pass(pads, {Idle(1), Up(2)}), (Held{true, false, false, false, false}));
    EXPECT_EQ(Pass(pads, {}), (Held{false, false, false, false, false}));
    EXPECT_FALSE(pads.Any());
}

TEST(Pads, BackIsEscapeFromAnyPad) {
    Pads pads;
    EXPECT_TRUE(Pass(pads, {PadReading{.pad = 5, .back = true}}).quit);
    EXPECT_FALSE(Pass(pads, {Idle(5)}).quit);
    // A pad without a side still ends the game, as any keyboard's Escape does.
    EXPECT_TRUE(Pass(pads, {Idle(5), Idle(6), PadReading{.pad = 8, .back = true}}).quit);
}

TEST(Pads, StickTiltPastItsDeadZoneHoldsUpOrDown) {
    // Tilts in order and the key they leave held: -1 up, 1 down.
    struct Step {
        double tilt;
        int held;
    };
    const std::vector<Step> steps = {
        {0.0, 0},   {0.2, 0},    {0.45, 0},  // a stick at rest or drifting: nothing
        {0.55, 1},  {0.45, 1},   {0.32, 1},  // past the press point, held until...
        {0.22, 0},                           // ...back within the release point
        {-0.49, 0}, {-0.5, -1},  {-0.31, -1}, {0.31, 0},  // swung across the middle at once
        {1.0, 1},   {-1.0, -1},  {0.0, 0},
    };
    Pads pads;
    for (const Step& step : steps) {
        const Held held = Pass(pads, {PadReading{.pad = 0, .stickY = step.tilt}});
        EXPECT_EQ(held.leftUp, step.held < 0) << "tilt " << step.tilt;
        EXPECT_EQ(held.leftDown, step.held > 0) << "tilt " << step.tilt;
    }
    // The d-pad holds whatever the stick says.
    EXPECT_TRUE(Pass(pads, {PadReading{.pad = 0, .down = true, .stickY = -0.2}}).leftDown);
}

}  // namespace
}  // namespace kvelt
