// The process-wide record of the DirectInput object, of the devices found at
// the last enumeration and of the devices currently open.
#pragma once

#include <stdint.h>

#include "devices/dinput_boundary.h"
#include "voveved.h"

struct DeviceInfo {
    int32_t axes;                        // joysticks and mice only
    int32_t buttons;                     // a keyboard's number of keys, which getKeyInfo reports
    int32_t povs;                        // joysticks only
    char productName[kProductNameSize];  // not necessarily zero-terminated
    GUID instanceGuid;
};

extern IDirectInputA* gDirectInput;
extern int32_t gSetupDone;  // set by a complete setup, never cleared

extern int32_t gJoystickCount;
extern int32_t gKeyboardCount;
extern int32_t gMouseCount;

extern int32_t gOpenJoysticks;
extern int32_t gOpenKeyboards;
extern int32_t gOpenMice;

extern DeviceInfo gJoystickInfo[kMaxJoysticks];
extern DeviceInfo gKeyboardInfo[kMaxKeyboards];
extern DeviceInfo gMouseInfo[kMaxMice];

extern IDirectInputDevice2A* gJoystickDevices[kMaxJoysticks];
extern IDirectInputDeviceA* gKeyboardDevices[kMaxKeyboards];
extern IDirectInputDeviceA* gMouseDevices[kMaxMice];

// One kind's members of the registry. Device is the interface its slots
// hold: joysticks keep IDirectInputDevice2A, keyboards and mice the
// IDirectInputDeviceA that CreateDevice returned.
template <typename Device>
struct DeviceKindTable {
    int32_t capacity;
    int32_t& count;
    int32_t& openCount;
    DeviceInfo* info;
    Device** slots;
};

inline constexpr DeviceKindTable<IDirectInputDevice2A> kJoysticks{
    kMaxJoysticks, gJoystickCount, gOpenJoysticks, gJoystickInfo, gJoystickDevices};
inline constexpr DeviceKindTable<IDirectInputDeviceA> kKeyboards{
    kMaxKeyboards, gKeyboardCount, gOpenKeyboards, gKeyboardInfo, gKeyboardDevices};
inline constexpr DeviceKindTable<IDirectInputDeviceA> kMice{kMaxMice, gMouseCount, gOpenMice,
                                                            gMouseInfo, gMouseDevices};

// Joystick, keyboard, mouse: the order of enumeration and of closeAllDevice.
template <typename Visit>
inline void forEachKind(Visit visit) {
    visit(kJoysticks);
    visit(kKeyboards);
    visit(kMice);
}

// The interface a kind keeps of a device CreateDevice returned. A joystick's
// second interface keeps the device alive, so the created one's reference is
// given up whether or not it was obtained.
inline HRESULT keptInterface(IDirectInputDeviceA* created, IDirectInputDeviceA*& kept) {
    kept = created;
    return DI_OK;
}

inline HRESULT keptInterface(IDirectInputDeviceA* created, IDirectInputDevice2A*& kept) {
    HRESULT hr = created->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&kept));
    created->Release();
    return hr;
}

// Indices are compared as unsigned, so a negative one is out of range too.
inline bool indexInRange(int32_t index, int32_t count) {
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(count);
}

inline bool anyDeviceOpen() {
    return gOpenJoysticks != 0 || gOpenKeyboards != 0 || gOpenMice != 0;
}
