// The wave decoder and the clip loader: the formats it accepts and how it
// converts them, and that every damaged or foreign input gives no clip.
#include "platform/wave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/riff_writer.h"

namespace {

using kvelt::riff::Bytes;
using kvelt::DecodeWave;
using kvelt::DeviceFormat;

constexpr DeviceFormat kStereo48k{48000, 2};
constexpr DeviceFormat kMono48k{48000, 1};

using Fmt = kvelt::riff::Format;
using kvelt::riff::Chunk;
using kvelt::riff::PutTag;
using kvelt::riff::Riff;
using kvelt::riff::Wave;
constexpr auto FmtBody = kvelt::riff::FormatBody;

void Put16(Bytes& b, std::uint32_t v) { kvelt::riff::Put(b, v, 2); }
void Put24(Bytes& b, std::int32_t v) { kvelt::riff::Put(b, static_cast<std::uint32_t>(v), 3); }
void Put32(Bytes& b, std::uint32_t v) { kvelt::riff::Put(b, v, 4); }

Bytes Pcm16(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) Put16(b, static_cast<std::uint16_t>(v));
    return b;
}
Bytes Pcm24(std::initializer_list<std::int32_t> values) {
    Bytes b;
    for (auto v : values) Put24(b, v);
    return b;
}
Bytes Pcm32(std::initializer_list<std::int64_t> values) {
    Bytes b;
    for (auto v : values) Put32(b, static_cast<std::uint32_t>(v));
    return b;
}
Bytes Float32(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) Put32(b, std::bit_cast<std::uint32_t>(v));
    return b;
}

// A clip that came back must be whole frames of finite samples in range,
// whatever the input was.
void ExpectSound(const kvelt::Clip& clip, DeviceFormat device) {
    ASSERT_EQ(clip.channels, device.channels);
    ASSERT_GT(clip.Frames(), 0u);
    ASSERT_EQ(clip.samples.size() % static_cast<std::size_t>(device.channels), 0u);
    ASSERT_LE(clip.Frames(), kvelt::kMaxClipFrames);
    for (float s : clip.samples) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
}

struct GoodCase {
    const char* name;
    Bytes file;
    DeviceFormat device;
    std::vector<float> expected;  // interleaved, in the device's layout
};
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

std::vector<GoodCase> GoodCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"Pcm8MonoToStereo", Wave({.bits = 8}, {128, 255, 0, 192}), kStereo48k,
         {0, 0, 127 / 128.f, 127 / 128.f, -1, -1, .5f, .5f}},
        {"Pcm16Mono", Wave({}, Pcm16({0, 16384, -32768, 32767})), kMono48k, {0, .5f, -1, 32767 / 32768.f}},
        {"Pcm24Stereo", Wave({.channels = 2, .bits = 24}, Pcm24({0x400000, -0x800000, 0x7FFFFF, -0x400000})),
         kStereo48k, {.5f, -1, 8388607 / 8388608.f, -.5f}},
        {"Pcm32Stereo", Wave({.channels = 2, .bits = 32}, Pcm32({0x40000000, -0x80000000LL, -0x20000000, 0})),
         kStereo48k, {.5f, -1, -.25f, 0}},
        // Out-of-range floats are clamped and NaN is silence.
        {"Float32Mono", Wave({.code = 3, .bits = 32}, Float32({.25f, -.75f, 2.f, -inf, nan})), kMono48k,
         {.25f, -.75f, 1, -1, 0}},
        {"ExtensiblePcm24Mono", Wave({.bits = 24, .extensible = true}, Pcm24({-0x200000, 0x100000})), kMono48k,
         {-.25f, .125f}},
        {"ExtensibleFloatStereo", Wave({.code = 3, .channels = 2, .bits = 32, .extensible = true},
                                       Float32({.5f, -.5f})),
         kStereo48k, {.5f, -.5f}},
        {"StereoToMonoIsTheMean", Wave({.channels = 2}, Pcm16({16384, -16384, 16384, 0})), kMono48k, {0, .25f}},
        // Upsampling interpolates; the last frame holds.
        {"Rate24kTo48k", Wave({.rate = 24000}, Pcm16({0, 16384, -16384})), kMono48k,
         {0, .25f, .5f, 0, -.5f, -.5f}},
        {"Rate96kTo48k", Wave({.rate = 96000}, Pcm16({0, 16384, -16384, 8192})), kMono48k, {0, -.5f}},
        {"Rate48kTo44k1KeepsEnds", Wave({}, Pcm16({16384, 16384})), DeviceFormat{44100, 1}, {.5f, .5f}},
        // A trailing partial frame is dropped.
        {"PartialFrameDropped", Wave({.channels = 2}, Pcm16({8192, 8192, 100})), kStereo48k, {.25f, .25f}},
    };
}

