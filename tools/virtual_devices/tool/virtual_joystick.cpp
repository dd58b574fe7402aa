/*
 * Talks to the virtual joystick bus driver: finds its device interface through setupapi, opens it,
 * checks the protocol version and sends each request with DeviceIoControl. installBus() registers
 * the root device, installs the driver and starts its service. A Bus needs a successful open()
 * before its other requests, which fail without a handle. The toBus and fromBus helpers translate
 * between the program's structures and the driver's. plug() and describe() note in plugs_ which
 * plug an id stands for; setInput() and unplug() send that along, so that a request names one
 * plugging and not just a number.
 */
#include "virtual_joystick.h"

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <newdev.h>
#include <setupapi.h>

#include <string.h>

#include "bus_protocol.h"

namespace vjoy {

namespace {

const GUID kInterfaceGuid = VJOY_INTERFACE_GUID_INIT;

// Reads GetLastError(), so it must come right after the call that failed, before any cleanup that
// could set the error anew.
std::string lastError(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// Text in the ANSI code page as the bus's zero-terminated UTF-16, its first
// VJOY_MAX_STRING - 1 characters.
void toBusString(unsigned short* to, const std::string& from) {
    int length = static_cast<int>(from.size());
    // MultiByteToWideChar fails on a length of 0, so empty text skips both calls and becomes just
    // the terminator. The first call only measures; the second converts.
    int chars = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, from.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    if (chars > 0) MultiByteToWideChar(CP_ACP, 0, from.data(), length, &wide[0], chars);
    size_t n = wide.size() < VJOY_MAX_STRING - 1 ? wide.size() : VJOY_MAX_STRING - 1;
    for (size_t i = 0; i < n; ++i) to[i] = wide[i];
    to[n] = 0;
}

std::string fromBusString(const unsigned short* from) {
    // wchar_t is 16 bits wide on Windows, so the driver's characters can be read in place.
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(from);
    // Bounded, so that an array filled to its end without a terminator is not read past it.
    int chars = static_cast<int>(wcsnlen(wide, VJOY_MAX_STRING));
    int bytes =
        chars == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, wide, chars, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide, chars, &text[0], bytes, nullptr, nullptr);
    return text;
}

VjoyLayout toBus(const JoystickLayout& layout) {
    VjoyLayout out = {};
    out.axes = layout.axes;
    out.hats = static_cast<unsigned long>(layout.hats);
    out.buttons = static_cast<unsigned long>(layout.buttons);
    out.logicalMin = layout.logicalMin;
    out.logicalMax = layout.logicalMax;
    return out;
}

VjoyState toBus(const JoystickInput& input) {
    VjoyState out = {};
    for (int a = 0; a < kAxisCount; ++a) out.axes[a] = input.axes[a];
    for (int h = 0; h < kMaxHats; ++h) out.hats[h] = input.hats[h];
    out.buttons = input.buttons;
    return out;
}

JoystickLayout fromBus(const VjoyLayout& layout) {
    JoystickLayout out;
    out.axes = static_cast<uint32_t>(layout.axes);
    out.hats = static_cast<int>(layout.hats);
    out.buttons = static_cast<int>(layout.buttons);
    out.logicalMin = static_cast<int32_t>(layout.logicalMin);
    out.logicalMax = static_cast<int32_t>(layout.logicalMax);
    return out;
}

JoystickInput fromBus(const VjoyState& state) {
    JoystickInput out;
    for (int a = 0; a < kAxisCount; ++a) out.axes[a] = static_cast<int32_t>(state.axes[a]);
    for (int h = 0; h < kMaxHats; ++h) out.hats[h] = static_cast<int>(state.hats[h]);
    out.buttons = static_cast<uint32_t>(state.buttons);
    return out;
}

// Path of the first bus interface present, or empty when there is none or setupapi fails;
// openInterface() turns empty into an invalid handle.
std::wstring interfacePath() {
    HDEVINFO set = SetupDiGetClassDevsW(&kInterfaceGuid, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return {};
    std::wstring path;
    SP_DEVICE_INTERFACE_DATA iface = {};
    // setupapi tells the structure's version by cbSize and refuses the call when it is not set.
    iface.cbSize = sizeof iface;
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &kInterfaceGuid, 0, &iface)) {
        // The detail structure ends in an array of one character; the union gives it room for a
        // longer path, at the alignment the structure needs.
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
            char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + MAX_PATH * sizeof(WCHAR)];
        } buffer = {};
        // The size of the fixed structure, not of the buffer, which is passed to the call
        // separately.
        buffer.detail.cbSize = sizeof buffer.detail;
        if (SetupDiGetDeviceInterfaceDetailW(set, &iface, &buffer.detail, sizeof buffer, nullptr,
                                             nullptr)) {
            path = buffer.detail.DevicePath;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return path;
}

HANDLE openInterface() {
    std::wstring path = interfacePath();
    if (path.empty()) return INVALID_HANDLE_VALUE;
    // Shared for reading and writing, so that this handle does not itself keep other programs from
    // opening the bus.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Whether the running driver speaks this program's protocol (a driver from
// before the version query answers none).
bool sameProtocol(HANDLE bus) {
    ULONG version = 0;
    DWORD returned = 0;
    return DeviceIoControl(bus, IOCTL_VJOY_VERSION, nullptr, 0, &version, sizeof version, &returned,
                           nullptr) &&
           version == VJOY_PROTOCOL_VERSION;
}

const char kOtherBuild[] =
    "the Wine session runs another build of the bus driver; end the session (wineserver -k) and "
    "install again";

// Creates the root device that the driver is then installed on. One that exists already counts as
// success, so that an install can be repeated in the same prefix.
bool registerRootDevice(std::string* error) {
    HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (set == INVALID_HANDLE_VALUE) {
        *error = lastError("SetupDiCreateDeviceInfoList");
        return false;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    bool ok = true;
    if (SetupDiCreateDeviceInfoW(set, VJOY_ROOT_INSTANCE, &GUID_NULL, nullptr, nullptr, 0,
                                 &device)) {
        // The property is a list of strings ended by an empty one: the zero written here and the
        // literal's own terminator make the two zeros needed, and sizeof counts both.
        static const WCHAR kHardwareId[] = VJOY_BUS_HARDWARE_ID L"\0";
        // Set before the device is registered: installBus() has the driver matched to the device
        // by this ID.
        if (!SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID,
                                               reinterpret_cast<const BYTE*>(kHardwareId),
                                               sizeof kHardwareId)) {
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
    // Frees only the list in memory; a device registered above stays.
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
    // Tries again every 50 ms while the database is locked, for up to 60 seconds; any other error
    // ends the loop. A service already running counts as started, since setupapi may have been
    // first.
    for (DWORD start = GetTickCount(); ok;) {
        if (StartServiceW(service, 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
            break;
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

BOOL CALLBACK countDevice(LPCDIDEVICEINSTANCEA, LPVOID context) {
    ++*static_cast<int*>(context);
    return DIENUM_CONTINUE;
}

}  // namespace

// Asks DirectInput rather than the bus, so the count is of the joysticks a DirectInput program
// would find attached, real ones included. Returns -1 when DirectInput cannot be created.
int listedJoysticks() {
    IDirectInputA* di = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &di, nullptr)))
        return -1;
    int count = 0;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, countDevice, &count, DIEDFL_ATTACHEDONLY);
    di->Release();
    return count;
}

std::wstring besideProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    // With the program at C:\tools\a.exe and the name b.inf this gives C:\tools\b.inf: the + 1
    // keeps the separator. With no separator, npos + 1 wraps to 0 and the name stands alone.
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

// Returns true at once when a bus with this protocol already runs, without looking at the INF.
// Otherwise the order matters: the device must exist before a driver can be installed on it, and
// the service before it can be started.
bool installBus(const std::wstring& infPath, std::string* error) {
    HANDLE h = openInterface();
    bool otherBuild = false;
    if (h != INVALID_HANDLE_VALUE) {
        // Remembered past the install: the driver file is still replaced, but the call then ends
        // with kOtherBuild.
        otherBuild = !sameProtocol(h);
        CloseHandle(h);
        if (!otherBuild) return true;
    }
    // Checked before anything is registered, so that a wrong path leaves no device behind.
    if (GetFileAttributesW(infPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        *error = "no INF at the given path";
        return false;
    }
    if (!registerRootDevice(error)) return false;
    BOOL reboot = FALSE;
    if (!UpdateDriverForPlugAndPlayDevicesW(nullptr, VJOY_BUS_HARDWARE_ID, infPath.c_str(),
                                            INSTALLFLAG_FORCE, &reboot)) {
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
    // The interface may appear only some time after the service has started, so it is polled for
    // up to 10 seconds.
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
        if (error != nullptr)
            *error = "the virtual joystick bus is not running (not installed in this prefix?)";
        return false;
    }
    if (!sameProtocol(h)) {
        CloseHandle(h);
        if (error != nullptr) *error = kOtherBuild;
        return false;
    }
    // Kept only after the version check, so that no request goes to a driver that may lay out its
    // structures differently.
    handle_ = h;
    return true;
}

bool Bus::control(unsigned long code, const void* in, unsigned long inSize, void* out,
                  unsigned long outSize) {
    DWORD returned = 0;
    // DeviceIoControl takes its input through a non-const pointer, hence the cast.
    return handle_ != nullptr && DeviceIoControl(handle_, code, const_cast<void*>(in), inSize, out,
                                                 outSize, &returned, nullptr);
}

int Bus::plug(const Controller& controller) {
    VjoyPlug plug = {};
    plug.vendorId = controller.vendorId;
    plug.productId = controller.productId;
    plug.reportIntervalMs = controller.reportIntervalMs;
    toBusString(plug.manufacturer, controller.manufacturer);
    toBusString(plug.product, controller.product);
    toBusString(plug.serial, controller.serial);
    plug.layout = toBus(controller.layout);
    plug.state = toBus(controller.initial);
    plug.untilClosed = controller.untilClosed ? 1 : 0;
    // Only ERROR_BUSY is tried again, every 20 ms for up to 10 seconds; other errors return -1 at
    // once.
    for (DWORD start = GetTickCount();; Sleep(20)) {
        VjoyPlugged plugged = {};
        // The id indexes plugs_, so one beyond the array is not accepted.
        if (control(IOCTL_VJOY_PLUG, &plug, sizeof plug, &plugged, sizeof plugged) &&
            plugged.id < VJOY_MAX_DEVICES) {
            plugs_[plugged.id] = plugged.plug;
            return static_cast<int>(plugged.id);
        }
        if (GetLastError() != ERROR_BUSY || GetTickCount() - start > 10000) return -1;
    }
}

// Checks the range itself, so that callers may pass any id: -1, for one, gives VJOY_ANY_PLUG
// instead of reading outside plugs_.
unsigned long Bus::plugOf(int id) const {
    return id >= 0 && id < VJOY_MAX_DEVICES ? plugs_[id] : VJOY_ANY_PLUG;
}

bool Bus::setInput(int id, const JoystickInput& input) {
    return sendInput(IOCTL_VJOY_SET_INPUT, id, input);
}

// Sends the same message as setInput(); only the request code differs.
bool Bus::setInputAtClose(int id, const JoystickInput& input) {
    return sendInput(IOCTL_VJOY_SET_AT_CLOSE, id, input);
}

bool Bus::sendInput(unsigned long code, int id, const JoystickInput& input) {
    VjoyInput message = {};
    message.id = static_cast<unsigned long>(id);
    message.plug = plugOf(id);
    // The whole state goes out, not a change: to move one axis, the caller must pass the other
    // controls' present values too.
    message.state = toBus(input);
    return control(code, &message, sizeof message, nullptr, 0);
}

bool Bus::unplug(int id) {
    VjoyUnplug message = {static_cast<unsigned long>(id), plugOf(id)};
    bool ok = control(IOCTL_VJOY_UNPLUG, &message, sizeof message, nullptr, 0);
    // Forgotten even when the request failed, and only after the message has taken the old value.
    // Later requests for this id carry VJOY_ANY_PLUG until plug() or describe() notes a new one.
    if (id >= 0 && id < VJOY_MAX_DEVICES) plugs_[id] = VJOY_ANY_PLUG;
    return ok;
}

bool Bus::unplugAll() {
    VjoyUnplug message = {VJOY_ALL, VJOY_ANY_PLUG};
    return control(IOCTL_VJOY_UNPLUG, &message, sizeof message, nullptr, 0);
}

bool Bus::describe(int id, Controller* controller, JoystickInput* current) {
    VjoyDescription description = {};
    ULONG which = static_cast<ULONG>(id);
    // One buffer serves both ways: the id goes in its first bytes, which is why the input size
    // below is that of the id alone, and the description comes back over it.
    memcpy(&description, &which, sizeof which);
    if (id < 0 || !control(IOCTL_VJOY_DESCRIBE, &description, sizeof which, &description,
                           sizeof description)) {
        return false;
    }
    // The id may belong to another joystick by now. If this Bus knew a different plug for it, the
    // call fails before anything of the caller's is written.
    if (plugOf(id) != VJOY_ANY_PLUG && description.plug != plugOf(id)) {
        SetLastError(VJOY_ERROR_PLUG_GONE);
        return false;
    }
    // From now on this Bus acts on the joystick it looked at.
    plugs_[id] = description.plug;
    // Fills in the product, layout, state and interval only; the controller's other fields keep
    // what the caller had there.
    controller->product = fromBusString(description.product);
    controller->layout = fromBus(description.layout);
    controller->initial = fromBus(description.state);
    controller->reportIntervalMs = description.reportIntervalMs;
    if (current != nullptr) *current = controller->initial;
    return true;
}

bool Bus::reserve(const Instance& instance) {
    VjoyInstance message = {instance.vendorId, instance.productId, instance.instance};
    return control(IOCTL_VJOY_RESERVE, &message, sizeof message, nullptr, 0);
}

bool Bus::release() {
    return control(IOCTL_VJOY_RELEASE, nullptr, 0, nullptr, 0);
}

bool Bus::sweepState(unsigned long* removed, unsigned long* waiting) {
    VjoySweepState state = {};
    // On failure both outputs are left as they were.
    if (!control(IOCTL_VJOY_SWEEP_STATE, nullptr, 0, &state, sizeof state)) return false;
    *removed = state.removed;
    *waiting = state.waiting;
    return true;
}

int Bus::count() {
    ULONG n = 0;
    // -1 tells a failed request from a bus that reports 0.
    if (!control(IOCTL_VJOY_COUNT, nullptr, 0, &n, sizeof n)) return -1;
    return static_cast<int>(n);
}

}  // namespace vjoy
