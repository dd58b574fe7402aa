// Setup, enumeration into the registry, and the information queries.
#include <gtest/gtest.h>

#include <string.h>

// Checks what setup records about the attached devices and how the queries report it. Simulated
// devices are added first; then inputSystemSetup, or the first query, creates DirectInput,
// enumerates joysticks, keyboards and mice in that order and registers a cleanup procedure with
// the host. The queries answer from tables filled during that enumeration, and those tables
// survive a teardown. Failures are injected at single calls to show which stage stops, what stays
// behind and whether the code is returned raw or translated. Outputs are prefilled with known
// values so that an unwanted write shows up.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "support/library_fixture.h"

namespace {

using EnumerationTest = LibraryTest;

struct JoyInfo {
    InputStatus status;
    int32_t axes, buttons, povs;
    // One byte longer than the library may write, so that a write past the end changes the last
    // byte.
    char name[kProductNameSize + 1];
};

// Fills the struct with 0x55 before the query, so an output the library left alone reads
// 0x55555555, or 0x55 in the name. The query itself runs setup if none has been done.
JoyInfo joyInfo(const VovevedLibrary& lib, int32_t index) {
    JoyInfo info;
    memset(&info, 0x55, sizeof info);
    info.status = lib.getJoyInfo(index, &info.axes, &info.buttons, &info.povs, info.name);
    return info;
}

// A name that fills the whole buffer has no terminator, so the length has to be bounded.
std::string nameOf(const char* name) {
    return std::string(name, strnlen(name, kProductNameSize));
}

TEST_F(EnumerationTest, NineJoysticksGiveEightAndTheOtherKindsStillEnumerate) {
    for (int i = 0; i < 9; ++i) {
        std::string name = "Stick " + std::to_string(i);
        // Axes, buttons and hats differ from stick to stick, so a value stored under the wrong
        // index is noticed. Stick 7, the last one kept, has 10, 17 and 3.
        simAddDevice(SIM_JOYSTICK, name.c_str(), nullptr, 3 + i, 10 + i, i % 4);
    }
    addDevices(SIM_KEYBOARD, 3, "Keys", 0, 101);
    addDevices(SIM_MOUSE, 1, "Rodent", 3, 5);

    ASSERT_EQ(lib.inputSystemSetup(), 0);

    for (int i = 0; i < 8; ++i) {
        JoyInfo info = joyInfo(lib, i);
        ASSERT_EQ(info.status, 0) << i;
        EXPECT_EQ(nameOf(info.name), "Stick " + std::to_string(i));
        EXPECT_EQ(info.axes, 3 + i);
        EXPECT_EQ(info.buttons, 10 + i);
        EXPECT_EQ(info.povs, i % 4);
    }
    EXPECT_EQ(joyInfo(lib, 8).status, -1);

    int32_t keys = 0;
    char name[kProductNameSize];
    EXPECT_EQ(lib.getKeyInfo(1, &keys, name), 0);
    EXPECT_EQ(nameOf(name), "Keys 1");
    EXPECT_EQ(keys, 101);
    // Only two of the three keyboards fit, so index 2 is refused like an unknown one.
    EXPECT_EQ(lib.getKeyInfo(2, &keys, name), -1);

    int32_t axes = 0, buttons = 0;
    EXPECT_EQ(lib.getMouseInfo(0, &axes, &buttons, name), 0);
    EXPECT_EQ(nameOf(name), "Rodent 0");
    EXPECT_EQ(axes, 3);
    EXPECT_EQ(buttons, 5);
    EXPECT_EQ(lib.getMouseInfo(1, &axes, &buttons, name), -1);

    // The enumeration asked for each kind once, in order, attached devices only.
    std::vector<DWORD> types;
    // Collects the device type passed to each EnumDevices call, in call order.
    for (int i = 0; i < simLogLength(); ++i) {
        SimCall call;
        simLogEntry(i, &call);
        if (call.method == SIM_ENUMDEVICES) types.push_back(call.arg);
    }
    EXPECT_EQ(types, (std::vector<DWORD>{DIDEVTYPE_JOYSTICK, DIDEVTYPE_KEYBOARD, DIDEVTYPE_MOUSE}));
}

TEST_F(EnumerationTest, CallbacksCalledAfterStopWriteNothing) {
    // Makes the simulator go on calling back after it was told to stop, so the callbacks
    // themselves have to hold the limit.
    simIgnoreEnumStop(1);
    std::vector<int> sticks = addDevices(SIM_JOYSTICK, 10, "Stick");
    std::vector<int> keyboards = addDevices(SIM_KEYBOARD, 4, "Keys");
    std::vector<int> mice = addDevices(SIM_MOUSE, 4, "Rodent");

    ASSERT_EQ(lib.inputSystemSetup(), 0);

    // Nothing beyond each kind's capacity was even created.
    EXPECT_EQ(simCallCount(SIM_CREATEDEVICE, SIM_DIRECTINPUT), 8 + 2 + 2);
    EXPECT_EQ(joyInfo(lib, 7).status, 0);
    EXPECT_EQ(nameOf(joyInfo(lib, 7).name), "Stick 7");
    EXPECT_EQ(joyInfo(lib, 8).status, -1);
    int32_t keys;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getKeyInfo(1, &keys, name), 0);
    EXPECT_EQ(nameOf(name), "Keys 1");
    int32_t axes, buttons;
    ASSERT_EQ(lib.getMouseInfo(1, &axes, &buttons, name), 0);
    EXPECT_EQ(nameOf(name), "Rodent 1");
    EXPECT_EQ(lib.getMouseInfo(2, &axes, &buttons, name), -1);
}

