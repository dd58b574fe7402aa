// The device object behind IDirectInputDeviceA and IDirectInputDevice2A.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim_objects.h"

namespace sim {

namespace {

// Only SIM_FACE_DEVICE2 gets the second name, so any other face value reads as the plain device
// interface in a message.
const char* faceName(int face) {
    return face == SIM_FACE_DEVICE2 ? "IDirectInputDevice2A" : "IDirectInputDeviceA";
}

// The default branch answers for the mouse, here and in formatShape, so a new device kind needs
// its own case in both or it is treated as a mouse.
const char* kindName(int kind) {
    switch (kind) {
        case SIM_JOYSTICK:
            return "joystick";
        case SIM_KEYBOARD:
            return "keyboard";
        default:
            return "mouse";
    }
}

// The platform's c_dfDIJoystick2, c_dfDIKeyboard and c_dfDIMouse, by their
// numbers: the library must hand over those formats, and the simulation has
// no other way to lay out a state record.
struct FormatShape {
    // The keyboard entry uses 0, so SetDataFormat compares no flags for that kind.
    DWORD flags;  // 0: not checked
    DWORD dataSize;
    DWORD objects;
};

// SetDataFormat compares these numbers with the format it is handed. A joystick format must
// describe sizeof(DIJOYSTATE2) bytes through 164 objects, a keyboard format 256 bytes through 256
// objects, one byte per key.
FormatShape formatShape(int kind) {
    switch (kind) {
        case SIM_JOYSTICK:
            return {DIDF_ABSAXIS, sizeof(DIJOYSTATE2), 164};
        case SIM_KEYBOARD:
            return {0, 256, 256};
        default:
            return {DIDF_RELAXIS, sizeof(DIMOUSESTATE), 7};
    }
}

// Where the ith reported axis lands in a DIJOYSTATE2 (the first three also
// fit a DIMOUSESTATE): the eight position axes, then the velocity,
// acceleration and force groups.
DWORD axisOffset(size_t i) {
    // The first eight axes take the LONGs at offsets 0 to 28. Index 8 is lVX and index 9 the LONG
    // after it, so the POV hats and buttons in between are skipped. An offset stays within
    // DIJOYSTATE2 for i below 32, four groups of eight LONGs.
    return i < 8 ? DWORD(4 * i) : DWORD(FIELD_OFFSET(DIJOYSTATE2, lVX) + 4 * (i - 8));
}

const GUID& axisGuid(size_t i) {
    // The order follows the fields of one DIJOYSTATE2 group: X, Y, Z, their rotations, then two
    // sliders that share a GUID. Since the later groups repeat that order, i % 8 gives index 9 the
    // Y axis GUID to go with its Y velocity offset.
    static const GUID* const kGuids[8] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                          &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
    return *kGuids[i % 8];
}

// Matches the whole dwType, type bits and instance number together, so an instance number alone
// does not identify an axis.
bool isAxis(const Device& d, DWORD type) {
    return std::find(d.axisTypes.begin(), d.axisTypes.end(), type) != d.axisTypes.end();
}

}  // namespace

// The gate each method passes before it touches the device. A false answer has already recorded a
// violation, and the caller then returns without constructing a Call.
bool DeviceFace::usable(int method) const {
    // The epoch is compared first because after simReset the stored device id no longer refers to
    // the device this object was made for.
    if (object->epoch != world.epoch) {
        violation("%s: call on a device object made before simReset", methodName(method));
        return false;
    }
    // The count covers the whole object, so a face without references of its own still passes
    // while the other face holds one.
    if (object->refs() == 0) {
        violation("%s: call on a released object of device %d", methodName(method), object->device);
        return false;
    }
    return true;
}

// Records the misuse but does not stop the call: the caller goes on and answers as it would
// through the right interface.
void DeviceFace::requireDevice2(int method) const {
    if (face != SIM_FACE_DEVICE2) {
        violation("%s: called through IDirectInputDeviceA of device %d, which lacks it",
                  methodName(method), object->device);
    }
}

// Shared body of the methods the simulation does not carry out. The call can still be made to
// return a chosen result by a pending fault; otherwise it answers E_NOTIMPL. Arguments are not
// examined, and device2Only adds the interface check for methods that IDirectInputDeviceA lacks.
HRESULT DeviceFace::notImplemented(int method, bool device2Only) {
    if (!usable(method)) return E_UNEXPECTED;
    if (device2Only) requireDevice2(method);
    Call call(method, object->device, face, 0);
    return call.finish(call.faulted() ? call.fault() : E_NOTIMPL);
}

// Both faces belong to one object but count references separately, so the new reference goes to
// the face handed out, which need not be the one asked.
HRESULT DeviceFace::QueryInterface(REFIID riid, void** out) {
    if (!usable(SIM_DEV_QUERYINTERFACE)) return E_UNEXPECTED;
    Call call(SIM_DEV_QUERYINTERFACE, object->device, face, 0);
    if (!out) {
        violation("QueryInterface: null output pointer");
        return call.finish(E_POINTER);
    }
    *out = nullptr;
    // Comes after the output pointer is cleared, so an injected failure also leaves the caller
    // with null.
    if (call.faulted()) return call.finish(call.fault());
    DeviceFace* target = nullptr;
    // IUnknown leads to the first face whichever face was asked, which keeps the COM rule that one
    // object has one IUnknown pointer.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectInputDeviceA)) {
        target = &object->first;
    } else if (IsEqualGUID(riid, IID_IDirectInputDevice2A)) {
        target = &object->second;
    } else {
        return call.finish(E_NOINTERFACE);
    }
    ++target->refs;
    *out = static_cast<IDirectInputDevice2A*>(target);
    return call.finish(S_OK);
}

