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
constexpr std::chrono::milliseconds kCheckPeriod(250);
constexpr std::chrono::seconds kCheckFor(2);
constexpr std::chrono::seconds kFailingCheckFirst(1), kFailingCheckLongest(16);

struct KindEnumeration {
    DWORD type;
    size_t limit;  // the most the library keeps of the kind
};
const KindEnumeration kEnumerations[kDeviceKinds] = {{DIDEVTYPE_JOYSTICK, kMaxJoysticks},
                                                     {DIDEVTYPE_KEYBOARD, kMaxKeyboards},
                                                     {DIDEVTYPE_MOUSE, kMaxMice}};

BOOL CALLBACK collectName(const DIDEVICEINSTANCEA* device, void* context) {
    // The library keeps the first 80 bytes of the name.
    const char* name = device->tszProductName;
    static_cast<std::vector<std::string>*>(context)->push_back(
        std::string(name, strnlen(name, kProductNameSize)));
    return DIENUM_CONTINUE;
}

}  // namespace

DeviceChanges::DeviceChanges() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kDeviceChangesWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly once registered
    window_ = CreateWindowA(kDeviceChangesWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            instance, nullptr);
    if (window_ != nullptr) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const GUID* classes[] = {&GUID_DEVINTERFACE_HID, &GUID_DEVINTERFACE_KEYBOARD,
                                 &GUID_DEVINTERFACE_MOUSE};
        for (int i = 0; i < 3; ++i) {
            DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
            filter.dbcc_size = sizeof filter;
            filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            filter.dbcc_classguid = *classes[i];
            notifications_[i] =
                RegisterDeviceNotificationA(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        }
    }
    if (FAILED(DirectInputCreateA(instance, DIRECTINPUT_VERSION, &directInput_, nullptr))) {
        directInput_ = nullptr;
    }
}

DeviceChanges::~DeviceChanges() {
    for (HDEVNOTIFY notification : notifications_) {
        if (notification != nullptr) {
            UnregisterDeviceNotification(notification);
        }
    }
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    if (directInput_ != nullptr) {
        directInput_->Release();
    }
}

LRESULT CALLBACK DeviceChanges::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_DEVICECHANGE &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        // The window's user data holds the object that created it.
        auto* self = reinterpret_cast<DeviceChanges*>(  // NOLINT(performance-no-int-to-ptr)
            GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self != nullptr) {
            self->notified_ = true;
        }
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool DeviceChanges::listingDiffers(const LiveSession& session) {
    if (directInput_ == nullptr) {
        return true;
    }
    for (int k = 0; k < kDeviceKinds; ++k) {
        std::vector<std::string> names;
        directInput_->EnumDevices(kEnumerations[k].type, collectName, &names, DIEDFL_ATTACHEDONLY);
        if (names.size() > kEnumerations[k].limit) {
            names.resize(kEnumerations[k].limit);
        }
        if (names != session.listed[k]) {
            return true;
        }
    }
    return false;
}

bool DeviceChanges::due(const LiveSession& session, bool watchedFailing) {
    MSG message;
    while (window_ != nullptr && PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    Clock::time_point now = Clock::now();
    if (notified_) {
        notified_ = false;
        pending_ = true;
        pendingSince_ = nextCheck_ = now;
    }
    if (pending_ && now >= nextCheck_) {
        nextCheck_ = now + kCheckPeriod;
        if (watchedFailing || listingDiffers(session)) {
            pending_ = false;
            return true;
        }
        pending_ = now - pendingSince_ < kCheckFor;
        return false;
    }
    // A notification can be missed (Wine's listener starts a moment after
    // the registration): failing reads are checked against DirectInput too,
    // 1 s after they started failing and then ever less often, since an
    // enumeration can cost tens of milliseconds of CPU.
    if (!watchedFailing) {
        failingCheckPeriod_ = std::chrono::seconds(0);
        return false;
    }
    if (failingCheckPeriod_.count() == 0) {
        failingCheckPeriod_ = kFailingCheckFirst;
        nextFailingCheck_ = now + failingCheckPeriod_;
    }
    if (!pending_ && now >= nextFailingCheck_) {
        failingCheckPeriod_ =
            std::min<std::chrono::seconds>(2 * failingCheckPeriod_, kFailingCheckLongest);
        nextFailingCheck_ = now + failingCheckPeriod_;
        return listingDiffers(session);
    }
    return false;
}
