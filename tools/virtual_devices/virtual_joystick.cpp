/*
 * Builds the HID report descriptor and the input reports of a virtual joystick and hands them to
 * the bus driver, which it can also install and start. joystickDescriptor and joystickReport are
 * two halves of one format: what the first declares, the second must write in the same order and
 * widths. Bus::plug sends both, and setInput later sends a fresh report. installBus makes the bus
 * reachable; Bus::open then stores the handle that the requests go through.
 */
#include "virtual_joystick.h"

#include <windows.h>
// Must follow windows.h.
#include <newdev.h>
#include <setupapi.h>

#include <string.h>

#include "bus_protocol.h"

namespace vjoy {

namespace {

const GUID kInterfaceGuid = VJOY_INTERFACE_GUID_INIT;

// item is the tag with its two size bits clear; OR-ing in 3 selects four data bytes, which follow
// low byte first. Tag 0x14 with -32768 gives 17 00 80 FF FF.
void appendLogical(std::vector<uint8_t>& d, uint8_t item, int32_t value) {
    // Short items with a 4-byte value take any range.
    d.push_back(static_cast<uint8_t>(item | 3));
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

std::string lastError(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

void copyString(unsigned short* to, const std::wstring& from) {
    size_t n = from.size() < VJOY_MAX_STRING - 1 ? from.size() : VJOY_MAX_STRING - 1;
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    to[n] = 0;
}

// Asks for index 0 only, so the first present interface wins. An empty path means that none was
// found or its path could not be read.
std::wstring interfacePath() {
    HDEVINFO set = SetupDiGetClassDevsW(&kInterfaceGuid, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return {};
    std::wstring path;
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof iface;
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &kInterfaceGuid, 0, &iface)) {
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
            char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + MAX_PATH * sizeof(WCHAR)];
        } buffer = {};
        // cbSize must be the size of the fixed structure; the size of the whole union goes in as a
        // separate argument.
        buffer.detail.cbSize = sizeof buffer.detail;
        if (SetupDiGetDeviceInterfaceDetailW(set, &iface, &buffer.detail, sizeof buffer, nullptr, nullptr)) {
            path = buffer.detail.DevicePath;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return path;
}

HANDLE openInterface() {
    std::wstring path = interfacePath();
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Whether the running driver speaks this program's protocol (a driver from
// before the version query answers none).
bool sameProtocol(HANDLE bus) {
    ULONG version = 0;
    DWORD returned = 0;
    return DeviceIoControl(bus, IOCTL_VJOY_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr) &&
           version == VJOY_PROTOCOL_VERSION;
}

const char kOtherBuild[] =
    "the Wine session runs another build of the bus driver; end the session (wineserver -k) and install again";

bool registerRootDevice(std::string* error) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (set == INVALID_HANDLE_VALUE) {
        *error = lastError("SetupDiCreateDeviceInfoList");
        return false;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    bool ok = true;
    if (SetupDiCreateDeviceInfoW(set, VJOY_ROOT_INSTANCE, &GUID_NULL, nullptr, nullptr, 0, &device)) {
        static const WCHAR kHardwareId[] = VJOY_BUS_HARDWARE_ID L"\0";
        if (!SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID,
                                               reinterpret_cast<const BYTE*>(kHardwareId), sizeof kHardwareId)) {
            *error = lastError("SetupDiSetDeviceRegistryPropertyW");
            ok = false;
        } else if (!SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &device)) {
            *error = lastError("SetupDiCallClassInstaller(DIF_REGISTERDEVICE)");
            ok = false;
        }
    } else if (GetLastError() != ERROR_DEVINST_ALREADY_EXISTS) {
        *error = lastError("SetupDiCreateDeviceInfoW");
        ok = false;
    }
    // A device that was created but never reached DIF_REGISTERDEVICE goes away with the set.
    SetupDiDestroyDeviceInfoList(set);
    return ok;
}

// setupapi starts the service too, but may find the service database locked
// by services.exe for a while after the prefix was booted.
bool startService(std::string* error) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        *error = lastError("OpenSCManagerW");
        return false;
    }
    SC_HANDLE service = OpenServiceW(manager, VJOY_SERVICE, SERVICE_START);
    bool ok = service != nullptr;
    if (!ok) *error = lastError("OpenServiceW");
    for (DWORD start = GetTickCount(); ok;) {
        // A service that already runs counts as started, so a repeated install passes.
        if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) break;
        if (GetLastError() != ERROR_SERVICE_DATABASE_LOCKED || GetTickCount() - start > 60000) {
            *error = lastError("StartServiceW");
            ok = false;
        }
        Sleep(50);
    }
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok;
}

}  // namespace

