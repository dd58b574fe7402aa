#include "live/device_changes.h"

#include <dbt.h>
#include <initguid.h>
// Must follow initguid.h, which makes them define the interface classes.
#include <hidclass.h>
#include <ntddkbd.h>
#include <ntddmou.h>

#include <algorithm>
#include <string>
#include <vector>

const char kDeviceChangesWindowClass[] = "voveved-probe device changes";

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kFirstCheckAfter(100), kCheckPeriod(250);
constexpr std::chrono::seconds kCheckFor(2), kUnpromptedCheckPeriod(5);
constexpr std::chrono::seconds kFailingCheckFirst(1), kFailingCheckLongest(16);

}  // namespace

DeviceChanges::DeviceChanges() : wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Started in the body, when the members the thread uses have been initialised.
    thread_ = std::thread([this, ready] { run(ready); });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

DeviceChanges::~DeviceChanges() {
    // Set before the event, so that the woken thread sees it and leaves its loop. The event is
    // closed after the join because the thread waits on it until then.
    stop_ = true;
    SetEvent(wake_);
    thread_.join();
    CloseHandle(wake_);
}

LRESULT CALLBACK DeviceChanges::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    // Runs on the thread that created the window, while that thread fetches messages, which is why
    // notified_ needs no atomic.
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        // The window's user data holds the object that created it.
        auto* self = reinterpret_cast<DeviceChanges*>(  // NOLINT(performance-no-int-to-ptr)
            GetWindowLongPtrA(window, GWLP_USERDATA));
        // Messages that arrive while the window is being created find no user data yet.
        if (self != nullptr) {
            self->notified_ = self->pending_ = true;
        }
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

AttachedNames DeviceChanges::enumerate(IDirectInputA* directInput) {
    AttachedNames names = listAttached(directInput);
    for (int k = 0; k < kDeviceKinds; ++k) attachedCounts_[k] = names[k].size();
    return names;
}

bool DeviceChanges::listingDiffers(IDirectInputA* directInput) {
    if (directInput == nullptr) {
        return true;
    }
    AttachedNames attached = enumerate(directInput);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int k = 0; k < kDeviceKinds; ++k) {
        const std::vector<std::string>& names = attached[k];
        // With room for all, a device not kept is gone or can be kept now.
        if (names.size() <= kKindCapacity[k]) {
            if (names != listed_[k] || !unkept_[k].empty()) return true;
            continue;
        }
        if (listed_[k].size() < kKindCapacity[k]) return true;
        // Each device followed, kept or not, must be attached still.
        std::vector<std::string> followed = listed_[k];
        followed.insert(followed.end(), unkept_[k].begin(), unkept_[k].end());
        for (const std::string& name : followed) {
            if (std::count(followed.begin(), followed.end(), name) >
                std::count(names.begin(), names.end(), name)) {
                return true;
            }
        }
    }
    return false;
}

bool DeviceChanges::due(const LiveSession& session, bool watchedFailing) {
    std::vector<std::string> unkept[kDeviceKinds];
    for (const WatchedDevice& device : session.devices) {
        if (device.present && !device.kept) {
            unkept[device.kind].push_back(
                std::string(device.info.name.bytes, device.info.name.length()));
        }
    }
    bool listingChanged = false;
    for (int k = 0; k < kDeviceKinds; ++k) {
        listingChanged = listingChanged || session.listed[k] != handedOver_[k] ||
                         unkept[k] != unkeptHandedOver_[k];
    }
    if (listingChanged) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int k = 0; k < kDeviceKinds; ++k) {
            listed_[k] = handedOver_[k] = session.listed[k];
            unkept_[k] = unkeptHandedOver_[k] = unkept[k];
        }
    }
    watchedFailing_ = watchedFailing;
    // Failing reads after a notification need no listing: at once, so that
    // no frame or line shows the unplugged device's failed reads for long.
    if (watchedFailing && pending_.exchange(false)) {
        return true;
    }
    if (watchedFailing != failingHandedOver_) {
        failingHandedOver_ = watchedFailing;
        SetEvent(wake_);
    }
    return due_.exchange(false);
}

void DeviceChanges::run(HANDLE ready) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kDeviceChangesWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    HWND window = CreateWindowA(kDeviceChangesWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    HDEVNOTIFY notifications[3] = {};
    if (window != nullptr) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const GUID* classes[] = {&GUID_DEVINTERFACE_HID, &GUID_DEVINTERFACE_KEYBOARD,
                                 &GUID_DEVINTERFACE_MOUSE};
        for (int i = 0; i < 3; ++i) {
            DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = *classes[i];
            notifications[i] =
                RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
    }
    IDirectInputA* directInput = nullptr;
    if (FAILED(DirectInputCreateA(instance, DIRECTINPUT_VERSION, &directInput, nullptr))) {
        directInput = nullptr;
    }
    if (directInput != nullptr) {
        enumerate(directInput);
    }
    SetEvent(ready);

    Clock::time_point now = Clock::now();
    Clock::time_point pendingSince, nextCheck, nextFailingCheck;
    Clock::time_point nextUnpromptedCheck = now + kUnpromptedCheckPeriod;
    std::chrono::seconds failingCheckPeriod{0};  // 0 while no watched read fails
    auto check = [&](bool watchedFailing) {
        nextUnpromptedCheck = now + kUnpromptedCheckPeriod;
        if (watchedFailing || listingDiffers(directInput)) {
            due_ = true;
            return true;
        }
        return false;
    };
    while (!stop_) {
        Clock::time_point wakeAt = nextUnpromptedCheck;
        if (pending_) wakeAt = std::min(wakeAt, nextCheck);
        if (failingCheckPeriod.count() != 0) wakeAt = std::min(wakeAt, nextFailingCheck);
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
        MsgWaitForMultipleObjects(1, &wake_, FALSE, wait > 0 ? DWORD(wait) : 0, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        now = Clock::now();
        if (notified_) {
            notified_ = false;
            pendingSince = now;
            nextCheck = now + kFirstCheckAfter;
        }
        bool watchedFailing = watchedFailing_;
        if (pending_ && now >= nextCheck) {
            nextCheck = now + kCheckPeriod;
            if (check(watchedFailing) || now - pendingSince >= kCheckFor) pending_ = false;
            continue;
        }
        // A notification can be missed (Wine's listener starts a moment after
        // the registration): failing reads are checked against DirectInput
        // too, 1 s after they started failing and then ever less often.
        if (!watchedFailing) {
            failingCheckPeriod = std::chrono::seconds(0);
        } else if (failingCheckPeriod.count() == 0) {
            failingCheckPeriod = kFailingCheckFirst;
            nextFailingCheck = now + failingCheckPeriod;
        } else if (!pending_ && now >= nextFailingCheck) {
            failingCheckPeriod =
                std::min<std::chrono::seconds>(2 * failingCheckPeriod, kFailingCheckLongest);
            nextFailingCheck = now + failingCheckPeriod;
            // Only the listing tells whether the failing device came back.
            if (listingDiffers(directInput)) due_ = true;
            nextUnpromptedCheck = now + kUnpromptedCheckPeriod;
            continue;
        }
        if (now >= nextUnpromptedCheck) {
            check(false);
        }
    }

    for (HDEVNOTIFY notification : notifications) {
        if (notification != nullptr) {
            UnregisterDeviceNotification(notification);
        }
    }
    if (window != nullptr) {
        DestroyWindow(window);
    }
    if (directInput != nullptr) {
        directInput->Release();
    }
}
