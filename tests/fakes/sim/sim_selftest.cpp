// The simulated DirectInput on the points the library's tests lean on,
// driven directly through its COM objects.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim_control.h"

namespace {

// A null instance makes DirectInputCreateA report a violation, so tests that expect none must pass
// a real module handle.
HINSTANCE self() {
    return GetModuleHandleA(nullptr);
}

// The simulated world is global, so each test begins with simReset; an object kept from before it
// would belong to an older epoch and count as stale. The helpers return references that the test
// must release itself.
class Sim : public ::testing::Test {
protected:
    void SetUp() override { simReset(); }

    // Returns the object with the one reference its creation gave. The call goes through the
    // ordinary entry point, so it is logged as SIM_CREATE and is open to any fault pending for
    // that method.
    IDirectInputA* input() {
        IDirectInputA* di = nullptr;
        EXPECT_EQ(DI_OK, DirectInputCreateA(self(), 0x0700, &di, nullptr));
        return di;
    }

    // CreateDevice knows devices by GUID and tests know them by id, so the GUID is looked up
    // first. The result is the plain face, holding one reference.
    IDirectInputDeviceA* open(IDirectInputA* di, int id) {
        GUID guid;
        simDeviceGuid(id, &guid);
        IDirectInputDeviceA* device = nullptr;
        EXPECT_EQ(DI_OK, di->CreateDevice(guid, &device, nullptr));
        return device;
    }

    // The reference gained here is counted on the IDirectInputDevice2A face, so it has to be given
    // back through the returned pointer and not through the one passed in.
    IDirectInputDevice2A* device2(IDirectInputDeviceA* device) {
        void* out = nullptr;
        EXPECT_EQ(S_OK, device->QueryInterface(IID_IDirectInputDevice2A, &out));
        return static_cast<IDirectInputDevice2A*>(out);
    }
};

TEST_F(Sim, CreateChecksVersionInstanceAndOutput) {
    struct Case {
        DWORD version;
        HINSTANCE hinst;
        HRESULT hr;
        bool violates;
    };
    // Result and violation are separate: a null instance still yields a working object but is
    // reported. For a library at 0x0700, asking for 0x0800 makes the library too old, while 0x0500
    // gets the beta error.
    const Case cases[] = {
        {0x0700, self(), DI_OK, false},
        {0x0800, self(), DIERR_OLDDIRECTINPUTVERSION, true},
        {0x0500, self(), DIERR_BETADIRECTINPUTVERSION, true},
        {0x0700, nullptr, DI_OK, true},
    };
    for (const Case& c : cases) {
        simReset();
        // Starts as a non-null dummy, so the check below proves that a failed creation writes null
        // instead of leaving the output alone.
        IDirectInputA* di = reinterpret_cast<IDirectInputA*>(1);
        EXPECT_EQ(c.hr, DirectInputCreateA(c.hinst, c.version, &di, nullptr))
            << std::hex << c.version;
        EXPECT_EQ(c.violates, simViolationCount() == 1) << std::hex << c.version;
        EXPECT_EQ(SUCCEEDED(c.hr), di != nullptr);
        EXPECT_EQ(SUCCEEDED(c.hr) ? 1 : 0, simDirectInputObjects());
        if (di) {
            EXPECT_EQ(0u, di->Release());
        }
        EXPECT_EQ(0, simLiveRefs());
    }
}

// What one enumeration delivered. The answer is returned from every callback, so DIENUM_STOP here
// asks for an end after the first device.
struct Seen {
    std::vector<std::string> names;
    std::vector<GUID> guids;
    BOOL answer = DIENUM_CONTINUE;
};

// Expects joysticks only: the type check would fail for any other kind of device. Expectations
// inside the callback record a failure without ending the enumeration.
BOOL CALLBACK collect(LPCDIDEVICEINSTANCEA instance, LPVOID ref) {
    Seen* seen = static_cast<Seen*>(ref);
    EXPECT_EQ(sizeof(DIDEVICEINSTANCEA), instance->dwSize);
    EXPECT_STREQ(instance->tszInstanceName, instance->tszProductName);
    EXPECT_EQ(DIDEVTYPE_JOYSTICK, GET_DIDEVICE_TYPE(instance->dwDevType));
    seen->names.emplace_back(instance->tszProductName);
    seen->guids.push_back(instance->guidInstance);
    return seen->answer;
}

TEST_F(Sim, EnumeratesAttachedDevicesOfTheKindInOrder) {
    const GUID chosen = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    int a = simAddDevice(SIM_JOYSTICK, "Stick A", nullptr, 2, 4, 1);
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 256, 0);
    // The name is longer than the MAX_PATH characters of tszProductName. With MAX_PATH at 260, 259
    // of the 300 letters must arrive, leaving room for the terminator.
    int b = simAddDevice(SIM_JOYSTICK, std::string(300, 'b').c_str(), &chosen, 2, 4, 1);
    int gone = simAddDevice(SIM_JOYSTICK, "Stick C", nullptr, 2, 4, 1);
    // A removed device keeps its id, and simDeviceGuid still gives its GUID. That is how the test
    // can later ask CreateDevice for a device that is gone.
    simRemoveDevice(gone);
    IDirectInputA* di = input();

