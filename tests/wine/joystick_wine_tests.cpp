// The library's joystick path against Wine's own DirectInput, on virtual HID
// joysticks that each test plugs, feeds and unplugs. The fixture fails, never
// skips, when the bus is not running or a device does not appear.
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <gtest/gtest.h>
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/wine_library_fixture.h"
#include "virtual_joystick.h"

namespace {

std::string nameOf(const char* name) {
    return std::string(name, strnlen(name, kProductNameSize));
}

// Input reaches DirectInput asynchronously: retry for a bounded time.
bool eventually(const std::function<bool()>& condition, DWORD milliseconds = 3000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(1)) {
        if (condition()) return true;
    }
    return condition();
}

BOOL CALLBACK collectInstance(const DIDEVICEINSTANCEA* device, void* context) {
    static_cast<std::vector<GUID>*>(context)->push_back(device->guidInstance);
    return DIENUM_CONTINUE;
}

// The joysticks Wine's DirectInput lists right now, seen without the library.
std::vector<GUID> joystickInstances(IDirectInputA* di) {
    std::vector<GUID> instances;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, collectInstance, &instances, DIEDFL_ATTACHEDONLY);
    return instances;
}

int attachedJoysticks() {
    IDirectInputA* di = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &di, nullptr)))
        return -1;
    int count = static_cast<int>(joystickInstances(di).size());
    di->Release();
    return count;
}

// The first joystick's axes read straight from DirectInput with the library's
// data format but none of its ranges.
bool readWithoutRanges(LONG axes[8]) {
    IDirectInputA* di = nullptr;
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &di, nullptr)))
        return false;
    std::vector<GUID> instances = joystickInstances(di);
    if (instances.empty()) {
        di->Release();
        return false;
    }
    IDirectInputDeviceA* device = nullptr;
    bool ok = SUCCEEDED(di->CreateDevice(instances[0], &device, nullptr)) &&
              SUCCEEDED(device->SetDataFormat(&c_dfDIJoystick2)) && SUCCEEDED(device->Acquire());
    DIJOYSTATE2 state = {};
    // The default device reports every 10 ms: after 100 ms the last read holds the current one.
    for (DWORD start = GetTickCount(); ok && GetTickCount() - start < 100; Sleep(5)) {
        ok = SUCCEEDED(device->GetDeviceState(sizeof state, &state));
    }
    if (ok) {
        const LONG values[8] = {state.lX,  state.lY,  state.lZ,           state.lRx,
                                state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
        memcpy(axes, values, sizeof values);
    }
    if (device != nullptr) device->Release();
    di->Release();
    return ok;
}

// A HID device's own file, opened beside DirectInput's, to count the reports
// the device sends.
class HidReports {
public:
    // The first HID device with this product id.
    explicit HidReports(USHORT productId) {
        GUID hid;
        HidD_GetHidGuid(&hid);
        HDEVINFO set =
            SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        SP_DEVICE_INTERFACE_DATA iface = {};
        iface.cbSize = sizeof iface;
        for (DWORD i = 0; file_ == INVALID_HANDLE_VALUE &&
                          SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &iface);
             ++i) {
            union {
                SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
                char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + MAX_PATH * sizeof(WCHAR)];
            } buffer = {};
            buffer.detail.cbSize = sizeof buffer.detail;
            if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, &buffer.detail, sizeof buffer,
                                                  nullptr, nullptr))
                continue;
            HANDLE file = CreateFileW(buffer.detail.DevicePath, GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            HIDD_ATTRIBUTES attributes = {};
            attributes.Size = sizeof attributes;
            if (HidD_GetAttributes(file, &attributes) && attributes.ProductID == productId)
                file_ = file;
            else
                CloseHandle(file);
        }
        SetupDiDestroyDeviceInfoList(set);
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~HidReports() {
        if (file_ != INVALID_HANDLE_VALUE) {
            CancelIo(file_);
            CloseHandle(file_);
        }
        CloseHandle(event_);
    }
    bool found() const { return file_ != INVALID_HANDLE_VALUE; }

    // The reports that arrive in the next milliseconds.
    int countFor(DWORD milliseconds) {
        int count = 0;
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds;) {
            int got = next(milliseconds - (GetTickCount() - start));
            if (got < 0) return -1;
            if (got == 0) break;
            ++count;
        }
        return count;
    }

    // The reports, in the order they come, until n have come or none came in
    // a bound long enough for a busy machine.
    std::vector<std::vector<BYTE>> collect(size_t n) {
        std::vector<std::vector<BYTE>> reports;
        for (int got; reports.size() < n && (got = next(5000)) > 0;)
            reports.emplace_back(report_, report_ + got);
        return reports;
    }

