// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/sdl/runtime.h"

namespace kvelt {
namespace {

constexpr const char* kUsage =
    "Usage: kvelt [--help | --version]\n"
    "\n"
    "A bat-and-ball game for two players at one keyboard, played full screen.\n"
    "The ball rebounds from the field's lines and from the bats; a ball that\n"
    "gets past a bat is served again from the middle. No score is kept.\n"
    "\n"
    "Keys:\n"
    "  Up, Down         move the right bat up, down\n"
    "  A, Y             move the left bat up, down (the keys labelled so, or\n"
    "                   where a US keyboard has them if none is)\n"
    "  Escape           quit\n"
    "\n"
    "Sliders, with the mouse: click a track to move its thumb there and drag\n"
    "it, or turn the wheel over it.\n"
    "  top left         the ball's interval, 1 to 100 ms a step; shorter is faster\n"
    "  under each bat   that bat's height, from 500 twips to the field's height\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this and exit\n"
    "      --version    show the version and exit\n";

void Print(const char* text, std::FILE* stream) {
    if (stream != nullptr) {
        std::fputs(text, stream);
    }
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        Print(kUsage, out);
        return 0;
    }
    if (argc == 2 && argument == "--version") {
        Print("kvelt " KVELT_VERSION "\n", out);
        Print((sdl::SdlVersionLine() + "\n").c_str(), out);
        return 0;
    }
    // The argument refused is named, the first one after an option that
    // takes nothing after it; a usage screen alone leaves the player to
    // find their typo in it.
    const bool known = argument == "--help" || argument == "-h" || argument == "--version";
    const std::string refused(known ? std::string_view(argv[2]) : argument);
    const std::string message = std::string("kvelt: ") + (known ? "unexpected argument" : "unknown option") + " '" +
                                refused + "'\nUsage: kvelt [--help | --version]\nTry 'kvelt --help' for more.\n";
    Print(message.c_str(), err);
    return 2;
}

}  // namespace kvelt
