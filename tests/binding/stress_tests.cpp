// The host binding under contention. Worker threads keep calling the host's
// cleanup service while other threads keep handing over modules and
// switching the TLS index. Each pinned worker names its module through its
// own TLS slots (the same module under both indices), so each of its calls
// must land in that module whatever the others do, and come back with its
// callee-saved registers and stack pointer as they were. One unpinned worker
// has no TLS value and follows the hand-overs; its calls must all arrive.
//
// Through the DLL the workers take turns, one caller inside the library at a
// time as its contract asks, while the hand-overs come at any moment from
// threads of their own, which the library allows. The thunk itself, linked
// in, is called by all workers at once: the binding keeps each thread's call
// its own even then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The binding layer is linked in too; the DLL is reached through GetProcAddress.
#define VOVEVED_API
#include "host/host_services.h"
#include "fakes/sim/sim_control.h"
#include "support/host_stand_in.h"
#include "support/voveved_library.h"

extern "C" int32_t __cdecl callChecked(void* function, uint32_t seed, uint32_t record[6],
                                       uint32_t a0, uint32_t a1, uint32_t a2);

namespace {

constexpr int kModules = 4;
constexpr int kPinnedWorkers = 12;
constexpr int kCallsPerWorker = 60000;
// Each pinned worker moves to its next module after this many calls.
constexpr int kCallsPerModule = 97;
constexpr auto kTimeLimit = std::chrono::seconds(3);

const char* const kModuleNames[kModules] = {"host_a.dll", "host_b.dll", "rizo.dll", "vavido.dll"};

// What is called and the hand-over functions of the binding the call goes
// through. With own arguments, each worker passes a procedure of its own and
// numbers its calls in data, and the host must see exactly those; otherwise
// every call passes args and the host must see seen.
struct Target {
    void* function;
    bool ownArguments;
    uint32_t args[3];
    uint32_t seen[3];  // procedure, data, mode
    void(__cdecl* setModule)(VovevedModule);
    void(__cdecl* setIndex)(uint32_t);
    bool oneCallerAtATime;  // the workers' calls take turns
};

constexpr uint32_t kOwnMode = 2;

uint32_t ownProcedure(size_t worker) {
    return 0x7E570000u + uint32_t(worker);
}

struct Worker {
    DWORD thread = 0;
    bool pinned = true;
    int calls[kModules] = {};  // per module its own slots named
    int total = 0;
    std::string problem;  // the first thing that went wrong
};

// One call; false with a description when anything was disturbed.
bool checkedCall(void* function, const uint32_t (&args)[3], uint32_t seed, std::string* problem) {
    uint32_t record[6] = {};
    int32_t result = callChecked(function, seed, record, args[0], args[1], args[2]);
    const uint32_t expected[4] = {seed ^ 0x0B0B0B0Bu, seed ^ 0x05050505u, seed ^ 0x0D1D1D1Du,
                                  seed ^ 0x0B9B9B9Bu};
    static const char* const kNames[4] = {"ebx", "esi", "edi", "ebp"};
    for (int r = 0; r < 4; ++r) {
        if (record[1 + r] != expected[r]) {
            *problem = std::string(kNames[r]) + " changed across the call";
            return false;
        }
    }
    if (record[5] != record[0]) {
        *problem = "stack pointer moved by " + std::to_string(int32_t(record[5] - record[0]));
        return false;
    }
    if (result != 0) {
        *problem = "the call returned " + std::to_string(result);
        return false;
    }
    return true;
}

void stress(const Target& target) {
    std::unique_ptr<HostStandIn> hosts[kModules];
    for (int m = 0; m < kModules; ++m) {
        hosts[m] = std::make_unique<HostStandIn>(kModuleNames[m]);
        ASSERT_TRUE(hosts[m]->loaded()) << kModuleNames[m];
    }
    const DWORD tls[2] = {TlsAlloc(), TlsAlloc()};
    ASSERT_NE(tls[0], TLS_OUT_OF_INDEXES);
    ASSERT_NE(tls[1], TLS_OUT_OF_INDEXES);
    target.setIndex(tls[0]);

    std::vector<Worker> workers(kPinnedWorkers + 1);
    workers.back().pinned = false;
    std::mutex oneCaller;
    std::atomic<int> ready{0};
    std::atomic<int> running{int(workers.size())};
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;

    auto work = [&](size_t w) {
        Worker& me = workers[w];
        me.thread = GetCurrentThreadId();
        ++ready;
        while (ready < int(workers.size()) + 2) std::this_thread::yield();
        int module = int(w) % kModules;
        for (int i = 0; i < kCallsPerWorker && std::chrono::steady_clock::now() < deadline; ++i) {
            if (me.pinned && i % kCallsPerModule == 0) {
                module = (module + 1) % kModules;
                for (DWORD index : tls) TlsSetValue(index, hosts[module]->module());
            }
            const uint32_t own[3] = {ownProcedure(w), uint32_t(i), kOwnMode};
            const uint32_t seed = me.thread * 0x9E3779B9u + uint32_t(i);
            std::unique_lock<std::mutex> turn(oneCaller, std::defer_lock);
            if (target.oneCallerAtATime) turn.lock();
            if (!checkedCall(target.function, target.ownArguments ? own : target.args, seed,
                             &me.problem))
                break;
            me.calls[module] += me.pinned;
            ++me.total;
        }
        --running;
    };
    // The unpinned worker lands wherever these hand-overs point at the time,
    // rizo.dll when none is handed over.
    auto handOverModules = [&] {
        ++ready;
        for (uint32_t i = 0; running > 0; ++i) {
            int m = int(i % (kModules + 1));
            target.setModule(m == kModules ? nullptr
                                           : reinterpret_cast<VovevedModule>(hosts[m]->module()));
        }
    };
    auto switchIndices = [&] {
        ++ready;
        for (uint32_t i = 0; running > 0; ++i) target.setIndex(tls[i & 1]);
    };

    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers.size(); ++w) threads.emplace_back(work, w);
    threads.emplace_back(handOverModules);
    threads.emplace_back(switchIndices);
    for (std::thread& t : threads) t.join();
    target.setIndex(0xFFFFFFFFu);
    target.setModule(nullptr);
    TlsFree(tls[0]);
    TlsFree(tls[1]);

