// SPDX-License-Identifier: MIT
// The bat tick: keys, quitting, the field limits, the moves and the goals.
#include "game/form1.h"
#include "game/module1.h"
#include "platform/numbers.h"

namespace kvelt {

namespace {

constexpr double kGoalMargin = 200;

}  // namespace

void Form1::BatTick() {
    services_.FocusForm();

    state.keyUp = IsKeyDown(services_, vk::Up);
    state.keyDown = IsKeyDown(services_, vk::Down);
    state.keyA = IsKeyDown(services_, vk::A);
    state.keyY = IsKeyDown(services_, vk::Y);
    state.keyEscape = IsKeyDown(services_, vk::Escape);
    if (state.keyEscape) {
        services_.End();
        return;
    }

    // The limits come before the moves, so a bat may end a tick one step
    // outside the field; the next tick brings it back before it moves.
    for (Shape* bat : {&Shape3, &Shape4}) {
        if (bat->Top < state.fieldTop) {
            bat->Top = state.fieldTop;
        }
    }
    for (Shape* bat : {&Shape3, &Shape4}) {
        const float bottomLimit = toSingle(state.fieldBottom - double{bat->Height});
        if (bat->Top > bottomLimit) {
            bat->Top = bottomLimit;
        }
    }

    const auto step = static_cast<std::int16_t>(state.speedFactor * 100);
    if (state.keyDown) {
        Shape3.Top = toSingle(double{Shape3.Top} + step);
    }
    if (state.keyUp) {
        Shape3.Top = toSingle(double{Shape3.Top} - step);
    }
    if (state.keyY) {
        Shape4.Top = toSingle(double{Shape4.Top} + step);
    }
    if (state.keyA) {
        Shape4.Top = toSingle(double{Shape4.Top} - step);
    }

    // Strictly past on the right, at or past on the left. After a right goal
    // the left test sees the re-served ball, so a tick serves at most once.
    if (Shape1.Left > toSingle(double{Shape3.Left} + kGoalMargin)) {
        NewGame();
    }
    if (Shape1.Left <= toSingle(double{Shape4.Left} - kGoalMargin)) {
        NewGame();
    }
}

}  // namespace kvelt
