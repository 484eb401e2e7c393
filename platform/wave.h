// Wave files read into clips ready for the audio device.
//
// A clip is interleaved 32-bit float samples in [-1, 1] at the device's rate
// and channel count, so the audio callback only copies. Accepted files: RIFF
// WAVE holding integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, in mono
// or stereo, at any rate (also in the extensible layout). Anything else,
// and anything damaged, gives no clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kvelt {

// The voice's output: interleaved float32 at `rate` frames a second, with
// one or two channels.
struct DeviceFormat {
    int rate;
    int channels;
};

struct Clip {
    int channels;
    std::vector<float> samples;  // interleaved, whole frames

    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// A sound effect is a few kilobytes; reading a bigger file would stall the
// tick that asked for it.
constexpr std::uintmax_t kMaxWaveFileBytes = 16u << 20;
// About three minutes at 48 kHz. Bounds the memory a tiny file with an
// absurdly low rate could ask for once stretched to the device's rate.
constexpr std::size_t kMaxClipFrames = std::size_t{1} << 23;

// Called by LoadClip, and by tests and fuzzers on raw bytes. Decodes a whole
// wave file held in memory and converts it to `device` (linear
// interpolation between rates). Never reads outside `bytes`; any
// malformed, truncated, empty or unsupported input gives nothing.
std::optional<Clip> DecodeWave(std::span<const std::uint8_t> bytes, DeviceFormat device);

// Called by the audio voice the first time it meets a path. The path may
// use backslashes as separators; they become '/' just before opening. A
// missing file, a folder, a special file or one over kMaxWaveFileBytes
// gives nothing, as does anything DecodeWave refuses.
std::optional<Clip> LoadClip(std::string_view path, DeviceFormat device);

}  // namespace kvelt
