#include "devices/device_close.h"

#include "devices/cleanup_registration.h"
#include "devices/device_registry.h"

namespace {

// Unacquire's and Release's results are of no use here: the slot is given
// up regardless.
template <typename Device>
void closeSlot(int32_t index, int32_t count, Device** slots, int32_t& openCount) {
    if (!indexInRange(index, count) || slots[index] == nullptr) {
        return;
    }
    Device* device = slots[index];
    device->Unacquire();
    device->Release();
    openCount -= 1;
    slots[index] = nullptr;
}

void closeSlotOfKind(int32_t type, int32_t index) {
    switch (type) {
        case kDeviceJoystick:
            closeSlot(index, gJoystickCount, gJoystickDevices, gOpenJoysticks);
            break;
        case kDeviceKeyboard:
            closeSlot(index, gKeyboardCount, gKeyboardDevices, gOpenKeyboards);
            break;
        case kDeviceMouse:
            closeSlot(index, gMouseCount, gMouseDevices, gOpenMice);
            break;
        default:
            break;
    }
}

// Closes the slot, then tears down if nothing of any kind is left open.
int32_t closeThenTearDownIfIdle(int32_t type, int32_t index) {
    closeSlotOfKind(type, index);
    if (anyDeviceOpen()) {
        return 0;
    }
    return releaseInputSystem();
}

}  // namespace

int32_t releaseInputSystem() {
    // Reached again from inside the host's withdrawal call: the teardown that
    // made that call has released everything already and finishes itself.
    if (withdrawalInProgress()) {
        return 0;
    }
    if (gDirectInput != nullptr) {
        gDirectInput->Release();
        gDirectInput = nullptr;
    }
    // Withdrawn even when nothing is registered: the host tolerates it.
    int32_t result = withdrawCleanup();
    return result < 0 ? result : 0;
}

extern "C" {

InputStatus __cdecl closeObject(int32_t type, int32_t index) {
    return closeThenTearDownIfIdle(type, index);
}

// The teardown test runs after every index of the pass, so the withdrawal
// repeats at each index after the last open device closed. Reached from
// inside a withdrawal (a host running the procedure there), the pass finds
// nothing open and each of its teardowns returns at once.
InputStatus __cdecl closeAllDevice(void) {
    for (int32_t i = 0; i < gJoystickCount; ++i) {
        closeThenTearDownIfIdle(kDeviceJoystick, i);
    }
    for (int32_t i = 0; i < gKeyboardCount; ++i) {
        closeThenTearDownIfIdle(kDeviceKeyboard, i);
    }
    for (int32_t i = 0; i < gMouseCount; ++i) {
        closeThenTearDownIfIdle(kDeviceMouse, i);
    }
    return anyDeviceOpen() ? -1 : 0;
}

int32_t __cdecl closeAllDeviceCleanup(void*) {
    InputStatus status = closeAllDevice();
    return status < 0 ? status : 0;
}

}  // extern "C"
