// SPDX-License-Identifier: MIT
// The sound effects' paths: the file name appended to the program folder as
// it stands, with no separator added or taken away.
#include <gtest/gtest.h>

#include <set>

#include "effects_list.h"
#include "platform/headless/headless_services.h"
#include "sound/wav.h"

namespace kvelt {
namespace {

struct PathCase {
    const char* name;
    const char* folder;
    const char* pop;
    const char* bounce;
};

// By name: a trailing backslash in a printed value would break the test list.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SoundPath : public testing::TestWithParam<PathCase> {};

INSTANTIATE_TEST_SUITE_P(Folders, SoundPath,
                         testing::Values(PathCase{"folder", "/opt/kvelt", "/opt/kvelt\\pop.wav", "/opt/kvelt\\bounce.wav"},
                                         PathCase{"root", "/", "/\\pop.wav", "/\\bounce.wav"},
                                         PathCase{"drive root", "C:\\", "C:\\\\pop.wav", "C:\\\\bounce.wav"},
                                         PathCase{"spaces and non-ASCII", "/home/a b/ø", "/home/a b/ø\\pop.wav",
                                                  "/home/a b/ø\\bounce.wav"}));

TEST_P(SoundPath, EachCallPlaysOneFileFromTheProgramFolder) {
    HeadlessServices services(28800, 16200);
    services.programFolder = GetParam().folder;
    PlayPop(services);
    PlayBounce(services);
    PlayPop(services);
    EXPECT_EQ(services.sounds, (std::vector<std::string>{GetParam().pop, GetParam().bounce, GetParam().pop}));
}

// Paths are joined in a fixed buffer; folders at and past its size take
// another way, and must come out the same.
TEST(SoundPath, FoldersOfAnyLengthKeepEveryCharacter) {
    for (const std::size_t length : {4086U, 4087U, 4088U, 10000U}) {
        HeadlessServices services(28800, 16200);
        services.programFolder = "/" + std::string(length - 1, 'k');
        PlayPop(services);
        PlayBounce(services);
        ASSERT_EQ(services.sounds.size(), 2U) << "folder of " << length;
        EXPECT_EQ(services.sounds[0], services.programFolder + "\\pop.wav") << "folder of " << length;
        EXPECT_EQ(services.sounds[1], services.programFolder + "\\bounce.wav") << "folder of " << length;
    }
}

// The game plays exactly the files the build makes and ships: a new effect
// goes on the list, and the list holds nothing the game does not play.
TEST(SoundPath, TheGamePlaysEveryListedFileAndNoOther) {
    HeadlessServices services(28800, 16200);
    services.programFolder = "/k";
    PlayPop(services);
    PlayBounce(services);
    std::set<std::string> played;
    for (const std::string& path : services.sounds) {
        played.insert(path.substr(path.rfind('\\') + 1));
    }
    const std::vector<std::string> listed = test::ListedEffects();
    EXPECT_EQ(played, std::set<std::string>(listed.begin(), listed.end()));
    EXPECT_EQ(listed.size(), played.size()) << "a name listed twice";
}

}  // namespace
}  // namespace kvelt
