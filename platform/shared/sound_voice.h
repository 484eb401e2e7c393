// SPDX-License-Identifier: MIT
// The one voice that plays the game's sound effects: a new effect replaces
// the one playing and starts from its first sample; effects never queue and
// never mix. Kept apart from any audio device so its rules run in a test.
//
// Start and Mix run on different threads (the sound thread and the audio
// callback); the caller holds the device's lock around Start and Playing
// (the callback already runs under it).
#pragma once

#include <cstddef>
#include <span>

#include "platform/shared/sound_wave.h"

namespace kvelt {

class Voice {
public:
    // Called by the sound thread for each sound call. Whatever played is
    // gone; nullptr leaves the voice silent. The clip must outlive its play.
    void Start(const Clip* clip);

    // Called by the audio callback for each buffer: fills `out` (interleaved
    // samples in the clip's layout) with the rest of the clip, then silence.
    // Never allocates.
    void Mix(std::span<float> out);

    // True from Start until the first Mix that hands out the clip's first
    // sample. The callback takes its timestamp of the first sample here
    // anyway, and a benchmark reads that to time call -> first sample.
    bool AtStart() const { return clip_ != nullptr && position_ == 0; }

    // True until Mix has handed out the clip's last sample: the sound
    // thread may let the device go quiet once this is false.
    bool Playing() const { return clip_ != nullptr; }

private:
    const Clip* clip_ = nullptr;
    std::size_t position_ = 0;  // next sample of clip_
};

}  // namespace kvelt
