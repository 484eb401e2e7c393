// SPDX-License-Identifier: MIT
// Working out one run's figures from its loop log.
#include "bench/inside/loop_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kvelt::bench {

namespace {

constexpr double kMs = 1e6;  // ns in a millisecond
// A gap this long between two ticks can only be the process stopped.
constexpr std::int64_t kStopGap = 300'000'000;
// SDL's scancodes of the right bat's keys.
constexpr std::int32_t kScancodeUp = 82;
constexpr std::int32_t kScancodeDown = 81;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Max(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

class Figures {
public:
    explicit Figures(const LoopRecorder& recorder) : log_(recorder.Log()), recorder_(recorder) {}

    std::vector<Figure> out;

    void Add(const std::string& name, double value) { out.push_back({name, value}); }

    std::vector<const Entry*> TicksOf(std::size_t timer) const {
        std::vector<const Entry*> ticks;
        for (const Entry& e : log_) {
            if (e.event == Event::Tick && e.detail == timer) {
                ticks.push_back(&e);
            }
        }
        return ticks;
    }

    // Ticks that ran, as a share of those due over the whole run on the
    // wall clock, from `from` (when the interval came into force) to the
    // log's end: a stall at the start, a dropped backlog or a slow clock
    // shows here, where ticks counted between the first and the last one
    // run would give the interval back whatever happened. And how far
    // ticks ran from their due times.
    void Pace(const std::string& name, std::size_t timer, double intervalMs, std::int64_t from) {
        const auto ticks = TicksOf(timer);
        const std::int64_t until = log_.back().at;
        if (ticks.size() < 2 || until <= from) {
            return;
        }
        std::size_t n = 0;
        std::vector<double> late;
        for (const Entry* tick : ticks) {
            if (tick->at > from) {
                ++n;
                late.push_back(std::abs(double(tick->at - tick->value)) / kMs);
            }
        }
        Add(name + "_rate_ratio", double(n) / (double(until - from) / kMs / intervalMs));
        Add(name + "_late_p99_ms", Percentile(late, 0.99));
        Add(name + "_late_max_ms", Max(late));
    }

    // From a ball tick's due time to the end of the first frame after it,
    // when its change has reached the X server: what a player waits for.
    void OnScreen(std::size_t timer, std::int64_t from) {
        std::vector<double> late;
        std::int64_t due = -1;
        for (const Entry& e : log_) {
            if (e.event == Event::Tick && e.detail == timer && e.at > from) {
                due = due < 0 ? e.value : due;
            } else if (e.event == Event::Present && due >= 0) {
                // Every tick since the last frame waits for this one; the
                // first of them waits longest.
                late.push_back(double(e.at - due) / kMs);
                due = -1;
            }
        }
        Add("ball_screen_late_p99_ms", Percentile(late, 0.99));
        Add("ball_screen_late_max_ms", Max(late));
        Add("screen_late_bound_ms", 1000.0 / recorder_.Setup().refreshRate + 2);
    }

    // Frames from the first tick on: before it the screen may need the
    // same frame twice (an exposure, a new window surface); from then on
    // every frame must show something new, and there can be no more of
    // them than of ticks that changed what the screen should show.
    void Frames() {
        std::int64_t firstTick = -1;
        for (const Entry& e : log_) {
            if (e.event == Event::Tick) {
                firstTick = e.at;
                break;
            }
        }
        if (firstTick < 0) {
            return;
        }
        const Entry* previous = nullptr;
        int changingTicks = 0;
        std::int64_t screen = 0;
        int frames = 0;
        int unchanged = 0;
        double shortest = INFINITY;
        for (const Entry& e : log_) {
            if (e.event == Event::Tick) {
                // A tick without a handler changes nothing.
                changingTicks += e.screen != 0 && e.screen != screen ? 1 : 0;
                screen = e.screen != 0 ? e.screen : screen;
            }
            if (e.event != Event::Present) {
                continue;
            }
            screen = e.screen;
            if (e.at > firstTick) {
                ++frames;
                unchanged += previous != nullptr && e.screen == previous->screen ? 1 : 0;
                if (previous != nullptr && previous->at > firstTick) {
                    shortest = std::min(shortest, double(e.began - previous->began) / kMs);
                }
            }
            previous = &e;
        }
        const double span = double(log_.back().at - firstTick) * 1e-9;
        Add("presents_per_s", frames / span);
        Add("presents_bound", std::min<double>(recorder_.Setup().refreshRate, changingTicks / span));
        Add("presents_unchanged", unchanged);
        if (frames > 1) {
            Add("present_gap_min_ms", shortest);
        }
        Add("refresh_hz", recorder_.Setup().refreshRate);
    }

    void Sound() {
        std::vector<double> delays;
        std::int64_t trigger = -1;  // a call not yet heard
        int sounds = 0;
        int superseded = 0;
        for (const Entry& e : log_) {
            if (e.event == Event::Sound) {
                ++sounds;
                superseded += trigger >= 0 ? 1 : 0;
                trigger = e.at;
            } else if (e.event == Event::SoundHeard && trigger >= 0) {
                delays.push_back(double(e.value - trigger) / kMs);
                trigger = -1;
            }
        }
        const LoopSetup& setup = recorder_.Setup();
        Add("sounds", sounds);
        Add("sounds_superseded", superseded);
        if (setup.audioRate > 0) {
            Add("audio_buffer_frames", setup.audioBufferFrames);
            Add("audio_rate", setup.audioRate);
            Add("sound_bound_ms", 1000.0 * setup.audioBufferFrames / setup.audioRate + 1);
        }
        if (!delays.empty()) {
            Add("sound_latency_median_ms", Percentile(delays, 0.5));
            Add("sound_latency_max_ms", Max(delays));
        }
    }

    // Allocations after the warm-up: those made inside tick handlers, split
    // by whether the tick made a sound call; and the rest of the loop's
    // (waiting, events, frames) per frame.
    void Allocations() {
        const std::int64_t from = recorder_.CpuStart().at;
        if (from == 0) {
            return;
        }
        std::uint64_t total = 0;
        std::uint64_t inTicks = 0;
        std::uint64_t inSoundTicks = 0;
        int ticks = 0;
        int soundTicks = 0;
        int presents = 0;
        for (std::size_t i = 0; i + 1 < log_.size(); ++i) {
            const Entry& e = log_[i];
            if (e.at < from) {
                continue;
            }
            total += log_[i + 1].allocations - e.allocations;
            presents += e.event == Event::Present ? 1 : 0;
            if (e.event != Event::Tick) {
                continue;
            }
            ++ticks;
            inTicks += e.inTick;
            bool sounded = false;
            for (std::size_t j = i + 1; j < log_.size() && log_[j].event != Event::Tick; ++j) {
                sounded = sounded || log_[j].event == Event::Sound;
            }
            if (sounded) {
                ++soundTicks;
                inSoundTicks += e.inTick;
            }
        }
        if (ticks == 0) {
            return;
        }
        Add("allocs_per_tick", double(inTicks) / ticks);
        Add("allocs_per_silent_tick", ticks > soundTicks ? double(inTicks - inSoundTicks) / (ticks - soundTicks) : 0);
        Add("allocs_per_sound_tick", soundTicks > 0 ? double(inSoundTicks) / soundTicks : 0);
        Add("allocs_per_frame_outside_ticks", presents > 0 ? double(total - inTicks) / presents : 0);
    }

    void Cpu() {
        const CpuMark start = recorder_.CpuStart();
        const CpuMark end = recorder_.CpuEnd();
        if (start.micros < 0 || end.micros < 0 || end.at <= start.at) {
            return;
        }
        const double window = double(end.at - start.at) * 1e-3;
        Add("cpu_percent", 100.0 * double(end.micros - start.micros) / window);
        if (start.serverMicros >= 0 && end.serverMicros >= 0) {
            const double server = 100.0 * double(end.serverMicros - start.serverMicros) / window;
            Add("cpu_server_percent", server);
            Add("cpu_with_server_percent", 100.0 * double(end.micros - start.micros) / window + server);
        }
        Add("cpu_window_s", double(end.at - start.at) * 1e-9);
    }

    // After a stop: how much of the backlog was run, how soon ticks were
    // back on their due times, and whether the schedule kept its phase.
    // Ticks due before `from` ran at the design interval, before the click
    // that set the run's.
    void Stop(const std::string& name, std::size_t timer, double intervalMs, std::int64_t from) {
        std::vector<const Entry*> ticks;
        for (const Entry* tick : TicksOf(timer)) {
            if (tick->value > from) {
                ticks.push_back(tick);
            }
        }
        std::size_t resume = 0;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i]->monotonic - ticks[i - 1]->monotonic > kStopGap) {
                resume = i;
                break;
            }
        }
        if (resume == 0) {
            return;
        }
        const auto interval = static_cast<std::int64_t>(intervalMs * kMs);
        const std::int64_t resumedAt = ticks[resume]->at;
        int replayed = 0;
        std::optional<double> recovered;
        bool phaseKept = true;
        std::vector<double> lateAfter;
        for (std::size_t i = resume; i < ticks.size(); ++i) {
            const Entry& t = *ticks[i];
            replayed += t.value < resumedAt ? 1 : 0;
            const double late = std::abs(double(t.at - t.value)) / kMs;
            if (!recovered && t.value >= resumedAt && late <= 1.0) {
                recovered = double(t.at - resumedAt) / kMs;
            }
            if (t.at - resumedAt >= 100 * std::int64_t{1'000'000}) {
                lateAfter.push_back(late);
            }
            phaseKept = phaseKept && (t.value - ticks.front()->value) % interval == 0;
        }
        Add("stop_gap_ms", double(ticks[resume]->monotonic - ticks[resume - 1]->monotonic) / kMs);
        Add("stop_" + name + "_replayed_ms", replayed * intervalMs);
        Add("stop_" + name + "_recovered_ms", recovered.value_or(NAN));
        Add("stop_" + name + "_phase_kept", phaseKept ? 1 : 0);
        Add("stop_" + name + "_late_p99_after_ms", Percentile(lateAfter, 0.99));
    }

    // From a press of Up or Down to the first frame that shows the right
    // bat somewhere else.
    void Keys() {
        std::vector<double> latencies;
        int presses = 0;
        for (std::size_t i = 0; i < log_.size(); ++i) {
            const Entry& key = log_[i];
            if (key.event != Event::Key || key.detail != 1 ||
                (key.scancode != kScancodeUp && key.scancode != kScancodeDown)) {
                continue;
            }
            ++presses;
            for (std::size_t j = i + 1; j < log_.size(); ++j) {
                const Entry& e = log_[j];
                if (e.event == Event::Key && e.detail == 1) {
                    break;
                }
                if (e.event == Event::Present && e.rightBatTop != key.rightBatTop) {
                    latencies.push_back(double(e.at - key.at) / kMs);
                    break;
                }
            }
        }
        if (presses == 0) {
            return;
        }
        Add("key_presses", presses);
        Add("key_moved", double(latencies.size()));
        Add("key_latency_median_ms", Percentile(latencies, 0.5));
        Add("key_latency_p99_ms", Percentile(latencies, 0.99));
        Add("key_latency_max_ms", Max(latencies));
        Add("key_bound_ms", 20 + 1000.0 / recorder_.Setup().refreshRate);
    }

