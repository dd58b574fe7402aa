// The bus driver's control requests sent as any program in the prefix could
// send them: every wrongly sized or out-of-range one is refused and changes
// nothing, what it accepts it keeps within the joystick's layout, a message
// naming a plug acts on that plug only, a joystick plugged to live as
// long as its handle goes when that handle closes, and an instance reserved
// for the sweep of device keys is given to no plug, while "install" sweeps
// on.
#include <windows.h>
// Must follow windows.h.
#include <gtest/gtest.h>
#include <setupapi.h>
#include <string.h>
#include <wchar.h>
#include <winioctl.h>

#include <functional>
#include <string>
#include <vector>

#include "bus_protocol.h"

namespace {

// Opens the first present device interface of the bus class, so the requests below go to the
// driver as raw buffers. When no interface is listed or its path can't be read, the result stays
// INVALID_HANDLE_VALUE, which SetUp turns into a failure.
HANDLE openBus() {
    const GUID guid = VJOY_INTERFACE_GUID_INIT;
    HDEVINFO set =
        SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    HANDLE bus = INVALID_HANDLE_VALUE;
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof iface;
    // The detail structure ends in a path of variable length. The union gives it MAX_PATH more
    // characters of room while keeping the structure's alignment.
    union {
        SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
        char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + MAX_PATH * sizeof(WCHAR)];
    } buffer = {};
    // SetupAPI expects the size of the fixed structure here. The size of the whole buffer goes in
    // as an argument of the call instead.
    buffer.detail.cbSize = sizeof buffer.detail;
    if (SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &iface) &&
        SetupDiGetDeviceInterfaceDetailW(set, &iface, &buffer.detail, sizeof buffer, nullptr,
                                         nullptr)) {
        bus = CreateFileW(buffer.detail.DevicePath, GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    SetupDiDestroyDeviceInfoList(set);
    return bus;
}

// The device instances of the bus and a product id ("PID_0C12") that the
// prefix holds keys of, present or not.
int instancesInPrefix(const wchar_t* product) {
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"VOVEJOY", nullptr, DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return -1;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    int n = 0;
    wchar_t id[200];
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        if (SetupDiGetDeviceInstanceIdW(set, &device, id, 200, nullptr) && wcsstr(id, product)) ++n;
    }
    SetupDiDestroyDeviceInfoList(set);
    return n;
}

// The baseline that each case alters: two axes (mask 0x03), one hat and four buttons, with a
// logical range of 0..1023. It has to stay acceptable in every field, or a refusal would no longer
// point to the one value a case spoiled.
VjoyPlug validPlug() {
    VjoyPlug plug = {};
    plug.vendorId = 0x1209;
    plug.productId = 0x0C10;
    plug.reportIntervalMs = 10;
    const wchar_t name[] = L"Request Stick";
    // The size of the array includes the terminating zero, which the driver insists on.
    memcpy(plug.product, name, sizeof name);
    plug.layout = {0x03, 1, 4, 0, 1023};
    // Only controls in the layout need a value in range: 512 lies within 0..1023 and -1 is a
    // centred hat. The other axes and hats stay zero.
    plug.state.axes[0] = plug.state.axes[1] = 512;
    plug.state.hats[0] = -1;
    return plug;
}

