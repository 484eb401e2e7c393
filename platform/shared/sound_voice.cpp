// SPDX-License-Identifier: MIT
// The one-voice mixer behind the audio callback.
#include "platform/shared/sound_voice.h"

#include <algorithm>

namespace kvelt {

// Plays one clip at a time by copying its samples into successive buffers from a remembered
// position. The clip is only borrowed, so it must outlive its playing. Start replaces whatever is
// playing.
void Voice::Start(const Clip* clip) {
    clip_ = clip;
    position_ = 0;
}

void Voice::Mix(std::span<float> out) {
    std::size_t written = 0;
    if (clip_ != nullptr) {
        const std::size_t left = clip_->samples.size() - position_;
        written = std::min(left, out.size());
        std::copy_n(clip_->samples.begin() + static_cast<std::ptrdiff_t>(position_), written, out.begin());
        position_ += written;
        if (position_ == clip_->samples.size()) {
            clip_ = nullptr;
            position_ = 0;
        }
    }
    // With no clip playing, this silences the whole buffer.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(), 0.0f);
}

}  // namespace kvelt