    Seen all;
    EXPECT_EQ(DI_OK, di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &all, DIEDFL_ATTACHEDONLY));
    ASSERT_EQ(2u, all.names.size());
    EXPECT_EQ("Stick A", all.names[0]);
    EXPECT_EQ(std::string(MAX_PATH - 1, 'b'), all.names[1]);
    GUID guid;
    simDeviceGuid(a, &guid);
    EXPECT_TRUE(IsEqualGUID(guid, all.guids[0]));
    EXPECT_TRUE(IsEqualGUID(chosen, all.guids[1]));

    Seen first;
    first.answer = DIENUM_STOP;
    EXPECT_EQ(DI_OK, di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &first, DIEDFL_ATTACHEDONLY));
    EXPECT_EQ(1u, first.names.size());
    // From here the enumeration goes on after DIENUM_STOP, so the same answer that gave one name
    // above now gives both. Code under test can thus be shown a callback that runs again after it
    // asked to stop.
    simIgnoreEnumStop(1);
    Seen ignored;
    ignored.answer = DIENUM_STOP;
    EXPECT_EQ(DI_OK, di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &ignored, DIEDFL_ATTACHEDONLY));
    EXPECT_EQ(2u, ignored.names.size());
    EXPECT_EQ(0, simViolationCount());

    // Leaving out DIEDFL_ATTACHEDONLY does not fail the call; it only adds a violation.
    Seen everything;
    EXPECT_EQ(DI_OK, di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &everything, 0));
    EXPECT_EQ(1, simViolationCount());

    // Again a non-null dummy, to show that the refused CreateDevice clears its output.
    IDirectInputDeviceA* device = reinterpret_cast<IDirectInputDeviceA*>(1);
    simDeviceGuid(gone, &guid);
    EXPECT_EQ(DIERR_DEVICENOTREG, di->CreateDevice(guid, &device, nullptr));
    EXPECT_EQ(nullptr, device);
    device = open(di, b);
    device->Release();
    di->Release();
}

// What plugging does to a listing: a device listed only some enumerations
// after it came, one of another name in the place of one that went, the
// devices after one that went moving up.
TEST_F(Sim, ListingsFollowPluggingAsDirectInputsDo) {
    int a = simAddDevice(SIM_JOYSTICK, "Stick A", nullptr, 2, 4, 1);
    int b = simAddDevice(SIM_JOYSTICK, "Stick B", nullptr, 2, 4, 1);
    int late = simAddDevice(SIM_JOYSTICK, "Late", nullptr, 2, 4, 1);
    // The delay counts joystick enumerations: the first two calls of names() leave the device out
    // and the third lists it.
    simDelayListing(late, 2);
    IDirectInputA* di = input();
    auto names = [&] {
        Seen seen;
        EXPECT_EQ(DI_OK, di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &seen, DIEDFL_ATTACHEDONLY));
        return seen.names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"Stick A", "Stick B"}));
    // Other kinds' enumerations do not count.
    Seen keyboards;
    // No keyboard is plugged in, so collect and its joystick check never run here. The call is
    // made only to show that it does not use up one of the two enumerations.
    di->EnumDevices(DIDEVTYPE_KEYBOARD, collect, &keyboards, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(names(), (Names{"Stick A", "Stick B"}));
    EXPECT_EQ(names(), (Names{"Stick A", "Stick B", "Late"}));
    IDirectInputDeviceA* device = open(di, late);
    device->Release();

    // The replacement has an id of its own but takes the old device's place in the order, so it is
    // listed first and not last.
    int other = simReplaceDevice(a, "Other");
    EXPECT_EQ(names(), (Names{"Other", "Stick B", "Late"}));
    simRemoveDevice(other);
    EXPECT_EQ(names(), (Names{"Stick B", "Late"}));
    // A position in the listing is no identity: after the removal, index 0 carries the GUID of
    // Stick B, which was at index 1 before.
    GUID guid;
    simDeviceGuid(b, &guid);
    Seen seen;
    di->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &seen, DIEDFL_ATTACHEDONLY);
    EXPECT_TRUE(IsEqualGUID(guid, seen.guids[0]));
    di->Release();
    EXPECT_EQ(0, simViolationCount());
}

