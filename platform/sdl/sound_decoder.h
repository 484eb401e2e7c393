// SPDX-License-Identifier: MIT
// Wave data decoded by SDL into a clip: SDL_LoadWAV_RW reads every format
// its codecs know (integer PCM of 8 to 32 bits, float, IMA and MS ADPCM,
// A-law and µ-law), and an SDL_AudioStream converts the result to the clip
// format. Called by the sound thread, and by tests and the fuzzer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/shared/sound_wave.h"

namespace kvelt::sdl {

// Called once before the first DecodeWave, on the thread that sets SDL's
// hints (the runtime's, before the sound thread starts; a test's main): a
// file with an incomplete chunk is refused rather than played up to where
// it breaks off. The RIFF size is not checked, since writers that stream
// leave it wrong.
void RefuseTruncatedWaves();

// Any bytes: a damaged, foreign or empty input, one that would decode to
// more than kMaxClipFrames, or one whose decoding runs out of memory gives
// nothing. Never throws.
std::optional<Clip> DecodeWave(std::span<const std::uint8_t> bytes);

// ReadWaveFile then DecodeWave, for a host path; `stamp` gets what the file
// was. A file still as `failedBefore` says is not read again. Never throws.
std::optional<Clip> LoadClip(const std::string& hostPath, FileStamp& stamp, const FileStamp* failedBefore = nullptr);

}  // namespace kvelt::sdl
