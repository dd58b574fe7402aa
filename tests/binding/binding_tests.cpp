// Finding the host runtime and binding its cleanup service, through the DLL.
// A close with nothing set up reaches the host without any DirectInput call,
// which makes it the probe for where a host call lands.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fakes/sim/sim_control.h"
#include "support/child_process.h"
#include "support/host_stand_in.h"
#include "support/import_patch.h"
#include "support/message_box_recorder.h"
#include "support/voveved_library.h"

extern "C" uint32_t __cdecl callWithStackAt(void* function, uint32_t residue, uint32_t count,
                                            const uint32_t* arguments);

namespace {

class BindingTest : public testing::Test {
protected:
    void SetUp() override {
        simReset();
        ASSERT_TRUE(lib.load());
        tls = TlsAlloc();
        ASSERT_NE(tls, TLS_OUT_OF_INDEXES);
    }
    void TearDown() override {
        TlsFree(tls);
        EXPECT_TRUE(lib.unload());
        EXPECT_EQ(simLiveRefs(), 0);
    }
    VovevedModule handle(const HostStandIn& host) {
        return reinterpret_cast<VovevedModule>(host.module());
    }
    // Reaches the host once; the cleanup withdrawal answers 0.
    void callHost() { ASSERT_EQ(lib.closeObject(5, 0), 0); }

