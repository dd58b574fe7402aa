// State shared by the simulated DirectInput's objects and its control calls.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sim_control.h"

namespace sim {

struct AxisRange {
    DWORD type;
    LONG min;
    LONG max;
};

struct Device {
    int kind;
    std::string name;
    GUID guid;
    GUID product;
    DWORD axes, buttons, povs;
    bool attached;
    std::vector<DWORD> axisTypes;
    std::vector<AxisRange> ranges;
    BYTE state[sizeof(DIJOYSTATE2)];
    std::vector<BYTE> afterAcquire;  // simSetStateAfterAcquire's state, until then
    HRESULT pollResult;
    int unlistedFor;  // enumerations of its kind that still leave it out
    int twiceFor;     // enumerations of its kind that still list it twice
    // simPlayStates' records still to come, and when the current one began
    // and whether a read has seen it.
    std::deque<std::vector<BYTE>> playback;
    DWORD playbackHoldMs;
    DWORD playbackSince;
    bool playbackRead;
};

class DirectInputObject;
class DeviceObject;

struct Fault {
    int method;
    int target;
    int remaining;  // matching calls until it fires, this one included
    HRESULT hr;
};

struct World {
    World();
    // Objects remember the epoch they were made in; simReset starts a new one,
    // so objects a library still holds from before are recognised as stale.
    unsigned epoch = 1;
    std::vector<Device> devices;  // by id
    std::vector<int> order;       // ids in enumeration order
    std::vector<DirectInputObject*> inputs;
    std::vector<DeviceObject*> deviceObjects;
    std::vector<Fault> faults;
    std::vector<SimCall> log;
    // Indexed by (target - SIM_DIRECTINPUT) * SIM_METHOD_COUNT + method, so
    // that counting stays exact once the log is full.
    std::vector<int> counts;
    std::deque<std::string> violations;  // a deque keeps c_str() stable as it grows
    int violationCount = 0;
    bool logging = true;
    bool ignoreEnumStop = false;
    bool enumObjectsPassesFailure = false;
};

extern World world;
// Tests change the world from their own threads while the code under test
// calls it: every method and control call holds this.
std::recursive_mutex& worldLock();

Device* findDevice(int id);
// The attached device with that instance GUID, or -1.
int findAttached(const GUID& guid);
// Bytes of a kind's state record: DIJOYSTATE2, the 256 keys, DIMOUSESTATE.
DWORD stateSize(int kind);
DWORD devType(int kind);
const char* methodName(int method);

void violation(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One call of a simulated method. It is logged on entry, so calls made from
// inside enumeration callbacks keep their order, and finish() records its
// result. Construction consults the pending faults; extraTarget lets a call
// on a DirectInput object be failed by the id of the device it concerns.
class Call {
public:
    Call(int method, int target, int face, DWORD arg, int extraTarget = SIM_DIRECTINPUT);
    bool faulted() const { return faulted_; }
    HRESULT fault() const { return fault_; }
    HRESULT finish(HRESULT result);

private:
    std::lock_guard<std::recursive_mutex> lock_{worldLock()};
    unsigned epoch_;
    int entry_ = -1;
    bool faulted_ = false;
    HRESULT fault_ = S_OK;
};

}  // namespace sim
