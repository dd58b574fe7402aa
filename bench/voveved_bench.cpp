// voveved-bench: what the library costs on top of the DirectInput calls it
// makes. Each measured library call is timed against the bare calls it
// makes, on the same device, in alternating blocks, many rounds; reported
// are medians and the 10th and 90th percentiles of the per-round figures.
//
// dinput.dll is loaded at run time, so Wine's override decides what this
// measures: Wine's own DirectInput (dinput=b: its keyboard, mouse, the
// cursor and a virtual HID joystick this program plugs) or the simulation
// (dinput=n: a simulated joystick). The program is its own host: it exports
// RTSetCleanupProc and hands itself over.
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
#include <dinput.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/sim/sim_control.h"
#include "virtual_joystick.h"
#include "bench_timing.h"
#include "voveved.h"

extern "C" __declspec(dllexport) int32_t __cdecl RTSetCleanupProc(void*, void*, int32_t) {
    return 0;
}

namespace {

typedef HRESULT(WINAPI* DirectInputCreateAFn)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
typedef InputStatus(__cdecl* SetupFn)(void);
typedef InputStatus(__cdecl* OpenCloseFn)(int32_t, int32_t);
typedef InputStatus(__cdecl* KeyboardFn)(int32_t, uint8_t*);
typedef InputStatus(__cdecl* MouseFn)(uint8_t, int32_t, int32_t*, uint8_t*);
typedef InputStatus(__cdecl* CursorFn)(int32_t*, int32_t*);
typedef InputStatus(__cdecl* JoystickFn)(int32_t, int32_t*, uint8_t*, int32_t*, int32_t*);
typedef void(__cdecl* ModuleFn)(VovevedModule);

// Each block of calls lasts about this long, each measurement about the
// budget; the heap is watched over this long a run of each side.
constexpr double kBlockSeconds = 0.001;
constexpr double kBudgetSeconds = 3;
constexpr double kHeapSeconds = 0.3;

// Busy blocks and bytes on every heap of the process.
struct HeapUse {
    long blocks = 0;
    long long bytes = 0;
};

HeapUse heapUse() {
    HeapUse use;
    HANDLE heaps[256];
    DWORD count = GetProcessHeaps(256, heaps);
    for (DWORD h = 0; h < count && h < 256; ++h) {
        if (!HeapLock(heaps[h])) continue;
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = nullptr;
        while (HeapWalk(heaps[h], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                use.blocks += 1;
                use.bytes += entry.cbData;
            }
        }
        HeapUnlock(heaps[h]);
    }
    return use;
}

// Whether walking the heaps sees small allocations at all, so that an
// unchanged count means something.
bool heapWalkSeesAllocations() {
    HeapUse before = heapUse();
    void* blocks[16];
    for (void*& b : blocks) b = HeapAlloc(GetProcessHeap(), 0, 24);
    HeapUse during = heapUse();
    for (void* b : blocks) HeapFree(GetProcessHeap(), 0, b);
    return during.blocks - before.blocks >= 16;
}

// Names of the functions a module imports, as dll!function.
std::vector<std::string> importsOf(HMODULE module) {
    std::vector<std::string> names;
    auto base = reinterpret_cast<const BYTE*>(module);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return names;
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        for (; thunk->u1.AddressOfData != 0; ++thunk) {
            std::string name = reinterpret_cast<const char*>(base + d->Name);
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
                name += "!#" + std::to_string(IMAGE_ORDINAL(thunk->u1.Ordinal));
            } else {
                name += std::string("!") +
                        reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                                                          base + thunk->u1.AddressOfData)
                                                          ->Name);
            }
            names.push_back(name);
        }
    }
    return names;
}

bool isAllocator(const std::string& import) {
    static const char* const kAllocators[] = {
        "HeapAlloc",   "HeapReAlloc",    "RtlAllocateHeap", "LocalAlloc",
        "GlobalAlloc", "VirtualAlloc",   "malloc",          "calloc",
        "realloc",     "CoTaskMemAlloc", "operator new",    "_Znwj",
        "??2@"};
    for (const char* a : kAllocators) {
        if (import.find(a) != std::string::npos) return true;
    }
    return false;
}

