/*
 * Runs a list of steps on the loaded voveved.dll and on the model side by side, and reports the
 * first step after which the two differ. RealSide and ModelSide offer the same methods, so the
 * template apply() drives either one. Runner::run applies a step to the library first and the
 * model second, then compareStep checks what both left behind and clears the logs for the next
 * step. generateEpisode makes such lists by running the model alone, and shrink cuts a failing
 * list down by running shorter candidates. The fake cursor is a global and the simulation is
 * reached through free functions, so one run must end before the next begins.
 */
#include "model/runner.h"

#include <string.h>

#include <chrono>
#include <sstream>

#include "support/import_patch.h"
#include "support/voveved_library.h"

namespace model {

namespace {

// The cursor the patched GetCursorPos of the loaded library reports.
struct FakeCursor {
    // When FALSE, the fake fails and leaves the caller's POINT as it was.
    BOOL available = TRUE;
    LONG x = 0, y = 0;
    // Counts failed queries too. compareStep checks it against the model and sets both counters
    // back to 0 after each step.
    int queries = 0;
} gCursor;

BOOL WINAPI fakeGetCursorPos(POINT* point) {
    ++gCursor.queries;
    if (!gCursor.available) return FALSE;
    point->x = gCursor.x;
    point->y = gCursor.y;
    return TRUE;
}

// The mode travels in a whole argument slot; only its lowest byte counts.
typedef InputStatus(__cdecl* MouseReadFullMode)(int32_t mode, int32_t index, int32_t* position,
                                                uint8_t* buttons);

class RealSide {
public:
    explicit RealSide(std::unique_ptr<HostStandIn>* hosts) : hosts_(hosts) {}

    // Starts a run from a clean state and returns an empty string on success, otherwise the
    // reason. The simulation, hosts and cursor are reset before the load, so nothing left over
    // from an earlier run reaches the fresh library.
    std::string begin() {
        simReset();
        for (int h = 0; h < 2; ++h) hosts_[h]->reset();
        reentry_ = HostReentry{};
        reentryResults.clear();
        gCursor = FakeCursor{};
        if (!lib.load()) return "voveved.dll did not load";
        // Patched before the first export is called, so no query can reach the real cursor, whose
        // position would differ from the model's.
        if (patchImport(lib.module, "user32.dll", "GetCursorPos",
                        reinterpret_cast<void*>(&fakeGetCursorPos)) == nullptr) {
            return "voveved.dll imports no GetCursorPos";
        }
        // A module handle is the address the image is mapped at, so the headers can be read from
        // it directly: e_lfanew is the offset of the NT headers, and SizeOfImage gives the extent.
        // takeHostCalls uses this range to tell whether a procedure lies inside the library.
        auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
            reinterpret_cast<const BYTE*>(lib.module) +
            reinterpret_cast<const IMAGE_DOS_HEADER*>(lib.module)->e_lfanew);
        imageBegin_ = reinterpret_cast<uintptr_t>(lib.module);
        imageEnd_ = imageBegin_ + nt->OptionalHeader.SizeOfImage;
        // The model starts with host 0 as well, so both sides agree before any HandOver step.
        lib.SetRIZOModule(reinterpret_cast<VovevedModule>(hosts_[0]->module()));
        return "";
    }
    std::string end() { return lib.unload() ? "" : "the library stayed loaded"; }