// The new count is logged as the call's result and covers this face alone.
ULONG DeviceFace::AddRef() {
    if (!usable(SIM_DEV_ADDREF)) return 0;
    Call call(SIM_DEV_ADDREF, object->device, face, 0);
    return ULONG(call.finish(HRESULT(++refs)));
}

// Drops a reference of this face only. Nothing is deleted when the count reaches zero: the object
// stays in memory, so a later call on it can be recognized and reported by usable.
ULONG DeviceFace::Release() {
    if (!usable(SIM_DEV_RELEASE)) return 0;
    Call call(SIM_DEV_RELEASE, object->device, face, 0);
    // Reached when the other face still holds a reference, since usable turns away objects without
    // any. Returning here keeps the unsigned count from wrapping below zero.
    if (refs == 0) {
        violation("Release: %s of device %d released more often than referenced", faceName(face),
                  object->device);
        return ULONG(call.finish(0));
    }
    --refs;
    return ULONG(call.finish(HRESULT(refs)));
}

// The caller must fill in dwSize beforehand, as the platform requires; the record is written only
// once that size has been checked.
HRESULT DeviceFace::GetCapabilities(LPDIDEVCAPS caps) {
    if (!usable(SIM_GETCAPABILITIES)) return E_UNEXPECTED;
    Call call(SIM_GETCAPABILITIES, object->device, face, 0);
    if (call.faulted()) return call.finish(call.fault());
    if (!caps) {
        violation("GetCapabilities: null record");
        return call.finish(DIERR_INVALIDPARAM);
    }
    if (caps->dwSize != sizeof(DIDEVCAPS)) {
        violation("GetCapabilities: dwSize %lu, expected %u", caps->dwSize,
                  unsigned(sizeof(DIDEVCAPS)));
        return call.finish(DIERR_INVALIDPARAM);
    }
    const Device& d = world.devices[size_t(object->device)];
    // This wipes the caller's dwSize too, so it is set again right after.
    memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof *caps;
    // A detached device still answers for objects created earlier, only without DIDC_ATTACHED.
    caps->dwFlags = d.attached ? DIDC_ATTACHED : 0;
    caps->dwDevType = devType(d.kind);
    caps->dwAxes = d.axes;
    caps->dwButtons = d.buttons;
    caps->dwPOVs = d.povs;
    return call.finish(DI_OK);
}

