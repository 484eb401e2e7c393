// SPDX-License-Identifier: MIT
// Wave files from the disk to a clip: reading without blocking and without
// a check-then-open race, the retry rule for failed files, the host's form
// of the game's path, and SDL's decoder with the caps that keep a hostile
// file from stalling or exhausting the sound thread.
#include "platform/sdl/sound_decoder.h"

#include <fcntl.h>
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
using kvelt::sdl::DecodeWave;

using Fmt = kvelt::riff::Format;
using kvelt::riff::Chunk;
using kvelt::riff::PutTag;
using kvelt::riff::Riff;
using kvelt::riff::Wave;
// A using-declaration cannot give a function a new name, so a constant holds it.
constexpr auto FmtBody = kvelt::riff::FormatBody;

void Put16(Bytes& b, std::uint32_t v) { kvelt::riff::Put(b, v, 2); }
// The cast keeps the two's complement bits, so -0x800000 becomes 0xFF800000 and its low three
// bytes are the 24-bit sample.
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
// The 64-bit element type lets a list hold any 32-bit literal: 0x80000000 would be a narrowing
// error as an int32_t. The cast then keeps the low 32 bits.
Bytes Pcm32(std::initializer_list<std::int64_t> values) {
    Bytes b;
    for (auto v : values) Put32(b, static_cast<std::uint32_t>(v));
    return b;
}
Bytes Float32(std::initializer_list<float> values) {
    Bytes b;
    // Writes the bit pattern rather than a converted number, so NaN and the infinities reach the
    // decoder as they are.
    for (float v : values) Put32(b, std::bit_cast<std::uint32_t>(v));
    return b;
}

Bytes Bytes8(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// What every clip must be, whatever the input was.
void ExpectSound(const kvelt::Clip& clip) {
    // A failed ASSERT here leaves only this helper; the calling loop goes on to its next input.
    ASSERT_GT(clip.Frames(), 0u);
    ASSERT_EQ(clip.samples.size() % kvelt::kClipChannels, 0u);
    ASSERT_LE(clip.Frames(), kvelt::kMaxClipFrames);
    for (float s : clip.samples) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
}

struct GoodCase {
    const char* name;
    Bytes file;
    std::vector<float> left;  // the left side of the clip; the right is equal
};
// Without this GoogleTest would print the raw bytes of the struct, pointers included.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// One file for each sample format, with values whose result is easy to work out. Eight-bit samples
// are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5 and 0 gives -1. In 24 bits full
// scale is 0x800000, so 0x400000 gives 0.5. The stereo cases carry the same value on both sides,
// because the test expects the right side to equal the left.
std::vector<GoodCase> GoodCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"Pcm8", Wave({.bits = 8}, Bytes8({128, 255, 0, 192})), {0, 127 / 128.f, -1, .5f}},
        {"Pcm16", Wave({}, Pcm16({0, 16384, -32768, 32767})), {0, .5f, -1, 1}},
        {"Pcm24Stereo", Wave({.channels = 2, .bits = 24}, Pcm24({0x400000, 0x400000, -0x800000, -0x800000})),
         {.5f, -1}},
        {"Pcm32Stereo", Wave({.channels = 2, .bits = 32}, Pcm32({0x40000000, 0x40000000, -0x20000000, -0x20000000})),
         {.5f, -.25f}},
        // Out-of-range floats are clamped and NaN is silence.
        {"Float32", Wave({.code = 3, .bits = 32}, Float32({.25f, -.75f, 2.f, -inf, nan})), {.25f, -.75f, 1, -1, 0}},
        {"ExtensiblePcm24", Wave({.bits = 24, .extensible = true}, Pcm24({-0x200000, 0x100000})), {-.25f, .125f}},
        // G.711: 0xFF and 0xD5 are the codes nearest zero; 0x80 and 0xAA the
        // loudest positive ones.
        {"MuLaw", Wave({.code = 7, .bits = 8}, Bytes8({0xFF, 0x80})), {0, 32124 / 32768.f}},
        {"ALaw", Wave({.code = 6, .bits = 8}, Bytes8({0xD5, 0xAA})), {8 / 32768.f, 32256 / 32768.f}},
    };
}

class WaveDecodeGood : public testing::TestWithParam<GoodCase> {};

