/*
 * Checks a keyframe curve: how it evaluates between and beyond its keys, how edits change keys and
 * tangents, and which keys can be dropped. Most tests build a curve through Curve(), read tangents
 * back through In() and Out(), and compare Evaluate() with hand-worked numbers. Where numbers by
 * hand are not enough, the expected value comes from independent formulas (a dense spline solve
 * and the Hermite polynomial) or from a second curve built from scratch with the same keys. Exact
 * comparison is used where a value must be passed through untouched, and a tolerance of about
 * 1e-12 where arithmetic is involved.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "tinctor/geometry/MvAnimation.h"

namespace {

using A = CMvAnimation;

// The pairs are (time, value) while SetKey takes the value first, so {3, 7.5} becomes SetKey(7.5,
// 3, true). The flag lets the segment that ends at the key interpolate.
A Curve(u32 interpolation, u32 extrapolation, std::vector<std::pair<double, double>> keys) {
  A a(interpolation, extrapolation);
  for (auto [t, v] : keys) a.SetKey(v, t, true);
  return a;
}

// GetKey fills only the outputs whose pointers are not null. Its result is not checked here, so i
// must be below the key count; otherwise v is never written.
double In(const A& a, u32 i) {
  double v;
  a.GetKey(i, nullptr, nullptr, &v, nullptr, nullptr);
  return v;
}
double Out(const A& a, u32 i) {
  double v;
  a.GetKey(i, nullptr, nullptr, nullptr, &v, nullptr);
  return v;
}

// With a single key there is no span to repeat, mirror or offset by and no segment to take a slope
// from, so each combination must fall back to the key's value. An empty curve gives 0 and finds no
// key.
TEST(Animation, OneKeyHoldsEverywhereInEveryMode) {
  for (u32 im = 0; im < 8; ++im)
    for (u32 em = 0; em < 5; ++em) {
      A a = Curve(im, em, {{3, 7.5}});
      for (double t : {-1e12, -1.0, 3.0, 3.5, 1e9}) EXPECT_EQ(a.Evaluate(t), 7.5) << im << em << t;
    }
  EXPECT_EQ(A().Evaluate(1), 0.0);
  EXPECT_EQ(A().GetLastKeyTime(), 0.0);
  EXPECT_EQ(A().FindKey(0, 0), A::kNoKey);
}

TEST(Animation, ExtrapolationModesOnALine) {
  // The line has value equal to time over a span of 10, which makes the folding visible. Repeat at
  // -3 gives -3 + 10 = 7, and at 30 it gives 0 and not 10, since an exact multiple lands on the
  // start. Mirror at -13 gives 20 - 13 = 7. Offset at 37 gives 7 plus three rises of 10. Slope
  // only holds here, because linear keys carry no tangents.
  struct {
    u32 em;
    double t, want;
  } cases[] = {
      {A::kHold, 5, 5},     {A::kHold, -5, 0},    {A::kHold, 15, 10},     {A::kRepeat, 15, 5},
      {A::kRepeat, -3, 7},  {A::kRepeat, 30, 0}, {A::kMirror, 12, 8},    {A::kMirror, 22, 2},
      {A::kMirror, -3, 3},  {A::kMirror, -13, 7}, {A::kOffset, 15, 15},   {A::kOffset, -5, -5},
      {A::kOffset, 37, 37}, {A::kSlope, -5, 0},   {A::kSlope, 15, 10},
  };
  for (const auto& c : cases) {
    A a = Curve(A::kLinear, c.em, {{0, 0}, {10, 10}});
    EXPECT_DOUBLE_EQ(a.Evaluate(c.t), c.want) << c.em << " at " << c.t;
  }
  // Slope follows the end tangents (auto tangents: the segment's slope).
  A s = Curve(A::kFiniteDiff, A::kSlope, {{0, 0}, {10, 10}});
  // The segment's slope is 10 / 10 = 1, so five units before the first key gives 0 - 5.
  EXPECT_DOUBLE_EQ(s.Evaluate(-5), -5);
  EXPECT_DOUBLE_EQ(s.Evaluate(15), 15);
  // A huge unused tangent at an end holds that end's value.
  s.SetKeyTangents(0, 1e6, 2.0);
  // Setting a tangent by hand has turned the automatic curve into a Hermite one.
  EXPECT_EQ(s.GetInterpolation(), A::kHermite);
  EXPECT_EQ(s.Evaluate(-5), 0.0);
  // Before the first key the outgoing tangent sets the slope: 0 + 2 * -5 = -10. The incoming
  // tangent belongs to no segment, yet a huge value there switches the end to holding, as the
  // check above shows.
  s.SetKeyTangents(0, 0.0, 2.0);
  EXPECT_DOUBLE_EQ(s.Evaluate(-5), -10);
  // The mirror case at the last key: the incoming 3 would give 10 + 3 * 10 = 40 at time 20, but
  // the huge outgoing tangent makes it hold 10.
  s.SetKeyTangents(1, 3.0, 1e7);
  EXPECT_EQ(s.Evaluate(20), 10.0);
  // The offset applies to a stepped or held segment too.
  EXPECT_EQ(Curve(A::kStep, A::kOffset, {{0, 0}, {10, 10}}).Evaluate(15), 10.0);
}

TEST(Animation, MirrorFarOutsideTheKeysKeepsItsParity) {
  A a = Curve(A::kLinear, A::kMirror, {{0, 0}, {10, 10}});
  // 2^31 + 1 spans out: an odd copy, beyond any 32-bit count.
  const double odd = 10.0 * (2147483648.0 + 1) + 2;
  // Two units into an odd copy runs backwards, 10 - 2 = 8. One span further the copy is even and
  // gives 2. A wrong parity would swap the two results.
  EXPECT_DOUBLE_EQ(a.Evaluate(odd), 8.0);
  EXPECT_DOUBLE_EQ(a.Evaluate(odd + 10), 2.0);
  EXPECT_DOUBLE_EQ(a.Evaluate(-odd), 8.0);
  // Neighbouring doubles are much further apart than the span at these times, so no particular
  // position is meaningful. The result must only stay within the keys' values, and a NaN would
  // fail the range check.
  for (double far : {1e300, -1e300, DBL_MAX}) {
    const double v = a.Evaluate(far);
    EXPECT_TRUE(v >= 0 && v <= 10) << far;
  }
  A r = Curve(A::kLinear, A::kOffset, {{0, 0}, {10, 10}});
  // Doubles near 1e15 are 0.125 apart, so this time and the expected value are both exact.
  EXPECT_DOUBLE_EQ(r.Evaluate(1e15 + 5), 1e15 + 5);
  EXPECT_TRUE(std::isnan(a.Evaluate(std::nan(""))));
}

// Four keys with uneven spacing and values that go up and down.
const std::vector<std::pair<double, double>> kKeys = {{0, 1}, {2, 4}, {3, 2}, {7, 5}};

// The natural spline's second derivatives from a dense solve.
std::vector<double> NaturalSplineM() {
  const int n = int(kKeys.size());
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
  Eigen::VectorXd r = Eigen::VectorXd::Zero(n);
  // The end rows read M = 0, since their right-hand sides stay zero: that is what makes the spline
  // natural.
  m(0, 0) = m(n - 1, n - 1) = 1;
  // Each inner row makes the slopes of the two neighbouring segments agree at key i. For i = 1 the
  // spacings are 2 and 1, giving coefficients 1/3, 1 and 1/6 and a right side of -2 - 1.5 = -3.5.
  for (int i = 1; i < n - 1; ++i) {
    const double h0 = kKeys[i].first - kKeys[i - 1].first, h1 = kKeys[i + 1].first - kKeys[i].first;
    m(i, i - 1) = h0 / 6;
    m(i, i) = (h0 + h1) / 3;
    m(i, i + 1) = h1 / 6;
    r(i) = (kKeys[i + 1].second - kKeys[i].second) / h1 - (kKeys[i].second - kKeys[i - 1].second) / h0;
  }
  const Eigen::VectorXd s = m.fullPivLu().solve(r);
  return std::vector<double>(s.data(), s.data() + n);
}

// The cubic on one segment, with u running from 0 to 1. Tangents are slopes per unit of time, so h
// converts them to slopes per unit of u; leaving it out would only show on segments that are not
// one unit long.
double Hermite(double u, double h, double v0, double v1, double out0, double in1) {
  const double u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * v0 + (3 * u2 - 2 * u3) * v1 + (u3 - 2 * u2 + u) * h * out0 +
         (u3 - u2) * h * in1;
}

// What each mode gives between keys i and i + 1, from the formulas alone.
double Reference(u32 mode, u32 i, double t, const std::vector<double>& tangents) {
  // Reads key i + 1, so i must be at most 2 for the four keys.
  const double t0 = kKeys[i].first, t1 = kKeys[i + 1].first, v0 = kKeys[i].second, v1 = kKeys[i + 1].second;
  const double h = t1 - t0, u = (t - t0) / h;
  switch (mode) {
    case A::kLinear: return v0 + u * (v1 - v0);
    case A::kStep: return v0;
    case A::kCubic: {
      const std::vector<double> M = NaturalSplineM();
      const double a = 1 - u, b = u;
      return a * v0 + b * v1 + ((a * a * a - a) * M[i] + (b * b * b - b) * M[i + 1]) * h * h / 6;
    }
    // Covers the Hermite mode and the automatic ones, which differ only in where the tangents come
    // from. One list serves both sides of a key because the callers use equal incoming and
    // outgoing tangents.
    default: return Hermite(u, h, v0, v1, tangents[i], tangents[i + 1]);
  }
}

std::vector<double> AutoTangents(u32 mode) {
  // Slopes of the segments: 1.5, -2, 0.75.
  switch (mode) {
    case A::kFiniteDiff:
    // An inner key takes the plain mean of its two slopes, not weighted by the uneven spacing:
    // (1.5 - 2) / 2 = -0.25 and (-2 + 0.75) / 2 = -0.625. End keys take their only segment's
    // slope. The two modes agree here because none of the segments is flat.
    case A::kKeepConst: return {1.5, -0.25, -0.625, 0.75};
    default: return {1.5, 0.0, 0.0, 0.75};  // non-overshoot: the turning keys go flat
  }
}

TEST(Animation, EveryInterpolationAtBetweenAndBeyondTheKeys) {
  const std::vector<double> hermite = {0.5, -1.0, 2.0, 0.25};
  for (u32 mode = 0; mode < 8; ++mode) {
    A a = Curve(mode, A::kHold, kKeys);
    std::vector<double> tangents = AutoTangents(mode);
    // Hermite tangents are not computed from the keys, so the test has to supply them.
    if (mode == A::kHermite) {
      for (u32 i = 0; i < 4; ++i) a.SetKeyTangents(i, hermite[i], hermite[i]);
      tangents = hermite;
    }
    // Relies on the enumerators' order: the automatic modes are numbered from kFiniteDiff upwards.
    if (mode >= A::kFiniteDiff)
      for (u32 i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(In(a, i), tangents[i]) << mode << " key " << i;
        EXPECT_DOUBLE_EQ(Out(a, i), tangents[i]) << mode << " key " << i;
      }
    for (u32 i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(a.Evaluate(kKeys[i].first), kKeys[i].second) << mode;
    for (u32 i = 0; i < 3; ++i)
      for (double f : {0.1, 0.5, 0.85}) {
        const double t = kKeys[i].first + f * (kKeys[i + 1].first - kKeys[i].first);
        EXPECT_NEAR(a.Evaluate(t), Reference(mode, i, t, tangents), 1e-12) << mode << " at " << t;
      }
    EXPECT_EQ(a.Evaluate(-1), 1.0) << mode;
    EXPECT_EQ(a.Evaluate(8), 5.0) << mode;
    a.SetExtrapolation(A::kRepeat);
    // The span is 7, so time 9.5 falls on 2.5.
    EXPECT_NEAR(a.Evaluate(7 + 2.5), a.Evaluate(2.5), 1e-12) << mode;
    EXPECT_NEAR(a.Evaluate(-7 + 1), a.Evaluate(1), 1e-12) << mode;
    a.SetExtrapolation(A::kMirror);
    EXPECT_NEAR(a.Evaluate(7 + 1), a.Evaluate(6), 1e-12) << mode;
    EXPECT_NEAR(a.Evaluate(-1), a.Evaluate(1), 1e-12) << mode;
    // One full there-and-back is 14, so time 15 falls on 1 again.
    EXPECT_NEAR(a.Evaluate(14 + 1), a.Evaluate(1), 1e-12) << mode;
    a.SetExtrapolation(A::kOffset);
    // Each copy is raised by last value minus first value, 5 - 1 = 4.
    EXPECT_NEAR(a.Evaluate(7 + 2.5), a.Evaluate(2.5) + 4, 1e-12) << mode;
    EXPECT_NEAR(a.Evaluate(-7 + 1), a.Evaluate(1) - 4, 1e-12) << mode;
    a.SetExtrapolation(A::kSlope);
    // The slope before the keys is the first key's outgoing tangent, and after them the last key's
    // incoming one.
    EXPECT_NEAR(a.Evaluate(-2), 1 - 2 * Out(a, 0), 1e-12) << mode;
    EXPECT_NEAR(a.Evaluate(9), 5 + 2 * In(a, 3), 1e-12) << mode;
  }
}

TEST(Animation, HeldSegmentsAndAutoTangentRules) {
  A a = Curve(A::kLinear, A::kHold, {{0, 0}, {10, 10}, {20, 0}});
  // The flag governs the segment that ends at key 1. The value stays 0 right up to time 10, jumps
  // to 10 there, and the next segment interpolates as usual.
  a.SetKeyInterpolateInto(1, false);
  EXPECT_EQ(a.Evaluate(9.9), 0.0);
  EXPECT_EQ(a.Evaluate(10), 10.0);
  EXPECT_EQ(a.Evaluate(15), 5.0);

  // Mode 4: the first key takes the first slope; a key between held segments is flat.
  A f = Curve(A::kFiniteDiff, A::kHold, {{0, 0}, {2, 4}, {4, 4}});
  EXPECT_EQ(In(f, 0), 2.0);
  // A held segment contributes no slope. With both segments held, key 0 loses its slope of 2 as
  // well.
  f.SetKeyInterpolateInto(1, false);
  f.SetKeyInterpolateInto(2, false);
  EXPECT_EQ(In(f, 1), 0.0);
  EXPECT_EQ(Out(f, 1), 0.0);
  EXPECT_EQ(In(f, 0), 0.0);

  // The slopes are 10 and 0. A tangent between them would carry the curve above 10 in the second
  // segment, so the key goes flat.
  A n = Curve(A::kNonOvershoot, A::kHold, {{0, 0}, {1, 10}, {2, 10}});
  EXPECT_EQ(In(n, 1), 0.0);
  A m = Curve(A::kNonOvershoot, A::kHold, {{0, 0}, {1, 10}, {2, 20}});
  EXPECT_EQ(In(m, 1), 10.0);
  // Clamped by three times a steep neighbour's slope.
  A c = Curve(A::kNonOverConst, A::kHold, {{0, 0}, {1, 1}, {2, 100}});
  EXPECT_EQ(In(c, 1), 3.0);
  EXPECT_EQ(Out(c, 1), 3.0);
  // The first segment is constant, so both its keys stay flat, where the plain mean would give 2
  // at key 1.
  A k = Curve(A::kKeepConst, A::kHold, {{0, 5}, {1, 5}, {2, 9}});
  EXPECT_EQ(In(k, 1), 0.0);
  EXPECT_EQ(In(k, 0), 0.0);
  EXPECT_EQ(In(k, 2), 4.0);

  // Setting tangents turns an auto curve into hermite and keeps the others.
  A s = Curve(A::kNonOvershoot, A::kHold, {{0, 0}, {1, 10}, {2, 20}});
  // Key 1 must keep the 10 that was computed for it: the switch to Hermite stores the automatic
  // tangents instead of dropping them.
  s.SetKeyTangents(0, 7, 8);
  EXPECT_EQ(s.GetInterpolation(), A::kHermite);
  EXPECT_EQ(In(s, 1), 10.0);
  EXPECT_EQ(Out(s, 0), 8.0);
  s.SetKeyValue(1, 0);
  EXPECT_EQ(In(s, 1), 10.0);  // hermite: no recomputation
  s.SetInterpolation(A::kFiniteDiff);
  // With values 0, 0, 20 the slopes are 0 and 20, whose mean happens to equal the old tangent. Key
  // 0 is the one that proves the recomputation, going from the stored 7 to 0.
  EXPECT_EQ(In(s, 1), 10.0);
  EXPECT_EQ(In(s, 0), 0.0);
}

TEST(Animation, SetKeyFindKeyAndSearch) {
  A a(A::kLinear, A::kHold);
  // SetKey returns the index at which the key ends up. Keys arrive out of order here, so each
  // result reflects the sorting by time.
  EXPECT_EQ(a.SetKey(1, 10, true), 0u);
  EXPECT_EQ(a.SetKey(2, 0, true), 0u);
  EXPECT_EQ(a.SetKey(3, 5, true), 1u);
  EXPECT_EQ(a.SetKey(4, 20, true), 3u);
  EXPECT_EQ(a.SetKey(9, 5 + 5e-10, false), 1u);  // replaces value and flag, keeps the time
  double v, t;
  bool flag = true;
  ASSERT_TRUE(a.GetKey(1, &v, &t, nullptr, nullptr, &flag));
  EXPECT_EQ(v, 9);
  EXPECT_EQ(t, 5);
  EXPECT_FALSE(flag);
  EXPECT_FALSE(a.GetKey(4, &v, nullptr, nullptr, nullptr, nullptr));
  // A NaN time has no place in the sorted order, so it is refused and the count stays as it was.
  EXPECT_EQ(a.SetKey(1, std::nan(""), true), A::kNoKey);
  A none;
  EXPECT_EQ(none.SetKey(1, std::nan(""), true), A::kNoKey);
  EXPECT_EQ(none.GetKeyCount(), 0u);
  EXPECT_EQ(a.GetKeyCount(), 4u);
  EXPECT_EQ(a.GetLastKeyTime(), 20);
  // Keys at 0, 5, 10, 20.
  struct {
    double t;
    i32 mode;
    u32 want;
  } find[] = {
      {-1, -1, A::kNoKey}, {-1, 0, 0},  {-1, 1, 0},         {2.5, 0, 0},  {2.6, 0, 1},  {15, 0, 2},
      {5, -1, 1},          {7, -1, 1},  {7, 1, 2},          {10, 1, 2},   {25, -1, 3},  {25, 0, 3},
      {25, 1, A::kNoKey},  {20, 1, 3},  {7, 2, A::kNoKey},  {std::nan(""), 0, A::kNoKey},
  };
  for (const auto& f : find) EXPECT_EQ(a.FindKey(f.t, f.mode), f.want) << f.t << " mode " << f.mode;
  const A::SKey* k = a.GetKeys();
  struct {
    double t;
    u32 mode, want;
  } search[] = {
      {5, 0, 1},  {6, 0, A::kNoKey}, {5, 1, 2},  {20, 1, 3}, {5, 2, 1},          {6, 2, 2},
      {5, 3, 0},  {0, 3, A::kNoKey}, {5, 4, 1},  {6, 4, 1},  {-1, 1, 0},         {-1, 3, A::kNoKey},
      {30, 3, 3}, {30, 2, A::kNoKey}, {5, 9, A::kNoKey},
  };
  for (const auto& s : search)
    EXPECT_EQ(A::SearchKeys(k, 4, s.t, s.mode), s.want) << s.t << " mode " << s.mode;
}

TEST(Animation, CopiesAndAssignment) {
  A a = Curve(A::kCubic, A::kMirror, kKeys);
  A b(a);
  EXPECT_EQ(b.GetInterpolation(), A::kCubic);
  EXPECT_EQ(b.GetExtrapolation(), A::kMirror);
  EXPECT_EQ(b.GetKeyCount(), 4u);
  A c(A::kLinear, A::kHold);
  // The target starts with far more keys than the source, so anything left over after the
  // assignment would show in the count or the values.
  for (int i = 0; i < 150; ++i) c.SetKey(i, i, true);
  c = a;
  for (double t = -3; t < 12; t += 0.7) EXPECT_EQ(c.Evaluate(t), a.Evaluate(t));
  // Self-assignment must not clear the keys before they are copied.
  c = c;
  EXPECT_EQ(c.GetKeyCount(), 4u);
  c.RemoveAllKeys();
  // Clearing removes the keys but keeps the modes, so the curve can be refilled at once.
  EXPECT_EQ(c.GetKeyCount(), 0u);
  EXPECT_EQ(c.GetInterpolation(), A::kCubic);
  EXPECT_EQ(c.Evaluate(1), 0.0);
  c.SetKey(1, 0, true);
  EXPECT_EQ(c.Evaluate(5), 1.0);
}

// A curve built afresh from keys, with the hermite tangents of the source.
A Fresh(const A& like, u32 from, u32 to) {
  A f(like.GetInterpolation(), like.GetExtrapolation());
  for (u32 i = from; i < to; ++i) {
    const A::SKey& k = like.GetKeys()[i];
    const u32 n = f.SetKey(k.value, k.time, k.interpolateInto);
    // Only for Hermite curves: setting a tangent on an automatic curve would turn it into a
    // Hermite one and the comparison would lose its point.
    if (like.GetInterpolation() == A::kHermite) f.SetKeyTangents(n, k.inTangent, k.outTangent);
  }
  return f;
}

void ExpectSameCurve(const A& a, const A& b, const char* why) {
  // Stops this helper on a count mismatch, since the loop below indexes both curves by the first
  // one's count. The calling test carries on.
  ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount()) << why;
  for (u32 i = 0; i < a.GetKeyCount(); ++i) {
    EXPECT_DOUBLE_EQ(In(a, i), In(b, i)) << why << " key " << i;
    EXPECT_DOUBLE_EQ(Out(a, i), Out(b, i)) << why << " key " << i;
  }
  // The times run past both ends, so the extrapolation from the new end keys is compared too.
  for (double t = -2; t < 12; t += 0.25) EXPECT_NEAR(a.Evaluate(t), b.Evaluate(t), 1e-12) << why << " at " << t;
}

TEST(Animation, RemovingKeysAtEitherEndLeavesTheCurveBuiltAfresh) {
  const std::vector<std::pair<double, double>> keys = {{0, 0}, {1, 3}, {2, -1}, {4, 2}, {5, 8}, {7, 1}};
  for (u32 mode = 0; mode < 8; ++mode) {
    A after = Curve(mode, A::kSlope, keys);
    if (mode == A::kHermite)
      for (u32 i = 0; i < keys.size(); ++i) after.SetKeyTangents(i, i * 0.5, -1.0 * i);
    A before = after;
    // Kept unedited as the source for Fresh(), since both other curves lose keys.
    const A whole = after;
    after.RemoveKeysAfter(4.5);
    // Keys at 0, 1, 2 and 4 remain, indices 0 to 3. The key at 4 is now the last one, so in the
    // automatic modes its tangent must become an end tangent.
    ExpectSameCurve(after, Fresh(whole, 0, 4), "after");
    before.RemoveKeysBefore(1.5);
    ExpectSameCurve(before, Fresh(whole, 2, 6), "before");
  }
  A a = Curve(A::kLinear, A::kHold, keys);
  a.RemoveKeysAfter(4 - 5e-10);  // within the tolerance: key 4 stays
  EXPECT_EQ(a.GetKeyCount(), 4u);
  a.RemoveKeysBefore(100);
  EXPECT_EQ(a.GetKeyCount(), 0u);
}

TEST(Animation, RemoveMoveAddAndTimeEdits) {
  A h = Curve(A::kHermite, A::kHold, {{0, 0}, {10, 10}});
  h.SetKeyTangents(1, 0.5, 0.25);
  // Retiming a Hermite key carries its tangents along unchanged.
  h.MoveKey(1, 4);
  EXPECT_EQ(h.GetKeys()[1].time, 4);
  EXPECT_EQ(In(h, 1), 0.5);
  EXPECT_EQ(Out(h, 1), 0.25);
  // The moved key passes the one at 4, so the keys swap indices. An index held across a MoveKey
  // may name another key.
  h.MoveKey(0, 8);  // past the other key
  EXPECT_EQ(h.GetKeys()[0].time, 4);
  EXPECT_EQ(h.GetKeys()[1].time, 8);

  A g(A::kHermite, A::kHold);
  g.SetKey(100, 5, true);
  // The merged keys sort in around time 5 and bring their tangents: index 0 is now the key from
  // time 4.
  g.AddKeysFrom(h);
  EXPECT_EQ(g.GetKeyCount(), 3u);
  EXPECT_EQ(In(g, 0), 0.5);
  // Adding a curve to itself meets its own key times and must replace, not duplicate.
  g.AddKeysFrom(g);
  EXPECT_EQ(g.GetKeyCount(), 3u);

  A cubic(A::kCubic, A::kHold);
  cubic.SetKey(4, 2, true);
  // The target keeps its own cubic mode and takes only the keys. Together with the key at 2 they
  // make up kKeys, so the result must match a spline built from those directly.
  cubic.AddKeysFrom(Curve(A::kLinear, A::kHold, {{0, 1}, {3, 2}, {7, 5}}));
  EXPECT_EQ(cubic.GetInterpolation(), A::kCubic);
  const A whole = Curve(A::kCubic, A::kHold, kKeys);
  for (double t = -1; t < 8; t += 0.4) EXPECT_NEAR(cubic.Evaluate(t), whole.Evaluate(t), 1e-12) << t;

  A f = Curve(A::kFiniteDiff, A::kHold, {{0, 0}, {1, 1}, {2, 4}});
  // Without the middle key the remaining slope is 4 / 2 = 2, so both neighbours must be
  // recomputed.
  f.RemoveKey(1);
  EXPECT_EQ(In(f, 0), 2.0);
  EXPECT_EQ(In(f, 1), 2.0);

  A s = Curve(A::kFiniteDiff, A::kHold, {{2, 0}, {4, 4}});
  // Scales about time 2: 2 + (4 - 2) * 0.5 = 3. The segment is now one unit long, so its slope
  // rises to 4.
  s.ScaleTime(2, 0.5);
  EXPECT_EQ(s.GetKeys()[1].time, 3);
  EXPECT_EQ(In(s, 1), 4.0);
  // A zero factor would collapse the keys onto one time. With the substitute they stay 1e-9 apart,
  // in order, and the slope is 4 / 1e-9.
  s.ScaleTime(0, 0);  // uses 1e-9
  EXPECT_NEAR(s.GetKeys()[1].time, 3e-9, 1e-20);
  EXPECT_NEAR(In(s, 1), 4e9, 1);
  s.OffsetTime(10);
  EXPECT_NEAR(s.GetKeys()[0].time, 10 + 2e-9, 1e-12);

  struct Twice : CMvTimeMapper {
    double MapForward(double t) const override { return 2 * t; }
    double MapBackward(double t) const override { return t / 2; }
  } twice;
  A r = Curve(A::kFiniteDiff, A::kHold, {{1, 0}, {2, 4}});
  // Forward mapping doubles the spacing and halves the slope to 2; mapping backward restores both.
  r.RemapTimes(twice, true);
  EXPECT_EQ(r.GetKeys()[1].time, 4);
  EXPECT_EQ(In(r, 1), 2.0);
  r.RemapTimes(twice, false);
  EXPECT_EQ(r.GetKeys()[1].time, 2);
  EXPECT_EQ(In(r, 1), 4.0);

  // In the cubic mode every edit keeps the spline current.
  A c = Curve(A::kCubic, A::kHold, kKeys);
  // A spline's second derivatives depend on all keys, so changing one value alters segments that
  // do not touch it.
  c.SetKeyValue(1, 0);
  A fresh = Curve(A::kCubic, A::kHold, {{0, 1}, {2, 0}, {3, 2}, {7, 5}});
  for (double t = 0; t < 7; t += 0.3) EXPECT_NEAR(c.Evaluate(t), fresh.Evaluate(t), 1e-12);
}

TEST(Animation, SimplifyMarksRemovableKeys) {
  A a = Curve(A::kLinear, A::kHold, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  double e[4];
  // Writes one number per key, so the array must hold as many entries as the curve has keys.
  // DBL_MAX means the key must stay; other values are the error its removal would cause. The curve
  // itself is not changed.
  a.Simplify(e, 0.0, false);
  EXPECT_EQ(e[0], DBL_MAX);
  EXPECT_EQ(e[1], 0.0);
  EXPECT_EQ(e[2], 0.0);
  EXPECT_EQ(e[3], DBL_MAX);
  EXPECT_EQ(a.GetKeyCount(), 4u);
  a.SetKeyInterpolateInto(2, false);
  a.Simplify(e, 0.0, true);
  EXPECT_EQ(e[2], DBL_MAX);
  // Even an unbounded tolerance keeps the first key.
  a.Simplify(e, HUGE_VAL, false);
  EXPECT_EQ(e[0], DBL_MAX);

  A bump = Curve(A::kLinear, A::kHold, {{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}});
  double b[5];
  bump.Simplify(b, 0.1, false);
  EXPECT_EQ(b[2], DBL_MAX);  // the peak stays
  EXPECT_EQ(bump.GetRemovalError(0), DBL_MAX);
  EXPECT_EQ(bump.GetRemovalError(5), DBL_MAX);
  // Without the peak the line from 0 to 0 passes 5 below it at time 20.
  EXPECT_NEAR(bump.GetRemovalError(2), 5.0, 1e-12);
  EXPECT_EQ(bump.GetKeyCount(), 5u);

  // Two curves sharing key times: a key goes only where both allow it.
  A x = Curve(A::kLinear, A::kHold, {{0, 0}, {1, 1}, {2, 2}});
  A y = Curve(A::kLinear, A::kHold, {{0, 0}, {1, 5}, {2, 0}});
  const A* both[2] = {&x, &y};
  double m[3];
  // Key 1 lies on x's line but 5 away from y's, beyond the tolerance of 0.5, so it stays. Passing
  // a count of 1 below leaves y out and frees the key.
  A::Simplify(m, both, 2, 0.5, false);
  EXPECT_EQ(m[1], DBL_MAX);
  A::Simplify(m, both, 1, 0.5, false);
  EXPECT_EQ(m[1], 0.0);
}

TEST(Animation, RemovalErrorEndsForHugeTimes) {
  // Doubles near 1e17 are 16 apart. A loop that walks a segment by adding a smaller step than 8
  // would never advance, so returning at all is part of what is tested.
  A a(A::kLinear, A::kHold);
  a.SetKey(0, 1e17, true);
  a.SetKey(1, 1e17 + 64, true);
  a.SetKey(2, 1e17 + 128, true);
  EXPECT_GE(a.GetRemovalError(1), 0.0);
  A b(A::kLinear, A::kHold);
  // The distance between the outer keys overflows to infinity. Only the return of the calls and
  // the untouched key count are checked.
  b.SetKey(0, -DBL_MAX, true);
  b.SetKey(1, 0, true);
  b.SetKey(2, DBL_MAX, true);
  b.GetRemovalError(1);
  b.GetRemovalError(2);
  EXPECT_EQ(b.GetKeyCount(), 3u);
}

}  // namespace

namespace {

// EvaluateMany is Evaluate at each time, bit for bit, whatever the order of the
// times: ascending (a table's axis), falling back, beyond the keys, NaN, keys
// that share a time and segments that are held.
TEST(Animation, EvaluateManyIsEvaluateBitForBit) {
  std::vector<double> times;
  for (int i = 0; i <= 1200; ++i) times.push_back(-1.5 + i * 0.0075);  // ascending across the keys
  for (double t : std::initializer_list<double>{7.0, 0.25, 0.25, 3.0, -0.0, 0.0, double(NAN), 2.0, 1.999999999, 6.0, 5.9, 100.0, -100.0})
    times.push_back(t);
  for (int i = 400; i >= 0; --i) times.push_back(i * 0.017);  // descending
  const std::vector<std::vector<std::pair<double, double>>> shapes = {
      {{0, 0.0}, {1, 2.0}, {3, 1.5}, {6, 5.0}},
      {{0, 0.0}, {2, 1.0}, {2, 3.0}, {5, -1.0}, {6, 0.5}},  // two keys at one time
      {{0.25, 1.0}, {0.5, -2.0}},
      {{1, 4.0}},
  };
  for (u32 shape = 0; shape < shapes.size(); ++shape)
    for (u32 mode = 0; mode < 8; ++mode)
      for (u32 ex : {A::kHold, A::kSlope, A::kRepeat, A::kMirror, A::kOffset})
        for (bool held : {false, true}) {
          A a = Curve(mode, ex, shapes[shape]);
          // The guard matters for the short shapes, which have no key at index 2.
          if (held && a.GetKeyCount() > 2) a.SetKeyInterpolateInto(2, false);
          std::vector<double> many(times.size());
          a.EvaluateMany(times.data(), many.data(), u32(times.size()));
          for (size_t j = 0; j < times.size(); ++j) {
            const double one = a.Evaluate(times[j]);
            // Bytes are compared because == would call a NaN different from itself and -0.0 equal
            // to 0.0. The assertion stops at the first mismatch, as 320 curves with 1615 times
            // each could otherwise flood the log.
            ASSERT_TRUE(std::memcmp(&one, &many[j], sizeof one) == 0)
                << "shape " << shape << " mode " << mode << " extrapolation " << ex << " held " << held
                << " at " << times[j] << ": " << one << " vs " << many[j];
          }
        }
}

}  // namespace
