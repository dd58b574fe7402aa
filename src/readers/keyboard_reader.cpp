#include "devices/status.h"
#include "readers/device_state.h"
#include "readers/key_map.h"

namespace {
constexpr DWORD kKeyStateSize = 256;
}

// Only the 1s are stored: a caller that wants the keys down now passes a
// zero-filled array each time.
extern "C" InputStatus __cdecl getKeyboardState(int32_t index, uint8_t* keys) {
    if (keys == nullptr) {
        return kInputInvalidParam;
    }
    InputStatus status;
    IDirectInputDeviceA* device = deviceToRead(kKeyboards, index, -1, status);
    if (device == nullptr) {
        return status;
    }
    BYTE state[kKeyStateSize];
    HRESULT hr = readDeviceState(device, kKeyStateSize, state);
    if (FAILED(hr)) {
        return translateDirectInputError(hr);
    }
    for (int i = 0; i < kKeyCount; ++i) {
        if (isDown(state[kKeyMap[i]])) {
            keys[i] = 1;
        }
    }
    return 0;
}
