// The information queries: answers from the tables of the last enumeration,
// setting up only while no setup has ever completed.
#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

// Runs setup if none ever completed; a failure comes back translated.
InputStatus ensureEnumerated() {
    if (gSetupDone != 0) {
        return 0;
    }
    InputStatus status = inputSystemSetup();
    return status < 0 ? translateDirectInputError(status) : 0;
}

void copyName(char* name, const DeviceInfo& entry) {
    __builtin_memcpy(name, entry.productName, kProductNameSize);
}

}  // namespace

extern "C" {

InputStatus __cdecl getJoyInfo(int32_t index, int32_t* axes, int32_t* buttons, int32_t* povs,
                               char* name) {
    if (axes == nullptr || buttons == nullptr || povs == nullptr || name == nullptr) {
        return kInputInvalidParam;
    }
    if (InputStatus status = ensureEnumerated()) {
        return status;
    }
    if (!indexInRange(index, gJoystickCount)) {
        return -1;
    }
    const DeviceInfo& entry = gJoystickInfo[index];
    *axes = entry.axes;
    *buttons = entry.buttons;
    *povs = entry.povs;
    copyName(name, entry);
    return 0;
}

InputStatus __cdecl getKeyInfo(int32_t index, int32_t* keys, char* name) {
    if (keys == nullptr || name == nullptr) {
        return kInputInvalidParam;
    }
    if (InputStatus status = ensureEnumerated()) {
        return status;
    }
    if (!indexInRange(index, gKeyboardCount)) {
        return -1;
    }
    const DeviceInfo& entry = gKeyboardInfo[index];
    *keys = entry.buttons;
    copyName(name, entry);
    return 0;
}

InputStatus __cdecl getMouseInfo(int32_t index, int32_t* axes, int32_t* buttons, char* name) {
    if (axes == nullptr || buttons == nullptr || name == nullptr) {
        return kInputInvalidParam;
    }
    if (InputStatus status = ensureEnumerated()) {
        return status;
    }
    if (!indexInRange(index, gMouseCount)) {
        return -1;
    }
    const DeviceInfo& entry = gMouseInfo[index];
    *axes = entry.axes;
    *buttons = entry.buttons;
    copyName(name, entry);
    return 0;
}

}  // extern "C"