// The entry counts only once the second interface is obtained. The failed joystick leaves no gap,
// so Third answers at index 1, and its first interface is released again.
TEST_F(EnumerationTest, JoystickWithoutSecondInterfaceIsSkippedAndTheNextTakesItsIndex) {
    simAddDevice(SIM_JOYSTICK, "First", nullptr, 2, 2, 0);
    int broken = simAddDevice(SIM_JOYSTICK, "Broken", nullptr, 4, 4, 1);
    simAddDevice(SIM_JOYSTICK, "Third", nullptr, 6, 8, 2);
    simFailCall(SIM_DEV_QUERYINTERFACE, broken, 1, E_NOINTERFACE);

    ASSERT_EQ(lib.inputSystemSetup(), 0);

    JoyInfo second = joyInfo(lib, 1);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(nameOf(second.name), "Third");
    EXPECT_EQ(second.axes, 6);
    EXPECT_EQ(second.buttons, 8);
    EXPECT_EQ(second.povs, 2);
    EXPECT_EQ(joyInfo(lib, 2).status, -1);
    EXPECT_EQ(simDeviceRefs(broken), 0);
}

TEST_F(EnumerationTest, DeviceThatCannotBeCreatedIsSkipped) {
    int missing = simAddDevice(SIM_MOUSE, "Gone", nullptr, 2, 2, 0);
    simAddDevice(SIM_MOUSE, "Here", nullptr, 3, 3, 0);
    // Aimed at the DirectInput object, because the device does not exist yet when its creation
    // fails.
    simFailCall(SIM_CREATEDEVICE, SIM_DIRECTINPUT, 1, DIERR_DEVICENOTREG);
    (void)missing;

    ASSERT_EQ(lib.inputSystemSetup(), 0);

    int32_t axes, buttons;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getMouseInfo(0, &axes, &buttons, name), 0);
    EXPECT_EQ(nameOf(name), "Here");
    EXPECT_EQ(lib.getMouseInfo(1, &axes, &buttons, name), -1);
}

// Missing capabilities do not drop the device: it keeps its index and name, and only the key count
// is not stored.
TEST_F(EnumerationTest, KeyboardWithoutCapabilitiesIsCountedWithTheValueItsEntryHeld) {
    int keyboard = simAddDevice(SIM_KEYBOARD, "Quiet", nullptr, 0, 104, 0);
    simFailCall(SIM_GETCAPABILITIES, keyboard, 1, DIERR_INVALIDPARAM);

    ASSERT_EQ(lib.inputSystemSetup(), 0);

    // A start value other than 0 shows that the query did write the stored 0.
    int32_t keys = 77;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getKeyInfo(0, &keys, name), 0);
    EXPECT_EQ(keys, 0);  // never written since the library was loaded
    EXPECT_EQ(nameOf(name), "Quiet");
}