// Reports the device's axis types in their stored order, and that position decides the offset,
// GUID and name of each. A device with no axes succeeds without calling back.
HRESULT DeviceFace::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) {
    if (!usable(SIM_ENUMOBJECTS)) return E_UNEXPECTED;
    Call call(SIM_ENUMOBJECTS, object->device, face, flags);
    if (call.faulted()) return call.finish(call.fault());
    if (flags != DIDFT_AXIS) {
        violation("EnumObjects: flags 0x%lX, expected DIDFT_AXIS", flags);
        return call.finish(DIERR_INVALIDPARAM);
    }
    if (!callback) {
        violation("EnumObjects: null callback");
        return call.finish(DIERR_INVALIDPARAM);
    }
    // A copy: the callback may change the device's objects.
    const std::vector<DWORD> types = world.devices[size_t(object->device)].axisTypes;
    for (size_t i = 0; i < types.size(); ++i) {
        DIDEVICEOBJECTINSTANCEA instance;
        memset(&instance, 0, sizeof instance);
        instance.dwSize = sizeof instance;
        instance.guidType = axisGuid(i);
        instance.dwOfs = axisOffset(i);
        instance.dwType = types[i];
        snprintf(instance.tszName, sizeof instance.tszName, "Axis %u", unsigned(i));
        BOOL answer = callback(&instance, ref);
        if (answer == DIENUM_CONTINUE) continue;
        // Any other answer ends the enumeration, as DIENUM_STOP does. Wine's
        // HID joysticks hand a negative answer back as the result; its
        // keyboard and mouse, and this simulation unless told otherwise,
        // still succeed.
        if (answer < 0 && world.enumObjectsPassesFailure) return call.finish(HRESULT(answer));
        break;
    }
    return call.finish(DI_OK);
}

HRESULT DeviceFace::GetProperty(REFGUID, LPDIPROPHEADER) {
    return notImplemented(SIM_GETPROPERTY, false);
}

// Supports DIPROP_RANGE for a single axis named by its dwType. Ranges are kept on the device, not
// on this object, so all objects of the device share them and simAxisRange can look them up by
// device id.
HRESULT DeviceFace::SetProperty(REFGUID prop, LPCDIPROPHEADER header) {
    if (!usable(SIM_SETPROPERTY)) return E_UNEXPECTED;
    Call call(SIM_SETPROPERTY, object->device, face, header ? header->dwObj : 0);
    if (call.faulted()) return call.finish(call.fault());
    // Predefined properties are small integers posing as GUID addresses:
    // compared by address, never read.
    if (&prop != &DIPROP_RANGE) return call.finish(DIERR_UNSUPPORTED);
    if (!header) {
        violation("SetProperty(DIPROP_RANGE): null record");
        return call.finish(DIERR_INVALIDPARAM);
    }
    // Both sizes must be right before the header may be read as the larger DIPROPRANGE below.
    if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER)) {
        violation("SetProperty(DIPROP_RANGE): dwSize %lu, dwHeaderSize %lu, expected %u and %u",
                  header->dwSize, header->dwHeaderSize, unsigned(sizeof(DIPROPRANGE)),
                  unsigned(sizeof(DIPROPHEADER)));
        return call.finish(DIERR_INVALIDPARAM);
    }
    if (header->dwHow != DIPH_BYID) {
        violation("SetProperty(DIPROP_RANGE): dwHow %lu, expected DIPH_BYID", header->dwHow);
        return call.finish(DIERR_INVALIDPARAM);
    }
    Device& d = world.devices[size_t(object->device)];
    if (!isAxis(d, header->dwObj)) {
        violation("SetProperty(DIPROP_RANGE): dwObj 0x%lX is no axis of device %d", header->dwObj,
                  object->device);
        return call.finish(DIERR_OBJECTNOTFOUND);
    }
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // Equal limits pass; only a reversed range is refused.
    if (range->lMin > range->lMax) {
        violation("SetProperty(DIPROP_RANGE): lMin %ld above lMax %ld", range->lMin, range->lMax);
        return call.finish(DIERR_INVALIDPARAM);
    }
    // No DIERR_ACQUIRED: Wine takes a range while the device is acquired.
    auto stored = std::find_if(d.ranges.begin(), d.ranges.end(),
                               [&](const AxisRange& r) { return r.type == header->dwObj; });
    // One entry per axis: a second range for the same dwType overwrites the first, so the last one
    // set is what remains.
    if (stored == d.ranges.end()) {
        d.ranges.push_back(AxisRange{header->dwObj, range->lMin, range->lMax});
    } else {
        stored->min = range->lMin;
        stored->max = range->lMax;
    }
    return call.finish(DI_OK);
}

