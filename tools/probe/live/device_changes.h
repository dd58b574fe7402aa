// Learns that devices came or went without touching the open ones: the
// system's device-interface notifications (HID, keyboard and mouse
// interfaces, to a message-only window) wake it, and the probe's own
// DirectInput enumeration then tells whether what is attached differs from
// what the session's last setup listed. Idle, it costs nothing; under Wine
// an enumeration costs milliseconds of CPU per HID joystick, more the more
// devices the prefix has seen, too much to run on a timer.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>

#include <chrono>

#include "live/session.h"

// The class name of the window that receives the notifications.
extern const char kDeviceChangesWindowClass[];

class DeviceChanges {
public:
    DeviceChanges();
    ~DeviceChanges();
    DeviceChanges(const DeviceChanges&) = delete;
    DeviceChanges& operator=(const DeviceChanges&) = delete;

    // Called once per turn of a live loop: takes the notifications that
    // arrived and answers whether the session should be set up afresh. After
    // a notification, DirectInput is asked at most every 250 ms, for up to
    // 2 s, until what it lists differs from the last setup's listing, or a
    // watched device's reads fail (it may have come back under the same
    // name and instance, its old handle dead). While a watched device's
    // reads fail, DirectInput is also asked without a notification, 1 s
    // after they started failing, then after 2, 4, 8 and every 16 s.
    bool due(const LiveSession& session, bool watchedFailing);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool listingDiffers(const LiveSession& session);

    HWND window_ = nullptr;
    HDEVNOTIFY notifications_[3] = {};
    IDirectInputA* directInput_ = nullptr;
    bool notified_ = false;
    bool pending_ = false;
    std::chrono::steady_clock::time_point pendingSince_, nextCheck_, nextFailingCheck_;
    std::chrono::seconds failingCheckPeriod_{0};  // 0 while no watched read fails
};
