// SPDX-License-Identifier: MIT
// A watchdog thread on a self-pipe: the signal handler only writes to the
// pipe and sets a flag, which are safe in a handler; the thread keeps the
// time limits, since the thread that would keep them may be the one stuck.
// During a long start-up a second thread asks the display, on a connection
// of its own, whether it still answers, and says so on the same pipe.
#include "platform/sdl/end_guard.h"

#include "platform/sdl/display_probe.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#endif

namespace kvelt::sdl {

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

void StartGuard(const std::string&) {}
void StartedUp() {}
bool EndRequested() { return false; }

#else

namespace {

std::atomic<int> caught{0};
int pipeIn = -1;
int pipeOut = -1;
constexpr char kStartedUp = 's';
constexpr char kAnswered = 'a';
// A start-up still under way this long asks the display whether it
// answers, and asks again this long after each answer.
constexpr std::chrono::seconds kProbeAfter{2};
constexpr std::chrono::seconds kProbeEvery{1};
std::atomic<bool> probesOver{false};

void OnSignal(int signal) {
    int none = 0;
    caught.compare_exchange_strong(none, signal);
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeIn, &byte, 1);
    errno = saved;
}

// Waits on the pipe for up to `limit` (forever when negative); returns the
// byte read, or 0 when the time ran out.
char Await(int limitMs) {
    pollfd end{pipeOut, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&end, 1, limitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char byte = 0;
        if (ready > 0 && ::read(pipeOut, &byte, 1) == 1) {
            return byte;
        }
        return 0;
    }
}

// Until start-up is over: each answer of the display goes down the pipe.
void Probe(const DisplayProbe& probe) {
    while (!probesOver.load()) {
        if (probe.Answers() && !probesOver.load()) {
            [[maybe_unused]] const ssize_t written = ::write(pipeIn, &kAnswered, 1);
        }
        std::this_thread::sleep_for(kProbeEvery);
    }
}

int MillisecondsUntil(std::chrono::steady_clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Watch(std::string stuck, DisplayProbe probe) {
    using Clock = std::chrono::steady_clock;
    bool startedUp = false;
    // The start-up limit runs from the display's latest answer: a display
    // over a slow link takes long to start on, a silent one never answers.
    Clock::time_point heard = Clock::now();
    const Clock::time_point probeFrom = heard + kProbeAfter;
    bool probing = probe.Empty();
    for (;;) {
        int limitMs = -1;
        if (!startedUp) {
            limitMs = MillisecondsUntil(probing ? heard + kStartUpLimit : std::min(heard + kStartUpLimit, probeFrom));
        }
        const char byte = Await(limitMs);
        if (byte == kStartedUp) {
            startedUp = true;
            probesOver.store(true);
            continue;
        }
        if (byte == kAnswered) {
            heard = Clock::now();
            continue;
        }
        if (byte == 0) {
            if (!probing && Clock::now() >= probeFrom) {
                probing = true;
                try {
                    std::thread(Probe, probe).detach();
                } catch (const std::system_error&) {
                    // No probe: the limit then runs from the start.
                }
                continue;
            }
            if (startedUp || Clock::now() < heard + kStartUpLimit) {
                continue;
            }
            const std::string line = "kvelt: " + stuck + "\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
            ::_exit(1);
        }
        // A signal: the loop has kEndLimit from it to end the game, and a
        // later signal neither shortens nor lengthens that. The first
        // signal's number decides how the process ends otherwise.
        const int signal = caught.load();
        const auto endBy = std::chrono::steady_clock::now() + kEndLimit;
        for (auto left = kEndLimit; left > std::chrono::milliseconds::zero();
             left = std::chrono::ceil<std::chrono::milliseconds>(endBy - std::chrono::steady_clock::now())) {
            Await(static_cast<int>(left.count()));
        }
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
}

}  // namespace

void StartGuard(const std::string& stuck) {
    int ends[2];
    if (pipeIn >= 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    pipeOut = ends[0];
    pipeIn = ends[1];
    // The watchdog takes no signals itself, so that they go to a thread
    // that may be waiting and can be woken by them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    bool watching = true;
    try {
        std::thread(Watch, stuck, DisplayProbe::FromEnvironment()).detach();
    } catch (const std::system_error&) {
        // No watchdog: SDL's own handlers then turn the signals into a
        // quit, as far as the loop can take it.
        watching = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!watching) {
        return;
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        // A signal ignored by whoever started the game (SIGINT for a
        // background job of a shell) stays ignored.
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = OnSignal;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void StartedUp() {
    if (pipeIn >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(pipeIn, &kStartedUp, 1);
    }
}

bool EndRequested() { return caught.load(std::memory_order_relaxed) != 0; }

#endif

}  // namespace kvelt::sdl
