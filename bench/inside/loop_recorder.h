// SPDX-License-Identifier: MIT
// The benchmark's watcher of the event loop: logs every tick, frame, sound
// and key into a buffer allocated and touched before the loop starts, so
// that logging neither allocates nor faults a page while the game runs.
// Also plays the part of the player who sets the ball's pace, and ends the
// run when its time is up.
#pragma once

#include <cstdint>
#include <vector>

#include <sys/resource.h>

#include "game/form1.h"
#include "platform/sdl/runtime.h"
#include "platform/shared/loop_observer.h"

namespace kvelt::bench {

enum class Event : std::uint8_t { Tick, Present, Sound, SoundHeard, Key };

struct Entry {
    Event event;
    // Tick: the timer's index on the form. Key: 1 for down, 3 for a repeat.
    std::uint8_t detail;
    std::int32_t scancode;   // Key
    std::int64_t at;         // the runtime's clock, ns
    std::int64_t monotonic;  // CLOCK_MONOTONIC, ns: an independent clock
    // Tick: its due time. SoundHeard: when the first sample went out.
    std::int64_t value;
    // Present: a digest of what the screen shows; Tick: of what it should
    // show once the tick has run.
    std::int64_t screen;
    std::uint64_t allocations;  // heap allocations so far
    std::int64_t began;         // Present: when painting began
    std::uint32_t inTick;       // Tick: allocations its handler made
    float rightBatTop;          // Key, Present
};

struct RunOptions {
    std::int32_t interval = 40;  // the ball's interval the run waits for
    double seconds = 10;         // of play, from when the interval is in force
    double cpuFrom = 1;          // the CPU window, seconds of play
    int serverPid = 0;           // the X server's, whose CPU is counted too
};

// CPU time at one moment of the run: the whole process (all threads), and
// the X server, which draws every frame the game sends it.
struct CpuMark {
    std::int64_t at = 0;
    std::int64_t micros = -1;
    std::int64_t serverMicros = -1;
};

class LoopRecorder final : public LoopObserver {
public:
    LoopRecorder(Form1& form, sdl::Runtime& runtime, const RunOptions& options);

    void OnLoaded(const LoopSetup& setup) override;
    void OnTick(std::size_t timer, Nanos due, Nanos now) override;
    void OnPresent(Nanos began, Nanos now) override;
    void OnKey(std::int32_t scancode, bool down, bool repeat, Nanos now) override;
    // The game asked for a sound (through WatchedServices). When its first
    // sample went out is looked up at the loop's next tick or frame.
    void OnSound(Nanos now);

    const std::vector<Entry>& Log() const { return log_; }
    bool Overflowed() const { return overflowed_; }
    const LoopSetup& Setup() const { return setup_; }
    std::size_t BallTimer() const { return ballTimer_; }
    std::size_t BatTimer() const { return batTimer_; }
    // When the ball's interval asked for came into force: its timer's
    // countdown restarted here. -1 while it has not.
    std::int64_t PacedFrom() const { return pacedFrom_; }
    CpuMark CpuStart() const { return cpuStart_; }
    CpuMark CpuEnd() const { return cpuEnd_; }
    // CLOCK_REALTIME of the first frame, to set against the launch time.
    std::int64_t FirstFrameRealtime() const { return firstFrameRealtime_; }

private:
    Entry& Add(Event event, Nanos at);
    void CountTickAllocations(Timer& timer);
    std::int64_t ScreenDigest() const;
    void MarkCpu(CpuMark& mark, Nanos now);
    void NoticeSoundHeard(Nanos now);

    Form1& form_;
    sdl::Runtime& runtime_;
    RunOptions options_;
    LoopSetup setup_{};
    std::size_t ballTimer_ = 0;
    std::size_t batTimer_ = 0;
    std::vector<Entry> log_;
    bool overflowed_ = false;
    std::int64_t firstFrame_ = -1;
    std::int64_t pacedFrom_ = -1;
    std::int64_t firstFrameRealtime_ = 0;
    CpuMark cpuStart_;
    CpuMark cpuEnd_;
    bool ending_ = false;
    std::size_t runningTick_ = 0;  // the log entry of the tick now running
    // A sound call whose first sample has not yet been logged.
    bool soundPending_ = false;
};

}  // namespace kvelt::bench
