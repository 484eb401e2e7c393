// SPDX-License-Identifier: MIT
// Form1: the game's one window. It owns the game state and every control,
// and its handlers are the whole game: start-up, the serve, the ball tick
// with its rebounds, and the bat tick with the keys and goals. The controls
// keep their form-designer names (docs/DESIGN.md says why).
#pragma once

#include "game/game_state.h"
#include "platform/form.h"
#include "platform/services.h"

namespace kvelt {

class Form1 final : public Form {
public:
    explicit Form1(Services& services);

    // Start-up: colours, field bounds, start places, the field lines, the
    // first serve and the sliders. Run once by the runtime.
    void Load() override;

    // Records where the ball stands and draws a random serve direction.
    void NewDirection();
    // Serves again from the re-serve point after a goal.
    void NewGame();

    // Timer2: moves the ball one step and rebounds it.
    void BallTick();
    // Timer1: reads the keys, moves the bats, detects goals.
    void BatTick();

    // The last two steps of every ball tick, right bat first.
    void RightBatRebound();
    void LeftBatRebound();

    GameState state;

    Shape Shape1;  // the ball
    Shape Shape3;  // the right bat
    Shape Shape4;  // the left bat
    Timer Timer1;  // bat tick
    Timer Timer2;  // ball tick
    Slider Slider1;  // right bat's height
    Slider Slider2;  // left bat's height
    Slider Slider3;  // ball timer's interval

private:
    void BallStepLookup();
    void TopWallRebound();
    void BottomWallRebound();
    float BallBottomLimit() const;

    Services& services_;
};

}  // namespace kvelt
