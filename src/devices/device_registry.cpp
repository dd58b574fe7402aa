// Everything is zero-initialised: the registry is as at load without any code
// running at load.
#include "devices/device_registry.h"

IDirectInputA* gDirectInput;
int32_t gSetupDone;

int32_t gJoystickCount;
int32_t gKeyboardCount;
int32_t gMouseCount;

int32_t gOpenJoysticks;
int32_t gOpenKeyboards;
int32_t gOpenMice;

DeviceInfo gJoystickInfo[kMaxJoysticks];
DeviceInfo gKeyboardInfo[kMaxKeyboards];
DeviceInfo gMouseInfo[kMaxMice];

IDirectInputDevice2A* gJoystickDevices[kMaxJoysticks];
IDirectInputDeviceA* gKeyboardDevices[kMaxKeyboards];
IDirectInputDeviceA* gMouseDevices[kMaxMice];