struct Result {
    std::string name;
    Spread library, bare, ratio, own;
    HeapUse libraryHeap, bareHeap;
    long heapCalls;
};

std::vector<Result> gResults;

// The joystick read's own cost, the floor's and their ratio, as
// measureJoystick left them.
double gReadOwn = 0, gFloorOwn = 0, gReadOverFloor = 0;

// Warms both paths and sizes a block to about kBlockSeconds; the rounds
// that fit the budget with both sides timed.
template <typename Library, typename Bare>
void sizeBlocks(Library& library, Bare& bare, int* n, int* rounds, double* perCall) {
    for (int i = 0; i < 200; ++i) {
        library();
        bare();
    }
    double t = now();
    int probe = 0;
    while (now() - t < 0.01) {
        library();
        ++probe;
    }
    *perCall = 0.01 / probe;
    *n = std::max(1, int(kBlockSeconds / *perCall));
    *rounds = std::min(2001, std::max(101, int(kBudgetSeconds / (2 * *n * *perCall)))) | 1;
}

template <typename F>
double timeBlock(int n, F& f) {
    double start = now();
    for (int i = 0; i < n; ++i) f();
    return (now() - start) / n * 1e9;
}

// One side pair's per-round figures.
struct Rounds {
    std::vector<double> library, bare, ratio, own;
    void add(double a, double b) {
        library.push_back(a);
        bare.push_back(b);
        ratio.push_back(a / b);
        own.push_back(a - b);
    }
};

// Heap use over library-only and bare-only runs of about kHeapSeconds,
// then the row.
template <typename Library, typename Bare>
void record(const char* name, const Rounds& rounds, Library& library, Bare& bare, double perCall) {
    const long heapCalls = std::max(100L, long(kHeapSeconds / perCall));
    HeapUse h0 = heapUse();
    for (long i = 0; i < heapCalls; ++i) library();
    HeapUse h1 = heapUse();
    for (long i = 0; i < heapCalls; ++i) bare();
    HeapUse h2 = heapUse();
    gResults.push_back({name,
                        spread(rounds.library),
                        spread(rounds.bare),
                        spread(rounds.ratio),
                        spread(rounds.own),
                        {h1.blocks - h0.blocks, h1.bytes - h0.bytes},
                        {h2.blocks - h1.blocks, h2.bytes - h1.bytes},
                        heapCalls});
}

// One round of a pair: a block of library and one of bare side by side, the
// bare one first in odd rounds.
template <typename Library, typename Bare>
void timePair(int round, int blockSize, Library& library, Bare& bare, Rounds& into) {
    double a, b;
    if (round & 1) {
        b = timeBlock(blockSize, bare);
        a = timeBlock(blockSize, library);
    } else {
        a = timeBlock(blockSize, library);
        b = timeBlock(blockSize, bare);
    }
    into.add(a, b);
}

// Times library against bare in alternating blocks (the order flips every
// round), then counts heap use over library-only and bare-only runs.
template <typename Library, typename Bare>
void measure(const char* name, Library library, Bare bare) {
    int n, count;
    double perCall;
    sizeBlocks(library, bare, &n, &count, &perCall);
    Rounds rounds;
    for (int r = 0; r < count; ++r) timePair(r, n, library, bare, rounds);
    record(name, rounds, library, bare, perCall);
}

