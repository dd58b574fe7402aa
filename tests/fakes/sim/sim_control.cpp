// The control calls tests use, and the bookkeeping (log, faults, violations)
// every simulated method goes through.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "sim_internal.h"
#include "sim_objects.h"

namespace sim {

// Nothing in the helpers below locks this state. The exported control functions take worldLock()
// first, and whoever calls the helpers directly must hold it too.
World world;

// Recursive because control functions call one another with the lock held: simReplaceDevice calls
// simAddDevice, and simPlayStates calls simSetState. A plain mutex would deadlock there.
std::recursive_mutex& worldLock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// Past these sizes a runaway loop would exhaust a 32-bit address space;
// counts stay exact beyond the log's limit.
constexpr size_t kMaxLog = size_t(1) << 22;
// The list can hold one entry more than this, the notice that the rest were dropped.
constexpr int kMaxViolations = 10000;

// Indexed by method number, so the order must follow the SIM_ method constants. Names such as
// Release appear twice, first for the DirectInput object and then for the device.
const char* const kMethodNames[SIM_METHOD_COUNT] = {
    "DirectInputCreateA",
    "QueryInterface",
    "AddRef",
    "Release",
    "CreateDevice",
    "EnumDevices",
    "GetDeviceStatus",
    "RunControlPanel",
    "Initialize",
    "QueryInterface",
    "AddRef",
    "Release",
    "GetCapabilities",
    "EnumObjects",
    "GetProperty",
    "SetProperty",
    "Acquire",
    "Unacquire",
    "GetDeviceState",
    "GetDeviceData",
    "SetDataFormat",
    "SetEventNotification",
    "SetCooperativeLevel",
    "GetObjectInfo",
    "GetDeviceInfo",
    "RunControlPanel",
    "Initialize",
    "CreateEffect",
    "EnumEffects",
    "GetEffectInfo",
    "GetForceFeedbackState",
    "SendForceFeedbackCommand",
    "EnumCreatedEffectObjects",
    "Escape",
    "Poll",
    "SendDeviceData",
};

// AddRef and Release return a reference count, not an HRESULT, so there is no failure code to
// inject into them.
bool unfailable(int method) {
    return method == SIM_DI_ADDREF || method == SIM_DI_RELEASE || method == SIM_DEV_ADDREF ||
           method == SIM_DEV_RELEASE;
}

// The counters form a flat table with one row of SIM_METHOD_COUNT cells per target, starting at
// SIM_DIRECTINPUT. Method 3 of the target one above SIM_DIRECTINPUT is at SIM_METHOD_COUNT + 3. A
// target below SIM_DIRECTINPUT would wrap to a huge index.
size_t countIndex(int target, int method) {
    return size_t(target - SIM_DIRECTINPUT) * SIM_METHOD_COUNT + size_t(method);
}

// The first cell of the row after the last device is also the size needed for the rows before it.
// Growing the table keeps the counts already made and starts new ones at zero.
void sizeCounts(World& w) {
    w.counts.resize(countIndex(int(w.devices.size()), 0), 0);
}

}  // namespace

// Works on *this rather than the global, because simReset builds a temporary World before
// assigning it. Sizing the counts here means calls can be counted before a device is added.
World::World() {
    log.reserve(4096);
    sizeCounts(*this);
}

// Ids are indices into world.devices. A removed device is still found, since removal just clears
// its attached flag; callers that care must test the flag.
Device* findDevice(int id) {
    if (id < 0 || size_t(id) >= world.devices.size()) return nullptr;
    return &world.devices[size_t(id)];
}

// Detached devices are skipped, so when device 0 is removed and device 1 is added with the same
// GUID, the result is 1.
int findAttached(const GUID& guid) {
    for (size_t i = 0; i < world.devices.size(); ++i) {
        if (world.devices[i].attached && IsEqualGUID(world.devices[i].guid, guid)) return int(i);
    }
    return -1;
}

// Upper bound for the bytes the state setters and simGetState copy; a larger size from the caller
// is cut to it.
DWORD stateSize(int kind) {
    switch (kind) {
        case SIM_JOYSTICK:
            return sizeof(DIJOYSTATE2);
        case SIM_KEYBOARD:
            return 256;
        default:
            return sizeof(DIMOUSESTATE);
    }
}

