// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/game_keys.h"
#include "platform/sdl/runtime.h"

namespace kvelt {
namespace {

constexpr const char* kAbout =
    "Usage: kvelt [--help | --version]\n"
    "\n"
    "A bat-and-ball game for two players at one keyboard, with gamepads or on a\n"
    "touch screen, played full screen.\n"
    "The ball rebounds from the field's lines and from the bats; a ball that\n"
    "gets past a bat is served again from the middle. No score is kept.\n"
    "\n"
    "Keys:\n";

constexpr const char* kSlidersAndOptions =
    "  The letters are the keys labelled so, or where a US keyboard has them\n"
    "  if none is.\n"
    "\n"
    "Gamepads, plugged in before or during the game: the first plays the left\n"
    "bat, the second the right; a pad keeps its bat while it is connected.\n"
    "  d-pad up, down   move that pad's bat up, down; so does the left stick,\n"
    "                   pushed past half way\n"
    "  Back             quit (View or Select on some pads)\n"
    "\n"
    "Touch: a finger on either half of the field moves that half's bat towards\n"
    "it; two fingers move both. A finger on a slider works it as the mouse does.\n"
    "\n"
    "Sliders, with the mouse: click a track to move its thumb there and drag\n"
    "it, or turn the wheel over it.\n"
    "  top left         the ball's interval, 1 to 100 ms a step; shorter is faster\n"
    "  under each bat   that bat's height, from 500 twips to the field's height\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this and exit\n"
    "      --version    show the version and exit\n";

// The keys come from the game's own list, so the usage names every key the
// game reads and no other.
std::string Usage() {
    std::string usage = kAbout;
    for (const GameKey& key : kGameKeys) {
        std::string line = "  " + std::string(key.name);
        line.resize(std::max<std::size_t>(line.size() + 1, 19), ' ');
        usage += line + std::string(key.does) + "\n";
    }
    return usage + kSlidersAndOptions;
}

// Whether all of `text` reached the stream: a full disk or a closed pipe
// shows only once the buffer is flushed. A null stream is one nobody reads,
// and takes anything.
bool Print(const std::string& text, std::FILE* stream) {
    if (stream == nullptr) {
        return true;
    }
    return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

// An answer that could not be written is no answer: the status says so, and
// stderr why, where it can still take a line.
int Answer(const std::string& text, std::FILE* out, std::FILE* err, const char* what) {
    if (Print(text, out)) {
        return 0;
    }
    const int cause = errno;
    Print(std::string("kvelt: cannot write the ") + what + ": " + std::strerror(cause) + "\n", err);
    return 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        return Answer(Usage(), out, err, "usage");
    }
    if (argc == 2 && argument == "--version") {
        return Answer("kvelt " KVELT_VERSION "\n" + sdl::SdlVersionLine() + "\n", out, err, "version");
    }
    // The argument refused is named, the first one after an option that
    // takes nothing after it; a usage screen alone leaves the player to
    // find their typo in it.
    const bool known = argument == "--help" || argument == "-h" || argument == "--version";
    const std::string refused(known ? std::string_view(argv[2]) : argument);
    const std::string message = std::string("kvelt: ") + (known ? "unexpected argument" : "unknown option") + " '" +
                                refused + "'\nUsage: kvelt [--help | --version]\nTry 'kvelt --help' for more.\n";
    Print(message, err);
    return 2;
}

}  // namespace kvelt
