// How the probe names status codes, kinds, joystick axes and product names;
// the library's own names come from voveved.h (vovevedStatusName,
// vovevedKeyName).
#pragma once

#include <string>

#include "recording/recording.h"
#include "report/report.h"

// The code and its name, "-2000000008 kInputNoDevice"; a code voveved.h does
// not name shows as an HRESULT with its Windows name where there is one,
// "-2147024891 0x80070005 E_ACCESSDENIED".
std::string describeStatus(InputStatus status);

// The axes in the order getJoystickState writes them: "X" ... "S1", as the
// event stream and its recordings name them.
using rec::kAxisNames;
static_assert(rec::kAxisCount == kJoystickAxisCount, "a recording holds every axis read");

const char* kindName(DeviceKind kind);      // "joystick", "keyboard", "mouse"
const char* kindPlural(DeviceKind kind);    // "joysticks", "keyboards", "mice"
const char* infoCallName(DeviceKind kind);  // "getJoyInfo", ...

// A product name in double quotes; bytes outside printable ASCII as \xNN.
std::string quotedName(const ProductName& name);
