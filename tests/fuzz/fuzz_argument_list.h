// A fuzzer's input read as a command line: split at NUL bytes, an argument
// of one byte standing for one of words (the byte modulo their count), so
// that a mutation moves or swaps whole options; a NUL at the very end adds
// an empty argument.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

inline std::vector<std::string> argumentList(const uint8_t* data, size_t size,
                                             const char* const* words, size_t wordCount) {
    std::vector<std::string> args;
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && data[end] != 0) ++end;
        args.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        if (end == start + 1) args.back() = words[data[start] % wordCount];
        start = end + 1;
        if (start == size) args.emplace_back();
    }
    return args;
}