TEST_P(WaveDecodeGood, ConvertsToTheClipFormat) {
    const GoodCase& c = GetParam();
    const auto clip = DecodeWave(c.file);
    ASSERT_TRUE(clip.has_value());
    // Must hold before the loop: with one expected value a frame, it keeps the indices 2 * i and 2
    // * i + 1 inside the interleaved samples.
    ASSERT_EQ(clip->Frames(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
        // The tolerance lets 32767 / 32768, about 0.99997, pass as 1.
        EXPECT_NEAR(clip->samples[2 * i], c.left[i], 1e-4) << "left sample " << i;
        EXPECT_EQ(clip->samples[2 * i + 1], clip->samples[2 * i]) << "right sample " << i;
    }
}

// GoogleTest builds test names from these, so a case name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, WaveDecodeGood, testing::ValuesIn(GoodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveDecode, OtherRatesKeepTheDuration) {
    for (std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 96000u, 192000u}) {
        // A fifth of the rate is 200 ms of samples, two bytes each: 2205 samples at 11025 Hz. At
        // the clip's 48000 Hz that is 9600 frames, and the margin of 96 allows one per cent for
        // the resampler.
        const Bytes data(static_cast<std::size_t>(rate / 5) * 2, 0x10);  // 200 ms of 16-bit mono
        const auto clip = DecodeWave(Wave({.rate = rate}, data));
        ASSERT_TRUE(clip.has_value()) << rate;
        EXPECT_NEAR(static_cast<double>(clip->Frames()), 9600.0, 96.0) << rate;
    }
}

// Chunks the decoder does not know are skipped, an odd-sized one with its
// pad byte.
TEST(WaveDecode, ChunkLayouts) {
    const Bytes fmt = Chunk("fmt ", FmtBody({}));
    const Bytes data = Chunk("data", Pcm16({16384, -16384}));
    const Bytes odd = Chunk("LIST", {'a', 'b', 'c'});
    // The first layout has the unknown chunk before the format, the second has two between format
    // and data. If the pad byte of the three-byte LIST were missed, the next tag would be read one
    // byte off.
    for (const Bytes& file : {Riff({odd, fmt, data}), Riff({fmt, odd, Chunk("junk", {'x', 'y'}), data})}) {
        const auto clip = DecodeWave(file);
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->samples, (std::vector<float>{.5f, .5f, -.5f, -.5f}));
    }
}

struct BadCase {
    const char* name;
    Bytes file;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name << ", " << c.file.size() << " bytes"; }

// Each entry starts from a small valid tone or header and is damaged in memory, so no sample files
// are needed.
std::vector<BadCase> BadCases() {
    const Bytes tone = Pcm16({1000, -1000, 500, -500});
    Bytes wrongMagic = Wave({}, tone);
    // Offset 8 follows the RIFF tag and its four-byte size, so this turns WAVE into AAVE.
    wrongMagic[8] = 'A';
    Bytes absurdData = Riff({Chunk("fmt ", FmtBody({}))});
    PutTag(absurdData, "data");
    // The data chunk claims nearly 4 GiB while four bytes follow; a decoder must not allocate or
    // read by the claimed size.
    Put32(absurdData, 0xFFFFFFF0u);
    absurdData.insert(absurdData.end(), {1, 2, 3, 4});
    Bytes absurdFmt = Riff({});
    PutTag(absurdFmt, "fmt ");
    Put32(absurdFmt, 0xFFFFFFFFu);
    absurdFmt.insert(absurdFmt.end(), 16, 0);
    Bytes badGuid = FmtBody({.extensible = true});
    // In the extensible layout the sub-format GUID starts at offset 24, so this changes its
    // seventh byte.
    badGuid[30] = 0x11;
    Bytes shortFmt = FmtBody({});
    // Fourteen bytes end just before the bits-per-sample field.
    shortFmt.resize(14);
    const Bytes good = Wave({}, tone);
    // DataCutShort drops three bytes from the end while the header keeps the full size.
    // LongerThanTheCap is 96000 bytes, or 48000 samples, which at 8000 Hz lasts six seconds;
    // raising the clip cap to that length would make this case decode.
    return {
        {"Empty", {}},
        {"RiffOnly", {'R', 'I', 'F', 'F'}},
        {"WrongMagic", wrongMagic},
        {"NoFmt", Riff({Chunk("data", tone)})},
        {"NoData", Riff({Chunk("fmt ", FmtBody({}))})},
        {"EmptyData", Wave({}, {})},
        {"FmtTooShort", Riff({Chunk("fmt ", shortFmt), Chunk("data", tone)})},
        // MS ADPCM without its coefficients.
        {"AdpcmWithoutItsExtension", Wave({.code = 2, .bits = 4}, tone)},
        {"NoChannels", Wave({.channels = 0}, tone)},
        {"RateZero", Wave({.rate = 0}, tone)},
        {"RateOver384k", Wave({.rate = 384001}, tone)},
        {"Bits12", Wave({.bits = 12}, tone)},
        {"Float64", Wave({.code = 3, .bits = 64}, tone)},
        {"ExtensibleUnknownGuid", Riff({Chunk("fmt ", badGuid), Chunk("data", tone)})},
        {"DataCutShort", Bytes(good.begin(), good.end() - 3)},
        {"DataSizeAbsurd", absurdData},
        {"FmtSizeAbsurd", absurdFmt},
        // Two thousand frames at 1 Hz would be 96 million at the clip rate.
        {"RateTooLowForTheCap", Wave({.rate = 1}, Bytes(4000, 1))},
        {"LongerThanTheCap", Wave({.rate = 8000}, Bytes(2 * 8000 * 6, 1))},
    };
}

