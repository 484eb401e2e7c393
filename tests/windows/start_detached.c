// SPDX-License-Identifier: MIT
// Test tool, run under Wine on a console: starts the command line that
// follows as Windows starts a window program from a Command Prompt, with
// no standard handles and not attached to the console, waits for it and
// exits with its exit code. Wine's own cmd attaches a window program to
// its console and hands it the console's handles, which Windows does not.
//   start_detached.exe PROGRAM [ARGUMENT...]
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    (void)argv;
    if (argc < 2) {
        fprintf(stderr, "usage: start_detached PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // The rest of this program's own command line, quoted as it was given.
    const wchar_t* line = GetCommandLineW();
    const int quoted = line[0] == L'"';
    line = quoted ? wcschr(line + 1, L'"') + 1 : line + wcscspn(line, L" \t");
    line += wcsspn(line, L" \t");
    wchar_t command[32768];
    wcsncpy(command, line, sizeof command / sizeof command[0] - 1);
    command[sizeof command / sizeof command[0] - 1] = L'\0';

    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "start_detached: cannot start %ls: error %lu\n", command, GetLastError());
        return 127;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}
