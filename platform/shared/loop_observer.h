// SPDX-License-Identifier: MIT
// A watcher of the event loop, for the benchmarks that measure its pace,
// its frames and its input. The runtime always calls one; the game runs
// with the default, whose calls do nothing, so the loop has one path
// whether it is measured or not. Every call comes from the game's thread,
// at the moment it names, with times on the runtime's clock (the
// performance counter, in nanoseconds). A watcher must return quickly and
// must not touch the form's state. Sound calls are watched by wrapping the
// game's Services instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/shared/nanos.h"

namespace kvelt {

// What the runtime runs with, told once before the first frame.
struct LoopSetup {
    int refreshRate;        // frames a second the display is paced to
    int audioBufferFrames;  // the device's buffer, 0 when silent
    int audioRate;          // the device's frames a second, 0 when silent
};

class LoopObserver {
public:
    virtual ~LoopObserver() = default;

    // After the form's Load, before the window is shown and the timers are
    // armed: a benchmark may set a slider here, as a player would.
    virtual void OnLoaded(const LoopSetup& /*setup*/) {}
    // Right before a tick runs: the timer's index on the form and the due
    // time the schedule runs it for.
    virtual void OnTick(std::size_t /*timer*/, Nanos /*due*/, Nanos /*now*/) {}
    // A frame has reached the screen; painting it began at `began`, the
    // moment the frame rate is capped by.
    virtual void OnPresent(Nanos /*began*/, Nanos /*now*/) {}
    // The loop took a key event from SDL: its scancode, whether the key went
    // down, whether it is an auto-repeat.
    virtual void OnKey(std::int32_t /*scancode*/, bool /*down*/, bool /*repeat*/, Nanos /*now*/) {}
};

}  // namespace kvelt
