#include "support/host_stand_in.h"

HostStandIn::HostStandIn(const char* dll) : module_(LoadLibraryA(dll)) {
    reset_ = reinterpret_cast<HostResetFn>(GetProcAddress(module_, "hostReset"));
    setResult_ = reinterpret_cast<HostSetResultFn>(GetProcAddress(module_, "hostSetResult"));
    count_ = reinterpret_cast<HostCallCountFn>(GetProcAddress(module_, "hostCallCount"));
    get_ = reinterpret_cast<HostGetCallFn>(GetProcAddress(module_, "hostGetCall"));
    setReentry_ = reinterpret_cast<HostSetReentryFn>(GetProcAddress(module_, "hostSetReentry"));
    registered_ = reinterpret_cast<HostRegisteredFn>(GetProcAddress(module_, "hostRegistered"));
    // One missing function gives up the whole module, so loaded() being true means every pointer
    // can be called. Check it before any other method.
    if (reset_ == nullptr || setResult_ == nullptr || count_ == nullptr || get_ == nullptr ||
        setReentry_ == nullptr || registered_ == nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
        return;
    }
    reset_();
}

HostStandIn::~HostStandIn() {
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

std::vector<HostCall> HostStandIn::calls() const {
    // Sized once from the count, then filled by index, which keeps the order received.
    std::vector<HostCall> result(count_());
    for (size_t i = 0; i < result.size(); ++i) {
        get_(static_cast<int>(i), &result[i]);
    }
    return result;
}

std::vector<int32_t> HostStandIn::modes() const {
    std::vector<int32_t> result;
    for (const HostCall& call : calls()) {
        result.push_back(call.mode);
    }
    return result;
}
