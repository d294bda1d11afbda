// Selection, hit tests and point edits; Cairo flattens the curves that an
// inserted point pair must keep.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvKeyframeEditor.h"
#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

// Counts notifications. Tests set calls back to zero after their set-up, so that only the calls
// under test are counted.
struct COwner final : IMvKeyframeOwner {
  void OnKeyframesChanged() override { ++calls; }
  int calls = 0;
};

// Takes a snapshot of the list in order, so an index is the pair's place on the outline. The
// pointers still belong to the list; after an insert or a delete the snapshot has to be taken
// again, as the tests below do.
std::vector<CPointPair*> Pairs(CContour& c) {
  std::vector<CPointPair*> v;
  for (CMvListNode* n = c.currentSet->pairs.GetHeadPosition(); n; n = n->next)
    v.push_back(CMvList<CPointPair>::ItemOf(n));
  return v;
}

// Appends straight to the current set instead of going through AddPoint, so it has to invalidate
// the outline itself. No key is stored here; tests that need keys call SetKeys on the returned
// pair.
CPointPair* Add(CContour& c, double x, double y) {
  auto* p = new CPointPair(CMv2Vector(x, y), 0.0);
  c.currentSet->pairs.AddTail(p);
  c.InvalidateOutline();
  return p;
}

// Corners get the indices 0 to 3 in this order: (0,0), (100,0), (100,100), (0,100). The tests rely
// on that, for instance when they take pair 1 for the corner at (100,0).
void Square(CContour& c) {
  for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}}) Add(c, x, y);
}

TEST(MaskSelect, ReplaceWithoutHitClearsAndNotifies) {
  CContour c;
  COwner owner;
  c.owner = &owner;
  Square(c);
  c.SelectAll(true);
  EXPECT_TRUE(c.HasSelection());
  // SelectAll may have notified as well, so the count starts afresh here.
  owner.calls = 0;
  const double far[2] = {500, 500};
  // Mode 0 replaces the selection. The nearest corner is about 566 away, far beyond the radius of
  // 5, so the call hits nothing and still has to clear what was selected, with exactly one
  // notification.
  c.SelectNearest(far, 5, 0, 2);
  for (CPointPair* p : Pairs(c)) EXPECT_FALSE(p->IsSelected());
  EXPECT_FALSE(c.HasSelection());
  EXPECT_EQ(owner.calls, 1);
  c.SelectNearest(far, 5, 1, 2);  // adding without a hit: nothing more
  EXPECT_EQ(owner.calls, 1);
}

TEST(MaskSelect, ModesOfNearestAndRectangle) {
  CContour c;
  Square(c);
  const double near[2] = {98, 3};
  // Mode 1 adds, and the last argument 0 addresses the inner points only. (98,3) is about 3.6 from
  // corner 1, within the radius of 5.
  c.SelectNearest(near, 5, 1, 0);
  EXPECT_TRUE(Pairs(c)[1]->innerSelected);
  c.SelectNearest(near, 5, 3, 0);  // toggle
  EXPECT_FALSE(Pairs(c)[1]->innerSelected);
  const double a[2] = {-1, -1}, b[2] = {100, 0};  // bounds inclusive
  // Corner 1 lies exactly on the right and lower bounds and counts as inside; corners 2 and 3 at y
  // = 100 stay out. The final 2 selects inner and outer points together, which the next step
  // needs.
  c.SelectInRect(a, b, 0, 2);
  std::vector<bool> sel;
  for (CPointPair* p : Pairs(c)) sel.push_back(p->innerSelected);
  EXPECT_EQ(sel, (std::vector<bool>{true, true, false, false}));
  // Mode 2 removes. Given the inner points only, it must leave the outer flags of the same pairs
  // set.
  c.SelectInRect(a, b, 2, 0);
  EXPECT_FALSE(Pairs(c)[0]->innerSelected);
  EXPECT_TRUE(Pairs(c)[0]->outerSelected);
  const double q[2] = {1, 1};
  // The third argument picks inner (0), outer (1) or both (2); true counts selected points only.
  // Corner 0 is about 1.414 away: its outer point is still selected and is found, its inner point
  // is not. With radius 1.4 it is just out of reach even when selection does not matter.
  EXPECT_TRUE(c.IsNearPoint(q, 2, 1, true));
  EXPECT_FALSE(c.IsNearPoint(q, 2, 0, true));
  EXPECT_FALSE(c.IsNearPoint(q, 1.4, 2, false));
}

