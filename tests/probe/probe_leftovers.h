// What every probe run on the simulation must leave behind: nothing.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "fakes/sim/sim_control.h"
#include "host_stand_in.h"

inline void expectNothingLeftByTheProbe() {
    EXPECT_EQ(GetModuleHandleA("voveved.dll"), nullptr) << "the probe left the library loaded";
    EXPECT_FALSE(hostStandInRegistered());
    EXPECT_EQ(simLiveRefs(), 0) << "references left held in the simulation";
    for (int i = 0; i < simViolationCount(); ++i)
        ADD_FAILURE() << "simulation: " << simViolation(i);
}
