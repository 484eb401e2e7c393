// SPDX-License-Identifier: MIT
// The loop recorder: an in-memory log written on the game's thread.
#include "bench/inside/loop_recorder.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bench/inside/alloc_count.h"

namespace kvelt::bench {

namespace {

std::int64_t ClockNanos(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int64_t CpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) { return std::int64_t{t.tv_sec} * 1'000'000 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// User and system time of another process, all its threads, from
// /proc/PID/stat, read without touching the heap: clock ticks, so to 10 ms.
std::int64_t ProcessCpuMicros(int pid) {
    if (pid <= 0) {
        return -1;
    }
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return -1;
    }
    char text[1024];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    // The command name may hold spaces; the fields after it do not.
    const char* field = std::strrchr(text, ')');
    long long utime = 0;
    long long stime = 0;
    if (field == nullptr || std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime,
                                        &stime) != 2) {
        return -1;
    }
    return (utime + stime) * 1'000'000 / sysconf(_SC_CLK_TCK);
}

// Room for every event of the run with a wide margin: ticks of both timers,
// a frame per refresh, and sounds and keys far more often than they come.
std::size_t CapacityFor(const RunOptions& options) {
    const double perSecond = 1000.0 / std::max(1, options.interval) + 50 + 60 + 200;
    return static_cast<std::size_t>((options.seconds + 5) * perSecond * 1.5) + 4096;
}

template <typename T>
void Mix(std::uint64_t& digest, const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char byte : bytes) {
        digest = (digest ^ byte) * 1099511628211ULL;
    }
}

}  // namespace

LoopRecorder::LoopRecorder(Form1& form, sdl::Runtime& runtime, const RunOptions& options)
    : form_(form), runtime_(runtime), options_(options) {
    // Written once now, so the pages are there before the loop runs.
    log_.resize(CapacityFor(options));
    log_.clear();
    const auto timers = form_.Timers();
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (timers[i] == &form_.Timer2) {
            ballTimer_ = i;
        }
        if (timers[i] == &form_.Timer1) {
            batTimer_ = i;
        }
    }
}

Entry& LoopRecorder::Add(Event event, Nanos at) {
    static Entry spare;
    if (log_.size() == log_.capacity()) {
        overflowed_ = true;
        return spare;
    }
    Entry& entry = log_.emplace_back();
    entry.event = event;
    entry.at = at.count();
    entry.monotonic = ClockNanos(CLOCK_MONOTONIC);
    entry.allocations = AllocationsSoFar();
    return entry;
}

std::int64_t LoopRecorder::ScreenDigest() const {
    std::uint64_t digest = 14695981039346656037ULL;
    for (const Shape* shape : form_.Shapes()) {
        Mix(digest, shape->Left);
        Mix(digest, shape->Top);
        Mix(digest, shape->Width);
        Mix(digest, shape->Height);
        Mix(digest, shape->FillColor.red);
        Mix(digest, shape->FillColor.green);
        Mix(digest, shape->FillColor.blue);
    }
    for (const Slider* slider : form_.Sliders()) {
        Mix(digest, slider->Left);
        Mix(digest, slider->Top);
        Mix(digest, slider->Value());
        Mix(digest, slider->Min());
        Mix(digest, slider->Max());
    }
    return static_cast<std::int64_t>(digest);
}

void LoopRecorder::MarkCpu(CpuMark& mark, Nanos now) {
    mark.at = now.count();
    mark.micros = CpuMicros();
    mark.serverMicros = ProcessCpuMicros(options_.serverPid);
}

// The handler runs as bound; around it, the allocations it makes are put
// down to its tick. Wrapping allocates once, here, before the loop starts.
void LoopRecorder::CountTickAllocations(Timer& timer) {
    if (!timer.Tick) {
        return;
    }
    timer.Tick = [this, handler = std::move(timer.Tick)] {
        handler();
        if (!overflowed_ && runningTick_ < log_.size()) {
            Entry& tick = log_[runningTick_];
            tick.inTick = static_cast<std::uint32_t>(AllocationsSoFar() - tick.allocations);
            tick.screen = ScreenDigest();
        }
    };
}

void LoopRecorder::OnLoaded(const LoopSetup& setup) {
    setup_ = setup;
    CountTickAllocations(form_.Timer1);
    CountTickAllocations(form_.Timer2);
}

void LoopRecorder::OnTick(std::size_t timer, Nanos due, Nanos now) {
    NoticeSoundHeard(now);
    runningTick_ = log_.size();
    Entry& entry = Add(Event::Tick, now);
    entry.detail = static_cast<std::uint8_t>(timer);
    entry.value = due.count();
    if (ending_) {
        return;
    }
    if (pacedFrom_ < 0 && timer == ballTimer_ && form_.Timer2.Interval() == options_.interval) {
        pacedFrom_ = due.count() - std::int64_t{options_.interval} * 1'000'000;
    }
    // A click that never came must not keep the run going for ever.
    if (pacedFrom_ < 0 && firstFrame_ >= 0 && now.count() - firstFrame_ > 10'000'000'000) {
        ending_ = true;
        runtime_.End();
        return;
    }
    const double played = pacedFrom_ < 0 ? -1 : double(now.count() - pacedFrom_) * 1e-9;
    if (cpuStart_.micros < 0 && played >= options_.cpuFrom) {
        MarkCpu(cpuStart_, now);
    }
    if (played >= options_.seconds) {
        MarkCpu(cpuEnd_, now);
        ending_ = true;
        runtime_.End();
    }
}

void LoopRecorder::OnPresent(Nanos began, Nanos now) {
    NoticeSoundHeard(now);
    Entry& entry = Add(Event::Present, now);
    entry.began = began.count();
    entry.screen = ScreenDigest();
    entry.rightBatTop = form_.Shape3.Top;
    if (firstFrame_ < 0) {
        firstFrame_ = now.count();
        firstFrameRealtime_ = ClockNanos(CLOCK_REALTIME);
    }
}

void LoopRecorder::OnSound(Nanos now) {
    // The previous call may have been heard since the loop last looked.
    NoticeSoundHeard(now);
    Add(Event::Sound, now);
    soundPending_ = setup_.audioBufferFrames != 0;
}

void LoopRecorder::NoticeSoundHeard(Nanos now) {
    if (!soundPending_) {
        return;
    }
    if (const auto heard = runtime_.FirstSampleHeard()) {
        soundPending_ = false;
        Add(Event::SoundHeard, now).value = heard->count();
    }
}

void LoopRecorder::OnKey(std::int32_t scancode, bool down, bool repeat, Nanos now) {
    Entry& entry = Add(Event::Key, now);
    entry.scancode = scancode;
    entry.detail = static_cast<std::uint8_t>((down ? 1 : 0) | (repeat ? 2 : 0));
    entry.rightBatTop = form_.Shape3.Top;
}

}  // namespace kvelt::bench
