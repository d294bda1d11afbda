// The contour edits behind the transformation widget.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

// One contour point in a test ring. x and y come first so a linear corner can be written as {100,
// 0}. prev and next are tangents relative to the point, not absolute positions, and the handle
// lies at the point plus twice the tangent: x = 100 with prev (-10, 0) puts it at x = 80.
struct SPoint {
  double x, y;
  double prev[2] = {0, 0}, next[2] = {0, 0};
  bool spline = false, smooth = false;
};

// Collects the pairs of the current set only, in ring order, so index i matches the i-th point
// given to AddRing. The pointers stay owned by the contour's list, so later edits show through
// them without fetching again.
std::vector<CPointPair*> Pairs(CContour& c) {
  std::vector<CPointPair*> v;
  for (CMvListNode* n = c.currentSet->pairs.GetHeadPosition(); n; n = n->next)
    v.push_back(CMvList<CPointPair>::ItemOf(n));
  return v;
}

// Appends a ring to the current set and keys it at time 0. Inner and outer points get equal
// positions and tangents, so each pair starts as one undetached point.
void AddRing(CContour& c, const std::vector<SPoint>& pts) {
  for (const SPoint& s : pts) {
    auto* p = new CPointPair(CMv2Vector(s.x, s.y), 0.0);
    p->spline = s.spline;
    p->smooth = s.smooth;
    // The layout is the same for both halves: x, y, then the previous tangent at base + 2 and + 3,
    // then the next tangent at base + 4 and + 5.
    for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX}) {
      p->values[base + 2] = s.prev[0];
      p->values[base + 3] = s.prev[1];
      p->values[base + 4] = s.next[0];
      p->values[base + 5] = s.next[1];
    }
    // Keys are written after the tangents are in place; otherwise a re-evaluation would bring back
    // the values the curves held before.
    p->SetKeys(0.0);
    c.currentSet->pairs.AddTail(p);
  }
  // The pairs went straight into the list, so the contour has to be told that its shape changed.
  c.InvalidateOutline();
}

// Flattens the shape to twelve numbers per pair, six inner and six outer, so a whole contour can
// be compared at once. In a failure message, index 15 is pair 1, value 3: its inner previous
// tangent's y.
std::vector<double> Values(CContour& c) {
  std::vector<double> v;
  for (CPointPair* p : Pairs(c)) v.insert(v.end(), p->values, p->values + 12);
  return v;
}

