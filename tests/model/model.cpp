/*
 * Simulates DirectInput devices in memory and runs a model of an input library on top of them.
 * SimModel's calls pass through begin, which logs them and applies planned failures, and leave
 * through finish with the result. LibraryModel enumerates devices into info, opens them into slot
 * as indexes into sim.objects, and turns HRESULTs into the library's own codes. Opening sets up
 * the input on demand, and closing the last slot releases it and tells the host. The host may call
 * back in during those notices, so flags mark when a setup or teardown is under way.
 */
#include "model/model.h"

#include <stddef.h>
#include <string.h>

#include "support/expected_keys.h"

namespace model {

namespace {

// Indexed by kind, so the order must follow the SIM_ kind values: joystick, keyboard, mouse.
constexpr DWORD kEnumType[kKinds] = {DIDEVTYPE_JOYSTICK, DIDEVTYPE_KEYBOARD, DIDEVTYPE_MOUSE};

// DirectInput flags a pressed key or button in the high bit: 0x80 gives 1, 0x01 gives 0.
uint8_t isDown(BYTE state) {
    return (state & 0x80) != 0 ? 1 : 0;
}

}  // namespace

// ---- the simulation ----

int SimModel::addDevice(int kind, const std::string& name, DWORD axes, DWORD buttons, DWORD povs) {
    // The returned id is the index in devices, so devices must not be removed or reordered while
    // ids are in use. The state starts zeroed, with nothing pressed and no motion.
    Device d{};
    d.kind = kind;
    // Leaves room for a terminator in a MAX_PATH buffer: a 300-character name keeps 259.
    d.name = name.substr(0, MAX_PATH - 1);
    d.attached = true;
    d.axes = axes;
    d.buttons = buttons;
    d.povs = povs;
    // The instance number sits above the type bits, so axis 2 gets 0x202. setRange later logs this
    // value, which tells the axes apart.
    for (DWORD i = 0; i < axes; ++i) d.axisTypes.push_back(DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i));
    d.pollResult = DI_OK;
    devices.push_back(d);
    return int(devices.size()) - 1;
}

// state must hold kStateSize bytes for the device's kind. A key held during acquire reads as up
// until it has been released once, so a state with the key up clears its mark and the next press
// is seen.
void SimModel::setState(int id, const uint8_t* state) {
    Device& d = devices[size_t(id)];
    memcpy(d.state, state, size_t(kStateSize[d.kind]));
    if (d.kind != SIM_KEYBOARD) return;
    for (Object& o : objects) {
        if (o.device != id || !o.live()) continue;
        for (int k = 0; k < 256; ++k) {
            if (!(d.state[k] & 0x80)) o.heldAtAcquire[k] = 0;
        }
    }
}

// Both flags change together: getDeviceState and poll then answer DIERR_INPUTLOST until acquire
// succeeds again. Objects that were not acquired have nothing to lose and stay as they are.
void SimModel::loseInput(int id) {
    for (Object& o : objects) {
        if (o.device == id && o.live() && o.acquired) {
            o.acquired = false;
            o.lost = true;
        }
    }
}

// nth counts matching calls from now on: 1 fails the next one, 3 lets two through first. A planned
// failure fires once and is then dropped. With nth 0 the countdown steps straight to -1 and misses
// zero.
void SimModel::failCall(int method, int target, int nth, HRESULT hr) {
    faults_.push_back(Fault{method, target, nth, hr});
}

// Logs the call before its outcome is known and returns its log index for finish. An index stays
// usable when callbacks log nested calls and the log grows, where a reference could dangle.
// extraTarget is a second target a fault may name, such as the device being created.
size_t SimModel::begin(int method, int target, int face, DWORD arg, int extraTarget, bool* faulted,
                       HRESULT* fault) {
    log.push_back(SimCall{method, target, face, S_OK, arg, 0});
    *faulted = false;
    *fault = S_OK;
    // Every matching fault counts the call; the earliest one due fires.
    bool countable = method != SIM_DI_RELEASE && method != SIM_DEV_RELEASE;
    // Releases are logged but skip the faults, since they return a reference count and cannot
    // fail.
    for (size_t i = 0; countable && i < faults_.size();) {
        Fault& f = faults_[i];
        bool matches = f.method == method &&
                       (f.target == SIM_ANY || f.target == target || f.target == extraTarget);
        // With faults at nth 1 and nth 2 on one method, the first call fires the former and counts
        // the latter down to 1, so the second call fires that. If two fall due together, the one
        // added first supplies the result and both are spent.
        if (matches && --f.remaining == 0) {
            if (!*faulted) {
                *faulted = true;
                *fault = f.hr;
            }
            faults_.erase(faults_.begin() + std::ptrdiff_t(i));
            // The erase moved the next fault into position i, so i must not advance.
            continue;
        }
        ++i;
    }
    return log.size() - 1;
}