TEST(MaskSelect, SplineTangentsFromTheNeighbours) {
  struct Case {
    double neighbour;  // distance to both neighbours, 0: a lone point
    // Expected tangent length. A distance of 100 gives 20 and one of 30 gives 15, so the length is
    // not simply proportional to the distance; a lone point gets 10.
    double length;
  } cases[] = {{0, 10}, {100, 20}, {30, 15}};
  for (const Case& k : cases) {
    CContour c;
    CPointPair* p = Add(c, 0, 0);
    // The outline is closed, so the pair added last is the previous neighbour of the first one:
    // next lies along x, previous along y.
    if (k.neighbour > 0) {
      Add(c, k.neighbour, 0);
      Add(c, 0, k.neighbour);
    }
    p->innerSelected = true;
    c.SetPointType(true, false, true);
    ASSERT_TRUE(p->spline);
    // Points into the pair's own storage, so the same pointer shows the new values after each
    // later SetPointType call.
    const double* v = p->values;
    EXPECT_NEAR(std::hypot(v[CPointPair::kInnerNextX], v[CPointPair::kInnerNextY]), k.length, 1e-12);
    if (k.neighbour == 0) {
      EXPECT_EQ(v[CPointPair::kInnerNextX], 10);
      EXPECT_EQ(v[CPointPair::kInnerPrevX], -10);
    } else {
      EXPECT_EQ(v[CPointPair::kInnerNextY], 0);  // towards the next point
      EXPECT_GT(v[CPointPair::kInnerNextX], 0);
      EXPECT_EQ(v[CPointPair::kInnerPrevX], 0);  // towards the previous one
    }
    // Only the inner point was selected, but the pair is not detached, so the outer tangent has to
    // match.
    EXPECT_EQ(v[CPointPair::kOuterNextX], v[CPointPair::kInnerNextX]);
    // Smooth: the tangents become opposite, each keeping its length.
    c.SetPointType(true, true, true);
    EXPECT_TRUE(p->smooth);
    // Zero when both tangents lie on one line. Before smoothing, with neighbours at 100, they are
    // (0,20) and (20,0), which would give -400.
    const double cross = v[CPointPair::kInnerPrevX] * v[CPointPair::kInnerNextY] -
                         v[CPointPair::kInnerPrevY] * v[CPointPair::kInnerNextX];
    EXPECT_NEAR(cross, 0, 1e-9);
    EXPECT_NEAR(std::hypot(v[CPointPair::kInnerNextX], v[CPointPair::kInnerNextY]), k.length, 1e-9);
    c.SetPointType(false, false, true);
    EXPECT_FALSE(p->spline);
    EXPECT_EQ(v[CPointPair::kInnerNextX], 0);
  }
}

TEST(MaskSelect, MoveAndDeleteSelected) {
  CContour c;
  Square(c);
  auto p = Pairs(c);
  // Two different cases in one move: pair 0 has just its inner point selected, pair 1 just its
  // outer point.
  p[0]->innerSelected = true;
  p[1]->outerSelected = true;
  const double d[2] = {5, 6};
  const double before = c.widget->centre[0];
  c.MoveSelected(d, true);
  EXPECT_EQ(p[0]->values[CPointPair::kInnerX], 5);
  EXPECT_EQ(p[0]->values[CPointPair::kOuterX], 5);  // attached: moves along
  // Moving an outer point alone detaches it from its inner point, which stays at 100 while the
  // outer goes to 105.
  EXPECT_TRUE(p[1]->detached);
  EXPECT_EQ(p[1]->values[CPointPair::kInnerX], 100);
  EXPECT_EQ(p[1]->values[CPointPair::kOuterX], 105);
  EXPECT_EQ(c.widget->centre[0], before + 5);
  // Deletes pair 0, whose inner point is selected. Pair 1 survives, since only its outer point was
  // selected, and becomes index 0 in the fresh snapshot.
  c.DeleteSelected(true);
  p = Pairs(c);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FALSE(p[0]->detached);  // the outer-only selection attaches again
  EXPECT_EQ(p[0]->values[CPointPair::kOuterX], 100);
}

