#include "live/session.h"

#include <atomic>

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

StopOnCtrlC::~StopOnCtrlC() { SetConsoleCtrlHandler(onConsoleControl, FALSE); }

bool StopOnCtrlC::stopRequested() { return gStopRequested; }

bool startSession(const ProbeLibrary& lib, const DeviceChoice& choice, LiveSession* session,
                  std::string* error) {
    session->setup = lib.inputSystemSetup();
    noteFailure("inputSystemSetup()", session->setup, &session->failure);
    for (int k = 0; k < kDeviceKinds; ++k) {
        KindReport& kind = session->kinds[k];
        kind = listKind(lib, kAllKinds[k]);
        if (choice.given) {
            std::vector<DeviceReport> chosen;
            for (const DeviceReport& device : kind.devices) {
                if (kind.kind == choice.kind && device.index == choice.index) {
                    chosen.push_back(device);
                }
            }
            kind.devices = chosen;
        }
        for (DeviceReport& device : kind.devices) {
            device.open = lib.openDevice(kind.kind, device.index);
            session->devices.push_back({kind.kind, device});
        }
        noteKindFailure(kind, false, &session->failure);
    }
    if (choice.given && session->devices.empty()) {
        *error = std::string("no ") + kindName(choice.kind) + " #" + std::to_string(choice.index);
        const KindReport& kind = session->kinds[choice.kind];
        *error += " (" + callText(infoCallName(kind.kind), kind.endIndex) + " -> " +
                  describeStatus(kind.end) + ")";
        closeEverything(lib, session->kinds);
        return false;
    }
    return true;
}

void endSession(const ProbeLibrary& lib, const LiveSession& session, Teardown* teardown,
                FailedCall* failure) {
    *teardown = closeEverything(lib, session.kinds);
    *failure = session.failure;
    teardown->firstFailure(failure);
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