// Played states: each is read at least once, and lasts at least its time.
TEST_F(Sim, PlayedStatesAreEachReadAndLastTheirTime) {
    int id = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 0);
    DIJOYSTATE2 states[3] = {};
    // Distinct lX values of 100, 200 and 300 tell the records apart when they are read back.
    for (int i = 0; i < 3; ++i) states[i].lX = 100 * (i + 1);
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, id);
    EXPECT_EQ(DI_OK, device->SetDataFormat(&c_dfDIJoystick2));
    EXPECT_EQ(DI_OK, device->Acquire());
    simPlayStates(id, states, sizeof states[0], 3, 50);
    // Three states of 50 ms are over in 150 ms, so playback driven by time alone would have
    // reached the last one by now. The first read must still give 100.
    Sleep(200);  // no read meanwhile: nothing is skipped
    std::vector<LONG> seen;
    std::vector<DWORD> times;
    DWORD start = GetTickCount();
    // The deadline keeps a stalled playback from hanging the test. The unsigned subtraction stays
    // right even if the tick count wraps around.
    while (seen.size() < 3 && GetTickCount() - start < 10000) {
        DIJOYSTATE2 read{};
        EXPECT_EQ(DI_OK, device->GetDeviceState(sizeof read, &read));
        // Reads come far more often than states change, so only a new value is kept, with the time
        // it was first seen.
        if (seen.empty() || seen.back() != read.lX) {
            seen.push_back(read.lX);
            times.push_back(GetTickCount());
        }
        Sleep(1);
    }
    EXPECT_EQ(seen, (std::vector<LONG>{100, 200, 300}));
    ASSERT_EQ(times.size(), 3u);
    // The middle state is the one measured. The first had its 50 ms during the Sleep and may give
    // way right after its first read, and the last has no successor to end it.
    EXPECT_GE(times[2] - times[1], 45u);  // GetTickCount's steps
    // Every call carries its time.
    SimCall call;
    // The last logged call is the read that found the third state. It was made after start was
    // taken and before times[2] was, which bounds its time on both sides.
    ASSERT_TRUE(simLogEntry(simLogLength() - 1, &call));
    EXPECT_GE(call.time, start);
    EXPECT_LE(call.time, times[2]);
    device->Release();
    di->Release();
}

TEST_F(Sim, FacesCountApartAndTheObjectLivesWhileEitherHoldsIt) {
    int id = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 0);
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, id);
    // The device stays usable after its DirectInput object has lost its last reference, and that
    // object adds nothing to the counts below.
    EXPECT_EQ(0u, di->Release());
    IDirectInputDevice2A* second = device2(device);
    EXPECT_NE(static_cast<void*>(device), static_cast<void*>(second));
    void* unknown = nullptr;
    // COM requires one IUnknown pointer per object whichever interface is asked, so the second
    // face hands out the first. The plain face now holds two references and the other one, three
    // in all.
    EXPECT_EQ(S_OK, second->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(static_cast<void*>(device), unknown);
    EXPECT_EQ(3, simDeviceRefs(id));
    EXPECT_EQ(3, simLiveRefs());

    EXPECT_EQ(0u, second->Release());
    EXPECT_EQ(0, simViolationCount());
    EXPECT_EQ(0u, second->Release());  // its face is spent though the object lives
    EXPECT_EQ(1, simViolationCount());
    // Drops the reference that was gained as unknown, which is the same pointer; the next Release
    // drops the one from CreateDevice.
    EXPECT_EQ(1u, device->Release());
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(0, simLiveRefs());

    // Both faces are spent, yet the pointers can still be called because the simulation never
    // frees its device objects. The two calls are reported, which takes the count from one to
    // three.
    EXPECT_EQ(E_UNEXPECTED, second->Acquire());
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(3, simViolationCount());

    // A Release that is refused is logged like any other call, with the face it came through and
    // the result 0.
    SimCall call;
    ASSERT_TRUE(simLogEntry(simLogLength() - 1, &call));
    EXPECT_EQ(SIM_DEV_RELEASE, call.method);
    EXPECT_EQ(SIM_FACE_DEVICE, call.face);
    EXPECT_EQ(0, call.result);
}