// Two pairs timed in the same rounds, each pair's blocks side by side, the
// order within each pair and of the pairs flipping from round to round, so
// that what the machine does meanwhile (another program, a cache emptied)
// falls on both alike. Their own costs compare as the difference of each
// pair's medians: a block another program interrupted, which on a busy
// machine costs milliseconds, moves a median little but a difference of
// two blocks a lot. The first pair's own cost over the second's.
template <typename Library, typename Bare, typename FloorLibrary, typename FloorBare>
double measureAgainstFloor(const char* name, Library library, Bare bare, const char* floorName,
                           FloorLibrary floorLibrary, FloorBare floorBare) {
    int n, count, floorN, floorCount;
    double perCall, floorPerCall;
    sizeBlocks(library, bare, &n, &count, &perCall);
    sizeBlocks(floorLibrary, floorBare, &floorN, &floorCount, &floorPerCall);
    count = std::min(count, floorCount);
    Rounds rounds, floor;
    for (int r = 0; r < count; ++r) {
        if (r & 2) {
            timePair(r, floorN, floorLibrary, floorBare, floor);
            timePair(r, n, library, bare, rounds);
        } else {
            timePair(r, n, library, bare, rounds);
            timePair(r, floorN, floorLibrary, floorBare, floor);
        }
    }
    record(name, rounds, library, bare, perCall);
    record(floorName, floor, floorLibrary, floorBare, floorPerCall);
    auto own = [](const Rounds& pair) {
        return spread(pair.library).median - spread(pair.bare).median;
    };
    gReadOwn = own(rounds);
    gFloorOwn = own(floor);
    return gReadOwn / gFloorOwn;
}

void printResults() {
    printf("%-30s %25s %25s %22s %20s\n", "", "library ns/call", "bare ns/call", "library/bare",
           "own ns/call");
    printf("%-30s %8s %8s %8s %8s %8s %8s %7s %7s %7s %7s %6s %6s\n", "call", "median", "p10",
           "p90", "median", "p10", "p90", "median", "p10", "p90", "median", "p10", "p90");
    for (const Result& r : gResults) {
        printf("%-30s %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %7.3f %7.3f %7.3f %7.0f %6.0f %6.0f\n",
               r.name.c_str(), r.library.median, r.library.p10, r.library.p90, r.bare.median,
               r.bare.p10, r.bare.p90, r.ratio.median, r.ratio.p10, r.ratio.p90, r.own.median,
               r.own.p10, r.own.p90);
    }
    printf(
        "\nheap change (busy blocks / bytes on all process heaps) over library-only and bare-only "
        "runs:\n");
    for (const Result& r : gResults) {
        printf("  %-30s %6ld calls: library %+ld / %+lld, bare %+ld / %+lld\n", r.name.c_str(),
               r.heapCalls, r.libraryHeap.blocks, r.libraryHeap.bytes, r.bareHeap.blocks,
               r.bareHeap.bytes);
    }
}

// Checks a target over the results whose names start with prefix, but for
// the one named except.
bool target(const char* what, const char* prefix, double limit, const char* except = "") {
    double worst = 0;
    for (const Result& r : gResults) {
        if (r.name.compare(0, strlen(prefix), prefix) == 0 && r.name != except)
            worst = std::max(worst, r.ratio.median);
    }
    bool met = worst <= limit;
    printf("target %s: library/bare <= %.2f: %s (worst median %.3f)\n", what, limit,
           met ? "met" : "MISSED", worst);
    return met;
}

bool ownTarget(const char* what, double limit) {
    bool met = gReadOverFloor <= limit;
    printf(
        "target %s: own ns/call <= %.1f x the floor's (median library - median bare): %s "
        "(%.1f against %.1f ns, %.2f x)\n",
        what, limit, met ? "met" : "MISSED", gReadOwn, gFloorOwn, gReadOverFloor);
    return met;
}

struct Library {
    HMODULE module;
    SetupFn setup;
    OpenCloseFn open, close;
    KeyboardFn keyboard;
    MouseFn mouse;
    CursorFn cursor;
    JoystickFn joystick;

    bool load() {
        module = LoadLibraryA("voveved.dll");
        if (module == nullptr) return false;
        auto get = [&](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(module, name));
        };
        setup = reinterpret_cast<SetupFn>(get("inputSystemSetup"));
        open = reinterpret_cast<OpenCloseFn>(get("openDevice"));
        close = reinterpret_cast<OpenCloseFn>(get("closeObject"));
        keyboard = reinterpret_cast<KeyboardFn>(get("getKeyboardState"));
        mouse = reinterpret_cast<MouseFn>(get("getMouseStateBothMode"));
        cursor = reinterpret_cast<CursorFn>(get("getCursorPosition"));
        joystick = reinterpret_cast<JoystickFn>(get("getJoystickState"));
        auto handOver = reinterpret_cast<ModuleFn>(get("SetRIZOModule"));
        if (!setup || !open || !close || !keyboard || !mouse || !cursor || !joystick || !handOver)
            return false;
        handOver(reinterpret_cast<VovevedModule>(GetModuleHandleA(nullptr)));
        return true;
    }
};

