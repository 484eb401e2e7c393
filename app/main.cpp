// SPDX-License-Identifier: MIT
// Kvelt: builds the SDL runtime and the game's window, and runs the loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "app/console.h"
#include "game/form1.h"
#include "platform/sdl/runtime.h"

int main(int argc, char** argv) {
    // Any argument is answered without starting the game.
    const kvelt::Console console = argc > 1 ? kvelt::ReachConsole() : kvelt::Console{};
    if (const auto answered = kvelt::AnswerCommandLine(argc, argv, console.out, console.err)) {
        return *answered;
    }
    try {
        std::string error;
        const auto runtime = kvelt::sdl::Runtime::Create(error);
        if (!runtime) {
            kvelt::ReportStartUpError("kvelt: " + error);
            return 1;
        }
        kvelt::Form1 form(*runtime);
        const int exitCode = runtime->Run(form);
        // Ending the program stops it at once. Taking the window down
        // through SDL would first ask the window manager to leave full
        // screen and wait up to 100 ms for its answer, all of it where there
        // is none; the display server drops the window with the connection.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    } catch (const std::exception& failure) {
        kvelt::ReportStartUpError(std::string("kvelt: ") + failure.what());
        return 1;
    }
}