class BusRequestTest : public testing::Test {
protected:
    void SetUp() override {
        bus = openBus();
        ASSERT_NE(bus, INVALID_HANDLE_VALUE) << "the bus is not running";
        ASSERT_TRUE(send(IOCTL_VJOY_UNPLUG, &kAll, sizeof kAll, nullptr, 0));
    }
    void TearDown() override {
        EXPECT_TRUE(send(IOCTL_VJOY_UNPLUG, &kAll, sizeof kAll, nullptr, 0));
        CloseHandle(bus);
    }
    bool send(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize) {
        return sendOn(bus, code, in, inSize, out, outSize);
    }
    static bool sendOn(HANDLE handle, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize) {
        DWORD returned = 0;
        return DeviceIoControl(handle, code, const_cast<void*>(in), inSize, out, outSize, &returned,
                               nullptr) != FALSE;
    }
    bool unplug(ULONG id, ULONG plugNumber = VJOY_ANY_PLUG) {
        VjoyUnplug message = {id, plugNumber};
        return send(IOCTL_VJOY_UNPLUG, &message, sizeof message, nullptr, 0);
    }
    ULONG count() {
        ULONG n = 99;
        EXPECT_TRUE(send(IOCTL_VJOY_COUNT, nullptr, 0, &n, sizeof n));
        return n;
    }
    // A plug as sent; -1 when refused.
    long plug(const VjoyPlug& plug, DWORD size = sizeof(VjoyPlug), ULONG* plugNumber = nullptr,
              HANDLE on = nullptr) {
        // Room for a larger message than the one declared.
        std::vector<char> message(sizeof plug + 16, 0);
        memcpy(message.data(), &plug, sizeof plug);
        VjoyPlugged plugged = {};
        if (!sendOn(on != nullptr ? on : bus, IOCTL_VJOY_PLUG, message.data(), size, &plugged,
                    sizeof plugged))
            return -1;
        if (plugNumber != nullptr) *plugNumber = plugged.plug;
        return static_cast<long>(plugged.id);
    }
    // The session's holder reserves for its sweeps a moment at a time.
    static bool reserveOn(HANDLE handle, const VjoyInstance& instance) {
        for (DWORD start = GetTickCount();; Sleep(10)) {
            if (sendOn(handle, IOCTL_VJOY_RESERVE, &instance, sizeof instance, nullptr, 0))
                return true;
            if (GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start > 30000)
                return false;
        }
    }
    bool describe(ULONG id, VjoyDescription* description) {
        memcpy(description, &id, sizeof id);
        return send(IOCTL_VJOY_DESCRIBE, description, sizeof id, description, sizeof *description);
    }

    // `install` run as a user runs it: its exit code, 99 when it did not end
    // within a minute.
    static DWORD install() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        char line[] = "voveved-virtual-devices.exe install";
        if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return 98;
        DWORD waited = WaitForSingleObject(process.hProcess, 60000);
        DWORD code = 99;
        if (waited == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        else
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code;
    }

    static constexpr VjoyUnplug kAll = {VJOY_ALL, VJOY_ANY_PLUG};
    HANDLE bus = INVALID_HANDLE_VALUE;
};