    int32_t inputSystemSetup() { return lib.inputSystemSetup(); }
    int32_t getJoyInfo(int32_t i, int32_t* a, int32_t* b, int32_t* p, char* n) {
        return lib.getJoyInfo(i, a, b, p, n);
    }
    int32_t getKeyInfo(int32_t i, int32_t* k, char* n) { return lib.getKeyInfo(i, k, n); }
    int32_t getMouseInfo(int32_t i, int32_t* a, int32_t* b, char* n) {
        return lib.getMouseInfo(i, a, b, n);
    }
    int32_t openDevice(int32_t t, int32_t i) { return lib.openDevice(t, i); }
    int32_t closeObject(int32_t t, int32_t i) { return lib.closeObject(t, i); }
    int32_t closeAllDevice() { return lib.closeAllDevice(); }
    int32_t getKeyboardState(int32_t i, uint8_t* k) { return lib.getKeyboardState(i, k); }
    int32_t getMouseStateBothMode(int32_t mode, int32_t i, int32_t* p, uint8_t* b) {
        // Calls through the full-width signature so that the upper bits of a step's mode reach the
        // library: 0x101 is passed whole, though its lowest byte is 1.
        return reinterpret_cast<MouseReadFullMode>(lib.getMouseStateBothMode)(mode, i, p, b);
    }
    int32_t getMouseState() { return lib.getMouseState(); }
    int32_t getCursorPosition(int32_t* x, int32_t* y) { return lib.getCursorPosition(x, y); }
    int32_t getJoystickState(int32_t i, int32_t* a, uint8_t* b, int32_t* p, int32_t* e) {
        return lib.getJoystickState(i, a, b, p, e);
    }
    int32_t hostCleanup(void* data) { return procedure_ ? procedure_(data) : INT32_MIN; }

    int addDevice(int kind, const std::string& name, DWORD axes, DWORD buttons, DWORD povs) {
        return simAddDevice(kind, name.c_str(), nullptr, axes, buttons, povs);
    }
    void setAxisObjects(int id, const std::vector<DWORD>& types) {
        simSetAxisObjects(id, types.data(), int(types.size()));
    }
    void removeDevice(int id) { simRemoveDevice(id); }
    void setState(int id, const std::vector<uint8_t>& state) {
        simSetState(id, state.data(), int(state.size()));
    }
    void loseInput(int id) { simLoseInput(id); }
    void setPollResult(int id, HRESULT hr) { simSetPollResult(id, hr); }
    void failCall(int method, int target, int nth, HRESULT hr) {
        simFailCall(method, target, nth, hr);
    }
    void clearFaults() { simClearFaults(); }
    void ignoreEnumStop(bool on) { simIgnoreEnumStop(on); }
    void handOver(int host) {
        lib.SetRIZOModule(reinterpret_cast<VovevedModule>(hosts_[host]->module()));
    }
    void setHostResult(int32_t result) {
        hostResult_ = result;
        for (int h = 0; h < 2; ++h) hosts_[h]->setResult(result);
    }
    void setReentry(const HostReentry& r) {
        reentry_ = r;
        armReentry();
    }
    void setCursor(bool ok, LONG x, LONG y) {
        gCursor.available = ok;
        gCursor.x = x;
        gCursor.y = y;
    }

    // What the host stand-ins received since the last call, checked for
    // what every call must carry; the stand-ins are cleared.
    std::string takeHostCalls(std::vector<LibraryModel::HostCallRecord>* calls) {
        // Holds one problem at most; a later one replaces an earlier one.
        std::string problem;
        // Calls are listed by host, all of host 0's before host 1's, and not by time across the
        // two.
        for (int h = 0; h < 2; ++h) {
            for (const HostCall& call : hosts_[h]->calls()) {
                calls->push_back({h, call.mode});
                auto address = reinterpret_cast<uintptr_t>(call.procedure);
                // The first procedure passed with mode 2 becomes the reference, and from then on a
                // call with a different one is a problem. Until then only the image range is
                // checked.
                if (call.mode == 2 && procedure_ == nullptr) procedure_ = call.procedure;
                if (address < imageBegin_ || address >= imageEnd_ ||
                    (procedure_ && call.procedure != procedure_)) {
                    problem = "host call with a procedure that is not the library's cleanup";
                } else if (call.data != nullptr) {
                    problem = "host call with data";
                } else if (call.thread != GetCurrentThreadId()) {
                    problem = "host call from another thread";
                }
            }
            // Clearing here makes the next step see only its own calls. The result and the
            // re-entry belong to the whole run, so they are set again after the reset.
            hosts_[h]->reset();
            hosts_[h]->setResult(hostResult_);
        }
        armReentry();
        return problem;
    }

