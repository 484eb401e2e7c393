// SPDX-License-Identifier: MIT
// The fuzzer's inputs, replayed with any compiler: every seed (the game's
// two effects and one file of each other accepted layout and codec)
// decodes to a well-formed clip, and every input kept in regressions/
// (what the fuzzer crashed on, and inputs of its corpus that sit at the
// decoder's limits) decodes to nothing or to a well-formed clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/sound_decoder.h"
#include "tests/fuzz/clip_check.h"

namespace kvelt {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const char* folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string NameOf(const testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.filename().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class WaveSeed : public testing::TestWithParam<fs::path> {};

TEST(WaveSeeds, AllLayoutsAreThere) {
    // The seed maker's eight layouts and four codecs, and the generator's
    // two effects.
    EXPECT_EQ(FilesIn(KVELT_FUZZ_SEEDS).size(), 14U) << KVELT_FUZZ_SEEDS;
}

TEST_P(WaveSeed, DecodesToAWellFormedClip) {
    const std::vector<std::uint8_t> bytes = Read(GetParam());
    ASSERT_FALSE(bytes.empty());
    const auto clip = sdl::DecodeWave(bytes);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(test::ClipFault(*clip), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, WaveSeed, testing::ValuesIn(FilesIn(KVELT_FUZZ_SEEDS)), NameOf);

class WaveRegression : public testing::TestWithParam<fs::path> {};

TEST_P(WaveRegression, GivesNothingOrAWellFormedClip) {
    const std::vector<std::uint8_t> bytes = Read(GetParam());
    if (const auto clip = sdl::DecodeWave(bytes)) {
        EXPECT_EQ(test::ClipFault(*clip), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Regressions, WaveRegression, testing::ValuesIn(FilesIn(KVELT_FUZZ_REGRESSIONS)), NameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WaveRegression);

class StrictWaves : public testing::Environment {
public:
    void SetUp() override { sdl::RefuseTruncatedWaves(); }
};
[[maybe_unused]] const auto* const kStrictWaves = testing::AddGlobalTestEnvironment(new StrictWaves);

}  // namespace
}  // namespace kvelt