// The order of the steps matters: old mouse motion is dropped and held keys are noted first, and
// only then does the queued after-acquire state become current, so that its motion and keys
// survive to the next read.
HRESULT DeviceFace::Acquire() {
    if (!usable(SIM_ACQUIRE)) return E_UNEXPECTED;
    Call call(SIM_ACQUIRE, object->device, face, 0);
    if (call.faulted()) return call.finish(call.fault());
    // A data format must have been set on this object first; SetDataFormat sets the flag once a
    // format passes its checks.
    if (!object->formatSet) return call.finish(DIERR_INVALIDPARAM);
    // A repeated Acquire returns before the steps below, so it neither drops mouse motion nor
    // takes a new snapshot of held keys.
    if (object->acquired) return call.finish(S_FALSE);
    object->acquired = true;
    object->lost = false;
    Device& d = world.devices[size_t(object->device)];
    // Clears the three motion LONGs that precede rgbButtons, 12 bytes, and leaves the buttons as
    // they are.
    if (d.kind == SIM_MOUSE) memset(d.state, 0, FIELD_OFFSET(DIMOUSESTATE, rgbButtons));
    if (d.kind == SIM_KEYBOARD) {
        // Notes which keys are already down, as 0x80 per key, so GetDeviceState can hide them. The
        // snapshot belongs to this object, since another object may have acquired the device at a
        // different moment.
        object->heldAtAcquire.assign(d.state, d.state + 256);
        for (BYTE& key : object->heldAtAcquire) key &= 0x80;
    }
    if (!d.afterAcquire.empty()) {
        simSetState(object->device, d.afterAcquire.data(), int(d.afterAcquire.size()));
        d.afterAcquire.clear();
        // A key down in the new state counts as freshly pressed even if it was down before. With
        // key 30 held at Acquire and also down in the queued record, its mark goes from 0x80 to 0
        // and the next read reports it. The loop has nothing to visit when no keys were noted.
        for (size_t k = 0; k < object->heldAtAcquire.size(); ++k) {
            if (d.state[k] & 0x80) object->heldAtAcquire[k] = 0;
        }
    }
    return call.finish(DI_OK);
}

// The marks in heldAtAcquire are left in place; reads are refused until the next Acquire, which
// takes a fresh snapshot for a keyboard.
HRESULT DeviceFace::Unacquire() {
    if (!usable(SIM_UNACQUIRE)) return E_UNEXPECTED;
    Call call(SIM_UNACQUIRE, object->device, face, 0);
    if (call.faulted()) return call.finish(call.fault());
    if (!object->acquired) return call.finish(DI_NOEFFECT);
    object->acquired = false;
    return call.finish(DI_OK);
}

