// Contour shape keys.
#include <gtest/gtest.h>

#include <vector>

#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SPointSet = CContour::SPointSet;

namespace {

// Returns the sets in list order, which the tests expect to be the order of their start times.
// Fetch them again after an operation that adds, joins or replaces sets.
std::vector<SPointSet*> Sets(CContour& c) {
  std::vector<SPointSet*> v;
  for (CMvListNode* n = c.pointSets.GetHeadPosition(); n; n = n->next) v.push_back(CMvList<SPointSet>::ItemOf(n));
  return v;
}

std::vector<CPointPair*> Pairs(SPointSet* s) {
  std::vector<CPointPair*> v;
  for (CMvListNode* n = s->pairs.GetHeadPosition(); n; n = n->next) v.push_back(CMvList<CPointPair>::ItemOf(n));
  return v;
}

// Reads the inner x curve alone and lets it stand for the whole pair, which works as long as a
// pair's curves are keyed together.
std::vector<double> KeyTimes(const CPointPair& p) {
  std::vector<double> v;
  const CMvAnimation& x = p.curves[CPointPair::kInnerX];
  for (u32 i = 0; i < x.GetKeyCount(); ++i) v.push_back(x.GetKeys()[i].time);
  return v;
}

// A square of side s at (x, x), keyed at 0 (and moved by dx at `later` when given).
void Square(CContour& c, double x, double s, double later = -1, double dx = 0) {
  const double pts[4][2] = {{x, x}, {x + s, x}, {x + s, x + s}, {x, x + s}};
  for (const auto& p : pts) {
    auto* pp = new CPointPair(CMv2Vector(p[0], p[1]), 0.0);
    // The default of -1 means no second key. Inner and outer x shift together, so the pair stays
    // one point.
    if (later > 0) {
      pp->values[CPointPair::kInnerX] += dx;
      pp->values[CPointPair::kOuterX] += dx;
      pp->SetKeys(later);
      // SetKeys stored the shifted shape at the later time, but the values still hold it;
      // evaluating brings them back to the contour's current time.
      pp->Evaluate(c.currentTime);
    }
    c.currentSet->pairs.AddTail(pp);
  }
  c.InvalidateOutline();
}

TEST(MaskShapeKeys, FromContourInsideAnAnimatedSet) {
  CContour c, other;
  Square(c, 0, 100, 20, 40);
  Square(other, 10, 30);
  c.SetTime(10);
  // Starts as true so that the false seen afterwards must have been written by the call.
  bool interpolateInto = true;
  c.BeginShapeKey(&interpolateInto);
  EXPECT_FALSE(interpolateInto);
  auto sets = Sets(c);
  ASSERT_EQ(sets.size(), 3u);
  // The animation is split around time 10: keys up to 9 stay in the first set, the rest starts at
  // 11, and an empty set between them becomes the current one, ready for the new shape.
  EXPECT_EQ(sets[0]->start, 0);
  for (CPointPair* p : Pairs(sets[0])) EXPECT_LE(p->GetLastKeyTime(), 9);
  EXPECT_EQ(sets[1]->start, 10);
  EXPECT_TRUE(sets[1]->pairs.IsEmpty());
  EXPECT_EQ(c.currentSet, sets[1]);
  EXPECT_EQ(sets[2]->start, 11);
  for (CPointPair* p : Pairs(sets[2])) EXPECT_GE(KeyTimes(*p).front(), 11);
  // Closes what BeginShapeKey opened and hands back the flag it wrote.
  c.EndShapeKey(interpolateInto);
  // Undo the half-made key: the whole operation instead.
  CContour d;
  Square(d, 0, 100, 20, 40);
  d.SetTime(10);
  d.NewShapeKeyFromContour(other);
  sets = Sets(d);
  ASSERT_EQ(sets.size(), 1u);  // joined into one animated set
  auto p = Pairs(sets[0]);
  ASSERT_EQ(p.size(), 4u);
  // The new shape has four pairs like the old one, so the pieces join again, with no key left over
  // at 9 or 11.
  EXPECT_EQ(KeyTimes(*p[0]), (std::vector<double>{0, 10, 20}));
  // Corner 1 of the other square is at (10 + 30, 10).
  EXPECT_DOUBLE_EQ(p[1]->values[CPointPair::kInnerX], 40);  // the other contour's shape at 10
  EXPECT_DOUBLE_EQ(p[1]->values[CPointPair::kInnerY], 10);
  d.SetTime(20);
  // Corner 1 started at x = 100 and its old key at 20 adds 40.
  EXPECT_DOUBLE_EQ(p[1]->values[CPointPair::kInnerX], 140);  // the old animation goes on
}

// The current time equals the set's start, so there is nothing before it to keep and the old shape
// goes away entirely.
TEST(MaskShapeKeys, AtTheStartOfTheCurrentSetReplacesIt) {
  CContour c;
  Square(c, 0, 100);
  const double size[2] = {200, 100};
  c.NewShapeKeyWithPreset(2, size);  // a circle at time 0
  auto sets = Sets(c);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->start, 0);
  auto p = Pairs(sets[0]);
  ASSERT_EQ(p.size(), 4u);
  // Square and circle both have four pairs, so the count can't tell them apart; Square doesn't set
  // the spline flag.
  EXPECT_TRUE(p[0]->spline);
  EXPECT_EQ(c.currentSet, sets[0]);
}

