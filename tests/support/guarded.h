// A caller buffer with guard bytes on both sides, to catch writes outside it.
#pragma once

#include <string.h>

// The guards lie directly around data, so a write up to 16 bytes beyond either end changes one of
// them.
template <typename T, int N>
struct Guarded {
    static constexpr unsigned char kGuard = 0xA5;
    unsigned char before[16];
    T data[N];
    unsigned char after[16];

    // A nonzero fill lets a test see which bytes the callee left unwritten.
    explicit Guarded(unsigned char fill = 0) {
        memset(before, kGuard, sizeof before);
        memset(data, fill, sizeof data);
        memset(after, kGuard, sizeof after);
    }
    bool guardsIntact() const {
        for (unsigned char b : before) {
            if (b != kGuard) return false;
        }
        for (unsigned char b : after) {
            if (b != kGuard) return false;
        }
        return true;
    }
    // Compares the guards too, not data alone.
    bool sameAs(const Guarded& other) const { return memcmp(this, &other, sizeof *this) == 0; }
};
