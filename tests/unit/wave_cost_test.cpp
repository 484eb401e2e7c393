// SPDX-License-Identifier: MIT
// What decoding costs, whatever a file claims. A few bytes at 1 Hz stand
// for seconds at the clip rate, and the decoder's memory and time must
// follow the clip's length, not the number of source frames SDL's
// resampler keeps back; a few bytes claiming a chunk of gigabytes must not
// have SDL ask for it. Each decode runs in a child process so that its
// peak memory can be read on its own.
#include "platform/sdl/sound_decoder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/riff_writer.h"

namespace {

using kvelt::riff::Bytes;

// ThreadSanitizer maps shadow memory beside every page the process touches,
// several times its size, so a peak resident size under it says nothing of
// the decoder's own.
#if defined(__SANITIZE_THREAD__)
constexpr bool kShadowedMemory = true;
#elif defined(__has_feature)
constexpr bool kShadowedMemory = __has_feature(thread_sanitizer);
#else
constexpr bool kShadowedMemory = false;
#endif

// The process's peak address space: a block asked for and never touched
// counts here, not in the resident size.
long PeakVirtualKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmPeak:", 0) == 0) {
            return std::stol(line.substr(7));
        }
    }
    return -1;
}

struct Decoded {
    long frames = -1;       // -1: refused
    long peakKiB = 0;       // the child's peak resident memory
    long addedVirtualKiB = 0;  // how far the decode raised the peak address space
    double seconds = 0;     // the decode's wall time
    float middle = 0;       // the left sample halfway through the clip
};

Decoded DecodeInChild(const Bytes& file) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Decoded d;
        const long virtualBefore = PeakVirtualKiB();
        const auto start = std::chrono::steady_clock::now();
        const auto clip = kvelt::sdl::DecodeWave(file);
        d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (clip) {
            d.frames = static_cast<long>(clip->Frames());
            d.middle = clip->samples[clip->Frames() / 2 * kvelt::kClipChannels];
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        d.peakKiB = usage.ru_maxrss;
        d.addedVirtualKiB = PeakVirtualKiB() - virtualBefore;
        const bool written = write(fds[1], &d, sizeof d) == static_cast<ssize_t>(sizeof d);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Decoded d;
    const bool read_whole = read(fds[0], &d, sizeof d) == static_cast<ssize_t>(sizeof d);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read_whole && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the decoding child failed";
    return d;
}

// Mono PCM16, every sample at half scale.
Bytes LowRateFile(std::uint32_t rate, int frames) {
    Bytes data;
    for (int i = 0; i < frames; ++i) kvelt::riff::Put(data, 16384, 2);
    return kvelt::riff::Wave({.channels = 1, .rate = rate, .bits = 16}, data);
}

struct LowRate {
    std::uint32_t rate;
    int frames;
};
void PrintTo(const LowRate& c, std::ostream* os) { *os << c.frames << " frames at " << c.rate << " Hz"; }

class LowRateWave : public testing::TestWithParam<LowRate> {};

// The 54-byte file of 5 frames at 1 Hz is five seconds at the clip rate,
// the longest clip there is; it plays, at the length its data gives,
// within 32 MB of what decoding a normal effect costs.
TEST_P(LowRateWave, CostsWhatItsClipIsNotWhatTheResamplerHoldsBack) {
    const LowRate c = GetParam();
    const Bytes file = LowRateFile(c.rate, c.frames);
    const Decoded normal = DecodeInChild(LowRateFile(48000, 2400));
    const Decoded low = DecodeInChild(file);

    const long rate = static_cast<long>(c.rate);
    ASSERT_EQ(low.frames, (c.frames * static_cast<long>(kvelt::kClipRate) + rate - 1) / rate)
        << "the clip is as long as the data at its rate, rounded up";
    EXPECT_NEAR(low.middle, 0.5f, 0.05f) << "the steady level comes through";
    EXPECT_LT(low.seconds, 1.0) << "the sound thread is not kept busy";
    if (kShadowedMemory) {
        GTEST_SKIP() << "the 32 MB budget is not checked under ThreadSanitizer, whose shadow memory counts in the peak";
    }
    EXPECT_LT(low.peakKiB - normal.peakKiB, 32 * 1024) << "peak KiB " << low.peakKiB << " against " << normal.peakKiB;
}

INSTANTIATE_TEST_SUITE_P(Rates, LowRateWave,
                         testing::Values(LowRate{1, 5}, LowRate{1, 2}, LowRate{2, 9}, LowRate{7, 30},
                                         LowRate{1000, 4000}, LowRate{8000, 8000}),
                         [](const auto& info) {
                             return std::to_string(info.param.frames) + "frames_" + std::to_string(info.param.rate) +
                                    "Hz";
                         });

// SDL's loader asks for a chunk's stated size before it reads the chunk.
// A block of gigabytes is granted untouched on Linux but fails, or swaps,
// elsewhere; such a file is refused before SDL sees it, with or without the
// RIFF header, which SDL also does without.
TEST(ClaimedChunkSize, IsRefusedBeforeSdlAsksForIt) {
    namespace riff = kvelt::riff;
    // 80 Hz, whose four bytes read as a chunk size that ends the file
    // exactly where a walk starting after a RIFF header lands on them.
    const Bytes fmt = riff::Chunk("fmt ", riff::FormatBody({.rate = 80}));
    const Bytes hugeData = riff::Tagged("data", 0xA8960050u, Bytes(64, 0x10));
    const auto headerless = [](std::initializer_list<Bytes> chunks) {
        Bytes file;
        riff::PutTag(file, "WAVE");
        for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
        return file;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"data, RIFF header", riff::Riff({fmt, hugeData})},
        {"data, no RIFF header", headerless({fmt, hugeData})},
    };
    for (const auto& [name, file] : cases) {
        const Decoded d = DecodeInChild(file);
        EXPECT_EQ(d.frames, -1) << name;
        EXPECT_LT(d.addedVirtualKiB, 64 * 1024) << name;
    }
}

}  // namespace
