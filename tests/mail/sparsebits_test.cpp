#include "mail/sparsebits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace pellacot::mail {
namespace {

// Every operation against a plain vector of bools, over a range of several
// pages, for sets that stay sparse (lists), grow dense (bits) and mix both.
TEST(SparseBits, AgreesWithAPlainBitVector) {
    struct Case {
        const char* name;
        std::uint32_t longest;  // of a range set at once
        int ranges;
    } const cases[] = {
        {"Sparse", 1, 300},   {"ShortRanges", 8, 3000}, {"LongRanges", 40000, 40},
        {"Mixed", 700, 2000}, {"Filled", 3000, 2000},
    };
    const std::uint64_t size = 5 * 32768 + 123;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(42);
        SparseBits bits(size);
        std::vector<bool> expected(size, false);
        for (int r = 0; r < c.ranges; ++r) {
            const std::uint64_t from = random() % size;
            const std::uint64_t to = std::min<std::uint64_t>(size, from + 1 + random() % c.longest);
            bool any = false;
            for (std::uint64_t i = from; i < to; ++i) any = any || expected[i];
            ASSERT_EQ(bits.any(from, to), any) << from << ".." << to;
            if (to - from == 1)
                bits.set(from);
            else
                bits.setrange(from, to);
            for (std::uint64_t i = from; i < to; ++i) expected[i] = true;
        }
        for (std::uint64_t i = 0; i < size; ++i) ASSERT_EQ(bits.test(i), expected[i]) << i;
        // nextset and nextclear walk the whole range as the vector does.
        std::uint64_t set = 0, clear = 0;
        for (std::uint64_t i = bits.nextset(0); i < size; i = bits.nextset(i + 1)) {
            ASSERT_TRUE(expected[i]) << i;
            ++set;
        }
        for (std::uint64_t i = bits.nextclear(0); i < size; i = bits.nextclear(i + 1)) {
            ASSERT_FALSE(expected[i]) << i;
            ++clear;
        }
        EXPECT_EQ(set + clear, size);
        EXPECT_EQ(bits.nextset(size), size);
        EXPECT_FALSE(bits.test(size));
        // At most a bit per number, and a page's worth of bookkeeping.
        EXPECT_LE(bits.bytes(), size / 8 + 6 * 128);
    }
}

// Numbers set far apart cost little: a few bytes each, not a page of bits.
TEST(SparseBits, AFewNumbersInAHugeRangeCostLittle) {
    SparseBits bits(std::uint64_t(1) << 30);
    for (std::uint64_t i = 0; i < 1000; ++i) bits.set(i * 1000003);
    EXPECT_TRUE(bits.test(999 * 1000003));
    EXPECT_FALSE(bits.test(999 * 1000003 + 1));
    EXPECT_EQ(bits.nextset(5), 1000003u);
    EXPECT_LT(bits.bytes(), 400u << 10);  // the page table (256 KiB) and 1000 short lists
}

// A range read whole, block after block as the .dbx reader claims a file,
// holds no bits: every page has all its numbers.
TEST(SparseBits, ARangeFilledWholeCostsNoBits) {
    const std::uint64_t size = std::uint64_t(1) << 24;
    SparseBits bits(size);
    // Blocks of 0x210 bytes, in words, after a header of another length.
    bits.setrange(0, 2351);
    for (std::uint64_t at = 2351; at < size; at += 132) bits.setrange(at, at + 132);
    EXPECT_TRUE(bits.test(size - 1));
    EXPECT_TRUE(bits.any(12345, 12346));
    EXPECT_EQ(bits.nextset(77777), 77777u);
    EXPECT_EQ(bits.nextclear(0), size);
    EXPECT_LT(bits.bytes(), 64u << 10);  // not the 2 MiB of its bits
}

}  // namespace
}  // namespace pellacot::mail
