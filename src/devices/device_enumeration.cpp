#include "devices/device_enumeration.h"

#include "devices/device_registry.h"

namespace {

static_assert(sizeof(DIDEVCAPS) == 44, "DIDEVCAPS as DirectInput 5 and later define it");

// Records the device in the kind's next entry. Capabilities are read through
// the interface the kind keeps, and writeCaps takes the kind's numbers from
// them; a device whose capabilities cannot be read is recorded all the same,
// with those numbers as the entry held them. A callback that comes again
// after it answered DIENUM_STOP finds the table full and writes nothing.
template <typename Device, typename WriteCaps>
BOOL recordDevice(const DeviceKindTable<Device>& kind, LPCDIDEVICEINSTANCEA instance,
                  WriteCaps writeCaps) {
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
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(DIDEVCAPS);
    if (SUCCEEDED(device->GetCapabilities(&caps))) {
        writeCaps(caps, entry);
    }
    entry.instanceGuid = instance->guidInstance;
    kind.count += 1;
    device->Release();
    return kind.count == kind.capacity ? DIENUM_STOP : DIENUM_CONTINUE;
}

}  // namespace

BOOL CALLBACK enumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kJoysticks, instance, [](const DIDEVCAPS& caps, DeviceInfo& entry) {
        entry.axes = static_cast<int32_t>(caps.dwAxes);
        entry.buttons = static_cast<int32_t>(caps.dwButtons);
        entry.povs = static_cast<int32_t>(caps.dwPOVs);
    });
}

// A keyboard's only number is its key count.
BOOL CALLBACK enumKeyboardCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kKeyboards, instance, [](const DIDEVCAPS& caps, DeviceInfo& entry) {
        entry.buttons = static_cast<int32_t>(caps.dwButtons);
    });
}

BOOL CALLBACK enumMouseCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return recordDevice(kMice, instance, [](const DIDEVCAPS& caps, DeviceInfo& entry) {
        entry.axes = static_cast<int32_t>(caps.dwAxes);
        entry.buttons = static_cast<int32_t>(caps.dwButtons);
    });
}
