/*
 * Turns the results a probe run has collected into indented lines on a stream; it reads no device
 * and keeps nothing between calls. writeText follows the order of the run: setup, the kinds with
 * their devices, the cursor, the teardown and the verdict. Calls are shown as their text, an arrow
 * and the described status, and values read follow just where that status was a success. The
 * teardown and result writers stand outside the namespace so that a live mode can end with the
 * same lines.
 */
#include <stdio.h>

#include <algorithm>

#include "report/text_output.h"

#include "report/failures.h"
#include "report/device_calls.h"
#include "report/names.h"

namespace {

void callLine(std::ostream& out, const char* indent, const std::string& call, InputStatus status) {
    out << indent << call << " -> " << describeStatus(status) << "\n";
}

// Both forms are passed in because plurals such as axis and axes are irregular; just 1 takes the
// singular, so 0 gives "0 axes".
std::string counted(int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void writeCounts(const KindReport& kind, const DeviceReport& device, std::ostream& out) {
    out << "    #" << device.index << " " << quotedName(device.name) << ": ";
    switch (kind.kind) {
        case kDeviceJoystick:
            out << counted(device.axes, "axis", "axes") << ", "
                << counted(device.buttons, "button", "buttons") << ", "
                << counted(device.povs, "POV", "POVs") << "\n";
            break;
        case kDeviceKeyboard:
            // DirectInput counts every key object the keyboard has; the
            // reader's array holds the key map's positions, whatever it has.
            out << counted(device.buttons, "key", "keys") << " (DirectInput's count; "
                << "getKeyboardState has " << kKeyCount << " positions)\n";
            break;
        case kDeviceMouse:
            // The reader has room for four buttons, whatever the mouse has.
            out << counted(device.axes, "axis", "axes") << ", "
                << counted(device.buttons, "button", "buttons");
            if (device.buttons > kMouseButtonCount) {
                out << " (getMouseStateBothMode reads the first " << kMouseButtonCount << ")";
            }
            out << "\n";
            break;
    }
}

void writeJoystick(const DeviceReport& device, std::ostream& out) {
    callLine(out, "    ", callText("getJoystickState", device.index), device.state);
    if (device.state != kInputOk) {
        return;
    }
    // This is a remark, not a failure: the values still follow, but they may be the ones from
    // before the device's first report.
    if (!device.reported) {
        out << "      unchanged " << kFirstReportWaitMs
            << " ms after opening: the device may not have reported yet\n";
    }
    const JoystickValues& v = device.joystick;
    out << "      axes   ";
    for (int i = 0; i < kJoystickAxisCount; ++i) {
        out << " " << kAxisNames[i] << " " << v.axes[i];
    }
    out << "\n      buttons down:";
    bool any = false;
    for (int i = 0; i < kJoystickButtonCount; ++i) {
        if (v.buttons[i] != 0) {
            out << " " << i;
            any = true;
        }
    }
    // Only the POVs the stick has: the reader's array has room for four.
    int32_t povs = std::min<int32_t>(device.povs, kJoystickPovCount);
    // Ends the button line and starts the POV line in one go. Both labels are 13 characters wide,
    // so the values line up with those of the axes.
    out << (any ? "\n" : " none\n") << (povs == 1 ? "      POV    " : "      POVs   ");
    for (int i = 0; i < povs; ++i) {
        // A negative value means the POV is centred; others are printed as degrees, so 0 is a
        // direction and not the rest position.
        int32_t pov = v.povs[i];
        out << " " << (pov < 0 ? std::string("centred") : std::to_string(pov) + " deg");
    }
    out << (povs > 0 ? "\n" : " none\n");
}

void writeKeyboard(const DeviceReport& device, std::ostream& out) {
    callLine(out, "    ", callText("getKeyboardState", device.index), device.state);
    if (device.state != kInputOk) {
        return;
    }
    out << "      keys down:";
    bool any = false;
    for (int i = 0; i < kKeyCount; ++i) {
        if (device.keys[i] != 0) {
            out << " " << vovevedKeyName(i);
            any = true;
        }
    }
    out << (any ? "\n" : " none\n");
}

// mode picks both the argument shown in the call and the word before the position. The caller must
// pass the reading taken in that mode, as nothing here can tell the two apart.
void writeMouseReading(const DeviceReport& device, uint8_t mode, const MouseReading& reading,
                       std::ostream& out) {
    callLine(out, "    ", callText("getMouseStateBothMode", mode, device.index), reading.status);
    if (reading.status != kInputOk) {
        return;
    }
    out << "      " << (mode == 1 ? "cursor " : "motion ") << reading.position[0] << ", "
        << reading.position[1] << "  wheel " << reading.position[2] << "  buttons";
    for (uint8_t button : reading.buttons) {
        out << " " << static_cast<int>(button);
    }
    out << "\n";
}

void writeKind(const KindReport& kind, std::ostream& out) {
    out << "\n" << kindPlural(kind.kind) << "\n";
    for (const DeviceReport& device : kind.devices) {
        // The status is fixed because a device is in the list just when its query worked; the
        // query that ended the list is written after the loop.
        callLine(out, "  ", callText(infoCallName(kind.kind), device.index), kInputOk);
        writeCounts(kind, device, out);
        callLine(out, "    ", callText("openDevice", kind.kind, device.index), device.open);
        // Without an open no read was made, and the read statuses still hold their default
        // kInputOk; going on would show reads that never happened as successes.
        if (!device.opened()) {
            continue;
        }
        switch (kind.kind) {
            case kDeviceJoystick:
                writeJoystick(device, out);
                break;
            case kDeviceKeyboard:
                writeKeyboard(device, out);
                break;
            case kDeviceMouse:
                writeMouseReading(device, 0, device.relative, out);
                writeMouseReading(device, 1, device.cursorMode, out);
                break;
        }
    }
    // With joysticks 0 and 1 listed, the query for index 2 ended the list. kInputRefused is the
    // normal end and gets the "no more" remark; another status is shown bare, as the list may then
    // be incomplete.
    out << "  " << callText(infoCallName(kind.kind), kind.endIndex) << " -> "
        << describeStatus(kind.end)
        << (kind.end == kInputRefused ? std::string(" (no more ") + kindPlural(kind.kind) + ")"
                                      : "")
        << "\n";
}

}  // namespace

void writeTeardownText(const Teardown& teardown, std::ostream& out) {
    for (const CloseCall& call : teardown.closed) {
        callLine(out, "", callText("closeObject", call.type, call.index), call.status);
    }
    callLine(out, "", "closeAllDevice()", teardown.closeAll);
    callLine(out, "", callText("closeObject", kDeviceJoystick, 0), teardown.release);
    if (teardown.hostCleanupCalled) {
        out << "host: the library left its cleanup procedure registered; called it at exit -> "
            << describeStatus(teardown.hostCleanup) << "\n";
    }
}

// The empty call text, not the status, decides: failure.status is read just when a call was
// recorded.
void writeResultText(const FailedCall& failure, std::ostream& out) {
    if (failure.call.empty()) {
        out << "result: every call worked\n";
    } else {
        out << "result: " << failure.call << " failed -> " << describeStatus(failure.status)
            << "\n";
    }
}

void writeText(const ProbeReport& report, std::ostream& out) {
    out << "library: " << report.library << "\n";
    callLine(out, "", "inputSystemSetup()", report.setup);
    for (const KindReport& kind : report.kinds) {
        writeKind(kind, out);
    }
    out << "\n";
    callLine(out, "", "getCursorPosition()", report.cursor);
    // On failure the coordinates are still their initial zeros, which would pass for a real
    // position.
    if (report.cursor == kInputOk) {
        out << "  cursor " << report.cursorX << ", " << report.cursorY << "\n";
    }
    out << "\n";
    writeTeardownText(report.teardown, out);
    out << "\n";
    writeResultText(report.failure, out);
}