// DirectInput keeps the device type in the low byte and the subtype in the next one, hence the
// shift by 8.
DWORD devType(int kind) {
    switch (kind) {
        case SIM_JOYSTICK:
            return DIDEVTYPE_JOYSTICK | (DIDEVTYPEJOYSTICK_TRADITIONAL << 8);
        case SIM_KEYBOARD:
            return DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
        default:
            return DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
    }
}

const char* methodName(int method) {
    return method >= 0 && method < SIM_METHOD_COUNT ? kMethodNames[method] : "?";
}

// With 10000 violations kept, the next call raises the count to 10001 and stores the notice
// instead of its text; later calls return at once, so the count stays at 10001. A message longer
// than 511 characters is cut.
void violation(const char* format, ...) {
    if (world.violationCount > kMaxViolations) return;
    if (++world.violationCount > kMaxViolations) {
        world.violations.emplace_back("further violations were not kept");
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    world.violations.emplace_back(text);
}

// The entry is logged with S_OK as a placeholder until finish() stores the real result. With
// logging off the call is neither counted nor logged, but it still uses up faults.
Call::Call(int method, int target, int face, DWORD arg, int extraTarget) : epoch_(world.epoch) {
    if (world.logging) {
        ++world.counts[countIndex(target, method)];
        if (world.log.size() < kMaxLog) {
            entry_ = int(world.log.size());
            world.log.push_back(SimCall{method, target, face, S_OK, arg, GetTickCount()});
        }
    }
    if (world.faults.empty() || unfailable(method)) return;
    // Every matching fault counts this call; the earliest one due fires.
    for (size_t i = 0; i < world.faults.size();) {
        Fault& f = world.faults[i];
        bool matches = f.method == method &&
                       (f.target == SIM_ANY || f.target == target || f.target == extraTarget);
        // The countdown runs only for a matching fault. With faults set for the 1st and 2nd call
        // of a method, the first call fires one and brings the other down to 1, and the second
        // call fires that.
        if (matches && --f.remaining == 0) {
            if (!faulted_) {
                faulted_ = true;
                fault_ = f.hr;
            }
            // Erasing moves the next fault into slot i, so the loop continues without advancing.
            // Faults due on the same call are all removed, though just the first supplies the
            // result.
            world.faults.erase(world.faults.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// Returns its argument unchanged, so a simulated method can record its result and return it in one
// statement.
HRESULT Call::finish(HRESULT result) {
    // A callback may have reset the simulation meanwhile.
    if (entry_ >= 0 && epoch_ == world.epoch && size_t(entry_) < world.log.size()) {
        world.log[size_t(entry_)].result = result;
    }
    return result;
}

}  // namespace sim

using namespace sim;

extern "C" {

void simReset(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    // Objects are not freed: a library may still hold them, and calls on them
    // must stay detectable instead of touching freed memory.
    unsigned epoch = world.epoch + 1;
    // The new epoch has to be computed before this assignment overwrites the old one. It must
    // differ so that a Call begun before the reset does not write its result into the new log.
    world = World();
    world.epoch = epoch;
}

int simAddDevice(int kind, const char* name, const GUID* guid, DWORD axes, DWORD buttons,
                 DWORD povs) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (kind != SIM_JOYSTICK && kind != SIM_KEYBOARD && kind != SIM_MOUSE) return -1;
    int id = int(world.devices.size());
    Device d{};
    d.kind = kind;
    // A null name becomes an empty one, and a long name is cut to MAX_PATH - 1 characters, which
    // leaves room for a terminator in a MAX_PATH buffer.
    d.name.assign(name ? name : "", name ? strnlen(name, MAX_PATH - 1) : 0);
    // Recognisable in a debugger: data1 spells the id, data4 the kind.
    d.guid = GUID{0x51A70000u + DWORD(id),
                  0x0700,
                  0x11D0,
                  {0x80, 0x00, 'S', 'I', 'M', 'I', 'N', BYTE('0' + kind)}};
    if (guid) d.guid = *guid;
    // Derived from the id even when the caller supplies the instance GUID, so devices sharing an
    // instance GUID still differ in product.
    d.product = GUID{0x51A80000u + DWORD(id),
                     0x0700,
                     0x11D0,
                     {0x80, 0x00, 'S', 'I', 'M', 'P', 'R', BYTE('0' + kind)}};
    d.axes = axes;
    d.buttons = buttons;
    d.povs = povs;
    d.attached = true;
    // Axis instances are numbered from 0: three axes give instances 0, 1 and 2. simSetAxisObjects
    // can replace the list afterwards.
    for (DWORD i = 0; i < axes; ++i) d.axisTypes.push_back(DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i));
    d.pollResult = DI_OK;
    world.devices.push_back(std::move(d));
    world.order.push_back(id);
    // Adds the new device's row of counters; without it, counting a call on this id would index
    // past the end of the table.
    sizeCounts(world);
    return id;
}

void simRemoveDevice(int id) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) d->attached = false;
}

int simReplaceDevice(int id, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* old = findDevice(id);
    if (!old) return -1;
    old->attached = false;
    // The old device is last read here, as arguments, before simAddDevice grows world.devices. The
    // null GUID gives the replacement an identity of its own.
    int added = simAddDevice(old->kind, name, nullptr, old->axes, old->buttons, old->povs);
    // simAddDevice put the new id last; it is moved to just before the old one. Replacing 1 in {0,
    // 1, 2} gives {0, 1, 2, 3}, then {0, 1, 2}, then {0, 3, 1, 2}.
    world.order.pop_back();
    world.order.insert(std::find(world.order.begin(), world.order.end(), id), added);
    return added;
}

void simListDeviceAt(int id, int position) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    auto at = std::find(world.order.begin(), world.order.end(), id);
    if (at == world.order.end()) return;
    world.order.erase(at);
    // The position counts in the list without the device itself: moving 0 to position 1 in {0, 1,
    // 2} gives {1, 0, 2}. Negative positions mean the front, too large ones the end.
    size_t place = std::min(size_t(std::max(position, 0)), world.order.size());
    world.order.insert(world.order.begin() + std::ptrdiff_t(place), id);
}

