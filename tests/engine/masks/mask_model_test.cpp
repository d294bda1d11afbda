/*
 * Checks how a mask stores, edits and reports its keyframes, without rasterising a row. Point
 * pairs keyed at chosen times go into the point sets of a contour; a call on the mask then edits
 * or walks them, and the key times are read back from the curves. Data runs from mask to contour,
 * point set, pair and curve, so a wrong time can be followed down that chain. The undo test also
 * registers a listener with the global g_MaskChangeDistributor and has to remove it before it
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SPointSet = CContour::SPointSet;

namespace {

CContour* Active(CMvShadingMask& m) { return m.GetData()->m_active; }

CPointPair* PairAt(SPointSet* s, u32 i) { return s->pairs.GetAt(i); }

// A pair keyed at the given times, x moving by 10 per key.
CPointPair* KeyedPair(double x, std::vector<double> times) {
  auto* p = new CPointPair(CMv2Vector(x, 0.0), times[0]);
  for (size_t i = 1; i < times.size(); ++i) {
    // SetKeys stores the pair's present values, so the value is written first. With x = 0 and
    // times 0, 4, 9 the inner x keys hold 0, 10 and 20.
    p->values[CPointPair::kInnerX] = x + 10.0 * double(i);
    p->SetKeys(times[i]);
  }
  // The last key's values are still in place here; evaluating at the first time puts the pair back
  // to x.
  p->Evaluate(times[0]);
  return p;
}

// Appends without sorting and leaves currentSet as it is, so add sets in rising order of start;
// SetTime is what makes a later one current.
SPointSet* AddSet(CContour* c, double start) {
  auto* s = new SPointSet;
  s->start = start;
  c->pointSets.AddTail(s);
  return s;
}

std::vector<double> KeyTimes(const CPointPair* p, u32 curve = CPointPair::kInnerX) {
  std::vector<double> t;
  for (u32 i = 0; i < p->curves[curve].GetKeyCount(); ++i) t.push_back(p->curves[curve].GetKeys()[i].time);
  return t;
}

struct CCount final : CMvTypedNotify {
  void Notify(CMvRunTimeTypeInfo* o) override {
    ++calls;
    last = o;
  }
  int calls = 0;
  CMvRunTimeTypeInfo* last = nullptr;
};

TEST(PointPair, NewPairDefaultsAndCurves) {
  CPointPair p(CMv2Vector(3.0, 4.0), 2.5);
  EXPECT_EQ(p.values[CPointPair::kInnerX], 3.0);
  EXPECT_EQ(p.values[CPointPair::kOuterY], 4.0);
  for (u32 i : {CPointPair::kInnerPrevX, CPointPair::kInnerNextY, CPointPair::kOuterPrevY, CPointPair::kOuterNextX})
    EXPECT_EQ(p.values[i], 0.0);
  EXPECT_EQ(p.values[CPointPair::kWeight], 0.5);
  EXPECT_EQ(p.values[CPointPair::kExponent], 1.0);
  EXPECT_FALSE(p.detached || p.spline || p.smooth);
  EXPECT_TRUE(p.keyedHere);
  for (u32 i = 0; i < CPointPair::kCurveCount; ++i) {
    const CMvAnimation& c = p.curves[i];
    ASSERT_EQ(c.GetKeyCount(), 1u) << i;
    EXPECT_EQ(c.GetKeys()[0].time, 2.5);
    const bool flag = i >= CPointPair::kNumericCount;
    EXPECT_EQ(c.GetKeys()[0].interpolateInto != 0, flag) << i;
    EXPECT_EQ(c.GetInterpolation(), flag ? CMvAnimation::kLinear : CMvAnimation::kKeepConst) << i;
    EXPECT_EQ(c.GetExtrapolation(), CMvAnimation::kHold);
    EXPECT_EQ(c.GetKeys()[0].value, flag ? 0.0 : p.values[i]) << i;
  }
}

TEST(PointPair, DeleteKeyKeepsTheLastKey) {
  CPointPair p(CMv2Vector(1.0, 1.0), 0.0);
  p.DeleteKey(0.0);
  EXPECT_EQ(p.curves[CPointPair::kInnerX].GetKeyCount(), 1u);
  CPointPair* q = KeyedPair(0.0, {0.0, 5.0});
  // The time is 5e-10 off the key, which still has to count as a match on every curve.
  q->DeleteKey(5.0 + 5e-10);
  for (const CMvAnimation& c : q->curves) EXPECT_EQ(c.GetKeyCount(), 1u);
  delete q;
}

TEST(ShadingMask, EmptinessKindsNamesAndCopies) {
  CMvShadingMask a(0), v(CMvShadingMask::kVignette);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_FALSE(v.IsEmpty());
  CMvString want;
  want.Format("*mask%u", a.GetUniqueId());
  EXPECT_EQ(a.GetName(), want);
  EXPECT_TRUE(a.IsKindOf(CMvShadingMask::ClassTypeId()));
  EXPECT_TRUE(a.IsKindOf(CMvUndoData::ClassTypeId()));
  Active(a)->currentSet->pairs.AddTail(new CPointPair(CMv2Vector(1, 2), 0.0));
  EXPECT_FALSE(a.IsEmpty());
  CMvShadingMask b(a);
  EXPECT_NE(b.GetName(), a.GetName());
  EXPECT_NE(b.GetData(), a.GetData());
  // Changing the copy's pair shows that pairs are duplicated and not shared: the first mask keeps
  // x = 1.
  PairAt(Active(b)->currentSet, 0)->values[CPointPair::kInnerX] = 99.0;
  EXPECT_EQ(PairAt(Active(a)->currentSet, 0)->values[CPointPair::kInnerX], 1.0);
  EXPECT_EQ(Active(b), b.GetData()->GetAt(0));
}

TEST(ShadingMask, UndoRecordKeepsStateAndEditNotifiesOnce) {
  CCount count;
  g_MaskChangeDistributor.AddListener(&count);
  for (int move = 0; move < 2; ++move) {
    CMvShadingMask m;
    Active(m)->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 5.0}));
    CMvUndoData* rec = m.GetUndoData();
    EXPECT_EQ(rec, m.GetData());
    count.calls = 0;
    if (move) m.MoveKeyframe(5.0, 7.0);
    else m.DeleteKeyframe(5.0);
    EXPECT_EQ(count.calls, 1);
    EXPECT_EQ(count.last, static_cast<CMvUndoData*>(&m));
    // The edit has to work on a copy of the data while a record is held, or the undo record would
    // change with it.
    EXPECT_NE(m.GetData(), rec);
    auto* old = static_cast<CMvShadingMask::CData*>(rec);
    EXPECT_EQ(KeyTimes(PairAt(old->GetAt(0)->currentSet, 0)), (std::vector<double>{0.0, 5.0}));
    const std::vector<double> want = move ? std::vector<double>{0.0, 7.0} : std::vector<double>{0.0};
    EXPECT_EQ(KeyTimes(PairAt(Active(m)->currentSet, 0)), want);
    m.RestoreUndoData(rec);
    EXPECT_EQ(m.GetData(), rec);
    // One reference belongs to the mask and one to the record taken above, which the next line
    // gives back.
    EXPECT_EQ(rec->GetReferenceCount(), 2u);
    rec->ReleaseReference();
  }
  g_MaskChangeDistributor.RemoveListener(&count);
}

TEST(ShadingMask, RestoreIgnoresOtherRecords) {
  CMvShadingMask a, b;
  // Compiles because a mask is itself undo data; the restore has to tell the two types apart at
  // run time and leave the data alone.
  CMvUndoData* foreign = &b;  // a mask, not mask data
  CMvShadingMask::CData* before = a.GetData();
  a.RestoreUndoData(foreign);
  EXPECT_EQ(a.GetData(), before);
}

TEST(Keyframes, WalkWithoutSelection) {
  CMvShadingMask m;
  SPointSet* s = Active(m)->currentSet;
  s->pairs.AddTail(KeyedPair(0.0, {0.0, 4.0, 9.0}));
  s->pairs.AddTail(KeyedPair(5.0, {0.0, 6.0}));
  u32 kind = 99;
  EXPECT_EQ(m.GetFirstKeyframeTime(&kind), 0.0);
  EXPECT_EQ(kind, 2u);
  std::vector<double> got;
  double t = 0.0;
  // Walks the union of both pairs' keys, each time once. The end is told by a result below t:
  // after 9 the call returns 8.
  for (;;) {
    double n = m.GetNextKeyframeTime(t, &kind);
    if (!(n > t)) {
      EXPECT_EQ(n, t - 1.0);
      break;
    }
    got.push_back(n);
    t = n;
  }
  EXPECT_EQ(got, (std::vector<double>{4.0, 6.0, 9.0}));
  EXPECT_TRUE(m.HasKeyframes());
}

TEST(Keyframes, KindsWithSelection) {
  CMvShadingMask m;
  CContour* c = Active(m);
  SPointSet* s = c->currentSet;
  CPointPair* selected = KeyedPair(0.0, {0.0, 4.0});
  CPointPair* other = KeyedPair(5.0, {0.0, 3.0, 4.0});
  other->SetKeys(8.0);
  s->pairs.AddTail(other);
  s->pairs.AddTail(selected);
  selected->outerSelected = true;
  s->hasSelection = 1;
  // Empty on purpose: the set's start alone has to be reported at 20, with kind 4.
  AddSet(c, 20.0);
  struct SCase {
    double t;
    double want;
    u32 kind;
  };
  // At 4.0 the selected pair's key wins over the unselected one's.
  const SCase cases[] = {{0.0, 3.0, 3}, {3.0, 4.0, 0}, {4.0, 8.0, 3}, {8.0, 20.0, 4}};
  // Kind 3 marks a key found only on the unselected pair (3 and 8), kind 0 one on the selected
  // pair (4).
  for (const SCase& k : cases) {
    u32 kind = 99;
    EXPECT_EQ(m.GetNextKeyframeTime(k.t, &kind), k.want) << k.t;
    EXPECT_EQ(kind, k.kind) << k.t;
  }
  u32 kind = 99;
  EXPECT_EQ(m.GetFirstKeyframeTime(&kind), 0.0);
  EXPECT_EQ(kind, 1u);  // SetKeys' first key at 0 is held (interpolateInto false)
}

TEST(Keyframes, DeletingSetStarts) {
  {  // the only set, no later keys: one empty set at 0
    CMvShadingMask m;
    CContour* c = Active(m);
    c->currentSet->start = 3.0;
    c->currentSet->pairs.AddTail(new CPointPair(CMv2Vector(1, 1), 3.0));
    m.DeleteKeyframe(3.0);
    ASSERT_EQ(c->pointSets.GetCount(), 1u);
    EXPECT_EQ(c->pointSets.GetHead()->start, 0.0);
    EXPECT_TRUE(c->pointSets.GetHead()->pairs.IsEmpty());
    EXPECT_EQ(c->currentSet, c->pointSets.GetHead());
  }
  {  // later keys: the start moves to the earliest of them
    CMvShadingMask m;
    CContour* c = Active(m);
    c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 7.0}));
    c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 5.0, 9.0}));
    // The earliest later key among the pairs is min(7, 5) = 5. The first pair has none there and
    // gets one; the second drops 0 and keeps 5 and 9.
    m.DeleteKeyframe(0.0);
    EXPECT_EQ(c->pointSets.GetHead()->start, 5.0);
    EXPECT_EQ(KeyTimes(PairAt(c->currentSet, 0)), (std::vector<double>{5.0, 7.0}));
    EXPECT_EQ(KeyTimes(PairAt(c->currentSet, 1)), (std::vector<double>{5.0, 9.0}));
    EXPECT_EQ(KeyTimes(PairAt(c->currentSet, 1), CPointPair::kSmooth), (std::vector<double>{5.0, 9.0}));
  }
  {  // a middle set goes; its neighbours of equal size join
    CMvShadingMask m;
    CContour* c = Active(m);
    c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0}));
    SPointSet* mid = AddSet(c, 10.0);
    mid->pairs.AddTail(KeyedPair(1.0, {10.0}));
    SPointSet* last = AddSet(c, 20.0);
    last->pairs.AddTail(KeyedPair(2.0, {20.0, 25.0}));
    // Sets 0 and 20 hold one pair each, so they become one: the last set's keys 20 and 25 follow
    // the first's 0. Only the list head is read afterwards.
    m.DeleteKeyframe(10.0);
    ASSERT_EQ(c->pointSets.GetCount(), 1u);
    EXPECT_EQ(KeyTimes(PairAt(c->pointSets.GetHead(), 0)), (std::vector<double>{0.0, 20.0, 25.0}));
  }
}

TEST(Keyframes, MoveClamps) {
  struct SCase {
    bool selected;
    double from, to, want;
  };
  // Sets start at 0 (pairs keyed 0, 2) and 10 (pairs keyed 10, 14); the
  // second set's start may go from 3 (last key 2 + 1) to 13 (next key 14 - 1).
  const SCase cases[] = {
      {false, 10.0, 1.0, 3.0}, {false, 10.0, 30.0, 13.0}, {false, 10.0, 12.0, 12.0},
      {true, 14.0, 5.0, 11.0}, {true, 2.0, 50.0, 9.0},
  };
  // Selected keys keep a distance of 1 from their neighbours: 14 to 5 stops at 10 + 1 = 11, and 2
  // to 50 stops before the next set's start, at 10 - 1 = 9.
  for (const SCase& k : cases) {
    CMvShadingMask m;
    CContour* c = Active(m);
    c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 2.0}));
    SPointSet* second = AddSet(c, 10.0);
    second->pairs.AddTail(KeyedPair(0.0, {10.0, 14.0}));
    SPointSet* target = k.from >= 10.0 ? second : c->pointSets.GetHead();
    if (k.selected) {
      PairAt(target, 0)->innerSelected = true;
      // SetTime makes the set in force at that time the selectionSet, so it has to run before the
      // flag is set on it.
      c->SetTime(k.from);
      c->selectionSet->hasSelection = 1;
    }
    m.MoveKeyframe(k.from, k.to);
    if (!k.selected) {
      EXPECT_EQ(second->start, k.want) << k.from << "->" << k.to;
      EXPECT_EQ(KeyTimes(PairAt(second, 0))[0], k.want);
    } else {
      std::vector<double> t = KeyTimes(PairAt(target, 0));
      EXPECT_NE(std::find(t.begin(), t.end(), k.want), t.end()) << k.from << "->" << k.to;
    }
  }
}

TEST(Keyframes, OffsetTimeSkipsStaticPairsAndSetStarts) {
  CMvShadingMask m;
  CContour* c = Active(m);
  c->currentSet->pairs.AddTail(new CPointPair(CMv2Vector(0, 0), 0.0));
  c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 5.0}));
  SPointSet* s2 = AddSet(c, 10.0);
  s2->pairs.AddTail(KeyedPair(0.0, {10.0}));
  // Having one key does not make a pair static: the one keyed only at 0 stays, while the one keyed
  // only at 10 moves to 13. The set start stays at 10 even so.
  m.OffsetTime(3.0, true, false);
  EXPECT_EQ(KeyTimes(PairAt(c->currentSet, 0)), (std::vector<double>{0.0}));
  EXPECT_EQ(KeyTimes(PairAt(c->currentSet, 1)), (std::vector<double>{3.0, 8.0}));
  EXPECT_EQ(KeyTimes(PairAt(s2, 0)), (std::vector<double>{13.0}));
  EXPECT_EQ(s2->start, 10.0);
}

TEST(Keyframes, WithoutActiveContour) {
  CMvShadingMask m;
  Active(m)->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 5.0}));
  struct COwner final : IMvKeyframeOwner {
    void OnKeyframesChanged() override {}
  } owner;
  m.SetOwner(&owner);
  m.SetActiveContour(7);
  EXPECT_EQ(Active(m), nullptr);
  u32 kind = 42;
  // Without an active contour the queries still answer: DBL_MAX for the first time and t - 1 = 1
  // for the next, with kind left at 42.
  EXPECT_EQ(m.GetFirstKeyframeTime(&kind), DBL_MAX);
  EXPECT_EQ(m.GetNextKeyframeTime(2.0, &kind), 1.0);
  EXPECT_EQ(kind, 42u);
  // Both edits have to do nothing now, though contour 0 still has a key at 5.
  m.DeleteKeyframe(5.0);
  m.MoveKeyframe(5.0, 6.0);
  EXPECT_EQ(KeyTimes(PairAt(m.GetData()->GetAt(0)->currentSet, 0)), (std::vector<double>{0.0, 5.0}));
  EXPECT_EQ(m.GetOwner(), &owner);
}

TEST(ShadingMask, SetTimeChoosesTheSetInForce) {
  CMvShadingMask m;
  CContour* c = Active(m);
  c->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0, 4.0}));
  SPointSet* s2 = AddSet(c, 10.0);
  s2->pairs.AddTail(KeyedPair(100.0, {10.0}));
  // Time 2 is halfway from key 0 (x 0) to key 4 (x 10), which gives 5 and no key at this time.
  m.SetTime(2.0);
  EXPECT_EQ(c->currentSet, c->pointSets.GetHead());
  EXPECT_DOUBLE_EQ(PairAt(c->currentSet, 0)->values[CPointPair::kInnerX], 5.0);
  EXPECT_FALSE(PairAt(c->currentSet, 0)->keyedHere);
  m.SetTime(10.0);
  EXPECT_EQ(c->currentSet, s2);
  EXPECT_EQ(c->selectionSet, s2);
  EXPECT_TRUE(PairAt(s2, 0)->keyedHere);
  EXPECT_EQ(c->GetPointSetEndTime(), DBL_MAX);
}

TEST(ShadingMask, MemoryGrowsByKeys) {
  CMvShadingMask m;
  Active(m)->currentSet->pairs.AddTail(KeyedPair(0.0, {0.0}));
  const u32 before = m.GetMemorySize();
  PairAt(Active(m)->currentSet, 0)->SetKeys(3.0);
  // SetKeys adds one key per curve, so the growth expected is 17 * 64 = 1088 bytes.
  EXPECT_EQ(m.GetMemorySize(), before + 17u * 64u);
  EXPECT_GE(before, 8u * 128u + sizeof(CMvShadingMask));
}

TEST(ShadingMask, ClearKeepsKindAndTellsTheOwner) {
  struct COwner final : IMvKeyframeOwner {
    void OnKeyframesChanged() override { ++calls; }
    int calls = 0;
  } owner;
  CMvShadingMask m(CMvShadingMask::kCircle);
  m.SetOwner(&owner);
  m.Clear();
  EXPECT_EQ(m.GetKind(), u32(CMvShadingMask::kCircle));
  EXPECT_EQ(owner.calls, 1);
  // Active is read again after Clear, and the contour found there has to know the owner too.
  EXPECT_EQ(Active(m)->owner, &owner);
}

}  // namespace