TEST_F(Sim, AcquisitionLostInputAndPoll) {
    int id = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 0);
    DIJOYSTATE2 state{};
    state.lX = 1234;
    state.rgbButtons[3] = 0x80;
    simSetState(id, &state, sizeof state);
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, id);
    IDirectInputDevice2A* second = device2(device);
    DIJOYSTATE2 read{};

    // Acquire needs a data format first. This failure, like the others up to the violation check
    // below, is an ordinary DirectInput answer and is not reported as misuse.
    EXPECT_EQ(DIERR_INVALIDPARAM, device->Acquire());
    EXPECT_EQ(DI_OK, device->SetDataFormat(&c_dfDIJoystick2));
    EXPECT_EQ(DIERR_NOTACQUIRED, device->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(DIERR_NOTACQUIRED, second->Poll());
    EXPECT_EQ(DI_OK, device->Acquire());
    // Acquisition belongs to the device object, not to a face: the second face finds it already
    // acquired and answers S_FALSE.
    EXPECT_EQ(S_FALSE, second->Acquire());
    EXPECT_EQ(1, simIsAcquired(id));
    EXPECT_EQ(DIERR_ACQUIRED, device->SetDataFormat(&c_dfDIJoystick2));
    EXPECT_EQ(DI_OK, second->Poll());
    // DI_NOEFFECT is a success code, so a caller that compares Poll's result with DI_OK alone
    // would take it for a failure.
    simSetPollResult(id, DI_NOEFFECT);
    EXPECT_EQ(DI_NOEFFECT, second->Poll());
    EXPECT_EQ(DI_OK, device->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(0, memcmp(&state, &read, sizeof read));

    // Losing input ends the acquisition but is remembered: reads and polls answer DIERR_INPUTLOST,
    // not DIERR_NOTACQUIRED, until the next Acquire succeeds.
    simLoseInput(id);
    EXPECT_EQ(0, simIsAcquired(id));
    EXPECT_EQ(DIERR_INPUTLOST, device->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(DIERR_INPUTLOST, second->Poll());
    EXPECT_EQ(DI_OK, device->Acquire());
    EXPECT_EQ(DI_OK, device->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(DI_OK, device->Unacquire());
    EXPECT_EQ(DI_NOEFFECT, device->Unacquire());
    EXPECT_EQ(0, simViolationCount());

    // Poll belongs to IDirectInputDevice2A only.
    EXPECT_EQ(DIERR_NOTACQUIRED, reinterpret_cast<IDirectInputDevice2A*>(device)->Poll());
    // Both faces share one implementation, so the call through the plain interface still reaches
    // Poll and gets its usual answer. Only the violation count tells that the wrong interface was
    // used.
    EXPECT_EQ(1, simViolationCount());

    // Left acquired on purpose: releasing the last reference must end the acquisition without an
    // Unacquire.
    EXPECT_EQ(DI_OK, device->Acquire());
    second->Release();
    device->Release();
    EXPECT_EQ(0, simIsAcquired(id));
    di->Release();
}

TEST_F(Sim, MouseReadConsumesMotionButKeepsButtons) {
    int id = simAddDevice(SIM_MOUSE, "Mouse", nullptr, 3, 3, 0);
    DIMOUSESTATE moved{5, -7, 120, {0x80, 0, 0x80, 0}};
    IDirectInputA* di = input();
    IDirectInputDeviceA* mouse = open(di, id);
    EXPECT_EQ(DI_OK, mouse->SetDataFormat(&c_dfDIMouse));
    EXPECT_EQ(DI_OK, mouse->Acquire());
    // Set after Acquire, because motion waiting from before it would be dropped and the first read
    // would give zeros.
    simSetState(id, &moved, sizeof moved);

    DIMOUSESTATE read{};
    EXPECT_EQ(DI_OK, mouse->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(0, memcmp(&moved, &read, sizeof read));
    // Mouse axes are relative, so the first read uses up the motion of 5, -7 and 120. Buttons are
    // a state and read the same until they change.
    EXPECT_EQ(DI_OK, mouse->GetDeviceState(sizeof read, &read));
    EXPECT_EQ(0, read.lX);
    EXPECT_EQ(0, read.lY);
    EXPECT_EQ(0, read.lZ);
    EXPECT_EQ(0, memcmp(moved.rgbButtons, read.rgbButtons, sizeof read.rgbButtons));
    mouse->Release();
    di->Release();
}

TEST_F(Sim, FormatsAndSizesAreCheckedAgainstTheDeviceKind) {
    struct Case {
        int kind;
        const DIDATAFORMAT* format;
        const char* violation;  // null: accepted
    };
    // Joystick formats have absolute axes (dwFlags 1) and keyboard and mouse formats relative ones
    // (2). The last row differs in size as well, 272 against 16 bytes, and the flags must be what
    // is reported first.
    const Case cases[] = {
        {SIM_JOYSTICK, &c_dfDIJoystick2, nullptr},
        {SIM_KEYBOARD, &c_dfDIKeyboard, nullptr},
        {SIM_MOUSE, &c_dfDIMouse, nullptr},
        {SIM_KEYBOARD, &c_dfDIMouse, "SetDataFormat: keyboard dwDataSize 16, expected 256"},
        {SIM_JOYSTICK, &c_dfDIJoystick, "SetDataFormat: joystick dwDataSize 80, expected 272"},
        {SIM_MOUSE, &c_dfDIJoystick2, "SetDataFormat: mouse dwFlags 1, expected 2"},
    };
    for (const Case& c : cases) {
        simReset();
        int id = simAddDevice(c.kind, "Device", nullptr, 2, 2, 0);
        IDirectInputA* di = input();
        IDirectInputDeviceA* device = open(di, id);
        EXPECT_EQ(c.violation ? DIERR_INVALIDPARAM : DI_OK, device->SetDataFormat(c.format));
        if (c.violation) {
            // One bad format may be reported more than once, so only the first message is
            // compared. The assertion comes first because without a violation there is no message
            // to read.
            ASSERT_LE(1, simViolationCount());
            EXPECT_STREQ(c.violation, simViolation(0));
        } else {
            EXPECT_EQ(0, simViolationCount());
            EXPECT_EQ(DI_OK, device->Acquire());
            // One byte more than the largest record, so that even the deliberately wrong size for
            // a joystick, 273, describes memory that is really there.
            BYTE buffer[sizeof(DIJOYSTATE2) + 1];
            // The size must match the format exactly; a larger buffer is refused and reported too.
            // The right size then works, so the refusal did not cost the acquisition.
            EXPECT_EQ(DIERR_INVALIDPARAM, device->GetDeviceState(c.format->dwDataSize + 1, buffer));
            EXPECT_EQ(1, simViolationCount());
            EXPECT_EQ(DI_OK, device->GetDeviceState(c.format->dwDataSize, buffer));
        }
        device->Release();
        di->Release();
    }

    simReset();
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 12, 1));
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    EXPECT_EQ(DI_OK, device->GetCapabilities(&caps));
    EXPECT_EQ(DWORD(DIDC_ATTACHED), caps.dwFlags);
    EXPECT_EQ(3u, caps.dwAxes);
    EXPECT_EQ(12u, caps.dwButtons);
    EXPECT_EQ(1u, caps.dwPOVs);
    // Just the six DWORDs up to dwPOVs, less than the whole structure; the simulation accepts only
    // the full size it was given above.
    caps.dwSize = 24;
    EXPECT_EQ(DIERR_INVALIDPARAM, device->GetCapabilities(&caps));
    EXPECT_EQ(1, simViolationCount());
    device->Release();
    di->Release();
}

BOOL CALLBACK collectTypes(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID ref) {
    static_cast<std::vector<DWORD>*>(ref)->push_back(object->dwType);
    return DIENUM_CONTINUE;
}

// Neither DIENUM_STOP (0) nor DIENUM_CONTINUE (1). Read as an HRESULT, 2 is a success code, so it
// ends the enumeration but never becomes its result.
BOOL CALLBACK answerTwo(LPCDIDEVICEOBJECTINSTANCEA, LPVOID ref) {
    ++*static_cast<int*>(ref);
    return 2;
}

// The cast keeps the bits of the HRESULT, and a failure code has the top bit set, so the
// callback's answer is negative.
BOOL CALLBACK answerFailure(LPCDIDEVICEOBJECTINSTANCEA, LPVOID ref) {
    ++*static_cast<int*>(ref);
    return BOOL(DIERR_INVALIDPARAM);
}

// Only a negative answer can become EnumObjects' result, and only when asked.
TEST_F(Sim, EnumObjectsAnswersACallbackFailureWhenSwitchedTo) {
    int id = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 4, 0);
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, id);
    struct Case {
        bool passes;
        LPDIENUMDEVICEOBJECTSCALLBACKA callback;
        HRESULT result;
    };
    // The switch alone or a positive answer alone changes nothing; only the middle row, with the
    // switch on and a negative answer, gets the callback's code back. In every row the first of
    // the three axes is the last one delivered.
    const Case cases[] = {
        {false, answerFailure, DI_OK},
        {true, answerFailure, DIERR_INVALIDPARAM},
        {true, answerTwo, DI_OK},
    };
    for (const Case& c : cases) {
        simEnumObjectsPassesFailure(c.passes);
        int calls = 0;
        EXPECT_EQ(c.result, device->EnumObjects(c.callback, &calls, DIDFT_AXIS)) << c.passes;
        EXPECT_EQ(1, calls);
    }
    EXPECT_EQ(0, simViolationCount());
    device->Release();
    di->Release();
}

