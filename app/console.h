// SPDX-License-Identifier: MIT
// Where the command line's answers and a start-up error reach the player.
// Only Windows has work to do here: there kvelt.exe is a window program,
// which Windows starts with no console, so what it prints reaches no one
// unless it asks for the console of the Command Prompt that started it.
#pragma once

#include <cstdio>
#include <string>

namespace kvelt {

// The streams to print on; null where there is no one to read them.
struct Console {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Called by main before it prints anything, and only then: attached to a
// console, the game would be ended with it when that window is closed. On
// Windows, gives stdout or stderr as they are where they lead to a file, a
// pipe or a console, and otherwise a stream on the console of the program
// that started the game, if it has one.
Console ReachConsole();

// Called by main when the game cannot start: `line` on ReachConsole's
// stderr, and on Windows where that reaches no one (the game was
// double-clicked) in a message box instead, which returns once the player
// has closed it.
void ReportStartUpError(const std::string& line);

}  // namespace kvelt
