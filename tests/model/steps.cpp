/*
 * Draws the steps of a random run, expands them into concrete data and prints them for failure
 * reports. generateStep, generatePopulation and their helpers consume the shared mt19937 in a
 * fixed order, so the same generator state and model give the same steps. makeBlocks, newDevice
 * and stateBytes take no generator: each restarts a small private one from the step's seed and can
 * be called repeatedly with equal results. describe relies on that to print details the step
 * itself does not store. The name tables are indexed by enum values, so they must be kept in step
 * with the enums.
 */
#include "model/steps.h"

#include <string.h>

#include <algorithm>
#include <sstream>

namespace model {

namespace {

// Derived data (fills, names, states) comes from the step's own seed, so a
// step means the same whatever was cut around it.
struct Derive {
    uint64_t s;
    // The seed is widened before 1 is added, so 0xFFFFFFFF does not wrap to zero, and seed 0 still
    // starts from a nonzero state.
    explicit Derive(uint32_t seed) : s(0x9E3779B97F4A7C15ull * (uint64_t(seed) + 1)) {}
    // A SplitMix64 step: the state advances by a constant and a mixed copy supplies 32 of its
    // middle bits. Results depend on how many draws came before, so adding or reordering a draw in
    // a caller changes the data of existing seeds.
    uint32_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 16);
    }
    // Gives 0 to n - 1; n must not be zero. The slight bias of the modulo does not matter for test
    // data.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Fills the margins around each caller buffer, so a write outside the payload shows up unless it
// happens to write this same value.
constexpr uint8_t kGuardByte = 0xA5;

const HRESULT kFailures[] = {
    // every code of the translation table
    DIERR_BETADIRECTINPUTVERSION,
    DIERR_INVALIDPARAM,
    DIERR_OLDDIRECTINPUTVERSION,
    DIERR_OUTOFMEMORY,
    DIERR_NOTINITIALIZED,
    DIERR_INPUTLOST,
    DIERR_NOTACQUIRED,
    static_cast<HRESULT>(E_PENDING),
    DIERR_ACQUIRED,
    static_cast<HRESULT>(DIERR_NOTBUFFERED),
    DIERR_NOTFOUND,
    // and some that pass through
    E_FAIL,
    DIERR_DEVICENOTREG,
    E_NOINTERFACE,
    static_cast<HRESULT>(DIERR_UNPLUGGED),
    -1,
    kInputNoDevice,
    static_cast<HRESULT>(0x80000000u),
};

// Mixes success codes with failures, since a poll may succeed with a value other than DI_OK.
const HRESULT kPollResults[] = {DI_OK,
                                DI_NOEFFECT,
                                DI_POLLEDDEVICE,
                                DIERR_INPUTLOST,
                                DIERR_NOTACQUIRED,
                                E_FAIL,
                                static_cast<HRESULT>(E_PENDING)};

// pick draws entries evenly, so listing 0 three times among eight makes it the result in 3 of 8
// draws.
const int32_t kHostResults[] = {0, 0, 0, -5, E_FAIL, DIERR_INPUTLOST, 3, INT32_MIN};

// The calls a FailCall step may target. Reference counting calls such as AddRef and Release are
// not among them.
const int kFaultMethods[] = {
    SIM_CREATE,          SIM_CREATEDEVICE,  SIM_ENUMDEVICES,    SIM_DEV_QUERYINTERFACE,
    SIM_GETCAPABILITIES, SIM_SETDATAFORMAT, SIM_ENUMOBJECTS,    SIM_SETPROPERTY,
    SIM_ACQUIRE,         SIM_UNACQUIRE,     SIM_GETDEVICESTATE, SIM_POLL};

// The array is taken by reference so that its length is deduced. The distribution includes both
// ends, hence N - 1; repeating an entry in a table raises its odds.
template <typename T, size_t N>
T pick(std::mt19937& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Both ends are included, and lo must not exceed hi, so callers check for empty lists before
// passing size - 1.
int uniform(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The roll is 0 to 99, so 0 percent never hits and 100 always does.
bool chance(std::mt19937& rng, int percent) {
    return uniform(rng, 0, 99) < percent;
}

// Mostly indices that name something, some just past the count or the
// capacity, and negatives.
int32_t pickIndex(std::mt19937& rng, const LibraryModel& m, int kind) {
    // One roll is split into bands: 70% an existing index, 12% count or count + 1, 6% around the
    // capacity, 12% an odd value. With a count of 0 the first band falls through to the second, so
    // 82% of draws give 0 or 1.
    int roll = uniform(rng, 0, 99);
    // Open and HostReentry steps can carry an unknown type, which must not index the model's
    // arrays; it is treated as an empty kind with a capacity of 8.
    int count = kind >= 0 && kind < kKinds ? m.count[kind] : 0;
    int capacity = kind >= 0 && kind < kKinds ? kCapacity[kind] : 8;
    if (roll < 70 && count > 0) return uniform(rng, 0, count - 1);
    if (roll < 82) return count + uniform(rng, 0, 1);
    if (roll < 88) return capacity + uniform(rng, -1, 1);
    static const int32_t kOdd[] = {-1, -2, INT32_MIN, INT32_MIN + 1, INT32_MAX, 0x10000, -8};
    return pick(rng, kOdd);
}

// An index whose device is open, when there is one.
int32_t pickOpenIndex(std::mt19937& rng, const LibraryModel& m, int kind) {
    // kind indexes the model's slots unchecked here, so it must be a real kind. The other 20% of
    // draws, and the case where nothing is open, fall back to pickIndex, which keeps closed and
    // invalid indices in play.
    if (chance(rng, 80)) {
        std::vector<int> open;
        for (int i = 0; i < m.count[kind]; ++i) {
            if (m.slot[kind][i] >= 0) open.push_back(i);
        }
        if (!open.empty()) return open[size_t(uniform(rng, 0, int(open.size()) - 1))];
    }
    return pickIndex(rng, m, kind);
}

int32_t pickType(std::mt19937& rng) {
    if (chance(rng, 92)) return uniform(rng, 0, 2);
    // 256 has a zero low byte and would pass for type 0 if the library narrowed the type to a
    // byte.
    static const int32_t kUnknown[] = {3, 5, 7, -1, 255, 256, INT32_MIN};
    return pick(rng, kUnknown);
}

// Mostly devices the library has open, else any.
int32_t pickDevice(std::mt19937& rng, const LibraryModel& m) {
    // With no devices the ordinal is arbitrary, as resolveDevice then yields -1; returning early
    // also avoids an empty range in the last draw.
    if (m.sim.devices.empty()) return 0;
    if (chance(rng, 60)) {
        std::vector<int> held;
        for (int k = 0; k < kKinds; ++k) {
            for (int s : m.slot[k]) {
                // A slot holds an index into the simulated objects, and the object in turn names
                // its device, so two lookups lead from slot to device ordinal.
                if (s >= 0) held.push_back(m.sim.objects[size_t(s)].device);
            }
        }
        if (!held.empty()) return held[size_t(uniform(rng, 0, int(held.size()) - 1))];
    }
    return uniform(rng, 0, int(m.sim.devices.size()) - 1);
}

int32_t nullMask(std::mt19937& rng, int buffers) {
    // At most one bit is set, so a generated call has no more than one null pointer. Bit i stands
    // for buffer i in makeBlocks.
    return chance(rng, 4) ? int32_t(1u << uniform(rng, 0, buffers - 1)) : 0;
}

const int32_t kStickButtons[] = {0, 1, 4, 12, 32, 128};
const int32_t kKeyCounts[] = {101, 104, 105, 128, 0};
// Sometimes more of a kind than the library keeps.
const int kJoystickPopulation[] = {0, 1, 1, 2, 3, 4, 6, 8, 9, 11};
// The repeats favour one device of a kind. As all three tables contain 0, an episode can also
// start with no devices, with odds of 1/10 * 1/7 * 1/7, or 1 in 490.
const int kKeyboardPopulation[] = {0, 1, 1, 1, 2, 2, 3};
const int kMousePopulation[] = {0, 1, 1, 1, 2, 2, 4};

// Fields a kind does not use stay 0: a keyboard gets a key count in c but no axes or povs.
Step addDevice(std::mt19937& rng, int kind) {
    Step s{Op::AddDevice};
    s.a = kind;
    switch (kind) {
        case SIM_JOYSTICK:
            s.b = uniform(rng, 0, 8);
            s.c = pick(rng, kStickButtons);
            s.d = uniform(rng, 0, 4);
            break;
        case SIM_KEYBOARD:
            s.c = pick(rng, kKeyCounts);
            break;
        default:
            s.b = uniform(rng, 2, 3);
            s.c = uniform(rng, 1, 8);
            break;
    }
    // Picks the name and axis objects, which newDevice works out later from this number.
    s.seed = uint32_t(rng());
    return s;
}

// Indexed by Op, so the order must be that of the enum. The array takes its size from its entries,
// so the compiler does not notice a missing name.
const char* const kOpNames[] = {
    "inputSystemSetup",      "getJoyInfo",        "getKeyInfo",
    "getMouseInfo",          "openDevice",        "closeObject",
    "closeAllDevice",        "host cleanup call", "getKeyboardState",
    "getMouseStateBothMode", "getJoystickState",  "getCursorPosition",
    "getMouseState",         "simAddDevice",      "simRemoveDevice",
    "simSetState",           "simLoseInput",      "simSetPollResult",
    "simFailCall",           "simClearFaults",    "simIgnoreEnumStop",
    "host result",           "SetRIZOModule",     "cursor",
    "host re-entry",
};

// Indexed by the SIM_ method constants. Because the size is given, a surplus entry fails to
// compile, but a missing one leaves a null pointer at the end that must not be printed.
const char* const kMethodNames[SIM_METHOD_COUNT] = {
    "DirectInputCreateA",
    "DI::QueryInterface",
    "DI::AddRef",
    "DI::Release",
    "CreateDevice",
    "EnumDevices",
    "GetDeviceStatus",
    "DI::RunControlPanel",
    "DI::Initialize",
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

}  // namespace

std::string hresultName(HRESULT hr) {
    static const struct {
        HRESULT hr;
        const char* name;
    } kNames[] = {
        {DI_OK, "DI_OK"},
        {DI_NOEFFECT, "DI_NOEFFECT"},
        {DI_POLLEDDEVICE, "DI_POLLEDDEVICE"},
        {DIERR_BETADIRECTINPUTVERSION, "DIERR_BETADIRECTINPUTVERSION"},
        {DIERR_INVALIDPARAM, "DIERR_INVALIDPARAM"},
        {DIERR_OLDDIRECTINPUTVERSION, "DIERR_OLDDIRECTINPUTVERSION"},
        {DIERR_OUTOFMEMORY, "DIERR_OUTOFMEMORY"},
        {DIERR_NOTINITIALIZED, "DIERR_NOTINITIALIZED"},
        {DIERR_INPUTLOST, "DIERR_INPUTLOST"},
        {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED"},
        {static_cast<HRESULT>(E_PENDING), "E_PENDING"},
        {DIERR_ACQUIRED, "DIERR_ACQUIRED"},
        {static_cast<HRESULT>(DIERR_NOTBUFFERED), "DIERR_NOTBUFFERED"},
        {DIERR_NOTFOUND, "DIERR_NOTFOUND"},
        {E_FAIL, "E_FAIL"},
        {DIERR_DEVICENOTREG, "DIERR_DEVICENOTREG"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {static_cast<HRESULT>(DIERR_UNPLUGGED), "DIERR_UNPLUGGED"},
    };
    // The first match wins, so if two names shared a value the earlier one would be printed.
    for (const auto& n : kNames) {
        if (n.hr == hr) return n.name;
    }
    std::ostringstream out;
    // Unnamed failures print as hex bits and other values in decimal: -1 becomes 0xffffffff, while
    // 3 stays 3.
    if (hr < 0) {
        out << "0x" << std::hex << uint32_t(hr);
    } else {
        out << hr;
    }
    return out.str();
}

// The sizes follow the order of the call's buffers, and bit i of the null mask refers to that same
// order. Steps without buffers yield an empty Blocks, so their c, which may mean something else,
// is not read as a mask.
Blocks makeBlocks(const Step& step) {
    std::vector<size_t> sizes;
    switch (step.op) {
        case Op::JoyInfo:
            sizes = {4, 4, 4, kProductNameSize};
            break;
        case Op::KeyInfo:
            sizes = {4, kProductNameSize};
            break;
        case Op::MouseInfo:
            sizes = {4, 4, kProductNameSize};
            break;
        case Op::ReadKeyboard:
            sizes = {kKeyCount};
            break;
        case Op::ReadMouse:
            sizes = {12, 4};
            break;
        case Op::ReadJoystick:
            sizes = {32, 32, 16, 96};
            break;
        case Op::Cursor:
            sizes = {4, 4};
            break;
        default:
            break;
    }
    Blocks b;
    Derive fill(step.seed);
    // A keyboard array is usually zero-filled by its caller, sometimes not.
    uint32_t style = step.op == Op::ReadKeyboard ? fill.below(3) : 2;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // A 4-byte buffer becomes 36 bytes: guards at 0 to 15 and 20 to 35, with the payload at 16
        // to 19.
        std::vector<uint8_t> block(sizes[i] + 2 * Blocks::kGuard, kGuardByte);
        for (size_t j = 0; j < sizes[i]; ++j) {
            // Drawn even when the style is all zeros and discards it. Style 1 keeps just the
            // lowest bit, giving 0 or 1; style 2 uses the whole byte.
            uint32_t r = fill.next();
            block[Blocks::kGuard + j] = style == 0 ? 0 : style == 1 ? uint8_t(r & 1) : uint8_t(r);
        }
        b.blocks.push_back(std::move(block));
        // A null buffer is still allocated and filled, so later blocks get the same bytes with or
        // without the mask. A mask of 4 makes the third buffer null.
        b.null.push_back(((uint32_t(step.c) >> i) & 1) != 0);
    }
    return b;
}

// Works from the step alone, so describe can call it again and report the very device that was
// attached.
NewDevice newDevice(const Step& step) {
    Derive d(step.seed);
    NewDevice added;
    // Names around the 80-byte entry size, and up to the simulation's limit.
    uint32_t roll = d.below(100);
    // 5% of names are empty, 60% have 1 to 20 characters, 20% have 70 to 90 and 15% have 200 to
    // 259.
    size_t length = roll < 5    ? 0
                    : roll < 65 ? 1 + d.below(20)
                    : roll < 85 ? 70 + d.below(21)
                                : 200 + d.below(60);
    // Characters run from 0x20 to 0x7E, printable ASCII, so a name never contains a terminator
    // that would cut it short.
    for (size_t i = 0; i < length; ++i) added.name.push_back(char(0x20 + d.below(0x5F)));
    // The roll is made for joysticks alone because && stops early. About 30% of them get their own
    // axis list.
    added.customAxes = step.a == SIM_JOYSTICK && d.below(100) < 30;
    if (added.customAxes) {
        // Zero is possible, so a device can ask for custom axes and have none; that differs from
        // customAxes being false.
        uint32_t n = d.below(7);
        for (uint32_t i = 0; i < n; ++i) {
            DWORD type = d.below(2) ? DIDFT_ABSAXIS : DIDFT_RELAXIS;
            // Instances are drawn independently from 0 to 7, so two axes may share a number.
            added.axisTypes.push_back(type | DIDFT_MAKEINSTANCE(d.below(8)));
        }
    }
    return added;
}

// kind must be a valid kind, as it selects the record size unchecked. The device's kind is passed
// in because a SetState step does not hold it.
std::vector<uint8_t> stateBytes(const Step& step, int kind) {
    Derive d(step.seed);
    std::vector<uint8_t> state(static_cast<size_t>(kStateSize[kind]));
    // A keyboard byte uses two draws and other bytes one. For r ending in 0x35, a key that is down
    // becomes 0xB5 and one that is up stays 0x35, so code testing for nonzero instead of the high
    // bit gives a different answer.
    for (uint8_t& byte : state) {
        uint32_t r = d.next();
        // Keys and buttons: mostly up, some down, some with only low bits set.
        byte = kind == SIM_KEYBOARD ? uint8_t(d.below(100) < 15 ? 0x80 | (r & 0x7F) : r & 0x7F)
                                    : uint8_t(r);
    }
    if (kind == SIM_JOYSTICK) {
        for (int j = 0; j < 4; ++j) {
            // All bits set is how DirectInput reports a centred POV hat, a value that random bytes
            // would hardly ever form. Each of the four hats gets it half the time; the others keep
            // their random bytes.
            if (d.below(2)) memset(&state[offsetof(DIJOYSTATE2, rgdwPOV) + 4 * size_t(j)], 0xFF, 4);
        }
    }
    return state;
}

// The model steers the draw but is not changed here, so it must already reflect the earlier steps
// for the chosen indices to be useful.
Step generateStep(std::mt19937& rng, const LibraryModel& m) {
    static const struct {
        Op op;
        int weight;
    } kWeights[] = {
        {Op::Setup, 35},       {Op::JoyInfo, 35},      {Op::KeyInfo, 25},
        {Op::MouseInfo, 25},   {Op::Open, 150},        {Op::Close, 60},
        {Op::CloseAll, 12},    {Op::HostCleanup, 8},   {Op::ReadKeyboard, 80},
        {Op::ReadMouse, 80},   {Op::ReadJoystick, 90}, {Op::Cursor, 25},
        {Op::MouseState, 4},   {Op::AddDevice, 10},    {Op::RemoveDevice, 8},
        {Op::SetState, 60},    {Op::LoseInput, 25},    {Op::SetPollResult, 15},
        {Op::FailCall, 100},   {Op::ClearFaults, 15},  {Op::IgnoreEnumStop, 5},
        {Op::HostResult, 15},  {Op::HandOver, 8},      {Op::SetCursor, 20},
        {Op::HostReentry, 10},
    };
    // Summed at run time, so weights can be edited freely. They now add up to 920, which makes
    // Open about 16% of steps.
    int total = 0;
    for (const auto& w : kWeights) total += w.weight;
    int roll = uniform(rng, 0, total - 1);
    Op op = kWeights[0].op;
    // Subtracts weights until the roll fits. A roll of 100 leaves 65 after Setup, 30 after JoyInfo
    // and 5 after KeyInfo, and so selects MouseInfo.
    for (const auto& w : kWeights) {
        if (roll < w.weight) {
            op = w.op;
            break;
        }
        roll -= w.weight;
    }
    Step s{op};
    // Drawn before the switch for each op, whether it uses a seed or not. AddDevice drops this one
    // and draws its own.
    s.seed = uint32_t(rng());
    switch (op) {
        case Op::JoyInfo:
            s.a = pickIndex(rng, m, SIM_JOYSTICK);
            s.c = nullMask(rng, 4);
            break;
        case Op::KeyInfo:
            s.a = pickIndex(rng, m, SIM_KEYBOARD);
            s.c = nullMask(rng, 2);
            break;
        case Op::MouseInfo:
            s.a = pickIndex(rng, m, SIM_MOUSE);
            s.c = nullMask(rng, 3);
            break;
        case Op::Open:
        case Op::Close:
            s.a = pickType(rng);
            // Closing aims at open slots, but an unknown type has to go to pickIndex, since
            // pickOpenIndex would read outside the slot table.
            s.b = op == Op::Close && s.a >= 0 && s.a < kKinds ? pickOpenIndex(rng, m, s.a)
                                                              : pickIndex(rng, m, s.a);
            break;
        case Op::ReadKeyboard:
            s.a = pickOpenIndex(rng, m, SIM_KEYBOARD);
            s.c = nullMask(rng, 1);
            break;
        case Op::ReadMouse: {
            // Only the lowest byte of the mode counts.
            static const int32_t kModes[] = {0, 1, 1, 2, 257, 256, -255, 0x7FFFFF01, -1};
            // In the low byte, 257, -255 and 0x7FFFFF01 all equal 1, 256 equals 0 and -1 equals
            // 255, so comparing the full integer would give other results.
            s.a = pick(rng, kModes);
            s.b = pickOpenIndex(rng, m, SIM_MOUSE);
            s.c = nullMask(rng, 2);
            break;
        }
        case Op::ReadJoystick:
            s.a = pickOpenIndex(rng, m, SIM_JOYSTICK);
            s.c = nullMask(rng, 4);
            break;
        case Op::Cursor:
            s.c = nullMask(rng, 2);
            break;
        case Op::AddDevice:
            return addDevice(rng, uniform(rng, 0, 2));
        case Op::RemoveDevice:
        case Op::SetState:
        case Op::LoseInput:
            // The ordinal fits the devices known now; if shrinking removes some AddDevice steps,
            // resolveDevice wraps it onto those left.
            s.a = pickDevice(rng, m);
            break;
        case Op::SetPollResult:
            s.a = pickDevice(rng, m);
            s.d = pick(rng, kPollResults);
            break;
        case Op::FailCall: {
            s.a = pick(rng, kFaultMethods);
            int target = uniform(rng, 0, 9);
            // 20% of faults match any target, 20% the DirectInput object and 60% one device.
            s.b = target < 2 ? SIM_ANY : target < 4 ? SIM_DIRECTINPUT : pickDevice(rng, m);
            // Mostly the next matching call fails; a count of 2 to 4 lets earlier ones through, so
            // the failure can land midway through an operation.
            s.c = chance(rng, 70) ? 1 : uniform(rng, 2, 4);
            s.d = pick(rng, kFailures);
            break;
        }
        case Op::IgnoreEnumStop:
            s.a = chance(rng, 50);
            break;
        case Op::HostResult:
            s.d = pick(rng, kHostResults);
            break;
        case Op::HandOver:
            s.a = uniform(rng, 0, 1);
            break;
        case Op::SetCursor:
            s.a = chance(rng, 75);
            // The position is drawn even when the cursor is unavailable, where describe leaves it
            // out.
            s.b = uniform(rng, -5000, 5000);
            s.c = uniform(rng, -5000, 5000);
            break;
        case Op::HostReentry:
            s.a = chance(rng, 50) ? 2 : 0;
            // kHostActions is one past the last action, hence the - 1. kActNone has its own 30%
            // share, so a setting made earlier is regularly switched off.
            s.b = chance(rng, 30) ? kActNone : uniform(rng, kActProcedure, kHostActions - 1);
            s.c = pickType(rng);
            // Must follow the draw of c, as the index is chosen for that type; pickIndex copes
            // with an unknown one.
            s.d = pickIndex(rng, m, s.c);
            break;
        default:
            break;
    }
    return s;
}

std::vector<Step> generatePopulation(std::mt19937& rng) {
    int joysticks = pick(rng, kJoystickPopulation);
    int keyboards = pick(rng, kKeyboardPopulation);
    int mice = pick(rng, kMousePopulation);
    std::vector<int> kinds;
    kinds.insert(kinds.end(), size_t(joysticks), SIM_JOYSTICK);
    kinds.insert(kinds.end(), size_t(keyboards), SIM_KEYBOARD);
    kinds.insert(kinds.end(), size_t(mice), SIM_MOUSE);
    // Mixes the kinds so that device ordinals do not run joysticks first, then keyboards, then
    // mice.
    std::shuffle(kinds.begin(), kinds.end(), rng);
    std::vector<Step> steps;
    for (int kind : kinds) steps.push_back(addDevice(rng, kind));
    // Gives the cursor a known position before the first random step.
    Step cursor{Op::SetCursor};
    cursor.a = 1;
    cursor.b = uniform(rng, -5000, 5000);
    cursor.c = uniform(rng, -5000, 5000);
    steps.push_back(cursor);
    return steps;
}

// The order matters: host behaviour and faults are reset before closing, so that leftover faults
// do not disturb closeAllDevice. The fields left at 0 mean no action and a host result of 0.
std::vector<Step> teardownSteps() {
    Step reentry{Op::HostReentry};
    Step result{Op::HostResult};
    Step clear{Op::ClearFaults};
    Step closeAll{Op::CloseAll};
    Step close{Op::Close};
    // 5 is outside the three kinds, so the episode ends with a close of an unknown type.
    close.a = 5;
    return {reentry, result, clear, closeAll, close};
}

// Prints the inputs needed to tell two steps apart, leaving out a null mask of 0. Names are looked
// up unchecked, so the step must hold values in the ranges generateStep produces.
std::string describe(const Step& s) {
    std::ostringstream out;
    out << kOpNames[int(s.op)] << "(";
    switch (s.op) {
        case Op::JoyInfo:
        case Op::KeyInfo:
        case Op::MouseInfo:
        case Op::ReadKeyboard:
        case Op::ReadJoystick:
            out << s.a << (s.c ? ", null mask " + std::to_string(s.c) : "") << ", fill " << s.seed;
            break;
        case Op::ReadMouse:
            out << "mode " << s.a << ", " << s.b
                << (s.c ? ", null mask " + std::to_string(s.c) : "") << ", fill " << s.seed;
            break;
        case Op::Cursor:
            out << (s.c ? "null mask " + std::to_string(s.c) + ", " : "") << "fill " << s.seed;
            break;
        case Op::Open:
        case Op::Close:
            out << s.a << ", " << s.b;
            break;
        case Op::HostCleanup:
            out << "data " << s.seed;
            break;
        case Op::AddDevice: {
            // Derived again from the seed, as the step stores neither the name length nor the axis
            // list.
            NewDevice added = newDevice(s);
            static const char* const kKindNames[] = {"joystick", "keyboard", "mouse"};
            out << kKindNames[s.a] << ", name of " << added.name.size() << " chars, axes " << s.b
                << ", buttons " << s.c << ", povs " << s.d;
            if (added.customAxes) out << ", " << added.axisTypes.size() << " axis objects";
            out << ", seed " << s.seed;
            break;
        }
        case Op::RemoveDevice:
        case Op::LoseInput:
            out << "device " << s.a;
            break;
        case Op::SetState:
            out << "device " << s.a << ", seed " << s.seed;
            break;
        case Op::SetPollResult:
            out << "device " << s.a << ", " << hresultName(s.d);
            break;
        case Op::FailCall:
            out << kMethodNames[s.a] << ", "
                << (s.b == SIM_ANY           ? std::string("any")
                    : s.b == SIM_DIRECTINPUT ? "DirectInput"
                                             : "device " + std::to_string(s.b))
                << ", nth " << s.c << ", " << hresultName(s.d);
            break;
        case Op::IgnoreEnumStop:
        case Op::HandOver:
            out << s.a;
            break;
        case Op::HostResult:
            out << s.d;
            break;
        case Op::HostReentry: {
            static const char* const kActions[] = {"nothing",          "run the procedure",
                                                   "inputSystemSetup", "openDevice",
                                                   "closeObject",      "closeAllDevice"};
            out << (s.a == 2 ? "registration" : "withdrawal") << ": " << kActions[s.b];
            // The type and index matter just to the open and close actions, although generateStep
            // fills them in for the others too.
            if (s.b == kActOpen || s.b == kActClose) out << " " << s.c << ", " << s.d;
            break;
        }
        case Op::SetCursor:
            if (s.a) {
                out << s.b << ", " << s.c;
            } else {
                out << "unavailable";
            }
            break;
        default:
            break;
    }
    out << ")";
    return out.str();
}

std::string methodName(int method) {
    // Accepts any number, giving "?" for one outside the table.
    return method >= 0 && method < SIM_METHOD_COUNT ? kMethodNames[method] : "?";
}

}  // namespace model
