// Opening and closing devices, the teardown when nothing is left open, and the
// host's cleanup call.
#include <gtest/gtest.h>

// Checks how the library counts open devices and when it lets go of DirectInput. The tests add
// simulated devices, open and close them by kind (0 joystick, 1 keyboard, 2 mouse) and index, then
// inspect reference counts, the call log and the modes the host was called with, where 2 registers
// the cleanup procedure and 0 withdraws it. The first open performs setup and enumeration; a close
// that leaves nothing open releases DirectInput and withdraws. Injected failures are usually armed
// after an explicit setup, so that they strike the open and not the enumeration.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "support/library_fixture.h"

namespace {

using OpenTest = LibraryTest;

TEST_F(OpenTest, OpeningTwiceOpensOnce) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 1);
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    // The slot is already filled, so this succeeds without acquiring again and without raising the
    // open counter.
    EXPECT_EQ(lib.openDevice(0, 0), 0);

    EXPECT_EQ(simDeviceRefs(stick), 1);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, stick), 1);
    EXPECT_TRUE(simIsAcquired(stick));
    // One close is enough: the open counter is 1.
    EXPECT_EQ(lib.closeObject(0, 0), 0);
    EXPECT_EQ(simDeviceRefs(stick), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
}

// An unknown kind is answered with 0, not an error, yet setup still runs. The first pass creates
// DirectInput and registers; the other two find it in place, which is why one create and one mode
// 2 are expected for three calls.
TEST_F(OpenTest, UnknownKindSetsUpAndOpensNothing) {
    addDevices(SIM_KEYBOARD, 1, "Keys");
    for (int32_t kind : {3, -1, 5}) {
        EXPECT_EQ(lib.openDevice(kind, 0), 0) << kind;
    }
    EXPECT_EQ(simCallCount(SIM_CREATE, SIM_ANY), 1);
    EXPECT_EQ(simCallCount(SIM_CREATEDEVICE, SIM_ANY), 1);  // the enumeration's only
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
}

