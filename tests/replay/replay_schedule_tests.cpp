// The replay's schedule: a moment sent late keeps the state before it its
// recorded length up to 10 ms, so that short states are kept whole and
// longer ones give back the lateness; the schedule never falls more than
// 30 ms behind, and --speed 0 sends everything at once.
#include <gtest/gtest.h>

#include <vector>

#include "replay_schedule.h"

namespace {

struct Moment {
    double t;       // recorded
    double sentAt;  // when the replay got to send it
    double due;     // expected
};

struct Case {
    const char* name;
    double speed;
    std::vector<Moment> moments;
    double slip;  // of the last moment
};

// Times in ms; at speed 0.25 a moment recorded at t is due at 4 t.
const Case kCases[] = {
    {"on time", 1, {{0, 0, 0}, {10, 10, 10}, {20, 20, 20}}, 0},
    {"sent early", 1, {{0, 0, 0}, {10, 9, 10}, {20, 20, 20}}, 0},
    // The 10 ms state after a moment sent 15 ms late still lasts 10 ms.
    {"short state kept whole", 1, {{0, 0, 0}, {10, 25, 10}, {20, 35, 35}, {30, 45, 45}}, 15},
    // A 15 ms state keeps 10 ms and gives back 5 of the 20 late.
    {"longer state keeps 10 ms", 1, {{0, 0, 0}, {10, 30, 10}, {25, 40, 40}}, 15},
    {"long state gives back all", 1, {{0, 0, 0}, {10, 25, 10}, {100, 100, 100}}, 0},
    // Woken 190 ms late: the next state is cut, the schedule 30 ms behind.
    {"never more than the bound behind",
     1,
     {{0, 0, 0}, {10, 200, 10}, {15, 45, 45}, {20, 50, 50}},
     30},
    // Each moment sent 8 ms after it was due: the slip grows to the bound, no further.
    {"late every time",
     1,
     {{0, 8, 0}, {10, 26, 18}, {20, 44, 36}, {30, 62, 54}, {40, 78, 70}, {50, 88, 80}},
     30},
    // 2 ms recorded are 8 ms at a quarter of the speed: kept whole.
    {"scaled by the speed", 0.25, {{0, 0, 0}, {5, 30, 20}, {7, 38, 38}}, 10},
    {"speed 0", 0, {{0, 0, 0}, {5, 3, 0}, {10, 90, 0}}, 0},
};

TEST(ReplaySchedule, StatesKeepTheirLengthUpToTheBound) {
    for (const Case& c : kCases) {
        vjoy::ReplaySchedule schedule(c.speed);
        for (const Moment& m : c.moments) {
            EXPECT_NEAR(schedule.due(m.t / 1000) * 1000, m.due, 1e-6) << c.name << " at " << m.t;
            schedule.sent(m.t / 1000, m.sentAt / 1000);
        }
        EXPECT_NEAR(schedule.slip() * 1000, c.slip, 1e-6) << c.name;
    }
}

TEST(ReplaySchedule, RecordedTimeReachedLessTheSlip) {
    vjoy::ReplaySchedule schedule(0.5);
    EXPECT_DOUBLE_EQ(schedule.recordedAt(2), 1);
    schedule.sent(0, 0);
    schedule.sent(0.01, 0.1);
    schedule.sent(0.02, 0.07);
    EXPECT_NEAR(schedule.slip(), 0.03, 1e-9);
    EXPECT_NEAR(schedule.recordedAt(0.09), 0.03, 1e-9);
    EXPECT_DOUBLE_EQ(schedule.recordedAt(0.01), 0);
}

}  // namespace
