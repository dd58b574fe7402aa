// The library calls the report and the live modes make on each device: the
// information queries, the readers and the teardown.
#pragma once

#include "library/library.h"
#include "report/report.h"

// Queries indices from 0 until the info query fails.
KindReport listKind(const ProbeLibrary& lib, DeviceKind kind);

InputStatus readJoystick(const ProbeLibrary& lib, int32_t index, JoystickValues* values);
// A HID joystick reads the same values after opening (Wine's: every axis -1,
// no button, POVs centred) until its first report arrives. This waits, up to
// kFirstReportWaitMs, for the reading to change from the first one after
// opening; reported says whether it did, or whether the first reading was
// not that state at all (a report came before it). values holds the last
// reading.
constexpr int kFirstReportWaitMs = 250;
InputStatus readJoystickFirstReport(const ProbeLibrary& lib, int32_t index, JoystickValues* values,
                                    bool* reported);
// Zero-fills keys first: the reader only stores the keys that are down.
InputStatus readKeyboard(const ProbeLibrary& lib, int32_t index, uint8_t keys[kKeyCount]);
MouseReading readMouse(const ProbeLibrary& lib, uint8_t mode, int32_t index);

// Closes what was opened one by one, then closeAllDevice; then, as the host
// at exit, the cleanup procedure if the library left one registered.
Teardown closeEverything(const ProbeLibrary& lib, const KindReport (&kinds)[kDeviceKinds]);