class WaveDecodeBad : public testing::TestWithParam<BadCase> {};

// Only the missing clip is checked, not the reason for it, so a new case should be wrong in a
// single way.
TEST_P(WaveDecodeBad, GivesNoClip) { EXPECT_FALSE(DecodeWave(GetParam().file).has_value()); }

INSTANTIATE_TEST_SUITE_P(Inputs, WaveDecodeBad, testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Random bytes, with and without a plausible header, and random damage to
// good files: none may crash or read outside the input (the sanitizer build
// watches that), and whatever decodes is sound.
TEST(WaveDecode, RandomAndDamagedInputs) {
    // The fixed seed makes every run use the same inputs, so a failure can be repeated.
    std::mt19937 random(20240607);
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so empty input is covered too.
        Bytes file(random() % 200);
        for (auto& b : file) b = byte();
        if (round % 2 == 1) {
            const Bytes header = Riff({});
            file.insert(file.begin(), header.begin(), header.end());
        }
        // No clip is an acceptable answer here; only a clip that does come back is checked.
        if (const auto clip = DecodeWave(file)) ExpectSound(*clip);
    }
    const std::vector<Bytes> good = {Wave({.bits = 8}, Bytes(40, 7)),
                                     Wave({.code = 3, .channels = 2, .bits = 32, .extensible = true}, Bytes(64, 9)),
                                     Wave({.code = 7, .bits = 8}, Bytes(30, 0x42)), Wave({.rate = 8000}, Bytes(30, 200))};
    for (int round = 0; round < 5000; ++round) {
        // A fresh copy each round, taken from the four files in turn, so damage does not pile up.
        Bytes file = good[static_cast<std::size_t>(round) % good.size()];
        // Replaces one to four bytes. A new byte may equal the old one, so a file can stay intact
        // and rightly decode.
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
            file[random() % file.size()] = byte();
        }
        if (const auto clip = DecodeWave(file)) ExpectSound(*clip);
    }
}

// Files in a scratch folder, read as the sound thread reads them.
class WaveFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (std::filesystem::temp_directory_path() / "kvelt-wave-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, which is why it needs the
        // string's own buffer.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Replaces any file of that name. The stream closes as the method returns, so the caller finds
    // the file complete.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (folder_ / name).string();
    }

    std::filesystem::path folder_;
    const Bytes tone_ = Wave({}, Pcm16({16384, -16384, 8192}));
};

TEST_F(WaveFileTest, ReadsARegularFile) {
    const std::string path = Write("pop.wav", tone_);
    kvelt::FileStamp stamp;
    const auto clip = kvelt::sdl::LoadClip(path, stamp);
    ASSERT_TRUE(clip.has_value());
    // Three mono samples, each on both sides: 8192 / 32768 is 0.25.
    EXPECT_EQ(clip->samples, (std::vector<float>{.5f, .5f, -.5f, -.5f, .25f, .25f}));
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, tone_.size());
}

