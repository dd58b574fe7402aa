// As the system tells the probe that a device interface came or went: the
// message to the window the live modes create for it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include "live/device_changes.h"

// The window, once a live mode has made it (waited for up to five seconds).
inline HWND deviceChangesWindow() {
    HWND window = nullptr;
    for (int i = 0; i < 500 && window == nullptr; ++i) {
        window = FindWindowExA(HWND_MESSAGE, nullptr, kDeviceChangesWindowClass, nullptr);
        if (window == nullptr) Sleep(10);
    }
    return window;
}

inline void notifyDeviceChange(WPARAM what) {
    HWND window = deviceChangesWindow();
    EXPECT_NE(window, nullptr) << "no window for device notifications";
    // Sent, as the system does: a device change cannot be posted.
    EXPECT_NE(SendMessageTimeoutA(window, WM_DEVICECHANGE, what, 0, SMTO_NORMAL, 5000, nullptr), 0);
}
