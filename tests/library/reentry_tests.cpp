// A host that calls back into the library from inside RTSetCleanupProc, on
// the same thread: running the procedure it is handed, or calling other
// exports, while the library registers or withdraws.
#include <gtest/gtest.h>

#include <functional>

#include "support/library_fixture.h"

namespace {

constexpr int32_t kRegister = 2;
constexpr int32_t kWithdraw = 0;

class ReentryTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        mouse = simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 4, 0);
    }

    void TearDown() override {
        host.setReentry(kWithdraw, nullptr, nullptr);
        LibraryTest::TearDown();
        EXPECT_EQ(host.registered(), nullptr) << "the host still holds a procedure";
    }

    // Has the host run action inside each of its calls of that mode.
    void reenterAt(int32_t mode, std::function<void(VovevedCleanupProc)> action) {
        action_ = std::move(action);
        host.setReentry(mode, &ReentryTest::trampoline, this);
    }
    void stopReentry() { host.setReentry(kWithdraw, nullptr, nullptr); }

    int keyboard = 0;
    int mouse = 0;

private:
    static void __cdecl trampoline(VovevedCleanupProc procedure, int32_t, void* context) {
        static_cast<ReentryTest*>(context)->action_(procedure);
    }
    std::function<void(VovevedCleanupProc)> action_;
};

TEST_F(ReentryTest, ProcedureRunInsideTheRegistrationFailsTheSetupCleanly) {
    reenterAt(kRegister, [](VovevedCleanupProc procedure) { EXPECT_EQ(procedure(nullptr), 0); });

    EXPECT_EQ(lib.inputSystemSetup(), kInputNotInitialized);
    EXPECT_EQ(simDirectInputObjects(), 0);
    EXPECT_EQ(simLiveRefs(), 0);
    EXPECT_EQ(host.registered(), nullptr);
    // The teardown withdrew at each of the two indices, then setup once more.
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{kRegister, kWithdraw, kWithdraw, kWithdraw}));

    // The open that caused such a setup reports it and touches nothing.
    host.reset();
    reenterAt(kRegister, [](VovevedCleanupProc procedure) { procedure(nullptr); });
    EXPECT_EQ(lib.openDevice(1, 0), kInputNotInitialized);
    EXPECT_EQ(simCallCount(SIM_CREATEDEVICE, SIM_ANY), 4);  // the two enumerations'
    EXPECT_EQ(simLiveRefs(), 0);

    // Once the host keeps the registration, the next call sets up afresh.
    stopReentry();
    host.reset();
    EXPECT_EQ(lib.openDevice(1, 0), 0);
    EXPECT_EQ(simDirectInputObjects(), 1);
    EXPECT_TRUE(simIsAcquired(keyboard));
    EXPECT_NE(host.registered(), nullptr);
    EXPECT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{kRegister, kWithdraw}));
}

// Once the host has torn the setup down inside the registration, a query
// cannot set up: before any setup completed it answers kInputNotInitialized,
// after one it answers from the tables.
TEST_F(ReentryTest, InfoQueryAfterTheProcedureRanInsideTheRegistration) {
    int32_t inner = 1;
    int32_t keys = -1;
    auto tearDownThenAsk = [&](VovevedCleanupProc procedure) {
        procedure(nullptr);
        char name[kProductNameSize];
        inner = lib.getKeyInfo(0, &keys, name);
    };
    reenterAt(kRegister, tearDownThenAsk);
    EXPECT_EQ(lib.inputSystemSetup(), kInputNotInitialized);
    EXPECT_EQ(inner, kInputNotInitialized);
    EXPECT_EQ(keys, -1);

    stopReentry();
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    ASSERT_EQ(lib.closeObject(0, 0), 0);
    reenterAt(kRegister, tearDownThenAsk);
    EXPECT_EQ(lib.inputSystemSetup(), kInputNotInitialized);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(keys, 101);
    EXPECT_EQ(simLiveRefs(), 0);
}

TEST_F(ReentryTest, ProcedureRunInsideAWithdrawalReturnsAtOnce) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 0);
    simAddDevice(SIM_MOUSE, "Second rodent", nullptr, 3, 4, 0);
    int32_t inner = 1;
    reenterAt(kWithdraw, [&](VovevedCleanupProc procedure) { inner = procedure(nullptr); });

    ASSERT_EQ(lib.openDevice(1, 0), 0);
    EXPECT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{kRegister, kWithdraw}));
    EXPECT_EQ(simDirectInputObjects(), 0);

    // One joystick, one keyboard, two mice, only the keyboard open: the pass
    // withdraws after the keyboard and after each mouse, and no more.
    host.reset();
    reenterAt(kWithdraw, [&](VovevedCleanupProc procedure) { inner = procedure(nullptr); });
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    EXPECT_EQ(lib.closeAllDevice(), 0);
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{kRegister, kWithdraw, kWithdraw, kWithdraw}));
    EXPECT_EQ(simDeviceRefs(stick), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
    EXPECT_EQ(simCallCount(SIM_DI_RELEASE, SIM_DIRECTINPUT), 2);
}

TEST_F(ReentryTest, HostCleanupWhoseWithdrawalRunsTheProcedureAgain) {
    ASSERT_EQ(lib.openDevice(2, 0), 0);
    VovevedCleanupProc procedure = host.registered();
    ASSERT_NE(procedure, nullptr);
    reenterAt(kWithdraw, [](VovevedCleanupProc again) { EXPECT_EQ(again(nullptr), 0); });

    EXPECT_EQ(procedure(nullptr), 0);
    EXPECT_EQ(simLiveRefs(), 0);
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{kRegister, kWithdraw}));
}