    VovevedLibrary lib;
    std::vector<int32_t> reentryResults;

private:
    void armReentry() {
        for (int h = 0; h < 2; ++h) {
            hosts_[h]->setReentry(reentry_.mode,
                                  reentry_.action == kActNone ? nullptr : &RealSide::reenter, this);
        }
    }
    // Runs inside a host call and goes back into the library, as a host might. The answer is
    // recorded after the call returns, so with nested calls the inner one is listed first, the
    // order the model uses too.
    static void __cdecl reenter(VovevedCleanupProc procedure, int32_t, void* context) {
        auto* self = static_cast<RealSide*>(context);
        const HostReentry& r = self->reentry_;
        // Stays 0 for an action without a case below.
        int32_t result = 0;
        switch (r.action) {
            case kActProcedure:
                result = procedure(nullptr);
                break;
            case kActSetup:
                result = self->lib.inputSystemSetup();
                break;
            case kActOpen:
                result = self->lib.openDevice(r.type, r.index);
                break;
            case kActClose:
                result = self->lib.closeObject(r.type, r.index);
                break;
            case kActCloseAll:
                result = self->lib.closeAllDevice();
                break;
        }
        self->reentryResults.push_back(result);
    }

    std::unique_ptr<HostStandIn>* hosts_;
    HostReentry reentry_;
    // Null at the start of each run, because a reloaded library may sit at another address and the
    // old pointer would be stale.
    VovevedCleanupProc procedure_ = nullptr;
    int32_t hostResult_ = 0;
    // Half-open range: imageEnd_ is the first address past the image.
    uintptr_t imageBegin_ = 0, imageEnd_ = 0;
};

// The same set of methods as RealSide, forwarded to the model. Device, fault and enumeration
// controls go to its SimModel, while host and cursor controls go to the LibraryModel itself.
class ModelSide {
public:
    int32_t inputSystemSetup() { return m.inputSystemSetup(); }
    int32_t getJoyInfo(int32_t i, int32_t* a, int32_t* b, int32_t* p, char* n) {
        return m.getJoyInfo(i, a, b, p, n);
    }
    int32_t getKeyInfo(int32_t i, int32_t* k, char* n) { return m.getKeyInfo(i, k, n); }
    int32_t getMouseInfo(int32_t i, int32_t* a, int32_t* b, char* n) {
        return m.getMouseInfo(i, a, b, n);
    }
    int32_t openDevice(int32_t t, int32_t i) { return m.openDevice(t, i); }
    int32_t closeObject(int32_t t, int32_t i) { return m.closeObject(t, i); }
    int32_t closeAllDevice() { return m.closeAllDevice(); }
    int32_t getKeyboardState(int32_t i, uint8_t* k) { return m.getKeyboardState(i, k); }
    int32_t getMouseStateBothMode(int32_t mode, int32_t i, int32_t* p, uint8_t* b) {
        return m.getMouseStateBothMode(mode, i, p, b);
    }
    int32_t getMouseState() { return m.getMouseState(); }
    int32_t getCursorPosition(int32_t* x, int32_t* y) { return m.getCursorPosition(x, y); }
    int32_t getJoystickState(int32_t i, int32_t* a, uint8_t* b, int32_t* p, int32_t* e) {
        return m.getJoystickState(i, a, b, p, e);
    }
    // The data pointer is dropped, so the model's answer can't depend on it.
    int32_t hostCleanup(void*) { return m.hostCleanup(); }

    int addDevice(int kind, const std::string& name, DWORD axes, DWORD buttons, DWORD povs) {
        return m.sim.addDevice(kind, name, axes, buttons, povs);
    }
    void setAxisObjects(int id, const std::vector<DWORD>& types) {
        m.sim.setAxisObjects(id, types);
    }
    void removeDevice(int id) { m.sim.removeDevice(id); }
    void setState(int id, const std::vector<uint8_t>& state) { m.sim.setState(id, state.data()); }
    void loseInput(int id) { m.sim.loseInput(id); }
    void setPollResult(int id, HRESULT hr) { m.sim.setPollResult(id, hr); }
    void failCall(int method, int target, int nth, HRESULT hr) {
        m.sim.failCall(method, target, nth, hr);
    }
    void clearFaults() { m.sim.clearFaults(); }
    void ignoreEnumStop(bool on) { m.sim.ignoreEnumStop(on); }
    void handOver(int host) { m.handOver(host); }
    void setHostResult(int32_t result) { m.setHostResult(result); }
    void setReentry(const HostReentry& r) { m.setReentry(r); }
    void setCursor(bool ok, LONG x, LONG y) { m.setCursor(ok, x, y); }

