// The state read every reader shares.
#pragma once

#include "devices/dinput_boundary.h"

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
