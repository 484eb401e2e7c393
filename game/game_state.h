// SPDX-License-Identifier: MIT
// The game's variables, held by Form1 for the whole run. Twips for places
// and sizes, whole degrees for directions (anticlockwise from rightwards,
// 90 up the screen). Why single-precision places and 16-bit fields:
// docs/DESIGN.md.
#pragma once

#include <cstdint>

namespace kvelt {

struct GameState {
    float ballX = 0;           // the ball's logical left edge
    float ballY = 0;           // the ball's logical top edge
    std::int16_t ballAngle = 0;
    std::int16_t speedFactor = 0;  // multiplier of the ball's and bats' steps
    float ballCentreY = 0;     // after the latest ball tick
    float rightZone = 0;       // a seventh of the right bat, fraction kept
    std::int16_t leftZone = 0;  // a seventh of the left bat, rounded
    bool keyUp = false;        // held at the latest bat tick
    bool keyDown = false;
    bool keyA = false;
    bool keyY = false;
    bool keyEscape = false;
    std::int16_t fieldTop = 0;     // y of the upper field line
    std::int16_t fieldBottom = 0;  // y of the lower field line
    std::int16_t stepX = 0;    // kept from one ball tick to the next
    std::int16_t stepY = 0;
};

}  // namespace kvelt