// The calls a setup makes, made directly: the object, the three
// enumerations with each device created, asked for its capabilities and
// released, and the object released.
struct BareSetup {
    DirectInputCreateAFn create;

    static BOOL CALLBACK joystick(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
        IDirectInputDeviceA* device = nullptr;
        if (FAILED(static_cast<IDirectInputA*>(context)->CreateDevice(instance->guidInstance,
                                                                      &device, nullptr))) {
            return DIENUM_CONTINUE;
        }
        IDirectInputDevice2A* device2 = nullptr;
        HRESULT hr =
            device->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device2));
        device->Release();
        if (SUCCEEDED(hr)) {
            DIDEVCAPS caps = {};
            caps.dwSize = sizeof caps;
            device2->GetCapabilities(&caps);
            device2->Release();
        }
        return DIENUM_CONTINUE;
    }
    static BOOL CALLBACK plain(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
        IDirectInputDeviceA* device = nullptr;
        if (SUCCEEDED(static_cast<IDirectInputA*>(context)->CreateDevice(instance->guidInstance,
                                                                         &device, nullptr))) {
            DIDEVCAPS caps = {};
            caps.dwSize = sizeof caps;
            device->GetCapabilities(&caps);
            device->Release();
        }
        return DIENUM_CONTINUE;
    }
    void operator()() const {
        IDirectInputA* input = nullptr;
        if (FAILED(create(GetModuleHandleA(nullptr), 0x0700, &input, nullptr))) return;
        input->EnumDevices(DIDEVTYPE_JOYSTICK, joystick, input, DIEDFL_ATTACHEDONLY);
        input->EnumDevices(DIDEVTYPE_KEYBOARD, plain, input, DIEDFL_ATTACHEDONLY);
        input->EnumDevices(DIDEVTYPE_MOUSE, plain, input, DIEDFL_ATTACHEDONLY);
        input->Release();
    }
};

BOOL CALLBACK setRange(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
    DIPROPRANGE range = {};
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwObj = object->dwType;
    range.diph.dwHow = DIPH_BYID;
    range.lMin = -32768;
    range.lMax = 32767;
    static_cast<IDirectInputDevice2A*>(context)->SetProperty(DIPROP_RANGE, &range.diph);
    return DIENUM_CONTINUE;
}

// A device opened the way the library opens its kind.
IDirectInputDeviceA* openPlain(IDirectInputA* input, REFGUID guid, const DIDATAFORMAT& format) {
    IDirectInputDeviceA* device = nullptr;
    if (FAILED(input->CreateDevice(guid, &device, nullptr))) return nullptr;
    if (FAILED(device->SetDataFormat(&format)) || FAILED(device->Acquire())) {
        device->Release();
        return nullptr;
    }
    return device;
}

IDirectInputDevice2A* openJoystick(IDirectInputA* input, REFGUID guid) {
    IDirectInputDeviceA* created = nullptr;
    if (FAILED(input->CreateDevice(guid, &created, nullptr))) return nullptr;
    IDirectInputDevice2A* device = nullptr;
    HRESULT hr =
        created->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device));
    created->Release();
    if (FAILED(hr)) return nullptr;
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2)) ||
        FAILED(device->EnumObjects(setRange, device, DIDFT_AXIS)) || FAILED(device->Acquire())) {
        device->Release();
        return nullptr;
    }
    return device;
}

BOOL CALLBACK firstInstance(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    *static_cast<GUID*>(context) = instance->guidInstance;
    return DIENUM_STOP;
}

