// A stand-in for MessageBoxA that prints what it was asked to show to stderr
// and returns at once, for tests of fatal paths run in child processes.
#pragma once

#include <windows.h>

int WINAPI recordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// Points module's import of user32!MessageBoxA at the recorder.
bool recordMessageBoxesOf(HMODULE module);
