// SPDX-License-Identifier: MIT
// A window program's streams on Windows. Started from Explorer it has no
// standard handles; started from a Command Prompt or PowerShell it has
// none either unless they were redirected, since Windows hands console
// handles only to console programs.
#include "app/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace kvelt {
namespace {

// Whether stderr reaches a file, a pipe or a console.
bool errorsReachSomeone = false;

// A handle leads somewhere if it is a file, a pipe or a console. Windows 7
// gave window programs the console's pseudo-handles even so; no file type
// answers for them.
bool Leads(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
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

void ReachConsole() {
    static bool reached = false;
    if (reached) {
        return;
    }
    reached = true;
    const bool out = Leads(STD_OUTPUT_HANDLE);
    const bool err = Leads(STD_ERROR_HANDLE);
    errorsReachSomeone = err;
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!out) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!err) {
        errorsReachSomeone = std::freopen("CONOUT$", "w", stderr) != nullptr;
    }
}

void ReportStartUpError(const std::string& line) {
    ReachConsole();
    if (errorsReachSomeone) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    // No MB_SETFOREGROUND: a box from a program the player just started
    // comes to the front as its window would; one from a program started
    // some other way must not take the focus from what the player is doing.
    MessageBoxW(nullptr, Wide(line).c_str(), L"Kvelt", MB_OK | MB_ICONERROR);
}

}  // namespace kvelt
