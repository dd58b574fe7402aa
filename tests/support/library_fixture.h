// A fresh library per test, bound to a host stand-in, against a reset
// simulated DirectInput. Every test ends with the library torn down through
// its own close path and nothing left held in the simulation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/sim/sim_control.h"
#include "support/guarded.h"
#include "support/host_stand_in.h"
#include "support/voveved_library.h"

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        simReset();
        ASSERT_TRUE(host.loaded());
        ASSERT_TRUE(lib.load());
        lib.SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
    }

    void TearDown() override {
        if (lib.module != nullptr) {
            lib.closeAllDevice();
            lib.closeObject(5, 0);
        }
        EXPECT_EQ(simLiveRefs(), 0) << "references left held in the simulation";
        for (int i = 0; i < simViolationCount(); ++i) {
            ADD_FAILURE() << "simulation: " << simViolation(i);
        }
        EXPECT_TRUE(lib.unload()) << "the library stayed loaded";
    }

    // Host calls with their modes, in order.
    std::vector<int32_t> hostModes() const { return host.modes(); }

    HostStandIn host{"host_a.dll"};
    VovevedLibrary lib;
};

// Attaches devices of one kind named "<prefix> <i>".
inline std::vector<int> addDevices(int kind, int count, const char* prefix, DWORD axes = 2,
                                   DWORD buttons = 4, DWORD povs = 0) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        std::string name = std::string(prefix) + " " + std::to_string(i);
        ids.push_back(simAddDevice(kind, name.c_str(), nullptr, axes, buttons, povs));
    }
    return ids;
}
