/*
 * Picks the one failed call that stands for the outcome of a run. Every check goes through
 * noteFailure, which writes only while no failure is held, so the first failing check wins and the
 * order of the checks decides what is reported. Callers pass the same FailedCall through all of
 * them.
 */
#include "report/failures.h"

#include "report/names.h"

void noteFailure(const std::string& call, InputStatus status, FailedCall* failure,
                 InputStatus expected) {
    // An empty call text is the mark for "nothing failed yet", so call must never be empty.
    if (status != expected && failure->call.empty()) {
        *failure = {call, status};
    }
}

std::string callText(const char* name, int32_t a) {
    return std::string(name) + "(" + std::to_string(a) + ")";
}

std::string callText(const char* name, int32_t a, int32_t b) {
    return std::string(name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

void Teardown::firstFailure(FailedCall* failure) const {
    for (const CloseCall& call : closed) {
        noteFailure(callText("closeObject", call.type, call.index), call.status, failure);
    }
    noteFailure("closeAllDevice()", closeAll, failure);
    noteFailure(callText("closeObject", kDeviceJoystick, 0), release, failure);
    if (hostCleanupCalled) {
        noteFailure("the host's cleanup call", hostCleanup, failure);
    }
}

void noteKindFailure(const KindReport& kind, bool readings, FailedCall* failure) {
    for (const DeviceReport& device : kind.devices) {
        noteFailure(callText("openDevice", kind.kind, device.index), device.open, failure);
        // A device that did not open was not read, so its reading statuses say nothing.
        if (!readings || !device.opened()) {
            continue;
        }
        if (kind.kind == kDeviceMouse) {
            noteFailure(callText("getMouseStateBothMode", 0, device.index), device.relative.status,
                        failure);
            noteFailure(callText("getMouseStateBothMode", 1, device.index),
                        device.cursorMode.status, failure);
        } else {
            const char* reader =
                kind.kind == kDeviceJoystick ? "getJoystickState" : "getKeyboardState";
            noteFailure(callText(reader, device.index), device.state, failure);
        }
    }
    // Listing ends on a failing query by design, so kInputRefused is the good answer here and any
    // other status is noted as a failure.
    noteFailure(callText(infoCallName(kind.kind), kind.endIndex), kind.end, failure, kInputRefused);
}
