// SPDX-License-Identifier: MIT
// Decoding through SDL's wave loader and audio stream.
#include "platform/sdl/sound_decoder.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace kvelt::sdl {

namespace {

struct FreeWav {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};
struct FreeStream {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

// SDL 2.26's resampler miscomputes its buffers when a few frames at a rate
// of megahertz convert to less than one frame; no sound file has more than
// 384 kHz.
constexpr int kMaxSourceRate = 384000;

// Frames the decoded data gives at the clip rate, rounded up; computed
// before converting so that a file claiming 1 Hz is refused without
// allocating what it asks for.
std::uint64_t ConvertedFrames(const SDL_AudioSpec& spec, Uint32 length) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes == 0) {
        return UINT64_MAX;
    }
    const std::uint64_t frames = length / frameBytes;
    return (frames * kClipRate + static_cast<std::uint64_t>(spec.freq) - 1) / static_cast<std::uint64_t>(spec.freq);
}

// SDL 2.26's stream keeps back the last few hundred source frames through
// a flush when it resamples; silence put after the data pushes them out,
// and the clip is cut to the length the data itself gives.
constexpr int kTailFrames = 4096;

bool PutWithTail(SDL_AudioStream* stream, const SDL_AudioSpec& spec, Uint8* data, Uint32 length) {
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    // The loader gives unsigned samples only as 8-bit, whose silence is 128.
    const std::vector<Uint8> tail(kTailFrames * frameBytes, spec.format == AUDIO_U8 ? 0x80 : 0);
    return SDL_AudioStreamPut(stream, data, static_cast<int>(length)) == 0 &&
           SDL_AudioStreamPut(stream, tail.data(), static_cast<int>(tail.size())) == 0 &&
           SDL_AudioStreamFlush(stream) == 0;
}

// SDL 2.26's resampler costs memory in proportion to the frames it keeps
// back times the ratio of the rates: its few hundred frames of a 1 Hz
// file are hours at the clip rate, gigabytes for a 54-byte file. A file
// below kLowestResampledRate has each frame repeated up to that rate
// first, so the resampler's cost stays that of an ordinary file and the
// memory follows the clip's length, which the cap bounds. Ordinary rates
// go to SDL untouched.
constexpr int kLowestResampledRate = 8000;

struct Raised {
    SDL_AudioSpec spec;
    std::vector<Uint8> data;
};

Raised RaiseLowRate(const SDL_AudioSpec& spec, const Uint8* data, Uint32 length) {
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    const int repeat = (kLowestResampledRate + spec.freq - 1) / spec.freq;
    Raised raised{spec, {}};
    raised.spec.freq = spec.freq * repeat;
    raised.data.reserve(length / frameBytes * frameBytes * static_cast<std::size_t>(repeat));
    for (std::size_t at = 0; at + frameBytes <= length; at += frameBytes) {
        for (int i = 0; i < repeat; ++i) {
            raised.data.insert(raised.data.end(), data + at, data + at + frameBytes);
        }
    }
    return raised;
}

std::optional<Clip> Convert(const SDL_AudioSpec& spec, Uint8* data, Uint32 length) {
    if (spec.freq < kLowestResampledRate) {
        Raised raised = RaiseLowRate(spec, data, length);
        return Convert(raised.spec, raised.data.data(), static_cast<Uint32>(raised.data.size()));
    }
    const std::unique_ptr<SDL_AudioStream, FreeStream> stream(
        SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kClipChannels, kClipRate));
    if (!stream || !PutWithTail(stream.get(), spec, data, length)) {
        return std::nullopt;
    }
    const int available = SDL_AudioStreamAvailable(stream.get());
    const std::size_t frameBytes = sizeof(float) * kClipChannels;
    const std::size_t frames = std::min(static_cast<std::size_t>(std::max(available, 0)) / frameBytes,
                                        static_cast<std::size_t>(ConvertedFrames(spec, length)));
    if (frames == 0 || frames > kMaxClipFrames) {
        return std::nullopt;
    }
    Clip clip;
    clip.samples.resize(frames * kClipChannels);
    const int wanted = static_cast<int>(frames * frameBytes);
    if (SDL_AudioStreamGet(stream.get(), clip.samples.data(), wanted) != wanted) {
        return std::nullopt;
    }
    // A float file may hold anything, NaN included; the callback copies
    // samples straight to the device.
    for (float& sample : clip.samples) {
        sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    }
    return clip;
}

// SDL's loader allocates a chunk's stated size before it reads the chunk,
// so a few hundred bytes claiming a 4 GiB data chunk cost a 4 GiB
// allocation. A chunk that claims more than the bytes left is refused here
// first; the strict truncation rule would refuse it anyway. The loader
// also takes a file whose RIFF header is missing, one that opens with the
// form type "WAVE" and has its first chunk right after it; the walk starts
// where the loader's does.
bool ChunksFit(std::span<const std::uint8_t> bytes) {
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 4) {
        return false;
    }
    const bool headerless = std::equal(bytes.begin(), bytes.begin() + 4, "WAVE");
    std::size_t at = headerless ? 4 : 12;
    while (at <= bytes.size() && bytes.size() - at >= 8) {
        const std::size_t size = u32(at + 4);
        if (size > bytes.size() - at - 8) {
            return false;
        }
        at += 8 + size + (size & 1);
    }
    return headerless || bytes.size() >= 12;
}

}  // namespace

void RefuseTruncatedWaves() { SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict"); }

std::optional<Clip> DecodeWave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxWaveFileBytes || !ChunksFit(bytes)) {
        return std::nullopt;
    }
    try {
        SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (source == nullptr) {
            return std::nullopt;
        }
        SDL_AudioSpec spec{};
        Uint8* raw = nullptr;
        Uint32 length = 0;
        // The loader closes the source (freesrc 1), also when it fails.
        if (SDL_LoadWAV_RW(source, 1, &spec, &raw, &length) == nullptr) {
            return std::nullopt;
        }
        const std::unique_ptr<Uint8, FreeWav> data(raw);
        if (spec.freq <= 0 || spec.freq > kMaxSourceRate || spec.channels == 0 || length == 0 || ConvertedFrames(spec, length) > kMaxClipFrames) {
            return std::nullopt;
        }
        return Convert(spec, data.get(), length);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Clip> LoadClip(const std::string& hostPath, FileStamp& stamp, const FileStamp* failedBefore) {
    try {
        WaveFile file = ReadWaveFile(hostPath, failedBefore);
        stamp = file.stamp;
        return DecodeWave(file.bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace kvelt::sdl
