#include "host/host_binding.h"

#include "voveved.h"

HMODULE gHostModule;
uint32_t gHostTlsIndex = kNoHostTlsIndex;

namespace {

constexpr char kFatalCaption[] = "Fatal Error";
constexpr char kNotFromHostText[] = "REDAVEZ.OZE was not called from a Quazor process.";
constexpr char kCouldNotLocatePrefix[] = "REDAVEZ.OZE could not locate ";
constexpr UINT kFatalStyle = MB_TASKMODAL | MB_ICONERROR;

typedef uint64_t __attribute__((may_alias)) HostBindingBits;

struct HostBinding {
    void* entry;
    HMODULE module;
};

HostBinding loadBinding(HostEntryStub* stub) {
    uint64_t bits = __atomic_load_n(reinterpret_cast<HostBindingBits*>(stub), __ATOMIC_ACQUIRE);
    // The pair travels as one integer so that it is read at once; the
    // pointers come back out of it.
    auto low = static_cast<uintptr_t>(bits);
    auto high = static_cast<uintptr_t>(bits >> 32);
    return {reinterpret_cast<void*>(low),      // NOLINT(performance-no-int-to-ptr)
            reinterpret_cast<HMODULE>(high)};  // NOLINT(performance-no-int-to-ptr)
}

void storeBinding(HostEntryStub* stub, HostBinding binding) {
    uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(binding.module)) << 32 |
                    reinterpret_cast<uintptr_t>(binding.entry);
    __atomic_store_n(reinterpret_cast<HostBindingBits*>(stub), bits, __ATOMIC_RELEASE);
}

[[noreturn]] void fatalError(const char* text) {
    MessageBoxA(nullptr, text, kFatalCaption, kFatalStyle);
    ExitProcess(1);
    __builtin_unreachable();
}

[[noreturn]] void fatalEntryNotFound(const char* name) {
    char text[kFatalMessageSize] = {};
    int at = 0;
    for (const char* c = kCouldNotLocatePrefix; *c != '\0'; ++c) {
        text[at++] = *c;
    }
    // The name is cut where it would push the closing quote, the full stop
    // or the terminator out of the buffer.
    constexpr int kNameEnd = kFatalMessageSize - 3;
    text[at++] = '"';
    for (const char* c = name; *c != '\0' && at < kNameEnd; ++c) {
        text[at++] = *c;
    }
    text[at++] = '"';
    text[at++] = '.';
    text[at] = '\0';
    fatalError(text);
}

}  // namespace

extern "C" {

// Kept as real calls: the host may place its own code at these exports, so
// no caller may rely on what their empty bodies do (or skip calling them).
// GCC says so with noipa; clang leaves optnone functions out of what it infers
// about callees, and optnone needs noinline.
#if defined(__clang__)
#define VOVEVED_OPAQUE_CALLEE __attribute__((noinline, optnone))
#else
#define VOVEVED_OPAQUE_CALLEE __attribute__((noipa))
#endif

VOVEVED_OPAQUE_CALLEE void __cdecl SetRIZOModuleHook(VovevedModule) {}

VOVEVED_OPAQUE_CALLEE void __cdecl SetQZRTTLSIndexHook(uint32_t) {}

void __cdecl SetRIZOModule(VovevedModule module) {
    __atomic_store_n(&gHostModule, reinterpret_cast<HMODULE>(module), __ATOMIC_RELAXED);
    SetRIZOModuleHook(module);
}

void __cdecl SetQZRTTLSIndex(uint32_t index) {
    __atomic_store_n(&gHostTlsIndex, index, __ATOMIC_RELAXED);
    SetQZRTTLSIndexHook(index);
}

}  // extern "C"

HMODULE locateHostModule() {
    uint32_t tlsIndex = __atomic_load_n(&gHostTlsIndex, __ATOMIC_RELAXED);
    if (tlsIndex != kNoHostTlsIndex) {
        if (HMODULE module = static_cast<HMODULE>(TlsGetValue(tlsIndex))) {
            return module;
        }
    }
    if (HMODULE module = __atomic_load_n(&gHostModule, __ATOMIC_RELAXED)) {
        return module;
    }
    HMODULE executable = GetModuleHandleA(nullptr);
    if (GetProcAddress(executable, "gRIZOVersion") != nullptr ||
        GetProcAddress(executable, "AZNewHandle") != nullptr) {
        return executable;
    }
    if (HMODULE module = GetModuleHandleA("rizo.dll")) {
        return module;
    }
    return GetModuleHandleA("vavido.dll");
}

extern "C" void* __cdecl bindHostEntry(HostEntryStub* stub) {
    HMODULE module = locateHostModule();
    if (module == nullptr) {
        fatalError(kNotFromHostText);
    }
    HostBinding binding = loadBinding(stub);
    if (binding.module != module || binding.entry == nullptr) {
        binding.entry = reinterpret_cast<void*>(GetProcAddress(module, stub->name));
        binding.module = module;
        storeBinding(stub, binding);
    }
    if (binding.entry == nullptr) {
        fatalEntryNotFound(stub->name);
    }
    return binding.entry;
}
