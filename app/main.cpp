// SPDX-License-Identifier: MIT
// Kvelt: builds the SDL runtime and the game's window, and runs the loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "game/form1.h"
#include "platform/sdl/backend.h"

int main(int argc, char** argv) {
    if (const auto answered = kvelt::AnswerCommandLine(argc, argv)) {
        return *answered;
    }
    try {
        std::string error;
        const auto backend = kvelt::sdl::Backend::Create(error);
        if (!backend) {
            std::fprintf(stderr, "kvelt: %s\n", error.c_str());
            return 1;
        }
        kvelt::Form1 form(*backend);
        const int exitCode = backend->Run(form);
        // Ending the program stops it at once. Taking the window down
        // through SDL would first ask the window manager to leave full
        // screen and wait up to 100 ms for its answer, all of it where there
        // is none; the display server drops the window with the connection.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kvelt: %s\n", failure.what());
        return 1;
    }
}
