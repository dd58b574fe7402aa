#include "recording/flat_line.h"

#include <float.h>
#include <stdint.h>
#include <string.h>

namespace rec {

namespace {

// Powers of ten a double holds exactly.
constexpr long double kExact[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,
                                  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
                                  1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L};

// m times or over a power of ten, rounded once to a double as strtod rounds
// it; false when that cannot be told here. Where long double is the x87's
// (64 bits of mantissa, as mingw's runtime sets its precision), the one
// operation rounds to 64 bits and the store again to 53, which differs from
// a single rounding only when the first lands exactly halfway between two
// doubles: those few go to the full parser.
bool scaled(uint64_t mantissa, int exponent, double* value) {
    long double q = static_cast<long double>(mantissa);
    q = exponent < 0 ? q / kExact[-exponent] : q * kExact[exponent];
    if (sizeof(long double) > sizeof(double) && LDBL_MANT_DIG == 64) {
        uint64_t bits;
        memcpy(&bits, &q, sizeof bits);  // the x87's mantissa, low bits first
        if ((bits & 0x7FF) == 0x400) return false;
    }
    *value = static_cast<double>(q);
    return true;
}

class Cursor {
public:
    explicit Cursor(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

    bool atEnd() const { return p_ == end_; }
    char peek() const { return p_ < end_ ? *p_ : '\0'; }

    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
    }

    bool take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // A string of printable ASCII without escapes.
    bool plainString(std::string_view* text) {
        if (!take('"')) return false;
        const char* begin = p_;
        for (; p_ < end_; ++p_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                *text = std::string_view(begin, static_cast<size_t>(p_ - begin));
                ++p_;
                return true;
            }
            if (c < 0x20 || c > 0x7E || c == '\\') return false;
        }
        return false;
    }

    // A number of JSON's grammar whose value is exact in a double's
    // arithmetic: at most 15 significant digits and a power of ten a double
    // holds, so that one multiplication or division rounds it as strtod
    // would (scaled).
    bool exactNumber(double* value) {
        bool negative = take('-');
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        uint64_t mantissa = 0;
        int digits = 0, exponent = 0;
        auto digit = [&](char c) {
            if (mantissa == 0 && c == '0') return;
            mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            ++digits;
        };
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9' && digits <= 15) digit(*p_++);
        }
        bool whole = true;
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            const char* first = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9' && digits <= 15) {
                digit(*p_++);
                --exponent;
            }
            if (p_ == first) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            bool below = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) below = *p_++ == '-';
            const char* first = p_;
            int e = 0;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9' && e < 1000) e = e * 10 + (*p_++ - '0');
            if (p_ == first) return false;
            exponent += below ? -e : e;
        }
        // More digits than were taken, or a power beyond the exact ones.
        if (digits > 15 || (p_ < end_ && *p_ >= '0' && *p_ <= '9')) return false;
        if (exponent < -22 || exponent > 22) return false;
        double v;
        if (!scaled(mantissa, exponent, &v)) return false;
        // The full parser reads "-0" as the integer 0, "-0.0" as -0.0.
        *value = negative && !(whole && mantissa == 0) ? -v : v;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

bool readFlatLine(std::string_view line, FlatMember (&members)[kFlatMembers], size_t* count) {
    Cursor in(line);
    *count = 0;
    in.space();
    if (!in.take('{')) return false;
    in.space();
    if (!in.take('}')) {
        for (;;) {
            if (*count == kFlatMembers) return false;
            FlatMember& m = members[*count];
            if (!in.plainString(&m.key)) return false;
            in.space();
            if (!in.take(':')) return false;
            in.space();
            m.isNumber = in.peek() != '"';
            if (m.isNumber ? !in.exactNumber(&m.number) : !in.plainString(&m.text)) return false;
            ++*count;
            in.space();
            if (in.take('}')) break;
            if (!in.take(',')) return false;
            in.space();
        }
    }
    in.space();
    return in.atEnd();
}

}  // namespace rec
