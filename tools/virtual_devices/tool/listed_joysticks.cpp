// Lists the attached joysticks through DirectInput and matches wanted names against those whose
// instance GUID is absent from an earlier listing. That listing has to be taken before the
// joysticks are plugged, or they count as old.
#define DIRECTINPUT_VERSION 0x0700
#include "listed_joysticks.h"

// Must follow windows.h.
#include <dinput.h>

namespace vjoy {

namespace {

BOOL CALLBACK collect(LPCDIDEVICEINSTANCEA device, LPVOID context) {
    static_cast<std::vector<ListedJoystick>*>(context)->push_back(
        {device->guidInstance, device->tszProductName});
    return DIENUM_CONTINUE;
}

}  // namespace

bool listJoysticks(std::vector<ListedJoystick>* listed) {
    IDirectInputA* di = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &di, nullptr)))
        return false;
    // Cleared only once DirectInput exists, so a failure to create it leaves the earlier contents.
    listed->clear();
    HRESULT result = di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, listed, DIEDFL_ATTACHEDONLY);
    di->Release();
    return SUCCEEDED(result);
}

bool listedAnew(const std::vector<std::string>& names, const std::vector<ListedJoystick>& before,
                const std::vector<ListedJoystick>& now) {
    std::vector<bool> taken(now.size(), false);
    for (const std::string& name : names) {
        bool found = false;
        for (size_t i = 0; i < now.size() && !found; ++i) {
            if (taken[i] || now[i].name != name) continue;
            bool old = false;
            for (const ListedJoystick& seen : before)
                old = old || IsEqualGUID(now[i].instance, seen.instance);
            // A new entry is marked taken as it is matched, which also ends the inner loop. With
            // one new "Pad" and "Pad" asked for twice, the second search finds nothing and the
            // result is false.
            taken[i] = found = !old;
        }
        if (!found) return false;
    }
    return true;
}

bool listedAnew(const std::vector<std::string>& names, const std::vector<ListedJoystick>& before) {
    std::vector<ListedJoystick> now;
    return listJoysticks(&now) && listedAnew(names, before, now);
}

}  // namespace vjoy