// Every export the host might call from inside each of its two calls. The
// registration is the one an openDevice(2, 0) setup makes; the withdrawal the
// one closeObject(2, 0) makes after that mouse was the only device open.
struct ExportCase {
    const char* name;
    int32_t mode;
    std::function<int32_t(VovevedLibrary&)> call;
    int32_t inner;      // what the export answers inside the host call
    int32_t outer;      // what the library's own call then returns
    bool keyboardOpen;  // afterwards
    bool setUp;         // afterwards: DirectInput held and the procedure registered
};

int32_t readKeys(VovevedLibrary& lib) {
    uint8_t keys[kKeyCount] = {};
    return lib.getKeyboardState(0, keys);
}

int32_t keyInfo(VovevedLibrary& lib) {
    int32_t keys = 0;
    char name[kProductNameSize];
    return lib.getKeyInfo(0, &keys, name);
}

int32_t cursor(VovevedLibrary& lib) {
    int32_t x, y;
    return lib.getCursorPosition(&x, &y);
}

const ExportCase kExportCases[] = {
    {"setup in registration", kRegister, [](VovevedLibrary& l) { return l.inputSystemSetup(); }, 0,
     0, false, true},
    {"info in registration", kRegister, keyInfo, 0, 0, false, true},
    {"open in registration", kRegister, [](VovevedLibrary& l) { return l.openDevice(1, 0); }, 0, 0,
     true, true},
    {"close in registration", kRegister, [](VovevedLibrary& l) { return l.closeObject(1, 0); }, 0,
     kInputNotInitialized, false, false},
    {"close all in registration", kRegister, [](VovevedLibrary& l) { return l.closeAllDevice(); },
     0, kInputNotInitialized, false, false},
    {"read in registration", kRegister, readKeys, kInputRefused, 0, false, true},
    {"cursor in registration", kRegister, cursor, 0, 0, false, true},
    {"setup in withdrawal", kWithdraw, [](VovevedLibrary& l) { return l.inputSystemSetup(); },
     kInputNotInitialized, 0, false, false},
    {"info in withdrawal", kWithdraw, keyInfo, 0, 0, false, false},
    {"open in withdrawal", kWithdraw, [](VovevedLibrary& l) { return l.openDevice(1, 0); },
     kInputNotInitialized, 0, false, false},
    {"close in withdrawal", kWithdraw, [](VovevedLibrary& l) { return l.closeObject(1, 0); }, 0, 0,
     false, false},
    {"close all in withdrawal", kWithdraw, [](VovevedLibrary& l) { return l.closeAllDevice(); }, 0,
     0, false, false},
    {"read in withdrawal", kWithdraw, readKeys, kInputRefused, 0, false, false},
    {"cursor in withdrawal", kWithdraw, cursor, 0, 0, false, false},
};

TEST_F(ReentryTest, ExportsCalledFromInsideEitherHostCall) {
    for (const ExportCase& c : kExportCases) {
        SCOPED_TRACE(c.name);
        host.reset();
        if (c.mode == kWithdraw) {
            ASSERT_EQ(lib.openDevice(2, 0), 0);
        }
        int32_t inner = 1;
        int calls = 0;
        reenterAt(c.mode, [&](VovevedCleanupProc) {
            inner = c.call(lib);
            calls += 1;
        });
        int32_t outer = c.mode == kRegister ? lib.openDevice(2, 0) : lib.closeObject(2, 0);
        stopReentry();

        EXPECT_EQ(calls, 1);
        EXPECT_EQ(inner, c.inner);
        EXPECT_EQ(outer, c.outer);
        EXPECT_EQ(simIsAcquired(keyboard), c.keyboardOpen);
        EXPECT_EQ(simDirectInputObjects(), c.setUp ? 1 : 0);
        EXPECT_EQ(host.registered() != nullptr, c.setUp);
        EXPECT_LE(host.calls().size(), 4u);

        // Whatever happened, the ordinary close path leaves nothing behind.
        lib.closeAllDevice();
        lib.closeObject(0, 0);
        EXPECT_EQ(simLiveRefs(), 0);
        EXPECT_EQ(host.registered(), nullptr);
    }
}

}  // namespace

namespace {

using ReentryWithoutDevicesTest = LibraryTest;

// With nothing enumerated the procedure visits no index: nothing is torn
// down, and the setup stands, registered.
TEST_F(ReentryWithoutDevicesTest, ProcedureRunInsideTheRegistrationLeavesTheSetupStanding) {
    struct Seen {
        int32_t result = 1;
    } seen;
    host.setReentry(
        2,
        [](VovevedCleanupProc procedure, int32_t, void* context) {
            static_cast<Seen*>(context)->result = procedure(nullptr);
        },
        &seen);

    EXPECT_EQ(lib.inputSystemSetup(), 0);
    host.setReentry(0, nullptr, nullptr);
    EXPECT_EQ(seen.result, 0);
    EXPECT_EQ(simDirectInputObjects(), 1);
    EXPECT_NE(host.registered(), nullptr);
    EXPECT_EQ(hostModes(), (std::vector<int32_t>{2}));
    // The unload recipe withdraws it.
    EXPECT_EQ(lib.closeAllDevice(), 0);
    EXPECT_EQ(lib.closeObject(0, 0), 0);
    EXPECT_EQ(simDirectInputObjects(), 0);
    EXPECT_EQ(host.registered(), nullptr);
}

}  // namespace