    VovevedLibrary lib;
    DWORD tls = TLS_OUT_OF_INDEXES;
};

enum class Stand {
    none,
    hostA,
    hostB,
    rizo,
    vavido
};

struct LocationCase {
    const char* what;
    bool tlsIndexSet;
    Stand tlsValue;  // none: the slot holds null on this thread
    Stand handedOver;
    bool rizoLoaded;
    bool vavidoLoaded;
    Stand expected;
};

const LocationCase kLocationCases[] = {
    {"TLS value wins over a handed-over module", true, Stand::hostB, Stand::hostA, true, true,
     Stand::hostB},
    {"null TLS value falls through to the handed-over module", true, Stand::none, Stand::hostA,
     true, true, Stand::hostA},
    {"handed-over module wins over the named modules", false, Stand::none, Stand::hostA, true, true,
     Stand::hostA},
    {"rizo.dll before vavido.dll", false, Stand::none, Stand::none, true, true, Stand::rizo},
    {"null TLS value and nothing handed over reach rizo.dll", true, Stand::none, Stand::none, true,
     false, Stand::rizo},
    {"vavido.dll last", false, Stand::none, Stand::none, false, true, Stand::vavido},
};

TEST_F(BindingTest, LocationOrderFirstMatchWins) {
    for (const LocationCase& c : kLocationCases) {
        SCOPED_TRACE(c.what);
        HostStandIn hostA("host_a.dll"), hostB("host_b.dll");
        std::unique_ptr<HostStandIn> rizo, vavido;
        if (c.rizoLoaded) rizo = std::make_unique<HostStandIn>("rizo.dll");
        if (c.vavidoLoaded) vavido = std::make_unique<HostStandIn>("vavido.dll");
        auto standIn = [&](Stand s) -> HostStandIn* {
            switch (s) {
                case Stand::hostA:
                    return &hostA;
                case Stand::hostB:
                    return &hostB;
                case Stand::rizo:
                    return rizo.get();
                case Stand::vavido:
                    return vavido.get();
                default:
                    return nullptr;
            }
        };
        lib.SetQZRTTLSIndex(c.tlsIndexSet ? tls : 0xFFFFFFFFu);
        TlsSetValue(tls, c.tlsValue == Stand::none ? nullptr : standIn(c.tlsValue)->module());
        lib.SetRIZOModule(c.handedOver == Stand::none ? nullptr : handle(*standIn(c.handedOver)));

        callHost();

        for (Stand s : {Stand::hostA, Stand::hostB, Stand::rizo, Stand::vavido}) {
            if (HostStandIn* h = standIn(s)) {
                EXPECT_EQ(h->modes(),
                          s == c.expected ? std::vector<int32_t>{0} : std::vector<int32_t>{})
                    << "stand-in " << static_cast<int>(s);
            }
        }
        // Take every step away again: the locator is as at load.
        lib.SetQZRTTLSIndex(0xFFFFFFFFu);
        lib.SetRIZOModule(nullptr);
        TlsSetValue(tls, nullptr);
    }
}

TEST_F(BindingTest, ExecutableMarkedAsHostIsUsed) {
    for (const char* program : {"host_exe_version.exe", "host_exe_new_handle.exe"}) {
        SCOPED_TRACE(program);
        std::string output;
        EXPECT_EQ(runChild(program, &output), 0) << output;
        EXPECT_NE(output.find("executable mode=0"), std::string::npos) << output;
        EXPECT_NE(output.find("result=0"), std::string::npos) << output;
    }
}

std::atomic<int> gEntryLookups;
FARPROC(WINAPI* gRealGetProcAddress)(HMODULE, LPCSTR);

FARPROC WINAPI countingGetProcAddress(HMODULE module, LPCSTR name) {
    if (reinterpret_cast<uintptr_t>(name) > 0xFFFF && strcmp(name, "RTSetCleanupProc") == 0) {
        ++gEntryLookups;
    }
    return gRealGetProcAddress(module, name);
}

TEST_F(BindingTest, EntryIsLookedUpAgainOnlyWhenTheLocatedModuleChanges) {
    HostStandIn hostA("host_a.dll"), hostB("host_b.dll");
    gRealGetProcAddress = reinterpret_cast<decltype(gRealGetProcAddress)>(
        patchImport(lib.module, "kernel32.dll", "GetProcAddress",
                    reinterpret_cast<void*>(&countingGetProcAddress)));
    ASSERT_NE(gRealGetProcAddress, nullptr);
    gEntryLookups = 0;

    lib.SetRIZOModule(handle(hostA));
    callHost();
    callHost();
    EXPECT_EQ(gEntryLookups, 1);

    lib.SetRIZOModule(handle(hostB));
    callHost();
    EXPECT_EQ(gEntryLookups, 2);

    lib.SetRIZOModule(handle(hostA));
    callHost();
    EXPECT_EQ(gEntryLookups, 3);

    EXPECT_EQ(hostA.modes(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(hostB.modes(), (std::vector<int32_t>{0}));
}

// Two threads locate different modules through their own TLS values and keep
// rebinding the one shared stub under each other: each call must still enter
// the module its own thread located.
TEST_F(BindingTest, ConcurrentThreadsEachEnterTheirOwnModule) {
    HostStandIn hostA("host_a.dll"), hostB("host_b.dll");
    lib.SetQZRTTLSIndex(tls);
    constexpr int kCalls = 20000;
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    auto worker = [&](HMODULE module) {
        TlsSetValue(tls, module);
        ++ready;
        while (ready < 2) {
        }
        for (int i = 0; i < kCalls; ++i) {
            if (lib.closeObject(5, 0) != 0) ++failures;
        }
    };
    DWORD threadA = 0, threadB = 0;
    std::thread a([&] {
        threadA = GetCurrentThreadId();
        worker(hostA.module());
    });
    std::thread b([&] {
        threadB = GetCurrentThreadId();
        worker(hostB.module());
    });
    a.join();
    b.join();

    EXPECT_EQ(failures, 0);
    std::vector<HostCall> callsA = hostA.calls(), callsB = hostB.calls();
    EXPECT_EQ(callsA.size(), static_cast<size_t>(kCalls));
    EXPECT_EQ(callsB.size(), static_cast<size_t>(kCalls));
    int strayA = 0, strayB = 0;
    for (const HostCall& call : callsA) strayA += call.thread != threadA || call.mode != 0;
    for (const HostCall& call : callsB) strayB += call.thread != threadB || call.mode != 0;
    EXPECT_EQ(strayA, 0);
    EXPECT_EQ(strayB, 0);
}

// The fatal paths end the process, so each runs in a child; the message box
// is replaced in the library's import table, ExitProcess stays real.
using FatalTest = BindingTest;

TEST_F(FatalTest, NoHostAnywhere) {
    EXPECT_EXIT(
        {
            recordMessageBoxesOf(lib.module);
            lib.closeObject(5, 0);
        },
        testing::ExitedWithCode(1),
        "\\[box owner=0+ style=0x2010 caption=Fatal Error length=\\d+ "
        "text=REDAVEZ\\.OZE was not called from a Quazor process\\.\\]");
}

TEST_F(FatalTest, NoHostWhenSetupRegisters) {
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    EXPECT_EXIT(
        {
            recordMessageBoxesOf(lib.module);
            lib.inputSystemSetup();
        },
        testing::ExitedWithCode(1), "text=REDAVEZ\\.OZE was not called from a Quazor process\\.");
}

TEST_F(FatalTest, HostWithoutTheCleanupService) {
    HostStandIn lacking("host_nocleanup.dll");
    ASSERT_TRUE(lacking.loaded());
    lib.SetRIZOModule(handle(lacking));
    EXPECT_EXIT(
        {
            recordMessageBoxesOf(lib.module);
            lib.closeObject(5, 0);
        },
        testing::ExitedWithCode(1),
        "\\[box owner=0+ style=0x2010 caption=Fatal Error length=48 "
        "text=REDAVEZ\\.OZE could not locate \"RTSetCleanupProc\"\\.\\]");
}

}  // namespace

namespace {

// What the host's code placed at a hook export received.
std::vector<uintptr_t> gHookArguments;

void __cdecl hostModuleHook(VovevedModule module) {
    gHookArguments.push_back(reinterpret_cast<uintptr_t>(module));
}

void __cdecl hostTlsIndexHook(uint32_t index) {
    gHookArguments.push_back(index);
}

// Places a jump to target at the start of the export, as a host patching
// the library's code would.
bool patchEntry(HMODULE module, const char* exportName, void* target) {
    auto* entry = reinterpret_cast<uint8_t*>(GetProcAddress(module, exportName));
    DWORD old;
    if (entry == nullptr || !VirtualProtect(entry, 5, PAGE_EXECUTE_READWRITE, &old)) {
        return false;
    }
    int32_t offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) -
                                          reinterpret_cast<uintptr_t>(entry + 5));
    entry[0] = 0xE9;
    memcpy(entry + 1, &offset, sizeof offset);
    VirtualProtect(entry, 5, old, &old);
    return FlushInstructionCache(GetCurrentProcess(), entry, 5) != 0;
}

TEST_F(BindingTest, HandOverReachesCodeTheHostPlacedAtTheHooks) {
    ASSERT_TRUE(
        patchEntry(lib.module, "SetRIZOModuleHook", reinterpret_cast<void*>(&hostModuleHook)));
    ASSERT_TRUE(
        patchEntry(lib.module, "SetQZRTTLSIndexHook", reinterpret_cast<void*>(&hostTlsIndexHook)));
    gHookArguments.clear();

    HostStandIn host("host_a.dll");
    lib.SetRIZOModule(handle(host));
    lib.SetQZRTTLSIndex(tls);
    lib.SetQZRTTLSIndex(0xFFFFFFFFu);
    lib.SetRIZOModule(nullptr);

    EXPECT_EQ(gHookArguments, (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(host.module()),
                                                      tls, 0xFFFFFFFFu, 0}));
    // The values were stored before the hooks ran: the host is found again.
    lib.SetRIZOModule(handle(host));
    callHost();
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{0}));
}

