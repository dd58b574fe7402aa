#include "devices/device_enumeration.h"

#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

static_assert(sizeof(DIDEVCAPS) == 44, "DIDEVCAPS as DirectInput 5 and later define it");

// The name comes first, before anything can fail: a device that is then not
// counted leaves its name in the entry until the next counted device
// overwrites it.
IDirectInputDeviceA* nameEntryAndCreate(LPCDIDEVICEINSTANCEA instance, DeviceInfo& entry) {
    __builtin_memcpy(entry.productName, instance->tszProductName, kProductNameSize);
    IDirectInputDeviceA* device = nullptr;
    if (FAILED(gDirectInput->CreateDevice(instance->guidInstance, &device, nullptr))) {
        return nullptr;
    }
    return device;
}

BOOL storeGuidAndCount(LPCDIDEVICEINSTANCEA instance, DeviceInfo& entry, int32_t& count,
                int32_t capacity) {
    entry.instanceGuid = instance->guidInstance;
    count += 1;
    return count == capacity ? DIENUM_STOP : DIENUM_CONTINUE;
}

HRESULT readCaps(IDirectInputDeviceA* device, DIDEVCAPS& caps) {
    caps = DIDEVCAPS{};
    caps.dwSize = sizeof(DIDEVCAPS);
    return device->GetCapabilities(&caps);
}

// Keyboards and mice: capabilities come through the interface CreateDevice
// returned, and a device whose capabilities cannot be read is still recorded.
// A keyboard's only number is its key count.
BOOL enumPlainDevice(LPCDIDEVICEINSTANCEA instance, DeviceInfo* table, int32_t& count,
                     int32_t capacity, bool writesAxes) {
    if (count >= capacity) {
        return DIENUM_STOP;
    }
    DeviceInfo& entry = table[count];
    IDirectInputDeviceA* device = nameEntryAndCreate(instance, entry);
    if (device == nullptr) {
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps;
    if (SUCCEEDED(readCaps(device, caps))) {
        if (writesAxes) {
            entry.axes = static_cast<int32_t>(caps.dwAxes);
        }
        entry.buttons = static_cast<int32_t>(caps.dwButtons);
    }
    BOOL next = storeGuidAndCount(instance, entry, count, capacity);
    device->Release();
    return next;
}

}  // namespace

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

// A callback that comes again after it answered DIENUM_STOP finds its table
// full and writes nothing.
BOOL CALLBACK enumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    if (gJoystickCount >= kMaxJoysticks) {
        return DIENUM_STOP;
    }
    DeviceInfo& entry = gJoystickInfo[gJoystickCount];
    IDirectInputDeviceA* created = nameEntryAndCreate(instance, entry);
    if (created == nullptr) {
        return DIENUM_CONTINUE;
    }
    IDirectInputDevice2A* device = nullptr;
    HRESULT hr = created->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device));
    // On success the second interface keeps the device alive.
    created->Release();
    if (FAILED(hr)) {
        return DIENUM_CONTINUE;
    }
    // A joystick without capabilities is still recorded.
    queryJoystickCaps(device, &entry.axes, &entry.buttons, &entry.povs);
    BOOL next = storeGuidAndCount(instance, entry, gJoystickCount, kMaxJoysticks);
    device->Release();
    return next;
}

BOOL CALLBACK enumKeyboardCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return enumPlainDevice(instance, gKeyboardInfo, gKeyboardCount, kMaxKeyboards, false);
}

BOOL CALLBACK enumMouseCallback(LPCDIDEVICEINSTANCEA instance, LPVOID) {
    return enumPlainDevice(instance, gMouseInfo, gMouseCount, kMaxMice, true);
}
