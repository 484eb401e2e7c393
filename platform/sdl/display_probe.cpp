// SPDX-License-Identifier: MIT
#include "platform/sdl/display_probe.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#endif

namespace kvelt::sdl {

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

// These builds record no places, so a probe never reports an answer here.
DisplayProbe DisplayProbe::FromEnvironment() { return {}; }
bool DisplayProbe::Answers() const { return false; }

#else

namespace {

using Place = DisplayProbe::Place;

// A variable set to an empty value counts as unset, so FromEnvironment passes over it.
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Whether SDL_VIDEODRIVER, where set, lets SDL try `driver`.
bool DriverAllowed(std::string_view driver) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || chosen[0] == '\0') {
        return true;
    }
    const std::string_view list(chosen);
    // Walks the comma-separated names and compares each one whole, without trimming spaces. For
    // "wayland,x11" the first pass compares characters 0 to 6, the second starts at 8, and min
    // turns the missing comma into the end of the list, 11.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        if (list.substr(at, end - at) == driver) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

void AddWayland(std::vector<Place>& places) {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (display == nullptr || display[0] == '\0') {
        return;
    }
    Place place{Place::Kind::Wayland, {}, {}, 0};
    // An absolute WAYLAND_DISPLAY is the socket's path as it stands. A bare name needs an absolute
    // XDG_RUNTIME_DIR: "wayland-0" under "/run/user/1000" becomes "/run/user/1000/wayland-0". With
    // neither, no place is added.
    if (display[0] == '/') {
        place.path = display;
    } else if (runtime != nullptr && runtime[0] == '/') {
        place.path = std::string(runtime) + "/" + display;
    } else {
        return;
    }
    places.push_back(place);
}

// DISPLAY as Xlib reads it: [tcp/][host]:number[.screen]. A local display
// is its abstract socket, then the one in /tmp/.X11-unix.
void AddX11(std::vector<Place>& places) {
    const char* value = std::getenv("DISPLAY");
    if (value == nullptr) {
        return;
    }
    std::string_view display(value);
    if (display.starts_with("tcp/")) {
        display.remove_prefix(4);
    }
    // The last colon divides host from number, so a host that itself contains colons stays in one
    // piece.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos || display.starts_with('/')) {
        return;
    }
    const std::string host(display.substr(0, colon));
    std::string_view rest = display.substr(colon + 1);
    int number = 0;
    std::size_t digits = 0;
    // The bound on number stops the loop before the int can overflow: the largest value it can
    // leave is 999999. Whatever follows the digits, such as the screen in ":1.0", is ignored.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && number < 100000) {
        number = number * 10 + (rest[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return;
    }
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        // The leading "@" marks an abstract name for ConnectLocal, which swaps it for a zero byte.
        places.push_back({Place::Kind::X11, {}, "@" + path, 0});
        places.push_back({Place::Kind::X11, {}, path, 0});
    } else {
        // X11 over TCP listens at 6000 plus the display number, so "host:1.0" gives port 6001.
        places.push_back({Place::Kind::X11, host, {}, 6000 + number});
    }
}

// Returns a connected descriptor that the caller must close, or -1.
int ConnectLocal(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, which leaves room for the terminating zero that a file path
    // needs.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // An abstract name is exactly as long as the length says, so it must not count a trailing
    // zero; a file path counts its terminator, already there from the zeroed struct.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (path.starts_with('@')) {
        address.sun_path[0] = '\0';
    } else {
        ++length;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ConnectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in turn and stops at the first that connects; a failed one
    // resets fd to -1 so that the loop goes on.
    for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// The first message a client sends. X11: byte order, protocol 11.0, no
// authorisation, to which the server answers with a set-up reply (a
// refusal is an answer too). Wayland: wl_display.sync, new id 2, which the
// compositor answers with the callback's done.
std::array<std::uint8_t, 12> Greeting(Place::Kind kind) {
    std::array<std::uint8_t, 12> bytes{};
    if (kind == Place::Kind::X11) {
        bytes = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    } else {
        // Object 1 is wl_display. The second word holds the message's size, 12 bytes, in its upper
        // half and opcode 0 in its lower. Wayland words travel in the host's byte order, hence the
        // plain copy.
        const std::uint32_t words[3] = {1, (12u << 16) | 0u, 2};
        std::memcpy(bytes.data(), words, sizeof words);
    }
    return bytes;
}

}  // namespace

// Wayland places go in ahead of X11 ones, and Answers tries them in that order.
DisplayProbe DisplayProbe::FromEnvironment() {
    DisplayProbe probe;
    if (Named("WAYLAND_DISPLAY") && DriverAllowed("wayland")) {
        AddWayland(probe.places_);
    }
    if (Named("DISPLAY") && DriverAllowed("x11")) {
        AddX11(probe.places_);
    }
    return probe;
}

// Only a failed connection moves on to the next place. The first that connects settles the result,
// even if it then stays mute and a later one would have replied.
bool DisplayProbe::Answers() const {
    for (const Place& place : places_) {
        const int fd = place.host.empty() ? ConnectLocal(place.path) : ConnectTcp(place.host, place.port);
        if (fd < 0) {
            continue;
        }
        const auto greeting = Greeting(place.kind);
        // MSG_NOSIGNAL turns a peer that has already hung up into a failed send; otherwise SIGPIPE
        // could end the process.
        bool answered = ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(greeting.size());
        if (answered) {
            std::uint8_t byte = 0;
            ssize_t got = 0;
            do {
                got = ::recv(fd, &byte, 1, 0);
            } while (got < 0 && errno == EINTR);
            // One byte is proof enough; 0 means the peer closed without replying.
            answered = got == 1;
        }
        ::close(fd);
        // SDL starts on the first display that takes a connection.
        return answered;
    }
    // Reached when no place was recorded or none took a connection.
    return false;
}

#endif

}  // namespace kvelt::sdl
