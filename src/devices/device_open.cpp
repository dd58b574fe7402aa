#include "devices/device_open.h"

#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

constexpr LONG kAxisMin = -32768;
constexpr LONG kAxisMax = 32767;

// Creates the device behind index, lets configure set it up, acquires it and
// stores it in the kind's slot. The first failure releases what was obtained
// and is returned raw. No cooperative level is set: DirectInput's default
// applies.
template <typename Device, typename Configure>
int32_t openInSlot(const DeviceKindTable<Device>& kind, int32_t index, Configure configure) {
    if (!indexInRange(index, kind.count)) {
        return kInputNoDevice;
    }
    if (kind.slots[index] != nullptr) {
        return 0;
    }
    IDirectInputDeviceA* created = nullptr;
    HRESULT hr = gDirectInput->CreateDevice(kind.info[index].instanceGuid, &created, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    Device* device = nullptr;
    hr = keptInterface(created, device);
    if (FAILED(hr)) {
        return hr;
    }
    hr = configure(device);
    if (SUCCEEDED(hr)) {
        hr = device->Acquire();
    }
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    kind.slots[index] = device;
    kind.openCount += 1;
    return 0;
}

}  // namespace

BOOL CALLBACK axisRangeCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
    DIPROPRANGE range;
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwObj = object->dwType;
    range.diph.dwHow = DIPH_BYID;
    range.lMin = kAxisMin;
    range.lMax = kAxisMax;
    HRESULT hr =
        static_cast<IDirectInputDevice2A*>(context)->SetProperty(DIPROP_RANGE, &range.diph);
    // A failure is handed back as the (negative) callback result; the open
    // itself looks only at what EnumObjects returns.
    return FAILED(hr) ? translateDirectInputError(hr) : DIENUM_CONTINUE;
}

// A joystick's axes are given their range between its data format and the
// acquire.
int32_t openJoystick(int32_t index) {
    return openInSlot(kJoysticks, index, [](IDirectInputDevice2A* device) {
        HRESULT hr = device->SetDataFormat(&c_dfDIJoystick2);
        return FAILED(hr) ? hr : device->EnumObjects(axisRangeCallback, device, DIDFT_AXIS);
    });
}

int32_t openKeyboard(int32_t index) {
    return openInSlot(kKeyboards, index, [](IDirectInputDeviceA* device) {
        return device->SetDataFormat(&c_dfDIKeyboard);
    });
}

int32_t openMouse(int32_t index) {
    return openInSlot(kMice, index, [](IDirectInputDeviceA* device) {
        return device->SetDataFormat(&c_dfDIMouse);
    });
}

extern "C" InputStatus __cdecl openDevice(int32_t type, int32_t index) {
    // After a teardown the object is gone, and opening enumerates afresh.
    if (gDirectInput == nullptr) {
        InputStatus status = inputSystemSetup();
        if (status < 0) {
            return translateDirectInputError(status);
        }
    }
    int32_t result;
    switch (type) {
        case kDeviceJoystick:
            result = openJoystick(index);
            break;
        case kDeviceKeyboard:
            result = openKeyboard(index);
            break;
        case kDeviceMouse:
            result = openMouse(index);
            break;
        default:
            return 0;
    }
    return result < 0 ? translateDirectInputError(result) : 0;
}