TEST(MaskSelect, PickHandleAndSmoothTangentDrag) {
  CContour c;
  Square(c);
  CPointPair* p = Pairs(c)[1];
  p->spline = p->smooth = true;
  p->values[CPointPair::kInnerPrevX] = -10;
  p->values[CPointPair::kInnerNextX] = 20;
  // Copies position and both tangents, six values, onto the outer side. This depends on the inner
  // and outer blocks being laid out in the same order.
  for (u32 i = 0; i < 6; ++i) p->values[CPointPair::kOuterX + i] = p->values[CPointPair::kInnerX + i];
  // The handle sits at the point plus the stored tangent, 100 + 20 = 120, not at the curve's
  // control point, which is twice as far out. (119,1) is about 1.4 from it.
  const double q[2] = {119, 1};
  ASSERT_TRUE(c.PickHandle(q, 3, 2));
  EXPECT_EQ(c.activePair, p);
  EXPECT_TRUE(c.activeNext);
  const double far[2] = {150, 50};
  EXPECT_FALSE(c.PickHandle(far, 3, 2));
  // Picked again after the miss, so that the drag below follows a successful pick.
  ASSERT_TRUE(c.PickHandle(q, 3, 2));
  const double d[2] = {-20, 20};  // the next tangent turns to (0, 20)
  c.MoveActiveTangent(d, true);
  // Smooth keeps the tangents opposite and each at its own length: next becomes (0,20), so
  // previous turns from (-10,0) to (0,-10) and remains 10 long.
  EXPECT_NEAR(p->values[CPointPair::kInnerPrevX], 0, 1e-12);
  EXPECT_NEAR(p->values[CPointPair::kInnerPrevY], -10, 1e-12);
  EXPECT_EQ(p->values[CPointPair::kOuterNextY], 20);  // attached: the outer follows
}

TEST(MaskSelect, ClosestPointAndSnap) {
  CMvShadingMask m;
  CContour& c = *m.GetData()->GetAt(0);
  Square(c);
  m.SetActiveContour(0);
  const double q[2] = {50, -3};
  CMvListNode* node = nullptr;
  double t = 0;
  // (50,-3) is 3 away from the edge between corners 0 and 1. The node returned is the pair where
  // that edge starts, and t is the position along it, 50 / 100 = 0.5.
  const CMv2Vector at = c.ClosestPoint(q, 5, true, &node, &t);
  EXPECT_NEAR(at.x, 50, 1e-12);
  EXPECT_NEAR(at.y, 0, 1e-12);
  EXPECT_EQ(CMvList<CPointPair>::ItemOf(node), Pairs(c)[0]);
  EXPECT_NEAR(t, 0.5, 1e-12);
  // The radius of 2 is below the distance of 3. A miss sets the node to null and hands back the
  // query point unchanged.
  const CMv2Vector none = c.ClosestPoint(q, 2, true, &node, &t);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(none.x, 50);
  EXPECT_EQ(none.y, -3);
  const CMv2Vector snapped = m.SnapToActiveContour(q, 5, 2);
  EXPECT_NEAR(snapped.y, 0, 1e-12);
}

TEST(MaskSelect, AddPointFarAppendsNearInserts) {
  CContour c;
  Square(c);
  const double far[2] = {300, 300};
  // No edge within 10, so the point goes to the end of the list as pair 4 and is selected.
  c.AddPoint(far, 10, 2);
  auto p = Pairs(c);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[4]->values[CPointPair::kInnerX], 300);
  EXPECT_TRUE(p[4]->innerSelected);
  // RemoveTail hands the pair over, so it is deleted here. The outline may still describe five
  // pairs and has to be invalidated before the next AddPoint measures distances against it.
  delete c.currentSet->pairs.RemoveTail();
  c.InvalidateOutline();
  // Lies on the edge from corner 1 to corner 2, so the new pair belongs between them, at index 2.
  const double near[2] = {100, 40};
  c.AddPoint(near, 10, 2);
  p = Pairs(c);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_NEAR(p[2]->values[CPointPair::kInnerX], 100, 1e-9);
  EXPECT_NEAR(p[2]->values[CPointPair::kInnerY], 40, 1e-9);
  EXPECT_TRUE(p[2]->innerSelected);
  EXPECT_FALSE(p[0]->innerSelected);
}

