/*
 * Reads curve texts into CMvAnimation objects, compares keys and modes, and writes the curves back
 * to text. A text has an optional header of interpolation and extrapolation names up to a colon,
 * then value@time keys parted by semicolons; hermite keys add two tangents after a slash.
 * Comparing the written text checks reader and writer together, and reading it once more shows
 * that the form has settled. Other tests build the same curve through SetKey, or from the same
 * keys in another order, and expect equal results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tinctor/geometry/MvAnimation.h"

namespace {

using A = CMvAnimation;

// The std::string copies the characters before the temporary CMvString is destroyed, so callers
// may keep the result.
std::string Write(const A& a) { return a.ToString().GetText(); }

// Rows with an out text show what the reader drops or normalises. "@5" is value 5 at time 0, not a
// key at time 5; a time of 2000000000 is out of range and costs only its own key; an unreadable
// tangent pair becomes 0|0 while the key stays.
TEST(CurveText, ReadsAndWritesTheDocumentedForms) {
  struct {
    const char* in;
    u32 keys;
    const char* out;  // null: the same text
  } cases[] = {
      {"5", 1, nullptr},
      {"linear,value:0@0;10@10", 2, nullptr},
      {"hermite,value:1/0.5|0.25@0;2/0|0!@10", 2, nullptr},
      {"Catmull-Rom,Value:1@0", 1, "1"},
      {"1@0;2", 1, "1"},
      {"@5", 1, "5"},
      {"1 ! @3", 0, "finite-diff,value:"},
      {"1!@3", 1, "finite-diff,value:1!@3"},
      {"1@2000000000;2@1", 1, "finite-diff,value:2@1"},
      {"linear,value:", 0, nullptr},
      {";;;1@1;;;;2@2;;", 2, "finite-diff,value:1@1;2@2"},
      {" step , mirror : 1 @ 1 ; 2@ 3", 2, "step,mirror:1@1;2@3"},
      {"cubic,repeat:0.333333333333333333@0;-3.5@1;1e3@2", 3, "cubic,repeat:0.333333333333333@0;-3.5@1;1000@2"},
      {"nonsense,slope:1@1", 1, "finite-diff,slope:1@1"},
      {"linear:1@1", 1, "linear,value:1@1"},
      {"hermite,offset:1/x|2@0;2/3@1;3@2;4/1|2@3", 4, "hermite,offset:1/0|0@0;2/0|0@1;3/0|0@2;4/1|2@3"},
      {"keep-const,value:4@0;4@1", 2, nullptr},
      {"non-over-const,value:4@0", 1, nullptr},
      {"non-overshoot,value:4@0", 1, nullptr},
      {"finite-diff,value:4@1", 1, nullptr},
      {"1@1e-10;2@5e-10", 1, "2"},  // merged; the first time, below 1e-9, stays
  };
  for (const auto& c : cases) {
    A a;
    EXPECT_TRUE(a.FromString(c.in)) << c.in;
    EXPECT_EQ(a.GetKeyCount(), c.keys) << c.in;
    const std::string once = Write(a);
    // A null out means the input is already in the written form and must come back byte for byte.
    EXPECT_EQ(once, c.out ? c.out : c.in);
    A b;
    // The curve b is new, so anything the written text fails to carry would show as a difference
    // here.
    b.FromString(once.c_str());
    EXPECT_EQ(Write(b), once) << "second write of " << c.in;
  }
  A one;
  one.FromString("1/0.5|0.25!@0");
  EXPECT_EQ(one.GetInterpolation(), A::kFiniteDiff);  // tangent text ignored outside hermite
  // The '!' after a value clears the flag; a key without it has interpolateInto set.
  EXPECT_FALSE(one.GetKeys()[0].interpolateInto);
  A h;
  h.FromString("hermite,value:1/0.5|0.25@0;2/0|0!@10");
  EXPECT_EQ(h.GetKeys()[0].inTangent, 0.5);
  EXPECT_EQ(h.GetKeys()[0].outTangent, 0.25);
  EXPECT_FALSE(h.GetKeys()[1].interpolateInto);
  EXPECT_TRUE(h.GetKeys()[0].interpolateInto);
}

// The curve starts with non-default modes and a key at time 1. Reading "5" replaces that key but
// has no header to change the modes, and since they are not the defaults the writer must spell
// them out, giving "step,mirror:5@0" instead of the bare "5".
TEST(CurveText, ModesStayUnlessTheHeaderSetsThem) {
  A a(A::kStep, A::kMirror);
  a.SetKey(1, 1, true);
  ASSERT_TRUE(a.FromString("5"));
  EXPECT_EQ(a.GetInterpolation(), A::kStep);
  EXPECT_EQ(a.GetExtrapolation(), A::kMirror);
  EXPECT_EQ(a.GetKeyCount(), 1u);
  EXPECT_EQ(Write(a), "step,mirror:5@0");
  // Two colons: false, the curve empty, its modes kept.
  EXPECT_FALSE(a.FromString("a:b:1@0"));
  EXPECT_EQ(a.GetKeyCount(), 0u);
  EXPECT_EQ(a.GetInterpolation(), A::kStep);
  // A colon after the keys counts as a second one too, so the whole text is refused.
  EXPECT_FALSE(a.FromString("linear,value:1@0:"));
}

TEST(CurveText, NumbersHaveFifteenDecimals) {
  A a(A::kLinear, A::kHold);
  a.SetKey(1.0 / 3, 0.25, true);
  a.SetKey(-2.0 / 3, 1e9, true);
  a.SetKey(1e-20, 7, true);
  // The output is in time order, not in the order of the SetKey calls. 1e-20 vanishes at fifteen
  // decimals and is written as 0, trailing zeros are cut, and 1e9 appears without an exponent.
  EXPECT_EQ(Write(a), "linear,value:0.333333333333333@0.25;0@7;-0.666666666666667@1000000000");
}

// Compares texts instead of doubles, because writing rounds to fifteen decimals and the values
// read back may differ slightly from the first ones.
TEST(CurveText, WritingReadingWritingGivesTheSameBytes) {
  std::mt19937_64 rng(25);
  std::uniform_real_distribution<double> value(-1e6, 1e6), step(1e-6, 100.0), unit(0, 1);
  for (int round = 0; round < 200; ++round) {
    A a(u32(rng() % 8), u32(rng() % 5));
    double t = value(rng) / 1e3;
    const int n = int(rng() % 30);
    for (int i = 0; i < n; ++i) {
      // Steps of at least 1e-6 stay well above the distance at which keys merge, so each SetKey
      // adds a key of its own.
      t += step(rng);
      const u32 k = a.SetKey(value(rng) * unit(rng), t, rng() % 4 != 0);
      if (a.GetInterpolation() == A::kHermite) a.SetKeyTangents(k, value(rng), value(rng));
    }
    const std::string first = Write(a);
    // Starts in modes drawn at random, so the header has to set both of them for the texts to
    // match.
    A b(u32(rng() % 8), u32(rng() % 5));
    ASSERT_TRUE(b.FromString(first.c_str()));
    EXPECT_EQ(Write(b), first);
    EXPECT_EQ(b.GetKeyCount(), a.GetKeyCount() == 1 && first.find(':') == std::string::npos ? 1 : a.GetKeyCount());
  }
}

TEST(CurveText, MultiCurveForm) {
  A c0, c1;
  A* both[2] = {&c0, &c1};
  // One time serves a group of values, one per curve. The key at 1 has a value for the first curve
  // only, so c1 gets no key there.
  ASSERT_TRUE(A::FromStringMulti("1,2@0;3@1", 2, both));
  EXPECT_EQ(c0.GetKeyCount(), 2u);
  EXPECT_EQ(c1.GetKeyCount(), 1u);
  const A* cboth[2] = {&c0, &c1};
  EXPECT_STREQ(A::ToStringMulti(2, cboth).GetText(), "finite-diff,value:1,2@0;3@1");

  // The first curve gets 1, 4, 7 and 9 at times 5 to 8. The second gets only the 2 at time 5: once
  // a group fails, the later groups of that key are not read, so even the well-formed 8/0|0 is
  // lost.
  ASSERT_TRUE(A::FromStringMulti("hermite,slope:1/0|0!,2/0|0@5;4/1|2,x,6/0|0@6;7/0,8/0|0@7;9,10/1|1,11@8", 2, both));
  EXPECT_EQ(c0.GetInterpolation(), A::kHermite);
  EXPECT_EQ(c1.GetExtrapolation(), A::kSlope);
  // At 6 the bad group ends the key text; at 7 and 8 the first group's tangents fail.
  EXPECT_EQ(c0.GetKeyCount(), 4u);
  EXPECT_EQ(c1.GetKeyCount(), 1u);
  EXPECT_FALSE(c0.GetKeys()[0].interpolateInto);
  EXPECT_TRUE(c1.GetKeys()[0].interpolateInto);
  EXPECT_EQ(c0.GetKeys()[1].outTangent, 2.0);
  EXPECT_STREQ(A::ToStringMulti(2, cboth).GetText(), "hermite,slope:1/0|0!,2/0|0@5;4/1|2@6;7/0|0@7;9/0|0@8");

  // The bare form: one key at 0 in the default modes; groups beyond the count ignored.
  A d0, d1;
  A* ds[2] = {&d0, &d1};
  ASSERT_TRUE(A::FromStringMulti("0.5,0.75,9", 2, ds));
  const A* cds[2] = {&d0, &d1};
  EXPECT_STREQ(A::ToStringMulti(2, cds).GetText(), "0.5,0.75");
  d1.RemoveAllKeys();
  // A last curve without a key leaves no comma behind.
  EXPECT_STREQ(A::ToStringMulti(2, cds).GetText(), "0.5");
  EXPECT_FALSE(A::FromStringMulti("a:b:c", 2, ds));
  // The first curve still held 0.5 before the failed read, so this shows that failure empties it.
  EXPECT_EQ(d0.GetKeyCount(), 0u);
  // The single-curve reader does not split at ','.
  A single;
  single.FromString("1,2@0");
  EXPECT_EQ(single.GetKeyCount(), 0u);
}

// A bad key is dropped and FromString still returns true. The time limit is inclusive: 1e9 is kept
// and 1.0000001e9 is not. A value of 100000 nines overflows a double and is dropped, while 5000
// leading zeros in a time do no harm. Non-finite tangents cost the tangents, not the key.
TEST(CurveText, HostileTextsAreRefusedKeyByKey) {
  struct {
    std::string in;
    u32 keys;
  } cases[] = {
      {"nan@0", 0},         {"inf@0", 0},          {"1@nan", 0},          {"1@inf", 0},
      {"1e309@0", 0},       {"-1e309@1", 0},       {"1@1e9", 1},          {"1@1.0000001e9", 0},
      {"hermite,value:1/nan|0@0", 1},            {"hermite,value:1/1|inf@0", 1},
      {"1@", 1},            {"1@0;2@", 1},         {"@", 0},              {";;;;", 0},
      {"1@0x10", 1},        {"0x1p4@1", 1},        {"1@0;", 1},           {"\t\r\n", 0},
      {"hermite,value:1/", 1}, {"hermite,value:1/|", 1}, {std::string(100000, '@'), 0},
      {std::string(100000, ';'), 0}, {std::string(100000, '9') + "@1", 0},
      {"1@" + std::string(5000, '0') + "1", 1},
  };
  for (const auto& c : cases) {
    A a(A::kHermite, A::kHold);
    EXPECT_TRUE(a.FromString(c.in.c_str())) << c.in.substr(0, 40);
    EXPECT_EQ(a.GetKeyCount(), c.keys) << c.in.substr(0, 40);
    for (u32 i = 0; i < a.GetKeyCount(); ++i) {
      EXPECT_TRUE(std::isfinite(a.GetKeys()[i].value));
      EXPECT_TRUE(std::isfinite(a.GetKeys()[i].inTangent));
      EXPECT_TRUE(std::isfinite(a.GetKeys()[i].outTangent));
    }
  }
}

TEST(CurveText, AMegabyteOfKeysInReverseOrderReadsSorted) {
  std::string text = "cubic,value:";
  // Five-digit times take 11 characters a key and six-digit ones 12, about 1.3 million in all. The
  // .25 is exact in binary, so times carry no rounding.
  for (int i = 120000; i > 0; --i) text += std::to_string(i % 7) + "@" + std::to_string(i) + ".25;";
  ASSERT_GT(text.size(), 1000000u);
  A a;
  ASSERT_TRUE(a.FromString(text.c_str()));
  ASSERT_EQ(a.GetKeyCount(), 120000u);
  for (u32 i = 1; i < a.GetKeyCount(); ++i) ASSERT_LT(a.GetKeys()[i - 1].time, a.GetKeys()[i].time);
  // The same keys read in order give the same curve.
  std::string ordered = "cubic,value:";
  for (int i = 1; i <= 120000; ++i) ordered += std::to_string(i % 7) + "@" + std::to_string(i) + ".25;";
  A b;
  b.FromString(ordered.c_str());
  EXPECT_EQ(Write(a), Write(b));
  for (double t : {0.5, 1.5, 5000.25, 99999.5}) EXPECT_EQ(a.Evaluate(t), b.Evaluate(t));
}

TEST(CurveText, NearDuplicateTimesMergeAsSetKeyDoes) {
  // Each key is matched against the nearest one already read.
  const char* text = "linear,value:1@0;2@6e-10;3@1.2e-9;4@-5e-10;5@1e-9";
  A a;
  a.FromString(text);
  A b(A::kLinear, A::kHold);
  // The same five keys in the same order, since the order decides the merges. The 2 takes over the
  // key at 0; 3 is too far away and starts a second key; 4 falls to the first key and 5 to the
  // second, which is nearer.
  const double keys[5][2] = {{1, 0}, {2, 6e-10}, {3, 1.2e-9}, {4, -5e-10}, {5, 1e-9}};
  for (const auto& k : keys) b.SetKey(k[0], k[1], true);
  EXPECT_EQ(Write(a), Write(b));
  EXPECT_EQ(a.GetKeyCount(), b.GetKeyCount());
}

}  // namespace
