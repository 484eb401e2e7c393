// SPDX-License-Identifier: MIT
// Where the command line's answers and a start-up error reach the player.
// Only Windows has work to do here: there kvelt.exe is a window program,
// which Windows starts with no console, so what it prints reaches no one
// unless it asks for the console of the Command Prompt that started it.
#pragma once

#include <string>

namespace kvelt {

// Called by main before it prints anything, and only then: attached to a
// console, the game would be ended with it when that window is closed. On
// Windows, connects stdout and stderr that lead nowhere to the console of
// the program that started the game, if it has one; a stream already
// redirected to a file or a pipe is left as it is.
void ReachConsole();

// Called by main when the game cannot start: `line` on stderr, and on
// Windows, where stderr reaches no one (the game was double-clicked), in a
// message box as well, which returns once the player has closed it.
void ReportStartUpError(const std::string& line);

}  // namespace kvelt