// What a real DirectInput gives after Acquire: no motion that was not read,
// no key that was already down; Unacquire forgets the keys.
TEST_F(Sim, AcquireStartsFromNoMotionAndNoHeldKeys) {
    int mouseId = simAddDevice(SIM_MOUSE, "Mouse", nullptr, 3, 3, 0);
    int keysId = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    IDirectInputA* di = input();
    IDirectInputDeviceA* mouse = open(di, mouseId);
    IDirectInputDeviceA* keys = open(di, keysId);
    EXPECT_EQ(DI_OK, mouse->SetDataFormat(&c_dfDIMouse));
    EXPECT_EQ(DI_OK, keys->SetDataFormat(&c_dfDIKeyboard));

    DIMOUSESTATE moved{5, -7, 120, {0x80, 0, 0, 0}};
    // Given before Acquire, so the motion is dropped, while the button is a state and still reads
    // as down afterwards.
    simSetState(mouseId, &moved, sizeof moved);
    EXPECT_EQ(DI_OK, mouse->Acquire());
    DIMOUSESTATE m{};
    EXPECT_EQ(DI_OK, mouse->GetDeviceState(sizeof m, &m));
    EXPECT_EQ(0, m.lX);
    EXPECT_EQ(0, m.lZ);
    EXPECT_EQ(0x80, m.rgbButtons[0]);

    BYTE state[256] = {};
    state[DIK_A] = 0x80;
    simSetState(keysId, state, sizeof state);
    EXPECT_EQ(DI_OK, keys->Acquire());
    BYTE k[256];
    EXPECT_EQ(DI_OK, keys->GetDeviceState(sizeof k, k));
    EXPECT_EQ(0, k[DIK_A]) << "held at Acquire";
    // DIK_A is still 0x80 in this record. Setting it again without a release between keeps it
    // hidden, while DIK_B goes down after the Acquire and shows.
    state[DIK_B] = 0x80;
    simSetState(keysId, state, sizeof state);
    EXPECT_EQ(DI_OK, keys->GetDeviceState(sizeof k, k));
    EXPECT_EQ(0, k[DIK_A]);
    EXPECT_EQ(0x80, k[DIK_B]) << "pressed while acquired";
    // It takes two updates: the one with the key up ends the hiding, and only then does the next
    // press count.
    state[DIK_A] = 0;
    simSetState(keysId, state, sizeof state);
    state[DIK_A] = 0x80;
    simSetState(keysId, state, sizeof state);
    EXPECT_EQ(DI_OK, keys->GetDeviceState(sizeof k, k));
    EXPECT_EQ(0x80, k[DIK_A]) << "released and pressed again";

    // Both keys are still down in the device's state, so the new Acquire treats them as held and
    // hides them, DIK_B included although it showed a moment ago.
    EXPECT_EQ(DI_OK, keys->Unacquire());
    EXPECT_EQ(DI_OK, keys->Acquire());
    EXPECT_EQ(DI_OK, keys->GetDeviceState(sizeof k, k));
    EXPECT_EQ(0, k[DIK_A]);
    EXPECT_EQ(0, k[DIK_B]);

    // Input that arrives right after the Acquire shows.
    EXPECT_EQ(DI_OK, keys->Unacquire());
    BYTE after[256] = {};
    after[DIK_C] = 0x80;
    // Set directly, DIK_C would count as held at Acquire and read as up. This state waits until
    // Acquire has noted the held keys, so DIK_C reads as a new press; DIK_A is up because the new
    // record leaves it out.
    simSetStateAfterAcquire(keysId, after, sizeof after);
    EXPECT_EQ(DI_OK, keys->Acquire());
    EXPECT_EQ(DI_OK, keys->GetDeviceState(sizeof k, k));
    EXPECT_EQ(0x80, k[DIK_C]);
    EXPECT_EQ(0, k[DIK_A]);
    EXPECT_EQ(0, simViolationCount());
    keys->Release();
    mouse->Release();
    di->Release();
}

