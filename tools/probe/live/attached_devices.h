// What DirectInput lists as attached, every device of each kind, beyond the
// few the library keeps: how the live modes tell a device the library did not
// keep from one that was unplugged.
//
// Wine's DirectInput lists joysticks by position, reading the system's device
// list afresh for each: a device that arrives or goes during a listing makes
// it list one device twice or skip one. A listing names each device once
// (the instance GUID tells a second listing of one device from a device of
// the same name), and a settled listing is one that the next agrees with.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>

#include <array>
#include <string>
#include <vector>

#include "report/report.h"

// The most the library keeps of each kind.
constexpr size_t kKindCapacity[kDeviceKinds] = {kMaxJoysticks, kMaxKeyboards, kMaxMice};

// Product names by kind, as the library keeps them (the first 80 bytes).
using AttachedNames = std::array<std::vector<std::string>, kDeviceKinds>;

AttachedNames listAttached(IDirectInputA* directInput);
// The kind listed until two listings in a row agree (at most a few times; the
// last when none do); empty without DirectInput.
std::vector<std::string> listSettled(IDirectInputA* directInput, DeviceKind kind);
