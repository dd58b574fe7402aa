// voveved-thunk-bench: what a bound call through the host thunk costs, as
// shipped (leaving through a return) and as it would with a jump, against a
// direct call of the same host function. Alternating blocks; medians and
// 10th/90th percentiles of ns per call.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#define VOVEVED_API
#include "host/host_services.h"
#include "bench_timing.h"
#include "voveved.h"

extern "C" int32_t __cdecl RTSetCleanupProcByJump(VovevedCleanupProc, void*, int32_t);

namespace {

typedef int32_t(__cdecl* CleanupServiceFn)(VovevedCleanupProc, void*, int32_t);

constexpr int kCallsPerBlock = 20000;
constexpr int kRounds = 300;

double nsPerCall(CleanupServiceFn call) {
    double start = now();
    for (int i = 0; i < kCallsPerBlock; ++i) {
        call(nullptr, nullptr, i);
    }
    return (now() - start) * 1e9 / kCallsPerBlock;
}

}  // namespace

int main() {
    HMODULE host = LoadLibraryA("host_registers.dll");
    auto direct = reinterpret_cast<CleanupServiceFn>(GetProcAddress(host, "RTSetCleanupProc"));
    if (direct == nullptr) {
        fprintf(stderr, "host_registers.dll with RTSetCleanupProc not found beside the program\n");
        return 2;
    }
    SetRIZOModule(reinterpret_cast<VovevedModule>(host));
    const struct {
        const char* name;
        CleanupServiceFn call;
    } kinds[] = {
        {"direct call", direct},
        {"thunk, return (shipped)", RTSetCleanupProc},
        {"thunk, jump", RTSetCleanupProcByJump},
    };
    std::vector<double> figures[3];
    for (const auto& kind : kinds) nsPerCall(kind.call);  // binds, warms up
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 3; ++k) figures[k].push_back(nsPerCall(kinds[k].call));
    }
    printf("%-26s %8s %8s %8s\n", "bound call to the host", "median", "p10", "p90");
    Spread base = spread(figures[0]);
    for (int k = 0; k < 3; ++k) {
        Spread s = spread(figures[k]);
        printf("%-26s %8.1f %8.1f %8.1f ns\n", kinds[k].name, s.median, s.p10, s.p90);
    }
    Spread ret = spread(figures[1]), jump = spread(figures[2]);
    printf(
        "thunk over a direct call: return %.1f ns, jump %.1f ns; the return costs %.1f ns more\n",
        ret.median - base.median, jump.median - base.median, ret.median - jump.median);
    return 0;
}