const std::vector<SPoint> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// The ring mixes a spline point, a linear one and a smooth spline one, so tangents are checked as
// well as positions.
TEST(MaskEdit, IdentityTransformsLeaveEveryPointInPlace) {
  const std::vector<SPoint> ring = {{10, 10, {-5, 2}, {5, -2}, true}, {80, 15}, {70, 90, {3, -4}, {-6, 8}, true, true}};
  struct Case {
    const char* name;
    void (*apply)(CContour&);
  } cases[] = {
      {"scale 1, 1", [](CContour& c) { const double f[2] = {1, 1}; c.Scale(f, false, true); }},
      {"shear 0, 0", [](CContour& c) { const double f[2] = {0, 0}; c.Shear(f, false, true); }},
      {"rotate 0", [](CContour& c) { c.Rotate(0.0, false, true); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CContour c;
    AddRing(c, ring);
    const double centre[2] = {33, 44};
    // A centre away from the origin and a tilted frame make the test meaningful: going into the
    // widget's frame and back has to cancel, not just a multiplication by one. Hence also the
    // tolerance instead of exact equality.
    c.widget->SetPosition(centre, 0.7);
    const std::vector<double> before = Values(c);
    k.apply(c);
    const std::vector<double> after = Values(c);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << i;
  }
}

// At angle theta the widget's axes are u = (co, -si) and v = (si, co), so the first point is the
// centre plus 10 u and the second the centre plus 10 v.
TEST(MaskEdit, ScaleShearAndRotateAboutTheWidget) {
  const double theta = M_PI / 6, co = std::cos(theta), si = std::sin(theta);
  CContour c;
  // Along the widget's x axis, along its y axis, and a spline point.
  AddRing(c, {{10 + 10 * co, 20 - 10 * si}, {10 + 10 * si, 20 + 10 * co}, {10, 20, {1, 0}, {0, 1}, true}});
  const double centre[2] = {10, 20};
  c.widget->SetPosition(centre, theta);
  const double f[2] = {2, 1};
  // The two flags mean "selected points only" and "include pairs without a key here"; false, true
  // therefore edits the whole ring. Doubling along u takes the first point to the centre plus 20 u
  // and leaves the second alone.
  c.Scale(f, false, true);
  auto p = Pairs(c);
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerX], 10 + 20 * co, 1e-9);
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerY], 20 - 20 * si, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerX], 10 + 10 * si, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerY], 20 + 10 * co, 1e-9);
  // Tangents take the linear part: (1, 0) = 2 co u + si v with u, v the frame's axes.
  EXPECT_NEAR(p[2]->values[CPointPair::kInnerPrevX], 2 * co * co + si * si, 1e-9);
  // The outer tangent must follow the inner one. With theta at 30 degrees both become 2 * 0.75 +
  // 0.25 = 1.75.
  EXPECT_NEAR(p[2]->values[CPointPair::kOuterPrevX], 2 * co * co + si * si, 1e-9);

  CContour s;
  AddRing(s, {{10, 30}, {20, 20}});
  s.widget->SetPosition(centre, 0.0);
  // The first factor adds y to x and the second adds x to y, measured from the centre: x' = x +
  // 0.5 y, y' = y + 0.25 x. Each point lies on one axis, so each checks one factor alone.
  const double shear[2] = {0.5, 0.25};
  s.Shear(shear, false, true);
  p = Pairs(s);
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerX], 15, 1e-9);   // (0, 10) -> (5, 10)
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerY], 30, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerX], 20, 1e-9);   // (10, 0) -> (10, 2.5)
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerY], 22.5, 1e-9);

  CContour r;
  AddRing(r, {{20, 20}, {10, 20, {1, 0}, {0, 2}, true}, {12, 22}});
  r.widget->SetPosition(centre, 0.0);
  // A quarter turn maps (dx, dy) to (dy, -dx). The point at offset (2, 2) ends at (2, -2), which
  // is (12, 18), and the next tangent (0, 2) becomes (2, 0) without the centre being added.
  r.Rotate(M_PI / 2, false, true);
  p = Pairs(r);
  // (dx, dy) -> (dx co + dy si, dy co - dx si) with co 0, si 1.
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerX], 10, 1e-9);
  EXPECT_NEAR(p[0]->values[CPointPair::kInnerY], 10, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerNextX], 2, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kInnerNextY], 0, 1e-9);
  EXPECT_NEAR(p[2]->values[CPointPair::kInnerX], 12, 1e-9);
  EXPECT_NEAR(p[2]->values[CPointPair::kInnerY], 18, 1e-9);
}

TEST(MaskEdit, MovingOnlyTheOuterPointDetachesIt) {
  CContour c;
  AddRing(c, {{0, 0}, {50, 0}, {50, 50}});
  auto p = Pairs(c);
  // Pair 0 has half of itself selected, pair 1 both halves and pair 2 none. Only the first may
  // come apart, since its halves move by different amounts.
  p[0]->outerSelected = true;  // outer only
  p[1]->innerSelected = p[1]->outerSelected = true;
  const double d[2] = {3, 4};
  c.Move(d, true, true);
  EXPECT_TRUE(p[0]->detached);
  EXPECT_EQ(p[0]->values[CPointPair::kInnerX], 0);
  EXPECT_EQ(p[0]->values[CPointPair::kOuterX], 3);
  EXPECT_FALSE(p[1]->detached);  // both moved: still one point
  EXPECT_EQ(p[1]->values[CPointPair::kInnerX], 53);
  EXPECT_EQ(p[1]->values[CPointPair::kOuterY], 4);
  EXPECT_EQ(p[2]->values[CPointPair::kInnerX], 50);  // not chosen
  // Keyed at the current time: the move survives re-evaluation.
  c.Reevaluate();
  // The curves must hold the moved outer position, or evaluating them again would put it back to
  // 0.
  EXPECT_EQ(p[0]->values[CPointPair::kOuterX], 3);
  EXPECT_TRUE(p[0]->detached);
}