class WaveDecodeGood : public testing::TestWithParam<GoodCase> {};

TEST_P(WaveDecodeGood, ConvertsToDeviceFormat) {
    const GoodCase& c = GetParam();
    const auto clip = DecodeWave(c.file, c.device);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->channels, c.device.channels);
    ASSERT_EQ(clip->samples.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(clip->samples[i], c.expected[i], 1e-6) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveDecodeGood, testing::ValuesIn(GoodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveDecode, OtherRatesKeepTheDuration) {
    for (std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 96000u, 192000u}) {
        const Bytes data(static_cast<std::size_t>(rate / 5) * 2, 0);  // 200 ms of 16-bit mono
        const auto clip = DecodeWave(Wave({.rate = rate}, data), kStereo48k);
        ASSERT_TRUE(clip.has_value()) << rate;
        EXPECT_EQ(clip->Frames(), 9600u) << rate;
    }
}

// Chunks the decoder does not know are skipped, an odd-sized one with its
// pad byte, and fmt may follow data.
TEST(WaveDecode, ChunkLayouts) {
    const Bytes fmt = Chunk("fmt ", FmtBody({}));
    const Bytes data = Chunk("data", Pcm16({16384, -16384}));
    const Bytes odd = Chunk("LIST", {'a', 'b', 'c'});
    const Bytes fact = Chunk("fact", {2, 0, 0, 0});
    Bytes noPadAtEnd = Riff({fmt, data, Chunk("junk", {'x'})});
    noPadAtEnd.pop_back();
    for (const Bytes& file : {Riff({odd, fmt, fact, data}), Riff({data, odd, fmt}), noPadAtEnd}) {
        const auto clip = DecodeWave(file, kMono48k);
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->samples, (std::vector<float>{.5f, -.5f}));
    }
}

struct BadCase {
    const char* name;
    Bytes file;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name << ", " << c.file.size() << " bytes"; }

std::vector<BadCase> BadCases() {
    const Bytes tone = Pcm16({1000, -1000, 500, -500});
    Bytes wrongMagic = Wave({}, tone);
    wrongMagic[8] = 'A';
    Bytes absurdData = Riff({Chunk("fmt ", FmtBody({}))});
    PutTag(absurdData, "data");
    Put32(absurdData, 0xFFFFFFF0u);
    absurdData.insert(absurdData.end(), {1, 2, 3, 4});
    Bytes absurdFmt = Riff({});
    PutTag(absurdFmt, "fmt ");
    Put32(absurdFmt, 0xFFFFFFFFu);
    absurdFmt.insert(absurdFmt.end(), 16, 0);
    Bytes badAlign = FmtBody({});
    badAlign[12] = 3;
    Bytes badGuid = FmtBody({.extensible = true});
    badGuid[30] = 0x11;
    Bytes shortFmt = FmtBody({});
    shortFmt.resize(14);
    return {
        {"Empty", {}},
        {"RiffOnly", {'R', 'I', 'F', 'F'}},
        {"WrongMagic", wrongMagic},
        {"NoFmt", Riff({Chunk("data", tone)})},
        {"NoData", Riff({Chunk("fmt ", FmtBody({}))})},
        {"EmptyData", Wave({}, {})},
        {"FmtTooShort", Riff({Chunk("fmt ", shortFmt), Chunk("data", tone)})},
        {"Adpcm", Wave({.code = 2, .bits = 4}, tone)},
        {"MuLaw", Wave({.code = 7, .bits = 8}, tone)},
        {"NoChannels", Wave({.channels = 0}, tone)},
        {"ThreeChannels", Wave({.channels = 3}, Pcm16({1, 2, 3}))},
        {"RateZero", Wave({.rate = 0}, tone)},
        {"Bits12", Wave({.bits = 12}, tone)},
        {"Float64", Wave({.code = 3, .bits = 64}, tone)},
        {"Float16", Wave({.code = 3, .bits = 16}, tone)},
        {"BlockAlignWrong", Riff({Chunk("fmt ", badAlign), Chunk("data", tone)})},
        {"ExtensibleUnknownGuid", Riff({Chunk("fmt ", badGuid), Chunk("data", tone)})},
        {"DataSizeAbsurd", absurdData},
        {"FmtSizeAbsurd", absurdFmt},
        // A thousand frames at 1 Hz would be 48 million at the device's rate.
        {"RateTooLowForTheCap", Wave({.rate = 1}, Bytes(2000, 0))},
    };
}

