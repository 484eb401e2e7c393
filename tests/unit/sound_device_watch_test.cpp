// SPDX-License-Identifier: MIT
// The sound thread's device watch notices a sound server's socket where the
// environment says the server listens, and nothing else.
#include "platform/sdl/sound_device_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Makes a listening-free Unix socket file at `path`, as a server's bind does.
void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the address first ends the path below with a null, since string::copy writes none;
    // the strict ASSERT_LT leaves room for it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Holds an environment variable at a value, or unset, for one scope, then restores what was there,
// keeping unset apart from empty. It stores the name's pointer, not a copy, so the name must
// outlive the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string because setenv and unsetenv may invalidate the pointer getenv
            // returned.
            old_ = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct Case {
    const char* what;
    const char* remote;   // PIPEWIRE_REMOTE: null for unset; "@" stands for the other folder
    const char* created;  // where the socket is made: "runtime/NAME" or "other/NAME"
    bool noticed;
};

TEST(DeviceWatch, NoticesTheSocketWhereThePipeWireServerListens) {
    const Case cases[] = {
        {"the default socket in the runtime folder", nullptr, "runtime/pipewire-0", true},
        {"a named socket in the runtime folder", "pipewire-test", "runtime/pipewire-test", true},
        {"a socket of another name", "pipewire-test", "runtime/pipewire-0", false},
        {"a socket at a path of its own", "@/server", "other/server", true},
        {"the default name beside a path of its own", "@/server", "runtime/pipewire-0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id keeps parallel runs apart, and clearing the folder first removes what an
        // earlier case left if it stopped at a failed ASSERT.
        const fs::path base = fs::temp_directory_path() / ("kvelt-watch-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "runtime");
        fs::create_directories(base / "other");
        std::optional<std::string> remote;
        if (c.remote != nullptr) {
            // "@/server" becomes the base folder plus "/other/server", the same file that
            // "other/server" names in the created column.
            remote = c.remote[0] == '@' ? (base / "other").string() + (c.remote + 1) : c.remote;
        }
        // Both variables are set before the watch is made. Locals go in reverse order, so the
        // watch is destroyed before the environment is restored, even when an ASSERT returns
        // early.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", (base / "runtime").string());
        const ScopedEnv pipewire("PIPEWIRE_REMOTE", remote);

        kvelt::sdl::DeviceWatch watch;
        ASSERT_TRUE(watch.Watching());
        // Asked once before the socket exists, so a later true can only come from the socket.
        EXPECT_FALSE(watch.Appeared()) << "nothing has come yet";
        MakeSocket(base / c.created);
        EXPECT_EQ(watch.Appeared(), c.noticed) << "after " << c.created << " appeared";
        fs::remove_all(base);
    }
}

}  // namespace