// Declares the fields in report order: eight 16-bit axes, four bits per hat, padding to a whole
// byte, then 32 button bits. A change here needs the same change in joystickReport, or controls
// are read from the wrong bits.
std::vector<uint8_t> joystickDescriptor(const JoystickLayout& layout) {
    std::vector<uint8_t> d = {
        0x05, 0x01,  // usage page: generic desktop
        0x09, 0x04,  // usage: joystick
        0xA1, 0x01,  // collection: application
    };
    // The logical range and the report size are global items: set once, they hold for the axes,
    // slider and dial until the hats replace them.
    appendLogical(d, 0x14, layout.logicalMin);
    appendLogical(d, 0x24, layout.logicalMax);
    d.insert(d.end(), {
        0x75, 0x10,  // report size 16
        0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x09, 0x33, 0x09, 0x34, 0x09, 0x35,  // X Y Z Rx Ry Rz
        0x95, 0x06, 0x81, 0x02,  // six values
        // Wine lists the values of one main item in reverse order: slider and
        // dial get one item each so that the slider comes first.
        0x09, 0x36, 0x95, 0x01, 0x81, 0x02,
        0x09, 0x37, 0x95, 0x01, 0x81, 0x02,
    });
    // A usage applies only to the next main item, so each hat names it again. Directions are
    // 45-degree steps, which makes the physical maximum 7 * 45 = 315. The null state lets a value
    // outside 0 to 7 mean centred; joystickReport writes 8.
    for (int i = 0; i < layout.hats; ++i) {
        d.insert(d.end(), {
            0x09, 0x39,              // hat switch
            0x15, 0x00, 0x25, 0x07,  // logical 0..7
            0x35, 0x00, 0x46, 0x3B, 0x01,  // physical 0..315
            0x65, 0x14,              // unit: degrees
            0x75, 0x04, 0x95, 0x01,
            0x81, 0x42,              // input with a null state
        });
    }
    // With an odd number of hats half a byte is left over; four constant bits fill it so that the
    // buttons start on a byte boundary.
    if (layout.hats % 2 != 0) d.insert(d.end(), {0x75, 0x04, 0x95, 0x01, 0x81, 0x03});  // padding
    // Unit and physical range are global items too and would carry over from the hats to the
    // buttons, so they are reset first. The last byte closes the application collection.
    d.insert(d.end(), {
        0x65, 0x00, 0x35, 0x00, 0x45, 0x00,  // no unit, no physical range
        0x05, 0x09, 0x19, 0x01, 0x29, 0x20,  // buttons 1..32
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x20, 0x81, 0x02,
        0xC0,
    });
    return d;
}

// The length depends on the hats: with the eight axes of the descriptor, no hat gives 16 + 0 + 4 =
// 20 bytes, one hat 21, three hats 22.
std::vector<uint8_t> joystickReport(const JoystickLayout& layout, const JoystickInput& input) {
    std::vector<uint8_t> r;
    // Low byte first, and only the low 16 bits go out: -32768 becomes 00 80, 65535 becomes FF FF.
    // Nothing is clamped to the logical range.
    for (int32_t axis : input.axes) {
        r.push_back(static_cast<uint8_t>(axis));
        r.push_back(static_cast<uint8_t>(axis >> 8));
    }
    // Two hats share a byte, the first in the low half: hat 0 at 2 and hat 1 centred give 0x82.
    // After an odd last hat the high half is the padding, 0.
    for (int i = 0; i < layout.hats; i += 2) {
        auto nibble = [&](int h) { return h < layout.hats && input.hats[h] >= 0 ? input.hats[h] & 7 : 8; };
        r.push_back(static_cast<uint8_t>(nibble(i) | (i + 1 < layout.hats ? nibble(i + 1) << 4 : 0)));
    }
    // Bit 0 is button 1, so 0x100, button 9, sets the lowest bit of the second byte.
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(input.buttons >> (8 * i)));
    return r;
}

std::wstring besideProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