TEST_F(EnumerationTest, ProductNamesArriveAsTheirFirstEightyBytesWithNoTerminatorAdded) {
    const std::string eighty(80, 'E');
    std::string long259;
    // 259 characters is the longest name that fits with its terminator into DirectInput's product
    // name field of MAX_PATH characters. The running alphabet would expose a copy that starts at
    // the wrong place.
    for (int i = 0; i < 259; ++i) long259 += static_cast<char>('a' + i % 26);
    simAddDevice(SIM_JOYSTICK, eighty.c_str(), nullptr, 2, 2, 0);
    simAddDevice(SIM_JOYSTICK, long259.c_str(), nullptr, 2, 2, 0);

    JoyInfo exact = joyInfo(lib, 0);
    ASSERT_EQ(exact.status, 0);
    EXPECT_EQ(std::string(exact.name, 80), eighty);
    // The byte after the 80 still holds the fill from joyInfo, so neither a terminator nor a
    // further character was written.
    EXPECT_EQ(static_cast<unsigned char>(exact.name[80]), 0x55) << "wrote past 80 bytes";

    JoyInfo longer = joyInfo(lib, 1);
    ASSERT_EQ(longer.status, 0);
    EXPECT_EQ(std::string(longer.name, 80), long259.substr(0, 80));
    EXPECT_EQ(static_cast<unsigned char>(longer.name[80]), 0x55);
}

using SetupTest = LibraryTest;

TEST_F(SetupTest, RegistersItsCleanupOnceAndASecondSetupDoesNothing) {
    addDevices(SIM_KEYBOARD, 1, "Keys");
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    ASSERT_EQ(lib.inputSystemSetup(), 0);

    std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].procedure, nullptr);
    EXPECT_EQ(calls[0].data, nullptr);
    EXPECT_EQ(calls[0].mode, 2);
    EXPECT_EQ(simCallCount(SIM_CREATE, SIM_ANY), 1);
    // One enumeration per kind; the second setup call must add none.
    EXPECT_EQ(simCallCount(SIM_ENUMDEVICES, SIM_ANY), 3);
    EXPECT_EQ(simCallCount(SIM_SETCOOPERATIVELEVEL, SIM_ANY), 0);
}

struct Translation {
    HRESULT source;
    InputStatus code;
};

// Every row of the table, and values that pass through unchanged.
const Translation kTranslations[] = {
    {static_cast<HRESULT>(0x80070481), kInputBetaVersion},
    {static_cast<HRESULT>(0x80070057), kInputInvalidParam},
    {static_cast<HRESULT>(0x8007047E), kInputOldVersion},
    {static_cast<HRESULT>(0x8007000E), kInputOutOfMemory},
    {static_cast<HRESULT>(0x80070015), kInputNotInitialized},
    {static_cast<HRESULT>(0x8007001E), kInputLost},
    {static_cast<HRESULT>(0x8007000C), kInputNotAcquired},
    {static_cast<HRESULT>(0x8000000A), kInputPending},
    {static_cast<HRESULT>(0x800700AA), kInputAcquired},
    {static_cast<HRESULT>(0x80040207), kInputNotBuffered},
    {static_cast<HRESULT>(0x80070002), kInputNotFound},
    {static_cast<HRESULT>(0x80004005), static_cast<InputStatus>(0x80004005)},
    {static_cast<HRESULT>(0x80070003), static_cast<InputStatus>(0x80070003)},
    {-1, -1},
    {kInputNoDevice, kInputNoDevice},
    {kInputCursorUnavailable, kInputCursorUnavailable},
};

