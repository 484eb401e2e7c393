// SPDX-License-Identifier: MIT
// The list of the game's keys against what the rules do with each key, and
// against every list a player reads.
#include "platform/game_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fixture.h"

namespace kvelt {
namespace {

// Where the role says the key moves each bat, in twips per bat tick; Quit
// moves neither and ends the game.
struct RoleEffect {
    KeyRole role;
    float rightMove;
    float leftMove;
    bool ends;
};

constexpr RoleEffect kEffects[] = {
    {KeyRole::RightBatUp, -100, 0, false},  {KeyRole::RightBatDown, 100, 0, false},
    {KeyRole::LeftBatUp, 0, -100, false},   {KeyRole::LeftBatDown, 0, 100, false},
    {KeyRole::Quit, 0, 0, true},
};

TEST(GameKeys, EachKeyDoesWhatItsRoleSays) {
    ASSERT_EQ(std::size(kEffects), kGameKeys.size()) << "a role without an expected effect";
    for (const RoleEffect& effect : kEffects) {
        test::LoadedForm loaded;
        loaded.form.Shape3.Top = 5000;
        loaded.form.Shape4.Top = 5000;
        const std::int32_t key = KeyFor(effect.role);
        loaded.services.Hold(key);
        loaded.form.BatTick();
        EXPECT_EQ(loaded.form.Shape3.Top, 5000 + effect.rightMove) << "key " << key;
        EXPECT_EQ(loaded.form.Shape4.Top, 5000 + effect.leftMove) << "key " << key;
        EXPECT_EQ(loaded.services.ended, effect.ends) << "key " << key;
    }
}

TEST(GameKeys, EveryKeyIsListedOnceAndNothingElseIsAGameKey) {
    for (const GameKey& key : kGameKeys) {
        EXPECT_TRUE(IsGameKey(key.virtualKey)) << key.name;
        EXPECT_EQ(std::count_if(kGameKeys.begin(), kGameKeys.end(),
                                [&key](const GameKey& other) { return other.virtualKey == key.virtualKey; }),
                  1)
            << key.name;
    }
    for (const std::int32_t other : {vk::Left, vk::Right, vk::Z, std::int32_t{'B'}, std::int32_t{0}}) {
        EXPECT_FALSE(IsGameKey(other)) << other;
    }
}

std::string ReadSource(const std::string& path) {
    std::ifstream file(std::string(KVELT_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Adding a key to the list, or renaming one, means saying so wherever a
// player reads about the keys. (--help prints the list itself; the
// command-line test reads it.)
TEST(GameKeys, EveryPlayerFacingListNamesEveryKey) {
    for (const char* list :
         {"README.md", "app/kvelt.6", "app/windows/README.txt.in", "app/org.kvelt.kvelt.metainfo.xml"}) {
        // The manual page's font changes (\fB, \fR) are not part of a word.
        const std::string text = std::regex_replace(ReadSource(list), std::regex(R"(\\f[BIRP])"), "");
        ASSERT_FALSE(text.empty()) << list << " not found";
        for (const GameKey& key : kGameKeys) {
            const std::regex word("(^|[^A-Za-z])" + std::string(key.name) + "([^A-Za-z]|$)");
            EXPECT_TRUE(std::regex_search(text, word)) << list << " does not name the key " << key.name;
        }
    }
}

}  // namespace
}  // namespace kvelt