    LibraryModel m;
};

// Whether the step does anything where the model stands: a cleanup call
// needs a procedure handed to a host, device steps need a device.
bool applicable(const Step& s, const LibraryModel& m) {
    // Inapplicable steps are skipped and not treated as errors. Shrinking relies on this: it may
    // drop an AddDevice and keep a later SetState, which then finds an empty device list.
    switch (s.op) {
        case Op::HostCleanup:
            return m.registered;
        case Op::RemoveDevice:
        case Op::SetState:
        case Op::LoseInput:
        case Op::SetPollResult:
            return !m.sim.devices.empty();
        case Op::FailCall:
            // A negative target is passed on as it is and needs no device; other values are
            // resolved to one.
            return s.b < 0 || !m.sim.devices.empty();
        default:
            return true;
    }
}

// One step on one side; devices are resolved against the model's list,
// which both sides share. AddDevice answers the new id.
template <class Side>
int32_t apply(Side& side, const Step& s, Blocks& b, const LibraryModel& m) {
    // Taken before the switch, while the step hasn't changed the model yet. As the library side is
    // applied first, both sides see the same count and resolve to the same device.
    const int devices = int(m.sim.devices.size());
    const int device = resolveDevice(s.a, devices);
    switch (s.op) {
        case Op::Setup:
            return side.inputSystemSetup();
        case Op::JoyInfo:
            return side.getJoyInfo(s.a, b.at<int32_t>(0), b.at<int32_t>(1), b.at<int32_t>(2),
                                   b.at<char>(3));
        case Op::KeyInfo:
            return side.getKeyInfo(s.a, b.at<int32_t>(0), b.at<char>(1));
        case Op::MouseInfo:
            return side.getMouseInfo(s.a, b.at<int32_t>(0), b.at<int32_t>(1), b.at<char>(2));
        case Op::Open:
            return side.openDevice(s.a, s.b);
        case Op::Close:
            return side.closeObject(s.a, s.b);
        case Op::CloseAll:
            return side.closeAllDevice();
        case Op::HostCleanup:
            // An arbitrary pointer value made from the seed. The model ignores it, so a library
            // that let it affect the result would differ.
            return side.hostCleanup(reinterpret_cast<void*>(uintptr_t(s.seed)));
        case Op::ReadKeyboard:
            return side.getKeyboardState(s.a, b.at<uint8_t>(0));
        case Op::ReadMouse:
            return side.getMouseStateBothMode(s.a, s.b, b.at<int32_t>(0), b.at<uint8_t>(1));
        case Op::ReadJoystick:
            return side.getJoystickState(s.a, b.at<int32_t>(0), b.at<uint8_t>(1), b.at<int32_t>(2),
                                         b.at<int32_t>(3));
        case Op::Cursor:
            return side.getCursorPosition(b.at<int32_t>(0), b.at<int32_t>(1));
        case Op::MouseState:
            return side.getMouseState();
        case Op::AddDevice: {
            NewDevice added = newDevice(s);
            // The id is returned as the step's result, so compareStep also checks that both sides
            // number their devices alike.
            int id = side.addDevice(s.a, added.name, DWORD(s.b), DWORD(s.c), DWORD(s.d));
            if (added.customAxes) side.setAxisObjects(id, added.axisTypes);
            return id;
        }
        case Op::RemoveDevice:
            side.removeDevice(device);
            return 0;
        case Op::SetState:
            side.setState(device, stateBytes(s, m.sim.devices[size_t(device)].kind));
            return 0;
        case Op::LoseInput:
            side.loseInput(device);
            return 0;
        case Op::SetPollResult:
            side.setPollResult(device, s.d);
            return 0;
        case Op::FailCall:
            // Only a target of 0 or more is resolved to a device index; a negative one must reach
            // the simulation unchanged.
            side.failCall(s.a, s.b < 0 ? s.b : resolveDevice(s.b, devices), s.c, s.d);
            return 0;
        case Op::ClearFaults:
            side.clearFaults();
            return 0;
        case Op::IgnoreEnumStop:
            side.ignoreEnumStop(s.a != 0);
            return 0;
        case Op::HostResult:
            side.setHostResult(s.d);
            return 0;
        case Op::HandOver:
            side.handOver(s.a & 1);
            return 0;
        case Op::SetCursor:
            side.setCursor(s.a != 0, s.b, s.c);
            return 0;
        case Op::HostReentry:
            // The order is that of HostReentry's fields: mode, action, type, index.
            side.setReentry({s.a, s.b, s.c, s.d});
            return 0;
    }
    return 0;
}

std::string describeCall(const SimCall& c) {
    std::ostringstream out;
    out << methodName(c.method) << " on ";
    if (c.target == SIM_DIRECTINPUT) {
        out << "DirectInput";
    } else {
        out << "device " << c.target << (c.face == SIM_FACE_DEVICE2 ? " (Device2)" : "");
    }
    if (c.arg != 0) out << " arg 0x" << std::hex << c.arg << std::dec;
    // Release answers a reference count and not an HRESULT, so it is printed as a plain number.
    out << " -> "
        << (c.method == SIM_DEV_RELEASE || c.method == SIM_DI_RELEASE ? std::to_string(c.result)
                                                                      : hresultName(c.result));
    return out.str();
}

bool sameCall(const SimCall& a, const SimCall& b) {
    return a.method == b.method && a.target == b.target && a.face == b.face &&
           a.result == b.result && a.arg == b.arg;
}

// Describes the first differing byte, or returns an empty string. Guard bytes around the buffers
// are compared too, which reveals writes outside them. Both arguments come from one makeBlocks
// call, so their counts and sizes match.
std::string compareBlocks(const Blocks& want, const Blocks& got) {
    for (size_t i = 0; i < want.blocks.size(); ++i) {
        const std::vector<uint8_t>& w = want.blocks[i];
        const std::vector<uint8_t>& g = got.blocks[i];
        for (size_t j = 0; j < w.size(); ++j) {
            if (w[j] == g[j]) continue;
            std::ostringstream out;
            // Offsets count from the start of the buffer proper. The last byte of the leading
            // guard is -1, and for an 8-byte buffer the first byte of the trailing guard is 8;
            // both are marked as outside.
            long offset = long(j) - long(Blocks::kGuard);
            out << "output " << i << " byte " << offset
                << (offset < 0 || j >= w.size() - Blocks::kGuard ? " (outside the buffer)" : "")
                << " is 0x" << std::hex << int(g[j]) << ", expected 0x" << int(w[j]);
            return out.str();
        }
    }
    return "";
}

// Everything the step left behind, against the model.
std::string compareStep(int32_t want, int32_t got, const Blocks& wantBlocks,
                        const Blocks& gotBlocks, LibraryModel& m, RealSide& real) {
    // Each finding ends in "; ", and run() cuts the last two characters off, so a new check must
    // keep that ending. An empty result means the two sides agree.
    std::ostringstream out;
    if (got != want) out << "returned " << got << ", expected " << want << "; ";
    std::string blocks = compareBlocks(wantBlocks, gotBlocks);
    if (!blocks.empty()) out << blocks << "; ";

    std::vector<SimCall> log(static_cast<size_t>(simLogLength()));
    for (size_t i = 0; i < log.size(); ++i) simLogEntry(int(i), &log[i]);
    // Goes up to the longer of the two logs, so missing and surplus calls are both found. Only the
    // first mismatch is reported, since one wrong call tends to shift those after it.
    for (size_t i = 0; i < log.size() || i < m.sim.log.size(); ++i) {
        if (i < log.size() && i < m.sim.log.size() && sameCall(log[i], m.sim.log[i])) continue;
        out << "DirectInput call " << i << " was "
            << (i < log.size() ? describeCall(log[i]) : std::string("not made")) << ", expected "
            << (i < m.sim.log.size() ? describeCall(m.sim.log[i]) : std::string("none")) << "; ";
        break;
    }
    // Both logs are emptied together so that the next step's calls are compared from index 0 on
    // each side.
    simClearLog();
    m.sim.log.clear();

    std::vector<LibraryModel::HostCallRecord> calls;
    std::string hostProblem = real.takeHostCalls(&calls);
    if (!hostProblem.empty()) out << hostProblem << "; ";
    bool sameHostCalls = calls.size() == m.hostCalls.size();
    for (size_t i = 0; sameHostCalls && i < calls.size(); ++i) {
        sameHostCalls =
            calls[i].host == m.hostCalls[i].host && calls[i].mode == m.hostCalls[i].mode;
    }
    if (!sameHostCalls) {
        auto list = [](const std::vector<LibraryModel::HostCallRecord>& c) {
            std::ostringstream l;
            for (const auto& r : c) l << " " << (r.host ? "host_b" : "host_a") << ":" << r.mode;
            return c.empty() ? std::string(" none") : l.str();
        };
        out << "host calls" << list(calls) << ", expected" << list(m.hostCalls) << "; ";
    }
    m.hostCalls.clear();
    if (real.reentryResults != m.reentryResults) {
        auto list = [](const std::vector<int32_t>& r) {
            std::ostringstream l;
            for (int32_t v : r) l << " " << v;
            return r.empty() ? std::string(" none") : l.str();
        };
        out << "calls made inside host calls answered" << list(real.reentryResults) << ", expected"
            << list(m.reentryResults) << "; ";
    }
    real.reentryResults.clear();
    m.reentryResults.clear();

    if (gCursor.queries != m.cursorQueries) {
        out << "cursor asked " << gCursor.queries << " times, expected " << m.cursorQueries << "; ";
    }
    gCursor.queries = m.cursorQueries = 0;

    // The simulation holds exactly what the library's slots say it holds.
    for (size_t id = 0; id < m.sim.devices.size(); ++id) {
        // Each slot open on a device accounts for one reference, so a device open in two slots
        // must hold two.
        int refs = simDeviceRefs(int(id));
        if (refs != m.openSlotsOf(int(id))) {
            out << "device " << id << " holds " << refs << " references, open in "
                << m.openSlotsOf(int(id)) << " slots; ";
        }
    }
    int inputs = simDirectInputObjects();
    // The model's input is an index or -1, so at most one DirectInput object is expected to be
    // live.
    if (inputs != (m.input >= 0 ? 1 : 0)) {
        out << inputs << " DirectInput objects live, expected " << (m.input >= 0 ? 1 : 0) << "; ";
    }
    int live = simLiveRefs();
    // The total covers references the per-device check can't place. With two open slots and a live
    // DirectInput object it must be 3.
    if (live != m.openSlots() + (m.input >= 0 ? 1 : 0)) out << live << " live references in all; ";
    for (int i = 0; i < simViolationCount(); ++i) {
        const char* v = simViolation(i);
        // Streaming a null char pointer is undefined behaviour, hence the placeholder.
        out << "simulation: " << (v ? v : "?") << "; ";
    }
    return out.str();
}

}  // namespace

