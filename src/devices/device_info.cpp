// The information queries: answers from the tables of the last enumeration,
// setting up only while no setup has ever completed.
#include "devices/device_registry.h"
#include "devices/status.h"

namespace {

// The entry describing index, after setting up if no setup ever completed,
// with status 0; null when that setup failed (status its result translated)
// or index is not below the kind's count (status -1).
template <typename Device>
const DeviceInfo* enumeratedEntry(const DeviceKindTable<Device>& kind, int32_t index,
                                  InputStatus& status) {
    if (gSetupDone == 0) {
        status = inputSystemSetup();
        if (status < 0) {
            status = translateDirectInputError(status);
            return nullptr;
        }
    }
    if (!indexInRange(index, kind.count)) {
        status = -1;
        return nullptr;
    }
    status = 0;
    return &kind.info[index];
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
    InputStatus status;
    const DeviceInfo* entry = enumeratedEntry(kJoysticks, index, status);
    if (entry == nullptr) {
        return status;
    }
    *axes = entry->axes;
    *buttons = entry->buttons;
    *povs = entry->povs;
    copyName(name, *entry);
    return 0;
}

InputStatus __cdecl getKeyInfo(int32_t index, int32_t* keys, char* name) {
    if (keys == nullptr || name == nullptr) {
        return kInputInvalidParam;
    }
    InputStatus status;
    const DeviceInfo* entry = enumeratedEntry(kKeyboards, index, status);
    if (entry == nullptr) {
        return status;
    }
    *keys = entry->buttons;
    copyName(name, *entry);
    return 0;
}

InputStatus __cdecl getMouseInfo(int32_t index, int32_t* axes, int32_t* buttons, char* name) {
    if (axes == nullptr || buttons == nullptr || name == nullptr) {
        return kInputInvalidParam;
    }
    InputStatus status;
    const DeviceInfo* entry = enumeratedEntry(kMice, index, status);
    if (entry == nullptr) {
        return status;
    }
    *axes = entry->axes;
    *buttons = entry->buttons;
    copyName(name, *entry);
    return 0;
}

}  // extern "C"
