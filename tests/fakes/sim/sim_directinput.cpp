// DirectInputCreateA and the IDirectInputA object it hands out.
#include <algorithm>
#include <cstring>

#include "sim_objects.h"

namespace sim {

namespace {

// Compares the whole value, so a type with subtype bits added matches no case. The -1 makes
// EnumDevices reject the request.
int kindOfDevType(DWORD type) {
    switch (type) {
        case DIDEVTYPE_JOYSTICK:
            return SIM_JOYSTICK;
        case DIDEVTYPE_KEYBOARD:
            return SIM_KEYBOARD;
        case DIDEVTYPE_MOUSE:
            return SIM_MOUSE;
        default:
            return -1;
    }
}

// Zeroing first leaves the fields not set below at zero. The name serves as both instance and
// product name.
void describe(const Device& d, DIDEVICEINSTANCEA* instance) {
    memset(instance, 0, sizeof *instance);
    instance->dwSize = sizeof *instance;
    instance->guidInstance = d.guid;
    instance->guidProduct = d.product;
    instance->dwDevType = devType(d.kind);
    // Copies the terminator too: a name of 259 characters takes 260 bytes, which just fills the
    // MAX_PATH array. Nothing here checks the length.
    memcpy(instance->tszInstanceName, d.name.c_str(), d.name.size() + 1);
    memcpy(instance->tszProductName, d.name.c_str(), d.name.size() + 1);
}

}  // namespace

// Callers ask this before they build a Call, so a refused call is neither logged nor counted
// against a pending fault. It can read a released object because Release never deletes one.
bool DirectInputObject::usable(int method) const {
    if (epoch != world.epoch) {
        violation("%s: call on a DirectInput object made before simReset", methodName(method));
        return false;
    }
    if (refs == 0) {
        violation("%s: call on a released DirectInput object", methodName(method));
        return false;
    }
    return true;
}

HRESULT DirectInputObject::QueryInterface(REFIID riid, void** out) {
    if (!usable(SIM_DI_QUERYINTERFACE)) return E_UNEXPECTED;
    Call call(SIM_DI_QUERYINTERFACE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    if (!out) {
        violation("QueryInterface: null output pointer");
        return call.finish(E_POINTER);
    }
    *out = nullptr;
    // Tested after the output is cleared, so a call failed by a fault still leaves a null pointer
    // behind.
    if (call.faulted()) return call.finish(call.fault());
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirectInputA)) {
        return call.finish(E_NOINTERFACE);
    }
    ++refs;
    *out = static_cast<IDirectInputA*>(this);
    return call.finish(S_OK);
}

ULONG DirectInputObject::AddRef() {
    if (!usable(SIM_DI_ADDREF)) return 0;
    Call call(SIM_DI_ADDREF, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    // The new count passes through finish as an HRESULT so that the log records it.
    return ULONG(call.finish(HRESULT(++refs)));
}

ULONG DirectInputObject::Release() {
    if (!usable(SIM_DI_RELEASE)) return 0;
    Call call(SIM_DI_RELEASE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    // At zero the object stays allocated. With refs at 1, this Release returns 0; another one is
    // stopped by usable, so the unsigned count cannot wrap.
    return ULONG(call.finish(HRESULT(--refs)));
}

HRESULT DirectInputObject::CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* out, LPUNKNOWN outer) {
    if (!usable(SIM_CREATEDEVICE)) return E_UNEXPECTED;
    // Looked up before the Call is built, because a fault may be aimed at the device's id as well
    // as at SIM_DIRECTINPUT.
    int id = findAttached(guid);
    Call call(SIM_CREATEDEVICE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0, id >= 0 ? id : SIM_DIRECTINPUT);
    if (!out) {
        violation("CreateDevice: null output pointer");
        return call.finish(DIERR_INVALIDPARAM);
    }
    *out = nullptr;
    if (call.faulted()) return call.finish(call.fault());
    if (outer) {
        violation("CreateDevice: aggregation requested");
        return call.finish(DIERR_NOAGGREGATION);
    }
    // Comes after the fault check, so a pending fault decides the result even for an unknown GUID.
    if (id < 0) return call.finish(DIERR_DEVICENOTREG);
    auto* object = new DeviceObject(id, world.epoch);
    world.deviceObjects.push_back(object);
    // Both faces start at zero references; the caller receives one on the plain interface only.
    object->first.refs = 1;
    *out = &object->first;
    return call.finish(DI_OK);
}

HRESULT DirectInputObject::EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                                       DWORD flags) {
    if (!usable(SIM_ENUMDEVICES)) return E_UNEXPECTED;
    // The Call holds the world lock until this method returns, callbacks included. The lock is
    // recursive, so a callback can make simulated calls on the same thread while other threads
    // wait.
    Call call(SIM_ENUMDEVICES, SIM_DIRECTINPUT, SIM_FACE_NONE, type);
    if (call.faulted()) return call.finish(call.fault());
    int kind = kindOfDevType(type);
    if (kind < 0) {
        violation("EnumDevices: device type %lu, expected DIDEVTYPE_JOYSTICK, _KEYBOARD or _MOUSE",
                  type);
        return call.finish(DIERR_INVALIDPARAM);
    }
    // Only reported: the enumeration goes on as if the flags were right.
    if (flags != DIEDFL_ATTACHEDONLY)
        violation("EnumDevices: flags 0x%lX, expected DIEDFL_ATTACHEDONLY", flags);
    if (!callback) {
        violation("EnumDevices: null callback");
        return call.finish(DIERR_INVALIDPARAM);
    }
    // The counters are spent once here, before any callback, so stopping early does not save one.
    // With unlistedFor at 2, this call and the next leave the device out and the third lists it.
    // Calls rejected above spend nothing.
    std::vector<int> unlisted, twice;
    for (Device& d : world.devices) {
        if (d.attached && d.kind == kind && d.unlistedFor > 0) {
            --d.unlistedFor;
            unlisted.push_back(int(&d - world.devices.data()));
        }
        if (d.attached && d.kind == kind && d.twiceFor > 0) {
            --d.twiceFor;
            twice.push_back(int(&d - world.devices.data()));
        }
    }
    // By position: the callback may add or reset devices.
    for (size_t i = 0; i < world.order.size(); ++i) {
        int id = world.order[i];
        // Looked up afresh for each position, since a callback that adds devices can move the
        // vector's storage. The pointer is not used after the callback.
        const Device* d = findDevice(id);
        if (!d || !d->attached || d->kind != kind ||
            std::find(unlisted.begin(), unlisted.end(), id) != unlisted.end())
            continue;
        DIDEVICEINSTANCEA instance;
        describe(*d, &instance);
        BOOL answer = callback(&instance, ref);
        // The repeat happens only if the first answer was to continue, and its own answer then
        // decides what follows.
        if (answer == DIENUM_CONTINUE && std::find(twice.begin(), twice.end(), id) != twice.end())
            answer = callback(&instance, ref);
        if (answer == DIENUM_CONTINUE) continue;
        // An answer that is neither value ends the loop even with ignoreEnumStop on.
        if (answer != DIENUM_STOP) {
            violation("EnumDevices: callback answered %d, neither DIENUM_CONTINUE nor DIENUM_STOP",
                      answer);
            break;
        }
        if (!world.ignoreEnumStop) break;
    }
    return call.finish(DI_OK);
}

