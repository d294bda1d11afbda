/*
 * Checks the reader's small helpers at their edges: signs and zeros in a divisor, and text or
 * bytes that are null, empty or too long. A refused copy must leave its destination as it was,
 * while a refused format empties its buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "ReaderMemory.h"
#include "ReaderUtil.h"

namespace {

TEST(ReaderUtil, GcdTable) {
    struct Case {
        int32_t a, b, gcd;
    };
    // The signs are those of a plain remainder loop: 12, -18 becomes -18, 12, then 12, -6, then
    // -6, 0. INT32_MIN % -1 overflows in C++, yet that pair must still give -1.
    const Case cases[] = {
        {30000, 1001, 1}, {48000, 1920, 1920}, {12, 18, 6}, {7, 0, 7}, {0, 9, 9}, {0, 0, 0},
        {-12, 18, 6},     {12, -18, -6},       {INT32_MIN, -1, -1},     {INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(GcdInt32(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(ReaderUtil, CopyStringToHostMemory) {
    char* copy = nullptr;
    ASSERT_TRUE(CopyStringToHostMemory("/clips/A001.mxf", copy));
    EXPECT_STREQ(copy, "/clips/A001.mxf");
    HostSuites::Free(copy);
    char* empty = nullptr;
    // An empty text still yields a real string that has to be freed, unlike the null source below.
    ASSERT_TRUE(CopyStringToHostMemory("", empty));
    EXPECT_STREQ(empty, "");
    HostSuites::Free(empty);
    char* untouched = nullptr;
    EXPECT_FALSE(CopyStringToHostMemory(nullptr, untouched));
    EXPECT_EQ(untouched, nullptr);
}

TEST(ReaderUtil, SafeMemCopyRefusesWhatDoesNotFit) {
    char dst[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(SafeMemCopy(dst, sizeof dst, "xy", 2));
    EXPECT_EQ(std::memcmp(dst, "xycd", 4), 0);
    EXPECT_FALSE(SafeMemCopy(dst, sizeof dst, "12345", 5));
    EXPECT_EQ(std::memcmp(dst, "xycd", 4), 0) << "nothing copied";
    EXPECT_FALSE(SafeMemCopy(nullptr, 4, "x", 1));
    EXPECT_FALSE(SafeMemCopy(dst, 4, nullptr, 1));
    // A count of zero succeeds even without a source.
    EXPECT_TRUE(SafeMemCopy(dst, 4, nullptr, 0));
}

TEST(ReaderUtil, FormatTextFitsOrFails) {
    char buffer[8];
    // Seven characters and the terminator fill the eight bytes exactly.
    EXPECT_EQ(FormatText(buffer, sizeof buffer, "%s%hu", "WB ", static_cast<unsigned short>(5600)), 7);
    EXPECT_STREQ(buffer, "WB 5600");
    EXPECT_EQ(FormatText(buffer, sizeof buffer, "%s", "12345678"), -1) << "no room for the terminator";
    EXPECT_STREQ(buffer, "") << "a failed format leaves an empty text";
    EXPECT_EQ(FormatText(nullptr, 8, "x"), -1);
    EXPECT_EQ(FormatText(buffer, 0, "x"), -1);
}

}  // namespace