// Each failed creation leaves no object behind, so the next export tries setup again. That is why
// the failure is armed anew before every call. For 0x80070002, setup returns that value itself
// while the three queries return kInputNotFound.
TEST_F(SetupTest, SetupReturnsFailuresRawWhileTheQueriesTranslateThem) {
    for (const Translation& row : kTranslations) {
        SCOPED_TRACE(testing::Message() << std::hex << row.source);
        simFailCall(SIM_CREATE, SIM_ANY, 1, row.source);
        EXPECT_EQ(lib.inputSystemSetup(), row.source);

        simFailCall(SIM_CREATE, SIM_ANY, 1, row.source);
        int32_t keys = 1234;
        char name[kProductNameSize];
        memset(name, 0x55, sizeof name);
        EXPECT_EQ(lib.getKeyInfo(0, &keys, name), row.code);
        EXPECT_EQ(keys, 1234);
        EXPECT_EQ(static_cast<unsigned char>(name[0]), 0x55);

        int32_t axes = 9, buttons = 9, povs = 9;
        simFailCall(SIM_CREATE, SIM_ANY, 1, row.source);
        EXPECT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), row.code);
        simFailCall(SIM_CREATE, SIM_ANY, 1, row.source);
        EXPECT_EQ(lib.getMouseInfo(0, &axes, &buttons, name), row.code);
        // Three times the starting 9: neither query touched a count.
        EXPECT_EQ(axes + buttons + povs, 27);
    }
    EXPECT_EQ(simDirectInputObjects(), 0);
    // Registration comes after creation and enumeration, so the host never hears of these
    // attempts.
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(SetupTest, FailingEnumerationKeepsTheObjectAndRegistersNothing) {
    addDevices(SIM_JOYSTICK, 1, "Stick");
    addDevices(SIM_MOUSE, 1, "Rodent");
    // Enumeration runs joysticks, keyboards, mice, so the second call fails after the joystick
    // table is filled and before any mouse is looked for.
    simFailCall(SIM_ENUMDEVICES, SIM_ANY, 2, DIERR_OUTOFMEMORY);  // the keyboards

    EXPECT_EQ(lib.inputSystemSetup(), static_cast<HRESULT>(DIERR_OUTOFMEMORY));
    EXPECT_EQ(simDirectInputObjects(), 1);
    EXPECT_TRUE(host.calls().empty());

    // The object exists, so setup has nothing to do; the queries answer from
    // the tables as far as they were filled.
    EXPECT_EQ(lib.inputSystemSetup(), 0);
    JoyInfo info = joyInfo(lib, 0);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(nameOf(info.name), "Stick 0");
    int32_t axes, buttons;
    char name[kProductNameSize];
    EXPECT_EQ(lib.getMouseInfo(0, &axes, &buttons, name), -1);
    // Still the joystick call and the failed keyboard call: nothing after the failure resumed the
    // enumeration.
    EXPECT_EQ(simCallCount(SIM_ENUMDEVICES, SIM_ANY), 2);
    EXPECT_TRUE(host.calls().empty());
}

// A registration the host refuses leaves setup incomplete: after a teardown
// the next query sets up again, while a completed setup answers from its
// tables without setting up.
struct RegistrationCase {
    // What the host returns from the registration; a negative value is a refusal, while 0 and
    // positive values such as 5 are accepted.
    int32_t hostResult;
    // A refusal is passed on unchanged; an accepted registration gives 0, even when the host
    // answered 5.
    InputStatus setupResult;
    bool setsUpAgainAfterTeardown;
};

class RegistrationTest : public LibraryTest,
                         public testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationTest, HostResultDecidesWhetherSetupCompleted) {
    const RegistrationCase& c = GetParam();
    addDevices(SIM_JOYSTICK, 1, "Stick");
    host.setResult(c.hostResult);

    EXPECT_EQ(lib.inputSystemSetup(), c.setupResult);
    EXPECT_EQ(joyInfo(lib, 0).status, 0);  // tables filled either way
    // The object exists after a refusal too, so this returns 0 without asking the host again, and
    // the list of modes stays at one entry.
    EXPECT_EQ(lib.inputSystemSetup(), 0);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));

    // Lets the withdrawal below, and any new registration after it, succeed whatever the case
    // under test.
    host.setResult(0);
    ASSERT_EQ(lib.closeObject(5, 0), 0);  // nothing open: tears down
    EXPECT_EQ(simDirectInputObjects(), 0);
    int enumerations = simCallCount(SIM_ENUMDEVICES, SIM_ANY);

    JoyInfo info = joyInfo(lib, 0);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(nameOf(info.name), "Stick 0");
    // After a refusal the count goes from 3 to 6, since the query enumerates all three kinds
    // again. After 0 or 5 it stays at 3.
    EXPECT_EQ(simCallCount(SIM_ENUMDEVICES, SIM_ANY) > enumerations, c.setsUpAgainAfterTeardown);
}

