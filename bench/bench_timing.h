// The benchmarks' clock and their summary of per-block figures.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// Turns performance counter ticks into seconds, meaningful as differences between two readings,
// and sums up a set of such figures by sorting a copy.
inline double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

struct Spread {
    double median, p10, p90;
};

inline Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Nearest rank, no interpolation; needs at least one value. Five values give indexes 2, 0 and
    // 4, so p10 and p90 are the extremes.
    auto at = [&](double q) { return v[size_t(q * double(v.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}