TEST(MaskEdit, UnkeyedPairsAreLeftOutUnlessIncluded) {
  CContour c;
  AddRing(c, {{0, 0}, {50, 0}, {50, 50}});
  // Clearing the flag by hand stands for a time at which the pairs have no key.
  for (CPointPair* p : Pairs(c)) p->keyedHere = false;
  const double d[2] = {1, 1};
  c.Move(d, false, false);
  EXPECT_EQ(Pairs(c)[0]->values[CPointPair::kInnerX], 0);
  c.Move(d, false, true);
  // The result is 1 and not 2, which also shows that the first call left nothing behind.
  EXPECT_EQ(Pairs(c)[0]->values[CPointPair::kInnerX], 1);
}

TEST(MaskEdit, GrowBandAtLinearCornersAndStraightPoints) {
  CContour c;
  AddRing(c, {{0, 0}, {100, 0}, {100, 60}, {50, 60.001}, {0, 60}});
  // Growing moves the outer points only. At a right angle the outer corner must be 5 from both
  // edges, so (100, 0) goes to (105, -5), a distance of 5 sqrt 2.
  c.GrowBand(5, false, true);
  auto p = Pairs(c);
  // The right-angled corner at (100, 0) moves by 5 sqrt 2 along the outward diagonal.
  EXPECT_NEAR(p[1]->values[CPointPair::kOuterX], 105, 1e-9);
  EXPECT_NEAR(p[1]->values[CPointPair::kOuterY], -5, 1e-9);
  // The nearly straight point moves by 5, outward.
  EXPECT_NEAR(p[3]->values[CPointPair::kOuterX], 50, 1e-3);
  EXPECT_NEAR(p[3]->values[CPointPair::kOuterY], 65.001, 1e-3);
  for (CPointPair* q : p) EXPECT_TRUE(q->detached);
  // Growth works either way round the ring.
  CContour r;
  // The same rectangle in the opposite order; the corner (100, 0) is now at index 2 and must land
  // in the same place, so outward may not depend on the ring's direction.
  AddRing(r, {{0, 60}, {100, 60}, {100, 0}, {0, 0}});
  r.GrowBand(5, false, true);
  EXPECT_NEAR(Pairs(r)[2]->values[CPointPair::kOuterX], 105, 1e-9);
  EXPECT_NEAR(Pairs(r)[2]->values[CPointPair::kOuterY], -5, 1e-9);
}

