// SPDX-License-Identifier: MIT
// The serve: NewDirection and NewGame.
#include <cmath>

#include "game/form1.h"
#include "game/tables.h"
#include "platform/numbers.h"
#include "sound/wav.h"

namespace kvelt {

void Form1::NewDirection() {
    state.ballX = Shape1.Left;
    state.ballY = Shape1.Top;

    // Reseeded from the time of day before every draw, not once per run.
    services_.Randomize(services_.SecondsSinceMidnight());
    const double r = services_.Rnd();
    const std::int16_t drawn = toInt16(std::floor(r * 14) + 1);
    state.ballAngle = kServeList.at(static_cast<std::size_t>(drawn - 1));

    PlayPop(services_);
}

void Form1::NewGame() {
    PlayPop(services_);
    Shape1.Left = toSingle(double{services_.ScreenWidth()} / 2);
    // Half the field's height measured from the top of the screen, not the
    // field's middle: the ball is served from a little above it.
    const auto fieldHeight = static_cast<std::int16_t>(state.fieldBottom - state.fieldTop);
    Shape1.Top = toSingle(static_cast<double>(fieldHeight) / 2);
    NewDirection();
}

}  // namespace kvelt
