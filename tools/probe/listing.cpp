/*
 * Drives the library through one full round and records each result. collectReport sets the
 * library up, lists each kind of device, opens and reads what it finds, reads the cursor and
 * closes everything. A failing call does not stop the round; the statuses are gone through
 * afterwards and the first unexpected one is kept as the report's failure.
 */
#include "listing.h"

#include <string.h>

#include "host_exports.h"

// The name may fill its whole buffer without a terminator, so the search stops at
// kProductNameSize.
size_t ProductName::length() const { return strnlen(bytes, kProductNameSize); }

// Keeps the first failure and ignores later ones, so the order in which callers note their results
// decides which is reported.
void noteFailure(const std::string& call, InputStatus status, FailedCall* failure,
                 InputStatus expected) {
    if (status != expected && failure->call.empty()) {
        *failure = {call, status};
    }
}

// Gives the call as it would be written: "getKeyInfo" and 2 become "getKeyInfo(2)".
std::string callText(const char* name, int32_t a) {
    return std::string(name) + "(" + std::to_string(a) + ")";
}

std::string callText(const char* name, int32_t a, int32_t b) {
    return std::string(name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

// Follows the order in which closeEverything made the calls. The host's cleanup counts only if it
// was called, since otherwise there is no result to judge.
void Teardown::firstFailure(FailedCall* failure) const {
    for (const CloseCall& call : closed) {
        noteFailure(callText("closeObject", call.type, call.index), call.status, failure);
    }
    noteFailure("closeAllDevice()", closeAll, failure);
    if (hostCleanupCalled) {
        noteFailure("the host's cleanup call", hostCleanup, failure);
    }
}

// With readings false, only the opening of the devices and the end of the listing are judged.
void noteKindFailure(const KindReport& kind, bool readings, FailedCall* failure) {
    for (const DeviceReport& device : kind.devices) {
        noteFailure(callText("openDevice", kind.kind, device.index), device.open, failure);
        // A device that did not open was never read, so its reading holds no result; its failed
        // open is already noted.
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
    // A listing is meant to end with a refused index: with two joysticks, getJoyInfo(2) returning
    // kInputRefused is normal, and any other status is a failure. It is noted after the devices,
    // although the call came before they were opened.
    noteFailure(callText(infoCallName(kind.kind), kind.endIndex), kind.end, failure,
                kInputRefused);
}

namespace {

struct KindNames {
    const char* name;
    const char* plural;
    const char* infoCall;
};

// Indexed by DeviceKind, so the rows must stay in the order of its values.
const KindNames kKindNames[] = {
    {"joystick", "joysticks", "getJoyInfo"},
    {"keyboard", "keyboards", "getKeyInfo"},
    {"mouse", "mice", "getMouseInfo"},
};

const KindNames& namesOf(DeviceKind kind) {
    static const KindNames kUnknown = {"?", "?", "?"};
    // A value outside the three kinds gets "?" instead of reading past the table.
    return kind >= kDeviceJoystick && kind <= kDeviceMouse ? kKindNames[kind] : kUnknown;
}

}  // namespace

const char* kindName(DeviceKind kind) {
    return namesOf(kind).name;
}

const char* kindPlural(DeviceKind kind) {
    return namesOf(kind).plural;
}

const char* infoCallName(DeviceKind kind) {
    return namesOf(kind).infoCall;
}

namespace {

InputStatus queryInfo(const ProbeLibrary& lib, DeviceKind kind, DeviceReport* device) {
    switch (kind) {
        case kDeviceJoystick:
            return lib.getJoyInfo(device->index, &device->axes, &device->buttons, &device->povs,
                                  device->name.bytes);
        // The key count goes into buttons; axes and povs are not touched for a keyboard.
        case kDeviceKeyboard:
            return lib.getKeyInfo(device->index, &device->buttons, device->name.bytes);
        case kDeviceMouse:
            return lib.getMouseInfo(device->index, &device->axes, &device->buttons,
                                    device->name.bytes);
    }
    // Reached only by a value outside the enumeration; the refusal makes listKind stop at index 0.
    return kInputRefused;
}

void readOnce(const ProbeLibrary& lib, DeviceKind kind, DeviceReport* device) {
    switch (kind) {
        case kDeviceJoystick:
            device->state = readJoystick(lib, device->index, &device->joystick);
            break;
        case kDeviceKeyboard:
            device->state = readKeyboard(lib, device->index, device->keys);
            break;
        case kDeviceMouse:
            // The mouse is read twice, first in mode 0 and then in mode 1, and each result is kept
            // with its own status.
            device->relative = readMouse(lib, 0, device->index);
            device->cursorMode = readMouse(lib, 1, device->index);
            break;
    }
}

}  // namespace

KindReport listKind(const ProbeLibrary& lib, DeviceKind kind) {
    KindReport report;
    report.kind = kind;
    // There is no upper limit: only a status other than kInputOk ends the loop. With two devices,
    // indexes 0 and 1 are stored and endIndex is 2, the number of devices found.
    for (int32_t index = 0;; ++index) {
        DeviceReport device;
        device.index = index;
        InputStatus status = queryInfo(lib, kind, &device);
        if (status != kInputOk) {
            report.endIndex = index;
            report.end = status;
            return report;
        }
        report.devices.push_back(device);
    }
}

InputStatus readJoystick(const ProbeLibrary& lib, int32_t index, JoystickValues* values) {
    return lib.getJoystickState(index, values->axes, values->buttons, values->povs,
                                values->extended);
}

InputStatus readKeyboard(const ProbeLibrary& lib, int32_t index, uint8_t keys[kKeyCount]) {
    // Cleared first, so keys from an earlier read do not linger if the library leaves the array
    // unfilled.
    memset(keys, 0, kKeyCount);
    return lib.getKeyboardState(index, keys);
}

MouseReading readMouse(const ProbeLibrary& lib, uint8_t mode, int32_t index) {
    MouseReading reading;
    reading.status = lib.getMouseStateBothMode(mode, index, reading.position, reading.buttons);
    return reading;
}

// Closes each opened device by itself, then calls closeAllDevice even if none was open, so that
// both ways of closing are tried. It relies on the open status stored in kinds.
Teardown closeEverything(const ProbeLibrary& lib, const KindReport (&kinds)[kDeviceKinds]) {
    Teardown teardown;
    for (const KindReport& kind : kinds) {
        for (const DeviceReport& device : kind.devices) {
            if (device.opened()) {
                teardown.closed.push_back(
                    {kind.kind, device.index, lib.closeObject(kind.kind, device.index)});
            }
        }
    }
    teardown.closeAll = lib.closeAllDevice();
    // Asked only after closeAllDevice, so a procedure withdrawn by then is not run. The test is
    // required, as hostRunCleanup would otherwise call a null pointer.
    if (hostCleanupRegistered()) {
        teardown.hostCleanupCalled = true;
        teardown.hostCleanup = hostRunCleanup();
    }
    return teardown;
}

ProbeReport collectReport(const ProbeLibrary& lib) {
    ProbeReport report;
    report.library = lib.path;
    report.setup = lib.inputSystemSetup();
    for (int k = 0; k < kDeviceKinds; ++k) {
        DeviceKind kind = kAllKinds[k];
        report.kinds[k] = listKind(lib, kind);
        // By reference, because the open status and readings must land in the report, where
        // closeEverything looks for them.
        for (DeviceReport& device : report.kinds[k].devices) {
            device.open = lib.openDevice(kind, device.index);
            if (device.opened()) {
                readOnce(lib, kind, &device);
            }
        }
    }
    // Read while the opened devices are still open, before the teardown.
    report.cursor = lib.getCursorPosition(&report.cursorX, &report.cursorY);
    report.teardown = closeEverything(lib, report.kinds);
    // Judged only now, from setup through to teardown, so an early failure is reported ahead of
    // those it may have caused.
    noteFailure("inputSystemSetup()", report.setup, &report.failure);
    for (const KindReport& kind : report.kinds) {
        noteKindFailure(kind, true, &report.failure);
    }
    noteFailure("getCursorPosition()", report.cursor, &report.failure);
    report.teardown.firstFailure(&report.failure);
    return report;
}