TEST_F(OpenTest, IndexOutsideTheCountGivesNoDevice) {
    addDevices(SIM_KEYBOARD, 1, "Keys");
    addDevices(SIM_MOUSE, 2, "Rodent");
    // Each kind has its own count. With one keyboard and two mice, {1, 1} and {2, 2} are the first
    // indices past the end, and {0, 0} fails because there is no joystick.
    const struct {
        int32_t kind, index;
    } cases[] = {{1, 2}, {1, 1}, {1, -1}, {0, 0}, {2, 2}, {2, INT32_MIN}, {0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(lib.openDevice(c.kind, c.index), kInputNoDevice) << c.kind << "," << c.index;
    }
    // Enumeration creates each of the three devices once; a refused index must not add a fourth
    // creation.
    EXPECT_EQ(simCallCount(SIM_CREATEDEVICE, SIM_ANY), 3);  // the enumeration's only
}

TEST_F(OpenTest, FailingCreateDeviceIsTranslatedAndLeavesTheSlotClosed) {
    int keys = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    // Armed after setup, because the enumeration calls CreateDevice as well and would otherwise
    // take the failure.
    simFailCall(SIM_CREATEDEVICE, SIM_DIRECTINPUT, 1, static_cast<HRESULT>(0x80070002));

    EXPECT_EQ(lib.openDevice(1, 0), kInputNotFound);
    EXPECT_EQ(simDeviceRefs(keys), 0);
    uint8_t state[kKeyCount] = {};
    // The keyboard is enumerated but its slot is empty, which reads as -1.
    EXPECT_EQ(lib.getKeyboardState(0, state), -1);
    // Nothing was counted open: a close tears down.
    EXPECT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
}

TEST_F(OpenTest, SetupFailureInOpenIsTranslatedAndOpensNothing) {
    addDevices(SIM_KEYBOARD, 1, "Keys");
    // Fails the creation of DirectInput itself, so the enumeration is never reached and no device
    // is created.
    simFailCall(SIM_CREATE, SIM_ANY, 1, DIERR_OUTOFMEMORY);
    EXPECT_EQ(lib.openDevice(1, 0), kInputOutOfMemory);
    EXPECT_EQ(simCallCount(SIM_CREATEDEVICE, SIM_ANY), 0);
}

struct StepFailure {
    // Serves both as the simulator's device kind and as the kind argument of openDevice, so the
    // two numberings have to agree.
    int kind;
    // The simulated call that fails the first time it is made on the device after setup.
    int method;
    HRESULT failure;
    InputStatus expected;
};

// A joystick open has two more steps that can fail than the others: fetching its second interface
// and enumerating its axes. Codes the library does not translate, such as E_NOINTERFACE and
// E_FAIL, are expected back unchanged.
const StepFailure kStepFailures[] = {
    {SIM_JOYSTICK, SIM_DEV_QUERYINTERFACE, E_NOINTERFACE, static_cast<InputStatus>(E_NOINTERFACE)},
    {SIM_JOYSTICK, SIM_SETDATAFORMAT, DIERR_ACQUIRED, kInputAcquired},
    {SIM_JOYSTICK, SIM_ENUMOBJECTS, DIERR_INVALIDPARAM, kInputInvalidParam},
    {SIM_JOYSTICK, SIM_ACQUIRE, DIERR_ACQUIRED, kInputAcquired},
    {SIM_JOYSTICK, SIM_ACQUIRE, E_FAIL, static_cast<InputStatus>(E_FAIL)},
    {SIM_KEYBOARD, SIM_SETDATAFORMAT, DIERR_NOTINITIALIZED, kInputNotInitialized},
    {SIM_KEYBOARD, SIM_ACQUIRE, DIERR_ACQUIRED, kInputAcquired},
    {SIM_MOUSE, SIM_SETDATAFORMAT, E_PENDING, kInputPending},
    {SIM_MOUSE, SIM_ACQUIRE, DIERR_OUTOFMEMORY, kInputOutOfMemory},
};

class OpenStepFailureTest : public LibraryTest, public testing::WithParamInterface<StepFailure> {};

// Whatever step fails, every interface that attempt obtained is released and
// nothing is counted open.
TEST_P(OpenStepFailureTest, ReleasesWhatTheAttemptObtained) {
    const StepFailure& c = GetParam();
    int device = simAddDevice(c.kind, "Device", nullptr, 3, 4, 1);
    // Has to precede the injected failure: enumeration also queries a joystick for its second
    // interface, and would skip the device instead of failing the open.
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    simFailCall(c.method, device, 1, c.failure);

    EXPECT_EQ(lib.openDevice(c.kind, 0), c.expected);
    EXPECT_EQ(simDeviceRefs(device), 0);
    EXPECT_FALSE(simIsAcquired(device));

    // A second attempt, now without the fault, opens it.
    EXPECT_EQ(lib.openDevice(c.kind, 0), 0);
    EXPECT_EQ(simDeviceRefs(device), 1);
    EXPECT_EQ(lib.closeObject(c.kind, 0), 0);
    // One close tears everything down only if the failed attempt left the counter at 0; a leftover
    // count would keep the object alive.
    EXPECT_EQ(simDirectInputObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, OpenStepFailureTest, testing::ValuesIn(kStepFailures));

TEST_F(OpenTest, EveryJoystickAxisGetsTheFullRangeAndNoDeviceACooperativeLevel) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 4, 8, 1);
    // Instance 5 leaves a gap in the numbering and the last axis is relative, so ranging only
    // absolute axes or only consecutive instances would fail the checks below.
    const DWORD axes[] = {
        DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1),
        DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(5), DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(2)};
    simSetAxisObjects(stick, axes, 4);
    addDevices(SIM_KEYBOARD, 1, "Keys");
    addDevices(SIM_MOUSE, 1, "Rodent");

    ASSERT_EQ(lib.openDevice(0, 0), 0);
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    ASSERT_EQ(lib.openDevice(2, 0), 0);

    for (DWORD type : axes) {
        LONG min = 0, max = 0;
        ASSERT_TRUE(simAxisRange(stick, type, &min, &max)) << std::hex << type;
        EXPECT_EQ(min, -32768);
        EXPECT_EQ(max, 32767);
    }
    EXPECT_EQ(simCallCount(SIM_SETPROPERTY, stick), 4);
    EXPECT_EQ(simCallCount(SIM_SETCOOPERATIVELEVEL, SIM_ANY), 0);

    // The joystick is kept by its second interface.
    int secondFace = 0;
    // Looks through the log for the interface that Acquire was called on; starting from 0, the
    // last match wins.
    for (int i = 0; i < simLogLength(); ++i) {
        SimCall call;
        simLogEntry(i, &call);
        if (call.target == stick && call.method == SIM_ACQUIRE) secondFace = call.face;
    }
    EXPECT_EQ(secondFace, SIM_FACE_DEVICE2);
}