// None of these may block the thread or be read: a pipe with no writer
// would block a plain open, a huge file would be read whole.
TEST_F(WaveFileTest, RefusesWhatIsNoPlayableFile) {
    Write("empty.wav", {});
    Write("noise.wav", Bytes(4096, 0x5A));
    std::filesystem::create_directory(folder_ / "folder.wav");
    Write("huge.wav", tone_);
    // Grows a valid wave with zeros to one byte over the limit, so its size is the only reason to
    // refuse it.
    std::filesystem::resize_file(folder_ / "huge.wav", kvelt::kMaxWaveFileBytes + 1);
    ASSERT_EQ(::mkfifo((folder_ / "pipe.wav").c_str(), 0600), 0);
    for (const char* name : {"missing.wav", "empty.wav", "noise.wav", "folder.wav", "huge.wav", "pipe.wav"}) {
        const kvelt::WaveFile file = kvelt::ReadWaveFile((folder_ / name).string());
        // Noise is an ordinary file of allowed size, so it is read and fails only in the decoder;
        // the others yield no bytes at all.
        const bool readable = std::string(name) == "noise.wav";
        EXPECT_EQ(file.bytes.empty(), !readable) << name;
        // The stamp reports that something is there even when it is not read, as with the folder
        // and the pipe.
        EXPECT_EQ(file.stamp.exists, std::string(name) != "missing.wav") << name;
        kvelt::FileStamp stamp;
        EXPECT_FALSE(kvelt::sdl::LoadClip((folder_ / name).string(), stamp).has_value()) << name;
    }
}

// A file that failed is read again only once its size or time changed.
TEST_F(WaveFileTest, AFailedFileIsReadAgainOnlyWhenItChanged) {
    const std::string path = Write("pop.wav", Bytes(100, 0x5A));
    kvelt::FileStamp failed;
    ASSERT_FALSE(kvelt::sdl::LoadClip(path, failed).has_value());
    // Passing the stamp of the failed attempt asks for a read only if the file no longer matches
    // it.
    EXPECT_TRUE(kvelt::ReadWaveFile(path, &failed).bytes.empty()) << "unchanged: not read";

    // Same size, new time: a good file copied over the bad one.
    Bytes same = tone_;
    // Trailing zeros bring the good file to the 100 bytes of the bad one, so only the time can
    // tell them apart.
    same.resize(100, 0);
    Write("pop.wav", same);
    // The time is set by hand because two quick writes could get the same one. Whole seconds plus
    // five is always later: 7.9 s becomes 12 s. The access time is left alone.
    const timespec later[2] = {{0, UTIME_OMIT}, {failed.modifiedNanos / 1'000'000'000 + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(kvelt::ReadWaveFile(path, &failed).bytes.size(), 100u) << "new time: read";

    kvelt::FileStamp stamp;
    EXPECT_TRUE(kvelt::sdl::LoadClip(path, stamp, &failed).has_value());
    EXPECT_NE(stamp, failed);
}

// The program folder, the game's path with the file name appended, and the path expected for the
// host.
struct HostPathCase {
    const char* name;
    const char* folder;
    const char* joined;
    const char* host;
};

// A backslash is an ordinary character in a POSIX file name, so those belonging to the folder must
// survive: only the one after /home/a\b turns into a slash. When the path does not begin with the
// folder, its backslashes are mapped from the start.
TEST(HostPath, MapsOnlyTheSeparatorsAfterTheFolder) {
    const HostPathCase cases[] = {
        {"plain", "/opt/kvelt", "/opt/kvelt\\pop.wav", "/opt/kvelt/pop.wav"},
        {"root", "/", "/\\pop.wav", "//pop.wav"},
        {"backslash in the folder", "/home/a\\b", "/home/a\\b\\pop.wav", "/home/a\\b/pop.wav"},
        {"folder of backslashes", "\\\\", "\\\\\\bounce.wav", "\\\\/bounce.wav"},
        {"not under the folder", "/opt/kvelt", "/elsewhere\\pop.wav", "/elsewhere/pop.wav"},
    };
    for (const HostPathCase& c : cases) {
        EXPECT_EQ(kvelt::HostPath(c.folder, c.joined), c.host) << c.name;
    }
}

// GoogleTest runs this SetUp once before the first test, even when a filter picks a single one.
// DataCutShort expects no clip from a file that ends early, so the setting must be made before any
// decoding.
class StrictWaves : public testing::Environment {
public:
    void SetUp() override { kvelt::sdl::RefuseTruncatedWaves(); }
};
// Registered while globals are initialised, because it has to happen before the tests are run.
// GoogleTest owns the object and deletes it, so nothing here may.
[[maybe_unused]] const auto* const kStrictWaves = testing::AddGlobalTestEnvironment(new StrictWaves);

}  // namespace
