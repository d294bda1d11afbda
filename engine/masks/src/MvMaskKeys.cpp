// Contour shape keys: new point sets at the current time, keying the chosen
// points, and copying one keyframe's values to another time.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SPointSet = CContour::SPointSet;

// Tolerance for comparing key and set times, so a time that differs through rounding alone still
// finds its key.
constexpr double kEps = 1e-9;

CPointPair* Pair(CMvListNode* n) { return CMvList<CPointPair>::ItemOf(n); }
SPointSet* Set(CMvListNode* n) { return CMvList<SPointSet>::ItemOf(n); }

// Index of the inner-x key within 1e-9 of t, or kNoKey.
u32 KeyAt(const CPointPair& p, double t) {
  const CMvAnimation& x = p.curves[CPointPair::kInnerX];
  const u32 k = x.FindKey(t, 0);
  if (k == CMvAnimation::kNoKey || k >= x.GetKeyCount() || std::fabs(x.GetKeys()[k].time - t) > kEps)
    return CMvAnimation::kNoKey;
  return k;
}

// The last set starting at or before t.
SPointSet* LastStartingBy(const CMvList<SPointSet>& sets, double t) {
  // The walk keeps the last match in list order, not the largest start, so it relies on the sets
  // being ordered by start. With starts 0, 10 and 20, t = 15 gives the set at 10; a t before the
  // first start gives null.
  SPointSet* found = nullptr;
  for (CMvListNode* n = sets.GetHeadPosition(); n; n = n->next)
    if (Set(n)->start <= t + kEps) found = Set(n);
  return found;
}

}  // namespace

// The output flag is written only when a key is found, so callers set it to false beforehand.
bool CPointPair::HasKeyAt(double t, bool* interpolateInto) const {
  const u32 k = KeyAt(*this, t);
  if (k == CMvAnimation::kNoKey) return false;
  if (interpolateInto) *interpolateInto = curves[kInnerX].GetKeys()[k].interpolateInto != 0;
  return true;
}

// The index found on the inner-x curve is used for the other curves too, which works because a
// pair's curves are keyed together; a curve with fewer keys is skipped.
void CPointPair::SetKeysInterpolateInto(double t, bool value) {
  const u32 k = KeyAt(*this, t);
  if (k == CMvAnimation::kNoKey) return;
  for (u32 i = 0; i < kNumericCount; ++i)
    if (k < curves[i].GetKeyCount()) curves[i].SetKeyInterpolateInto(k, value);
}

void CPointPair::CopyKeysAt(const CPointPair& source, double from, double to, bool interpolateInto) {
  const u32 k = KeyAt(source, from);
  if (k == CMvAnimation::kNoKey) return;
  for (u32 i = 0; i < kCurveCount; ++i) {
    if (k >= source.curves[i].GetKeyCount()) continue;
    const CMvAnimation::SKey& key = source.curves[i].GetKeys()[k];
    // The flags are ORed: a copy can gain interpolateInto through the argument, but passing false
    // does not clear a flag the source key has.
    curves[i].SetKey(key.value, to, key.interpolateInto || interpolateInto);
  }
}

// The three pointers into the set are cleared before it is deleted, so none is left dangling.
// currentSet may be null afterwards, and callers then choose a new one.
void CContour::RemovePointSet(CMvListNode* node) {
  SPointSet* s = Set(node);
  if (activePair)
    for (CMvListNode* n = s->pairs.GetHeadPosition(); n; n = n->next)
      if (Pair(n) == activePair) activePair = nullptr;
  if (currentSet == s) currentSet = nullptr;
  if (selectionSet == s) selectionSet = nullptr;
  pointSets.RemoveNode(node);
  delete s;
}