TEST_F(Sim, AxisObjectsAndRangeRecords) {
    int id = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 4, 0);
    IDirectInputA* di = input();
    IDirectInputDeviceA* device = open(di, id);
    std::vector<DWORD> types;
    EXPECT_EQ(DI_OK, device->EnumObjects(collectTypes, &types, DIDFT_AXIS));
    // Three axes were asked for, so the default objects are absolute axes with the instances 0 to
    // 2, in that order.
    const std::vector<DWORD> defaults = {DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0),
                                         DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1),
                                         DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(2)};
    EXPECT_EQ(defaults, types);
    int calls = 0;
    EXPECT_EQ(DI_OK, device->EnumObjects(answerTwo, &calls, DIDFT_AXIS));
    // A failure code handed back by the callback ends the enumeration quietly.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, simViolationCount());

    const DWORD custom[] = {0x00FF0102, 0x00FF0202};
    // Replaces the default axis objects, so their ids stop being valid; the dwObj case below
    // depends on that.
    simSetAxisObjects(id, custom, 2);
    DIPROPRANGE good{};
    // dwSize covers the whole record and dwHeaderSize only its header. With DIPH_BYID, dwObj names
    // the axis by the dwType that EnumObjects reports.
    good.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), custom[1], DIPH_BYID};
    good.lMin = -1000;
    good.lMax = 1000;
    EXPECT_EQ(DI_OK, device->SetProperty(DIPROP_RANGE, &good.diph));
    LONG min = 0, max = 0;
    EXPECT_EQ(1, simAxisRange(id, custom[1], &min, &max));
    EXPECT_EQ(-1000, min);
    EXPECT_EQ(1000, max);
    // Ranges are kept per axis object, so the axis that was never given one has none to report.
    EXPECT_EQ(0, simAxisRange(id, custom[0], &min, &max));
    EXPECT_EQ(DIERR_UNSUPPORTED, device->SetProperty(DIPROP_DEADZONE, &good.diph));

    struct Case {
        const char* what;
        DIPROPRANGE range;
        HRESULT hr;
    };
    // Rejected records must not overwrite the stored range.
    auto changed = [&](auto change) {
        // Starts from the accepted record, so each case is wrong in one respect only. The range is
        // changed to -1..1 so that a rejected record stored by mistake would show in the check
        // after the loop.
        DIPROPRANGE r = good;
        r.lMin = -1;
        r.lMax = 1;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"dwSize", changed([](DIPROPRANGE& r) { r.diph.dwSize = sizeof(DIPROPHEADER); }),
         DIERR_INVALIDPARAM},
        {"dwHeaderSize", changed([](DIPROPRANGE& r) { r.diph.dwHeaderSize = 0; }),
         DIERR_INVALIDPARAM},
        {"dwHow", changed([](DIPROPRANGE& r) { r.diph.dwHow = DIPH_DEVICE; }), DIERR_INVALIDPARAM},
        {"dwObj", changed([&](DIPROPRANGE& r) { r.diph.dwObj = defaults[0]; }),
         DIERR_OBJECTNOTFOUND},
        {"lMin", changed([](DIPROPRANGE& r) { r.lMin = 5, r.lMax = 4; }), DIERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        // Empties the log so that entry 0 is the SetProperty below. Violations are not log entries
        // and keep adding up, hence the count taken beforehand.
        simClearLog();
        int before = simViolationCount();
        DIPROPRANGE r = c.range;
        EXPECT_EQ(c.hr, device->SetProperty(DIPROP_RANGE, &r.diph)) << c.what;
        EXPECT_EQ(before + 1, simViolationCount()) << c.what;
        SimCall call;
        ASSERT_TRUE(simLogEntry(0, &call));
        // The axis id is logged as the argument even when the record is refused.
        EXPECT_EQ(r.diph.dwObj, call.arg) << c.what;
    }
    EXPECT_EQ(1, simAxisRange(id, custom[1], &min, &max));
    EXPECT_EQ(-1000, min);

    EXPECT_EQ(DI_OK, device->SetDataFormat(&c_dfDIJoystick2));
    EXPECT_EQ(DI_OK, device->Acquire());
    // Wine takes a range while acquired.
    good.lMin = -5;
    EXPECT_EQ(DI_OK, device->SetProperty(DIPROP_RANGE, &good.diph));
    EXPECT_EQ(1, simAxisRange(id, custom[1], &min, &max));
    EXPECT_EQ(-5, min);
    device->Release();
    di->Release();
}

