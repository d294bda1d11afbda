// Randomised differential tests of the big integers against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tinctor/bigint/MvHugeInteger.h"

namespace {

// Owns one GMP number. Copying is off because a copied mpz_t would share its digits with the
// original, and both destructors would free them.
struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

void ToMpz(mpz_t out, const CMvHugeInteger& x) {
  // One word more than the number has keeps the vector non-empty for zero and relies on GetWord
  // giving 0 past the top. The import takes the least significant word first, 4 bytes each in
  // native byte order; it knows no sign, which is added afterwards.
  std::vector<u32> w(x.WordCount() + 1);
  for (u32 i = 0; i < w.size(); ++i) w[i] = x.GetWord(i);
  mpz_import(out, w.size(), -1, 4, 0, 0, w.data());
  if (x.IsNegative()) mpz_neg(out, out);
}

CMvHugeInteger FromMpz(const mpz_t in) {
  Mpz mag;
  mpz_abs(mag.v, in);
  CMvHugeInteger r;
  // mpz_sizeinbase gives 1 for zero, so zero is treated apart. For 5 the length is 3, and bits 0
  // and 2 are set.
  const size_t bits = mpz_sgn(mag.v) ? mpz_sizeinbase(mag.v, 2) : 0;
  for (size_t i = 0; i < bits; ++i)
    if (mpz_tstbit(mag.v, i)) r.SetBit(u32(i), true);
  if (mpz_sgn(in) < 0) r.Negate();
  return r;
}

std::string Text(const mpz_t v) {
  // With a null buffer GMP allocates the string through its own allocator, so it goes back through
  // GMP's free function, which wants the size with the final zero byte.
  char* s = mpz_get_str(nullptr, 16, v);
  std::string t(s);
  void (*freefunc)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(s, t.size() + 1);
  return t;
}

std::string Text(const CMvHugeInteger& x) {
  Mpz m;
  ToMpz(m.v, x);
  return Text(m.v);
}

class Differential : public ::testing::Test {
 protected:
  // The fixed seed and one fixture object per test make each test draw the same numbers on every
  // run, whatever ran before it.
  std::mt19937_64 rng{20261231};

