// SPDX-License-Identifier: MIT
// A window program's streams on Windows. Started from Explorer it has no
// standard handles; started from a Command Prompt or PowerShell it has
// none either unless they were redirected, since Windows hands console
// handles only to console programs. The C runtime marks such a stdout or
// stderr as going nowhere for good; a stream of its own on the console is
// opened instead, which works on every C runtime (freopen on such a stream
// fails on some).
#include "app/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace kvelt {
namespace {

// A handle leads somewhere if it is a file, a pipe or a console. Windows 7
// gave window programs the console's pseudo-handles even so; no file type
// answers for them.
bool Leads(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A stream on the console this program is attached to; null without one.
std::FILE* ConsoleStream() {
    const HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w");
    if (stream == nullptr) {
        _close(fd);
    }
    return stream;
}

std::wstring Wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    }
    return wide;
}

}  // namespace

Console ReachConsole() {
    static bool reached = false;
    static Console console;
    if (reached) {
        return console;
    }
    reached = true;
    const bool out = Leads(STD_OUTPUT_HANDLE);
    const bool err = Leads(STD_ERROR_HANDLE);
    std::FILE* attached = nullptr;
    if (!(out && err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        attached = ConsoleStream();
    }
    console.out = out ? stdout : attached;
    console.err = err ? stderr : attached;
    return console;
}

void ReportStartUpError(const std::string& line) {
    const Console console = ReachConsole();
    if (console.err != nullptr) {
        std::fprintf(console.err, "%s\n", line.c_str());
        std::fflush(console.err);
        return;
    }
    // No MB_SETFOREGROUND: a box from a program the player just started
    // comes to the front as its window would; one from a program started
    // some other way must not take the focus from what the player is doing.
    MessageBoxW(nullptr, Wide(line).c_str(), L"Kvelt", MB_OK | MB_ICONERROR);
}

}  // namespace kvelt
