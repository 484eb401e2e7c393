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
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Makes a listening-free Unix socket file at `path`, as a server's bind does.
void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size must be strictly less than the array so that a terminating null fits. The copy
    // below writes none itself and relies on the address having been zeroed.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket file. It stays on disk after the descriptor is closed, so
    // the caller has to delete it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Sets or unsets an environment variable for the length of a scope, then puts back what was there
// before, including its absence.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the setenv below may invalidate the pointer getenv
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
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    // Empty when the variable was not set, which makes the destructor unset it again.
    std::optional<std::string> old_;
};

struct Case {
    const char* what;
    const char* remote;   // PIPEWIRE_REMOTE: null for unset; "@" stands for the other folder
    const char* runtime;  // the runtime folder, made before the watch unless under "later/"
    const char* created;  // where the socket is made, with any folders on its way
    bool noticed;
};

TEST(DeviceWatch, NoticesASoundServersSocketWhereverItIsMade) {
    const Case cases[] = {
        {"the default socket in the runtime folder", nullptr, "runtime", "runtime/pipewire-0", true},
        {"a named socket in the runtime folder", "pipewire-test", "runtime", "runtime/pipewire-test", true},
        {"a socket of another name", "pipewire-test", "runtime", "runtime/pipewire-0", false},
        {"a socket at a path of its own", "@/server", "runtime", "other/server", true},
        {"the default name beside a path of its own", "@/server", "runtime", "runtime/pipewire-0", false},
        {"PulseAudio's socket in a folder made later", nullptr, "runtime", "runtime/pulse/native", true},
        {"a runtime folder made after the watch", nullptr, "later/run/user", "later/run/user/pipewire-0", true},
        {"PulseAudio in a runtime folder made after the watch", nullptr, "later/run/user",
         "later/run/user/pulse/native", true},
        {"a socket at a path whose folder is made later", "@/later/server", "runtime", "other/later/server", true},
        {"something else in a runtime folder made later", nullptr, "later/run/user", "later/run/user/bus", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        const fs::path base = fs::temp_directory_path() / ("kvelt-watch-" + std::to_string(::getpid()));
        fs::remove_all(base);
        if (!std::string_view(c.runtime).starts_with("later/")) {
            fs::create_directories(base / c.runtime);
        }
        fs::create_directories(base / "other");
        std::optional<std::string> remote;
        if (c.remote != nullptr) {
            // "@/later/server" becomes "other/later/server" under the base folder. With null,
            // remote stays empty and the variable is unset, so a value from the caller's
            // environment cannot affect the case.
            remote = c.remote[0] == '@' ? (base / "other").string() + (c.remote + 1) : c.remote;
        }
        // Both variables are set before the watch is made and, being declared first, are restored
        // only after it is destroyed.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", (base / c.runtime).string());
        const ScopedEnv pipewire("PIPEWIRE_REMOTE", remote);

        kvelt::sdl::DeviceWatch watch;
        ASSERT_TRUE(watch.Watching());
        EXPECT_FALSE(watch.Appeared()) << "nothing has come yet";
        // New folders and the socket are made between two Appeared calls, so a single call has to
        // find a socket several new levels down.
        fs::create_directories((base / c.created).parent_path());
        MakeSocket(base / c.created);
        EXPECT_EQ(watch.Appeared(), c.noticed) << "after " << c.created << " appeared";
        fs::remove_all(base);
    }
}

}  // namespace