// The host, DirectInput and the thunk promise the library only the 4-byte
// alignment of the calling convention: an export, the enumeration callbacks
// it has DirectInput call, and the binder the thunk calls must all work on a
// stack at every multiple of 4, not only at the 16 the compilers keep.
TEST_F(BindingTest, ExportsCallbacksAndBinderRunOnAStackAlignedToFourOnly) {
    HostStandIn hostA("host_a.dll"), hostB("host_b.dll");
    ASSERT_TRUE(hostA.loaded() && hostB.loaded());
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 12, 1);
    HostStandIn* host = &hostA;
    for (uint32_t residue : {4u, 12u, 8u, 0u}) {
        SCOPED_TRACE(residue);
        // Another module each round, so that the binder looks the entry up.
        host = host == &hostA ? &hostB : &hostA;
        host->reset();
        lib.SetRIZOModule(handle(*host));
        EXPECT_EQ(
            callWithStackAt(reinterpret_cast<void*>(lib.inputSystemSetup), residue, 0, nullptr),
            0u);
        int32_t keys = 0;
        char name[kProductNameSize] = {};
        uint32_t query[] = {0, reinterpret_cast<uint32_t>(&keys), reinterpret_cast<uint32_t>(name)};
        EXPECT_EQ(callWithStackAt(reinterpret_cast<void*>(lib.getKeyInfo), residue, 3, query), 0u);
        EXPECT_EQ(keys, 101);
        EXPECT_STREQ(name, "Keys");
        EXPECT_EQ(callWithStackAt(reinterpret_cast<void*>(lib.closeAllDevice), residue, 0, nullptr),
                  0u);
        // Both reached this round's host through the thunk and the binder.
        std::vector<HostCall> calls = host->calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.front().mode, kHostCleanupRegister);
        EXPECT_EQ(calls.back().mode, kHostCleanupWithdraw);
#if !defined(__clang__)
        // GCC, told that its callers promise 4 only, realigns before its own
        // calls: the host, entered with the DLL's stack as it was at its call
        // of the thunk, sees the 16 GCC keeps, whatever this caller gave.
        // (clang keeps 4 on this target, and realigns only what needs more.)
        for (const HostCall& call : calls) EXPECT_EQ(call.stack % 16, 0u) << call.mode;
#endif
    }
}

}  // namespace