Runner::Runner() {
    hosts_[0] = std::make_unique<HostStandIn>("host_a.dll");
    hosts_[1] = std::make_unique<HostStandIn>("host_b.dll");
}

std::string Runner::problem() const {
    return hosts_[0]->loaded() && hosts_[1]->loaded() ? ""
                                                      : "host_a.dll or host_b.dll did not load";
}

// Plays the list against a freshly loaded library and a new model, and stops at the first
// difference. The step in a Failure is an index into the given list, with skipped steps counted,
// so shrink can cut at it.
std::optional<Failure> Runner::run(const std::vector<Step>& steps) {
    RealSide real(hosts_);
    std::string started = real.begin();
    if (!started.empty()) return Failure{0, started};
    ModelSide model;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (!applicable(s, model.m)) continue;
        // Both sides start from identical bytes, so output that neither side writes compares
        // equal, and a write by just one of them shows unless it stores the value already there.
        Blocks want = makeBlocks(s), got = want;
        LibraryModel& m = model.m;
        // Resolved against the model as it stands before the step.
        int32_t gotResult = apply(real, s, got, m);
        int32_t wantResult = apply(model, s, want, m);
        // Counts applied steps only, and runs made while shrinking add to it too, so a caller must
        // read it before shrinking to know the steps up to the failure.
        ++stepsRun_;
        std::string diff = compareStep(wantResult, gotResult, want, got, m, real);
        if (!diff.empty()) {
            // Unloads so that the next run gets a fresh library. Its answer is ignored because the
            // difference already found is the one to report.
            real.end();
            return Failure{i, describe(s) + ": " + diff.substr(0, diff.size() - 2)};
        }
    }
    std::string ended = real.end();
    // Blamed on the last step, which makes shrink start from the whole list.
    if (!ended.empty()) return Failure{steps.size() - 1, ended};
    return std::nullopt;
}