// On a fault *input is left untouched, so callers must check the result before using it.
HRESULT SimModel::create(int* input) {
    bool faulted;
    HRESULT fault;
    size_t call =
        begin(SIM_CREATE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    inputs.push_back(1);
    *input = int(inputs.size()) - 1;
    return finish(call, DI_OK);
}

void SimModel::releaseInput(int input) {
    bool faulted;
    HRESULT fault;
    size_t call =
        begin(SIM_DI_RELEASE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0, SIM_DIRECTINPUT, &faulted, &fault);
    // The logged result is the count left after the release, so 0 marks the input as fully
    // released.
    finish(call, HRESULT(--inputs[size_t(input)]));
}

// A negative or detached device gives DIERR_DEVICENOTREG. A planned fault is tested first and wins
// over that. The new object starts with one reference on its first face, which the caller must
// release.
HRESULT SimModel::createDevice(int device, int* object) {
    bool attached = device >= 0 && devices[size_t(device)].attached;
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_CREATEDEVICE, SIM_DIRECTINPUT, SIM_FACE_NONE, 0,
                        attached ? device : SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    if (!attached) return finish(call, DIERR_DEVICENOTREG);
    Object o{};
    o.device = device;
    o.refs[SIM_FACE_DEVICE] = 1;
    objects.push_back(o);
    *object = int(objects.size()) - 1;
    return finish(call, DI_OK);
}

// Visits attached devices of the kind in the order they were added. The callback may make further
// simulated calls, which are logged after this one.
HRESULT SimModel::enumDevices(int kind, const std::function<BOOL(int)>& callback) {
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_ENUMDEVICES, SIM_DIRECTINPUT, SIM_FACE_NONE, kEnumType[kind],
                        SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    for (size_t i = 0; i < devices.size(); ++i) {
        if (!devices[i].attached || devices[i].kind != kind) continue;
        if (callback(int(i)) == DIENUM_CONTINUE) continue;
        // With ignoreEnumStop_ set, the callback keeps being called after it asked to stop, so it
        // has to cope with devices beyond its capacity.
        if (!ignoreEnumStop_) break;
    }
    return finish(call, DI_OK);
}

HRESULT SimModel::queryDevice2(int object) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_DEV_QUERYINTERFACE, o.device, SIM_FACE_DEVICE, 0, SIM_DIRECTINPUT,
                        &faulted, &fault);
    if (faulted) return finish(call, fault);
    // The first face keeps its own reference, so a caller that switches faces must still release
    // the old one.
    ++o.refs[SIM_FACE_DEVICE2];
    return finish(call, S_OK);
}

// Counts are kept per face, so a release on the wrong face shows up as a wrong count in the log.
void SimModel::release(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_DEV_RELEASE, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    finish(call, HRESULT(--o.refs[face]));
}

// Reports success or the planned fault and hands over no data; the caller takes the numbers from
// the Device itself.
HRESULT SimModel::getCapabilities(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_GETCAPABILITIES, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    return finish(call, faulted ? fault : DI_OK);
}

HRESULT SimModel::setDataFormat(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_SETDATAFORMAT, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    // The format cannot change while the object is acquired, so openKind sets it before acquiring.
    if (o.acquired) return finish(call, DIERR_ACQUIRED);
    o.formatSet = true;
    return finish(call, DI_OK);
}

