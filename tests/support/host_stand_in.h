// One host stand-in module (tests/hosts), loaded and driven by a test.
#pragma once

#include <string>
#include <vector>

#include "hosts/host_control.h"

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

private:
    HMODULE module_;
    HostResetFn reset_;
    HostSetResultFn setResult_;
    HostCallCountFn count_;
    HostGetCallFn get_;
};
