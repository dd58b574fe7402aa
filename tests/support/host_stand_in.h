// One host stand-in module (tests/fakes/hosts), loaded and driven by a test.
#pragma once

#include <string>
#include <vector>

#include "fakes/hosts/host_control.h"

class HostStandIn {
public:
    explicit HostStandIn(const char* dll);
    ~HostStandIn();
    HostStandIn(const HostStandIn&) = delete;
    HostStandIn& operator=(const HostStandIn&) = delete;

    HMODULE module() const { return module_; }
    bool loaded() const { return module_ != nullptr; }

    void reset() { reset_(); }
    void setResult(int32_t result) { setResult_(result); }
    std::vector<HostCall> calls() const;
    // Modes of the calls received, in order.
    std::vector<int32_t> modes() const;
    // Has the stand-in run action inside each of its calls of that mode;
    // a null action stops it.
    void setReentry(int32_t mode, HostReentryFn action, void* context) {
        setReentry_(mode, action, context);
    }
    VovevedCleanupProc registered() const { return registered_(); }

private:
    HMODULE module_;
    HostResetFn reset_;
    HostSetResultFn setResult_;
    HostCallCountFn count_;
    HostGetCallFn get_;
    HostSetReentryFn setReentry_;
    HostRegisteredFn registered_;
};