// Puts an empty set at the current time and makes it current, for the caller to fill before
// EndShapeKey. With a set from 0 keyed up to 20 and t = 10, the list becomes the old set trimmed
// to 9, the empty set at 10 and a copy starting at 11.
void CContour::BeginShapeKey(bool* interpolateInto) {
  const double t = currentTime;
  *interpolateInto = false;
  CMvListNode* cur = pointSets.FindNode(currentSet);
  if (!cur) return;
  bool later = false;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    const CPointPair& p = *Pair(n);
    if (p.GetLastKeyTime() > t + kEps) later = true;
    bool flag = false;
    // Trimming below drops the keys at t, so their flag is handed to the caller, who passes it to
    // EndShapeKey to be put back.
    if (p.HasKeyAt(t, &flag)) *interpolateInto = *interpolateInto || flag;
  }
  // The old animation goes on from t + 1 in a copy.
  if (later) {
    auto* copy = new SPointSet;
    copy->start = t + 1.0;
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
      auto* p = new CPointPair(*Pair(n));
      // A pair whose keys all end before t + 1 gets one there first; otherwise the removal on the
      // next line would leave it without keys.
      if (p->GetLastKeyTime() < t + 1.0) p->SetKeys(t + 1.0);
      p->RemoveKeysBefore(t + 1.0);
      p->innerSelected = p->outerSelected = false;
      copy->pairs.AddTail(p);
    }
    pointSets.InsertAfter(cur, copy);
  }
  auto* fresh = new SPointSet;
  fresh->start = t;
  // Inserted after cur once the copy is already there, so the new set lands between the two and
  // the list stays in time order.
  pointSets.InsertAfter(cur, fresh);
  if (currentSet->start < t - kEps) {
    // The old shape holds until t - 1.
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
      CPointPair& p = *Pair(n);
      if (p.GetFirstKeyTime(nullptr) > t - 1.0) p.SetKeys(t - 1.0);
      p.RemoveKeysAfter(t - 1.0);
    }
  } else {
    // A set that starts at t has no earlier part to keep; its later keys already live in the copy.
    RemovePointSet(cur);
  }
  SetCurrentSet(fresh);
}

// Joins the filled set with its neighbours when the pair counts agree, matching pairs by list
// position. Sets at 0, 10 and 11 with four pairs each end as one set from 0 holding all the keys;
// with a different count they stay separate. An empty set is not joined.
void CContour::EndShapeKey(bool interpolateInto) {
  CMvListNode* cur = pointSets.FindNode(currentSet);
  if (cur && !currentSet->pairs.IsEmpty()) {
    const u32 count = currentSet->pairs.GetCount();
    if (cur->next && Set(cur->next)->pairs.GetCount() == count) {
      SPointSet* following = Set(cur->next);
      for (CMvListNode *a = currentSet->pairs.GetHeadPosition(), *b = following->pairs.GetHeadPosition(); a && b;
           a = a->next, b = b->next)
        Pair(a)->AddKeysFrom(*Pair(b));
      // The following set is absorbed first, so that joining the preceding one afterwards carries
      // its keys along as well.
      RemovePointSet(cur->next);
      SetCurrentSet(Set(cur));
    }
    if (cur->prev && Set(cur->prev)->pairs.GetCount() == count) {
      SPointSet* preceding = Set(cur->prev);
      for (CMvListNode *a = preceding->pairs.GetHeadPosition(), *b = currentSet->pairs.GetHeadPosition(); a && b;
           a = a->next, b = b->next)
        Pair(a)->AddKeysFrom(*Pair(b));
      RemovePointSet(cur);
      SetCurrentSet(preceding);
    }
  }
  Reevaluate();
  if (!currentSet) SetCurrentSet(SetInForce(currentTime));
  if (selectionSet)
    for (CMvListNode* n = selectionSet->pairs.GetHeadPosition(); n; n = n->next)
      Pair(n)->SetKeysInterpolateInto(currentTime, interpolateInto);
  UpdateWidgetPosition(false);
  NotifyOwner();
}

void CContour::NewShapeKeyFromContour(const CContour& other) {
  // The copies are made before BeginShapeKey, since other may be this contour, whose keys that
  // call trims and whose current set it replaces.
  std::vector<CPointPair*> copies;
  if (other.currentSet)
    for (CMvListNode* n = other.currentSet->pairs.GetHeadPosition(); n; n = n->next) {
      auto* p = new CPointPair(*Pair(n));
      // Evaluate has to come before ClearKeys: the shape at the current time is worked out from
      // the keys and then becomes the only key.
      p->Evaluate(currentTime);
      p->ClearKeys();
      p->SetKeys(currentTime);
      copies.push_back(p);
    }
  bool interpolateInto = false;
  BeginShapeKey(&interpolateInto);
  for (CPointPair* p : copies) currentSet->pairs.AddTail(p);
  outlineValid = false;
  EndShapeKey(interpolateInto);
}

void CContour::NewShapeKeyWithPreset(u32 kind, const double size[2]) {
  bool interpolateInto = false;
  BeginShapeKey(&interpolateInto);
  BuildParametricShape(kind, size, 50, 0, 50);
  // The points need their keys before EndShapeKey, because joining sets passes on keys and deletes
  // the set they came from.
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) Pair(n)->SetKeys(currentTime);
  EndShapeKey(interpolateInto);
}

