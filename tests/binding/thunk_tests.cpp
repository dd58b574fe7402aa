// The host binding layer linked directly: the thunk's calling contract and
// the fatal message for an entry name too long for its buffer.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

// Linked in directly rather than imported from the DLL.
#define VOVEVED_API
#include "voveved.h"

#include "host/host_binding.h"
#include "host/host_services.h"
#include "support/host_stand_in.h"
#include "support/import_patch.h"
#include "support/message_box_recorder.h"

extern HostEntryStub gRTSetCleanupProcStub;

extern "C" {
extern uint32_t gCallerStack;
extern uint32_t gReturnPoint;
extern uint32_t gAfterCall[5];
uint32_t __cdecl callThunkWithSentinels(void);
}

namespace {

struct EntrySnapshot {
    uint32_t eax, ecx, edx, ebx, esi, edi, ebp, esp;
    uint32_t returnAddress, args[3];
    uint32_t flags;
};

class ThunkTest : public testing::Test {
protected:
    // Each test starts unbound: a host module a test frees may come back at
    // the same address as the next test's (lld gives every DLL one base), and
    // a stub still bound to that handle would enter the freed module's entry.
    void TearDown() override {
        SetRIZOModule(nullptr);
        SetQZRTTLSIndex(kNoHostTlsIndex);
        gRTSetCleanupProcStub.entry = nullptr;
        gRTSetCleanupProcStub.module = nullptr;
    }
};

TEST_F(ThunkTest, HostSeesTheCallersRegistersArgumentsAndReturnAddress) {
    HMODULE host = LoadLibraryA("host_registers.dll");
    ASSERT_NE(host, nullptr);
    auto snapshot = reinterpret_cast<EntrySnapshot*>(GetProcAddress(host, "gEntrySnapshot"));
    ASSERT_NE(snapshot, nullptr);
    SetRIZOModule(reinterpret_cast<VovevedModule>(host));

    // Twice: binding on the first call, the bound path on the second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        memset(snapshot, 0, sizeof *snapshot);
        EXPECT_EQ(callThunkWithSentinels(), 0x7E57AB1Eu);

        EXPECT_EQ(snapshot->eax, 0x0E0E0E0Eu);
        EXPECT_EQ(snapshot->ecx, 0x0C0C0C0Cu);
        EXPECT_EQ(snapshot->edx, 0x0D0D0D0Du);
        EXPECT_EQ(snapshot->ebx, 0x0B0B0B0Bu);
        EXPECT_EQ(snapshot->esi, 0x05050505u);
        EXPECT_EQ(snapshot->edi, 0x0D1D1D1Du);
        EXPECT_EQ(snapshot->ebp, 0x0B9B9B9Bu);
        EXPECT_EQ(snapshot->flags & 1u, 1u) << "carry flag lost";
        // Entered by a jump: the stack is exactly the caller's at its call.
        EXPECT_EQ(snapshot->esp, gCallerStack - 4);
        EXPECT_EQ(snapshot->returnAddress, gReturnPoint);
        EXPECT_EQ(snapshot->args[0], 0xA1A1A1A1u);
        EXPECT_EQ(snapshot->args[1], 0xB2B2B2B2u);
        EXPECT_EQ(snapshot->args[2], 0xC3C3C3C3u);
        // The host returned straight to the caller, which removes the arguments.
        EXPECT_EQ(gAfterCall[4], gCallerStack);
        EXPECT_EQ(gAfterCall[0], 0x0B0B0B0Bu);
        EXPECT_EQ(gAfterCall[1], 0x05050505u);
        EXPECT_EQ(gAfterCall[2], 0x0D1D1D1Du);
        EXPECT_EQ(gAfterCall[3], 0x0B9B9B9Bu);
    }
    FreeLibrary(host);
}

TEST_F(ThunkTest, CallsFromCodeLandInTheHostWithTheirArguments) {
    HostStandIn host("host_a.dll");
    ASSERT_TRUE(host.loaded());
    SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
    host.setResult(-31);

    auto procedure = reinterpret_cast<VovevedCleanupProc>(0x1234);
    EXPECT_EQ(RTSetCleanupProc(procedure, reinterpret_cast<void*>(0x5678), 2), -31);
    std::vector<HostCall> calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procedure, procedure);
    EXPECT_EQ(calls[0].data, reinterpret_cast<void*>(0x5678));
    EXPECT_EQ(calls[0].mode, 2);
}

// The whole message, closing quote, full stop and terminator included, stays
// inside its 300 bytes however long the entry's name is.
TEST_F(ThunkTest, OverlongEntryNameIsCutToFitTheMessage) {
    HostStandIn host("host_a.dll");
    ASSERT_TRUE(host.loaded());
    static HostEntryStub stub = {nullptr, nullptr, {}};
    memset(stub.name, 'x', sizeof stub.name - 1);
    SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
    EXPECT_EXIT(
        {
            patchImport(GetModuleHandleA(nullptr), "user32.dll", "MessageBoxA",
                        reinterpret_cast<void*>(&recordMessageBox));
            bindHostEntry(&stub);
        },
        testing::ExitedWithCode(1),
        "caption=Fatal Error length=299 text=REDAVEZ\\.OZE could not locate \"xxx*x\"\\.\\]");
}

TEST_F(ThunkTest, NameThatJustFitsIsShownWhole) {
    HostStandIn host("host_a.dll");
    ASSERT_TRUE(host.loaded());
    // 29 prefix + quote + 267 + quote + full stop = 299 characters, the most
    // the buffer holds before its terminator.
    static HostEntryStub stub = {nullptr, nullptr, {}};
    memset(stub.name, 'y', 267);
    SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
    EXPECT_EXIT(
        {
            patchImport(GetModuleHandleA(nullptr), "user32.dll", "MessageBoxA",
                        reinterpret_cast<void*>(&recordMessageBox));
            bindHostEntry(&stub);
        },
        testing::ExitedWithCode(1),
        "length=299 text=REDAVEZ\\.OZE could not locate \"yyy*y\"\\.\\]");
}

}  // namespace
