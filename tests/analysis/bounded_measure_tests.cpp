// The live view measures a joystick for as long as it runs: the measures
// must keep a fixed room, however many reads they take and however often
// their findings are asked for. The heap in use is counted here by
// replacing the program's operator new.
#include <stdlib.h>
#include <string.h>

#include <new>

#include <gtest/gtest.h>

#include "measures/findings.h"

namespace {

long long heapInUse = 0;

// Each block carries its size before it, for delete to take off.
constexpr size_t kHeader = 16;

}  // namespace

void* operator new(size_t size) {
    char* block = static_cast<char*>(malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    memcpy(block, &size, sizeof size);
    heapInUse += static_cast<long long>(size);
    return block + kHeader;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    size_t size;
    memcpy(&size, block, sizeof size);
    heapInUse -= static_cast<long long>(size);
    free(block);
}

void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}

namespace {

// A stick shaken a little at rest, read every 10 ms (now and then 9 or 11),
// button 0 pressed for a second every 20 s; the findings asked for as a
// view's frames ask.
double feed(measures::JoystickMeasure& m, long from, long reads) {
    measures::Reading r;
    r.axesKnown = 3;
    for (long k = from; k < from + reads; ++k) {
        r.t = k * 0.01 + (k % 7 == 0 ? 0.001 : 0);
        r.axes[0] = k % 2 ? 20 : -20;
        r.buttons = k % 2000 < 100 ? 1u : 0u;
        m.feed(r);
        if (k % 300 == 0) measures::findingsOf(m, r.t, measures::RestPick::latest);
    }
    return r.t;
}

TEST(BoundedMeasures, AnHourOfReadsTakesNoMoreRoomThanAMinute) {
    measures::JoystickMeasure m;
    feed(m, 0, 6000);
    long long minute = heapInUse;
    double end = feed(m, 6000, 354000);
    EXPECT_EQ(heapInUse, minute);
    // The median within the bins' 1 %, the worst interval exact.
    EXPECT_NEAR(m.reads().medianInterval(), 0.01, 0.01 * measures::ReadMeasure::kIntervalStep);
    EXPECT_NEAR(m.reads().worstInterval().seconds, 0.011, 1e-9);
    EXPECT_EQ(m.reads().reads(), 360000);
    EXPECT_TRUE(measures::findingsOf(m, end).empty());
}

}  // namespace