HRESULT SimModel::enumAxes(int object, int face, const std::function<BOOL(DWORD)>& callback) {
    int device = objects[size_t(object)].device;
    bool faulted;
    HRESULT fault;
    size_t call =
        begin(SIM_ENUMOBJECTS, device, face, DIDFT_AXIS, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    // Any answer but DIENUM_CONTINUE ends the enumeration, which still succeeds.
    const std::vector<DWORD> types = devices[size_t(device)].axisTypes;
    // Walks a copy of the types, so a callback that changes devices cannot invalidate the loop.
    for (DWORD type : types) {
        if (callback(type) != DIENUM_CONTINUE) break;
    }
    return finish(call, DI_OK);
}

// Keeps no range. What a caller can observe is the logged type and a planned fault.
HRESULT SimModel::setRange(int object, int face, DWORD type) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_SETPROPERTY, o.device, face, type, SIM_DIRECTINPUT, &faulted, &fault);
    return finish(call, faulted ? fault : DI_OK);
}

// Needs a data format first. A second acquire returns S_FALSE, which counts as success, and leaves
// motion and key marks alone. Success is also what clears lost.
HRESULT SimModel::acquire(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_ACQUIRE, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    if (!o.formatSet) return finish(call, DIERR_INVALIDPARAM);
    if (o.acquired) return finish(call, S_FALSE);
    o.acquired = true;
    o.lost = false;
    // Acquire drops unread motion and starts the key state from nothing.
    Device& d = devices[size_t(o.device)];
    // Clears the three motion values ahead of rgbButtons, 12 bytes, so buttons that are down stay
    // down. The state belongs to the device, so other objects on the same mouse lose the motion
    // too.
    if (d.kind == SIM_MOUSE) memset(d.state, 0, offsetof(DIMOUSESTATE, rgbButtons));
    if (d.kind == SIM_KEYBOARD) {
        // Keys down at this moment are marked, and getDeviceState masks them until setState sees
        // them up.
        for (int k = 0; k < 256; ++k) o.heldAtAcquire[k] = d.state[k] & 0x80;
    }
    return finish(call, DI_OK);
}

HRESULT SimModel::unacquire(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_UNACQUIRE, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    // DI_NOEFFECT is a success code. An object that lost its input also lands here, and its lost
    // flag stays set.
    if (!o.acquired) return finish(call, DI_NOEFFECT);
    o.acquired = false;
    return finish(call, DI_OK);
}

