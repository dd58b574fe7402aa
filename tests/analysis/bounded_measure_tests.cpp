// The live view measures a joystick for as long as it runs: the measures
// must keep a fixed room, however many reads they take and however often
// their findings are asked for; so must what the page draws of a recording
// of hours. The heap in use is counted here by replacing the program's
// operator new.
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include <gtest/gtest.h>

#include "analysis/reading_trace.h"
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

// A stick pushed round once every 10 s, shaking a little, read 1000 times
// a second; one read at each of a few moments far off the rest.
measures::Reading tracedAt(long k) {
    measures::Reading r;
    r.t = k * 0.001;
    r.axesKnown = 3;
    double angle = r.t / 10 * 6.283185307179586;
    r.axes[0] = static_cast<int>(30000 * cos(angle)) + (k % 2 ? 7 : -7);
    r.axes[1] = static_cast<int>(30000 * sin(angle));
    if (k == 1234567) r.axes[0] = 32767;
    if (k == 2345678) r.axes[0] = -32768;
    r.buttons = k == 3000001 ? 4u : 0u;
    return r;
}

TEST(BoundedTrace, AnHourTracedTakesTheRoomOfTenMinutesAndKeepsEveryExtreme) {
    ReadingTrace trace;
    long k = 0;
    for (; k < 600000; ++k) trace.add(tracedAt(k));
    long long tenMinutes = heapInUse;
    for (; k < 3600000; ++k) trace.add(tracedAt(k));
    EXPECT_EQ(heapInUse, tenMinutes);
    const std::vector<TraceBucket>& b = trace.buckets();
    ASSERT_LE(b.size(), static_cast<size_t>(kTraceBuckets));
    EXPECT_GE(b.size(), static_cast<size_t>(kTraceBuckets / 2));
    EXPECT_EQ(b.front().first[0], tracedAt(0).axes[0]);
    EXPECT_EQ(b.back().last[0], tracedAt(k - 1).axes[0]);
    EXPECT_EQ(b.back().to, tracedAt(k - 1).t);
    long reads = 0;
    int highs = 0, lows = 0, presses = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        reads += b[i].reads;
        if (i > 0) {
            ASSERT_GT(b[i].from, b[i - 1].to);
        }
        if (b[i].high[0] == 32767) {
            ++highs;
            EXPECT_TRUE(b[i].from <= 1234.567 && 1234.567 <= b[i].to);
            EXPECT_FALSE(b[i].lowFirst & 1u);  // the spike up came before the bucket's least
        }
        if (b[i].low[0] == -32768) {
            ++lows;
            EXPECT_TRUE(b[i].from <= 2345.678 && 2345.678 <= b[i].to);
        }
        if (b[i].buttonsDown & 4u) {
            ++presses;
            EXPECT_TRUE(b[i].from <= 3000.001 && 3000.001 <= b[i].to);
            EXPECT_EQ(b[i].buttonsLast, 0u);
        }
    }
    EXPECT_EQ(reads, k);
    EXPECT_EQ(highs, 1);
    EXPECT_EQ(lows, 1);
    EXPECT_EQ(presses, 1);
    // The path: each cell once, however often it was passed.
    EXPECT_LE(trace.path(0).size(), static_cast<size_t>(2 * kPathCells * kPathCells));
    EXPECT_TRUE(trace.path(1).empty());
}

// A recording short enough for its buckets: each read in one of its own,
// as it was.
TEST(BoundedTrace, AShortRecordingKeepsEachRead) {
    ReadingTrace trace;
    for (long k = 0; k < 1000; ++k) {
        measures::Reading r = tracedAt(k * 10);
        trace.add(r);
    }
    long held = 0;
    for (const TraceBucket& b : trace.buckets()) {
        if (b.reads == 0) continue;
        ASSERT_EQ(b.reads, 1);
        measures::Reading r = tracedAt(held++ * 10);
        EXPECT_EQ(b.from, r.t);
        EXPECT_EQ(b.first[0], r.axes[0]);
        EXPECT_EQ(b.low[0], r.axes[0]);
        EXPECT_EQ(b.last[1], r.axes[1]);
    }
    EXPECT_EQ(held, 1000);
}

// Two neighbours merged hold what one bucket given all their reads holds:
// the first and last, the least and greatest and which came first, every
// button down, the last buttons; an axis one of them never saw taken from
// the other.
TEST(BoundedTrace, TwoBucketsMergedAreOneOfAllTheirReads) {
    static const struct {
        const char* what;
        std::vector<int> values;  // axis 0, one read each; INT_MIN: axis 0 not known
        size_t split;             // the first bucket's reads
    } kCases[] = {
        {"both extremes in the second, greatest first", {0, 1, 10, -10}, 2},
        {"both extremes in the second, least first", {0, -1, -10, 10}, 2},
        {"both in the first, greatest first", {10, -10, 0, 1}, 2},
        {"least in the first, greatest in the second", {-10, 0, 0, 10}, 2},
        {"greatest in the first, least in the second", {10, 0, 0, -10}, 2},
        {"ties go to the earlier", {5, -5, 5, -5}, 2},
        {"the first empty", {3, -3}, 0},
        {"the second empty", {3, -3}, 2},
        {"the axis unknown in the first", {INT_MIN, INT_MIN, 7, -7}, 2},
        {"the axis unknown in the second", {7, -7, INT_MIN}, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TraceBucket whole, a, b;
        for (size_t i = 0; i < c.values.size(); ++i) {
            measures::Reading r;
            r.t = static_cast<double>(i);
            r.axesKnown = c.values[i] == INT_MIN ? 0u : 1u;
            r.axes[0] = c.values[i] == INT_MIN ? 0 : c.values[i];
            r.buttons = 1u << (i % 3);
            whole.add(r);
            (i < c.split ? a : b).add(r);
        }
        // The reads' own: the earliest of equal extremes.
        std::vector<int> known;
        for (int v : c.values) {
            if (v != INT_MIN) known.push_back(v);
        }
        size_t least = 0, greatest = 0;
        for (size_t i = 0; i < known.size(); ++i) {
            if (known[i] < known[least]) least = i;
            if (known[i] > known[greatest]) greatest = i;
        }
        TraceBucket m = TraceBucket::merged(a, b);
        EXPECT_EQ(m.reads, static_cast<int>(c.values.size()));
        EXPECT_EQ(m.from, 0);
        EXPECT_EQ(m.to, static_cast<double>(c.values.size() - 1));
        EXPECT_EQ(m.axesKnown, 1u);
        EXPECT_EQ(m.first[0], known.front());
        EXPECT_EQ(m.low[0], known[least]);
        EXPECT_EQ(m.high[0], known[greatest]);
        EXPECT_EQ(m.last[0], known.back());
        EXPECT_EQ((m.lowFirst & 1u) != 0, least < greatest);
        EXPECT_EQ(m.buttonsDown, whole.buttonsDown);
        EXPECT_EQ(m.buttonsLast, whole.buttonsLast);
    }
}

}  // namespace
