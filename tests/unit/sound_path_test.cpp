// The sound effects' paths: the file name appended to the program folder as
// it stands, with no separator added or taken away.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kvelt
