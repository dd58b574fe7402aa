// What the page draws of a joystick's reads, in the same room for an hour
// as for a minute: the reads in at most kTraceBuckets buckets of time, two
// neighbours merged into one twice as long whenever the recording outgrows
// them, each keeping per axis its first, least, greatest and last value so
// that no extreme is lost; and per stick its path, each cell of the range
// once.
#pragma once

#include <stdint.h>

#include <vector>

#include "measures/joystick_measure.h"
#include "measures/reading.h"

// Twice the page's widest plot in columns, so that a bucket never spans
// more than one column however often they merged.
constexpr int kTraceBuckets = 2048;
// The first buckets' length: a recording's times are milliseconds.
constexpr double kTraceFirstBucketSeconds = 0.001;
// Cells per side of a stick's range that its path enters once each.
constexpr int kPathCells = 110;

struct TraceBucket {
    int reads = 0;
    double from = 0, to = 0;  // its first and last read's time
    unsigned axesKnown = 0;   // bit i: some read in it reported axis i
    int first[rec::kAxisCount] = {}, low[rec::kAxisCount] = {}, high[rec::kAxisCount] = {},
        last[rec::kAxisCount] = {};
    unsigned lowFirst = 0;     // bit i: axis i's least came before its greatest
    uint32_t buttonsDown = 0;  // bit i: button i was down in some read
    uint32_t buttonsLast = 0;  // as its last read left them

    void add(const measures::Reading& r);
    // The two as one, a before b (either may hold no read).
    static TraceBucket merged(const TraceBucket& a, const TraceBucket& b);
};

// A stick's path: each point where it entered a cell for the first time,
// and the point before it when that one's cell had been entered already
// (a new stroke starts there).
struct PathPoint {
    int x, y;
    bool startsStroke;
};

class ReadingTrace {
public:
    void add(const measures::Reading& r);

    // In time order; a bucket with no read is a stretch nothing changed in.
    const std::vector<TraceBucket>& buckets() const { return buckets_; }
    const std::vector<PathPoint>& path(int stick) const { return paths_[stick].points; }

private:
    struct Path {
        std::vector<bool> entered;
        std::vector<PathPoint> points;
        bool drawing = false, havePrevious = false;
        int px = 0, py = 0;
        void add(int x, int y);
    };

    std::vector<TraceBucket> buckets_;
    double origin_ = 0, width_ = kTraceFirstBucketSeconds;
    Path paths_[measures::kStickCount];
};