// Returns a shorter list that still fails, or the list up to the failing step if no cut works. Any
// failure counts, even one with another message, and *failure is replaced along with the list so
// the two belong together. The time limit is checked between runs, so a run under way is finished.
std::vector<Step> Runner::shrink(const std::vector<Step>& steps, Failure* failure, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Steps after the failing one never ran and can't matter.
    std::vector<Step> current(steps.begin(), steps.begin() + std::ptrdiff_t(failure->step + 1));
    // Delta debugging over complements: drop a chunk, keep the cut if the
    // rest still fails, and refine the chunks when no cut works.
    size_t parts = 2;
    while (current.size() >= 2 && std::chrono::steady_clock::now() < deadline) {
        // Rounded up, so 5 steps in 2 parts are cut as 3 and 2. With at least two steps and two
        // parts a chunk is shorter than the list, so a candidate is never empty.
        size_t chunk = (current.size() + parts - 1) / parts;
        bool cut = false;
        for (size_t start = 0;
             start < current.size() && std::chrono::steady_clock::now() < deadline;
             start += chunk) {
            std::vector<Step> candidate(current.begin(), current.begin() + std::ptrdiff_t(start));
            candidate.insert(
                candidate.end(),
                current.begin() + std::ptrdiff_t(std::min(start + chunk, current.size())),
                current.end());
            if (std::optional<Failure> f = run(candidate)) {
                // The candidate may fail earlier than its end, and then its tail goes too: a
                // failure at step 3 of 10 leaves 4 steps.
                current.assign(candidate.begin(), candidate.begin() + std::ptrdiff_t(f->step + 1));
                *failure = *f;
                // One part fewer keeps the chunk size about the same: 8 steps in 4 parts have
                // chunks of 2, and after a cut 6 steps in 3 parts still do.
                parts = std::max<size_t>(parts - 1, 2);
                cut = true;
                break;
            }
        }
        if (!cut) {
            // With as many parts as steps, each chunk was a single step, so there is no finer cut
            // to try.
            if (parts >= current.size()) break;
            // Halves the chunks, down to single steps: a list of 5 goes through 2, 4 and 5 parts.
            parts = std::min(current.size(), parts * 2);
        }
    }
    return current;
}

