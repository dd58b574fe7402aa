// A fresh library per test against Wine's own DirectInput, bound to a host
// stand-in and torn down through its own close path.
#pragma once

#include <gtest/gtest.h>

#include "support/host_stand_in.h"
#include "support/voveved_library.h"

class WineLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded());
        ASSERT_TRUE(lib.load());
        lib.SetRIZOModule(reinterpret_cast<VovevedModule>(host.module()));
    }
    void TearDown() override {
        lib.closeAllDevice();
        lib.closeObject(5, 0);
        EXPECT_TRUE(lib.unload());
    }

    HostStandIn host{"host_a.dll"};
    VovevedLibrary lib;
};
