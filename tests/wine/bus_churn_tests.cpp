// The bus under churn: two joysticks plugged and unplugged hundreds of times
// with gaps from 0 to 50 ms, through the library and through a replay, while
// the probe watches the event stream. Afterwards Wine's device process is the
// one from before, DirectInput and HID list nothing left over, every slot
// plugs, the prefix holds no more device keys than the bus can have devices
// alive and, once all are gone, none of theirs, the probe followed a last
// pair and reported an unplug for every plug it reported, with its memory
// flat.
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <gtest/gtest.h>
#include <psapi.h>
#include <setupapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bus_protocol.h"
#include "support/child_process.h"
#include "virtual_joystick.h"

namespace {

// Wine's PnP manager may lag far behind a churn on a loaded machine.
const DWORD kSettleMs = 60000;
// The holder sweeps every half second; 128 instances take it some 8 s.
const DWORD kSweepMs = 45000;

bool eventually(const std::function<bool()>& condition, DWORD milliseconds) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(20)) {
        if (condition()) return true;
    }
    return condition();
}

// HID devices of this vendor and product id whose interface is enabled, seen
// without DirectInput.
int presentHidDevices(uint16_t productId) {
    static const GUID kHid = {
        0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
    HDEVINFO set =
        SetupDiGetClassDevsA(&kHid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return -1;
    char id[32];
    snprintf(id, sizeof id, "vid_1209&pid_%04x", productId);
    int count = 0;
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof iface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &kHid, i, &iface); ++i) {
        union {
            SP_DEVICE_INTERFACE_DETAIL_DATA_A detail;
            char bytes[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) + MAX_PATH];
        } buffer = {};
        buffer.detail.cbSize = sizeof buffer.detail;
        if (SetupDiGetDeviceInterfaceDetailA(set, &iface, &buffer.detail, sizeof buffer, nullptr,
                                             nullptr) &&
            strstr(CharLowerA(buffer.detail.DevicePath), id) != nullptr)
            ++count;
    }
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

// The HID devices of the bus's vendor id in the set DirectInput walks at
// each listing and open (present ones only are asked for, yet the set holds
// every device with a HID interface key).
int hidDevicesWalked() {
    static const GUID kHid = {
        0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
    HDEVINFO set =
        SetupDiGetClassDevsA(&kHid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        char id[200];
        if (SetupDiGetDeviceInstanceIdA(set, &device, id, sizeof id, nullptr) &&
            strstr(CharUpperA(id), "VID_1209") != nullptr)
            ++count;
    }
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

std::set<DWORD> deviceProcesses() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (_stricmp(entry.szExeFile, "winedevice.exe") == 0) ids.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

struct RegistrySize {
    long keys = 0;
    long long bytes = 0;  // value names and data
};

void measure(HKEY key, RegistrySize* size) {
    ++size->keys;
    char name[1024];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name, dataLength = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, nullptr, nullptr, &dataLength) !=
            ERROR_SUCCESS)
            break;
        size->bytes += nameLength + dataLength;
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        measure(sub, size);
        RegCloseKey(sub);
    }
}

// What the prefix keeps of its devices: every key of the current control set.
RegistrySize controlSet() {
    RegistrySize size;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        measure(key, &size);
        RegCloseKey(key);
    }
    return size;
}

std::set<std::string> subkeys(const std::string& path) {
    std::set<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[256];
    for (DWORD i = 0, length = sizeof name;
         RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name)
        names.insert(name);
    RegCloseKey(key);
    return names;
}

// The device instances the prefix holds for a vendor and product id, the
// bus's and HID's: "VOVEJOY 3", "HID 3".
std::set<std::string> instanceKeys(uint16_t productId) {
    char id[32];
    snprintf(id, sizeof id, "VID_1209&PID_%04X", productId);
    std::set<std::string> keys;
    for (const char* enumerator : {"VOVEJOY", "HID"}) {
        for (const std::string& instance :
             subkeys(std::string("System\\CurrentControlSet\\Enum\\") + enumerator + "\\" + id))
            keys.insert(std::string(enumerator) + " " + instance);
    }
    return keys;
}