// Mixes both numbers so that neighbouring episodes get unrelated seeds. The standard fixes the
// seed_seq algorithm, so a reported seed and episode give the same value on any toolchain.
uint32_t episodeSeed(uint32_t seed, uint32_t episode) {
    std::seed_seq mix{seed, episode};
    uint32_t out;
    mix.generate(&out, &out + 1);
    return out;
}

// Builds an episode from its seed without the library. A model is run along so that each step can
// be chosen to suit the state reached so far. The teardown comes on top of length, so the list is
// longer than asked for whenever there are teardown steps.
std::vector<Step> generateEpisode(uint32_t seed, int length) {
    std::mt19937 rng(seed);
    ModelSide model;
    std::vector<Step> steps = generatePopulation(rng);
    for (const Step& s : steps) {
        Blocks b = makeBlocks(s);
        apply(model, s, b, model.m);
    }
    while (int(steps.size()) < length) {
        Step s = generateStep(rng, model.m);
        // A step that doesn't apply is still added to the list; run() makes the same test and
        // skips it.
        if (applicable(s, model.m)) {
            Blocks b = makeBlocks(s);
            apply(model, s, b, model.m);
        }
        // Nothing is compared here, so these two logs are dropped to keep them from growing over
        // the episode.
        model.m.sim.log.clear();
        model.m.hostCalls.clear();
        steps.push_back(s);
    }
    // Not applied to the model here, since no further step is chosen from its state.
    for (const Step& s : teardownSteps()) steps.push_back(s);
    return steps;
}

}  // namespace model
