// SPDX-License-Identifier: MIT
// The game's keys: the one list of what a player presses. The browser's key
// filter reads it, the pads and fingers that stand in for keys hold the key
// a role names here, `kvelt --help` prints it, and a test holds the other
// player-facing lists (README, manual page, Windows README, metainfo) to it.
// The rules themselves read the keys by code, as the design's bat tick does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/services.h"

namespace kvelt {

enum class KeyRole { RightBatUp, RightBatDown, LeftBatUp, LeftBatDown, Quit };

// The two bats, as the players sit: each has an up key and a down key.
enum class BatSide { Left, Right };

struct GameKey {
    std::int32_t virtualKey;
    std::string_view name;  // as the key's label reads, and as the player lists name it
    KeyRole role;
    std::string_view does;  // for --help
};

inline constexpr std::array<GameKey, 5> kGameKeys{{
    {vk::Up, "Up", KeyRole::RightBatUp, "move the right bat up"},
    {vk::Down, "Down", KeyRole::RightBatDown, "move the right bat down"},
    {vk::A, "A", KeyRole::LeftBatUp, "move the left bat up"},
    {vk::Y, "Y", KeyRole::LeftBatDown, "move the left bat down"},
    {vk::Escape, "Escape", KeyRole::Quit, "quit"},
}};

// The virtual-key code that plays a role.
constexpr std::int32_t KeyFor(KeyRole role) {
    for (const GameKey& key : kGameKeys) {
        if (key.role == role) {
            return key.virtualKey;
        }
    }
    return 0;
}

// The keys that move a bat up and down.
constexpr std::int32_t UpKeyOf(BatSide side) {
    return KeyFor(side == BatSide::Left ? KeyRole::LeftBatUp : KeyRole::RightBatUp);
}
constexpr std::int32_t DownKeyOf(BatSide side) {
    return KeyFor(side == BatSide::Left ? KeyRole::LeftBatDown : KeyRole::RightBatDown);
}

// Whether the game reads a key at all.
constexpr bool IsGameKey(std::int32_t virtualKey) {
    for (const GameKey& key : kGameKeys) {
        if (key.virtualKey == virtualKey) {
            return true;
        }
    }
    return false;
}

}  // namespace kvelt