// voveved-probe --events --json, its stream into a file read as it grows.
class Probe {
public:
    Probe() {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        out_ = CreateFileA(kPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
        HANDLE none = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                                  0, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = none;
        startup.hStdOutput = out_;
        startup.hStdError = none;
        // A bound of its own, should this test end before it can end the probe.
        char line[] = "voveved-probe.exe --events --json --seconds 400";
        if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                            &process_))
            process_.hProcess = nullptr;
        CloseHandle(none);
    }
    ~Probe() {
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        CloseHandle(out_);
        DeleteFileA(kPath);
    }
    bool running() const {
        return process_.hProcess != nullptr &&
               WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
    }
    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    // Private bytes.
    SIZE_T memory() const {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(process_.hProcess, &counters, sizeof counters);
        return counters.PagefileUsage;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> lines;
        HANDLE in = CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) return lines;
        std::string text;
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(in);
        // Only whole lines: the last may still be being written.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    bool started() const {
        for (const std::string& line : lines())
            if (line.find("\"event\":\"start\"") != std::string::npos) return true;
        return false;
    }

    // For each joystick name: the plugged lines less the unplugged ones, and
    // the lines of each kind. A balance below zero anywhere is a fault.
    struct Balance {
        int now = 0, lowest = 0, plugged = 0, unplugged = 0;
    };
    std::map<std::string, Balance> balances() const {
        std::map<std::string, Balance> byName;
        for (const std::string& line : lines()) {
            bool plugged = line.find("\"event\":\"plugged\"") != std::string::npos;
            bool unplugged = line.find("\"event\":\"unplugged\"") != std::string::npos;
            size_t name = line.find("\"name\":\"");
            if ((!plugged && !unplugged) ||
                line.find("\"kind\":\"joystick\"") == std::string::npos ||
                name == std::string::npos)
                continue;
            name += 8;
            Balance& b = byName[line.substr(name, line.find('"', name) - name)];
            b.now += plugged ? 1 : -1;
            (plugged ? b.plugged : b.unplugged)++;
            b.lowest = std::min(b.lowest, b.now);
        }
        return byName;
    }
    bool shows(const std::string& name, int balance) const {
        auto all = balances();
        auto found = all.find(name);
        return (found == all.end() ? 0 : found->second.now) == balance;
    }

private:
    static constexpr const char* kPath = "bus-churn-events.jsonl";
    HANDLE out_;
    PROCESS_INFORMATION process_ = {};
};

vjoy::Controller stick(const char* name, uint16_t productId) {
    vjoy::Controller controller;
    controller.product = name;
    controller.productId = productId;
    controller.layout.axes = 0x07;
    controller.layout.buttons = 8;
    controller.initial = vjoy::atRest(controller.layout);
    return controller;
}

class BusChurnTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bus.open(&error)) << error;
        ASSERT_TRUE(bus.unplugAll());
        ASSERT_TRUE(eventually([] { return vjoy::listedJoysticks() == 0; }, kSettleMs))
            << "joysticks of an earlier test stayed";
        processes = deviceProcesses();
        ASSERT_FALSE(processes.empty());
        registryBefore = controlSet();
        for (uint16_t productId : kProductIds) instancesBefore[productId] = instanceKeys(productId);
        ASSERT_TRUE(probe.running());
        ASSERT_TRUE(eventually([&] { return probe.started(); }, 30000)) << "the probe never began";
    }

    // What the churn rests on that is gone, or "": a device process that died
    // or the probe that ended, named as soon as it happens.
    std::string gone() const {
        std::set<DWORD> now = deviceProcesses();
        for (DWORD id : processes)
            if (now.count(id) == 0) return "winedevice.exe " + std::to_string(id) + " died";
        if (!probe.running()) {
            char code[16];
            snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(probe.exitCode()));
            return std::string("the probe ended, exit code ") + code;
        }
        return "";
    }

    // After everything is unplugged: Wine removes what was plugged, its device
    // process still runs, every slot plugs once more and the probe followed.
    void expectTheBusRecovers(const std::vector<std::pair<std::string, uint16_t>>& sticks) {
        ASSERT_TRUE(bus.unplugAll());
        EXPECT_EQ(bus.count(), 0);
        EXPECT_TRUE(eventually([] { return vjoy::listedJoysticks() == 0; }, kSettleMs))
            << vjoy::listedJoysticks() << " joysticks stay listed";
        for (const auto& s : sticks) {
            EXPECT_TRUE(eventually([&] { return presentHidDevices(s.second) == 0; }, kSettleMs))
                << presentHidDevices(s.second) << " HID devices of " << s.first << " stay";
        }
        std::set<DWORD> now = deviceProcesses();
        for (DWORD id : processes)
            EXPECT_EQ(now.count(id), 1u) << "winedevice.exe " << id << " died";

        // Every slot plugs and Wine lists what it holds.
        std::vector<int> ids;
        for (int i = 0; i < VJOY_MAX_DEVICES; ++i) {
            const auto& s = sticks[static_cast<size_t>(i) % sticks.size()];
            int id = bus.plug(stick(s.first.c_str(), s.second));
            EXPECT_GE(id, 0) << "slot " << i << ", error " << GetLastError();
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "an id given twice";
        EXPECT_EQ(bus.plug(stick("One Too Many", 0x0C0F)), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
        EXPECT_EQ(bus.count(), VJOY_MAX_DEVICES);
        EXPECT_TRUE(
            eventually([] { return vjoy::listedJoysticks() == VJOY_MAX_DEVICES; }, kSettleMs))
            << vjoy::listedJoysticks() << " of 16 listed";
        ASSERT_TRUE(bus.unplugAll());
        EXPECT_TRUE(eventually([] { return vjoy::listedJoysticks() == 0; }, kSettleMs));

        // The probe still follows: it shows a last pair come and go, through
        // Wine's notifications or, should one be lost, its own 5 s check.
        for (const auto& s : sticks) {
            EXPECT_TRUE(eventually([&] { return probe.shows(s.first, 0); }, kSettleMs))
                << "the probe shows a joystick " << s.first << " that is gone";
            EXPECT_GE(bus.plug(stick(s.first.c_str(), s.second)), 0);
        }
        for (const auto& s : sticks) {
            EXPECT_TRUE(eventually([&] { return probe.shows(s.first, 1); }, kSettleMs))
                << "the probe does not show " << s.first;
        }
        ASSERT_TRUE(bus.unplugAll());
        // Every plug the probe reported has its unplug: it shows none left.
        for (const auto& s : sticks) {
            EXPECT_TRUE(eventually([&] { return probe.shows(s.first, 0); }, kSettleMs))
                << "the probe still shows " << s.first;
            Probe::Balance b = probe.balances()[s.first];
            EXPECT_EQ(b.lowest, 0) << "more unplugged than plugged lines for " << s.first;
            printf("[ figures  ] %s: the probe saw %d plugs and %d unplugs\n", s.first.c_str(),
                   b.plugged, b.unplugged);
        }
        EXPECT_TRUE(probe.running());

        // A device key made now has an instance below the number of devices
        // alive at once (a prefix may keep others from older drivers).
        RegistrySize after = controlSet();
        for (const auto& s : sticks) {
            std::set<std::string> now = instanceKeys(s.second);
            const std::set<std::string>& before = instancesBefore[s.second];
            for (const std::string& key : now) {
                if (before.count(key) != 0) continue;
                EXPECT_LT(atoi(key.substr(key.find(' ') + 1).c_str()), VJOY_MAX_CHILDREN)
                    << "a new instance " << key << " of " << s.first;
            }
            printf("[ figures  ] %s: %zu device keys under Enum before, %zu after\n",
                   s.first.c_str(), before.size(), now.size());
        }
        printf("[ figures  ] the control set: %ld keys and %lld bytes before, %ld and %lld after\n",
               registryBefore.keys, registryBefore.bytes, after.keys, after.bytes);
        EXPECT_LE(after.keys - registryBefore.keys,
                  static_cast<long>(sticks.size()) * VJOY_MAX_CHILDREN * kKeysPerInstance);

        // With every joystick gone, the session's holder removes their keys:
        // DirectInput walks every HID device the prefix has keys of, present
        // or not, at each listing and open.
        // One bound for the whole sweep, so that a holder that never sweeps
        // fails the test within a minute, saying what stayed.
        auto sweepDone = [&] {
            for (const auto& s : sticks)
                if (!instanceKeys(s.second).empty()) return false;
            return hidDevicesWalked() == 0;
        };
        EXPECT_TRUE(eventually(sweepDone, kSweepMs)) << "the holder did not sweep in time";
        for (const auto& s : sticks) {
            EXPECT_TRUE(instanceKeys(s.second).empty())
                << instanceKeys(s.second).size() << " device keys of " << s.first << " stay";
        }
        EXPECT_EQ(hidDevicesWalked(), 0) << "HID devices of the bus stay in DirectInput's walk";
        RegistrySize swept = controlSet();
        printf("[ figures  ] the control set swept: %ld keys and %lld bytes\n", swept.keys,
               swept.bytes);
    }

    // What one new device instance adds to the control set, and more (measured:
    // 9 keys, under Enum, Control\Class and Control\DeviceClasses).
    static constexpr long kKeysPerInstance = 16;

    static constexpr uint16_t kProductIds[] = {0x0001, 0x0C01, 0x0C02};
    vjoy::Bus bus;
    std::set<DWORD> processes;
    RegistrySize registryBefore;
    std::map<uint16_t, std::set<std::string>> instancesBefore;
    Probe probe;
};

// The gaps between a churn's steps: every whole millisecond from 0 to 50.
DWORD gap(int step) {
    return static_cast<DWORD>(step * 17 % 51);
}

TEST_F(BusChurnTest, FiveHundredPlugsAndUnplugsOfTwoJoysticksInterleaved) {
    const std::vector<std::pair<std::string, uint16_t>> sticks = {{"Churn A", 0x0C01},
                                                                  {"Churn B", 0x0C02}};
    const int kCycles = 500;
    int ids[2] = {-1, -1};
    int step = 0;
    SIZE_T probeEarly = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // Each cycle plugs or unplugs one joystick, the other in between.
        for (int half = 0; half < 2; ++half, ++step) {
            int j = (cycle + half) % 2;
            if (ids[j] < 0) {
                ids[j] = bus.plug(stick(sticks[j].first.c_str(), sticks[j].second));
                ASSERT_GE(ids[j], 0)
                    << "cycle " << cycle << ", error " << GetLastError() << " " << gone();
            } else {
                ASSERT_TRUE(bus.unplug(ids[j]))
                    << "cycle " << cycle << ", error " << GetLastError() << " " << gone();
                ids[j] = -1;
            }
            ASSERT_EQ(bus.count(), (ids[0] >= 0) + (ids[1] >= 0)) << "cycle " << cycle;
            Sleep(gap(step));
        }
        if (cycle % 50 == 0) {
            ASSERT_EQ(gone(), "") << "cycle " << cycle;
        }
        if (cycle == 50) probeEarly = probe.memory();
    }
    SIZE_T probeLate = probe.memory();
    printf(
        "[ figures  ] %d cycles; the probe's private memory %.1f MB after 50, %.1f MB after all\n",
        kCycles, probeEarly / 1048576.0, probeLate / 1048576.0);
    EXPECT_LT(probeLate, probeEarly + probeEarly / 4) << "the probe's memory grew";
    expectTheBusRecovers(sticks);
}