private:
    const std::vector<Entry>& log_;
    const LoopRecorder& recorder_;
};

}  // namespace

std::vector<Figure> FiguresOf(const LoopRecorder& recorder, const RunOptions& options, std::int64_t launchedRealtime) {
    Figures figures(recorder);
    if (launchedRealtime > 0 && recorder.FirstFrameRealtime() > 0) {
        figures.Add("startup_ms", double(recorder.FirstFrameRealtime() - launchedRealtime) / kMs);
    }
    bool stopped = false;
    std::int64_t previousTick = -1;
    for (const Entry& e : recorder.Log()) {
        if (e.event == Event::Tick) {
            stopped = stopped || (previousTick >= 0 && e.monotonic - previousTick > kStopGap);
            previousTick = e.monotonic;
        }
    }
    if (stopped) {
        figures.Stop("ball", recorder.BallTimer(), options.interval, recorder.PacedFrom());
        figures.Stop("bat", recorder.BatTimer(), 20, recorder.PacedFrom());
    } else {
        if (recorder.PacedFrom() >= 0) {
            figures.Pace("ball", recorder.BallTimer(), options.interval, recorder.PacedFrom());
            figures.OnScreen(recorder.BallTimer(), recorder.PacedFrom());
            figures.Pace("bat", recorder.BatTimer(), 20, recorder.PacedFrom());
        }
        figures.Frames();
        figures.Cpu();
        figures.Allocations();
    }
    figures.Sound();
    figures.Keys();
    figures.Add("log_overflowed", recorder.Overflowed() ? 1 : 0);
    return figures.out;
}

}  // namespace kvelt::bench
