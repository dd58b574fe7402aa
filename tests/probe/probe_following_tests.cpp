// The event stream following devices where it is hard, on the simulated
// DirectInput: listings that lag their notification, devices renumbered or
// replaced at an index, more joysticks than the library keeps, two of one
// name, a joystick whose first report came before the first read, and the
// pace of the checks and reads. Each case drives the simulation from its own
// thread, waiting for what the probe wrote or did with bounds of seconds,
// and then ends the run by failing its output; periods are checked from the
// times the simulation logged, only as lower bounds or as the shortest of
// many, which a busy machine cannot make fail.
#include <gtest/gtest.h>
#include <windows.h>

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command/probe.h"
#include "device_notification.h"
#include "fakes/sim/sim_control.h"
#include "host_stand_in.h"
#include "live_output.h"
#include "probe_leftovers.h"

namespace {

std::vector<SimCall> simLog() {
    std::vector<SimCall> log(static_cast<size_t>(simLogLength()));
    for (size_t i = 0; i < log.size(); ++i) simLogEntry(int(i), &log[i]);
    return log;
}

// When the probe enumerated joysticks to learn of a change: the library's
// setups enumerate right after creating their DirectInput object, the
// probe's checks with the object it keeps.
std::vector<DWORD> checkTimes() {
    std::vector<DWORD> times;
    std::vector<SimCall> log = simLog();
    for (size_t i = 1; i < log.size(); ++i) {
        if (log[i].method == SIM_ENUMDEVICES && log[i].arg == DIDEVTYPE_JOYSTICK &&
            log[i - 1].method != SIM_CREATE) {
            times.push_back(log[i].time);
        }
    }
    return times;
}

// Whether the probe read the device twice after its first check: the turn
// that took up the check's answer is over.
bool readTwiceAfterFirstCheck(int device) {
    std::vector<SimCall> log = simLog();
    bool checked = false;
    int reads = 0;
    for (size_t i = 1; i < log.size(); ++i) {
        checked = checked || (log[i].method == SIM_ENUMDEVICES &&
                              log[i].arg == DIDEVTYPE_JOYSTICK && log[i - 1].method != SIM_CREATE);
        if (checked && log[i].method == SIM_GETDEVICESTATE && log[i].target == device &&
            ++reads == 2)
            return true;
    }
    return false;
}

size_t checksSince(DWORD tick) {
    size_t n = 0;
    for (DWORD time : checkTimes()) n += time - tick < 0x80000000u ? 1 : 0;
    return n;
}

// Setups the library made after the first: the probe following a change.
int renewals() {
    // Each setup creates a DirectInput object; the probe keeps two more, its
    // checks' and its session's.
    return simCallCount(SIM_CREATE, SIM_DIRECTINPUT) - 3;
}

DIJOYSTATE2 stickAt(LONG x) {
    DIJOYSTATE2 state = {};
    state.lX = x;
    for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
    return state;
}

int addStick(const char* name, LONG x = 0) {
    int id = simAddDevice(SIM_JOYSTICK, name, nullptr, 2, 8, 1);
    DIJOYSTATE2 state = stickAt(x);
    simSetState(id, &state, sizeof state);
    return id;
}

void moveStick(int id, LONG x) {
    DIJOYSTATE2 state = stickAt(x);
    simSetState(id, &state, sizeof state);
}

// Unplugged: its open object's reads fail, it no longer enumerates, and the
// system says so.
void unplug(int id) {
    simSetPollResult(id, DIERR_INPUTLOST);
    simRemoveDevice(id);
    notifyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
}

// What one case's thread does while the probe runs, with what it needs.
struct Steps {
    LiveOutput& out;
    std::string failed;  // what was waited for in vain