private:
    // Waits up to the milliseconds for a report: its length in report_, 0
    // when none came, -1 when reading failed.
    int next(DWORD milliseconds) {
        if (!pending_) {
            OVERLAPPED fresh = {};
            overlapped_ = fresh;
            overlapped_.hEvent = event_;
            if (!ReadFile(file_, report_, sizeof report_, nullptr, &overlapped_) &&
                GetLastError() != ERROR_IO_PENDING) {
                return -1;
            }
            pending_ = true;
        }
        if (WaitForSingleObject(event_, milliseconds) != WAIT_OBJECT_0) return 0;
        DWORD bytes = 0;
        pending_ = false;
        if (!GetOverlappedResult(file_, &overlapped_, &bytes, FALSE)) return -1;
        return static_cast<int>(bytes);
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_ = {};
    bool pending_ = false;
    BYTE report_[128] = {};
};

// One read through the library into guarded outputs, each prefilled so that
// a write shows.
struct JoystickRead {
    Guarded<int32_t, 8> axes{0x5A};
    Guarded<uint8_t, 32> buttons{0x5A};
    Guarded<int32_t, 4> povs{0x5A};
    Guarded<int32_t, 24> extended{0x5A};
    InputStatus status = 1;

    bool guardsIntact() const {
        return axes.guardsIntact() && buttons.guardsIntact() && povs.guardsIntact() &&
               extended.guardsIntact();
    }
    bool untouched() const {
        const JoystickRead fresh;
        return axes.sameAs(fresh.axes) && buttons.sameAs(fresh.buttons) &&
               povs.sameAs(fresh.povs) && extended.sameAs(fresh.extended);
    }
};

class VirtualJoystickTest : public WineLibraryTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bus.open(&error)) << error;
        ASSERT_TRUE(bus.unplugAll());
        ASSERT_TRUE(eventually([] { return attachedJoysticks() == 0; }))
            << "devices of an earlier test stayed";
        WineLibraryTest::SetUp();
    }
    // Leaves no joystick for the next test on Wine's devices.
    void TearDown() override {
        WineLibraryTest::TearDown();
        EXPECT_TRUE(bus.unplugAll());
        EXPECT_TRUE(eventually([] { return attachedJoysticks() == 0; }));
    }

    // Plugs a joystick and waits until DirectInput lists it.
    int plug(const vjoy::Controller& controller) {
        int before = attachedJoysticks();
        int id = bus.plug(controller);
        EXPECT_GE(id, 0) << "the bus refused to plug a device";
        EXPECT_TRUE(eventually([&] { return attachedJoysticks() == before + 1; }, 5000))
            << "a plugged joystick did not appear in DirectInput";
        return id;
    }
    int plug(const char* name = "Voveved Virtual Joystick", vjoy::JoystickLayout layout = {}) {
        vjoy::Controller controller;
        controller.product.assign(name, name + strlen(name));
        controller.layout = layout;
        return plug(controller);
    }
    void unplug(int id) {
        int before = attachedJoysticks();
        ASSERT_TRUE(bus.unplug(id));
        ASSERT_TRUE(eventually([&] { return attachedJoysticks() == before - 1; }, 5000));
    }

    JoystickRead read(int index) {
        JoystickRead r;
        r.status =
            lib.getJoystickState(index, r.axes.data, r.buttons.data, r.povs.data, r.extended.data);
        EXPECT_TRUE(r.guardsIntact()) << "a write outside an output";
        return r;
    }
    // Feeds input and reads until the library reports it (or gives up), the
    // last read returned.
    JoystickRead feedAndRead(int id, int index, const vjoy::JoystickInput& input,
                             const std::function<bool(const JoystickRead&)>& shows) {
        EXPECT_TRUE(bus.setInput(id, input));
        JoystickRead last;
        eventually([&] {
            last = read(index);
            return last.status == 0 && shows(last);
        });
        return last;
    }

    vjoy::Bus bus;
};

