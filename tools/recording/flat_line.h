// The fast path of the reader: a line of the probe's own flat shape, an
// object of plain keys and values that are plain strings or numbers, read
// without building a tree. It accepts only what it validates in full, so
// anything it does not take (an escape, a byte outside printable ASCII, a
// nested value, true, false or null, a number it cannot convert exactly)
// goes to the full parser, which is exactly as strict. A key given twice is
// kept twice: its reader takes the last, as the full parser does.
#pragma once

#include <stddef.h>

#include <string_view>

namespace rec {

struct FlatMember {
    std::string_view key;
    bool isNumber;
    double number;          // when isNumber
    std::string_view text;  // when not: the string's bytes, which need no decoding
};

constexpr size_t kFlatMembers = 16;

// True when line is such an object of at most kFlatMembers members, each in
// members[0 .. *count); false when the full parser must read it.
bool readFlatLine(std::string_view line, FlatMember (&members)[kFlatMembers], size_t* count);

}  // namespace rec