    bool waitFor(const std::string& line) {
        if (eventually([&] { return out.has(line); })) return true;
        failed = "no line \"" + line + "\"";
        return false;
    }
    bool waitUntil(const char* what, const std::function<bool()>& condition) {
        if (eventually(condition)) return true;
        failed = what;
        return false;
    }
    // The live loop runs once its notification window is there.
    bool running() {
        return waitUntil("the probe's window", [] { return deviceChangesWindow(); });
    }
};

struct FollowingCase {
    const char* name;
    std::vector<std::string> args;                  // with --events
    std::function<void()> devices;                  // before the run
    std::function<void(Steps&)> scenario;           // while it runs
    std::function<void(const std::string&)> check;  // on what it wrote
};

int gStick, gOther;  // ids the cases' steps share with their checks
std::vector<int> gSticks;

// "Stick 0" to "Stick n-1", in gSticks.
void addSticks(int n) {
    gSticks.clear();
    for (int i = 0; i < n; ++i) gSticks.push_back(addStick(("Stick " + std::to_string(i)).c_str()));
}
DWORD gTick;

const FollowingCase kCases[] = {
    {"a device DirectInput lists only at the second check after its notification",
     {},
     [] { gStick = addStick("Stick"); },
     [](Steps& s) {
         if (!s.running()) return;
         gOther = addStick("Late");
         simDelayListing(gOther, 1);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         s.waitFor("joystick #1 plugged name \"Late\" open 0 kInputOk");
     },
     [](const std::string&) {
         std::vector<DWORD> times = checkTimes();
         ASSERT_GE(times.size(), 2u);
         // The checks after one notification stand at least 250 ms apart.
         EXPECT_GE(times[1] - times[0], 240u);
     }},

    {"a notification after which nothing comes: checks for 2 s, then 5 s later",
     {},
     [] { gStick = addStick("Stick"); },
     [](Steps& s) {
         if (!s.running()) return;
         gTick = GetTickCount();
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         // Past the 2 s of checks by any clock: the probe's turns only come later.
         if (!s.waitUntil("a check", [] { return checksSince(gTick) > 0; })) return;
         Sleep(3500);
     },
     [](const std::string& out) {
         EXPECT_EQ(eventLines(out), std::vector<std::string>{}) << out;
         EXPECT_EQ(renewals(), 0);
         // At most one check at once and one each 250 ms for 2 s; the next
         // comes unprompted, 5 s after the last.
         size_t checks = 0;
         for (DWORD time : checkTimes()) checks += time - gTick < 5000 ? 1 : 0;
         EXPECT_LE(checks, 9u);
     }},

    {"failing reads are checked after 1 s, then after 2 s more",
     {},
     [] { gStick = addStick("Stick"); },
     [](Steps& s) {
         if (!s.running()) return;
         gTick = GetTickCount();
         simSetPollResult(gStick, DIERR_INPUTLOST);
         s.waitUntil("two checks", [] { return checksSince(gTick) >= 2; });
     },
     [](const std::string&) {
         std::vector<DWORD> times = checkTimes();
         ASSERT_GE(times.size(), 2u);
         EXPECT_GE(times[0] - gTick, 950u);
         EXPECT_GE(times[1] - times[0], 1950u) << "backing off";
         EXPECT_EQ(renewals(), 0);
     }},

    {"reads failing again after they recovered are checked 1 s after, as at first",
     {},
     [] { gStick = addStick("Stick"); },
     [](Steps& s) {
         // Past its first report, so that its reads recovering show.
         if (!s.running()) return;
         moveStick(gStick, 100);
         if (!s.waitFor("joystick #0 axis X value 100")) return;
         DWORD first = GetTickCount();
         simSetPollResult(gStick, DIERR_INPUTLOST);
         if (!s.waitUntil("a check", [&] { return checksSince(first) >= 1; })) return;
         simSetPollResult(gStick, DI_OK);
         if (!s.waitFor("joystick #0 readOk")) return;
         // Past when the first run of failures would have been checked next.
         Sleep(2500);
         gTick = GetTickCount();
         simSetPollResult(gStick, DIERR_INPUTLOST);
         s.waitUntil("a check of the new failures", [] { return checksSince(gTick) >= 1; });
     },
     [](const std::string&) {
         std::vector<DWORD> times = checkTimes();
         ASSERT_GE(times.size(), 2u);
         EXPECT_GE(times[1] - gTick, 950u);
     }},

    {"more joysticks than the library keeps, and a notification that changes nothing",
     {},
     [] { addSticks(kMaxJoysticks + 1); },
     [](Steps& s) {
         if (!s.running()) return;
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         // A renewal would follow the check before the second read after it.
         s.waitUntil("a turn after a check", [] { return readTwiceAfterFirstCheck(gSticks[0]); });
     },
     [](const std::string& out) {
         EXPECT_EQ(renewals(), 0);
         EXPECT_EQ(eventLines(out),
                   std::vector<std::string>{"joystick moreThanKept listed 9 kept 8"})
             << out;
         for (int i = 0; i < kMaxJoysticks; ++i)
             EXPECT_EQ(simCallCount(SIM_ACQUIRE, gSticks[i]), 1);
         EXPECT_EQ(simCallCount(SIM_ACQUIRE, gSticks.back()), 0) << "the library keeps 8";
     }},

    {"a ninth joystick that DirectInput lists first: the eight followed stay",
     {},
     [] { addSticks(kMaxJoysticks); },
     [](Steps& s) {
         if (!s.running()) return;
         simListDeviceAt(addStick("Extra"), 0);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick moreThanKept listed 9 kept 8")) return;
         s.waitUntil("a turn after a check", [] { return readTwiceAfterFirstCheck(gSticks[0]); });
     },
     [](const std::string& out) {
         EXPECT_EQ(renewals(), 0) << "a setup would keep Extra instead of Stick 7";
         EXPECT_EQ(eventLines(out),
                   std::vector<std::string>{"joystick moreThanKept listed 9 kept 8"})
             << out;
     }},

    {"beyond eight, one followed unplugged: those listed first take its place and more, the "
     "followed they push out are not unplugged until they go",
     {},
     [] { addSticks(kMaxJoysticks); },
     [](Steps& s) {
         if (!s.running()) return;
         simListDeviceAt(addStick("Extra B"), 0);
         simListDeviceAt(addStick("Extra A"), 0);
         addStick("Extra C");  // listed last: still more than 8 when Stick 7 goes
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick moreThanKept listed 11 kept 8")) return;
         // The new setup keeps Extra A, Extra B and Sticks 0 to 6 but 3.
         unplug(gSticks[3]);
         if (!s.waitFor("joystick #1 plugged name \"Extra B\" open 0 kInputOk")) return;
         unplug(gSticks[7]);
         s.waitFor("joystick #7 unplugged name \"Stick 7\"");
     },
     [](const std::string& out) {
         // Whether a read came between an unplug and its setup is the machine's.
         std::vector<std::string> events = eventLines(out);
         events.erase(std::remove_if(events.begin(), events.end(),
                                     [](const std::string& line) {
                                         return line.find(" readFailed ") != std::string::npos;
                                     }),
                      events.end());
         EXPECT_EQ(events, (std::vector<std::string>{
                               "joystick moreThanKept listed 11 kept 8",
                               "joystick #3 unplugged name \"Stick 3\"",
                               "joystick #0 plugged name \"Extra A\" open 0 kInputOk",
                               "joystick #1 plugged name \"Extra B\" open 0 kInputOk",
                               "joystick #7 unplugged name \"Stick 7\"",
                           }))
             << out;
         EXPECT_EQ(simCallCount(SIM_ACQUIRE, gSticks[7]), 1) << "not reopened while not kept";
         // A setup for each of the five changes at most: one that keeps the
         // first eight of DirectInput's listing is not made again.
         EXPECT_LE(renewals(), 5);
     }},

    {"a followed joystick that a setup's listing skips while another goes: only that one is "
     "unplugged, and the skipped one is read on",
     {},
     [] {
         gStick = addStick("Stick A");
         gOther = addStick("Stick B");
     },
     [](Steps& s) {
         if (!s.running()) return;
         // As Wine's listing walks on by position past a device going.
         simDelayListing(gOther, 2);
         unplug(gStick);
         if (!s.waitFor("joystick #0 unplugged name \"Stick A\"")) return;
         // Its line comes after the renewal reopened what it kept.
         gTick = DWORD(simCallCount(SIM_ACQUIRE, gOther));
         moveStick(gOther, 4321);
         s.waitFor("joystick #0 axis X value 4321");
     },
     [](const std::string& out) {
         EXPECT_EQ(out.find("plugged name \"Stick B\""), std::string::npos) << out;
         EXPECT_EQ(gTick, 2u) << "Stick B kept by the renewal that unplugged Stick A";
     }},

    {"a joystick that a setup's listing holds twice, as while another arrives: watched once",
     {},
     [] {
         gStick = addStick("Stick A");
         gOther = addStick("Stick B");
     },
     [](Steps& s) {
         if (!s.running()) return;
         int late = addStick("Stick C");
         // The notification's check lists first, then the setup.
         simListTwice(gOther, 2);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick #2 plugged name \"Stick C\" open 0 kInputOk")) return;
         unplug(late);
         s.waitFor("joystick #2 unplugged name \"Stick C\"");
     },
     [](const std::string& out) {
         EXPECT_EQ(out.find("name \"Stick B\""), std::string::npos) << out;
     }},

    {"a joystick that every setup of a renewal lists twice: watched once all the same",
     {},
     [] {
         gStick = addStick("Stick A");
         gOther = addStick("Stick B");
     },
     [](Steps& s) {
         if (!s.running()) return;
         int late = addStick("Stick C");
         // More listings than the renewal's setups and their checks make: the
         // library keeps it twice, Stick C after.
         simListTwice(gOther, 30);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick #3 plugged name \"Stick C\" open 0 kInputOk")) return;
         unplug(late);
         s.waitFor("joystick #3 unplugged name \"Stick C\"");
     },
     [](const std::string& out) {
         EXPECT_EQ(out.find("name \"Stick B\""), std::string::npos) << out;
     }},

    {"eight joysticks, one listed twice by a check: not more than kept",
     {},
     [] { addSticks(kMaxJoysticks); },
     [](Steps& s) {
         if (!s.running()) return;
         simListTwice(gSticks[3], 1);
         gTick = GetTickCount();
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitUntil("a check", [] { return checksSince(gTick) > 0; })) return;
         s.waitUntil("a turn after a check", [] { return readTwiceAfterFirstCheck(gSticks[0]); });
     },
     [](const std::string& out) { EXPECT_EQ(eventLines(out), std::vector<std::string>{}) << out; }},