TEST_F(VirtualJoystickTest, NothingPluggedListsNoJoystick) {
    int32_t axes, buttons, povs;
    char name[kProductNameSize];
    EXPECT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), -1);
    EXPECT_EQ(lib.openDevice(0, 0), kInputNoDevice);
}

TEST_F(VirtualJoystickTest, OneDeviceShowsItsNameAxesButtonsAndHats) {
    for (int hats : {0, 1, 4}) {
        SCOPED_TRACE("hats " + std::to_string(hats));
        std::string product = "Stick with " + std::to_string(hats) + " hats";
        int id = plug(product.c_str(), vjoy::JoystickLayout{hats, -32768, 32767});
        ASSERT_EQ(lib.inputSystemSetup(), 0);
        int32_t axes = 0, buttons = 0, povs = 0;
        char name[kProductNameSize];
        ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
        EXPECT_EQ(nameOf(name), product);
        EXPECT_EQ(axes, 8);
        EXPECT_EQ(buttons, 32);
        EXPECT_EQ(povs, hats);
        EXPECT_EQ(lib.getJoyInfo(1, &axes, &buttons, &povs, name), -1);
        // With nothing open this releases DirectInput, so the next setup lists afresh.
        EXPECT_EQ(lib.closeAllDevice(), 0);
        unplug(id);
    }
}

TEST_F(VirtualJoystickTest, TwoDevicesEachWithItsName) {
    plug("First Stick");
    plug("Second Stick");
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        int32_t axes, buttons, povs;
        char name[kProductNameSize];
        ASSERT_EQ(lib.getJoyInfo(i, &axes, &buttons, &povs, name), 0);
        names.push_back(nameOf(name));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"First Stick", "Second Stick"}));
}

TEST_F(VirtualJoystickTest, NinePluggedEightListed) {
    vjoy::Controller controller;
    for (int i = 0; i < 9; ++i) ASSERT_GE(bus.plug(controller), 0);
    ASSERT_TRUE(eventually([] { return attachedJoysticks() == 9; }, 10000))
        << "not all nine appeared";
    int32_t axes, buttons, povs;
    char name[kProductNameSize];
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lib.getJoyInfo(i, &axes, &buttons, &povs, name), 0) << i;
    EXPECT_EQ(lib.getJoyInfo(8, &axes, &buttons, &povs, name), -1);
    EXPECT_EQ(lib.openDevice(0, 8), kInputNoDevice);
    EXPECT_EQ(lib.openDevice(0, 7), 0);
}

