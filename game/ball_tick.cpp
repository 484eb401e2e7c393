// SPDX-License-Identifier: MIT
// The ball tick: step, wall rebounds, move, show, and the values the bat
// rebounds need. A direction set in a tick first moves the ball in the next.
#include "game/form1.h"
#include "game/tables.h"
#include "platform/numbers.h"
#include "sound/wav.h"

namespace kvelt {

namespace {

template <std::size_t N>
void Reflect(std::int16_t& angle, const std::array<Reflection, N>& table) {
    for (const Reflection& row : table) {
        if (angle == row.from) {
            angle = row.to;
        }
    }
}

}  // namespace

void Form1::BallTick() {
    BallStepLookup();
    TopWallRebound();
    // Sees the ballY that the top test may just have set.
    BottomWallRebound();

    // The step looked up above, before any rebound of this tick: the ball
    // still moves towards the wall it has just turned from.
    const auto moveX = static_cast<std::int16_t>(state.speedFactor * state.stepX);
    const auto moveY = static_cast<std::int16_t>(state.speedFactor * state.stepY);
    state.ballX = toSingle(double{state.ballX} + moveX);
    state.ballY = toSingle(double{state.ballY} + moveY);

    Shape1.Left = state.ballX;
    Shape1.Top = state.ballY;

    // Recomputed every tick: a slider can change a bat's height at any time.
    state.ballCentreY = toSingle(double{Shape1.Top} + double{Shape1.Height} / 2);
    state.rightZone = toSingle(double{Shape3.Height} / 7);
    state.leftZone = toInt16(double{Shape4.Height} / 7);

    RightBatRebound();
    LeftBatRebound();
}

void Form1::BallStepLookup() {
    // An angle that is in no row keeps the previous tick's step.
    for (const StepRow& row : kStepTable) {
        if (state.ballAngle == row.angle) {
            state.stepX = row.stepX;
            state.stepY = row.stepY;
        }
    }
}

void Form1::TopWallRebound() {
    // The top edge within 5 twips of the line, or above it.
    const int limit = state.fieldTop + 5;
    if (double{state.ballY} < limit) {
        PlayPop(services_);
        Reflect(state.ballAngle, kTopWallReflections);
        state.ballY = static_cast<float>(limit);
    }
}

float Form1::BallBottomLimit() const {
    return toSingle(state.fieldBottom - double{Shape1.Height} / 2);
}

void Form1::BottomWallRebound() {
    // The ball's centre below the line; unlike the top, it is put back with
    // its centre on the line.
    if (state.ballY > BallBottomLimit()) {
        PlayPop(services_);
        Reflect(state.ballAngle, kBottomWallReflections);
        state.ballY = BallBottomLimit();
    }
}

}  // namespace kvelt