// A recording whose two joysticks go and come back every 10 ms, replayed as
// fast as recorded.
TEST_F(BusChurnTest, ReplayOfUnplugsAndPlugsTenMillisecondsApart) {
    const char* path = "bus-churn-recording.jsonl";
    const int kCycles = 250;
    std::string text =
        "{\"event\":\"recording\", \"recordingVersion\":2, \"schemaVersion\":1, "
        "\"version\":\"1.1.0\", \"devices\":["
        "{\"kind\":\"joystick\", \"index\":0, \"name\":\"Replayed A\", \"counts\":{\"axes\":3, "
        "\"buttons\":8, \"povs\":1}}, "
        "{\"kind\":\"joystick\", \"index\":1, \"name\":\"Replayed B\", \"counts\":{\"axes\":2, "
        "\"buttons\":4, \"povs\":0}}]}\n";
    const char* counts[2] = {"{\"axes\":3, \"buttons\":8, \"povs\":1}",
                             "{\"axes\":2, \"buttons\":4, \"povs\":0}"};
    int tick = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (const char* event : {"unplugged", "plugged"}) {
            for (int j = 0; j < 2; ++j) {
                char line[256];
                snprintf(line, sizeof line,
                         "{\"t\":%.3f, \"event\":\"%s\", \"kind\":\"joystick\", \"index\":%d, "
                         "\"name\":\"Replayed %c\"%s%s}\n",
                         ++tick * 0.010, event, j, "AB"[j],
                         strcmp(event, "plugged") == 0 ? ", \"counts\":" : "",
                         strcmp(event, "plugged") == 0 ? counts[j] : "");
                text += line;
            }
        }
    }
    FILE* file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    std::string output;
    EXPECT_EQ(runChild(std::string("voveved-virtual-devices.exe replay ") + path, &output), 0)
        << output << gone();
    DeleteFileA(path);
    printf("[ figures  ] %d cycles of two joysticks replayed\n", kCycles);
    expectTheBusRecovers({{"Replayed A", 0x0001}, {"Replayed B", 0x0001}});
}

}  // namespace