// A read changes things: it can advance the playback, marks the current record as read and
// consumes mouse motion. Calls refused by the checks at the top do none of this, so a failed read
// loses no input.
HRESULT DeviceFace::GetDeviceState(DWORD size, LPVOID data) {
    if (!usable(SIM_GETDEVICESTATE)) return E_UNEXPECTED;
    Call call(SIM_GETDEVICESTATE, object->device, face, size);
    if (call.faulted()) return call.finish(call.fault());
    // Tested before acquired because losing input also unacquires the object; the other way round,
    // the caller would see DIERR_NOTACQUIRED and never learn of the loss.
    if (object->lost) return call.finish(DIERR_INPUTLOST);
    if (!object->acquired) return call.finish(DIERR_NOTACQUIRED);
    Device& d = world.devices[size_t(object->device)];
    if (size != stateSize(d.kind)) {
        violation("GetDeviceState: size %lu, the %s data format's is %lu", size, kindName(d.kind),
                  stateSize(d.kind));
        return call.finish(DIERR_INVALIDPARAM);
    }
    if (!data) {
        violation("GetDeviceState: null buffer");
        return call.finish(DIERR_INVALIDPARAM);
    }
    // Moves on by at most one record per read, and only when the current one has been read and
    // held long enough. With a hold of 50 ms and a start at tick 1000, a read at 1020 repeats the
    // record and one at 1050 takes the next; a read as late as 1200 still advances by one. The
    // unsigned subtraction stays right when the tick count wraps.
    if (!d.playback.empty() && d.playbackRead &&
        GetTickCount() - d.playbackSince >= d.playbackHoldMs) {
        simSetState(object->device, d.playback.front().data(), int(d.playback.front().size()));
        d.playback.pop_front();
        d.playbackSince = GetTickCount();
        d.playbackRead = false;
    }
    memcpy(data, d.state, size);
    // Set after the copy, so a record that became current in this very call already counts as
    // read.
    d.playbackRead = true;
    // Hides keys held since before Acquire in the caller's buffer only. The device's own state
    // keeps them, because other objects of the device may be entitled to see them.
    for (size_t k = 0; k < object->heldAtAcquire.size(); ++k) {
        if (object->heldAtAcquire[k]) static_cast<BYTE*>(data)[k] = 0;
    }
    // Must follow the copy: the caller receives the motion, then the next read starts from zero
    // while the buttons persist.
    if (d.kind == SIM_MOUSE) memset(d.state, 0, FIELD_OFFSET(DIMOUSESTATE, rgbButtons));
    return call.finish(DI_OK);
}

HRESULT DeviceFace::GetDeviceData(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) {
    return notImplemented(SIM_GETDEVICEDATA, false);
}

// Compares the format's header fields with formatShape and then only checks that an object array
// is present; the entries themselves are not inspected. A rejected format leaves formatSet as it
// was.
HRESULT DeviceFace::SetDataFormat(LPCDIDATAFORMAT format) {
    if (!usable(SIM_SETDATAFORMAT)) return E_UNEXPECTED;
    Call call(SIM_SETDATAFORMAT, object->device, face, 0);
    if (call.faulted()) return call.finish(call.fault());
    if (!format) {
        violation("SetDataFormat: null format");
        return call.finish(DIERR_INVALIDPARAM);
    }
    // The format cannot change while acquired, so a caller must set it before Acquire or call
    // Unacquire first.
    if (object->acquired) return call.finish(DIERR_ACQUIRED);
    const int kind = world.devices[size_t(object->device)].kind;
    const char* name = kindName(kind);
    const FormatShape shape = formatShape(kind);
    bool fits = true;
    // Records each mismatch and carries on, so one bad format yields a message for every wrong
    // field before the call is refused.
    auto expect = [&](const char* field, DWORD got, DWORD wanted) {
        if (got == wanted) return;
        violation("SetDataFormat: %s %s %lu, expected %lu", name, field, got, wanted);
        fits = false;
    };
    expect("dwSize", format->dwSize, sizeof(DIDATAFORMAT));
    expect("dwObjSize", format->dwObjSize, sizeof(DIOBJECTDATAFORMAT));
    if (shape.flags) expect("dwFlags", format->dwFlags, shape.flags);
    expect("dwDataSize", format->dwDataSize, shape.dataSize);
    expect("dwNumObjs", format->dwNumObjs, shape.objects);
    if (!format->rgodf) {
        violation("SetDataFormat: %s format without objects", name);
        fits = false;
    }
    if (!fits) return call.finish(DIERR_INVALIDPARAM);
    object->formatSet = true;
    return call.finish(DI_OK);
}