void simDelayListing(int id, int enumerations) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) d->unlistedFor = enumerations;
}

void simListTwice(int id, int enumerations) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) d->twiceFor = enumerations;
}

void simDeviceGuid(int id, GUID* guid) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) *guid = d->guid;
}

void simSetAxisObjects(int id, const DWORD* types, int count) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) d->axisTypes.assign(types, types + (count > 0 ? count : 0));
}

// Returns 1 only if a range is recorded under exactly this type. Either output pointer may be
// null, and on 0 neither is written.
int simAxisRange(int id, DWORD type, LONG* min, LONG* max) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* d = findDevice(id);
    if (!d) return 0;
    for (const AxisRange& r : d->ranges) {
        if (r.type != type) continue;
        if (min) *min = r.min;
        if (max) *max = r.max;
        return 1;
    }
    return 0;
}

void simSetState(int id, const void* state, int size) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* d = findDevice(id);
    if (!d || size <= 0) return;
    // A state shorter than the device's replaces just the leading bytes; the rest keep their
    // values.
    memcpy(d->state, state, size_t(size) < stateSize(d->kind) ? size_t(size) : stateSize(d->kind));
    for (DeviceObject* o : world.deviceObjects) {
        if (o->device != id || !o->live()) continue;
        for (size_t k = 0; k < o->heldAtAcquire.size(); ++k) {
            // The high bit means pressed. Once a key is seen up, its held-at-acquire mark is
            // dropped, and a later press does not bring it back here.
            if (!(d->state[k] & 0x80)) o->heldAtAcquire[k] = 0;
        }
    }
}

void simSetStateAfterAcquire(int id, const void* state, int size) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* d = findDevice(id);
    if (!d || size <= 0) return;
    const BYTE* bytes = static_cast<const BYTE*>(state);
    // Only stored here; the current state stays as it is. A second call replaces the stored bytes.
    d->afterAcquire.assign(
        bytes, bytes + (size_t(size) < stateSize(d->kind) ? size_t(size) : stateSize(d->kind)));
}

void simGetState(int id, void* state, int size) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* d = findDevice(id);
    if (!d || size <= 0) return;
    memcpy(state, d->state, size_t(size) < stateSize(d->kind) ? size_t(size) : stateSize(d->kind));
}

