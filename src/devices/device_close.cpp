#include "devices/device_close.h"

#include "devices/cleanup_registration.h"
#include "devices/device_registry.h"

namespace {

// Unacquire's and Release's results are of no use here: the slot is given
// up regardless.
template <typename Device>
void closeSlot(const DeviceKindTable<Device>& kind, int32_t index) {
    if (!indexInRange(index, kind.count) || kind.slots[index] == nullptr) {
        return;
    }
    Device* device = kind.slots[index];
    device->Unacquire();
    device->Release();
    kind.openCount -= 1;
    kind.slots[index] = nullptr;
}

// Tears down if nothing of any kind is left open.
int32_t tearDownIfIdle() {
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
    switch (type) {
        case kDeviceJoystick:
            closeSlot(kJoysticks, index);
            break;
        case kDeviceKeyboard:
            closeSlot(kKeyboards, index);
            break;
        case kDeviceMouse:
            closeSlot(kMice, index);
            break;
        default:
            break;
    }
    return tearDownIfIdle();
}

// The teardown test runs after every index of the pass, so the withdrawal
// repeats at each index after the last open device closed. Reached from
// inside a withdrawal (a host running the procedure there), the pass finds
// nothing open and each of its teardowns returns at once. A withdrawal's
// failure is not reported by the pass.
InputStatus __cdecl closeAllDevice(void) {
    forEachKind([](const auto& kind) {
        for (int32_t i = 0; i < kind.count; ++i) {
            closeSlot(kind, i);
            tearDownIfIdle();
        }
    });
    return anyDeviceOpen() ? -1 : 0;
}

int32_t __cdecl closeAllDeviceCleanup(void*) {
    InputStatus status = closeAllDevice();
    return status < 0 ? status : 0;
}

}  // extern "C"
