// The DLL's own memcpy, memmove, memset and memcmp, linked into this program
// in place of the C runtime's: called directly, and through the copies the
// compiler emits for itself.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// Called through pointers the compiler cannot see through, so that each
// call reaches the function rather than an inlined builtin.
void* (*volatile copyBytes)(void*, const void*, size_t) = memcpy;
void* (*volatile moveBytes)(void*, const void*, size_t) = memmove;
void* (*volatile fillBytes)(void*, int, size_t) = memset;
int (*volatile compareBytes)(const void*, const void*, size_t) = memcmp;

std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

bool directionFlagClear() {
    return (__builtin_ia32_readeflags_u32() & 0x400u) == 0;
}

TEST(MemoryFunctions, CopyWritesExactlyTheBytesAskedAndReturnsTheDestination) {
    for (size_t size : {0u, 1u, 3u, 4u, 17u, 300u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> source = counting(size), target(size + 2, 0xEE);
        EXPECT_EQ(copyBytes(&target[1], source.data(), size), &target[1]);
        EXPECT_EQ(target.front(), 0xEE);
        EXPECT_EQ(target.back(), 0xEE);
        EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin() + 1));
    }
}

// Overlapping in either direction, the destination ends up holding what the
// source held before the call, and the direction flag is left clear.
TEST(MemoryFunctions, MoveCopiesOverlappingRangesAsIfThroughABuffer) {
    struct Case {
        size_t from, to, size;
    } cases[] = {{0, 1, 15}, {0, 7, 9}, {1, 0, 15}, {7, 0, 9}, {3, 3, 10}, {0, 8, 0}, {0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ", " << c.size);
        std::vector<uint8_t> bytes = counting(16), expected = bytes;
        std::vector<uint8_t> saved(expected.begin() + c.from, expected.begin() + c.from + c.size);
        std::copy(saved.begin(), saved.end(), expected.begin() + c.to);
        EXPECT_EQ(moveBytes(&bytes[c.to], &bytes[c.from], c.size), &bytes[c.to]);
        EXPECT_EQ(bytes, expected);
        EXPECT_TRUE(directionFlagClear());
    }
}

TEST(MemoryFunctions, FillStoresTheValueAsAnUnsignedChar) {
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(fillBytes(&bytes[1], 0x1AB, 6), &bytes[1]);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
              (std::vector<uint8_t>{1, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 8}));
    fillBytes(bytes, -1, 0);
    EXPECT_EQ(bytes[0], 1);
}

// Bytes compare as unsigned char, and the first difference decides.
TEST(MemoryFunctions, CompareOrdersByTheFirstDifferingByteAsUnsigned) {
    const uint8_t low[] = {1, 2, 0x01, 9}, high[] = {1, 2, 0x80, 0};
    EXPECT_GT(compareBytes(high, low, 4), 0);
    EXPECT_LT(compareBytes(low, high, 4), 0);
    EXPECT_EQ(compareBytes(low, high, 2), 0);
    EXPECT_EQ(compareBytes(low, high, 0), 0);
    EXPECT_EQ(compareBytes(low, low, 4), 0);
}

// Records the compilers copy and clear with calls of their own (clang for
// any of this size, GCC for some) land in the functions above.
struct Record {
    char bytes[300];
};

TEST(MemoryFunctions, CompilerEmittedCopiesAndFillsWork) {
    Record source;
    for (size_t i = 0; i < sizeof source.bytes; ++i) source.bytes[i] = static_cast<char>(i * 7);
    Record* volatile from = &source;
    Record copy = *from;
    EXPECT_EQ(memcmp(copy.bytes, source.bytes, sizeof copy.bytes), 0);
    Record cleared = {};
    Record* volatile seen = &cleared;
    for (char c : seen->bytes) ASSERT_EQ(c, 0);
}

}  // namespace
