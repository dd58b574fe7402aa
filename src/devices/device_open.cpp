#include "devices/device_open.h"

#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

constexpr LONG kAxisMin = -32768;
constexpr LONG kAxisMax = 32767;

// Keyboards and mice keep the interface CreateDevice returned. No
// cooperative level is set: DirectInput's default applies.
int32_t openPlainDevice(int32_t index, int32_t count, const DeviceInfo* table,
                        IDirectInputDeviceA** slots, int32_t& openCount,
                        const DIDATAFORMAT& format) {
    if (!indexInRange(index, count)) {
        return kInputNoDevice;
    }
    if (slots[index] != nullptr) {
        return 0;
    }
    IDirectInputDeviceA* device = nullptr;
    HRESULT hr = gDirectInput->CreateDevice(table[index].instanceGuid, &device, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    hr = device->SetDataFormat(&format);
    if (SUCCEEDED(hr)) {
        hr = device->Acquire();
    }
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    slots[index] = device;
    openCount += 1;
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
    HRESULT hr = static_cast<IDirectInputDevice2A*>(context)->SetProperty(DIPROP_RANGE, &range.diph);
    // A failure is handed back as the (negative) callback result; the open
    // itself looks only at what EnumObjects returns.
    return FAILED(hr) ? translateDirectInputError(hr) : DIENUM_CONTINUE;
}

int32_t openJoystick(int32_t index) {
    if (!indexInRange(index, gJoystickCount)) {
        return kInputNoDevice;
    }
    if (gJoystickDevices[index] != nullptr) {
        return 0;
    }
    IDirectInputDeviceA* created = nullptr;
    HRESULT hr = gDirectInput->CreateDevice(gJoystickInfo[index].instanceGuid, &created, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    IDirectInputDevice2A* device = nullptr;
    hr = created->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device));
    // On success the second interface keeps the device alive.
    created->Release();
    if (FAILED(hr)) {
        return hr;
    }
    hr = device->SetDataFormat(&c_dfDIJoystick2);
    if (SUCCEEDED(hr)) {
        hr = device->EnumObjects(axisRangeCallback, device, DIDFT_AXIS);
    }
    if (SUCCEEDED(hr)) {
        hr = device->Acquire();
    }
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    gJoystickDevices[index] = device;
    gOpenJoysticks += 1;
    return 0;
}

int32_t openKeyboard(int32_t index) {
    return openPlainDevice(index, gKeyboardCount, gKeyboardInfo, gKeyboardDevices, gOpenKeyboards,
                           c_dfDIKeyboard);
}

int32_t openMouse(int32_t index) {
    return openPlainDevice(index, gMouseCount, gMouseInfo, gMouseDevices, gOpenMice, c_dfDIMouse);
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
