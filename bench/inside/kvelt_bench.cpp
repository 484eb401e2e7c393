// SPDX-License-Identifier: MIT
// The game as it ships (the real SDL runtime, event loop and Form1, built
// as app/main.cpp builds them) with a loop recorder watching it. Runs one
// scenario and prints its figures, one "name value" line each, for
// bench/inside/run to gather.
//
//   kvelt_bench [--interval MS] [--seconds S] [--cpu-from S] [--log FILE]
//
// --interval is the ball's interval the run waits for: the launcher sets it
// with a click on Slider3, as a player would, and the run's seconds count
// from when it is in force. KVELT_BENCH_LAUNCHED, CLOCK_REALTIME in ns
// taken by the launcher just before exec, gives the start-up time;
// KVELT_BENCH_SERVER_PID names the X server, whose CPU is counted too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/inside/loop_figures.h"
#include "bench/inside/loop_recorder.h"
#include "bench/inside/watched_services.h"
#include "game/form1.h"
#include "platform/sdl/runtime.h"

namespace {

bool ParseOptions(int argc, char** argv, kvelt::bench::RunOptions& options, std::string& logPath) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--interval" && hasValue) {
            options.interval = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--cpu-from" && hasValue) {
            options.cpuFrom = std::atof(argv[++i]);
        } else if (arg == "--log" && hasValue) {
            logPath = argv[++i];
        } else {
            return false;
        }
    }
    return options.interval >= 1 && options.interval <= 100 && options.seconds > 0;
}

void WriteLog(const kvelt::bench::LoopRecorder& recorder, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "kvelt_bench: cannot write %s\n", path.c_str());
        return;
    }
    static const char* const kNames[] = {"tick", "present", "sound", "heard", "key"};
    std::fprintf(file, "event detail scancode at_ns monotonic_ns value began allocations in_tick right_bat_top\n");
    for (const kvelt::bench::Entry& e : recorder.Log()) {
        std::fprintf(file, "%s %d %d %lld %lld %lld %lld %llu %u %.1f\n", kNames[static_cast<int>(e.event)], e.detail,
                     e.scancode, static_cast<long long>(e.at), static_cast<long long>(e.monotonic),
                     static_cast<long long>(e.value), static_cast<long long>(e.began),
                     static_cast<unsigned long long>(e.allocations),
                     static_cast<unsigned>(e.inTick), double{e.rightBatTop});
    }
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    kvelt::bench::RunOptions options;
    std::string logPath;
    if (!ParseOptions(argc, argv, options, logPath)) {
        std::fprintf(stderr,
                     "usage: kvelt_bench [--interval 1..100] [--seconds S] [--cpu-from S] [--log FILE]\n");
        return 2;
    }
    const char* launched = std::getenv("KVELT_BENCH_LAUNCHED");
    if (const char* server = std::getenv("KVELT_BENCH_SERVER_PID")) {
        options.serverPid = std::atoi(server);
    }
    try {
        std::string error;
        const auto runtime = kvelt::sdl::Runtime::Create(error);
        if (!runtime) {
            std::fprintf(stderr, "kvelt_bench: no display to open the window on: %s\n", error.c_str());
            return 1;
        }
        kvelt::bench::WatchedServices services(*runtime);
        kvelt::Form1 form(services);
        kvelt::bench::LoopRecorder recorder(form, *runtime, options);
        services.Watch(&recorder);
        runtime->SetObserver(&recorder);
        const int code = runtime->Run(form);
        runtime->SetObserver(nullptr);
        for (const auto& figure : kvelt::bench::FiguresOf(recorder, options, launched ? std::atoll(launched) : 0)) {
            std::printf("%s %.6g\n", figure.name.c_str(), figure.value);
        }
        if (!logPath.empty()) {
            WriteLog(recorder, logPath);
        }
        return code;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kvelt_bench: %s\n", failure.what());
        return 1;
    }
}
