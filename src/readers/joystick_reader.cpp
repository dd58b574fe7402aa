#include "devices/status.h"
#include "readers/device_state.h"

namespace {

constexpr DWORD kPovCentred = 0xFFFFFFFFu;

static_assert(sizeof(DIJOYSTATE2) == 272, "the c_dfDIJoystick2 record");

int32_t povDegrees(DWORD pov) {
    return pov == kPovCentred ? -1 : static_cast<int32_t>(pov / 100u);
}

// One group of the extended values (velocities, accelerations or forces) in
// the caller's order. Member by member: a string-move copy costs more to
// start than these values take, and the members are separate objects.
void putGroup(int32_t* out, LONG x, LONG y, LONG z, LONG rx, LONG ry, LONG rz,
              const LONG (&sliders)[2]) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = rx;
    out[4] = ry;
    out[5] = rz;
    out[6] = sliders[0];
    out[7] = sliders[1];
}

}  // namespace

extern "C" InputStatus __cdecl getJoystickState(int32_t index, int32_t* axes, uint8_t* buttons,
                                                int32_t* povs, int32_t* extended) {
    if (axes == nullptr || buttons == nullptr || povs == nullptr || extended == nullptr) {
        return kInputInvalidParam;
    }
    InputStatus status;
    IDirectInputDevice2A* device = deviceToRead(kJoysticks, index, kInputNoDevice, status);
    if (device == nullptr) {
        return status;
    }
    // A device that needs no polling answers with a success code too.
    HRESULT hr = device->Poll();
    if (FAILED(hr)) {
        return translateDirectInputError(hr);
    }
    DIJOYSTATE2 state;
    hr = readDeviceState(device, sizeof state, &state);
    if (FAILED(hr)) {
        return translateDirectInputError(hr);
    }
    axes[0] = state.lX;
    axes[1] = state.lY;
    axes[2] = state.lZ;
    axes[3] = state.lRx;
    axes[4] = state.lRy;
    axes[5] = state.lRz;
    axes[6] = state.rglSlider[0];
    axes[7] = state.rglSlider[1];
    // Four buttons at a time: bit 7 of each byte moved down to bit 0.
    for (int i = 0; i < kJoystickButtonCount; i += 4) {
        uint32_t group;
        __builtin_memcpy(&group, &state.rgbButtons[i], sizeof group);
        group = (group >> 7) & 0x01010101u;
        __builtin_memcpy(&buttons[i], &group, sizeof group);
    }
    for (int j = 0; j < kJoystickPovCount; ++j) {
        povs[j] = povDegrees(state.rgdwPOV[j]);
    }
    putGroup(extended, state.lVX, state.lVY, state.lVZ, state.lVRx, state.lVRy, state.lVRz,
             state.rglVSlider);
    putGroup(extended + 8, state.lAX, state.lAY, state.lAZ, state.lARx, state.lARy, state.lARz,
             state.rglASlider);
    putGroup(extended + 16, state.lFX, state.lFY, state.lFZ, state.lFRx, state.lFRy, state.lFRz,
             state.rglFSlider);
    return 0;
}
