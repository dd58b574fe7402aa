// An executable model of the library together with the simulated DirectInput,
// the host stand-ins and the cursor it talks to. It offers the library's
// exports with the library's signatures, and while answering them it logs
// every DirectInput call the simulation would log and every host call, so a
// run can compare the real library against it call for call and byte for byte.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
#include <dinput.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/sim/sim_control.h"
#include "voveved.h"

namespace model {

constexpr int kKinds = 3;
constexpr int kCapacity[kKinds] = {kMaxJoysticks, kMaxKeyboards, kMaxMice};
constexpr int kStateSize[kKinds] = {sizeof(DIJOYSTATE2), 256, sizeof(DIMOUSESTATE)};
// The interface each kind's open device is kept and read through.
constexpr int kOpenFace[kKinds] = {SIM_FACE_DEVICE2, SIM_FACE_DEVICE, SIM_FACE_DEVICE};

// The simulation as far as the library can observe it: devices, the objects
// created for them, the pending faults, and the call log.
class SimModel {
public:
    struct Device {
        int kind;
        std::string name;
        bool attached;
        DWORD axes, buttons, povs;
        std::vector<DWORD> axisTypes;
        uint8_t state[sizeof(DIJOYSTATE2)];
        HRESULT pollResult;
    };
    struct Object {
        int device;
        ULONG refs[3];  // by SimFace
        bool formatSet, acquired, lost;
        uint8_t heldAtAcquire[256];  // keyboard keys down at Acquire, read as up until released
        bool live() const { return refs[SIM_FACE_DEVICE] + refs[SIM_FACE_DEVICE2] > 0; }
    };

    // The control calls of sim_control.h.
    int addDevice(int kind, const std::string& name, DWORD axes, DWORD buttons, DWORD povs);
    void removeDevice(int id) { devices[size_t(id)].attached = false; }
    void setAxisObjects(int id, const std::vector<DWORD>& types) {
        devices[size_t(id)].axisTypes = types;
    }
    void setState(int id, const uint8_t* state);
    void loseInput(int id);
    void setPollResult(int id, HRESULT hr) { devices[size_t(id)].pollResult = hr; }
    void failCall(int method, int target, int nth, HRESULT hr);
    void clearFaults() { faults_.clear(); }
    void ignoreEnumStop(bool on) { ignoreEnumStop_ = on; }

    // The methods the library may call; objects and inputs are indices.
    HRESULT create(int* input);
    void releaseInput(int input);
    HRESULT createDevice(int device, int* object);
    HRESULT enumDevices(int kind, const std::function<BOOL(int device)>& callback);
    HRESULT queryDevice2(int object);
    void release(int object, int face);
    HRESULT getCapabilities(int object, int face);
    HRESULT setDataFormat(int object, int face);
    HRESULT enumAxes(int object, int face, const std::function<BOOL(DWORD type)>& callback);
    HRESULT setRange(int object, int face, DWORD type);
    HRESULT acquire(int object, int face);
    HRESULT unacquire(int object, int face);
    HRESULT getDeviceState(int object, int face, void* state);
    HRESULT poll(int object, int face);

    std::vector<Device> devices;
    std::vector<Object> objects;
    std::vector<ULONG> inputs;  // references per DirectInput object
    std::vector<SimCall> log;

private:
    struct Fault {
        int method, target, remaining;
        HRESULT hr;
    };
    // Logs the call and consults the faults as the simulation does on entry;
    // returns the log position for finish().
    size_t begin(int method, int target, int face, DWORD arg, int extraTarget, bool* faulted,
                 HRESULT* fault);
    HRESULT finish(size_t entry, HRESULT result) { return log[entry].result = result; }

    std::vector<Fault> faults_;
    bool ignoreEnumStop_ = false;
};

// What a host does inside each of its RTSetCleanupProc calls of one mode.
enum HostAction : int32_t {
    kActNone,
    kActProcedure,  // runs the procedure it is handed
    kActSetup,
    kActOpen,   // type, index
    kActClose,  // type, index
    kActCloseAll,
    kHostActions
};
struct HostReentry {
    int32_t mode = 0;
    int32_t action = kActNone;
    int32_t type = 0, index = 0;
};

// The library's registry, the host and the cursor, over a SimModel.
class LibraryModel {
public:
    struct HostCallRecord {
        int host;  // which stand-in received it
        int32_t mode;
    };

    LibraryModel();

    int32_t inputSystemSetup();
    int32_t getJoyInfo(int32_t index, int32_t* axes, int32_t* buttons, int32_t* povs, char* name);
    int32_t getKeyInfo(int32_t index, int32_t* keys, char* name);
    int32_t getMouseInfo(int32_t index, int32_t* axes, int32_t* buttons, char* name);
    int32_t openDevice(int32_t type, int32_t index);
    int32_t closeObject(int32_t type, int32_t index);
    int32_t closeAllDevice();
    int32_t getKeyboardState(int32_t index, uint8_t* keys);
    int32_t getMouseStateBothMode(int32_t mode, int32_t index, int32_t* position, uint8_t* buttons);
    int32_t getMouseState() { return kInputRefused; }
    int32_t getCursorPosition(int32_t* x, int32_t* y);
    int32_t getJoystickState(int32_t index, int32_t* axes, uint8_t* buttons, int32_t* povs,
                             int32_t* extended);
    // The host calling the procedure it was given at registration.
    int32_t hostCleanup();

    void handOver(int newHost) { host = newHost; }
    void setHostResult(int32_t result) { hostResult = result; }
    void setReentry(const HostReentry& r) { reentry = r; }
    void setCursor(bool ok, LONG x, LONG y) {
        cursorOk = ok;
        cursorX = x;
        cursorY = y;
    }

    static int32_t translate(HRESULT hr);
    // Devices held open by the library's slots, per sim device.
    int openSlotsOf(int device) const;
    int openSlots() const;

    SimModel sim;
    int host = 0;
    int32_t hostResult = 0;
    bool registered = false;  // a registration reached a host since load
    std::vector<HostCallRecord> hostCalls;
    HostReentry reentry;
    std::vector<int32_t>
        reentryResults;  // what each re-entering call answered, in the order they ended
    bool cursorOk = true;
    LONG cursorX = 0, cursorY = 0;
    int cursorQueries = 0;

    struct Entry {
        int32_t axes, buttons, povs;
        char name[kProductNameSize];
        int device;  // whose instance GUID the entry holds
    };
    int input = -1;
    bool setupDone = false;
    int count[kKinds] = {};
    int open[kKinds] = {};
    Entry info[kKinds][kMaxJoysticks];
    int slot[kKinds][kMaxJoysticks];

private:
    int32_t callHost(int32_t mode);
    BOOL enumerated(int kind, int device);
    HRESULT openKind(int kind, int32_t index);
    int32_t ensureEnumerated();
    void closeSlot(int kind, int32_t index);
    int32_t closeThenTearDownIfIdle(int32_t type, int32_t index);
    int32_t releaseInputSystem();
    int32_t runReentry();
    bool registering_ = false, withdrawing_ = false;
    HRESULT readState(int object, int face, void* state);
    bool inRange(int kind, int32_t index) const { return index >= 0 && index < count[kind]; }
};

}  // namespace model