// The order matters: the driver update finds the device by its hardware ID, so the device is
// registered first; the service can start only once the driver is installed, and only then is
// there an interface to wait for.
bool installBus(const std::wstring& infPath, std::string* error) {
    HANDLE h = openInterface();
    bool otherBuild = false;
    if (h != INVALID_HANDLE_VALUE) {
        // A mismatch is not returned right away: the new driver is installed first, then
        // kOtherBuild is reported.
        otherBuild = !sameProtocol(h);
        CloseHandle(h);
        if (!otherBuild) return true;
    }
    if (GetFileAttributesW(infPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        *error = "no INF at the given path";
        return false;
    }
    if (!registerRootDevice(error)) return false;
    BOOL reboot = FALSE;
    if (!UpdateDriverForPlugAndPlayDevicesW(nullptr, VJOY_BUS_HARDWARE_ID, infPath.c_str(), INSTALLFLAG_FORCE,
                                            &reboot)) {
        *error = lastError("UpdateDriverForPlugAndPlayDevicesW");
        return false;
    }
    // The new file is in the prefix now, but Wine cannot unload a driver
    // whose root device runs: the next session starts it.
    if (otherBuild) {
        *error = kOtherBuild;
        return false;
    }
    if (!startService(error)) return false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
        h = openInterface();
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
    }
    *error = "the driver was installed but its bus never answered";
    return false;
}

Bus::~Bus() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool Bus::open(std::string* error) {
    HANDLE h = openInterface();
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr) *error = "the virtual joystick bus is not running (not installed in this prefix?)";
        return false;
    }
    if (!sameProtocol(h)) {
        CloseHandle(h);
        if (error != nullptr) *error = kOtherBuild;
        return false;
    }
    handle_ = h;
    return true;
}

// The single path to the driver; without an open handle it reports failure and sends nothing.
bool Bus::control(unsigned long code, const void* in, unsigned long inSize, void* out, unsigned long outSize) {
    DWORD returned = 0;
    return handle_ != nullptr &&
           DeviceIoControl(handle_, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr);
}

int Bus::plug(const Controller& controller) {
    std::vector<uint8_t> descriptor = joystickDescriptor(controller.layout);
    std::vector<uint8_t> report = joystickReport(controller.layout, controller.initial);
    VjoyPlug plug = {};
    plug.vendorId = controller.vendorId;
    plug.productId = controller.productId;
    // The message's arrays are fixed while their content varies, so the lengths go along. Each hat
    // adds 19 descriptor bytes and an odd count 6 more for padding; the arrays must hold the
    // longest result.
    plug.descriptorLength = descriptor.size();
    plug.reportLength = report.size();
    plug.reportIntervalMs = controller.reportIntervalMs;
    copyString(plug.manufacturer, controller.manufacturer);
    copyString(plug.product, controller.product);
    copyString(plug.serial, controller.serial);
    memcpy(plug.descriptor, descriptor.data(), descriptor.size());
    memcpy(plug.report, report.data(), report.size());
    ULONG id = 0;
    if (!control(IOCTL_VJOY_PLUG, &plug, sizeof plug, &id, sizeof id)) return -1;
    return static_cast<int>(id);
}

// layout must be the one the controller was plugged with: its hat count sets the report's length
// and where the buttons begin.
bool Bus::setInput(int id, const JoystickLayout& layout, const JoystickInput& input) {
    std::vector<uint8_t> report = joystickReport(layout, input);
    VjoyInput message = {};
    message.id = static_cast<unsigned long>(id);
    message.reportLength = report.size();
    memcpy(message.report, report.data(), report.size());
    return control(IOCTL_VJOY_SET_INPUT, &message, sizeof message, nullptr, 0);
}

bool Bus::unplug(int id) {
    ULONG which = static_cast<ULONG>(id);
    return control(IOCTL_VJOY_UNPLUG, &which, sizeof which, nullptr, 0);
}

bool Bus::unplugAll() {
    ULONG which = VJOY_ALL;
    return control(IOCTL_VJOY_UNPLUG, &which, sizeof which, nullptr, 0);
}

int Bus::count() {
    ULONG n = 0;
    if (!control(IOCTL_VJOY_COUNT, nullptr, 0, &n, sizeof n)) return -1;
    return static_cast<int>(n);
}

}  // namespace vjoy