  // Up to maxBits bits, with runs of all-ones and all-zero words mixed in,
  // which exercise carries and the quotient estimate's corrections.
  CMvHugeInteger Random(u32 maxBits, bool allowNegative = true) {
    // Zero is among the lengths, so zero itself turns up as an operand. With 40 bits the loop
    // makes two words and uses only the low 8 bits of the second. The length is an upper limit, as
    // the top bits may be 0.
    const u32 bits = u32(rng() % (maxBits + 1));
    CMvHugeInteger r;
    const u32 words = (bits + 31) / 32;
    for (u32 w = 0; w < words; ++w) {
      u32 value;
      switch (rng() % 6) {
        case 0: value = 0xFFFFFFFFu; break;
        case 1: value = 0; break;
        default: value = u32(rng());
      }
      for (u32 b = 0; b < 32 && w * 32 + b < bits; ++b)
        if ((value >> b) & 1) r.SetBit(w * 32 + b, true);
    }
    if (allowNegative && (rng() & 1)) r.Negate();
    return r;
  }
};

constexpr int kRounds = 400;
constexpr u32 kMaxBits = 4096;

TEST_F(Differential, AdditionSubtractionMultiplicationAndSquares) {
  for (int i = 0; i < kRounds; ++i) {
    const CMvHugeInteger a = Random(kMaxBits), b = Random(kMaxBits);
    Mpz ga, gb, e;
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    mpz_add(e.v, ga.v, gb.v);
    ASSERT_EQ(Text(a + b), Text(e.v)) << Text(ga.v) << " + " << Text(gb.v);
    mpz_sub(e.v, ga.v, gb.v);
    ASSERT_EQ(Text(a - b), Text(e.v));
    mpz_mul(e.v, ga.v, gb.v);
    ASSERT_EQ(Text(a * b), Text(e.v)) << Text(ga.v) << " * " << Text(gb.v);
    mpz_mul(e.v, ga.v, ga.v);
    ASSERT_EQ(Text(a.Squared()), Text(e.v));
    // mpz_cmp promises only the sign of its result, while Compare must give exactly -1, 0 or 1.
    ASSERT_EQ(CMvHugeInteger::Compare(a, b), mpz_cmp(ga.v, gb.v) < 0 ? -1 : mpz_cmp(ga.v, gb.v) > 0);
    const int pc = mpz_cmpabs(ga.v, gb.v);
    ASSERT_EQ(CMvHugeInteger::PositiveCompare(a, b), pc < 0 ? -1 : pc > 0);
  }
}

TEST_F(Differential, ProductsOfUnequalSizesAndFullWords) {
  for (int i = 0; i < 100; ++i) {
    const CMvHugeInteger a = Random(4096), b = Random(700);
    CMvHugeInteger ones;
    // A number of n words of ones is 2^(32n) - 1, whose square makes carries run through long
    // stretches of the product.
    const u32 n = 1 + u32(rng() % 128);
    for (u32 k = 0; k < 32 * n; ++k) ones.SetBit(k, true);
    Mpz ga, gb, go, e;
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    ToMpz(go.v, ones);
    mpz_mul(e.v, ga.v, gb.v);
    ASSERT_EQ(Text(a * b), Text(e.v));
    mpz_mul(e.v, go.v, go.v);
    ASSERT_EQ(Text(ones * ones), Text(e.v)) << n << " words of ones";
  }
}

// The engine's division: a = q·b + r with 0 <= r < |b|, mapped onto GMP.
void EuclideanDivision(mpz_t q, mpz_t r, const mpz_t a, const mpz_t b) {
  mpz_t absb;
  mpz_init(absb);
  mpz_abs(absb, b);
  // For a = -7 and b = -3 this gives r = 2, then q = (-7 - 2) / -3 = 3. mpz_divexact is right only
  // for a division without remainder, which subtracting r guarantees. a is read again after r is
  // written, so r must not be the same variable as a.
  mpz_fdiv_r(r, a, absb);  // 0 <= r < |b|
  mpz_sub(q, a, r);
  mpz_divexact(q, q, b);
  mpz_clear(absb);
}

TEST_F(Differential, DivisionAndRemainder) {
  for (int i = 0; i < kRounds; ++i) {
    const CMvHugeInteger a = Random(kMaxBits);
    CMvHugeInteger b = Random(1 + u32(rng() % kMaxBits));
    if (b.IsZero()) b = CMvHugeInteger(7);
    Mpz ga, gb, q, r;
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    EuclideanDivision(q.v, r.v, ga.v, gb.v);
    CMvHugeInteger hq, hr;
    CMvHugeInteger::Divide(hr, hq, a, b);
    ASSERT_EQ(Text(hq), Text(q.v)) << Text(ga.v) << " / " << Text(gb.v);
    ASSERT_EQ(Text(hr), Text(r.v)) << Text(ga.v) << " % " << Text(gb.v);
    ASSERT_EQ(Text(a / b), Text(q.v));
    ASSERT_EQ(Text(a % b), Text(r.v));
  }
}

TEST_F(Differential, DivisionByAWord) {
  const u32 divisors[] = {1, 2, 3, 5, 7, 10, 64, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 12345};
  for (int i = 0; i < 200; ++i) {
    const CMvHugeInteger a = Random(kMaxBits);
    for (u32 d : divisors) {
      Mpz ga, q, r;
      ToMpz(ga.v, a);
      // Flooring suits the engine's rule here because the divisor is positive: -7 by 3 gives -3
      // and remainder 2.
      const unsigned long rr = mpz_fdiv_qr_ui(q.v, r.v, ga.v, d);
      ASSERT_EQ(a % d, u32(rr)) << Text(ga.v) << " % " << d;
      ASSERT_EQ(Text(a / d), Text(q.v)) << Text(ga.v) << " / " << d;
    }
  }
}

TEST_F(Differential, ShiftsBitsAndBytes) {
  for (int i = 0; i < kRounds; ++i) {
    const CMvHugeInteger a = Random(kMaxBits);
    const u32 k = u32(rng() % 300);
    Mpz ga, e, mag;
    ToMpz(ga.v, a);
    mpz_mul_2exp(e.v, ga.v, k);
    ASSERT_EQ(Text(a << k), Text(e.v));
    // The engine shifts magnitudes: GMP's truncating division.
    mpz_tdiv_q_2exp(e.v, ga.v, k);
    // -5 >> 1 must give -2, where a flooring shift would give -3.
    ASSERT_EQ(Text(a >> k), Text(e.v));
    mpz_abs(mag.v, ga.v);
    ASSERT_EQ(a.BitCount(), mpz_sgn(mag.v) ? u32(mpz_sizeinbase(mag.v, 2)) : 0u);
    ASSERT_EQ(a.ByteCount(), (a.BitCount() + 7) / 8);
    // k * 7 reaches 2093 and may lie beyond the top of the number, where the bit must read 0.
    for (u32 bit : {0u, 1u, 31u, 32u, 63u, k, k * 7}) ASSERT_EQ(a.GetBit(bit), mpz_tstbit(mag.v, bit) != 0);
    ASSERT_EQ(a.GetBits(k, 17), u32(mpz_tstbit(mag.v, k) ? 1 : 0) | (a.GetBits(k + 1, 16) << 1));
  }
}

TEST_F(Differential, EncodingAsBigEndianBytes) {
  for (int i = 0; i < 200; ++i) {
    const CMvHugeInteger a = Random(2048);
    // Up to two bytes more than needed, so the sign has to be extended into them.
    const u32 count = a.MinEncodedSize(true) + u32(rng() % 3);
    std::vector<u8> bytes(count);
    a.Encode(bytes.data(), count, true);
    // GMP's reference: the value modulo 2^(8·count) as unsigned bytes.
    Mpz ga, m, e;
    ToMpz(ga.v, a);
    // Taking the remainder yields two's complement: -1 in one byte becomes 255, in two bytes
    // 65535.
    mpz_ui_pow_ui(m.v, 2, 8 * count);
    mpz_mod(e.v, ga.v, m.v);
    std::vector<u8> expected(count, 0);
    size_t written = 0;
    std::vector<u8> raw(count + 8);
    mpz_export(raw.data(), &written, 1, 1, 1, 0, e.v);
    // mpz_export drops leading zero bytes and writes nothing for zero, so its output is placed at
    // the right end of a buffer of zeros.
    std::copy(raw.begin(), raw.begin() + written, expected.end() - written);
    ASSERT_EQ(bytes, expected) << Text(ga.v);
    CMvHugeInteger back;
    ASSERT_TRUE(back.Decode(bytes.data(), count, true));
    ASSERT_EQ(Text(back), Text(ga.v));
    // Unsigned round trip of the magnitude.
    const CMvHugeInteger mag = a.AbsoluteValue();
    std::vector<u8> ub(mag.MinEncodedSize(false));
    mag.Encode(ub.data(), u32(ub.size()), false);
    ASSERT_TRUE(back.Decode(ub.data(), u32(ub.size()), false));
    ASSERT_EQ(back, mag);
  }
}

TEST_F(Differential, GcdInverseSquareRoot) {
  for (int i = 0; i < 150; ++i) {
    const CMvHugeInteger a = Random(kMaxBits), b = Random(kMaxBits);
    Mpz ga, gb, e;
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    mpz_gcd(e.v, ga.v, gb.v);
    ASSERT_EQ(Text(CMvHugeInteger::Gcd(a, b)), Text(e.v));
    // Inverse modulo a positive modulus, odd and even.
    CMvHugeInteger m = Random(1 + u32(rng() % 2048), false);
    if (m < CMvHugeInteger(2)) m = CMvHugeInteger(2);
    Mpz gm;
    ToMpz(gm.v, m);
    const CMvHugeInteger x = a % m;
    Mpz gx;
    ToMpz(gx.v, x);
    const bool has = mpz_invert(e.v, gx.v, gm.v) != 0;
    const CMvHugeInteger inv = x.InverseMod(m);
    // Where no inverse exists GMP returns 0 and the engine answers with zero, which cannot be
    // mistaken for an inverse because m is at least 2.
    if (has)
      ASSERT_EQ(Text(inv), Text(e.v)) << Text(gx.v) << " mod " << Text(gm.v);
    else
      ASSERT_TRUE(inv.IsZero());
    // Setting bit 1 keeps the modulus at 2 or more and still allows odd and even values.
    const u32 wm = u32(rng()) | 2;
    Mpz gw;
    mpz_set_ui(gw.v, wm);
    const bool hasWord = mpz_invert(e.v, ga.v, gw.v) != 0;
    ASSERT_EQ(a.InverseMod(wm), hasWord ? u32(mpz_get_ui(e.v)) : 0u);
    const CMvHugeInteger p = a.AbsoluteValue();
    Mpz gp;
    ToMpz(gp.v, p);
    mpz_sqrt(e.v, gp.v);
    ASSERT_EQ(Text(p.SquareRoot()), Text(e.v));
    ASSERT_EQ(p.IsSquare(), mpz_perfect_square_p(gp.v) != 0);
    const CMvHugeInteger sq = p.Squared();
    ASSERT_TRUE(sq.IsSquare());
  }
}

TEST_F(Differential, ModularPowersOddAndEvenModuli) {
  for (int i = 0; i < 60; ++i) {
    CMvHugeInteger m = Random(1 + u32(rng() % 2048), false);
    if (m < CMvHugeInteger(3)) m = CMvHugeInteger(1000003);
    const CMvHugeInteger x = Random(2048), e = Random(1 + u32(rng() % 1024), false);
    Mpz gm, gx, ge, r;
    ToMpz(gm.v, m);
    ToMpz(gx.v, x);
    ToMpz(ge.v, e);
    mpz_powm(r.v, gx.v, ge.v, gm.v);
    ASSERT_EQ(Text(CMvHugeInteger::PowerMod(x, e, m)), Text(r.v)) << "mod " << Text(gm.v);
    mpz_mul(r.v, gx.v, ge.v);
    mpz_mod(r.v, r.v, gm.v);
    ASSERT_EQ(Text(CMvHugeInteger::TimesMod(x, e, m)), Text(r.v));
  }
}

// A negative exponent raises the inverse, as GMP does; a base without an
// inverse is refused (GMP reports a division by zero there too).
TEST_F(Differential, NegativeExponentsRaiseTheInverse) {
  // 3 has the inverse 5 modulo 7, and 5^5 = 3125 = 7 * 446 + 3.
  EXPECT_EQ(CMvHugeInteger::PowerMod(CMvHugeInteger(3), CMvHugeInteger(-5), CMvHugeInteger(7)).ConvertToLong(), 3);
  // 4 and 8 share a factor, so 4 has no inverse here.
  EXPECT_THROW(CMvHugeInteger::PowerMod(CMvHugeInteger(4), CMvHugeInteger(-1), CMvHugeInteger(8)),
               CMvHugeInteger::CDivideByZero);
  int inverted = 0, refused = 0;
  for (int i = 0; i < 80; ++i) {
    CMvHugeInteger m = Random(2 + u32(rng() % 512), false);
    if (m < CMvHugeInteger(2)) m = CMvHugeInteger(1000);
    // Adding 1 before the sign is turned keeps the exponent from being 0.
    const CMvHugeInteger x = Random(600), e = -(Random(1 + u32(rng() % 256), false) + CMvHugeInteger(1));
    Mpz gm, gx, ge, inv, r;
    ToMpz(gm.v, m);
    ToMpz(gx.v, x);
    ToMpz(ge.v, e);
    // Asked first because mpz_powm would stop the program on a base without an inverse.
    if (mpz_invert(inv.v, gx.v, gm.v) == 0) {
      ++refused;
      EXPECT_THROW(CMvHugeInteger::PowerMod(x, e, m), CMvHugeInteger::CDivideByZero) << "mod " << Text(gm.v);
      continue;
    }
    ++inverted;
    mpz_powm(r.v, gx.v, ge.v, gm.v);
    ASSERT_EQ(Text(CMvHugeInteger::PowerMod(x, e, m)), Text(r.v)) << "mod " << Text(gm.v);
  }
  // Guards against a run in which one of the two branches was hardly tried.
  EXPECT_GT(inverted, 10);
  EXPECT_GT(refused, 10);
}

TEST_F(Differential, MontgomeryMultiplyInverseAndSeveralExponents) {
  for (int i = 0; i < 40; ++i) {
    CMvHugeInteger m = Random(64 + u32(rng() % 2048), false);
    // Montgomery arithmetic needs an odd modulus, so that the power of two it divides by has an
    // inverse.
    m.SetBit(0, true);
    m.SetBit(1, true);  // at least 3
    CMvMontgomeryRepresentation mr(m);
    const CMvHugeInteger a = Random(2048, false) % m, b = Random(2048, false) % m;
    Mpz gm, ga, gb, e;
    ToMpz(gm.v, m);
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    mpz_mul(e.v, ga.v, gb.v);
    mpz_mod(e.v, e.v, gm.v);
    // Both factors go in, are multiplied in Montgomery form and the result comes out; the product
    // of converted values is itself a converted value.
    const CMvHugeInteger product = mr.ConvertOut(mr.Multiply(mr.ConvertIn(a), mr.ConvertIn(b)));
    ASSERT_EQ(Text(product), Text(e.v));
    ASSERT_EQ(Text(mr.ConvertOut(mr.MultiplicativeIdentity())), "1") << Text(m);
    const bool has = mpz_invert(e.v, ga.v, gm.v) != 0;
    const CMvHugeInteger inv = mr.ConvertOut(mr.MultiplicativeInverse(mr.ConvertIn(a)));
    if (has) ASSERT_EQ(Text(inv), Text(e.v)); else ASSERT_TRUE(inv.IsZero());

    CMvModularArithmetic ma(m);
    CMvHugeInteger exps[3] = {Random(30, false), Random(600, false), Random(1500, false)};
    CMvHugeInteger results[3];
    ma.SimultaneousExponentiate(results, a, exps, 3);
    for (int k = 0; k < 3; ++k) {
      Mpz ge;
      ToMpz(ge.v, exps[k]);
      mpz_powm(e.v, ga.v, ge.v, gm.v);
      ASSERT_EQ(Text(results[k]), Text(e.v)) << k;
    }
  }
}

TEST_F(Differential, ModularHelpers) {
  for (int i = 0; i < 100; ++i) {
    CMvHugeInteger m = Random(1 + u32(rng() % 1024), false);
    if (m < CMvHugeInteger(2)) m = CMvHugeInteger(97);
    CMvModularArithmetic ma(m);
    const CMvHugeInteger a = Random(1024, false) % m, b = Random(1024, false) % m;
    Mpz gm, ga, gb, e;
    ToMpz(gm.v, m);
    ToMpz(ga.v, a);
    ToMpz(gb.v, b);
    mpz_add(e.v, ga.v, gb.v);
    mpz_mod(e.v, e.v, gm.v);
    ASSERT_EQ(Text(ma.Add(a, b)), Text(e.v));
    // Accumulate and Reduce work in place, so they get copies and a stays intact for the checks
    // that follow.
    CMvHugeInteger acc = a;
    ASSERT_EQ(Text(ma.Accumulate(acc, b)), Text(e.v));
    mpz_sub(e.v, ga.v, gb.v);
    mpz_mod(e.v, e.v, gm.v);
    ASSERT_EQ(Text(ma.Subtract(a, b)), Text(e.v));
    CMvHugeInteger red = a;
    ASSERT_EQ(Text(ma.Reduce(red, b)), Text(e.v));
    mpz_neg(e.v, ga.v);
    mpz_mod(e.v, e.v, gm.v);
    // Inverse is the additive one here: m - a, or 0 for a = 0.
    ASSERT_EQ(Text(ma.Inverse(a)), Text(e.v));
    // Half needs an inverse of 2, which exists only for odd m. With m = 7, Half(3) is 5, since 10
    // leaves 3.
    if (!m.IsEven()) {
      // Half(a)·2 = a modulo m.
      mpz_set_ui(e.v, 2);
      mpz_invert(e.v, e.v, gm.v);
      mpz_mul(e.v, e.v, ga.v);
      mpz_mod(e.v, e.v, gm.v);
      ASSERT_EQ(Text(ma.Half(a)), Text(e.v));
    }
  }
}

TEST_F(Differential, ChineseRemainderAndModularRoots) {
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 4096);
  for (int i = 0; i < 20; ++i) {
    Mpz gp, gq, ge, gn, ga, gc, gphi, pm1, qm1;
    mpz_urandomb(gp.v, state, 256);
    mpz_nextprime(gp.v, gp.v);
    mpz_urandomb(gq.v, state, 300);
    mpz_nextprime(gq.v, gq.v);
    mpz_set_ui(ge.v, 65537);
    mpz_sub_ui(pm1.v, gp.v, 1);
    mpz_sub_ui(qm1.v, gq.v, 1);
    // The root is unique only if e shares no factor with p - 1 or q - 1; otherwise the pair of
    // primes is skipped.
    mpz_gcd(gc.v, ge.v, pm1.v);
    if (mpz_cmp_ui(gc.v, 1) != 0) continue;
    mpz_gcd(gc.v, ge.v, qm1.v);
    if (mpz_cmp_ui(gc.v, 1) != 0) continue;
    mpz_mul(gn.v, gp.v, gq.v);
    mpz_urandomm(ga.v, state, gn.v);
    // c = a^e mod n; the root of c is a again.
    mpz_powm(gc.v, ga.v, ge.v, gn.v);
    const CMvHugeInteger p = FromMpz(gp.v), q = FromMpz(gq.v), e = FromMpz(ge.v);
    const CMvHugeInteger c = FromMpz(gc.v);
    ASSERT_EQ(Text(CMvHugeInteger::ModularRoot(c, e, p, q)), Text(ga.v));
    const CMvHugeInteger xp = FromMpz(ga.v) % p, xq = FromMpz(ga.v) % q;
    // The last argument is the inverse of p modulo q. With p = 3, q = 5, residues 2 and 3 and the
    // inverse 2, the result is 2 + 3 * ((3 - 2) * 2 mod 5) = 8.
    const CMvHugeInteger x = CMvHugeInteger::ChineseRemainder(xp, p, xq, q, p.InverseMod(q));
    ASSERT_EQ(Text(x), Text(ga.v));
  }
  gmp_randclear(state);
}

}  // namespace
