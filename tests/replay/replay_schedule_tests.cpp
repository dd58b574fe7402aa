// The replay's schedule: a moment sent late pushes every later one back by
// its lateness, so that no state is shortened (a state shortened to nothing
// is one no reader sees); moments on time keep the recorded times, and
// --speed 0 sends everything at once.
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
    double slip;
};

// Times in ms at speed 0.25: a moment recorded at t is due at 4 t.
const Case kCases[] = {
    {"on time", 0.25, {{0, 0, 0}, {5, 20, 20}, {10, 40, 40}}, 0},
    // The 5 ms state after a moment sent 42 ms late still lasts 20 ms.
    {"one late moment", 0.25, {{0, 0, 0}, {5, 62, 20}, {10, 82, 82}, {20, 122, 122}}, 42},
    {"late then on time", 0.25, {{0, 0, 0}, {5, 30, 20}, {10, 50, 50}, {15, 70, 70}}, 10},
    {"late twice", 0.25, {{0, 5, 0}, {5, 25, 25}, {10, 60, 45}, {20, 100, 100}}, 20},
    {"sent early", 1, {{0, 0, 0}, {10, 9, 10}, {20, 20, 20}}, 0},
    {"speed 0", 0, {{0, 0, 0}, {5, 3, 0}, {10, 90, 0}}, 0},
};

TEST(ReplaySchedule, LateMomentsPushBackTheRest) {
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
    schedule.sent(1, 2.5);
    EXPECT_DOUBLE_EQ(schedule.recordedAt(3.5), 1.5);
    EXPECT_DOUBLE_EQ(schedule.recordedAt(0.1), 0);
}

}  // namespace
