// SPDX-License-Identifier: MIT
// Reading wave files for the sound thread, and the host's form of a path.
#include "platform/shared/sound_wave.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>

#include <filesystem>
#else
#include <unistd.h>
#endif

namespace kvelt {

namespace {

#ifdef _WIN32
using FileInfo = struct _stat64;

// The path comes as UTF-8. Its wide form names any folder, "Jörg" included,
// where the narrow one would be read in the ANSI code page. Windows keeps
// no pipes among the files, so there is nothing to open without blocking.
int OpenForReading(const std::string& utf8Path) {
    const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int InfoOf(int fd, FileInfo& info) { return ::_fstat64(fd, &info); }
bool IsRegular(const FileInfo& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
std::int64_t ModifiedNanos(const FileInfo& info) { return static_cast<std::int64_t>(info.st_mtime) * 1'000'000'000; }
long ReadSome(int fd, std::uint8_t* into, std::size_t size) {
    return ::_read(fd, into, static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30)));
}
void Close(int fd) { ::_close(fd); }
#else
using FileInfo = struct stat;

// O_NONBLOCK: a pipe or a device renamed over the effect opens at once
// (and is then refused) instead of waiting for a writer.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }
int InfoOf(int fd, FileInfo& info) { return ::fstat(fd, &info); }
bool IsRegular(const FileInfo& info) { return S_ISREG(info.st_mode); }
std::int64_t ModifiedNanos(const FileInfo& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}
long ReadSome(int fd, std::uint8_t* into, std::size_t size) { return static_cast<long>(::read(fd, into, size)); }
void Close(int fd) { ::close(fd); }
#endif

// Closes the descriptor on every way out, exceptions included.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            Close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

FileStamp StampOf(const FileInfo& info) {
    return FileStamp{static_cast<std::uint64_t>(info.st_size), ModifiedNanos(info), true};
}

// Reads up to `bytes.size()` bytes; a file that shrank since fstat leaves
// fewer, which the decoder then finds truncated.
void ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long got = ReadSome(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
}

}  // namespace

WaveFile ReadWaveFile(const std::string& hostPath, const FileStamp* failedBefore) {
    WaveFile file;
    const Descriptor fd(OpenForReading(hostPath));
    FileInfo info{};
    if (fd.get() < 0 || InfoOf(fd.get(), info) != 0) {
        return file;
    }
    file.stamp = StampOf(info);
    if ((failedBefore != nullptr && *failedBefore == file.stamp) || !IsRegular(info) || file.stamp.size == 0 || file.stamp.size > kMaxWaveFileBytes) {
        return file;
    }
    file.bytes.resize(static_cast<std::size_t>(file.stamp.size));
    ReadAll(fd.get(), file.bytes);
    return file;
}

std::string HostPath(std::string_view folder, std::string_view joined) {
    std::string path(joined);
    const std::size_t keep = joined.starts_with(folder) ? folder.size() : 0;
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(keep), path.end(), '\\', '/');
    return path;
}

}  // namespace kvelt