INSTANTIATE_TEST_SUITE_P(HostResults, RegistrationTest,
                         testing::Values(RegistrationCase{-7, -7, true},
                                         RegistrationCase{static_cast<int32_t>(0x80004005),
                                                          static_cast<InputStatus>(0x80004005),
                                                          true},
                                         RegistrationCase{0, 0, false},
                                         RegistrationCase{5, 0, false}));

using QueryTest = LibraryTest;

// The null check comes before setup, as the empty call log and the silent host show. The pointers
// that were valid keep their contents, so the three values still add up to 9.
TEST_F(QueryTest, NullOutputIsRefusedBeforeAnythingHappens) {
    addDevices(SIM_JOYSTICK, 1, "Stick");
    int32_t a = 3, b = 3, p = 3;
    char name[kProductNameSize];
    memset(name, 0x55, sizeof name);

    EXPECT_EQ(lib.getJoyInfo(0, nullptr, &b, &p, name), kInputInvalidParam);
    EXPECT_EQ(lib.getJoyInfo(0, &a, nullptr, &p, name), kInputInvalidParam);
    EXPECT_EQ(lib.getJoyInfo(0, &a, &b, nullptr, name), kInputInvalidParam);
    EXPECT_EQ(lib.getJoyInfo(0, &a, &b, &p, nullptr), kInputInvalidParam);
    EXPECT_EQ(lib.getKeyInfo(0, nullptr, name), kInputInvalidParam);
    EXPECT_EQ(lib.getKeyInfo(0, &a, nullptr), kInputInvalidParam);
    EXPECT_EQ(lib.getMouseInfo(0, nullptr, &b, name), kInputInvalidParam);
    EXPECT_EQ(lib.getMouseInfo(0, &a, nullptr, name), kInputInvalidParam);
    EXPECT_EQ(lib.getMouseInfo(0, &a, &b, nullptr), kInputInvalidParam);

    EXPECT_EQ(simLogLength(), 0);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(a + b + p, 9);
    EXPECT_EQ(static_cast<unsigned char>(name[0]), 0x55);
}

TEST_F(QueryTest, IndicesOutsideTheCountNegativeOnesIncludedAreRefusedWithNothingWritten) {
    addDevices(SIM_JOYSTICK, 2, "Stick");
    addDevices(SIM_KEYBOARD, 1, "Keys");
    addDevices(SIM_MOUSE, 1, "Rodent");
    // 2 is the first index past the two joysticks. 1 is left out because it is valid for
    // joysticks, though not for the single keyboard and mouse. The extremes would expose an index
    // that is compared as the wrong type or scaled before it is checked.
    const int32_t indices[] = {-1, -2, INT32_MIN, 2, 8, INT32_MAX};
    for (int32_t index : indices) {
        SCOPED_TRACE(index);
        JoyInfo joy = joyInfo(lib, index);
        EXPECT_EQ(joy.status, -1);
        EXPECT_EQ(joy.axes, 0x55555555);
        EXPECT_EQ(static_cast<unsigned char>(joy.name[0]), 0x55);

        int32_t keys = 42, axes = 42, buttons = 42;
        char name[kProductNameSize];
        memset(name, 0x55, sizeof name);
        EXPECT_EQ(lib.getKeyInfo(index, &keys, name), -1);
        EXPECT_EQ(lib.getMouseInfo(index, &axes, &buttons, name), -1);
        // Three times 42, so no count was written by either refused query.
        EXPECT_EQ(keys + axes + buttons, 126);
        EXPECT_EQ(static_cast<unsigned char>(name[0]), 0x55);
    }
}

TEST_F(QueryTest, NoDevicesAtAllGiveMinusOneForIndexZero) {
    int32_t a, b, p;
    char name[kProductNameSize];
    EXPECT_EQ(lib.getJoyInfo(0, &a, &b, &p, name), -1);
    EXPECT_EQ(lib.getKeyInfo(0, &a, name), -1);
    EXPECT_EQ(lib.getMouseInfo(0, &a, &b, name), -1);
    // Only the first query set up: setup completed.
    EXPECT_EQ(simCallCount(SIM_CREATE, SIM_ANY), 1);
    // The two later queries found a completed setup and did not register again, even though the
    // tables are empty.
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
}

}  // namespace
