// SPDX-License-Identifier: MIT
// The few arguments kvelt answers without starting the game.
#pragma once

#include <cstdio>
#include <optional>

namespace kvelt {

// Called by main before anything touches SDL. With no arguments, returns
// nothing: start the game. --help or -h prints the usage on `out` and
// --version the game's version and the SDL it runs on, giving 0, or 1
// with a line on `err` where `out` would not take them (a full disk, a
// closed pipe); any other argument prints the usage on `err` and gives 2,
// so a mistyped option never opens a full-screen game.
// A null stream is one nobody reads: nothing is printed on it.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out = stdout,
                                     std::FILE* err = stderr);

}  // namespace kvelt