TEST(MaskSelect, FalloffMeansAndAdjustment) {
  CContour c;
  Square(c);
  auto p = Pairs(c);
  // The other three pairs keep the weight 0.5 they start with. The selected mean is (0.2 + 0.5) /
  // 2 = 0.35, and over all pairs it is (0.2 + 3 x 0.5) / 4 = 0.425.
  p[0]->values[CPointPair::kWeight] = 0.2;
  p[0]->innerSelected = p[1]->innerSelected = true;
  double e, w;
  bool mixed;
  c.GetFalloff(&e, &w, &mixed, true);
  EXPECT_DOUBLE_EQ(w, 0.35);
  EXPECT_TRUE(mixed);
  c.GetFalloff(&e, &w, &mixed, false);
  EXPECT_DOUBLE_EQ(w, (0.2 + 1.5) / 4);
  // Builds the outline first, so that the adjustment has vertices it can update in place.
  c.Flatten();
  // The second value is the wanted mean. The difference from the present one, 0.85 - 0.35 = 0.5,
  // is added to each selected weight: 0.2 becomes 0.7 and 0.5 becomes 1.0.
  c.AdjustFalloff(1.0, 0.85, true, true);
  EXPECT_NEAR(p[0]->values[CPointPair::kWeight], 0.7, 1e-12);
  EXPECT_NEAR(p[1]->values[CPointPair::kWeight], 1.0, 1e-12);  // clamped
  EXPECT_TRUE(c.outlineValid);  // re-interpolated in place
  // The vertex list begins at the end of the first segment, so its head carries pair 1's weight of
  // 1.0 and not pair 0's 0.7.
  const auto* v = CMvList<CContour::SVertexPair>::ItemOf(c.vertices.GetHeadPosition());
  EXPECT_NEAR(v->weight, 1.0, 1e-12);  // pair 1's vertex
}

TEST(MaskSelect, SixthSelectionForgetsTheFirstPlacement) {
  CContour c;
  for (int i = 0; i < 6; ++i) Add(c, 20.0 * i, i % 2 ? 0.0 : 30.0);
  auto p = Pairs(c);
  for (int i = 0; i < 6; ++i) {
    // Leaves exactly one pair selected per round, so each of the six rounds stores its placement
    // under a different selection.
    for (CPointPair* q : p) q->innerSelected = false;
    p[i]->innerSelected = true;
    c.UpdateWidgetPosition(false);
  }
  EXPECT_EQ(c.currentSet->widgetPositions.GetCount(), 5u);
  // The most recent is the sixth selection (bit 2 x 5).
  EXPECT_TRUE(CMvList<CContour::SWidgetPosition>::ItemOf(c.currentSet->widgetPositions.GetHeadPosition())
                  ->selection.GetBit(10));
}

// ---- InsertPointPair against Cairo's flattening ----

std::vector<std::pair<double, double>> CairoFlat(CContour& c) {
  // The surface is there only because a context needs one; nothing is drawn on it, so its size
  // does not matter.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  cairo_t* cr = cairo_create(s);
  // Has to be set before the flat copy is taken, since that is when the curves are split.
  cairo_set_tolerance(cr, 0.0001);
  auto p = Pairs(c);
  const double* v0 = p[0]->values;
  cairo_move_to(cr, v0[CPointPair::kInnerX], v0[CPointPair::kInnerY]);
  for (size_t i = 0; i < p.size(); ++i) {
    const double* a = p[i]->values;
    const double* b = p[(i + 1) % p.size()]->values;
    // Control points lie at twice the stored tangent: a point at (0,0) with the next tangent
    // (20,-30) gives (40,-60). The modulo above joins the last pair to the first.
    cairo_curve_to(cr, a[CPointPair::kInnerX] + 2 * a[CPointPair::kInnerNextX],
                   a[CPointPair::kInnerY] + 2 * a[CPointPair::kInnerNextY],
                   b[CPointPair::kInnerX] + 2 * b[CPointPair::kInnerPrevX],
                   b[CPointPair::kInnerY] + 2 * b[CPointPair::kInnerPrevY], b[CPointPair::kInnerX], b[CPointPair::kInnerY]);
  }
  cairo_path_t* path = cairo_copy_path_flat(cr);
  std::vector<std::pair<double, double>> out;
  // The length of an element includes its header, so this steps from header to header. A
  // close-path element has no point after its header and is left out.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    if (path->data[i].header.type != CAIRO_PATH_CLOSE_PATH) out.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

// Shortest distance from a point to the segments of a polyline, not just to its corners. A line of
// fewer than two points gives infinity, which fails a comparison against an upper limit.
double DistanceToPolyline(std::pair<double, double> q, const std::vector<std::pair<double, double>>& line) {
  double best = INFINITY;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].first, ay = line[i].second, ex = line[i + 1].first - ax, ey = line[i + 1].second - ay;
    const double l2 = ex * ex + ey * ey;
    // Repeated points give a segment of length zero; u = 0 then measures to the point itself and
    // avoids dividing by zero.
    double u = l2 > 0 ? ((q.first - ax) * ex + (q.second - ay) * ey) / l2 : 0;
    u = std::fmax(0, std::fmin(1, u));
    best = std::fmin(best, std::hypot(q.first - ax - u * ex, q.second - ay - u * ey));
  }
  return best;
}

