// Table tests of the big integers where GMP has no counterpart, and the
// division's sign rules.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tinctor/bigint/MvHugeInteger.h"
#include "tinctor/foundation/MvCipher.h"

namespace {

using H = CMvHugeInteger;

// Quotient and remainder keep a = q * b + r with 0 <= r < |b|, whatever the signs. So -7 / 2 gives
// -4 and 1 rather than the -3 and -1 of C++, and -3 / -5 gives 1 and 2, since -5 + 2 = -3.
TEST(HugeInteger, DivisionSignsKeepTheRemainderNonNegative) {
  struct Case {
    i32 a, b, q, r;
  } cases[] = {{-7, 2, -4, 1}, {7, -2, -3, 1}, {-7, -2, 4, 1}, {7, 2, 3, 1},
               {-8, 2, -4, 0}, {-3, 5, -1, 2}, {-3, -5, 1, 2}, {0, -5, 0, 0}};
  for (const Case& c : cases) {
    H q, r;
    H::Divide(r, q, H(c.a), H(c.b));
    EXPECT_EQ(q.ConvertToLong(), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(r.ConvertToLong(), c.r) << c.a << " % " << c.b;
    EXPECT_FALSE(r.IsNegative());
  }
  // The overloads that take a machine word must round the same way as Divide: -7 = 2 * -4 + 1.
  EXPECT_EQ(H(-7) % 2u, 1u);
  EXPECT_EQ((H(-7) / 2u).ConvertToLong(), -4);
}

TEST(HugeInteger, DivisionByZeroThrowsAndLeavesTheOperand) {
  H a(5);
  // Both compound operators have to throw before they store anything; the check for 5 further down
  // covers the two together.
  EXPECT_THROW(a /= H(), H::CDivideByZero);
  EXPECT_THROW(a %= 0u, H::CDivideByZero);
  EXPECT_EQ(a.ConvertToLong(), 5);
  try {
    a / H();
  } catch (const CMvError& e) {
    EXPECT_EQ(e.GetMessage(), CMvString("CMvHugeInteger: division by zero."));
    EXPECT_EQ(e.GetSeverity(), 2u);
  }
}

// 2^32 leaves 1 when divided by 3 or by 5, so a number and the sum of its 32-bit words have the
// same remainder. The sum is kept in 64 bits because a carry lost at 2^32 would change that
// remainder by 1.
TEST(HugeInteger, SmallRemaindersSumTheWords) {
  H a;
  for (u32 i = 0; i < 10 * 32; i += 7) a.SetBit(i, true);
  // Bit 319 is the top bit of the tenth word, so the highest word is full width.
  a.SetBit(10 * 32 - 1, true);
  u64 sum = 0;
  for (u32 i = 0; i < 10; ++i) sum += a.GetWord(i);
  EXPECT_EQ(a % 3u, u32(sum % 3));
  EXPECT_EQ(a % 5u, u32(sum % 5));
}

// A signed decode takes the sign from the top bit of the first byte, and a signed encode into more
// bytes than needed fills the rest with the sign: -1 in two bytes is FF FF.
TEST(HugeInteger, SignedEncodingOfMinusOne) {
  const u8 ff = 0xFF;
  H v;
  ASSERT_TRUE(v.Decode(&ff, 1, true));
  EXPECT_EQ(v.ConvertToLong(), -1);
  u8 out[2] = {0, 0};
  H(-1).Encode(out, 2, true);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
}

// A signed encoding needs room for the sign bit. 128 is 0x80, which one signed byte would read
// back as -128, so it takes two bytes, while -128 itself fits in one. Zero still takes a byte.
TEST(HugeInteger, MinEncodedSize) {
  struct Case {
    i32 value;
    bool isSigned;
    u32 size;
  } cases[] = {{0, false, 1},   {0, true, 1},     {127, true, 1},   {128, true, 2},
               {128, false, 1}, {255, false, 1},  {256, false, 2},  {-128, true, 1},
               {-129, true, 2}, {-32768, true, 2}, {-32769, true, 3}, {-1, true, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(H(c.value).MinEncodedSize(c.isSigned), c.size) << c.value << " " << c.isSigned;
}

TEST(HugeInteger, BitsAndSizes) {
  H z;
  // Bit 100 lies in word 100 / 32 = 3, so the storage must grow to four words.
  z.SetBit(100, true);
  EXPECT_EQ(z.GetSize(), 4u);
  EXPECT_EQ(z.BitCount(), 101u);
  H two(3);
  // Clearing a bit beyond the storage is already true of the value and must not allocate for it.
  two.SetBit(5000, false);
  EXPECT_EQ(two.GetSize(), 2u);
  EXPECT_EQ(two.ConvertToLong(), 3);
  // Sizes go up to the next power of two, with 2 as the least, even for 0 words.
  const u32 rounded[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16},
                            {17, 32}, {33, 64}, {65, 128}, {129, 256}, {1000, 1024}};
  for (const auto& r : rounded) EXPECT_EQ(H::RoundedSize(r[0]), r[1]) << r[0];
  EXPECT_EQ(H(7, 9).GetSize(), 16u);
  H neg(-1);
  // The shift works on the magnitude, so -1 becomes 0; a two's complement shift would have stayed
  // at -1.
  neg >>= 1;
  EXPECT_FALSE(neg.IsNegative());  // zero never carries the sign
  EXPECT_TRUE(neg.IsZero());
  EXPECT_FALSE((H(3) - H(3)).IsNegative());
}

TEST(HugeInteger, Comparison) {
  EXPECT_EQ(H::Compare(H(-3), H(2)), -1);
  EXPECT_EQ(H::Compare(H(-3), H(-5)), 1);
  EXPECT_EQ(H::Compare(H(4), H(4)), 0);
  // PositiveCompare ignores the signs: 7 against 5.
  EXPECT_EQ(H::PositiveCompare(H(-7), H(5)), 1);
}

// Counts bytes and can fail, so Randomize's use of the generator shows.
class ScriptedGenerator : public CMvRandomNumberGenerator {
 public:
  bool fail = false;
  // Counts down and carries on across calls, so the bytes depend on how many were taken before.
  u8 next = 0xFF;
  bool GenerateBytes(u8* out, u32 count) override {
    if (fail) return false;
    for (u32 i = 0; i < count; ++i) out[i] = next--;
    return true;
  }
};

TEST(HugeInteger, RandomizeTakesBytesAndKeepsToTheBitCount) {
  ScriptedGenerator g;
  H v;
  ASSERT_TRUE(v.Randomize(g, 12));
  // The first byte is the high one: FF FE reads as 0xFFFE and is cut to 0xFFE. The other order
  // would give 0xEFF.
  EXPECT_EQ(v.ConvertToLong(), 0xFFE & 0xFFF);  // bytes FF FE, top 4 bits dropped
  EXPECT_LE(v.BitCount(), 12u);
  ASSERT_TRUE(v.Randomize(g, 0));
  EXPECT_TRUE(v.IsZero());
  g.fail = true;
  EXPECT_FALSE(v.Randomize(g, 8));
  g.fail = false;
  EXPECT_FALSE(v.Randomize(g, H(10), H(9)));  // max below min
  CMvMersenneTwister mt(1234);
  // Both ends of the range are allowed values. The fixed seed makes the 200 draws the same in each
  // run.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(v.Randomize(mt, H(-20), H(17)));
    ASSERT_GE(v, H(-20));
    ASSERT_LE(v, H(17));
  }
  ASSERT_TRUE(v.Randomize(mt, H(5), H(5)));
  EXPECT_EQ(v, H(5));
}

// Zero stands for "no inverse", as for 6 mod 9, which share the factor 3. Values outside 0 .. m -
// 1 are reduced first: 10 and -4 are both 3 mod 7, and 3 * 5 = 15 = 2 * 7 + 1.
TEST(HugeInteger, InverseModWithoutAnInverseIsZero) {
  struct Case {
    i32 a, m, inverse;
  } cases[] = {{0, 7, 0}, {3, 7, 5}, {2, 8, 0}, {0, 8, 0}, {1, 8, 1}, {3, 8, 3},
               {6, 9, 0}, {10, 7, 5}, {-4, 7, 5}, {5, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(H(c.a).InverseMod(H(c.m)).ConvertToLong(), c.inverse) << c.a << " mod " << c.m;
    EXPECT_EQ(H(c.a).InverseMod(u32(c.m)), u32(c.inverse)) << c.a << " mod " << c.m;
  }
}

TEST(HugeInteger, ModularRootInvertsAPower) {
  // p = 61, q = 53, e = 17: the textbook RSA numbers.
  const H p(61), q(53), e(17), n = H(61 * 53);
  // Messages must be below n = 3233, so 3232 is the largest that can come back.
  for (i32 m : {0, 1, 2, 65, 1000, 3232}) {
    const H c = H::PowerMod(H(m), e, n);
    EXPECT_EQ(H::ModularRoot(c, e, p, q).ConvertToLong(), m);
    // The exponents reduced for each prime: 17 * 53 = 901 = 15 * 60 + 1 gives dp = 53, and 17 * 49
    // = 833 = 16 * 52 + 1 gives dq = 49. The last argument below is 20, as 61 * 20 leaves 1 mod
    // 53.
    const H dp = e.InverseMod(p - H(1)), dq = e.InverseMod(q - H(1));
    EXPECT_EQ(H::ModularRoot(c, dp, dq, p, q, p.InverseMod(q)).ConvertToLong(), m);
  }
}

TEST(HugeInteger, WindowSizes) {
  // Each pair of neighbours sits on both sides of a threshold, so a limit moved by one bit fails
  // here.
  const u32 table[][2] = {{1, 1}, {17, 1}, {18, 2}, {24, 2}, {25, 3}, {70, 3}, {71, 4},
                          {197, 4}, {198, 5}, {539, 5}, {540, 6}, {1434, 6}, {1435, 7}};
  for (const auto& t : table) EXPECT_EQ(CMvModularArithmetic::WindowSize(t[0]), t[1]) << t[0];
}

// Montgomery form needs an odd modulus, so 1000 and 1001 are both tried.
TEST(HugeInteger, ExponentiationWithAndWithoutMontgomeryForm) {
  CMvModularArithmetic even(H(1000));
  CMvModularArithmetic odd(H(1001));
  EXPECT_FALSE(even.IsMontgomeryRepresentation());
  EXPECT_EQ(even.Exponentiate(H(7), H(0)), H(1));
  EXPECT_EQ(odd.Exponentiate(H(7), H(0)), H(1));
  EXPECT_EQ(even.Exponentiate(H(7), H(13)).ConvertToLong(), 407);  // 7^13 = 96889010407
  EXPECT_EQ(odd.Exponentiate(H(7), H(13)).ConvertToLong(), i32(96889010407ll % 1001));
  CMvMontgomeryRepresentation m(H(1001));
  EXPECT_TRUE(m.IsMontgomeryRepresentation());
  EXPECT_EQ(m.ConvertOut(m.ConvertIn(H(500))), H(500));
}

TEST(HugeInteger, SharedConstantsAndCopies) {
  EXPECT_TRUE(H::Zero().IsZero());
  EXPECT_EQ(H::One().ConvertToLong(), 1);
  EXPECT_EQ(H::Two().ConvertToLong(), 2);
  EXPECT_EQ(H::Zero().GetSize(), 2u);
  H a(5);
  a = a;
  EXPECT_EQ(a.ConvertToLong(), 5);
  H b(-9);
  a.Swap(b);
  EXPECT_EQ(a.ConvertToLong(), -9);
  EXPECT_EQ(b.ConvertToLong(), 5);
  H c(1);
  EXPECT_EQ((c++).ConvertToLong(), 1);
  EXPECT_EQ(c.ConvertToLong(), 2);
  EXPECT_EQ((--c).ConvertToLong(), 1);
  EXPECT_EQ((-c).ConvertToLong(), -1);
  EXPECT_EQ(H::Power2(70).BitCount(), 71u);
}

// What a move leaves behind still answers as zero and takes a new value.
TEST(HugeInteger, AMovedFromValueReadsAsZero) {
  H from(12345);
  H to(std::move(from));
  EXPECT_EQ(to.ConvertToLong(), 12345);
  // Through the const reference the reads cannot first repair the object; they must cope with what
  // the move left.
  const H& left = from;  // NOLINT: reading a moved-from value is the point
  EXPECT_TRUE(left.IsZero());
  EXPECT_TRUE(left.IsEven());
  EXPECT_EQ(left.ConvertToLong(), 0);
  EXPECT_EQ(left % 4u, 0u);
  EXPECT_EQ(left % 7u, 0u);
  EXPECT_TRUE((left / 8u).IsZero());
  EXPECT_EQ(H::Compare(left, H()), 0);
  EXPECT_EQ(H(left).ConvertToLong(), 0);
  from += H(9);
  EXPECT_EQ(from.ConvertToLong(), 9);
}

// A shift whose result cannot be indexed in 32 bits fails instead of
// wrapping its word count; the operand is left as it was.
TEST(HugeInteger, AShiftTooFarThrowsInsteadOfWrapping) {
  // 4294967265 is the smallest shift for which bits + 31, the usual rounding up to 32-bit words,
  // no longer fits 32 bits.
  for (u32 bits : {4294967280u, 4294967295u, 4294967265u}) {
    H a(5);
    EXPECT_THROW(a <<= bits, H::COutOfMemory) << bits;
    EXPECT_EQ(a.ConvertToLong(), 5) << bits;
  }
  // 100 bits are three whole words and 4 bits, so both parts of the shift run.
  EXPECT_EQ((H(5) << 100u) >> 100u, H(5));
}

}  // namespace
