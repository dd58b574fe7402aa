/*
 * Walks the device instances of the bus through SetupAPI, either to list them or to remove those
 * that can be reserved. Both uses share one enumeration, which parses each device id and gives the
 * instance to a callback that may end the walk. In a sweep the callback reserves, removes the HID
 * device, then the bus device, and releases. Sweeper decides from the bus's removal counts when a
 * sweep is due.
 */
#include "instance_sweep.h"

#include <windows.h>
// Must follow windows.h.
#include <setupapi.h>
#include <stdio.h>

namespace vjoy {

namespace {

bool parseInstance(const wchar_t* id, Instance* out) {
    unsigned int vendor = 0, product = 0;
    unsigned long instance = 0;
    int end = 0;
    // %n stores how many characters were read and does not count towards the 3, so the test of
    // id[end] refuses trailing text: an id ending in \3 passes, one ending in \3x does not.
    if (swscanf(id, L"VOVEJOY\\VID_%4x&PID_%4x\\%lu%n", &vendor, &product, &instance, &end) != 3 ||
        id[end] != 0)
        return false;
    out->vendorId = static_cast<uint16_t>(vendor);
    out->productId = static_cast<uint16_t>(product);
    out->instance = instance;
    return true;
}

std::wstring instanceId(const wchar_t* enumerator, const Instance& instance) {
    wchar_t id[64];
    swprintf(id, 64, L"%ls\\VID_%04X&PID_%04X\\%lu", enumerator, instance.vendorId,
             instance.productId, instance.instance);
    return id;
}

// Calls found with each instance of the bus in the set of its devices.
template <typename Found>
bool forEachInstance(HDEVINFO set, Found found) {
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        wchar_t id[200];  // the longest device instance id and its end
        Instance instance;
        // An id that cannot be read or parsed is skipped; only a callback returning false ends the
        // walk early.
        if (SetupDiGetDeviceInstanceIdW(set, &device, id, 200, nullptr) &&
            parseInstance(id, &instance) && !found(instance, device))
            return false;
    }
    return true;
}

HDEVINFO busDevices() {
    return SetupDiGetClassDevsW(nullptr, L"VOVEJOY", nullptr, DIGCF_ALLCLASSES);
}

std::string lastError(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

}  // namespace

std::vector<Instance> instancesInPrefix() {
    std::vector<Instance> found;
    HDEVINFO set = busDevices();
    // A failed query gives the same empty list as a prefix without instances.
    if (set == INVALID_HANDLE_VALUE) return found;
    forEachInstance(set, [&](const Instance& instance, SP_DEVINFO_DATA&) {
        found.push_back(instance);
        return true;
    });
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

int sweepLeftInstances(Bus& bus, std::string* error) {
    HDEVINFO set = busDevices();
    if (set == INVALID_HANDLE_VALUE) {
        *error = lastError("SetupDiGetClassDevsW");
        return -1;
    }
    int removed = 0;
    bool ok = forEachInstance(set, [&](const Instance& instance, SP_DEVINFO_DATA& device) {
        if (!bus.reserve(instance)) {
            // A living joystick's, or another program sweeps.
            if (GetLastError() == ERROR_BUSY) return true;
            // A sharing violation ends the walk with *error untouched, which the last line turns
            // into the count so far instead of -1. So *error must be empty on entry.
            if (GetLastError() != ERROR_SHARING_VIOLATION) *error = lastError("reserving");
            return false;
        }
        // The HID device first: removed without its parent, it would be left
        // with no instance of the bus to find it by.
        SP_DEVINFO_DATA hid = {};
        hid.cbSize = sizeof hid;
        bool gone = true;
        // A HID device that cannot be opened does not hold up its parent's removal; one that opens
        // but fails to be removed does, and the parent stays to find it by.
        if (SetupDiOpenDeviceInfoW(set, instanceId(L"HID", instance).c_str(), nullptr, 0, &hid) &&
            !SetupDiCallClassInstaller(DIF_REMOVE, set, &hid)) {
            *error = lastError("removing a HID device");
            gone = false;
        } else if (!SetupDiCallClassInstaller(DIF_REMOVE, set, &device)) {
            *error = lastError("removing a joystick's device");
            gone = false;
        }
        bus.release();
        removed += gone;
        return gone;
    });
    SetupDiDestroyDeviceInfoList(set);
    return ok || error->empty() ? removed : -1;
}

void Sweeper::look() {
    // Opening is tried again at each look until it succeeds.
    if (!open_ && !(open_ = bus_.open())) return;
    unsigned long removed = 0, waiting = 0;
    if (!bus_.sweepState(&removed, &waiting)) return;
    // The first sweep does not wait. After one at count 3, a count of 5 with 1 waiting holds off,
    // and 5 with 0 waiting sweeps.
    if (swept_ && (removed == sweptAt_ || waiting > 0)) return;
    std::string error;
    if (sweepLeftInstances(bus_, &error) < 0)
        fprintf(stderr, "voveved-virtual-devices: the sweep of left device keys failed: %s\n",
                error.c_str());
    swept_ = true;
    // This count was read before the sweep, so joysticks removed during it make another sweep due.
    // It is kept after a failure too, which is then not repeated at every look.
    sweptAt_ = removed;
}

}  // namespace vjoy