// The callback hands the failure back; whether the open fails depends only on
// what EnumObjects makes of it: DI_OK (Wine's keyboard and mouse) or the
// failure itself (Wine's HID joysticks).
TEST_F(OpenTest, FailedAxisRangeEndsTheOpenOnlyThroughEnumObjectsResult) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 8, 0);
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    struct Case {
        bool passes;
        InputStatus open;
        int refs;
    };
    // When EnumObjects hides the failure the open succeeds and holds one reference; when it passes
    // the failure on, the open returns it translated and holds none.
    for (const Case& c : {Case{false, 0, 1}, Case{true, kInputInvalidParam, 0}}) {
        SCOPED_TRACE(c.passes);
        simEnumObjectsPassesFailure(c.passes);
        simClearLog();
        // The second of three axes fails. The callback stops the enumeration there, hence two
        // SetProperty calls in both cases.
        simFailCall(SIM_SETPROPERTY, stick, 2, DIERR_INVALIDPARAM);
        EXPECT_EQ(lib.openDevice(0, 0), c.open);
        EXPECT_EQ(simDeviceRefs(stick), c.refs);
        EXPECT_EQ(simCallCount(SIM_SETPROPERTY, stick), 2) << "the third axis was ranged";
        EXPECT_EQ(simCallCount(SIM_ACQUIRE, stick), c.open == 0 ? 1 : 0);
        // Succeeds in both cases and tears down, so the next pass starts with a fresh setup.
        EXPECT_EQ(lib.closeObject(0, 0), 0);
    }
}

using CloseTest = LibraryTest;

TEST_F(CloseTest, LastCloseTearsDownAndTheNextOpenEnumeratesAfresh) {
    int first = simAddDevice(SIM_JOYSTICK, "First", nullptr, 2, 2, 0);
    int second = simAddDevice(SIM_JOYSTICK, "Second", nullptr, 2, 2, 0);
    ASSERT_EQ(lib.openDevice(0, 1), 0);
    ASSERT_EQ(lib.closeObject(0, 1), 0);

    EXPECT_EQ(simDirectInputObjects(), 0);
    EXPECT_EQ(simCallCount(SIM_DI_RELEASE, SIM_DIRECTINPUT), 1);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0}));

    // Unplugged while torn down: the queries still describe the last
    // enumeration until something sets up again.
    simRemoveDevice(first);
    int32_t a, b, p;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getJoyInfo(0, &a, &b, &p, name), 0);
    EXPECT_EQ(std::string(name), "First");

    EXPECT_EQ(lib.openDevice(0, 1), kInputNoDevice);  // enumerated again: one joystick
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0, 2}));
    // The refused open above left its setup in place, so this one enumerates nothing, and the
    // remaining joystick has moved from index 1 to 0.
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    EXPECT_EQ(simDeviceRefs(second), 1);
    ASSERT_EQ(lib.getJoyInfo(0, &a, &b, &p, name), 0);
    EXPECT_EQ(std::string(name), "Second");
    ASSERT_EQ(lib.closeObject(0, 0), 0);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0, 2, 0}));
}

TEST_F(CloseTest, ClosingWhatIsNotOpenChangesNothingWhileSomethingIsOpen) {
    addDevices(SIM_KEYBOARD, 2, "Keys");
    int mouse = addDevices(SIM_MOUSE, 1, "Rodent")[0];
    ASSERT_EQ(lib.openDevice(2, 0), 0);

    // Covers enumerated but closed slots, indices past the count, a negative index, a kind without
    // devices and an unknown kind. The open mouse keeps the counter at 1, so none of them may tear
    // down.
    const struct {
        int32_t kind, index;
    } cases[] = {{1, 0}, {1, 1}, {1, 5}, {1, -1}, {0, 0}, {2, 1}, {7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(lib.closeObject(c.kind, c.index), 0) << c.kind << "," << c.index;
    }
    EXPECT_EQ(simDeviceRefs(mouse), 1);
    EXPECT_EQ(simDirectInputObjects(), 1);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
}

TEST_F(CloseTest, CloseWithNothingOpenTearsDownWhateverTheKind) {
    addDevices(SIM_KEYBOARD, 1, "Keys");
    // The teardown depends on the open counter alone, so even kinds 5 and -3 trigger it. Setup has
    // to run again on each pass because the previous close released DirectInput.
    for (int32_t kind : {5, 1, 0, -3}) {
        SCOPED_TRACE(kind);
        host.reset();
        ASSERT_EQ(lib.inputSystemSetup(), 0);
        EXPECT_EQ(lib.closeObject(kind, 0), 0);
        EXPECT_EQ(simDirectInputObjects(), 0);
        EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0}));
    }
}

