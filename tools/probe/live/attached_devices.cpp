#include "live/attached_devices.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace {

const DWORD kEnumerations[kDeviceKinds] = {DIDEVTYPE_JOYSTICK, DIDEVTYPE_KEYBOARD, DIDEVTYPE_MOUSE};

// Listings of a kind until two agree: a device came or went during each
// listing that did not, and the machine's plugging settles within a few.
constexpr int kSettleListings = 5;

struct Listed {
    std::string name;
    GUID instance;
    bool operator==(const Listed& other) const {
        return name == other.name && IsEqualGUID(instance, other.instance);
    }
};

BOOL CALLBACK collect(const DIDEVICEINSTANCEA* device, void* context) {
    auto* listed = static_cast<std::vector<Listed>*>(context);
    bool again = std::any_of(listed->begin(), listed->end(), [&](const Listed& earlier) {
        return IsEqualGUID(earlier.instance, device->guidInstance);
    });
    if (!again) {
        const char* name = device->tszProductName;
        listed->push_back(
            {std::string(name, strnlen(name, kProductNameSize)), device->guidInstance});
    }
    return DIENUM_CONTINUE;
}

std::vector<Listed> listKind(IDirectInputA* directInput, int kind) {
    std::vector<Listed> listed;
    directInput->EnumDevices(kEnumerations[kind], collect, &listed, DIEDFL_ATTACHEDONLY);
    return listed;
}

std::vector<std::string> names(const std::vector<Listed>& listed) {
    std::vector<std::string> out;
    out.reserve(listed.size());
    for (const Listed& device : listed) out.push_back(device.name);
    return out;
}

}  // namespace

AttachedNames listAttached(IDirectInputA* directInput) {
    AttachedNames attached;
    for (int k = 0; k < kDeviceKinds; ++k) attached[k] = names(listKind(directInput, k));
    return attached;
}

std::vector<std::string> listSettled(IDirectInputA* directInput, DeviceKind kind) {
    if (directInput == nullptr) {
        return {};
    }
    std::vector<Listed> last = listKind(directInput, kind);
    for (int i = 1; i < kSettleListings; ++i) {
        std::vector<Listed> next = listKind(directInput, kind);
        bool agree = next == last;
        last = std::move(next);
        if (agree) break;
    }
    return names(last);
}
