// The shipped DLL, loaded the way the host loads it. Each load after an
// unload gives a library with all state as at load.
#pragma once

#include <windows.h>

#include "voveved.h"

struct VovevedLibrary {
    HMODULE module = nullptr;

    decltype(&::inputSystemSetup) inputSystemSetup = nullptr;
    decltype(&::getJoyInfo) getJoyInfo = nullptr;
    decltype(&::getKeyInfo) getKeyInfo = nullptr;
    decltype(&::getMouseInfo) getMouseInfo = nullptr;
    decltype(&::openDevice) openDevice = nullptr;
    decltype(&::closeObject) closeObject = nullptr;
    decltype(&::closeAllDevice) closeAllDevice = nullptr;
    decltype(&::getKeyboardState) getKeyboardState = nullptr;
    decltype(&::getMouseStateBothMode) getMouseStateBothMode = nullptr;
    decltype(&::getMouseState) getMouseState = nullptr;
    decltype(&::getCursorPosition) getCursorPosition = nullptr;
    decltype(&::getJoystickState) getJoystickState = nullptr;
    decltype(&::SetRIZOModule) SetRIZOModule = nullptr;
    decltype(&::SetQZRTTLSIndex) SetQZRTTLSIndex = nullptr;

    // Loads voveved.dll from beside the test program; false if it is missing
    // or lacks an export.
    bool load(const char* path = "voveved.dll");
    // Frees the library; false if it stayed loaded.
    bool unload();
};
