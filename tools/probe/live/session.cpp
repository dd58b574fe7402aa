#include "live/session.h"

#include <algorithm>
#include <atomic>

#include <string.h>

#include "live/attached_devices.h"
#include "report/device_calls.h"
#include "report/failures.h"
#include "report/names.h"

namespace {

std::atomic<bool> gStopRequested;

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        gStopRequested = true;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

StopOnCtrlC::StopOnCtrlC() {
    gStopRequested = false;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

StopOnCtrlC::~StopOnCtrlC() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

bool StopOnCtrlC::stopRequested() {
    return gStopRequested;
}

namespace {

std::string nameText(const ProductName& name) {
    return std::string(name.bytes, name.length());
}

// The kind's listing as closeEverything takes it: the watched devices that
// are present, in index order.
void collectWatched(LiveSession* session, int k) {
    KindReport& kind = session->kinds[k];
    kind.devices.clear();
    for (const WatchedDevice& device : session->devices) {
        if (device.kind == kind.kind && device.present && device.kept) {
            kind.devices.push_back(device.info);
        }
    }
    std::sort(kind.devices.begin(), kind.devices.end(),
              [](const DeviceReport& a, const DeviceReport& b) { return a.index < b.index; });
}

// Opens every watched device that is present; a joystick is then given the
// time its first report needs, so that it is not read before it.
void openWatched(const ProbeLibrary& lib, LiveSession* session) {
    for (WatchedDevice& device : session->devices) {
        if (!device.present || !device.kept) {
            continue;
        }
        device.info.open = lib.openDevice(device.kind, device.info.index);
        device.awaitingReport = false;
        if (device.kind == kDeviceJoystick && device.info.opened()) {
            bool reported = false;
            InputStatus status =
                readJoystickFirstReport(lib, device.info.index, &device.preReport, &reported);
            device.awaitingReport = status == kInputOk && !reported;
        }
    }
    for (int k = 0; k < kDeviceKinds; ++k) {
        collectWatched(session, k);
        noteKindFailure(session->kinds[k], false, &session->failure);
    }
}

// Sets up and lists every kind into the session; returns the listings.
std::vector<KindReport> setUp(const ProbeLibrary& lib, LiveSession* session) {
    session->setup = lib.inputSystemSetup();
    noteFailure("inputSystemSetup()", session->setup, &session->failure);
    std::vector<KindReport> listings;
    for (int k = 0; k < kDeviceKinds; ++k) {
        listings.push_back(listKind(lib, kAllKinds[k]));
        KindReport& kind = session->kinds[k];
        kind = listings.back();
        kind.devices.clear();
        session->listed[k].clear();
        for (const DeviceReport& device : listings.back().devices) {
            session->listed[k].push_back(nameText(device.name));
        }
    }
    return listings;
}

}  // namespace

bool startSession(const ProbeLibrary& lib, const DeviceChoice& choice, LiveSession* session,
                  std::string* error) {
    session->choice = choice;
    std::vector<KindReport> listings = setUp(lib, session);
    for (const KindReport& kind : listings) {
        for (const DeviceReport& device : kind.devices) {
            if (!choice.given || (kind.kind == choice.kind && device.index == choice.index)) {
                session->devices.push_back({kind.kind, device});
            }
        }
    }
    if (choice.given && session->devices.empty()) {
        *error = std::string("no ") + kindName(choice.kind) + " #" + std::to_string(choice.index);
        const KindReport& kind = session->kinds[choice.kind];
        *error += " (" + callText(infoCallName(kind.kind), kind.endIndex) + " -> " +
                  describeStatus(kind.end) + ")";
        closeEverything(lib, session->kinds);
        return false;
    }
    openWatched(lib, session);
    return true;
}

std::vector<Replug> renewSession(const ProbeLibrary& lib, LiveSession* session) {
    closeEverything(lib, session->kinds).firstFailure(&session->failure);
    std::vector<KindReport> listings = setUp(lib, session);
    std::vector<Replug> replugs;
    std::vector<bool> found(session->devices.size());
    AttachedNames attached;
    bool attachedListed = false;
    for (const KindReport& kind : listings) {
        std::vector<bool> taken(kind.devices.size());
        // The same name at the same index first, then the same name anywhere.
        for (bool sameIndex : {true, false}) {
            for (size_t i = 0; i < session->devices.size(); ++i) {
                WatchedDevice& device = session->devices[i];
                if (device.kind != kind.kind || found[i]) {
                    continue;
                }
                for (size_t j = 0; j < kind.devices.size() && !found[i]; ++j) {
                    const DeviceReport& listed = kind.devices[j];
                    if (taken[j] || nameText(listed.name) != nameText(device.info.name) ||
                        (sameIndex && listed.index != device.info.index)) {
                        continue;
                    }
                    taken[j] = found[i] = true;
                    device.info = listed;
                    device.kept = true;
                    if (!device.present) {
                        device.present = true;
                        replugs.push_back({i, true});
                    }
                }
            }
        }
        // A device not kept while the setup kept all it could and DirectInput
        // lists more of its name than the setup kept is still plugged.
        bool full = kind.devices.size() >= kKindCapacity[kind.kind];
        std::vector<std::string> keptNames;
        for (const DeviceReport& listed : kind.devices) keptNames.push_back(nameText(listed.name));
        for (size_t i = 0; i < found.size(); ++i) {
            WatchedDevice& device = session->devices[i];
            if (device.kind != kind.kind || found[i] || !device.present) {
                continue;
            }
            // Asked only then: an enumeration costs tens of milliseconds.
            if (full && !attachedListed) {
                attached = listAttachedNow();
                attachedListed = true;
            }
            const std::vector<std::string>& attachedNames = attached[kind.kind];
            std::string name = nameText(device.info.name);
            if (full && std::count(attachedNames.begin(), attachedNames.end(), name) >
                            std::count(keptNames.begin(), keptNames.end(), name)) {
                keptNames.push_back(name);
                device.kept = false;
            } else {
                device.present = false;
                device.kept = true;
                replugs.push_back({i, false});
            }
        }
        for (size_t j = 0; j < kind.devices.size() && !session->choice.given; ++j) {
            if (!taken[j]) {
                replugs.push_back({session->devices.size(), true});
                session->devices.push_back({kind.kind, kind.devices[j]});
                found.push_back(true);
            }
        }
    }
    openWatched(lib, session);
    return replugs;
}

void endSession(const ProbeLibrary& lib, const LiveSession& session, Teardown* teardown,
                FailedCall* failure) {
    *teardown = closeEverything(lib, session.kinds);
    *failure = session.failure;
    teardown->firstFailure(failure);
}

bool beforeFirstReport(WatchedDevice& device, const Reading& reading) {
    if (device.awaitingReport && reading.status == kInputOk &&
        memcmp(&reading.joystick, &device.preReport, sizeof device.preReport) != 0) {
        device.awaitingReport = false;
    }
    return device.awaitingReport && reading.status == kInputOk;
}

Reading readWatched(const ProbeLibrary& lib, const WatchedDevice& device) {
    Reading reading;
    switch (device.kind) {
        case kDeviceJoystick:
            reading.status = readJoystick(lib, device.info.index, &reading.joystick);
            break;
        case kDeviceKeyboard:
            reading.status = readKeyboard(lib, device.info.index, reading.keys);
            break;
        case kDeviceMouse:
            reading.mouse = readMouse(lib, 0, device.info.index);
            reading.status = reading.mouse.status;
            break;
    }
    return reading;
}

std::string readCall(const WatchedDevice& device) {
    switch (device.kind) {
        case kDeviceJoystick:
            return callText("getJoystickState", device.info.index);
        case kDeviceKeyboard:
            return callText("getKeyboardState", device.info.index);
        case kDeviceMouse:
            break;
    }
    return callText("getMouseStateBothMode", 0, device.info.index);
}