// Plugs a virtual HID joystick (installing the bus driver when it is not
// running) and waits until DirectInput lists it; its instance in guid.
bool plugJoystick(vjoy::Bus& bus, IDirectInputA* input, int* id, GUID* guid) {
    std::string error;
    if (!vjoy::installBus(vjoy::besideProgram(L"vovejoy.inf"), &error) || !bus.open(&error)) {
        printf("no virtual joystick: %s\n", error.c_str());
        return false;
    }
    vjoy::Controller controller;
    controller.product = "Bench Stick";
    controller.initial.hats[0] = 2;
    controller.initial.buttons = 0x49249249u;
    if ((*id = bus.plug(controller)) < 0) return false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(10)) {
        *guid = GUID_NULL;
        input->EnumDevices(DIDEVTYPE_JOYSTICK, firstInstance, guid, DIEDFL_ATTACHEDONLY);
        if (!IsEqualGUID(*guid, GUID_NULL)) return true;
    }
    printf("the virtual joystick did not appear\n");
    return false;
}

// The floor under the joystick read: its 176 output bytes copied plainly from
// a record already in cache, called as the library's read is (through a
// pointer, with the same arguments), against a call that copies nothing. Its
// own ns/call is the least any conversion of the record can cost.
static_assert(sizeof(int32_t) * (kJoystickAxisCount + kJoystickPovCount + kJoystickExtendedCount) +
                      kJoystickButtonCount ==
                  176,
              "the joystick read's outputs");
const DIJOYSTATE2* gFloorRecord;

// Keeps a copy loop a loop: GCC would make it a memcpy call by loop
// distribution, clang by its loop idiom recognition.
#if defined(__clang__)
#define VOVEVED_COPY_LOOP __attribute__((no_builtin("memcpy")))
#else
#define VOVEVED_COPY_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif

// Word by word, unrolled: neither a string move, whose start costs more than
// these few words take, nor a call.
template <int kBytes>
VOVEVED_COPY_LOOP inline void copyWords(void* to, const void* from) {
    static_assert(kBytes % 4 == 0, "whole words");
    uint32_t* out = static_cast<uint32_t*>(to);
    const uint32_t* in = static_cast<const uint32_t*>(from);
#pragma GCC unroll 32
    for (int i = 0; i < kBytes / 4; ++i) out[i] = in[i];
}

VOVEVED_COPY_LOOP InputStatus __cdecl copyJoystickOutputs(int32_t, int32_t* axes, uint8_t* buttons,
                                                          int32_t* povs, int32_t* extended) {
    const DIJOYSTATE2& record = *gFloorRecord;
    copyWords<sizeof(int32_t) * kJoystickAxisCount>(axes, &record.lX);
    copyWords<kJoystickButtonCount>(buttons, record.rgbButtons);
    copyWords<sizeof(int32_t) * kJoystickPovCount>(povs, record.rgdwPOV);
    copyWords<sizeof(int32_t) * kJoystickExtendedCount>(extended, &record.lVX);
    return 0;
}

InputStatus __cdecl copyNothing(int32_t, int32_t*, uint8_t*, int32_t*, int32_t*) {
    return 0;
}

// Volatile, so that neither call is inlined.
JoystickFn volatile gCopyJoystickOutputs = copyJoystickOutputs;
JoystickFn volatile gCopyNothing = copyNothing;

// The joystick read and open/close, with joystick 0 as the library's first
// joystick; another device kept open spares open/close the teardown.
bool measureJoystick(Library& lib, IDirectInputA* input, REFGUID guid) {
    IDirectInputDevice2A* joystick = openJoystick(input, guid);
    if (joystick == nullptr || lib.open(kDeviceJoystick, 0) != 0) {
        printf("the joystick did not open\n");
        if (joystick != nullptr) joystick->Release();
        return false;
    }
    int32_t axes[kJoystickAxisCount], povs[kJoystickPovCount], extended[kJoystickExtendedCount];
    uint8_t buttons[kJoystickButtonCount];
    DIJOYSTATE2 raw;
    gFloorRecord = &raw;
    gReadOverFloor = measureAgainstFloor(
        "getJoystickState", [&] { lib.joystick(0, axes, buttons, povs, extended); },
        [&] {
            joystick->Poll();
            joystick->GetDeviceState(sizeof raw, &raw);
        },
        "floor: copy the 176 bytes",
        [&] {
            joystick->Poll();
            joystick->GetDeviceState(sizeof raw, &raw);
            gCopyJoystickOutputs(0, axes, buttons, povs, extended);
        },
        [&] {
            joystick->Poll();
            joystick->GetDeviceState(sizeof raw, &raw);
            gCopyNothing(0, axes, buttons, povs, extended);
        });
    measure(
        "open+close joystick",
        [&] {
            lib.open(kDeviceJoystick, 0);
            lib.close(kDeviceJoystick, 0);
        },
        [&] {
            IDirectInputDevice2A* d = openJoystick(input, guid);
            d->Unacquire();
            d->Release();
        });
    joystick->Unacquire();
    joystick->Release();
    return true;
}