HRESULT DirectInputObject::GetDeviceStatus(REFGUID) {
    if (!usable(SIM_GETDEVICESTATUS)) return E_UNEXPECTED;
    Call call(SIM_GETDEVICESTATUS, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    // Without a fault the answer is E_NOTIMPL, but the call is still logged.
    return call.finish(call.faulted() ? call.fault() : E_NOTIMPL);
}

HRESULT DirectInputObject::RunControlPanel(HWND, DWORD) {
    if (!usable(SIM_RUNCONTROLPANEL)) return E_UNEXPECTED;
    Call call(SIM_RUNCONTROLPANEL, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    return call.finish(call.faulted() ? call.fault() : E_NOTIMPL);
}

HRESULT DirectInputObject::Initialize(HINSTANCE, DWORD) {
    if (!usable(SIM_INITIALIZE)) return E_UNEXPECTED;
    Call call(SIM_INITIALIZE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    return call.finish(call.faulted() ? call.fault() : E_NOTIMPL);
}

}  // namespace sim

using namespace sim;

extern "C" HRESULT WINAPI DirectInputCreateA(HINSTANCE hinst, DWORD version, LPDIRECTINPUTA* out,
                                             LPUNKNOWN outer) {
    Call call(SIM_CREATE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0);
    if (!out) {
        violation("DirectInputCreateA: null output pointer");
        return call.finish(DIERR_INVALIDPARAM);
    }
    *out = nullptr;
    if (call.faulted()) return call.finish(call.fault());
    // With 0x0700 expected, 0x0800 gives DIERR_OLDDIRECTINPUTVERSION and 0x0500 gives
    // DIERR_BETADIRECTINPUTVERSION.
    if (version != DIRECTINPUT_VERSION) {
        violation("DirectInputCreateA: version 0x%04lX, expected 0x%04X", version,
                  DIRECTINPUT_VERSION);
        return call.finish(version > DIRECTINPUT_VERSION ? DIERR_OLDDIRECTINPUTVERSION
                                                         : DIERR_BETADIRECTINPUTVERSION);
    }
    // A wrong instance is reported but does not fail the call.
    if (hinst != GetModuleHandleA(nullptr)) {
        violation("DirectInputCreateA: instance %p is not the process's module %p",
                  static_cast<void*>(hinst), static_cast<void*>(GetModuleHandleA(nullptr)));
    }
    if (outer) {
        violation("DirectInputCreateA: aggregation requested");
        return call.finish(DIERR_NOAGGREGATION);
    }
    // Stamped with the current epoch, so usable can recognise it as stale after simReset. It
    // starts with one reference, which belongs to the caller.
    auto* input = new DirectInputObject(world.epoch);
    world.inputs.push_back(input);
    *out = input;
    return call.finish(DI_OK);
}
