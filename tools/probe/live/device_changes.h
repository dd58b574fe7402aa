// Learns that devices came or went without touching the open ones, on a
// thread of its own so that neither the reads nor the system wait on it:
// the system's device-interface notifications (HID, keyboard and mouse
// interfaces, to a message-only window) wake it, and the probe's own
// DirectInput enumeration then tells whether what is attached differs from
// what the session's last setup listed. Wine drops a notification whose
// window does not answer within 2 s, and on a busy machine DirectInput may
// list a device later than the 2 s of checks after its notification: the
// listing is also checked every 5 s without one. Under Wine an enumeration
// costs milliseconds of CPU per HID joystick, more the more devices the
// prefix has seen, which is why it does not run more often.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/attached_devices.h"
#include "live/session.h"

// The class name of the window that receives the notifications.
extern const char kDeviceChangesWindowClass[];

class DeviceChanges {
public:
    DeviceChanges();  // returns once the window is there
    ~DeviceChanges();
    DeviceChanges(const DeviceChanges&) = delete;
    DeviceChanges& operator=(const DeviceChanges&) = delete;

    // Called once per turn of a live loop, on its thread: hands over the
    // session's listing and whether a watched device's reads fail, and
    // answers whether the session should be set up afresh. After a
    // notification, failing reads of a watched device make it due at once;
    // otherwise DirectInput is asked 100 ms later and then at most every 250 ms, for up to 2 s,
    // until what it lists differs from the last setup's listing, or a watched device's reads fail
    // (it may have come back under the same name and instance, its old handle dead). While a
    // watched device's reads fail, DirectInput is also asked without a notification, 1 s after they
    // started failing, then after 2, 4, 8 and every 16 s. And it is asked 5 s after its last check,
    // whatever happened.
    // Beyond what the library keeps of a kind, nothing is due while every
    // device followed, kept or not, is still listed and the library has no
    // place free: a setup then could only trade a device followed for one not.
    bool due(const LiveSession& session, bool watchedFailing);
    // How many of the kind DirectInput listed at the last enumeration, the
    // first made before the constructor returned.
    size_t attachedCount(int kind) const { return attachedCounts_[kind]; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void run(HANDLE ready);
    bool listingDiffers(IDirectInputA* directInput);
    AttachedNames enumerate(IDirectInputA* directInput);

    // Shared between the live loop's thread and the thread below.
    std::mutex mutex_;
    std::vector<std::string> listed_[kDeviceKinds];
    // Watched devices that are plugged but not kept: gone from the listing,
    // they are unplugged, which a setup reports.
    std::vector<std::string> unkept_[kDeviceKinds];
    std::atomic<size_t> attachedCounts_[kDeviceKinds] = {};
    std::atomic<bool> watchedFailing_{false}, due_{false}, stop_{false};
    std::atomic<bool> pending_{false};  // a notification's checks go on
    HANDLE wake_;
    // The live loop's own: what it handed over last.
    std::vector<std::string> handedOver_[kDeviceKinds], unkeptHandedOver_[kDeviceKinds];
    bool failingHandedOver_ = false;
    // The thread's own.
    bool notified_ = false;
    std::thread thread_;
};