int wineMode(Library& lib, DirectInputCreateAFn create) {
    printf(
        "voveved-bench: Wine's DirectInput (its keyboard and mouse, the cursor, a virtual HID "
        "joystick)\n\n");
    IDirectInputA* input = nullptr;
    if (FAILED(create(GetModuleHandleA(nullptr), 0x0700, &input, nullptr))) {
        printf("DirectInputCreateA failed\n");
        return 1;
    }
    // Plugged before the library's setup, so that it lists the joystick.
    vjoy::Bus bus;
    int stickId = -1;
    GUID stickGuid;
    bool stick = plugJoystick(bus, input, &stickId, &stickGuid);
    IDirectInputDeviceA* keyboard = openPlain(input, GUID_SysKeyboard, c_dfDIKeyboard);
    IDirectInputDeviceA* mouse = openPlain(input, GUID_SysMouse, c_dfDIMouse);
    if (keyboard == nullptr || mouse == nullptr || lib.open(kDeviceKeyboard, 0) != 0 ||
        lib.open(kDeviceMouse, 0) != 0) {
        printf("Wine's keyboard and mouse did not open\n");
        return 1;
    }

    uint8_t keys[kKeyCount] = {};
    BYTE keyState[256];
    measure(
        "getKeyboardState", [&] { lib.keyboard(0, keys); },
        [&] { keyboard->GetDeviceState(256, keyState); });
    int32_t position[kMousePositionCount];
    uint8_t buttons[kMouseButtonCount];
    DIMOUSESTATE mouseState;
    POINT point;
    measure(
        "getMouseStateBothMode relative", [&] { lib.mouse(0, 0, position, buttons); },
        [&] { mouse->GetDeviceState(sizeof mouseState, &mouseState); });
    measure(
        "getMouseStateBothMode cursor", [&] { lib.mouse(1, 0, position, buttons); },
        [&] {
            mouse->GetDeviceState(sizeof mouseState, &mouseState);
            GetCursorPos(&point);
        });
    int32_t x, y;
    measure(
        "getCursorPosition", [&] { lib.cursor(&x, &y); }, [&] { GetCursorPos(&point); });
    // The mouse stays open, so closing the keyboard does not tear down.
    measure(
        "open+close keyboard",
        [&] {
            lib.open(kDeviceKeyboard, 0);
            lib.close(kDeviceKeyboard, 0);
        },
        [&] {
            IDirectInputDeviceA* d = openPlain(input, GUID_SysKeyboard, c_dfDIKeyboard);
            d->Unacquire();
            d->Release();
        });
    // The mouse stays open.
    stick = stick && measureJoystick(lib, input, stickGuid);
    lib.close(kDeviceMouse, 0);
    // Setup is measured on the keyboard and mouse alone, as before.
    if (stick) {
        bus.unplug(stickId);
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(10)) {
            GUID listed = GUID_NULL;
            input->EnumDevices(DIDEVTYPE_JOYSTICK, firstInstance, &listed, DIEDFL_ATTACHEDONLY);
            if (IsEqualGUID(listed, GUID_NULL)) break;
        }
    }
    keyboard->Unacquire();
    keyboard->Release();
    mouse->Unacquire();
    mouse->Release();
    measure(
        "setup+teardown",
        [&] {
            lib.setup();
            lib.close(5, 0);
        },
        BareSetup{create});
    input->Release();

    printResults();
    printf("\n");
    // The HID joystick read costs little more than storing its outputs, so
    // its ratio to Wine's read measures Wine's speed: its target is its own
    // cost against the floor's, with a loose ratio against regressions.
    bool met = target("every other read on Wine's devices", "get", 1.05, "getJoystickState");
    if (stick) {
        met = ownTarget("the HID joystick read", 1.5) && met;
        met = target("the HID joystick read", "getJoystickState", 1.10) && met;
        met = target("the HID joystick open+close", "open+close joystick", 1.02) && met;
    } else {
        printf("no virtual HID joystick: its rows were not measured\n");
    }
    return stick && met ? 0 : 1;
}