void simPlayStates(int id, const void* states, int size, int count, DWORD holdMs) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    Device* d = findDevice(id);
    if (!d || size <= 0 || count <= 0) return;
    const BYTE* bytes = static_cast<const BYTE*>(states);
    d->playback.clear();
    // Starts at 1 because record 0 takes effect at once through simSetState below. With a size of
    // 256 and a count of 3, the queue gets bytes 256 to 511 and 512 to 767.
    for (int i = 1; i < count; ++i) {
        const BYTE* record = bytes + size_t(i) * size_t(size);
        d->playback.emplace_back(record, record + size);
    }
    simSetState(id, bytes, size);
    d->playbackHoldMs = holdMs;
    d->playbackSince = GetTickCount();
    d->playbackRead = false;
}

void simLoseInput(int id) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    for (DeviceObject* o : world.deviceObjects) {
        // An object that was not acquired has no input to lose, so it is not marked lost.
        if (o->device == id && o->live() && o->acquired) {
            o->acquired = false;
            o->lost = true;
        }
    }
}

void simSetPollResult(int id, HRESULT hr) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (Device* d = findDevice(id)) d->pollResult = hr;
}

void simFailCall(int method, int target, int nth, HRESULT hr) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    // Bad requests are dropped silently. An nth below 1 would never fire, because the countdown is
    // decremented before it is compared with zero. An nth of 1 means the next matching call.
    if (nth < 1 || method < 0 || method >= SIM_METHOD_COUNT || unfailable(method)) return;
    world.faults.push_back(Fault{method, target, nth, hr});
}

void simClearFaults(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    world.faults.clear();
}

void simIgnoreEnumStop(int on) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    world.ignoreEnumStop = on != 0;
}

void simEnumObjectsPassesFailure(int on) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    world.enumObjectsPassesFailure = on != 0;
}

void simSetLogging(int on) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    world.logging = on != 0;
}

// Stops growing at kMaxLog, so use simCallCount for exact numbers in very long runs.
int simLogLength(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    return int(world.log.size());
}

int simLogEntry(int i, SimCall* call) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (i < 0 || size_t(i) >= world.log.size()) return 0;
    *call = world.log[size_t(i)];
    return 1;
}

void simClearLog(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    world.log.clear();
    // Zeroes the cells but keeps the table's size, since the devices still exist and their next
    // calls index into it.
    world.counts.assign(world.counts.size(), 0);
}

int simCallCount(int method, int target) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (method < 0 || method >= SIM_METHOD_COUNT) return 0;
    if (target != SIM_ANY) {
        size_t i = countIndex(target, method);
        return target >= SIM_DIRECTINPUT && i < world.counts.size() ? world.counts[i] : 0;
    }
    int total = 0;
    // Stepping by a whole row from the method's own column visits that method once per target.
    for (size_t i = size_t(method); i < world.counts.size(); i += SIM_METHOD_COUNT)
        total += world.counts[i];
    return total;
}

// Counts objects created since the last simReset; older ones are no longer in these lists even if
// the library still holds them.
int simLiveRefs(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    int total = 0;
    for (const DirectInputObject* o : world.inputs) {
        if (o->live()) total += int(o->refs);
    }
    for (const DeviceObject* o : world.deviceObjects) {
        if (o->live()) total += int(o->refs());
    }
    return total;
}

int simDeviceRefs(int id) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    int total = 0;
    for (const DeviceObject* o : world.deviceObjects) {
        if (o->device == id && o->live()) total += int(o->refs());
    }
    return total;
}

int simDirectInputObjects(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    int total = 0;
    for (const DirectInputObject* o : world.inputs) total += o->live() ? 1 : 0;
    return total;
}

// One device can have several objects, and a single live, acquired one is enough.
int simIsAcquired(int id) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    for (const DeviceObject* o : world.deviceObjects) {
        if (o->device == id && o->live() && o->acquired) return 1;
    }
    return 0;
}

int simViolationCount(void) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    return world.violationCount;
}

// The pointer refers to the stored string and outlives the lock, but simReset destroys that
// string, so copy the text before resetting.
const char* simViolation(int i) {
    std::lock_guard<std::recursive_mutex> lock(worldLock());
    if (i < 0 || size_t(i) >= world.violations.size()) return nullptr;
    return world.violations[size_t(i)].c_str();
}

}  // extern "C"