TEST(MaskShapeKeys, ADifferentCountStaysASetOfItsOwn) {
  CContour c;
  Square(c, 0, 100);
  c.SetTime(5);
  CContour three;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {9.0, 0.0}, {0.0, 9.0}})
    three.currentSet->pairs.AddTail(new CPointPair(CMv2Vector(x, y), 0.0));
  // Three pairs can't be matched with four, so no joining takes place. The copied points are keyed
  // at 5, not at the source's time 0.
  c.NewShapeKeyFromContour(three);
  auto sets = Sets(c);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[1]->start, 5);
  EXPECT_EQ(sets[1]->pairs.GetCount(), 3u);
  // Copying keys between sets of different counts does nothing.
  c.CopyKeyframe(0, 5, false);
  // Unchanged key times on both sides show that nothing was copied in either direction.
  for (CPointPair* p : Pairs(sets[1])) EXPECT_EQ(KeyTimes(*p), (std::vector<double>{5}));
  for (CPointPair* p : Pairs(sets[0])) EXPECT_EQ(KeyTimes(*p), (std::vector<double>{0}));
}

TEST(MaskShapeKeys, KeyingTwiceTogglesHoldAndInterpolation) {
  CContour c;
  Square(c, 0, 100);
  c.SetTime(5);
  c.KeyPointsAtCurrentTime(false);
  auto p = Pairs(c.currentSet);
  bool flag = false;
  ASSERT_TRUE(p[0]->HasKeyAt(5, &flag));
  // Puts the keys into a known state first, so the toggling below doesn't depend on what the first
  // call chose.
  for (CPointPair* q : p) q->SetKeysInterpolateInto(5, false);  // all hold into 5
  c.KeyPointsAtCurrentTime(false);
  for (CPointPair* q : p) {
    ASSERT_TRUE(q->HasKeyAt(5, &flag));
    EXPECT_TRUE(flag);
    // Index 1 is the key at 5, after the one at 0. The weight curve must switch together with the
    // coordinates.
    EXPECT_TRUE(q->curves[CPointPair::kWeight].GetKeys()[1].interpolateInto);
  }
  c.KeyPointsAtCurrentTime(false);
  for (CPointPair* q : p) {
    ASSERT_TRUE(q->HasKeyAt(5, &flag));
    EXPECT_FALSE(flag);
  }
  // At the set's start nothing happens.
  c.SetTime(0);
  c.KeyPointsAtCurrentTime(false);
  ASSERT_TRUE(p[0]->HasKeyAt(0, &flag));
  // Still just the keys at 0 and 5.
  EXPECT_EQ(KeyTimes(*p[0]).size(), 2u);
}

TEST(MaskShapeKeys, KeyingSelectedPointsBeforeTheStartMovesTheStart) {
  CContour c;
  Square(c, 0, 100);
  // The start is set by hand to a time after the current one, so keying at 1 falls before the set
  // begins.
  c.currentSet->start = 3;
  c.SetTime(1);
  auto p = Pairs(c.currentSet);
  p[2]->innerSelected = true;
  c.KeyPointsAtCurrentTime(true);
  EXPECT_TRUE(p[2]->HasKeyAt(1, nullptr));
  // With true, only selected points are keyed, so pairs of one set may end up with different key
  // times.
  EXPECT_FALSE(p[0]->HasKeyAt(1, nullptr));
  EXPECT_EQ(c.currentSet->start, 1);
}

TEST(MaskShapeKeys, CopyKeyframeBetweenEqualSets) {
  CContour c;
  Square(c, 0, 100, 20, 40);
  // The last argument becomes the new key's interpolate-into flag, as the check below shows.
  c.CopyKeyframe(20, 30, true);
  for (CPointPair* p : Pairs(c.currentSet)) {
    EXPECT_EQ(KeyTimes(*p), (std::vector<double>{0, 20, 30}));
    bool flag = false;
    ASSERT_TRUE(p->HasKeyAt(30, &flag));
    EXPECT_TRUE(flag);
  }
  c.SetTime(30);
  EXPECT_DOUBLE_EQ(Pairs(c.currentSet)[0]->values[CPointPair::kInnerX], 40);
}

TEST(MaskShapeKeys, SimplifyDropsKeysOnTheLineAndKeepsTimesAligned) {
  CContour c;
  Square(c, 0, 100, 20, 40);
  for (CPointPair* p : Pairs(c.currentSet)) {
    // A key halfway on the straight path, and one off it.
    p->Evaluate(10);
    // This key is stored before the offset is added, so the 30 in y goes only into the key at 30.
    p->SetKeys(10);
    p->values[CPointPair::kInnerY] += 30;
    p->values[CPointPair::kOuterY] += 30;
    p->SetKeys(30);
  }
  auto p = Pairs(c.currentSet);
  // Linear curves make "on the line" exact: corner 0 has x = 0, 20, 40, 20 at times 0, 10, 20, 30,
  // so the key at 10 adds nothing, while x turns back at 20.
  for (CPointPair* q : p) q->curves[CPointPair::kInnerX].SetInterpolation(CMvAnimation::kLinear);
  for (CPointPair* q : p) q->curves[CPointPair::kInnerY].SetInterpolation(CMvAnimation::kLinear);
  c.SimplifyKeys(0, 30, 0.01);
  for (CPointPair* q : p) {
    EXPECT_EQ(KeyTimes(*q), (std::vector<double>{0, 20, 30}));
    // Curves that never change could lose more keys by themselves, but each must keep the same
    // three so that the pair's key times stay aligned.
    for (const CMvAnimation& curve : q->curves) EXPECT_EQ(curve.GetKeyCount(), 3u);
  }
}

}  // namespace