HRESULT DeviceFace::SetEventNotification(HANDLE) {
    return notImplemented(SIM_SETEVENTNOTIFICATION, false);
}

// Accepts any window and flags and stores nothing; a fault is the way to make it fail.
HRESULT DeviceFace::SetCooperativeLevel(HWND, DWORD) {
    if (!usable(SIM_SETCOOPERATIVELEVEL)) return E_UNEXPECTED;
    Call call(SIM_SETCOOPERATIVELEVEL, object->device, face, 0);
    return call.finish(call.faulted() ? call.fault() : DI_OK);
}

HRESULT DeviceFace::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) {
    return notImplemented(SIM_GETOBJECTINFO, false);
}

HRESULT DeviceFace::GetDeviceInfo(LPDIDEVICEINSTANCEA) {
    return notImplemented(SIM_GETDEVICEINFO, false);
}

HRESULT DeviceFace::RunControlPanel(HWND, DWORD) {
    return notImplemented(SIM_DEV_RUNCONTROLPANEL, false);
}

HRESULT DeviceFace::Initialize(HINSTANCE, DWORD, REFGUID) {
    return notImplemented(SIM_DEV_INITIALIZE, false);
}

// The output is cleared before anything else, so the caller sees null however the call ends.
HRESULT DeviceFace::CreateEffect(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT* out, LPUNKNOWN) {
    if (out) *out = nullptr;
    return notImplemented(SIM_CREATEEFFECT, true);
}

HRESULT DeviceFace::EnumEffects(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) {
    return notImplemented(SIM_ENUMEFFECTS, true);
}

HRESULT DeviceFace::GetEffectInfo(LPDIEFFECTINFOA, REFGUID) {
    return notImplemented(SIM_GETEFFECTINFO, true);
}

HRESULT DeviceFace::GetForceFeedbackState(LPDWORD) {
    return notImplemented(SIM_GETFORCEFEEDBACKSTATE, true);
}

HRESULT DeviceFace::SendForceFeedbackCommand(DWORD) {
    return notImplemented(SIM_SENDFORCEFEEDBACKCOMMAND, true);
}

HRESULT DeviceFace::EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) {
    return notImplemented(SIM_ENUMCREATEDEFFECTOBJECTS, true);
}

HRESULT DeviceFace::Escape(LPDIEFFESCAPE) {
    return notImplemented(SIM_ESCAPE, true);
}

// Does not touch the state record or advance the playback; GetDeviceState does that. Lost input is
// tested before acquired, as there, and an acquired object answers the result chosen for its
// device.
HRESULT DeviceFace::Poll() {
    if (!usable(SIM_POLL)) return E_UNEXPECTED;
    requireDevice2(SIM_POLL);
    Call call(SIM_POLL, object->device, face, 0);
    if (call.faulted()) return call.finish(call.fault());
    if (object->lost) return call.finish(DIERR_INPUTLOST);
    if (!object->acquired) return call.finish(DIERR_NOTACQUIRED);
    return call.finish(world.devices[size_t(object->device)].pollResult);
}

HRESULT DeviceFace::SendDeviceData(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) {
    return notImplemented(SIM_SENDDEVICEDATA, true);
}

}  // namespace sim
