// Control interface of the simulated DirectInput (dinput.dll built from this
// folder). The library under test reaches the simulation only through its
// import of DirectInputCreateA; tests drive and inspect it through these calls.
#pragma once

#include <windows.h>

#ifdef SIM_BUILD
#define SIM_API __declspec(dllexport)
#else
#define SIM_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Device kinds, numbered as the library's DeviceKind.
enum SimKind {
    SIM_JOYSTICK = 0,
    SIM_KEYBOARD = 1,
    SIM_MOUSE = 2
};

// Every method of every simulated object, for the call log and for faults.
enum SimMethod {
    SIM_CREATE = 0,  // DirectInputCreateA
    // IDirectInputA
    SIM_DI_QUERYINTERFACE,
    SIM_DI_ADDREF,
    SIM_DI_RELEASE,
    SIM_CREATEDEVICE,
    SIM_ENUMDEVICES,
    SIM_GETDEVICESTATUS,
    SIM_RUNCONTROLPANEL,
    SIM_INITIALIZE,
    // IDirectInputDeviceA
    SIM_DEV_QUERYINTERFACE,
    SIM_DEV_ADDREF,
    SIM_DEV_RELEASE,
    SIM_GETCAPABILITIES,
    SIM_ENUMOBJECTS,
    SIM_GETPROPERTY,
    SIM_SETPROPERTY,
    SIM_ACQUIRE,
    SIM_UNACQUIRE,
    SIM_GETDEVICESTATE,
    SIM_GETDEVICEDATA,
    SIM_SETDATAFORMAT,
    SIM_SETEVENTNOTIFICATION,
    SIM_SETCOOPERATIVELEVEL,
    SIM_GETOBJECTINFO,
    SIM_GETDEVICEINFO,
    SIM_DEV_RUNCONTROLPANEL,
    SIM_DEV_INITIALIZE,
    // IDirectInputDevice2A only
    SIM_CREATEEFFECT,
    SIM_ENUMEFFECTS,
    SIM_GETEFFECTINFO,
    SIM_GETFORCEFEEDBACKSTATE,
    SIM_SENDFORCEFEEDBACKCOMMAND,
    SIM_ENUMCREATEDEFFECTOBJECTS,
    SIM_ESCAPE,
    SIM_POLL,
    SIM_SENDDEVICEDATA,
    SIM_METHOD_COUNT
};

// Call targets: a device id (>= 0, from simAddDevice) or one of these.
enum {
    SIM_ANY = -1,         // any object (faults, counts)
    SIM_DIRECTINPUT = -2  // the DirectInput objects (and DirectInputCreateA)
};

// Which interface of a device object a call came through.
enum SimFace {
    SIM_FACE_NONE = 0,
    SIM_FACE_DEVICE = 1,
    SIM_FACE_DEVICE2 = 2
};

struct SimCall {
    int method;      // SimMethod
    int target;      // device id, or SIM_DIRECTINPUT
    int face;        // SimFace
    HRESULT result;  // what the call returned (for AddRef/Release: the new count)
    DWORD arg;       // EnumDevices: device type; EnumObjects: flags;
                     // GetDeviceState: size; SetProperty: dwObj; otherwise 0
    DWORD time;      // GetTickCount when the call came
};

// Forgets every device, object, fault, log entry, violation and option.
SIM_API void simReset(void);

// Attaches a device of a kind; its instance GUID is derived from the id
// unless guid is given. name may be up to 259 characters. Devices enumerate
// in the order they were added. Returns the device id.
SIM_API int simAddDevice(int kind, const char* name, const GUID* guid, DWORD axes, DWORD buttons,
                         DWORD povs);