TEST_F(Sim, FaultsFireOnTheNthMatchingCallOnce) {
    int a = simAddDevice(SIM_KEYBOARD, "Keys A", nullptr, 0, 256, 0);
    int b = simAddDevice(SIM_KEYBOARD, "Keys B", nullptr, 0, 256, 0);
    // The count includes the next matching call, so 1 fails the very next creation. The fault is
    // then spent, and input() succeeds.
    simFailCall(SIM_CREATE, SIM_DIRECTINPUT, 1, E_OUTOFMEMORY);
    IDirectInputA* di = reinterpret_cast<IDirectInputA*>(1);
    EXPECT_EQ(E_OUTOFMEMORY, DirectInputCreateA(self(), 0x0700, &di, nullptr));
    EXPECT_EQ(nullptr, di);
    di = input();

    // CreateDevice is a call on the DirectInput object, but a fault can name the device it
    // concerns. Opening the first keyboard therefore neither fails nor uses the fault up.
    simFailCall(SIM_CREATEDEVICE, b, 1, E_FAIL);
    IDirectInputDeviceA* keysA = open(di, a);
    GUID guid;
    simDeviceGuid(b, &guid);
    IDirectInputDeviceA* keysB = reinterpret_cast<IDirectInputDeviceA*>(1);
    EXPECT_EQ(E_FAIL, di->CreateDevice(guid, &keysB, nullptr));
    EXPECT_EQ(nullptr, keysB);
    keysB = open(di, b);
    EXPECT_EQ(DI_OK, keysA->SetDataFormat(&c_dfDIKeyboard));
    EXPECT_EQ(DI_OK, keysB->SetDataFormat(&c_dfDIKeyboard));

    // Only this keyboard's Acquire calls count: the other's does not, the first here passes, and
    // the second fails. The failed call leaves the device unacquired, and the one after it works
    // again.
    simFailCall(SIM_ACQUIRE, a, 2, DIERR_OTHERAPPHASPRIO);
    simFailCall(SIM_DEV_RELEASE, SIM_ANY, 1, E_FAIL);  // ignored: Release cannot fail
    EXPECT_EQ(DI_OK, keysB->Acquire());
    EXPECT_EQ(DI_OK, keysA->Acquire());
    EXPECT_EQ(DI_OK, keysA->Unacquire());
    EXPECT_EQ(DIERR_OTHERAPPHASPRIO, keysA->Acquire());
    EXPECT_EQ(0, simIsAcquired(a));
    EXPECT_EQ(DI_OK, keysA->Acquire());

    // The first read matches both faults. The one added first gives the result, and the same call
    // uses up the other, so the second read succeeds.
    simFailCall(SIM_GETDEVICESTATE, SIM_ANY, 1, E_PENDING);
    simFailCall(SIM_GETDEVICESTATE, b, 1, DIERR_INPUTLOST);
    BYTE keys[256];
    EXPECT_EQ(E_PENDING, keysB->GetDeviceState(sizeof keys, keys));
    EXPECT_EQ(DI_OK, keysB->GetDeviceState(sizeof keys, keys));

    // Cleared before any call could meet it, so the Unacquire below works.
    simFailCall(SIM_UNACQUIRE, SIM_ANY, 1, E_FAIL);
    simClearFaults();
    EXPECT_EQ(DI_OK, keysA->Unacquire());
    EXPECT_EQ(0u, keysA->Release());
    EXPECT_EQ(0u, keysB->Release());
    EXPECT_EQ(0u, di->Release());
    EXPECT_EQ(0, simLiveRefs());
    EXPECT_EQ(0, simViolationCount());
}

