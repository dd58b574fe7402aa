/*
 * Shrinks a stream of joystick reads as it arrives. Each read goes into the bucket of its time,
 * and when time outgrows kTraceBuckets the buckets are merged in pairs and their width doubles.
 * The same read then extends the path of each stick whose two axes are known. Reads should come in
 * time order, because merging takes the later bucket's values as the last ones.
 */
#include "analysis/reading_trace.h"

#include <math.h>

// Makes a bucket of the one read and merges it in, so that the rules for extremes and unknown axes
// live in merged() alone.
void TraceBucket::add(const measures::Reading& r) {
    TraceBucket one;
    one.reads = 1;
    one.from = one.to = r.t;
    one.axesKnown = r.axesKnown;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        one.first[i] = one.low[i] = one.high[i] = one.last[i] = r.axes[i];
    }
    one.buttonsDown = one.buttonsLast = r.buttons;
    *this = merged(*this, one);
}

TraceBucket TraceBucket::merged(const TraceBucket& a, const TraceBucket& b) {
    // An empty bucket must not be mixed in: its zero times and values would pass for real ones.
    if (b.reads == 0) return a;
    if (a.reads == 0) return b;
    TraceBucket m = a;
    m.reads = a.reads + b.reads;
    m.to = b.to;
    m.axesKnown = a.axesKnown | b.axesKnown;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        unsigned bit = 1u << i;
        if (!(b.axesKnown & bit)) continue;
        if (!(a.axesKnown & bit)) {
            m.first[i] = b.first[i];
            m.low[i] = b.low[i];
            m.high[i] = b.high[i];
            m.lowFirst = (m.lowFirst & ~bit) | (b.lowFirst & bit);
        } else {
            // Ties go to a, the earlier.
            bool lowInB = b.low[i]<a.low[i], highInB = b.high[i]> a.high[i];
            if (lowInB) m.low[i] = b.low[i];
            if (highInB) m.high[i] = b.high[i];
            // When both extremes come from the same side, that side's order stands. Otherwise the
            // side decides: lows 10 then 5 and highs 50 then 40 leave the least in b and the
            // greatest in a, so the bit is cleared.
            unsigned lowFirst = lowInB == highInB ? ((lowInB ? b.lowFirst : a.lowFirst) & bit)
                                : highInB         ? bit
                                                  : 0;
            m.lowFirst = (m.lowFirst & ~bit) | lowFirst;
        }
        m.last[i] = b.last[i];
    }
    m.buttonsDown = a.buttonsDown | b.buttonsDown;
    m.buttonsLast = b.buttonsLast;
    return m;
}

void ReadingTrace::add(const measures::Reading& r) {
    if (buckets_.empty()) origin_ = r.t;
    double at = floor((r.t - origin_) / width_);
    // Starting at 1 ms, 2048 buckets reach 2.048 s. A read at 3 s falls at 3000, so one round of
    // merging widens them to 2 ms and it falls at 1500.
    while (at >= kTraceBuckets) {
        // Rounded up so that an odd last bucket moves over alone. Merging in place works because
        // slot i is written only after 2i and 2i + 1 were read.
        size_t halves = (buckets_.size() + 1) / 2;
        for (size_t i = 0; i < halves; ++i) {
            buckets_[i] = 2 * i + 1 < buckets_.size()
                              ? TraceBucket::merged(buckets_[2 * i], buckets_[2 * i + 1])
                              : buckets_[2 * i];
        }
        buckets_.resize(halves);
        width_ *= 2;
        at = floor((r.t - origin_) / width_);
    }
    size_t index = at < 0 ? 0 : static_cast<size_t>(at);
    if (buckets_.size() <= index) buckets_.resize(index + 1);
    buckets_[index].add(r);
    for (int k = 0; k < measures::kStickCount; ++k) {
        unsigned both = (1u << measures::kStickAxes[k][0]) | (1u << measures::kStickAxes[k][1]);
        if ((r.axesKnown & both) == both) {
            paths_[k].add(r.axes[measures::kStickAxes[k][0]], r.axes[measures::kStickAxes[k][1]]);
        }
    }
}

namespace {

int cellOf(int value) {
    // The clamp is needed at the low end: -32768 gives -0.5, which lround takes to -1. The high
    // end, 32767, gives about 109.5 and lands in 109.
    long c = lround((value + 32768.0) * kPathCells / 65536.0 - 0.5);
    return c < 0 ? 0 : c >= kPathCells ? kPathCells - 1 : static_cast<int>(c);
}

}  // namespace

// A point in a cell entered before ends the stroke; the next new cell starts
// one from the point before it, so that the path stays joined.
void ReadingTrace::Path::add(int x, int y) {
    if (entered.empty()) entered.assign(kPathCells * kPathCells, false);
    size_t cell = static_cast<size_t>(cellOf(y)) * kPathCells + static_cast<size_t>(cellOf(x));
    bool fresh = !entered[cell];
    if (fresh) {
        entered[cell] = true;
        // The very first point has none before it, so it starts the stroke at itself and is stored
        // twice.
        if (!drawing) points.push_back({havePrevious ? px : x, havePrevious ? py : y, true});
        points.push_back({x, y, false});
    }
    drawing = fresh;
    havePrevious = true;
    px = x;
    py = y;
}
