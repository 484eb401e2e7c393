// SPDX-License-Identifier: MIT
// What every clip the wave decoder gives must be, whatever bytes it came
// from. Called by the fuzz target on every input and by the corpus test on
// every kept file.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "platform/shared/sound_wave.h"

namespace kvelt::test {

// Empty when the clip is well-formed, else what is wrong.
inline std::string ClipFault(const Clip& clip) {
    std::ostringstream fault;
    if (clip.samples.empty() || clip.samples.size() % kClipChannels != 0) {
        fault << clip.samples.size() << " samples are no whole number of frames";
    } else if (clip.Frames() > kMaxClipFrames) {
        fault << clip.Frames() << " frames, over the cap of " << kMaxClipFrames;
    } else {
        for (std::size_t i = 0; i < clip.samples.size(); ++i) {
            const float sample = clip.samples[i];
            if (!std::isfinite(sample) || sample < -1.0f || sample > 1.0f) {
                fault << "sample " << i << " is " << sample;
                break;
            }
        }
    }
    return fault.str();
}

}  // namespace kvelt::test