// Distance to the infinite line through a and b, not to the segment, as the cross product over the
// line's length. It has no sign, so it can't tell the two sides apart, and a and b must differ.
// For p = (100, -4), a = (0, 0), b = (80, 0) it gives 320 / 80 = 4.
double DistanceToLine(const double p[2], const double a[2], const double b[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  return std::fabs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / std::hypot(dx, dy);
}

// A spline corner: the previous tangent runs back along the top edge, the
// next one down the right edge, and the next point's handle is off that line.
TEST(MaskEdit, GrownBandAtASplineCornerFollowsBothLegsOfEachHandle) {
  CContour c;
  AddRing(c, {{0, 0}, {100, 0, {-10, 0}, {0, 10}, true}, {60, 100}, {0, 100}});
  Pairs(c)[1]->innerSelected = true;
  const double amount = 4;
  c.GrowBand(amount, true, true);
  const CPointPair& P = *Pairs(c)[1];
  const double* v = P.values;
  // The inner control points, worked out by hand: h1 is 100 + 2 * -10 = 80 and h2 is 0 + 2 * 10 =
  // 20. Both neighbours are linear, so a and b are the neighbouring points themselves.
  const double inner[2] = {100, 0}, h1[2] = {80, 0}, h2[2] = {100, 20}, a[2] = {0, 0}, b[2] = {60, 100};
  const double outer[2] = {v[CPointPair::kOuterX], v[CPointPair::kOuterY]};
  const double o1[2] = {outer[0] + 2 * v[CPointPair::kOuterPrevX], outer[1] + 2 * v[CPointPair::kOuterPrevY]};
  // Outer tangents are relative to the outer point, not the inner one. This handle is where x =
  // 104 meets the line shifted by 4 from h2 to b, at about (104, 20.94).
  const double o2[2] = {outer[0] + 2 * v[CPointPair::kOuterNextX], outer[1] + 2 * v[CPointPair::kOuterNextY]};
  // Each outer control point lies amount away from both legs through its inner one.
  EXPECT_NEAR(DistanceToLine(outer, h1, inner), amount, 1e-9);
  EXPECT_NEAR(DistanceToLine(outer, inner, h2), amount, 1e-9);
  EXPECT_NEAR(DistanceToLine(o1, a, h1), amount, 1e-9);
  EXPECT_NEAR(DistanceToLine(o1, h1, inner), amount, 1e-9);
  EXPECT_NEAR(DistanceToLine(o2, inner, h2), amount, 1e-9);
  EXPECT_NEAR(DistanceToLine(o2, h2, b), amount, 1e-9);
  // The distances above would also hold on the inner side, so the side is checked separately.
  EXPECT_GT(o2[0], 100);  // outward
  EXPECT_TRUE(P.detached);
  EXPECT_FALSE(Pairs(c)[2]->detached);  // not selected
}

TEST(MaskEdit, GrowBandOnASmoothSplinePointBlendsItsHandles) {
  CContour c;
  // The inner handles are at (100, 30) and (100, 110), in line with both neighbours at x = 100.
  // The body of the shape is to the left, so outward is +x.
  AddRing(c, {{100, -100}, {100, 50, {0, -10}, {0, 30}, true, true}, {100, 200}, {0, 50}});
  c.GrowBand(2, false, true);
  const CPointPair& P = *Pairs(c)[1];
  // Both legs at the handles are vertical here: the outer point goes right by 2.
  EXPECT_NEAR(P.values[CPointPair::kOuterX], 102, 1e-9);
  EXPECT_NEAR(P.values[CPointPair::kOuterY], 50, 1e-9);
  // The outer handles end 2 to the right of the inner ones.
  EXPECT_NEAR(P.values[CPointPair::kOuterX] + 2 * P.values[CPointPair::kOuterNextX], 102, 1e-9);
  EXPECT_NEAR(P.values[CPointPair::kOuterY] + 2 * P.values[CPointPair::kOuterNextY], 110, 1e-9);
}

TEST(MaskEdit, IsOutwardDirection) {
  CContour c;
  AddRing(c, kSquare);
  // The three false cases all end strictly inside the square. Ending outside or on an edge reached
  // from outside gives true, even for (150, 50) to (140, 50), which heads towards the square.
  const struct {
    double from[2], to[2];
    bool outward;
  } cases[] = {{{50, 50}, {60, 50}, false}, {{100, 50}, {101, 50}, true},  {{100, 50}, {99, 50}, false},
               {{150, 50}, {160, 50}, true}, {{150, 50}, {140, 50}, true}, {{-10, 50}, {0, 50}, true},
               {{50, 0}, {50, -1}, true},    {{50, 0}, {50, 1}, false}};
  for (const auto& k : cases)
    EXPECT_EQ(c.IsOutwardDirection(k.from, k.to), k.outward) << k.from[0] << "," << k.from[1] << " -> " << k.to[0];
  // A spline's control polygon counts, not its chord.
  CContour s;
  // The handles are at (0, -40) and (100, -40), so the control polygon reaches above the edge y =
  // 0. Both test points lie within it; measured against the chord, the move would end outside and
  // the answer would be true.
  AddRing(s, {{0, 0, {0, 0}, {0, -20}, true}, {100, 0, {0, -20}, {0, 0}, true}, {100, 100}, {0, 100}});
  const double from[2] = {50, -10}, up[2] = {50, -30};
  EXPECT_FALSE(s.IsOutwardDirection(from, up));
}

TEST(MaskEdit, SeededRandomInsidePointIsWithinTheOutline) {
  namespace bg = boost::geometry;
  using Point = bg::model::d2::point_xy<double>;
  // The notch from (60, 100) down to (50, 20) and back makes the ring concave: a point picked from
  // the bounding box without a further check could land in it.
  const std::vector<SPoint> ring = {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {50, 20}, {40, 100}, {0, 100}};
  CContour c;
  AddRing(c, ring);
  bg::model::polygon<Point> poly;
  for (const SPoint& s : ring) bg::append(poly.outer(), Point(s.x, s.y));
  // Boost expects a closed ring in its own orientation; correct() adds the closing point and
  // reverses the order if needed.
  bg::correct(poly);
  // Two generators with equal seeds advance in step, one per output point, so each pair of draws
  // must agree exactly.
  std::mt19937_64 g(1234), again(1234);
  for (int i = 0; i < 200; ++i) {
    double p[2], q[2];
    ASSERT_TRUE(c.RandomInsidePoint(p, &g));
    ASSERT_TRUE(c.RandomInsidePoint(q, &again));
    EXPECT_EQ(p[0], q[0]);  // the same seed, the same points
    EXPECT_EQ(p[1], q[1]);
    EXPECT_TRUE(bg::within(Point(p[0], p[1]), poly)) << p[0] << ", " << p[1];
  }
  CContour line;
  // Two points enclose no area, so there is no inside point to find and the call must report that.
  AddRing(line, {{0, 0}, {10, 0}});
  double p[2];
  EXPECT_FALSE(line.RandomInsidePoint(p));
}

// Two equal contours get the same five edits, one through the widget and one directly. ScaleAlt
// matches Shear and Adjust matches GrowBand.
TEST(MaskEdit, WidgetSlotsForwardToTheContour) {
  CContour c, d;
  const std::vector<SPoint> ring = {{0, 0}, {100, 0, {-10, 0}, {0, 10}, true}, {60, 100}, {0, 100}};
  AddRing(c, ring);
  AddRing(d, ring);
  const double centre[2] = {40, 30};
  c.widget->SetPosition(centre, 0.4);
  d.widget->SetPosition(centre, 0.4);
  CMvTransformationWidget& w = *c.widget;
  double delta[2] = {2, -3};
  const double f[2] = {1.5, 0.5}, sh[2] = {0.2, -0.1};
  double angle = 0.3;
  w.Move(delta, false, true);
  w.Scale(f, false, true);
  w.ScaleAlt(sh, false, true);
  w.Rotate(&angle, false, true);
  w.Adjust(3, false, true);
  // The order must be the same as above, since scaling, shearing and rotating don't commute. With
  // equal inputs and equal steps the doubles match exactly, so no tolerance is used.
  d.Move(delta, false, true);
  d.Scale(f, false, true);
  d.Shear(sh, false, true);
  d.Rotate(angle, false, true);
  d.GrowBand(3, false, true);
  EXPECT_EQ(Values(c), Values(d));
  EXPECT_FALSE(w.Reset(1, false, false, false, false));
}

}  // namespace