TEST(MaskSelect, InsertedPairKeepsTheOutlineAtEveryKeyTime) {
  CContour c;
  CPointPair* a = Add(c, 0, 0);
  CPointPair* b = Add(c, 100, 0);
  Add(c, 50, 80);
  a->spline = b->spline = true;
  a->values[CPointPair::kInnerNextX] = 20;
  a->values[CPointPair::kInnerNextY] = -30;
  b->values[CPointPair::kInnerPrevX] = -10;
  b->values[CPointPair::kInnerPrevY] = -25;
  a->SetKeys(0);
  b->SetKeys(0);
  // Keys at 10 for a, at 20 for b, with other shapes.
  a->values[CPointPair::kInnerNextY] = 30;
  // The two pairs now have keys at different times, so at time 10 pair b is between its own keys.
  // The inserted pair has to be right at the key times of both neighbours.
  a->SetKeys(10);
  b->values[CPointPair::kInnerX] = 120;
  b->values[CPointPair::kInnerPrevY] = 15;
  b->SetKeys(20);
  const double times[] = {0, 10, 20};
  std::vector<std::vector<std::pair<double, double>>> before;
  for (double t : times) {
    c.SetTime(t);
    // SetTime comes first, then Reevaluate loads the values for that time; CairoFlat reads those
    // values directly.
    c.Reevaluate();
    before.push_back(CairoFlat(c));
  }
  // Time 5 is no key of either neighbour, so the insertion cannot simply copy the shape shown at
  // one key.
  c.SetTime(5);
  CMvListNode* added = c.InsertPointPair(c.currentSet->pairs.GetHeadPosition(), 0.3);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(Pairs(c).size(), 4u);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(times[k]);
    c.SetTime(times[k]);
    c.Reevaluate();
    const auto after = CairoFlat(c);
    double worst = 0;
    // Measured both ways: this direction finds places where the new outline strays, the next one
    // finds parts of the old outline that the new one no longer covers.
    for (auto q : after) worst = std::fmax(worst, DistanceToPolyline(q, before[k]));
    for (auto q : before[k]) worst = std::fmax(worst, DistanceToPolyline(q, after));
    // Cairo flattens in 24.8 fixed point, both outlines within its tolerance.
    EXPECT_LT(worst, 0.05);
  }
}

TEST(MaskSelect, AddPointNearACurveKeepsItsShape) {
  CContour c;
  CPointPair* a = Add(c, 0, 0);
  CPointPair* b = Add(c, 100, 0);
  Add(c, 50, 80);
  a->spline = b->spline = true;
  // Both control points end up at y = 2 x -30 = -60, and the middle of such a cubic reaches three
  // quarters of that, -45.
  a->values[CPointPair::kInnerNextY] = -30;
  b->values[CPointPair::kInnerPrevY] = -30;
  a->SetKeys(0);
  b->SetKeys(0);
  const auto before = CairoFlat(c);
  // The curve's middle lies at y = -45.
  const double near[2] = {50, -44};
  c.AddPoint(near, 5, 0);
  ASSERT_EQ(Pairs(c).size(), 4u);
  // The pair lands on the curve near -45, not at the -44 that was asked for; otherwise the shape
  // would change.
  EXPECT_NEAR(Pairs(c)[1]->values[CPointPair::kInnerY], -45, 0.5);
  const auto after = CairoFlat(c);
  double worst = 0;
  for (auto q : after) worst = std::fmax(worst, DistanceToPolyline(q, before));
  EXPECT_LT(worst, 0.05);
}

}  // namespace