class WaveDecodeBad : public testing::TestWithParam<BadCase> {};

TEST_P(WaveDecodeBad, GivesNoClip) { EXPECT_FALSE(DecodeWave(GetParam().file, kStereo48k).has_value()); }

INSTANTIATE_TEST_SUITE_P(Inputs, WaveDecodeBad, testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveDecode, EveryTruncationGivesNoClip) {
    const Bytes file = Wave({.channels = 2, .bits = 24}, Pcm24({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(DecodeWave(file, kStereo48k).has_value());
    for (std::size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(DecodeWave(cut, kStereo48k).has_value()) << "cut to " << length << " bytes";
    }
}

// Random bytes, with and without a plausible header, and random damage to
// good files: none may crash or read outside the input (the sanitizer build
// watches that), and whatever decodes is sound.
TEST(WaveDecode, RandomAndDamagedInputs) {
    std::mt19937 random(20240607);
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    for (int round = 0; round < 3000; ++round) {
        Bytes file(random() % 200);
        for (auto& b : file) b = byte();
        if (round % 2 == 1) {
            const Bytes header = Riff({});
            file.insert(file.begin(), header.begin(), header.end());
        }
        if (const auto clip = DecodeWave(file, kStereo48k)) ExpectSound(*clip, kStereo48k);
    }
    const std::vector<Bytes> good = {Wave({.bits = 8}, Bytes(40, 7)),
                                     Wave({.code = 3, .channels = 2, .bits = 32, .extensible = true}, Bytes(64, 9)),
                                     Wave({.rate = 8000}, Bytes(30, 200))};
    for (int round = 0; round < 5000; ++round) {
        Bytes file = good[static_cast<std::size_t>(round) % good.size()];
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
            file[random() % file.size()] = byte();
        }
        for (const DeviceFormat device : {kStereo48k, DeviceFormat{44100, 1}}) {
            if (const auto clip = DecodeWave(file, device)) ExpectSound(*clip, device);
        }
    }
}

// The loader, against files in a scratch folder.
class LoadClipTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kvelt-wave-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (folder_ / name).string();
    }
    // The path as the game builds it: the folder, then a backslash.
    std::string GamePath(const std::string& name) const { return folder_.string() + "\\" + name; }

    std::filesystem::path folder_;
    const Bytes tone_ = Wave({}, Pcm16({16384, -16384, 8192}));
};

TEST_F(LoadClipTest, ReadsTheFileTheGameNames) {
    Write("pop.wav", tone_);
    for (const std::string& path : {GamePath("pop.wav"), folder_.string() + "/\\pop.wav"}) {
        const auto clip = kvelt::LoadClip(path, kMono48k);
        ASSERT_TRUE(clip.has_value()) << path;
        EXPECT_EQ(clip->samples, (std::vector<float>{.5f, -.5f, .25f}));
    }
}

TEST_F(LoadClipTest, UnplayableFilesGiveNoClip) {
    Write("empty.wav", {});
    Write("cut.wav", Bytes(tone_.begin(), tone_.end() - 3));
    Bytes noise(4096);
    std::mt19937 random(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    Write("noise.wav", noise);
    std::filesystem::create_directory(folder_ / "pop.wav");
    // A good header, but a size no effect has: refused before it is read.
    Write("huge.wav", tone_);
    std::filesystem::resize_file(folder_ / "huge.wav", kvelt::kMaxWaveFileBytes + 1);
    ASSERT_EQ(::mkfifo((folder_ / "pipe.wav").c_str(), 0600), 0);

    for (const char* name : {"missing.wav", "empty.wav", "cut.wav", "noise.wav", "pop.wav", "huge.wav", "pipe.wav"}) {
        EXPECT_FALSE(kvelt::LoadClip(GamePath(name), kStereo48k).has_value()) << name;
    }
    EXPECT_FALSE(kvelt::LoadClip("", kStereo48k).has_value());
}

}  // namespace
