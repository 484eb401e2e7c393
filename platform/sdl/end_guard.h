// SPDX-License-Identifier: MIT
// Keeps the game stoppable whatever its display server does. SIGINT and
// SIGTERM ask the loop to end, as a closed window does; a loop that cannot
// answer within kEndLimit, being stuck in a call to a display server that
// was stopped or never replies, is ended by the signal itself. And a
// start-up that has not shown its first frame while the display has said
// nothing for kStartUpLimit (display_probe.h asks it) ends with one line
// naming the display; a display that answers slowly is waited for. Called by the runtime: StartGuard
// before SDL starts, StartedUp after the first frame, EndRequested on
// every turn of the loop. On Windows, where the console's Ctrl+C reaches
// SDL's own handler, and in the browser, which has no signals, the guard
// does nothing.
#pragma once

#include <chrono>
#include <string>

namespace kvelt::sdl {

constexpr std::chrono::seconds kStartUpLimit{10};
constexpr std::chrono::milliseconds kEndLimit{800};

// Once per process; later calls do nothing. `stuck` is the line, without
// the program's name, that a start-up past the limit prints.
void StartGuard(const std::string& stuck);
void StartedUp();
bool EndRequested();

}  // namespace kvelt::sdl
