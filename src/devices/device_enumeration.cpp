#include "devices/device_enumeration.h"

#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

static_assert(sizeof(DIDEVCAPS) == 44, "DIDEVCAPS as DirectInput 5 and later define it");

HRESULT readCaps(IDirectInputDeviceA* device, DIDEVCAPS& caps) {
    caps = DIDEVCAPS{};
    caps.dwSize = sizeof(DIDEVCAPS);
    return device->GetCapabilities(&caps);
}

// Records the device in the kind's next entry; readNumbers takes the kind's
// numbers from the interface the kind keeps. A device whose capabilities
// cannot be read is recorded all the same, with those numbers as the entry
// held them. A callback that comes again after it answered DIENUM_STOP finds
// the table full and writes nothing.
template <typename Device, typename ReadNumbers>
BOOL recordDevice(const DeviceKindTable<Device>& kind, LPCDIDEVICEINSTANCEA instance,
                  ReadNumbers readNumbers) {
    if (kind.count >= kind.capacity) {
        return DIENUM_STOP;
    }
    DeviceInfo& entry = kind.info[kind.count];
    // The name comes first, before anything can fail: a device that is then
    // not counted leaves its name in the entry until the next counted device
    // overwrites it.
    __builtin_memcpy(entry.productName, instance->tszProductName, kProductNameSize);
    IDirectInputDeviceA* created = nullptr;
    if (FAILED(gDirectInput->CreateDevice(instance->guidInstance, &created, nullptr))) {
        return DIENUM_CONTINUE;
    }
    Device* device = nullptr;
    if (FAILED(keptInterface(created, device))) {
        return DIENUM_CONTINUE;
    }
    readNumbers(device, entry);
    entry.instanceGuid = instance->guidInstance;
    kind.count += 1;
    device->Release();
    return kind.count == kind.capacity ? DIENUM_STOP : DIENUM_CONTINUE;
}

}  // namespace

// Its own callers always pass a device; the null answer is the function's
// contract for any other.
InputStatus queryJoystickCaps(IDirectInputDevice2A* device, int32_t* axes, int32_t* buttons,
                              int32_t* povs) {
    if (device == nullptr) {
        return -1;
    }
    DIDEVCAPS caps;
    HRESULT hr = readCaps(device, caps);
    if (FAILED(hr)) {
        return translateDirectInputError(hr);
    }
    *axes = static_cast<int32_t>(caps.dwAxes);
    *buttons = static_cast<int32_t>(caps.dwButtons);
    *povs = static_cast<int32_t>(caps.dwPOVs);
    return 0;
}

BOOL CALLBACK enumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kJoysticks, instance, [](IDirectInputDevice2A* device, DeviceInfo& entry) {
        // A joystick whose capabilities cannot be read is counted all the
        // same, so the result decides nothing here.
        static_cast<void>(queryJoystickCaps(device, &entry.axes, &entry.buttons, &entry.povs));
    });
}

// A keyboard's only number is its key count.
BOOL CALLBACK enumKeyboardCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kKeyboards, instance, [](IDirectInputDeviceA* device, DeviceInfo& entry) {
        DIDEVCAPS caps;
        if (SUCCEEDED(readCaps(device, caps))) {
            entry.buttons = static_cast<int32_t>(caps.dwButtons);
        }
    });
}

BOOL CALLBACK enumMouseCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kMice, instance, [](IDirectInputDeviceA* device, DeviceInfo& entry) {
        DIDEVCAPS caps;
        if (SUCCEEDED(readCaps(device, caps))) {
            entry.axes = static_cast<int32_t>(caps.dwAxes);
            entry.buttons = static_cast<int32_t>(caps.dwButtons);
        }
    });
}