// Adds keys if none of the chosen points has one at this time; otherwise it toggles
// interpolateInto on the existing keys. If two points have keys flagged true and false and a third
// has none, the first two become false and the third stays unkeyed; the next call turns both true.
void CContour::KeyPointsAtCurrentTime(bool selectedOnly) {
  const double t = currentTime;
  if (!selectionSet || std::fabs(t - selectionSet->start) <= kEps) return;
  if (!currentSet || currentSet->pairs.IsEmpty()) {
    const double none[2] = {0, 0};
    NewShapeKeyWithPreset(0, none);
    return;
  }
  std::vector<CPointPair*> chosen;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next)
    if (!selectedOnly || Pair(n)->IsSelected()) chosen.push_back(Pair(n));
  bool anyKey = false, anyInterpolated = false;
  for (CPointPair* p : chosen) {
    bool flag = false;
    if (p->HasKeyAt(t, &flag)) {
      anyKey = true;
      anyInterpolated = anyInterpolated || flag;
    }
  }
  for (CPointPair* p : chosen) {
    if (anyKey) p->SetKeysInterpolateInto(t, !anyInterpolated);
    else p->SetKeys(t);
  }
  // The set is found by its start, so the start moves back to cover a key placed before it.
  if (t < currentSet->start) currentSet->start = t;
  NotifyOwner();
}

void CContour::CopyKeyframe(double from, double to, bool interpolateInto) {
  SPointSet* source = LastStartingBy(pointSets, from);
  SPointSet* target = LastStartingBy(pointSets, to);
  // Pairs are matched by position, so sets with different point counts are left alone. Both times
  // may fall in the same set.
  if (!source || !target || source->pairs.GetCount() != target->pairs.GetCount()) return;
  for (CMvListNode *a = target->pairs.GetHeadPosition(), *b = source->pairs.GetHeadPosition(); a && b;
       a = a->next, b = b->next)
    Pair(a)->CopyKeysAt(*Pair(b), from, to, interpolateInto);
}

}  // namespace Tinctor

#include "tinctor/foundation/MvCompactArray.h"

namespace Tinctor {

void CMvShadingMask::CContour::SimplifyKeys(double from, double to, double tolerance) {
  SPointSet* s = nullptr;
  for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next)
    if (CMvList<SPointSet>::ItemOf(n)->start <= to + kEps) s = CMvList<SPointSet>::ItemOf(n);
  // The set in force at the end must also cover the beginning; a range that spans two sets changes
  // nothing.
  if (!s || s->start > from + kEps) return;
  const u32 count = s->pairs.GetCount();
  CMvCompactArray<CMvAnimation> curves(6 * (count ? count : 1), 6 * (count ? count : 1));
  u32 keys = UINT32_MAX;
  for (CMvListNode* n = s->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair& p = *CMvList<CPointPair>::ItemOf(n);
    for (u32 i = CPointPair::kInnerX; i <= CPointPair::kInnerNextY; ++i) {
      curves.Add(&p.curves[i]);
      // The smallest key count over the curves, so every index below it is valid in each of them.
      keys = std::min(keys, p.curves[i].GetKeyCount());
    }
  }
  // Without pairs, keys is still UINT32_MAX, so the empty case must leave before errors is sized
  // by it.
  if (curves.IsEmpty() || keys == 0) return;
  std::vector<const CMvAnimation*> list;
  for (u32 i = 0; i < curves.GetCount(); ++i) list.push_back(curves.GetAt(i));
  std::vector<double> errors(keys, DBL_MAX);
  CMvAnimation::Simplify(errors.data(), list.data(), u32(list.size()), tolerance, true);
  // A key goes from every curve of its pair, so all curves keep the same key times.
  for (u32 k = keys; k-- > 0;) {
    // An entry still at DBL_MAX means the key stays. Indices run downwards so that a removal does
    // not shift those still to come: after removing key 4, key 2 is still key 2.
    if (!(errors[k] < DBL_MAX)) continue;
    for (CMvListNode* n = s->pairs.GetHeadPosition(); n; n = n->next) {
      CPointPair& p = *CMvList<CPointPair>::ItemOf(n);
      for (CMvAnimation& c : p.curves)
        if (k < c.GetKeyCount()) c.RemoveKey(k);
    }
  }
  if (s == currentSet) Reevaluate();
  outlineValid = false;
  NotifyOwner();
}

}  // namespace Tinctor
