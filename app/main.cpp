// Kvelt: builds the SDL runtime and the game's window, and runs the loop.
#include <cstdio>
#include <exception>
#include <string>

#include "game/form1.h"
#include "platform/sdl/backend.h"

int main() {
    try {
        std::string error;
        const auto backend = kvelt::sdl::Backend::Create("Kvelt", error);
        if (!backend) {
            std::fprintf(stderr, "kvelt: no display to open the window on (is DISPLAY set?): %s\n", error.c_str());
            return 1;
        }
        kvelt::Form1 form(*backend);
        return backend->Run(form);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kvelt: %s\n", failure.what());
        return 1;
    }
}