int simMode(Library& lib, HMODULE dinput, DirectInputCreateAFn create) {
    printf("voveved-bench: the simulated DirectInput (a joystick; logging off)\n\n");
    auto get = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(dinput, name));
    };
    auto addDevice = reinterpret_cast<decltype(&simAddDevice)>(get("simAddDevice"));
    auto deviceGuid = reinterpret_cast<decltype(&simDeviceGuid)>(get("simDeviceGuid"));
    auto setLogging = reinterpret_cast<decltype(&simSetLogging)>(get("simSetLogging"));
    auto setState = reinterpret_cast<decltype(&simSetState)>(get("simSetState"));
    if (!addDevice || !deviceGuid || !setLogging || !setState) {
        printf("the simulation lacks its control calls\n");
        return 1;
    }
    setLogging(0);
    int stick = addDevice(SIM_JOYSTICK, "Bench Stick", nullptr, 6, 32, 4);
    int keys = addDevice(SIM_KEYBOARD, "Bench Keys", nullptr, 0, 104, 0);
    addDevice(SIM_MOUSE, "Bench Rodent", nullptr, 3, 4, 0);
    DIJOYSTATE2 state = {};
    for (int i = 0; i < 32; i += 3) state.rgbButtons[i] = 0x80;
    state.rgdwPOV[0] = 9000;
    state.rgdwPOV[1] = 0xFFFFFFFFu;
    setState(stick, &state, sizeof state);
    GUID stickGuid, keysGuid;
    deviceGuid(stick, &stickGuid);
    deviceGuid(keys, &keysGuid);

    IDirectInputA* input = nullptr;
    if (FAILED(create(GetModuleHandleA(nullptr), 0x0700, &input, nullptr))) {
        printf("DirectInputCreateA failed\n");
        return 1;
    }
    // The keyboard stays open.
    if (lib.open(kDeviceKeyboard, 0) != 0 || !measureJoystick(lib, input, stickGuid)) {
        printf("the simulated devices did not open\n");
        return 1;
    }
    lib.close(kDeviceKeyboard, 0);
    measure(
        "setup+teardown",
        [&] {
            lib.setup();
            lib.close(5, 0);
        },
        BareSetup{create});
    input->Release();

    printResults();
    printf(
        "  (the simulation keeps every object it hands out, so creating devices grows its heap "
        "alike)\n\n");
    return target("the simulated joystick read", "getJoystickState", 2.0) ? 0 : 1;
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HMODULE dinput = LoadLibraryA("dinput.dll");
    auto create = dinput ? reinterpret_cast<DirectInputCreateAFn>(reinterpret_cast<void*>(
                               GetProcAddress(dinput, "DirectInputCreateA")))
                         : nullptr;
    Library lib;
    if (create == nullptr || !lib.load()) {
        printf("voveved-bench: needs dinput.dll and voveved.dll beside it\n");
        return 1;
    }
    std::vector<std::string> imports = importsOf(lib.module);
    int allocators = 0;
    printf("voveved.dll imports:");
    for (const std::string& name : imports) {
        printf(" %s", name.c_str());
        allocators += isAllocator(name);
    }
    printf("\nallocator imports: %d; heap walking sees small allocations: %s\n", allocators,
           heapWalkSeesAllocations() ? "yes" : "NO");
    bool simulated = GetProcAddress(dinput, "simReset") != nullptr;
    return simulated ? simMode(lib, dinput, create) : wineMode(lib, create);
}