TEST_F(CloseTest, CloseReleasesTheDeviceAndUnacquiresIt) {
    int keys = addDevices(SIM_KEYBOARD, 1, "Keys")[0];
    int mouse = addDevices(SIM_MOUSE, 1, "Rodent")[0];
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    ASSERT_EQ(lib.openDevice(2, 0), 0);
    ASSERT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(simCallCount(SIM_UNACQUIRE, keys), 1);
    EXPECT_EQ(simDeviceRefs(keys), 0);
    EXPECT_EQ(simDirectInputObjects(), 1);  // the mouse is still open
    uint8_t state[kKeyCount] = {};
    EXPECT_EQ(lib.getKeyboardState(0, state), -1);
    EXPECT_EQ(lib.closeObject(2, 0), 0);
    EXPECT_EQ(simDeviceRefs(mouse), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
}

TEST_F(CloseTest, CloseAllWithEveryKindOpenClosesAllAndReleasesOnce) {
    int stick = addDevices(SIM_JOYSTICK, 1, "Stick")[0];
    int mouse = addDevices(SIM_MOUSE, 1, "Rodent")[0];
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    ASSERT_EQ(lib.openDevice(2, 0), 0);

    EXPECT_EQ(lib.closeAllDevice(), 0);
    EXPECT_EQ(simDeviceRefs(stick), 0);
    EXPECT_EQ(simDeviceRefs(mouse), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
    // Closing the mouse brings the counter to 0 and releases the object; the joystick closed
    // before it must not.
    EXPECT_EQ(simCallCount(SIM_DI_RELEASE, SIM_DIRECTINPUT), 1);
}

// The pass treats each enumerated index like a separate close. Joystick 0 finds the keyboard still
// open and does nothing, keyboard 0 closes the last device and withdraws, and the two mice then
// find nothing open and withdraw again. DirectInput is released only the first time.
TEST_F(CloseTest, CloseAllWithdrawsAtEveryIndexAfterTheLastOpenDeviceClosed) {
    addDevices(SIM_JOYSTICK, 1, "Stick");
    int keys = addDevices(SIM_KEYBOARD, 1, "Keys")[0];
    addDevices(SIM_MOUSE, 2, "Rodent");
    ASSERT_EQ(lib.openDevice(1, 0), 0);

    EXPECT_EQ(lib.closeAllDevice(), 0);
    EXPECT_EQ(simDeviceRefs(keys), 0);
    EXPECT_EQ(simCallCount(SIM_DI_RELEASE, SIM_DIRECTINPUT), 1);
    // After keyboard 0, mouse 0 and mouse 1.
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0, 0, 0}));
}

// Without an enumerated index there is nothing to visit, so no close runs and both the object and
// the registration remain.
TEST_F(CloseTest, CloseAllWithNothingEnumeratedDoesNothing) {
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    EXPECT_EQ(lib.closeAllDevice(), 0);
    EXPECT_EQ(simDirectInputObjects(), 1);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
}

TEST_F(CloseTest, HostCleanupCallClosesEverything) {
    int stick = addDevices(SIM_JOYSTICK, 2, "Stick")[1];
    int keys = addDevices(SIM_KEYBOARD, 1, "Keys")[0];
    ASSERT_EQ(lib.openDevice(0, 1), 0);
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);

    // The procedure must not use its argument, which here is no valid pointer.
    EXPECT_EQ(calls[0].procedure(reinterpret_cast<void*>(0xDEAD)), 0);
    EXPECT_EQ(simDeviceRefs(stick), 0);
    EXPECT_EQ(simDeviceRefs(keys), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
    // Withdrawn from within the call, with the same procedure.
    calls = host.calls();
    ASSERT_EQ(calls.size(), 2u);  // registered, then withdrawn after keyboard 0
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].mode, 0);
        EXPECT_EQ(calls[i].procedure, calls[0].procedure);
        EXPECT_EQ(calls[i].data, nullptr);
    }
}

// The host's refusal does not stop the teardown; it only changes what closeObject returns.
// DIERR_INPUTLOST shows that even a code with a translation comes back as the host gave it.
TEST_F(CloseTest, NegativeWithdrawalComesBackRawFromCloseAndIsIgnoredByCloseAll) {
    addDevices(SIM_KEYBOARD, 2, "Keys");
    for (int32_t refusal : {-5, static_cast<int32_t>(DIERR_INPUTLOST)}) {
        SCOPED_TRACE(refusal);
        // The registration needs an accepting host, so the refusal is set only after the open.
        host.setResult(0);
        ASSERT_EQ(lib.openDevice(1, 0), 0);
        host.setResult(refusal);
        EXPECT_EQ(lib.closeObject(1, 0), refusal);
        EXPECT_EQ(simDirectInputObjects(), 0);

        host.setResult(0);
        ASSERT_EQ(lib.openDevice(1, 1), 0);
        host.setResult(refusal);
        EXPECT_EQ(lib.closeAllDevice(), 0);
        EXPECT_EQ(simDirectInputObjects(), 0);
    }
}

}  // namespace
