/*
 * Collects the one-shot report by running every call first and judging the results afterwards.
 * Each kind is listed in full before its devices are opened and read, and devices stay open until
 * closeEverything runs at the end. A failing call does not cut the run short, so the report shows
 * how the later calls answered too.
 */
#include "report/listing.h"

#include "report/device_calls.h"
#include "report/failures.h"

namespace {

void readOnce(const ProbeLibrary& lib, DeviceKind kind, DeviceReport* device) {
    switch (kind) {
        case kDeviceJoystick:
            device->state =
                readJoystickFirstReport(lib, device->index, &device->joystick, &device->reported);
            break;
        case kDeviceKeyboard:
            device->state = readKeyboard(lib, device->index, device->keys);
            break;
        case kDeviceMouse:
            device->relative = readMouse(lib, 0, device->index);
            device->cursorMode = readMouse(lib, 1, device->index);
            break;
    }
}

}  // namespace

ProbeReport collectReport(const ProbeLibrary& lib) {
    ProbeReport report;
    report.library = lib.path;
    report.setup = lib.inputSystemSetup();
    for (int k = 0; k < kDeviceKinds; ++k) {
        DeviceKind kind = kAllKinds[k];
        report.kinds[k] = listKind(lib, kind);
        for (DeviceReport& device : report.kinds[k].devices) {
            device.open = lib.openDevice(kind, device.index);
            if (device.opened()) {
                readOnce(lib, kind, &device);
            }
        }
    }
    report.cursor = lib.getCursorPosition(&report.cursorX, &report.cursorY);
    report.teardown = closeEverything(lib, report.kinds);
    // The checks follow the order of the calls, since the first failure noted is the one kept.
    noteFailure("inputSystemSetup()", report.setup, &report.failure);
    for (const KindReport& kind : report.kinds) {
        noteKindFailure(kind, true, &report.failure);
    }
    noteFailure("getCursorPosition()", report.cursor, &report.failure);
    report.teardown.firstFailure(&report.failure);
    return report;
}
