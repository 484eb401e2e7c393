// SPDX-License-Identifier: MIT
// Test tool, run under Wine: prints the text of every visible top-level
// window whose title is the one given, and of each control inside it, one
// per line in UTF-8, so that a test reads what a dialog shows the player.
// Exits 1 when no such window is open.
//   window_text.exe TITLE
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static void Print(HWND window) {
    wchar_t text[1024];
    char utf8[4096];
    const int length = GetWindowTextW(window, text, sizeof text / sizeof text[0]);
    if (length <= 0) {
        return;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof utf8 - 1, NULL, NULL);
    utf8[bytes > 0 ? bytes : 0] = '\0';
    printf("%s\n", utf8);
}

static BOOL CALLBACK PrintChild(HWND child, LPARAM unused) {
    (void)unused;
    Print(child);
    return TRUE;
}

static const wchar_t* wanted;
static int found;

static BOOL CALLBACK PrintIfWanted(HWND window, LPARAM unused) {
    (void)unused;
    wchar_t title[256];
    if (IsWindowVisible(window) && GetWindowTextW(window, title, 256) > 0 && wcscmp(title, wanted) == 0) {
        found = 1;
        Print(window);
        EnumChildWindows(window, PrintChild, 0);
    }
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: window_text TITLE\n");
        return 2;
    }
    wanted = argv[1];
    EnumWindows(PrintIfWanted, 0);
    fflush(stdout);
    return found ? 0 : 1;
}
