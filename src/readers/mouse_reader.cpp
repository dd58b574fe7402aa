#include "devices/status.h"
#include "readers/device_state.h"

namespace {
static_assert(sizeof(DIMOUSESTATE) == 16, "the c_dfDIMouse record");
}  // namespace

extern "C" {

// The mouse is read in both modes, so cursor mode also takes up the motion
// accumulated so far; the cursor is asked only after a good read.
InputStatus __cdecl getMouseStateBothMode(uint8_t mode, int32_t index, int32_t* position,
                                          uint8_t* buttons) {
    if (position == nullptr || buttons == nullptr) {
        return kInputInvalidParam;
    }
    InputStatus status;
    IDirectInputDeviceA* device = deviceToRead(kMice, index, -1, status);
    if (device == nullptr) {
        return status;
    }
    DIMOUSESTATE state;
    HRESULT hr = readDeviceState(device, sizeof state, &state);
    if (FAILED(hr)) {
        return translateDirectInputError(hr);
    }
    if (mode == kMouseModeCursor) {
        POINT cursor;
        if (!GetCursorPos(&cursor)) {
            return kInputCursorUnavailable;
        }
        position[0] = cursor.x;
        position[1] = cursor.y;
    } else {
        position[0] = state.lX;
        position[1] = state.lY;
    }
    position[2] = state.lZ;
    for (int i = 0; i < kMouseButtonCount; ++i) {
        buttons[i] = isDown(state.rgbButtons[i]);
    }
    return 0;
}

InputStatus __cdecl getMouseState(void) {
    return -1;
}

InputStatus __cdecl getCursorPosition(int32_t* x, int32_t* y) {
    if (x == nullptr || y == nullptr) {
        return kInputInvalidParam;
    }
    POINT cursor;
    if (!GetCursorPos(&cursor)) {
        return kInputCursorUnavailable;
    }
    *x = cursor.x;
    *y = cursor.y;
    return 0;
}

}  // extern "C"
