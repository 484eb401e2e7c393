// SPDX-License-Identifier: MIT
// Wave files as the sound thread reads them, and the clips it plays.
//
// This half is free of SDL: reading a file without blocking on anything but
// the disk, remembering what a file was when it failed, and turning the
// game's joined path into one the host opens. Decoding lives with SDL in
// platform/sdl/sound_decoder.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvelt {

// Every clip is interleaved 32-bit float stereo at 48 kHz, the format the
// device is opened with, whatever the hardware: SDL converts on its own
// audio thread, and a clip never has to be converted again when a device
// is opened anew.
constexpr int kClipRate = 48000;
constexpr int kClipChannels = 2;

struct Clip {
    std::vector<float> samples;  // interleaved, whole frames, within [-1, 1]

    std::size_t Frames() const { return samples.size() / kClipChannels; }
};

// A sound effect is a few kilobytes. Five seconds of 96 kHz stereo float
// fit; a bigger file is refused before a byte of it is read.
constexpr std::uint64_t kMaxWaveFileBytes = 4u << 20;
// Five seconds. Bounds the memory a tiny file that claims an absurdly low
// rate could ask for once converted to the clip rate.
constexpr std::size_t kMaxClipFrames = 5 * kClipRate;

// What a file was when it was read: a failed file is read again only once
// it has changed.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanos = 0;
    bool exists = false;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct WaveFile {
    FileStamp stamp;
    std::vector<std::uint8_t> bytes;  // empty unless the file could be read
};

// Called by the sound thread. Opens without blocking on a pipe or a device
// (O_NONBLOCK), checks the opened descriptor itself (a regular file within
// kMaxWaveFileBytes), and only then reads, so nothing can be swapped in
// between the check and the read. `stamp` is filled whenever the file
// exists, also when it is refused. A file that is still as `failedBefore`
// says is not read again. May block on a slow or hung mount; may throw
// std::bad_alloc.
WaveFile ReadWaveFile(const std::string& hostPath, const FileStamp* failedBefore = nullptr);

// Called by the sound thread on the path the game joined: the program
// folder followed by the effect's name, whose separator is a backslash.
// Only the backslashes after `folder` become '/'; the folder is the host's
// own text and is kept as it is. A path that does not begin with the folder
// has all its backslashes mapped.
std::string HostPath(std::string_view folder, std::string_view joined);

}  // namespace kvelt