    {"beyond eight, a followed joystick pushed out is kept again when a place frees: read again "
     "without a line",
     {},
     [] { addSticks(kMaxJoysticks); },
     [](Steps& s) {
         if (!s.running()) return;
         simListDeviceAt(addStick("Extra B"), 0);
         gOther = addStick("Extra A");
         simListDeviceAt(gOther, 0);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick moreThanKept listed 10 kept 8")) return;
         // The setup after this keeps the two extras first and pushes Stick 7 out.
         unplug(gSticks[0]);
         if (!s.waitFor("joystick #1 plugged name \"Extra B\" open 0 kInputOk")) return;
         unplug(gOther);
         if (!s.waitFor("joystick #0 unplugged name \"Extra A\"")) return;
         moveStick(gSticks[7], 777);
         s.waitFor("joystick #7 axis X value 777");
     },
     [](const std::string& out) {
         EXPECT_EQ(out.find("name \"Stick 7\""), std::string::npos) << out;
     }},

    {"a joystick replaced at its index by one of another name",
     {},
     [] {
         gStick = addStick("Stick");
         addStick("Pad");
     },
     [](Steps& s) {
         if (!s.running()) return;
         simSetPollResult(gStick, DIERR_INPUTLOST);
         gOther = simReplaceDevice(gStick, "Other");
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick #0 plugged name \"Other\" open 0 kInputOk")) return;
         moveStick(gOther, 777);
         s.waitFor("joystick #0 axis X value 777");
     },
     [](const std::string& out) {
         std::vector<std::string> events = eventLines(out);
         EXPECT_EQ(std::count(events.begin(), events.end(), "joystick #0 unplugged name \"Stick\""),
                   1)
             << out;
         EXPECT_EQ(out.find("\"Pad\" open"), std::string::npos) << "Pad stayed\n" << out;
     }},

