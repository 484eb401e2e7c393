// SPDX-License-Identifier: MIT
// The game's fixed tables. Each is walked from its first row to its last, so
// that where two rows hold, the later one's effect stands.
#pragma once

#include <array>
#include <cstdint>

namespace kvelt {

struct StepRow {
    std::int16_t angle;
    std::int16_t stepX;  // twips per tick, rightwards
    std::int16_t stepY;  // twips per tick, downwards
};

// The sixteen directions, 22.5 degrees apart, each named by its angle
// rounded up to a whole degree; a step is 100 times the unit vector of the
// exact angle, rounded to whole twips.
inline constexpr std::array<StepRow, 16> kStepTable{{
    {0, 100, 0},     {23, 92, -38},   {45, 71, -71},   {68, 38, -92},
    {90, 0, -100},   {113, -38, -92}, {135, -71, -71}, {158, -92, -38},
    {180, -100, 0},  {203, -92, 38},  {225, -71, 71},  {248, -38, 92},
    {270, 0, 100},   {293, 38, 92},   {315, 71, 71},   {338, 92, 38},
}};

struct Reflection {
    std::int16_t from;
    std::int16_t to;
};

// Each upward direction that is not vertical, mirrored to go down: the same
// stepX, the opposite stepY. No result is itself a key of the same table.
inline constexpr std::array<Reflection, 6> kTopWallReflections{{
    {23, 338}, {45, 315}, {68, 293}, {113, 248}, {135, 225}, {158, 203},
}};

inline constexpr std::array<Reflection, 6> kBottomWallReflections{{
    {203, 158}, {225, 135}, {248, 113}, {293, 68}, {315, 45}, {338, 23},
}};

// The fourteen directions a serve can take: all but 90 and 270, so a serve
// always goes towards a player, left and right alike.
inline constexpr std::array<std::int16_t, 14> kServeList{
    0, 23, 45, 68, 113, 135, 158, 180, 203, 225, 248, 293, 315, 338,
};

// The angle each of a bat's seven zones, top to bottom, sends the ball off
// at: straight back from the middle, steeper towards the ends. The left
// bat's angles mirror the right bat's about the vertical.
inline constexpr std::array<std::int16_t, 7> kRightBatZoneAngles{113, 135, 158, 180, 203, 225, 248};
inline constexpr std::array<std::int16_t, 7> kLeftBatZoneAngles{68, 45, 23, 0, 338, 315, 293};

}  // namespace kvelt