// A slot is free the moment its joystick is unplugged, whatever Wine still
// holds of it: right after every slot was unplugged, each plugs again.
TEST_F(VirtualJoystickTest, EverySlotPlugsRightAfterUnplugAll) {
    vjoy::Controller controller;
    for (int i = 0; i < 16; ++i) ASSERT_GE(bus.plug(controller), 0) << i;
    EXPECT_EQ(bus.plug(controller), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
    ASSERT_TRUE(eventually([] { return attachedJoysticks() == 16; }, 30000))
        << attachedJoysticks() << " of 16 listed";
    ASSERT_TRUE(bus.unplugAll());
    EXPECT_EQ(bus.count(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(bus.plug(controller), 0) << i << ": error " << GetLastError();
    EXPECT_EQ(bus.count(), 16);
    EXPECT_TRUE(eventually([] { return attachedJoysticks() == 16; }, 30000))
        << attachedJoysticks() << " of 16 listed";
    ASSERT_TRUE(bus.unplugAll());
    EXPECT_TRUE(eventually([] { return attachedJoysticks() == 0; }, 30000));
}

vjoy::JoystickInput allAxes(int32_t value) {
    vjoy::JoystickInput input;
    for (int32_t& axis : input.axes) axis = value;
    return input;
}

// Every axis is given -32768..32767 at open, whatever its logical range;
// Wine's own default would be 0..65535.
TEST_F(VirtualJoystickTest, OpenRangesEveryAxis) {
    struct Point {
        const char* what;
        int32_t fed;
        int32_t low, high;        // what the library reads
        int32_t rawLow, rawHigh;  // what DirectInput gives without the ranges
    };
    struct Case {
        vjoy::JoystickLayout layout;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {{1, 0, 1023},
         {{"minimum", 0, -32768, -32768, 0, 0},
          {"centre", 511, -64, 64, 32700, 32800},
          {"maximum", 1023, 32767, 32767, 65535, 65535}}},
        {{1, -32768, 32767},
         {{"minimum", -32768, -32768, -32768, 0, 0},
          {"centre", 0, -64, 64, 32700, 32800},
          {"maximum", 32767, 32767, 32767, 65535, 65535}}},
    };
    for (const Case& c : cases) {
        int id = plug("Ranged Stick", c.layout);
        ASSERT_EQ(lib.openDevice(0, 0), 0);
        for (const Point& p : c.points) {
            SCOPED_TRACE(std::string(p.what) + " of " + std::to_string(c.layout.logicalMin) + ".." +
                         std::to_string(c.layout.logicalMax));
            JoystickRead r = feedAndRead(id, 0, allAxes(p.fed), [&](const JoystickRead& r) {
                return std::all_of(r.axes.data, r.axes.data + 8,
                                   [&](int32_t v) { return v >= p.low && v <= p.high; });
            });
            ASSERT_EQ(r.status, 0);
            for (int a = 0; a < 8; ++a) {
                EXPECT_GE(r.axes.data[a], p.low) << "axis " << a;
                EXPECT_LE(r.axes.data[a], p.high) << "axis " << a;
            }
            LONG raw[8];
            ASSERT_TRUE(readWithoutRanges(raw));
            for (int a = 0; a < 8; ++a) {
                EXPECT_GE(raw[a], p.rawLow) << "axis " << a << " without ranges";
                EXPECT_LE(raw[a], p.rawHigh) << "axis " << a << " without ranges";
            }
        }
        EXPECT_EQ(lib.closeAllDevice(), 0);
        unplug(id);
    }
}

// A steady device repeats its report at its interval, so a reader that opens
// after the last change still reads the state; an on-change device sends
// nothing until the next change.
TEST_F(VirtualJoystickTest, ReportsAtTheIntervalOrOnlyOnChange) {
    struct Case {
        const char* what;
        uint32_t intervalMs;
        // Reports seen in a second at rest. Wine may wake the driver late,
        // and reports queued before the count began arrive at once, so the
        // bounds leave room on both sides of the interval's figure.
        int fewest, most;
    };
    const Case cases[] = {
        {"steady every 5 ms", 5, 100, 260},
        {"steady every 50 ms", 50, 12, 26},
        {"on change", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vjoy::Controller controller;
        controller.product = "Paced Stick";
        controller.productId = 0x0042;
        controller.reportIntervalMs = c.intervalMs;
        controller.initial = allAxes(1234);
        int id = plug(controller);
        HidReports reports(controller.productId);
        ASSERT_TRUE(reports.found());
        int atRest = reports.countFor(1000);
        EXPECT_GE(atRest, c.fewest);
        EXPECT_LE(atRest, c.most);

        ASSERT_EQ(lib.openDevice(0, 0), 0);
        Sleep(200);
        JoystickRead before = read(0);
        ASSERT_EQ(before.status, 0);
        EXPECT_EQ(before.axes.data[0] == 1234, c.intervalMs != 0) << "read " << before.axes.data[0];

        // A change is sent at once in either mode.
        ASSERT_TRUE(bus.setInput(id, allAxes(-777)));
        EXPECT_GE(reports.countFor(c.intervalMs == 0 ? 300 : 1), 1);
        JoystickRead after = feedAndRead(
            id, 0, allAxes(-777), [](const JoystickRead& r) { return r.axes.data[0] == -777; });
        EXPECT_EQ(after.axes.data[0], -777);
        EXPECT_EQ(lib.closeAllDevice(), 0);
        unplug(id);
    }
}

// Changes sent back to back each reach a reader, in order: the bus keeps
// those hidclass had no read waiting for, rather than overwriting one unseen
// with the next.
TEST_F(VirtualJoystickTest, EveryChangeReachesAReaderInOrder) {
    vjoy::Controller controller;
    controller.product = "Quick Stick";
    controller.productId = 0x0043;
    controller.reportIntervalMs = 0;
    int id = plug(controller);
    HidReports reports(controller.productId);
    ASSERT_TRUE(reports.found());
    const size_t kChanges = 24;
    for (size_t i = 0; i < kChanges; ++i)
        ASSERT_TRUE(bus.setInput(id, allAxes(static_cast<int32_t>(1000 * i) - 12000)));
    std::vector<std::vector<BYTE>> got = reports.collect(kChanges);
    ASSERT_EQ(got.size(), kChanges) << "changes were lost between the bus and hidclass";
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_NE(got[i], got[i - 1]) << "report " << i << " repeats the one before";
    unplug(id);
}

class OpenJoystickTest : public VirtualJoystickTest {
protected:
    void SetUp() override {
        VirtualJoystickTest::SetUp();
        if (HasFatalFailure()) return;
        id = plug();
        ASSERT_EQ(lib.openDevice(0, 0), 0);
    }
    int id = -1;
};

TEST_F(OpenJoystickTest, AxesReadAsFed) {
    const std::vector<std::vector<int32_t>> frames = {
        {-32768, -12345, -1, 0, 1, 4660, 20000, 32767},
        {32767, 20000, 4660, 1, 0, -1, -12345, -32768},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& frame : frames) {
        vjoy::JoystickInput input;
        std::copy(frame.begin(), frame.end(), input.axes);
        JoystickRead r = feedAndRead(id, 0, input, [&](const JoystickRead& r) {
            return std::equal(frame.begin(), frame.end(), r.axes.data);
        });
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(std::vector<int32_t>(r.axes.data, r.axes.data + 8), frame);
    }
}

TEST_F(OpenJoystickTest, EachButtonAloneAndAllTogether) {
    std::vector<uint32_t> masks;
    for (int b = 0; b < 32; ++b) masks.push_back(1u << b);
    masks.push_back(0xFFFFFFFFu);
    masks.push_back(0);
    for (uint32_t mask : masks) {
        SCOPED_TRACE("buttons " + std::to_string(mask));
        std::vector<uint8_t> expected;
        for (int b = 0; b < 32; ++b) expected.push_back((mask >> b) & 1);
        vjoy::JoystickInput input;
        input.buttons = mask;
        JoystickRead r = feedAndRead(id, 0, input, [&](const JoystickRead& r) {
            return std::equal(expected.begin(), expected.end(), r.buttons.data);
        });
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(std::vector<uint8_t>(r.buttons.data, r.buttons.data + 32), expected);
    }
}

TEST_F(OpenJoystickTest, HatInEveryDirectionAndCentred) {
    for (int direction : {0, 1, 2, 3, 4, 5, 6, 7, -1}) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        const std::vector<int32_t> expected = {direction < 0 ? -1 : direction * 45, -1, -1, -1};
        vjoy::JoystickInput input;
        input.hats[0] = direction;
        JoystickRead r = feedAndRead(id, 0, input, [&](const JoystickRead& r) {
            return std::equal(expected.begin(), expected.end(), r.povs.data);
        });
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(std::vector<int32_t>(r.povs.data, r.povs.data + 4), expected);
    }
}

// The device has no velocity, acceleration or force usages: all 24 read 0,
// and every one is written.
TEST_F(OpenJoystickTest, ExtendedValuesAreWrittenAsZero) {
    JoystickRead r = feedAndRead(id, 0, allAxes(100),
                                 [](const JoystickRead& r) { return r.axes.data[0] == 100; });
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(std::vector<int32_t>(r.extended.data, r.extended.data + 24),
              std::vector<int32_t>(24, 0));
}

TEST_F(OpenJoystickTest, CloseAndReopen) {
    ASSERT_EQ(feedAndRead(id, 0, allAxes(1000),
                          [](const JoystickRead& r) { return r.axes.data[7] == 1000; })
                  .status,
              0);
    ASSERT_EQ(lib.closeObject(0, 0), 0);
    JoystickRead closed = read(0);
    EXPECT_EQ(closed.status, kInputNoDevice);
    EXPECT_TRUE(closed.untouched());
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    JoystickRead r = feedAndRead(id, 0, allAxes(-2000),
                                 [](const JoystickRead& r) { return r.axes.data[7] == -2000; });
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.axes.data[0], -2000);
}

TEST_F(VirtualJoystickTest, TwoOpenJoysticksEachReadTheirOwn) {
    int first = plug("First Stick");
    int second = plug("Second Stick");
    char name[kProductNameSize];
    int32_t axes, buttons, povs;
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
    // The index the library gives each device follows DirectInput's order.
    int indexOfFirst = nameOf(name) == "First Stick" ? 0 : 1;
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    ASSERT_EQ(lib.openDevice(0, 1), 0);
    vjoy::JoystickInput a = allAxes(-111), b = allAxes(222);
    a.buttons = 1;
    b.buttons = 2;
    ASSERT_TRUE(bus.setInput(first, a));
    ASSERT_TRUE(bus.setInput(second, b));
    auto shows = [](const JoystickRead& r, const vjoy::JoystickInput& in) {
        return r.status == 0 && r.axes.data[0] == in.axes[0] &&
               r.buttons.data[0] == (in.buttons & 1) &&
               r.buttons.data[1] == ((in.buttons >> 1) & 1);
    };
    JoystickRead r0, r1;
    EXPECT_TRUE(eventually([&] {
        r0 = read(indexOfFirst);
        r1 = read(1 - indexOfFirst);
        return shows(r0, a) && shows(r1, b);
    })) << r0.axes.data[0]
        << " " << r1.axes.data[0];
}

// After an unplug the open joystick stops reading, its outputs untouched; after
// everything is closed and the device plugged again, it is found and read anew.
TEST_F(OpenJoystickTest, UnpluggedWhileOpenThenFoundAgain) {
    ASSERT_EQ(feedAndRead(id, 0, allAxes(333),
                          [](const JoystickRead& r) { return r.axes.data[0] == 333; })
                  .status,
              0);
    ASSERT_TRUE(bus.unplug(id));
    JoystickRead lost;
    // One read may still succeed with the state from before the unplug.
    ASSERT_TRUE(eventually([&] {
        lost = read(0);
        return lost.status != 0;
    }));
    EXPECT_EQ(lost.status, kInputLost);
    EXPECT_TRUE(lost.untouched());
    for (int i = 0; i < 5; ++i) {
        JoystickRead again = read(0);
        EXPECT_EQ(again.status, kInputLost);
        EXPECT_TRUE(again.untouched());
    }
    ASSERT_EQ(lib.closeAllDevice(), 0);
    ASSERT_TRUE(eventually([] { return attachedJoysticks() == 0; }));

    int replugged = plug("Replugged Stick");
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    int32_t axes, buttons, povs;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
    EXPECT_EQ(nameOf(name), "Replugged Stick");
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    JoystickRead r = feedAndRead(replugged, 0, allAxes(-444),
                                 [](const JoystickRead& r) { return r.axes.data[0] == -444; });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.axes.data[5], -444);
}

// Closing only the joystick while a keyboard stays open tears nothing down:
// the table still holds the unplugged instance, so the replugged device is
// not found until everything is closed.
TEST_F(OpenJoystickTest, ReplugWhileAKeyboardStaysOpen) {
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    unplug(id);
    ASSERT_TRUE(eventually([&] { return read(0).status != 0; }));
    ASSERT_EQ(lib.closeObject(0, 0), 0);
    int replugged = plug("Replugged Stick");
    int32_t axes, buttons, povs;
    char name[kProductNameSize];
    // No setup runs while DirectInput is held: the old entry answers ...
    EXPECT_EQ(lib.inputSystemSetup(), 0);
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
    EXPECT_EQ(nameOf(name), "Voveved Virtual Joystick");
    // ... and its instance no longer exists: DIERR_DEVICENOTREG, passed through.
    EXPECT_EQ(lib.openDevice(0, 0), static_cast<InputStatus>(DIERR_DEVICENOTREG));
    EXPECT_EQ(read(0).status, kInputNoDevice);
    // Closing the last open device tears down; the next open lists afresh.
    ASSERT_EQ(lib.closeObject(1, 0), 0);
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
    EXPECT_EQ(nameOf(name), "Replugged Stick");
    JoystickRead r = feedAndRead(replugged, 0, allAxes(55),
                                 [](const JoystickRead& r) { return r.axes.data[0] == 55; });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.axes.data[0], 55);
}

}  // namespace