HRESULT SimModel::getDeviceState(int object, int face, void* state) {
    Object& o = objects[size_t(object)];
    Device& d = devices[size_t(o.device)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_GETDEVICESTATE, o.device, face, DWORD(kStateSize[d.kind]),
                        SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    // lost must be tested before acquired, because loseInput clears acquired as well. The other
    // order would report DIERR_NOTACQUIRED, and readState would not try to reacquire.
    if (o.lost) return finish(call, DIERR_INPUTLOST);
    if (!o.acquired) return finish(call, DIERR_NOTACQUIRED);
    memcpy(state, d.state, size_t(kStateSize[d.kind]));
    if (d.kind == SIM_KEYBOARD) {
        for (int k = 0; k < 256; ++k) {
            // Masks the caller's copy and leaves the device state intact, so the key is still
            // known to be down.
            if (o.heldAtAcquire[k]) static_cast<uint8_t*>(state)[k] = 0;
        }
    }
    // Relative motion is consumed by reading it.
    if (d.kind == SIM_MOUSE) memset(d.state, 0, offsetof(DIMOUSESTATE, rgbButtons));
    return finish(call, DI_OK);
}

HRESULT SimModel::poll(int object, int face) {
    Object& o = objects[size_t(object)];
    bool faulted;
    HRESULT fault;
    size_t call = begin(SIM_POLL, o.device, face, 0, SIM_DIRECTINPUT, &faulted, &fault);
    if (faulted) return finish(call, fault);
    if (o.lost) return finish(call, DIERR_INPUTLOST);
    if (!o.acquired) return finish(call, DIERR_NOTACQUIRED);
    // pollResult is set per device, so a test can make polling answer with a chosen code without
    // planning a fault.
    return finish(call, devices[size_t(o.device)].pollResult);
}

// ---- the library ----

LibraryModel::LibraryModel() {
    memset(info, 0, sizeof info);
    for (auto& kind : info) {
        // Zero is a valid device and object index, so -1 marks an empty entry or slot.
        for (Entry& e : kind) e.device = -1;
    }
    for (auto& kind : slot) {
        for (int& s : kind) s = -1;
    }
}

// Codes missing from the table, success codes included, come back unchanged. Two DirectInput codes
// share kInputNotFound, so the mapping cannot be reversed.
int32_t LibraryModel::translate(HRESULT hr) {
    static const struct {
        HRESULT from;
        int32_t to;
    } kTable[] = {
        {DIERR_BETADIRECTINPUTVERSION, kInputBetaVersion},
        {DIERR_INVALIDPARAM, kInputInvalidParam},
        {DIERR_OLDDIRECTINPUTVERSION, kInputOldVersion},
        {DIERR_OUTOFMEMORY, kInputOutOfMemory},
        {DIERR_NOTINITIALIZED, kInputNotInitialized},
        {DIERR_INPUTLOST, kInputLost},
        {DIERR_NOTACQUIRED, kInputNotAcquired},
        {static_cast<HRESULT>(E_PENDING), kInputPending},
        {DIERR_ACQUIRED, kInputAcquired},
        {static_cast<HRESULT>(DIERR_NOTBUFFERED), kInputNotBuffered},
        {DIERR_NOTFOUND, kInputNotFound},
        {DIERR_OBJECTNOTFOUND, kInputNotFound},
    };
    for (const auto& t : kTable) {
        if (t.from == hr) return t.to;
    }
    return hr;
}

int LibraryModel::openSlotsOf(int device) const {
    int n = 0;
    for (int k = 0; k < kKinds; ++k) {
        // Adds 1 for each slot whose object is on this device. The s >= 0 test must come first, or
        // an empty slot would index objects with -1.
        for (int s : slot[k]) n += s >= 0 && sim.objects[size_t(s)].device == device;
    }
    return n;
}

int LibraryModel::openSlots() const {
    // Adds the kinds by hand, so a new kind needs a term here or teardown would ignore its open
    // devices.
    return open[0] + open[1] + open[2];
}

// Records the call, then plays the host calling back into the library if that is configured for
// this mode. hostResult is read before the callback runs, so nested work cannot change this call's
// answer. registered latches on mode 2 and is not cleared here.
int32_t LibraryModel::callHost(int32_t mode) {
    hostCalls.push_back({host, mode});
    registered = registered || mode == 2;
    int32_t result = hostResult;
    if (reentry.action != kActNone && mode == reentry.mode) reentryResults.push_back(runReentry());
    return result;
}

// Nested results are collected in reentryResults and do not affect the outer call directly; the
// outer code notices through shared state such as input.
int32_t LibraryModel::runReentry() {
    switch (reentry.action) {
        case kActProcedure:
            return hostCleanup();
        case kActSetup:
            return inputSystemSetup();
        case kActOpen:
            return openDevice(reentry.type, reentry.index);
        case kActClose:
            return closeObject(reentry.type, reentry.index);
        case kActCloseAll:
            return closeAllDevice();
        default:
            return 0;
    }
}

BOOL LibraryModel::enumerated(int kind, int device) {
    // Needed although a full list already answers DIENUM_STOP, because an enumeration that ignores
    // the stop would otherwise write past the end of info.
    if (count[kind] >= kCapacity[kind]) return DIENUM_STOP;
    const SimModel::Device& d = sim.devices[size_t(device)];
    // The entry is claimed only when count goes up at the end. If a device fails earlier, the next
    // one overwrites its entry.
    Entry& e = info[kind][count[kind]];
    // The name is taken before anything can fail.
    memset(e.name, 0, sizeof e.name);
    memcpy(e.name, d.name.data(), d.name.size() < sizeof e.name ? d.name.size() : sizeof e.name);
    int object;
    if (FAILED(sim.createDevice(device, &object))) return DIENUM_CONTINUE;
    int face = SIM_FACE_DEVICE;
    if (kind == SIM_JOYSTICK) {
        HRESULT hr = sim.queryDevice2(object);
        // The first face is released whether or not the query worked, so a failed query leaves no
        // reference behind.
        sim.release(object, SIM_FACE_DEVICE);
        if (FAILED(hr)) return DIENUM_CONTINUE;
        face = SIM_FACE_DEVICE2;
    }
    // Without capabilities the entry keeps what it held.
    if (SUCCEEDED(sim.getCapabilities(object, face))) {
        if (kind != SIM_KEYBOARD) e.axes = int32_t(d.axes);
        e.buttons = int32_t(d.buttons);
        if (kind == SIM_JOYSTICK) e.povs = int32_t(d.povs);
    }
    e.device = device;
    count[kind] += 1;
    // Taking the last free place stops the enumeration: with a capacity of 4, the fourth device is
    // stored and answers DIENUM_STOP.
    BOOL next = count[kind] == kCapacity[kind] ? DIENUM_STOP : DIENUM_CONTINUE;
    sim.release(object, face);
    return next;
}

// Creates the input, fills info for each kind, then registers with the host. It returns raw
// HRESULTs, which callers translate. An existing input ends it at once with 0. setupDone is set
// last, once enumeration and registration have both succeeded.
int32_t LibraryModel::inputSystemSetup() {
    if (input >= 0) return 0;
    // No setup starts from inside a host call.
    if (registering_ || withdrawing_) return kInputNotInitialized;
    int created;
    HRESULT hr = sim.create(&created);
    if (FAILED(hr)) return hr;
    input = created;
    for (int k = 0; k < kKinds; ++k) count[k] = open[k] = 0;
    for (int k = 0; k < kKinds; ++k) {
        hr = sim.enumDevices(k, [&](int device) { return enumerated(k, device); });
        if (FAILED(hr)) return hr;
    }
    registering_ = true;
    int32_t registration = callHost(2);
    registering_ = false;
    // The host tore everything down inside the registration.
    if (input < 0) {
        // Say the host closes a device while being registered and nothing is open: that teardown
        // releases the input and calls the host with mode 0. This call then finds no input left to
        // release but notifies again, so the host sees modes 2, 0, 0.
        releaseInputSystem();
        return kInputNotInitialized;
    }
    if (registration < 0) return registration;
    setupDone = true;
    return 0;
}

// setupDone survives a teardown, so info queries made afterwards answer from the stored entries
// without creating a new input.
int32_t LibraryModel::ensureEnumerated() {
    if (setupDone) return 0;
    int32_t status = inputSystemSetup();
    return status < 0 ? translate(status) : 0;
}

int32_t LibraryModel::getJoyInfo(int32_t index, int32_t* axes, int32_t* buttons, int32_t* povs,
                                 char* name) {
    // Pointers are checked first, so a bad call triggers no setup. The outputs are written after
    // the last check and stay untouched on failure.
    if (!axes || !buttons || !povs || !name) return kInputInvalidParam;
    if (int32_t status = ensureEnumerated()) return status;
    if (!inRange(SIM_JOYSTICK, index)) return kInputRefused;
    const Entry& e = info[SIM_JOYSTICK][index];
    *axes = e.axes;
    *buttons = e.buttons;
    *povs = e.povs;
    // Copies a fixed kProductNameSize bytes whatever the name's length, so the caller's buffer
    // must be that large.
    memcpy(name, e.name, kProductNameSize);
    return 0;
}

int32_t LibraryModel::getKeyInfo(int32_t index, int32_t* keys, char* name) {
    if (!keys || !name) return kInputInvalidParam;
    if (int32_t status = ensureEnumerated()) return status;
    if (!inRange(SIM_KEYBOARD, index)) return kInputRefused;
    const Entry& e = info[SIM_KEYBOARD][index];
    *keys = e.buttons;
    memcpy(name, e.name, kProductNameSize);
    return 0;
}

int32_t LibraryModel::getMouseInfo(int32_t index, int32_t* axes, int32_t* buttons, char* name) {
    if (!axes || !buttons || !name) return kInputInvalidParam;
    if (int32_t status = ensureEnumerated()) return status;
    if (!inRange(SIM_MOUSE, index)) return kInputRefused;
    const Entry& e = info[SIM_MOUSE][index];
    *axes = e.axes;
    *buttons = e.buttons;
    memcpy(name, e.name, kProductNameSize);
    return 0;
}

// Creates, formats and acquires the device, and fills the slot once all of that has worked. A
// failure on the way releases the object and leaves slot and open unchanged.
HRESULT LibraryModel::openKind(int kind, int32_t index) {
    if (!inRange(kind, index)) return kInputNoDevice;
    // Opening an open device succeeds without a new object or count, so after two opens a single
    // close is enough.
    if (slot[kind][index] >= 0) return 0;
    int object;
    HRESULT hr = sim.createDevice(info[kind][index].device, &object);
    if (FAILED(hr)) return hr;
    const int face = kOpenFace[kind];
    if (kind == SIM_JOYSTICK) {
        hr = sim.queryDevice2(object);
        sim.release(object, SIM_FACE_DEVICE);
        if (FAILED(hr)) return hr;
    }
    hr = sim.setDataFormat(object, face);
    if (kind == SIM_JOYSTICK && SUCCEEDED(hr)) {
        // A refused range ends the enumeration through the callback's
        // answer; the open goes by what the enumeration returns.
        hr = sim.enumAxes(object, face, [&](DWORD type) {
            // If the second of three axes is refused, the third is not tried, yet enumAxes returns
            // DI_OK and the open goes on to acquire.
            HRESULT set = sim.setRange(object, face, type);
            return FAILED(set) ? BOOL(translate(set)) : DIENUM_CONTINUE;
        });
    }
    if (SUCCEEDED(hr)) hr = sim.acquire(object, face);
    if (FAILED(hr)) {
        sim.release(object, face);
        return hr;
    }
    slot[kind][index] = object;
    open[kind] += 1;
    return 0;
}

// Setup comes before the type check, so an unknown type still brings the input up and then returns
// 0.
int32_t LibraryModel::openDevice(int32_t type, int32_t index) {
    if (input < 0) {
        int32_t status = inputSystemSetup();
        if (status < 0) return translate(status);
    }
    if (type < 0 || type >= kKinds) return 0;
    HRESULT result = openKind(type, index);
    return result < 0 ? translate(result) : 0;
}

// Empty or out-of-range slots are ignored, so closing twice is harmless. kOpenFace must name the
// face openKind kept, or the release would hit the wrong count.
void LibraryModel::closeSlot(int kind, int32_t index) {
    if (!inRange(kind, index) || slot[kind][index] < 0) return;
    int object = slot[kind][index];
    sim.unacquire(object, kOpenFace[kind]);
    sim.release(object, kOpenFace[kind]);
    open[kind] -= 1;
    slot[kind][index] = -1;
}

int32_t LibraryModel::releaseInputSystem() {
    // A teardown is finishing: the one that made this withdrawal.
    if (withdrawing_) return 0;
    if (input >= 0) {
        sim.releaseInput(input);
        // Cleared before the host is called, so a nested open sees no input, tries a setup and is
        // refused because withdrawing_ is set.
        input = -1;
    }
    withdrawing_ = true;
    int32_t result = callHost(0);
    withdrawing_ = false;
    return result < 0 ? result : 0;
}

// An unknown type closes nothing but still tears down when no slot is open. While another device
// is open it returns 0 and the input stays.
int32_t LibraryModel::closeThenTearDownIfIdle(int32_t type, int32_t index) {
    if (type >= 0 && type < kKinds) closeSlot(type, index);
    if (openSlots() != 0) return 0;
    return releaseInputSystem();
}

int32_t LibraryModel::closeObject(int32_t type, int32_t index) {
    return closeThenTearDownIfIdle(type, index);
}

int32_t LibraryModel::closeAllDevice() {
    for (int k = 0; k < kKinds; ++k) {
        // The teardown check runs after every entry. With two joysticks and only the first open,
        // entry 0 closes it and tears down, and entry 1 finds nothing open and notifies the host
        // again. With no entries at all there is no teardown.
        for (int32_t i = 0; i < count[k]; ++i) closeThenTearDownIfIdle(k, i);
    }
    // Teardown results are dropped in the loop; what counts here is whether a slot is still open.
    return openSlots() != 0 ? kInputRefused : 0;
}

int32_t LibraryModel::hostCleanup() {
    int32_t status = closeAllDevice();
    return status < 0 ? status : 0;
}

// Retries once after lost input. The acquire result is not checked, because if it fails the object
// stays lost and the second read reports that. After a successful retry, mouse motion is zero and
// keys still held read as up.
HRESULT LibraryModel::readState(int object, int face, void* state) {
    HRESULT hr = sim.getDeviceState(object, face, state);
    if (hr == DIERR_INPUTLOST) {
        sim.acquire(object, face);
        hr = sim.getDeviceState(object, face, state);
    }
    return hr;
}

int32_t LibraryModel::getKeyboardState(int32_t index, uint8_t* keys) {
    if (!keys) return kInputInvalidParam;
    if (!inRange(SIM_KEYBOARD, index)) return kInputNoDevice;
    int object = slot[SIM_KEYBOARD][index];
    if (object < 0) return kInputRefused;
    uint8_t state[256];
    HRESULT hr = readState(object, SIM_FACE_DEVICE, state);
    if (FAILED(hr)) return translate(hr);
    for (int i = 0; i < kExpectedKeyCount; ++i) {
        // keys is indexed by position in kExpectedKeys, not by key code. Entries are set to 1 and
        // never cleared, so the caller must zero the array to see releases.
        if (isDown(state[kExpectedKeys[i].code])) keys[i] = 1;
    }
    return 0;
}

int32_t LibraryModel::getMouseStateBothMode(int32_t mode, int32_t index, int32_t* position,
                                            uint8_t* buttons) {
    if (!position || !buttons) return kInputInvalidParam;
    if (!inRange(SIM_MOUSE, index)) return kInputNoDevice;
    int object = slot[SIM_MOUSE][index];
    if (object < 0) return kInputRefused;
    DIMOUSESTATE state;
    // The device is read in both modes, which consumes its motion even when the position then
    // comes from the cursor.
    HRESULT hr = readState(object, SIM_FACE_DEVICE, &state);
    if (FAILED(hr)) return translate(hr);
    // Only the low byte selects the mode, so 0x101 also means cursor position. The wheel value and
    // the buttons come from the device either way.
    if ((mode & 0xFF) == 1) {
        ++cursorQueries;
        if (!cursorOk) return kInputCursorUnavailable;
        position[0] = cursorX;
        position[1] = cursorY;
    } else {
        position[0] = state.lX;
        position[1] = state.lY;
    }
    position[2] = state.lZ;
    for (int i = 0; i < 4; ++i) buttons[i] = isDown(state.rgbButtons[i]);
    return 0;
}

// Needs neither setup nor an open mouse. Failed queries count in cursorQueries too.
int32_t LibraryModel::getCursorPosition(int32_t* x, int32_t* y) {
    if (!x || !y) return kInputInvalidParam;
    ++cursorQueries;
    if (!cursorOk) return kInputCursorUnavailable;
    *x = cursorX;
    *y = cursorY;
    return 0;
}

int32_t LibraryModel::getJoystickState(int32_t index, int32_t* axes, uint8_t* buttons,
                                       int32_t* povs, int32_t* extended) {
    if (!axes || !buttons || !povs || !extended) return kInputInvalidParam;
    if (!inRange(SIM_JOYSTICK, index)) return kInputNoDevice;
    int object = slot[SIM_JOYSTICK][index];
    if (object < 0) return kInputNoDevice;
    // Polling comes first and does not reacquire, so an object marked lost returns here with the
    // translated DIERR_INPUTLOST before readState could recover it.
    HRESULT hr = sim.poll(object, SIM_FACE_DEVICE2);
    if (FAILED(hr)) return translate(hr);
    DIJOYSTATE2 s;
    hr = readState(object, SIM_FACE_DEVICE2, &s);
    if (FAILED(hr)) return translate(hr);
    const LONG position[8] = {s.lX,  s.lY,  s.lZ,           s.lRx,
                              s.lRy, s.lRz, s.rglSlider[0], s.rglSlider[1]};
    // LONG and int32_t are both 32 bits on Windows, so the eight positions copy as a block: six
    // axes, then two sliders.
    memcpy(axes, position, sizeof position);
    for (int i = 0; i < 32; ++i) buttons[i] = isDown(s.rgbButtons[i]);
    // DirectInput gives hat angles in hundredths of a degree and all bits set when centered: 9000
    // becomes 90, 4550 becomes 45, centered becomes -1. The centered test must precede the
    // division.
    for (int j = 0; j < 4; ++j)
        povs[j] = s.rgdwPOV[j] == 0xFFFFFFFFu ? -1 : int32_t(s.rgdwPOV[j] / 100u);
    const LONG rest[24] = {
        s.lVX, s.lVY, s.lVZ, s.lVRx, s.lVRy, s.lVRz, s.rglVSlider[0], s.rglVSlider[1],
        s.lAX, s.lAY, s.lAZ, s.lARx, s.lARy, s.lARz, s.rglASlider[0], s.rglASlider[1],
        s.lFX, s.lFY, s.lFZ, s.lFRx, s.lFRy, s.lFRz, s.rglFSlider[0], s.rglFSlider[1]};
    // extended needs room for 24 values: eight velocities, eight accelerations, then eight forces,
    // each group in the same order as axes.
    memcpy(extended, rest, sizeof rest);
    return 0;
}

}  // namespace model