    {"a joystick that moves to index 0 when the one before it goes",
     {},
     [] {
         gStick = addStick("Stick A");
         gOther = addStick("Stick B");
     },
     [](Steps& s) {
         if (!s.running()) return;
         unplug(gStick);
         if (!s.waitFor("joystick #0 unplugged name \"Stick A\"")) return;
         moveStick(gOther, 4321);
         s.waitFor("joystick #0 axis X value 4321");
     },
     [](const std::string& out) {
         EXPECT_EQ(out.find("#1 readFailed"), std::string::npos) << out;
         EXPECT_EQ(renewals(), 1);
     }},

    {"two joysticks of one name, the second unplugged and plugged back",
     {},
     [] {
         gStick = addStick("Twin");
         gOther = addStick("Twin");
     },
     [](Steps& s) {
         if (!s.running()) return;
         unplug(gOther);
         if (!s.waitFor("joystick #1 unplugged name \"Twin\"")) return;
         moveStick(gStick, 1111);
         if (!s.waitFor("joystick #0 axis X value 1111")) return;
         gOther = addStick("Twin");
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitFor("joystick #1 plugged name \"Twin\" open 0 kInputOk")) return;
         moveStick(gOther, -2222);
         s.waitFor("joystick #1 axis X value -2222");
     },
     [](const std::string& out) {
         // A read may fail before the notification comes, or not.
         std::vector<std::string> events = eventLines(out);
         events.erase(std::remove(events.begin(), events.end(),
                                  "joystick #1 readFailed call getJoystickState(1) status "
                                  "-2000000005 kInputLost"),
                      events.end());
         const std::vector<std::string> expected = {
             "joystick #1 unplugged name \"Twin\"",
             "joystick #0 axis X value 1111",
             "joystick #1 plugged name \"Twin\" open 0 kInputOk",
             "joystick #1 axis X value -2222",
         };
         EXPECT_EQ(events, expected) << out;
     }},

    {"--device joystick:0 while a second joystick is plugged",
     {"--device", "joystick:0"},
     [] { gStick = addStick("Stick A"); },
     [](Steps& s) {
         if (!s.running()) return;
         addStick("Stick B", 500);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         if (!s.waitUntil("the new setup", [] { return renewals() == 1; })) return;
         moveStick(gStick, 2222);
         s.waitFor("joystick #0 axis X value 2222");
     },
     [](const std::string& out) {
         EXPECT_EQ(eventLines(out), std::vector<std::string>{"joystick #0 axis X value 2222"})
             << out;
     }},

    {"a joystick whose first report came before the first read, at the start and replugged",
     {},
     [] {
         gStick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
         DIJOYSTATE2 at = stickAt(3000);
         simSetStateAfterAcquire(gStick, &at, sizeof at);
     },
     [](Steps& s) {
         if (!s.running() || !s.waitFor("joystick #0 axis X value 3000")) return;
         unplug(gStick);
         if (!s.waitFor("joystick #0 unplugged name \"Stick\"")) return;
         gStick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
         DIJOYSTATE2 at = stickAt(-5000);
         simSetStateAfterAcquire(gStick, &at, sizeof at);
         notifyDeviceChange(DBT_DEVICEARRIVAL);
         s.waitFor("joystick #0 axis X value -5000");
     },
     [](const std::string&) {}},

    {"values 20 ms apart, each held until read",
     {},
     [] { gStick = addStick("Stick"); },
     [](Steps& s) {
         if (!s.running()) return;
         std::vector<DIJOYSTATE2> states;
         for (LONG x = 100; x <= 4000; x += 100) states.push_back(stickAt(x));
         gTick = GetTickCount();
         simPlayStates(gStick, states.data(), sizeof states[0], int(states.size()), 20);
         s.waitFor("joystick #0 axis X value 4000");
     },
     [](const std::string& out) {
         std::vector<std::string> expected;
         for (LONG x = 100; x <= 4000; x += 100)
             expected.push_back("joystick #0 axis X value " + std::to_string(x));
         EXPECT_EQ(eventLines(out), expected) << out;
         // Read every 10 ms: among some hundred reads, some came sooner than
         // 50 ms after the one before, however busy the machine.
         DWORD shortest = 0xFFFFFFFF, last = 0;
         bool any = false;
         for (const SimCall& call : simLog()) {
             if (call.method != SIM_GETDEVICESTATE || call.target != gStick ||
                 call.time - gTick >= 0x80000000u)
                 continue;
             if (any) shortest = std::min(shortest, call.time - last);
             last = call.time;
             any = true;
         }
         EXPECT_LT(shortest, 50u);
     }},
};

class ProbeFollowing : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override { simReset(); }
    void TearDown() override { expectNothingLeftByTheProbe(); }
};

TEST_P(ProbeFollowing, FollowsDevicesWhereItIsHard) {
    const FollowingCase& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    c.devices();
    LiveOutput output;
    std::ostream out(&output);
    Steps steps{output, {}};
    std::thread scenario([&] {
        c.scenario(steps);
        output.close();
    });
    std::vector<std::string> args = {"--events", "--seconds", "90"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream err;
    int exit = runProbe(args, out, err);
    scenario.join();
    std::string text = output.text();
    ASSERT_EQ(steps.failed, "") << text;
    // The case ended the run by closing the output.
    EXPECT_EQ(exit, 1) << text << err.str();
    EXPECT_NE(err.str().find("writing the output failed"), std::string::npos) << err.str();
    c.check(text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeFollowing, testing::Range(size_t(0), std::size(kCases)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* c = kCases[info.param].name; *c; ++c) {
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                                 else if (!name.empty() && name.back() != '_')
                                     name += '_';
                             }
                             while (!name.empty() && name.back() == '_') name.pop_back();
                             return name;
                         });

}  // namespace
