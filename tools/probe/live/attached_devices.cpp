#include "live/attached_devices.h"

#include <string.h>

namespace {

const DWORD kEnumerations[kDeviceKinds] = {DIDEVTYPE_JOYSTICK, DIDEVTYPE_KEYBOARD, DIDEVTYPE_MOUSE};

BOOL CALLBACK collectName(const DIDEVICEINSTANCEA* device, void* context) {
    const char* name = device->tszProductName;
    static_cast<std::vector<std::string>*>(context)->push_back(
        std::string(name, strnlen(name, kProductNameSize)));
    return DIENUM_CONTINUE;
}

}  // namespace

AttachedNames listAttached(IDirectInputA* directInput) {
    AttachedNames names;
    for (int k = 0; k < kDeviceKinds; ++k) {
        directInput->EnumDevices(kEnumerations[k], collectName, &names[k], DIEDFL_ATTACHEDONLY);
    }
    return names;
}

AttachedNames listAttachedNow() {
    IDirectInputA* directInput = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &directInput,
                                  nullptr))) {
        return {};
    }
    AttachedNames names = listAttached(directInput);
    directInput->Release();
    return names;
}