// Detaches a device: it no longer enumerates and CreateDevice with its GUID
// fails with DIERR_DEVICENOTREG; objects already created for it stay usable.
SIM_API void simRemoveDevice(int id);
// As a device of another name plugged where one was unplugged: detaches
// device id and attaches a new device of its kind and counts named name, at
// its place in the enumeration order. Returns the new device's id.
SIM_API int simReplaceDevice(int id, const char* name);
// As DirectInput lists a device plugged later before ones plugged earlier:
// moves the device to the position in the enumeration order of all devices.
SIM_API void simListDeviceAt(int id, int position);
// As DirectInput lists a plugged device some time after the system notified
// it: the device is left out of the next `enumerations` EnumDevices calls of
// its kind, from any DirectInput object (CreateDevice finds it all along).
SIM_API void simDelayListing(int id, int enumerations);
// As Wine's DirectInput, which lists by position, lists a device twice when
// another arrives before it during the listing: the device is listed twice
// in a row in the next `enumerations` EnumDevices calls of its kind.
SIM_API void simListTwice(int id, int enumerations);
SIM_API void simDeviceGuid(int id, GUID* guid);

// Objects EnumObjects(DIDFT_AXIS) reports for a device, by dwType. By default
// a device reports `axes` absolute axes, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i).
SIM_API void simSetAxisObjects(int id, const DWORD* types, int count);
// The range last set on the device's object with that dwType through
// SetProperty(DIPROP_RANGE); returns 0 when none was set.
SIM_API int simAxisRange(int id, DWORD type, LONG* min, LONG* max);

// The device's current state record (272, 256 or 16 bytes by kind).
// GetDeviceState copies it; for a mouse a successful read then zeroes lX, lY
// and lZ, as relative motion is consumed by reading, and so does Acquire,
// which drops motion nobody read. A keyboard object reports a key only if it
// was pressed after the object was acquired (Unacquire forgets the keys).
SIM_API void simSetState(int id, const void* state, int size);
SIM_API void simGetState(int id, void* state, int size);
// Input that arrives just after the device's next Acquire: the state becomes
// current then, keys in it count as pressed while acquired.
SIM_API void simSetStateAfterAcquire(int id, const void* state, int size);

// Steps the device's state through count records of size bytes each (size as
// simSetState's), starting now: each is current for at least holdMs and until
// a GetDeviceState has read it, so that none is lost however late the reads
// come; the last one stays.
SIM_API void simPlayStates(int id, const void* states, int size, int count, DWORD holdMs);

// Every acquired object of the device loses input: it becomes unacquired and
// GetDeviceState answers DIERR_INPUTLOST until it is acquired again.
SIM_API void simLoseInput(int id);
// What Poll answers when not failed by a fault; DI_OK by default.
SIM_API void simSetPollResult(int id, HRESULT hr);

// The nth matching call from now (1 = the next) of method on target returns
// hr without doing its work. Several faults may be pending at once.
// AddRef and Release cannot be failed.
SIM_API void simFailCall(int method, int target, int nth, HRESULT hr);
SIM_API void simClearFaults(void);

// With on, EnumDevices goes on calling the callback after it answered
// DIENUM_STOP, as a misbehaving platform might.
SIM_API void simIgnoreEnumStop(int on);
// With on, a negative answer of an EnumObjects callback ends the enumeration
// and becomes EnumObjects' result, as Wine's HID joysticks do; off (the
// default), it ends the enumeration and EnumObjects answers DI_OK, as Wine's
// keyboard and mouse do.
SIM_API void simEnumObjectsPassesFailure(int on);
// With off, calls are not logged (counts included); on by default.
SIM_API void simSetLogging(int on);

SIM_API int simLogLength(void);
SIM_API int simLogEntry(int i, struct SimCall* call);
SIM_API void simClearLog(void);
// Logged calls of method on target (SIM_ANY: on any object).
SIM_API int simCallCount(int method, int target);

// References held on live simulated objects, all objects together.
SIM_API int simLiveRefs(void);
// References held on the objects created for one device (both interfaces).
SIM_API int simDeviceRefs(int id);
// Live DirectInput objects.
SIM_API int simDirectInputObjects(void);
// Whether some live object of the device is acquired.
SIM_API int simIsAcquired(int id);

// Everything the library passed that the platform would reject or that
// breaks the contract (wrong version, flags, sizes, data format, range
// record, calls on released objects...), one message each.
SIM_API int simViolationCount(void);
SIM_API const char* simViolation(int i);

#ifdef __cplusplus
}
#endif
