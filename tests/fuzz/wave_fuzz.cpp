// libFuzzer target of the wave decoder. Any bytes, decoded for the formats
// a voice may open, must give nothing or a well-formed clip, and the same
// answer whether the device is mono or stereo.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/wave.h"
#include "tests/fuzz/clip_check.h"

namespace {

void Fail(const std::string& what) {
    std::fprintf(stderr, "wave_fuzz: %s\n", what.c_str());
    std::abort();
}

std::optional<kvelt::Clip> DecodeChecked(std::span<const std::uint8_t> bytes, kvelt::DeviceFormat device) {
    auto clip = kvelt::DecodeWave(bytes, device);
    if (clip) {
        const std::string fault = kvelt::test::ClipFault(*clip, device);
        if (!fault.empty()) {
            Fail("at " + std::to_string(device.rate) + " Hz, " + std::to_string(device.channels) +
                 " channels: " + fault);
        }
    }
    return clip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto stereo = DecodeChecked(bytes, {48000, 2});
    const auto mono = DecodeChecked(bytes, {48000, 1});
    if (stereo.has_value() != mono.has_value()) {
        Fail("decodes for one device layout but not the other");
    }
    if (stereo && stereo->Frames() != mono->Frames()) {
        Fail("stereo and mono clips differ in length: " + std::to_string(stereo->Frames()) + " and " +
             std::to_string(mono->Frames()));
    }
    // Another rate, so that the conversion between rates runs too.
    DecodeChecked(bytes, {44100, 2});
    return 0;
}