    for (const Worker& w : workers) {
        EXPECT_EQ(w.problem, "") << "thread " << w.thread;
        EXPECT_GT(w.total, 0) << "thread " << w.thread;
    }
    // Every call arrived exactly once, in the module its thread named, with
    // the arguments it was made with.
    std::vector<std::vector<int>> landed(workers.size(), std::vector<int>(kModules));
    std::vector<std::vector<bool>> numbered(workers.size(), std::vector<bool>(kCallsPerWorker));
    int foreign = 0, garbled = 0;
    for (int m = 0; m < kModules; ++m) {
        for (const HostCall& call : hosts[m]->calls()) {
            size_t w = 0;
            while (w < workers.size() && workers[w].thread != call.thread) ++w;
            if (w == workers.size()) {
                ++foreign;
                continue;
            }
            ++landed[w][size_t(m)];
            const uint32_t got[3] = {uint32_t(reinterpret_cast<uintptr_t>(call.procedure)),
                                     uint32_t(reinterpret_cast<uintptr_t>(call.data)),
                                     uint32_t(call.mode)};
            if (!target.ownArguments) {
                garbled += got[0] != target.seen[0] || got[1] != target.seen[1] ||
                           got[2] != target.seen[2];
            } else if (got[0] != ownProcedure(w) || got[2] != kOwnMode ||
                       got[1] >= uint32_t(workers[w].total) || numbered[w][got[1]]) {
                ++garbled;
            } else {
                numbered[w][got[1]] = true;
            }
        }
    }
    EXPECT_EQ(foreign, 0) << "calls from threads that made none";
    EXPECT_EQ(garbled, 0) << "calls with other arguments than were made";
    for (size_t w = 0; w < workers.size(); ++w) {
        int total = 0;
        for (int m = 0; m < kModules; ++m) {
            total += landed[w][size_t(m)];
            if (workers[w].pinned) {
                EXPECT_EQ(landed[w][size_t(m)], workers[w].calls[m])
                    << "thread " << workers[w].thread << " in " << kModuleNames[m];
            }
        }
        EXPECT_EQ(total, workers[w].total) << "thread " << workers[w].thread;
    }
}

// A close with nothing set up goes straight to RTSetCleanupProc(cleanup, 0, 0)
// through the DLL's thunk; the cleanup procedure's address comes from a
// first call. The closes take turns; the hand-overs do not wait for them.
TEST(BindingStress, CallsThroughTheLibraryLandInTheModuleTheirThreadLocated) {
    simReset();
    VovevedLibrary lib;
    ASSERT_TRUE(lib.load());
    uint32_t cleanup = 0;
    {
        HostStandIn host("host_a.dll");
        lib.SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
        ASSERT_EQ(lib.closeObject(5, 0), 0);
        lib.SetRIZOModule(nullptr);
        std::vector<HostCall> calls = host.calls();
        ASSERT_EQ(calls.size(), 1u);
        cleanup = uint32_t(reinterpret_cast<uintptr_t>(calls[0].procedure));
    }
    stress(Target{reinterpret_cast<void*>(lib.closeObject),
                  false,
                  {5, 0, 0},
                  {cleanup, 0, 0},
                  lib.SetRIZOModule,
                  lib.SetQZRTTLSIndex,
                  true});
    EXPECT_EQ(simLogLength(), 0) << "a close with nothing set up called DirectInput";
    EXPECT_EQ(simViolationCount(), 0);
    EXPECT_TRUE(lib.unload());
}

// The thunk itself, called directly: whatever the binding does under the
// hand-overs, the host sees each caller's own arguments, once per call, and
// the caller gets its registers back.
TEST(BindingStress, CallsThroughTheThunkKeepTheirArgumentsAndRegisters) {
    stress(Target{reinterpret_cast<void*>(&RTSetCleanupProc),
                  true,
                  {},
                  {},
                  &SetRIZOModule,
                  &SetQZRTTLSIndex,
                  false});
}

}  // namespace
