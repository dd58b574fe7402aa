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

// Windows calls this on a thread of its own, hence the atomic flag. TRUE marks the event as
// handled, so that the process is not ended.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        gStopRequested = true;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

StopOnCtrlC::StopOnCtrlC() {
    // Cleared before the handler is installed, so that a Ctrl+C arriving right after is not lost.
    // The destructor leaves the flag as it is, so it can still be asked for once the object is
    // gone.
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
        // The kind keeps how its listing ended, which startSession quotes in its error;
        // collectWatched puts devices back once they have been opened.
        kind.devices.clear();
        session->listed[k].clear();
        for (const DeviceReport& device : listings.back().devices) {
            session->listed[k].push_back(nameText(device.name));
        }
    }
    return listings;
}

// How often a renewal sets up when the setup's listing is not DirectInput's
// settled one: a device came or went during each of them.
constexpr int kSetupAttempts = 3;

size_t countOf(const std::vector<std::string>& names, const std::string& name) {
    return size_t(std::count(names.begin(), names.end(), name));
}

// Watched devices of the kind and name that are plugged, kept or not.
size_t presentNamed(const LiveSession& session, int kind, const std::string& name) {
    size_t n = 0;
    for (const WatchedDevice& device : session.devices) {
        n += device.kind == kind && device.present && nameText(device.info.name) == name ? 1 : 0;
    }
    return n;
}

// Whether the last setup's listing of a kind may have met a device coming or
// going: it holds fewer of a name than the devices followed, or holds a name
// twice and more often than those (one device listed twice, or a new one
// like it).
bool inDoubt(const LiveSession& session, int kind) {
    const std::vector<std::string>& listed = session.listed[kind];
    for (const WatchedDevice& device : session.devices) {
        std::string name = nameText(device.info.name);
        if (device.kind == kind && device.present &&
            presentNamed(session, kind, name) > countOf(listed, name)) {
            return true;
        }
    }
    for (const std::string& name : listed) {
        size_t n = countOf(listed, name);
        if (n > 1 && n > presentNamed(session, kind, name)) return true;
    }
    return false;
}

// Whether the setup kept what DirectInput lists as the library keeps it: the
// first of the settled listing, in its order, as many as there is room for.
bool keptAsListed(int kind, const std::vector<std::string>& kept,
                  const std::vector<std::string>& settled) {
    return kept.size() == std::min(settled.size(), kKindCapacity[kind]) &&
           std::equal(kept.begin(), kept.end(), settled.begin());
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
    if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                                  &session->directInput, nullptr))) {
        session->directInput = nullptr;
    }
    openWatched(lib, session);
    return true;
}

std::vector<Replug> renewSession(const ProbeLibrary& lib, LiveSession* session) {
    closeEverything(lib, session->kinds).firstFailure(&session->failure);
    std::vector<KindReport> listings = setUp(lib, session);
    // DirectInput's settled listing of a kind, asked only after a setup in
    // doubt: a listing costs tens of milliseconds.
    std::vector<std::string> settled[kDeviceKinds];
    bool asked[kDeviceKinds] = {};
    for (int attempt = 1;; ++attempt) {
        bool agrees = true;
        for (int k = 0; k < kDeviceKinds; ++k) {
            asked[k] = inDoubt(*session, k);
            if (!asked[k]) continue;
            settled[k] = listSettled(session->directInput, kAllKinds[k]);
            agrees = agrees && keptAsListed(k, session->listed[k], settled[k]);
        }
        if (agrees || attempt == kSetupAttempts) break;
        // A device came or went during the setup: what it kept is not what
        // the library keeps of the devices attached.
        closeEverything(lib, session->kinds).firstFailure(&session->failure);
        listings = setUp(lib, session);
    }
    std::vector<Replug> replugs;
    std::vector<bool> found(session->devices.size());
    for (const KindReport& kind : listings) {
        const std::vector<std::string>& attached = settled[kind.kind];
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
        // A device the setup did not find (which put the setup in doubt) is
        // unplugged only when DirectInput's settled listing holds no more of
        // its name than the setup kept and the devices already judged plugged;
        // otherwise it is plugged, not kept.
        std::vector<std::string> keptNames = session->listed[kind.kind];
        for (size_t i = 0; i < found.size(); ++i) {
            WatchedDevice& device = session->devices[i];
            if (device.kind != kind.kind || found[i] || !device.present) {
                continue;
            }
            std::string name = nameText(device.info.name);
            if (countOf(attached, name) > countOf(keptNames, name)) {
                keptNames.push_back(name);
                device.kept = false;
            } else {
                device.present = false;
                device.kept = true;
                replugs.push_back({i, false});
            }
        }
        // One device listed twice is watched once: no more of a name than
        // DirectInput's settled listing holds.
        for (size_t j = 0; j < kind.devices.size() && !session->choice.given; ++j) {
            std::string name = nameText(kind.devices[j].name);
            if (taken[j] || (asked[kind.kind] &&
                             presentNamed(*session, kind.kind, name) >= countOf(attached, name))) {
                continue;
            }
            replugs.push_back({session->devices.size(), true});
            session->devices.push_back({kind.kind, kind.devices[j]});
            found.push_back(true);
        }
    }
    openWatched(lib, session);
    return replugs;
}

void endSession(const ProbeLibrary& lib, const LiveSession& session, Teardown* teardown,
                FailedCall* failure) {
    *teardown = closeEverything(lib, session.kinds);
    if (session.directInput != nullptr) session.directInput->Release();
    *failure = session.failure;
    teardown->firstFailure(failure);
}

// The reading that ends the wait already counts as the joystick's state, so it returns false. A
// failed reading returns false too, but its values are not compared and the wait goes on.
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
    reading.at = std::chrono::steady_clock::now();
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
