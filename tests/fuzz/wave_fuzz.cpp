// SPDX-License-Identifier: MIT
// libFuzzer target of the whole load path: any bytes, written to an
// in-memory file and loaded as the sound thread loads an effect (open,
// fstat, read, SDL's decoder, the conversion to the clip format), must give
// nothing or a well-formed clip, and the same from memory as from the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/sdl/sound_decoder.h"
#include "tests/fuzz/clip_check.h"

namespace {

void Fail(const std::string& what) {
    std::fprintf(stderr, "wave_fuzz: %s\n", what.c_str());
    std::abort();
}

// One in-memory file for the whole run, rewritten for every input.
int InputFile() {
    static const int fd = [] {
        const int made = ::memfd_create("kvelt-wave-fuzz", MFD_CLOEXEC);
        if (made < 0) {
            Fail("memfd_create failed");
        }
        kvelt::sdl::RefuseTruncatedWaves();
        return made;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = InputFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        Fail("cannot write the input file");
    }
    kvelt::FileStamp stamp;
    const auto loaded = kvelt::sdl::LoadClip("/proc/self/fd/" + std::to_string(fd), stamp);
    if (loaded) {
        const std::string fault = kvelt::test::ClipFault(*loaded);
        if (!fault.empty()) {
            Fail(fault);
        }
    }
    const auto decoded = kvelt::sdl::DecodeWave(std::span<const std::uint8_t>(data, size));
    if (loaded.has_value() != decoded.has_value() || (loaded && loaded->samples != decoded->samples)) {
        Fail("the file and the same bytes in memory decode differently");
    }
    return 0;
}
