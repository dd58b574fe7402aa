// What DirectInput lists as attached, every device of each kind, beyond the
// few the library keeps: how the live modes tell a device the library did not
// keep from one that was unplugged.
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
// With a DirectInput object of its own, for a thread that keeps none; empty
// listings when DirectInput cannot be created.
AttachedNames listAttachedNow();