TEST_F(BusRequestTest, EveryMalformedPlugIsRefused) {
    struct Case {
        const char* what;
        std::function<void(VjoyPlug&)> spoil;
    };
    const Case cases[] = {
        {"a ninth axis", [](VjoyPlug& p) { p.layout.axes = 0x100; }},
        {"five hats", [](VjoyPlug& p) { p.layout.hats = 5; }},
        {"33 buttons", [](VjoyPlug& p) { p.layout.buttons = 33; }},
        {"no control",
         [](VjoyPlug& p) {
             p.layout = {0, 0, 0, 0, 1023};
         }},
        {"an empty range", [](VjoyPlug& p) { p.layout.logicalMin = p.layout.logicalMax; }},
        {"a range upside down", [](VjoyPlug& p) { p.layout.logicalMin = 2000; }},
        {"a minimum below -32768", [](VjoyPlug& p) { p.layout.logicalMin = -32769; }},
        {"a maximum above 65535", [](VjoyPlug& p) { p.layout.logicalMax = 65536; }},
        {"a range wider than 16 bits",
         [](VjoyPlug& p) {
             p.layout.logicalMin = -1;
             p.layout.logicalMax = 65535;
         }},
        {"an axis below the range", [](VjoyPlug& p) { p.state.axes[1] = -1; }},
        {"an axis above the range", [](VjoyPlug& p) { p.state.axes[0] = 1024; }},
        {"a hat at 8", [](VjoyPlug& p) { p.state.hats[0] = 8; }},
        {"a hat at -2", [](VjoyPlug& p) { p.state.hats[0] = -2; }},
        {"a report interval above 1 s", [](VjoyPlug& p) { p.reportIntervalMs = 1001; }},
        {"an empty product", [](VjoyPlug& p) { p.product[0] = 0; }},
        {"a product without its end",
         [](VjoyPlug& p) {
             for (unsigned short& c : p.product) c = 'x';
         }},
        {"a manufacturer without its end",
         [](VjoyPlug& p) {
             for (unsigned short& c : p.manufacturer) c = 'x';
         }},
        {"a serial without its end",
         [](VjoyPlug& p) {
             for (unsigned short& c : p.serial) c = 'x';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VjoyPlug p = validPlug();
        c.spoil(p);
        EXPECT_EQ(plug(p), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(plug(validPlug(), sizeof(VjoyPlug) - 1), -1) << "a message too short";
    EXPECT_EQ(plug(validPlug(), sizeof(VjoyPlug) + 1), -1) << "a message too long";
    VjoyPlugged id;
    VjoyPlug p = validPlug();
    EXPECT_FALSE(send(IOCTL_VJOY_PLUG, &p, sizeof p, &id, sizeof id - 1)) << "no room for the id";
    EXPECT_FALSE(send(VJOY_IOCTL(6), &p, sizeof p, &id, sizeof id)) << "an unknown request";
    EXPECT_EQ(count(), 0u);
    // The limits themselves are taken.
    p.layout = {0xFF, 4, 32, -32768, 32767};
    p.state.axes[0] = -32768;
    p.state.axes[7] = 32767;
    p.state.hats[3] = 7;
    p.reportIntervalMs = 1000;
    for (unsigned short& c : p.product) c = 'x';
    p.product[VJOY_MAX_STRING - 1] = 0;
    EXPECT_GE(plug(p), 0);
    EXPECT_EQ(count(), 1u);
}

// The other requests: sizes, ids and values checked; controls the layout
// lacks are kept at rest whatever was sent for them.
TEST_F(BusRequestTest, SetUnplugDescribeAndCountCheckWhatTheyAreSent) {
    long id = plug(validPlug());
    ASSERT_GE(id, 0);
    VjoyInput input = {};
    input.id = static_cast<ULONG>(id);
    input.state = validPlug().state;
    struct Case {
        const char* what;
        std::function<void(VjoyInput&)> spoil;
    };
    const Case cases[] = {
        {"an id past the slots", [](VjoyInput& i) { i.id = VJOY_MAX_DEVICES; }},
        {"an axis out of range", [](VjoyInput& i) { i.state.axes[1] = 5000; }},
        {"a hat out of range", [](VjoyInput& i) { i.state.hats[0] = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VjoyInput spoilt = input;
        c.spoil(spoilt);
        EXPECT_FALSE(send(IOCTL_VJOY_SET_INPUT, &spoilt, sizeof spoilt, nullptr, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(send(IOCTL_VJOY_SET_INPUT, &input, sizeof input - 1, nullptr, 0));
    EXPECT_FALSE(send(IOCTL_VJOY_SET_INPUT, &input, 0, nullptr, 0));
    VjoyInput other = input;
    other.id = (input.id + 1) % VJOY_MAX_DEVICES;
    EXPECT_FALSE(send(IOCTL_VJOY_SET_INPUT, &other, sizeof other, nullptr, 0)) << "a free slot";

    // Values of controls it lacks: an axis, a hat and buttons past the fourth.
    input.state.axes[0] = 1023;
    input.state.axes[5] = -40000;
    input.state.hats[0] = 6;
    input.state.hats[2] = 42;
    input.state.buttons = 0xFFFFFFFFu;
    EXPECT_TRUE(send(IOCTL_VJOY_SET_INPUT, &input, sizeof input, nullptr, 0));
    VjoyDescription description = {};
    ASSERT_TRUE(describe(input.id, &description));
    EXPECT_EQ(description.state.axes[0], 1023);
    EXPECT_EQ(description.state.axes[5], 0);
    EXPECT_EQ(description.state.hats[0], 6);
    EXPECT_EQ(description.state.hats[2], -1);
    EXPECT_EQ(description.state.buttons, 0xFu);
    EXPECT_EQ(description.layout.logicalMax, 1023);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(description.product)),
              L"Request Stick");

    ULONG which = input.id;
    EXPECT_FALSE(
        send(IOCTL_VJOY_DESCRIBE, &which, sizeof which, &description, sizeof description - 1));
    VjoyDescription none = {};
    EXPECT_FALSE(describe(VJOY_MAX_DEVICES, &none));
    EXPECT_FALSE(describe(other.id, &none)) << "a free slot";
    ULONG n;
    EXPECT_FALSE(send(IOCTL_VJOY_COUNT, nullptr, 0, &n, sizeof n - 1));
    for (ULONG bad : {ULONG(VJOY_MAX_DEVICES), ULONG(0xFFFFFFFEu)}) {
        EXPECT_FALSE(unplug(bad)) << bad;
    }
    VjoyUnplug message = {which, VJOY_ANY_PLUG};
    EXPECT_FALSE(send(IOCTL_VJOY_UNPLUG, &message, sizeof message - 1, nullptr, 0))
        << "a message too short";
    unsigned long long wide[2] = {which, 0};
    EXPECT_FALSE(send(IOCTL_VJOY_UNPLUG, wide, sizeof wide, nullptr, 0)) << "a message too long";
    EXPECT_FALSE(unplug(other.id)) << "a free slot";
    EXPECT_EQ(count(), 1u);
    EXPECT_TRUE(unplug(which));
    EXPECT_FALSE(unplug(which)) << "unplugged twice";
    EXPECT_EQ(count(), 0u);
}

// Each plug's number is its own, never given again: a message naming an
// earlier plug at the same id changes nothing of the joystick there now.
TEST_F(BusRequestTest, AMessageNamingAPlugActsOnThatPlugOnly) {
    ULONG first = 0, second = 0;
    long id = plug(validPlug(), sizeof(VjoyPlug), &first);
    ASSERT_GE(id, 0);
    EXPECT_NE(first, VJOY_ANY_PLUG);
    ASSERT_TRUE(unplug(static_cast<ULONG>(id), first));
    ASSERT_EQ(plug(validPlug(), sizeof(VjoyPlug), &second), id) << "the lowest free id again";
    EXPECT_GT(second, first) << "a plug's number is never reused";

    VjoyInput input = {};
    input.id = static_cast<ULONG>(id);
    input.state = validPlug().state;
    input.state.axes[0] = 1000;
    input.plug = first;
    EXPECT_FALSE(send(IOCTL_VJOY_SET_INPUT, &input, sizeof input, nullptr, 0)) << "the first plug";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(VJOY_ERROR_PLUG_GONE));
    EXPECT_FALSE(unplug(static_cast<ULONG>(id), first)) << "the first plug";
    EXPECT_EQ(count(), 1u);
    VjoyDescription description = {};
    ASSERT_TRUE(describe(static_cast<ULONG>(id), &description));
    EXPECT_EQ(description.plug, second);
    EXPECT_EQ(description.state.axes[0], 512) << "changed by a message for the first plug";

    input.plug = second;
    EXPECT_TRUE(send(IOCTL_VJOY_SET_INPUT, &input, sizeof input, nullptr, 0));
    input.plug = VJOY_ANY_PLUG;
    EXPECT_TRUE(send(IOCTL_VJOY_SET_INPUT, &input, sizeof input, nullptr, 0)) << "any plug";
    EXPECT_TRUE(unplug(static_cast<ULONG>(id), second));
    EXPECT_EQ(count(), 0u);
}

// A joystick plugged to live as long as its handle goes when the handle
// closes; one plugged for the session, on the same handle, stays; so do the
// joysticks of other handles.
TEST_F(BusRequestTest, AJoystickOfAHandleGoesWhenTheHandleCloses) {
    HANDLE owner = openBus();
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    VjoyPlug owned = validPlug();
    owned.untilClosed = 1;
    ASSERT_GE(plug(owned, sizeof owned, nullptr, owner), 0);
    ASSERT_GE(plug(owned, sizeof owned, nullptr, owner), 0);
    ULONG kept = 0;
    long keptId = plug(validPlug(), sizeof(VjoyPlug), &kept, owner);
    ASSERT_GE(keptId, 0);
    long othersId = plug(owned);  // on the fixture's handle, which stays open
    ASSERT_GE(othersId, 0);
    EXPECT_EQ(count(), 4u);
    CloseHandle(owner);
    // Wine hands the close to the driver after CloseHandle returns.
    DWORD start = GetTickCount();
    while (count() != 2u && GetTickCount() - start < 10000) Sleep(10);
    EXPECT_EQ(count(), 2u) << "the closed handle's joysticks are left";
    VjoyDescription description = {};
    ASSERT_TRUE(describe(static_cast<ULONG>(keptId), &description));
    EXPECT_EQ(description.plug, kept);
    EXPECT_TRUE(describe(static_cast<ULONG>(othersId), &description));
}

// A state set for a handle's close is the joystick's only once that handle
// closes, the last one it set; another handle's close leaves it be.
TEST_F(BusRequestTest, AStateAtCloseComesWhenItsHandleCloses) {
    long id = plug(validPlug());
    ASSERT_GE(id, 0);
    HANDLE mover = openBus();
    ASSERT_NE(mover, INVALID_HANDLE_VALUE);
    VjoyInput input = {};
    input.id = static_cast<ULONG>(id);
    input.state = validPlug().state;
    auto axisX = [&] {
        VjoyDescription description = {};
        EXPECT_TRUE(describe(input.id, &description));
        return description.state.axes[0];
    };
    input.state.axes[0] = 100;
    EXPECT_TRUE(sendOn(mover, IOCTL_VJOY_SET_AT_CLOSE, &input, sizeof input, nullptr, 0));
    input.state.axes[0] = 200;
    EXPECT_TRUE(sendOn(mover, IOCTL_VJOY_SET_AT_CLOSE, &input, sizeof input, nullptr, 0));
    input.state.axes[0] = 5000;
    EXPECT_FALSE(sendOn(mover, IOCTL_VJOY_SET_AT_CLOSE, &input, sizeof input, nullptr, 0))
        << "out of range";
    input.state.axes[0] = 900;
    EXPECT_TRUE(sendOn(mover, IOCTL_VJOY_SET_INPUT, &input, sizeof input, nullptr, 0));
    EXPECT_EQ(axisX(), 900) << "set at once by a state for the close";
    // Another handle's close, seen done when the joystick that lives as
    // long as it goes (Wine hands the close to the driver after CloseHandle
    // returns).
    HANDLE bystander = openBus();
    ASSERT_NE(bystander, INVALID_HANDLE_VALUE);
    VjoyPlug owned = validPlug();
    owned.untilClosed = 1;
    ASSERT_GE(plug(owned, sizeof owned, nullptr, bystander), 0);
    CloseHandle(bystander);
    DWORD start = GetTickCount();
    while (count() != 1u && GetTickCount() - start < 10000) Sleep(10);
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(axisX(), 900) << "another handle's close set the mover's state";
    CloseHandle(mover);
    start = GetTickCount();
    while (axisX() != 200 && GetTickCount() - start < 10000) Sleep(10);
    EXPECT_EQ(axisX(), 200) << "the mover's last state for its close";
}

// An instance reserved is given to no plug until its handle releases it or
// closes; one a joystick holds cannot be reserved, nor anything while
// another handle reserves.
TEST_F(BusRequestTest, AReservedInstanceIsGivenToNoPlugUntilReleased) {
    VjoyPlug stick = validPlug();
    stick.productId = 0x0C11;
    VjoyInstance first = {0x1209, 0x0C11, 0};
    auto instanceOf = [&](long id) {
        VjoyDescription description = {};
        EXPECT_TRUE(describe(static_cast<ULONG>(id), &description));
        return description.instance;
    };
    HANDLE sweeper = openBus();
    ASSERT_NE(sweeper, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(reserveOn(sweeper, first)) << GetLastError();
    long reservedAside = plug(stick);
    ASSERT_GE(reservedAside, 0);
    EXPECT_NE(instanceOf(reservedAside), 0u) << "a plug took the reserved instance";

    VjoyInstance living = first;
    living.instance = instanceOf(reservedAside);
    EXPECT_FALSE(sendOn(sweeper, IOCTL_VJOY_RESERVE, &living, sizeof living, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY)) << "a living joystick's instance";
    EXPECT_FALSE(send(IOCTL_VJOY_RESERVE, &first, sizeof first, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION))
        << "reserved while another handle reserves";
    EXPECT_TRUE(send(IOCTL_VJOY_RELEASE, nullptr, 0, nullptr, 0));
    EXPECT_FALSE(send(IOCTL_VJOY_RESERVE, &first, sizeof first, nullptr, 0))
        << "a handle released another's reservation";
    EXPECT_FALSE(sendOn(sweeper, IOCTL_VJOY_RESERVE, &first, sizeof first - 1, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Closing the handle ends its reservation (Wine hands the close to the
    // driver after CloseHandle returns); released, the instance is the next
    // plug's again.
    CloseHandle(sweeper);
    ASSERT_TRUE(reserveOn(bus, first)) << "the closed handle's reservation stayed";
    long besideReserved = plug(stick);
    ASSERT_GE(besideReserved, 0);
    EXPECT_NE(instanceOf(besideReserved), 0u);
    ASSERT_TRUE(send(IOCTL_VJOY_RELEASE, nullptr, 0, nullptr, 0));
    long afterRelease = plug(stick);
    ASSERT_GE(afterRelease, 0);
    EXPECT_EQ(instanceOf(afterRelease), 0u) << "the released instance stayed reserved";

    VjoySweepState state = {};
    EXPECT_FALSE(send(IOCTL_VJOY_SWEEP_STATE, nullptr, 0, &state, sizeof state - 1));
    EXPECT_TRUE(send(IOCTL_VJOY_SWEEP_STATE, nullptr, 0, &state, sizeof state));
}

// "install" sweeps the device keys of joysticks gone, as the session's
// holder does; meeting another handle's reservation, it leaves the keys to
// that handle's sweep and succeeds.
TEST_F(BusRequestTest, InstallGoesOnWhileAnotherHandleReserves) {
    VjoyPlug stick = validPlug();
    stick.productId = 0x0C12;
    VjoyInstance aside = {0x1209, 0x0C12, 0};
    ASSERT_TRUE(reserveOn(bus, aside)) << GetLastError();
    // Keys of a joystick gone, which no sweep takes while this handle reserves.
    long left = plug(stick);
    ASSERT_GE(left, 0);
    for (DWORD start = GetTickCount(); instancesInPrefix(L"PID_0C12") < 1; Sleep(20))
        ASSERT_LT(GetTickCount() - start, 30000u) << "Wine made no device of the plug";
    ASSERT_TRUE(unplug(static_cast<ULONG>(left)));

    EXPECT_EQ(install(), 0u) << "install failed on the sweep another handle holds off";
    EXPECT_TRUE(send(IOCTL_VJOY_RELEASE, nullptr, 0, nullptr, 0));
}

// The sweep that install makes takes only the keys of joysticks gone: a
// living one's instance is refused to it, and its keys stay.
TEST_F(BusRequestTest, InstallLeavesALivingJoystickItsKeys) {
    VjoyPlug stick = validPlug();
    stick.productId = 0x0C13;
    long living = plug(stick);
    ASSERT_GE(living, 0);
    for (DWORD start = GetTickCount(); instancesInPrefix(L"PID_0C13") < 1; Sleep(20))
        ASSERT_LT(GetTickCount() - start, 30000u) << "Wine made no device of the plug";
    EXPECT_EQ(install(), 0u);
    EXPECT_GE(instancesInPrefix(L"PID_0C13"), 1) << "the sweep took a living joystick's keys";
    VjoyDescription description = {};
    EXPECT_TRUE(describe(static_cast<ULONG>(living), &description));
}

}  // namespace
