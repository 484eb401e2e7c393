// SPDX-License-Identifier: MIT
// Everywhere but Windows the program's streams are the terminal's or its
// redirections already: nothing to connect.
#include "app/console.h"

namespace kvelt {

Console ReachConsole() { return {}; }

void ReportStartUpError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace kvelt