TEST_F(Sim, LogRecordsEachCallWithItsResultAndCanBeSwitchedOff) {
    int id = simAddDevice(SIM_MOUSE, "Mouse", nullptr, 3, 3, 0);
    IDirectInputA* di = input();
    IDirectInputDeviceA* mouse = open(di, id);
    IDirectInputDevice2A* second = device2(mouse);
    EXPECT_EQ(DI_OK, second->SetDataFormat(&c_dfDIMouse));
    // The device is not acquired, so the call is refused and the null buffer does not matter. It
    // is here for a logged failure with a known size argument.
    EXPECT_EQ(DIERR_NOTACQUIRED, mouse->GetDeviceState(sizeof(DIMOUSESTATE), nullptr));

    // CreateDevice is logged against the DirectInput object, not the new device, and each device
    // call under the face it came through. The last field is not compared.
    const SimCall expected[] = {
        {SIM_CREATE, SIM_DIRECTINPUT, SIM_FACE_NONE, DI_OK, 0, 0},
        {SIM_CREATEDEVICE, SIM_DIRECTINPUT, SIM_FACE_NONE, DI_OK, 0, 0},
        {SIM_DEV_QUERYINTERFACE, id, SIM_FACE_DEVICE, S_OK, 0, 0},
        {SIM_SETDATAFORMAT, id, SIM_FACE_DEVICE2, DI_OK, 0, 0},
        {SIM_GETDEVICESTATE, id, SIM_FACE_DEVICE, DIERR_NOTACQUIRED, sizeof(DIMOUSESTATE), 0},
    };
    // Must stop the test on a mismatch: the loop runs to the log's length and would read past the
    // end of the table.
    ASSERT_EQ(int(std::size(expected)), simLogLength());
    for (int i = 0; i < simLogLength(); ++i) {
        SimCall call;
        ASSERT_TRUE(simLogEntry(i, &call));
        EXPECT_EQ(expected[i].method, call.method) << i;
        EXPECT_EQ(expected[i].target, call.target) << i;
        EXPECT_EQ(expected[i].face, call.face) << i;
        EXPECT_EQ(expected[i].result, call.result) << i;
        EXPECT_EQ(expected[i].arg, call.arg) << i;
    }
    EXPECT_EQ(1, simCallCount(SIM_SETDATAFORMAT, id));
    EXPECT_EQ(1, simCallCount(SIM_SETDATAFORMAT, SIM_ANY));
    EXPECT_EQ(0, simCallCount(SIM_SETDATAFORMAT, SIM_DIRECTINPUT));
    EXPECT_EQ(1, simCallCount(SIM_CREATEDEVICE, SIM_DIRECTINPUT));
    EXPECT_EQ(0, simCallCount(SIM_SETCOOPERATIVELEVEL, SIM_ANY));

    // With logging off the calls still take effect, but they are neither listed nor counted.
    simSetLogging(0);
    EXPECT_EQ(DI_OK, mouse->Acquire());
    EXPECT_EQ(int(std::size(expected)), simLogLength());
    EXPECT_EQ(0, simCallCount(SIM_ACQUIRE, id));
    simSetLogging(1);
    // Clearing drops the counts together with the entries, so the creation logged at the start is
    // no longer counted.
    simClearLog();
    EXPECT_EQ(0, simLogLength());
    EXPECT_EQ(0, simCallCount(SIM_CREATE, SIM_ANY));
    second->Release();
    mouse->Release();
    di->Release();
    // One entry for each of the three Release calls, those of the two faces and that of the
    // DirectInput object.
    EXPECT_EQ(3, simLogLength());
}

}  // namespace
