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

bool same(const Instance& a, const Instance& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.instance == b.instance;
}

// Calls found with each instance of the bus in the set of its devices.
template <typename Found>
bool forEachInstance(HDEVINFO set, Found found) {
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        wchar_t id[200];  // the longest device instance id and its end
        Instance instance;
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
    if (set == INVALID_HANDLE_VALUE) return found;
    forEachInstance(set, [&](const Instance& instance, SP_DEVINFO_DATA&) {
        found.push_back(instance);
        return true;
    });
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

int sweepLeftInstances(Bus& bus, std::string* error) {
    std::vector<Instance> living;
    if (!bus.beginSweep(&living)) {
        if (GetLastError() == ERROR_BUSY) return 0;
        *error = lastError("beginning the sweep");
        return -1;
    }
    int removed = 0;
    HDEVINFO set = busDevices();
    bool ok = set != INVALID_HANDLE_VALUE;
    if (!ok) *error = lastError("SetupDiGetClassDevsW");
    ok = ok && forEachInstance(set, [&](const Instance& instance, SP_DEVINFO_DATA& device) {
        for (const Instance& alive : living)
            if (same(alive, instance)) return true;
        // The HID device first: removed without its parent, it would be left
        // with no instance of the bus to find it by.
        SP_DEVINFO_DATA hid = {};
        hid.cbSize = sizeof hid;
        if (SetupDiOpenDeviceInfoW(set, instanceId(L"HID", instance).c_str(), nullptr, 0, &hid) &&
            !SetupDiCallClassInstaller(DIF_REMOVE, set, &hid)) {
            *error = lastError("removing a HID device");
            return false;
        }
        if (!SetupDiCallClassInstaller(DIF_REMOVE, set, &device)) {
            *error = lastError("removing a joystick's device");
            return false;
        }
        ++removed;
        return true;
    });
    if (set != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set);
    bus.endSweep();
    return ok ? removed : -1;
}

void Sweeper::look() {
    bool due = false;
    if (!open_) {
        open_ = bus_.open();
        due = open_;
    } else {
        unsigned long removed = 0, waiting = 0;
        due = bus_.sweepState(&removed, &waiting) && removed > 0 && waiting == 0;
    }
    std::string error;
    if (due && sweepLeftInstances(bus_, &error) < 0)
        fprintf(stderr, "voveved-virtual-devices: the sweep of left device keys failed: %s\n",
                error.c_str());
}

}  // namespace vjoy
