// The state read every reader shares.
#pragma once

#include "devices/device_registry.h"

// The device open at index, to be read: null, with status set, when index is
// not below the kind's count (kInputNoDevice) or its slot is empty
// (emptySlot, which differs by kind).
template <typename Device>
inline Device* deviceToRead(const DeviceKindTable<Device>& kind, int32_t index,
                            InputStatus emptySlot, InputStatus& status) {
    if (!indexInRange(index, kind.count)) {
        status = kInputNoDevice;
        return nullptr;
    }
    Device* device = kind.slots[index];
    if (device == nullptr) {
        status = emptySlot;
    }
    return device;
}

// Reads the device's state record; after lost input it re-acquires once and
// reads again. Acquire's own result is not looked at: the second read decides.
inline HRESULT readDeviceState(IDirectInputDeviceA* device, DWORD size, void* state) {
    HRESULT hr = device->GetDeviceState(size, state);
    if (hr == DIERR_INPUTLOST) {
        device->Acquire();
        hr = device->GetDeviceState(size, state);
    }
    return hr;
}

inline uint8_t isDown(BYTE state) {
    return (state & 0x80) != 0 ? 1 : 0;
}
