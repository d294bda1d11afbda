/*
 * Keeps the editable state of a mask whose shape can change over time. A mask holds a
 * reference-counted CData that undo records may share; the data owns contours, a contour owns
 * point sets ordered by start time, and a set owns pairs made of animation curves. Setting a time
 * picks the set in force and evaluates its curves into plain values, which drawing and editing
 * state is built on. Keyframe edits first make the data unique, then change the active contour,
 * then notify. Within a pair the inner-x curve supplies the key index used on all curves, so their
 * key times must agree.
 */
#include "tinctor/masks/MvShadingMask.h"

#include <cmath>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvTypedNotify.h"

namespace Tinctor {

namespace {

constexpr double kEps = 1e-9;

// The walk reads n->next after f returns, so f must not unlink the node it is called for. Loops
// that do unlink, as in RemoveAnimation, fetch the next node beforehand.
template <class T, class F>
void ForEach(const CMvList<T>& list, F f) {
  for (CMvListNode* n = list.GetHeadPosition(); n; n = n->next) f(CMvList<T>::ItemOf(n));
}

}  // namespace

// ---- point pair ----

using CPointPair = CMvShadingMask::CContour::CPointPair;
using SPointSet = CMvShadingMask::CContour::SPointSet;
using CContour = CMvShadingMask::CContour;

// Inner and outer position both start at p with zero tangents. Each curve gets exactly one key at
// the given time, which gives the pair the common key times that the other methods count on.
CPointPair::CPointPair(const CMv2Vector& p, double time) {
  for (double& v : values) v = 0.0;
  values[kInnerX] = values[kOuterX] = p.x;
  values[kInnerY] = values[kOuterY] = p.y;
  values[kWeight] = 0.5;
  values[kExponent] = 1.0;
  for (u32 i = 0; i < kCurveCount; ++i) {
    CMvAnimation& c = curves[i];
    c = CMvAnimation(CMvAnimation::kFiniteDiff, CMvAnimation::kHold);
    // Curves from kNumericCount on are the on/off properties. They have no number in values to
    // start from, so their key is 0, and they are interpolated where the numeric ones begin as
    // hold keys.
    const bool flag = i >= kNumericCount;
    c.SetKey(flag ? 0.0 : values[i], time, flag);
    c.SetInterpolation(flag ? CMvAnimation::kLinear : CMvAnimation::kKeepConst);
  }
}

CPointPair::CPointPair(const CPointPair& o)
    : detached(o.detached), spline(o.spline), smooth(o.smooth), innerSelected(o.innerSelected),
      outerSelected(o.outerSelected), outlineLink(nullptr), keyedHere(o.keyedHere) {
  for (u32 i = 0; i < kCurveCount; ++i) curves[i] = o.curves[i];
  for (u32 i = 0; i < kNumericCount; ++i) values[i] = o.values[i];
}

void CPointPair::Evaluate(double t) {
  for (u32 i = 0; i < kNumericCount; ++i) values[i] = curves[i].Evaluate(t);
  // Interpolation between keys can overshoot them, so weight and exponent are held to 0..1: 1.08
  // becomes 1. The fmax also turns a NaN into 0.
  for (u32 i : {kWeight, kExponent}) values[i] = std::fmin(1.0, std::fmax(0.0, values[i]));
  // Halfway between a key of 0 and a key of 1 the curve gives 0.5, which already turns detached
  // and spline on. smooth needs practically the full 1, so it stays off until the later key is
  // reached.
  detached = curves[kDetached].Evaluate(t) > kEps;
  spline = curves[kSpline].Evaluate(t) > kEps;
  smooth = curves[kSmooth].Evaluate(t) > 0.999999999;
  // An attached outer point follows the inner one. This copies position and both tangents in one
  // go, and so depends on the six inner and the six outer values lying in the same order. The
  // outer curves keep their own keys.
  if (!detached)
    for (u32 i = 0; i < 6; ++i) values[kOuterX + i] = values[kInnerX + i];
  const CMvAnimation& x = curves[kInnerX];
  const u32 k = x.FindKey(t, 0);
  keyedHere = k != CMvAnimation::kNoKey && std::fabs(x.GetKeys()[k].time - t) <= kEps;
}

// Writes the pair's present values as a key at t on every curve, so a caller wanting the shape of
// another time must call Evaluate first. An existing key keeps its interpolation flag, which has
// to be read before the loop overwrites it; a new key is interpolated into.
void CPointPair::SetKeys(double t) {
  bool flag = true;
  const CMvAnimation& x = curves[kInnerX];
  const u32 k = x.FindKey(t, 0);
  if (k != CMvAnimation::kNoKey && std::fabs(x.GetKeys()[k].time - t) <= kEps)
    flag = x.GetKeys()[k].interpolateInto != 0;
  for (u32 i = 0; i < kNumericCount; ++i) curves[i].SetKey(values[i], t, flag);
  curves[kDetached].SetKey(detached ? 1.0 : 0.0, t, true);
  curves[kSpline].SetKey(spline ? 1.0 : 0.0, t, true);
  curves[kSmooth].SetKey(smooth ? 1.0 : 0.0, t, true);
  keyedHere = true;
}

void CPointPair::ClearKeys() {
  for (CMvAnimation& c : curves) c.RemoveAllKeys();
  keyedHere = false;
}

// The last key is never removed, so a pair that has keys keeps at least one. The index is found
// once before the loop, because removing it from the inner-x curve would otherwise change the
// search for the rest.
void CPointPair::DeleteKey(double t) {
  const CMvAnimation& x = curves[kInnerX];
  if (x.GetKeyCount() < 2) return;
  const u32 k = x.FindKey(t, 0);
  if (std::fabs(x.GetKeys()[k].time - t) > kEps) return;
  for (CMvAnimation& c : curves)
    if (k < c.GetKeyCount()) c.RemoveKey(k);
}

// Does nothing unless a key lies at from. The new time is taken as given; CContour::MoveKeyframe
// limits it before calling.
void CPointPair::MoveKey(double from, double to) {
  const CMvAnimation& x = curves[kInnerX];
  const u32 k = x.FindKey(from, 0);
  if (k == CMvAnimation::kNoKey || std::fabs(x.GetKeys()[k].time - from) > kEps) return;
  for (CMvAnimation& c : curves)
    if (k < c.GetKeyCount()) c.MoveKey(k, to);
}

void CPointPair::RemoveKeysAfter(double t) {
  for (CMvAnimation& c : curves) c.RemoveKeysAfter(t);
}

void CPointPair::RemoveKeysBefore(double t) {
  for (CMvAnimation& c : curves) c.RemoveKeysBefore(t);
}

void CPointPair::AddKeysFrom(const CPointPair& o) {
  for (u32 i = 0; i < kCurveCount; ++i) curves[i].AddKeysFrom(o.curves[i]);
}

// Rebuilds each other curve with exactly the key times of inner x. With inner x keyed at 0 and 10
// and a weight keyed at 0 and 5, the weight keeps its key at 0, gets an interpolated one at 10 and
// loses the one at 5. If inner x has no keys, all curves end up empty.
void CPointPair::AlignKeysToInnerX() {
  const CMvAnimation& x = curves[kInnerX];
  const u32 n = x.GetKeyCount();
  for (u32 i = 1; i < kCurveCount; ++i) {
    CMvAnimation& c = curves[i];
    // A copy, so that the curve's settings carry over while c still has its old keys for Evaluate
    // to read.
    CMvAnimation aligned(c);
    aligned.RemoveAllKeys();
    for (u32 k = 0; k < n; ++k) {
      const CMvAnimation::SKey& key = x.GetKeys()[k];
      // The curve's own key at this time keeps its value and flag.
      const u32 own = c.FindKey(key.time, 0);
      if (own != CMvAnimation::kNoKey && std::fabs(c.GetKeys()[own].time - key.time) <= kEps)
        aligned.SetKey(c.GetKeys()[own].value, key.time, c.GetKeys()[own].interpolateInto != 0);
      else
        aligned.SetKey(c.GetKeyCount() ? c.Evaluate(key.time) : (i >= kNumericCount ? 0.0 : values[i]),
                       key.time, key.interpolateInto != 0);
    }
    c = aligned;
  }
}

// kind becomes 0 for a key that is interpolated into and 1 for a hold key; the contour's searches
// prefer the lower kind at equal times. Without keys the result is DBL_MAX and kind is left alone.
double CPointPair::GetFirstKeyTime(u32* kind) const {
  const CMvAnimation& x = curves[kInnerX];
  if (!x.GetKeyCount()) return DBL_MAX;
  if (kind) *kind = x.GetKeys()[0].interpolateInto ? 0 : 1;
  return x.GetKeys()[0].time;
}

// Reports no further key by a time before t, so for t = 5 the answer is 4 and callers test for a
// result above t. Adding kEps keeps a key at t itself from being found again.
double CPointPair::GetNextKeyTime(double t, u32* kind) const {
  const CMvAnimation& x = curves[kInnerX];
  const u32 k = CMvAnimation::SearchKeys(x.GetKeys(), x.GetKeyCount(), t + kEps, 2);
  if (k == CMvAnimation::kNoKey || k >= x.GetKeyCount()) return t - 1.0;
  if (kind) *kind = x.GetKeys()[k].interpolateInto ? 0 : 1;
  return x.GetKeys()[k].time;
}

double CPointPair::GetLastKeyTime() const {
  const CMvAnimation& x = curves[kInnerX];
  return x.GetKeyCount() ? x.GetKeys()[x.GetKeyCount() - 1].time : -DBL_MAX;
}

// A single key at time 0 counts as static, but a single key at 12 does not. OffsetTime and
// RemapTimes use this to leave unanimated pairs where they are.
bool CPointPair::IsStatic() const {
  const CMvAnimation& x = curves[kInnerX];
  return x.GetKeyCount() == 0 || (x.GetKeyCount() == 1 && std::fabs(x.GetKeys()[0].time) <= kEps);
}

// ---- point set ----

SPointSet::SPointSet(const SPointSet& o) : start(o.start), hasSelection(o.hasSelection) {
  ForEach(o.pairs, [&](CPointPair* p) { pairs.AddTail(new CPointPair(*p)); });
  ForEach(o.widgetPositions,
          [&](CContour::SWidgetPosition* w) { widgetPositions.AddTail(new CContour::SWidgetPosition(*w)); });
}

void SPointSet::DeletePairs() {
  ForEach(pairs, [](CPointPair* p) { delete p; });
  pairs.Clear();
}

SPointSet::~SPointSet() {
  DeletePairs();
  ForEach(widgetPositions, [](CContour::SWidgetPosition* w) { delete w; });
  widgetPositions.Clear();
}

// ---- contour ----

CContour::CContour() {
  // A contour always has at least one set, even with no points. CreateFromXML takes the head and
  // tail without a check, and DeleteKeyframe puts an empty set back when it removes the last.
  SPointSet* s = new SPointSet;
  pointSets.AddTail(s);
  SetCurrentSet(s);
  widget = new CWidget(this);
}

CContour::CContour(const CContour& o)
    : currentTime(o.currentTime), positive(o.positive), activeInner(o.activeInner), activeNext(o.activeNext) {
  for (CMvListNode* n = o.pointSets.GetHeadPosition(); n; n = n->next) {
    const SPointSet* src = CMvList<SPointSet>::ItemOf(n);
    SPointSet* s = new SPointSet(*src);
    pointSets.AddTail(s);
    if (src == o.currentSet) SetCurrentSet(s);
    // currentSet and activePair point into the source, so they are translated to the copies. The
    // copied set keeps the order of its pairs, so walking both lists in step finds the
    // counterpart.
    if (o.activePair) {
      CMvListNode* a = src->pairs.GetHeadPosition();
      for (CMvListNode* b = s->pairs.GetHeadPosition(); a && b; a = a->next, b = b->next)
        if (CMvList<CPointPair>::ItemOf(a) == o.activePair) activePair = CMvList<CPointPair>::ItemOf(b);
    }
  }
  if (!currentSet) SetCurrentSet(pointSets.GetHead());
  widget = new CWidget(*o.widget, this);
  UpdateWidgetPosition(false);
}

CContour::~CContour() {
  ReleaseCaches();
  delete widget;
  ForEach(pointSets, [](SPointSet* s) { delete s; });
  pointSets.Clear();
}

// Gives the last set starting at or before t, and the first set for times before it. With starts
// 0, 10 and 25, t = 12 gives the set at 10 and t = -3 the set at 0. The early break needs the sets
// in rising order.
SPointSet* CContour::SetInForce(double t) const {
  SPointSet* in = pointSets.GetHead();
  for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next) {
    SPointSet* s = CMvList<SPointSet>::ItemOf(n);
    if (s->start <= t) in = s;
    else break;
  }
  return in;
}

void CContour::SetTime(double t) {
  // An unchanged time returns at once, so after changing keys a plain SetTime would leave old
  // values behind; Reevaluate exists for that.
  if (std::fabs(t - currentTime) <= kEps) return;
  currentTime = t;
  SPointSet* s = SetInForce(t);
  if (s && s != currentSet) {
    SetCurrentSet(s);
    UpdateWidgetPosition(false);
  }
  if (currentSet) ForEach(currentSet->pairs, [&](CPointPair* p) { p->Evaluate(t); });
  outlineValid = false;
}

void CContour::Reevaluate() {
  const double t = currentTime;
  // A time that differs from t gets past the early return in SetTime, which then restores
  // currentTime itself.
  currentTime = DBL_MAX;
  SetTime(t);
}

void CContour::NotifyOwner() {
  if (owner) owner->OnKeyframesChanged();
}

bool CContour::IsEmpty() const {
  return pointSets.GetCount() == 1 && pointSets.GetHead()->pairs.IsEmpty();
}

double CContour::GetPointSetEndTime() const {
  CMvListNode* n = pointSets.FindNode(currentSet);
  return n && n->next ? CMvList<SPointSet>::ItemOf(n->next)->start : DBL_MAX;
}

// Each set remembers up to five widget placements, one per selection pattern, the latest in front.
// Besides moving the widget this refreshes hasSelection, which the keyframe methods use to choose
// between whole sets and selected pairs, so it has to run after a selection change.
void CContour::UpdateWidgetPosition(bool reset) {
  SPointSet* s = selectionSet;
  if (!s) return;
  s->hasSelection = 0;
  if (s->pairs.IsEmpty()) return;
  CMvListNode* recent = s->widgetPositions.GetHeadPosition();
  // The front entry belongs to the pattern the widget served until now. Its placement is saved
  // before the lookup below can bring another entry to the front.
  if (recent) {
    SWidgetPosition* w = CMvList<SWidgetPosition>::ItemOf(recent);
    w->x = widget->centre[0];
    w->y = widget->centre[1];
    w->angle = widget->angle;
  }
  const u32 n = s->pairs.GetCount();
  CMvHugeInteger bits;
  // The extra top bit encodes the number of pairs, so that patterns of different sizes never
  // match. For three pairs with only the outer point of the second selected, bits 6 and 3 are set.
  bits.SetBit(2 * n);
  double ax = 0, ay = 0, sx = 0, sy = 0;
  u32 na = 0, ns = 0, i = 0;
  ForEach(s->pairs, [&](CPointPair* p) {
    ax += p->values[CPointPair::kInnerX];
    ay += p->values[CPointPair::kInnerY];
    ++na;
    if (p->detached) {
      ax += p->values[CPointPair::kOuterX];
      ay += p->values[CPointPair::kOuterY];
      ++na;
    }
    if (p->innerSelected) {
      bits.SetBit(2 * i);
      sx += p->values[CPointPair::kInnerX];
      sy += p->values[CPointPair::kInnerY];
      ++ns;
      s->hasSelection = 1;
    }
    if (p->outerSelected) {
      bits.SetBit(2 * i + 1);
      s->hasSelection = 1;
      if (p->detached) {
        sx += p->values[CPointPair::kOuterX];
        sy += p->values[CPointPair::kOuterY];
        ++ns;
      }
    }
    ++i;
  });
  double rc[2] = {ax / na, ay / na};
  // One selected point is not enough to centre on; the average of all points is used then. There
  // is at least one pair here, so na is not zero.
  if (ns >= 2) {
    rc[0] = sx / ns;
    rc[1] = sy / ns;
  }
  for (CMvListNode* m = s->widgetPositions.GetHeadPosition(); m; m = m->next) {
    SWidgetPosition* w = CMvList<SWidgetPosition>::ItemOf(m);
    if (w->selection != bits) continue;
    s->widgetPositions.MoveToFront(m);
    if (reset) {
      w->angle = 0.0;
      w->x = rc[0];
      w->y = rc[1];
    }
    const double c[2] = {w->x, w->y};
    widget->SetPosition(c, w->angle);
    return;
  }
  SWidgetPosition* w = new SWidgetPosition;
  w->selection = bits;
  // A new pattern leaves the widget where it stands. It goes to the computed centre only on reset
  // or when the set has no earlier placement.
  if (reset || !recent) {
    w->x = rc[0];
    w->y = rc[1];
    w->angle = 0.0;
  } else {
    w->x = widget->centre[0];
    w->y = widget->centre[1];
    w->angle = widget->angle;
  }
  s->widgetPositions.AddHead(w);
  while (s->widgetPositions.GetCount() > 5) delete s->widgetPositions.RemoveTail();
  const double c[2] = {w->x, w->y};
  widget->SetPosition(c, w->angle);
}

double CContour::GetFirstKeyframeTime(bool selected, u32* kind) const {
  SPointSet* first = pointSets.GetHead();
  if (!first) return DBL_MAX;
  if (!selected) {
    if (kind) *kind = kSetStart;
    return first->start;
  }
  double best = DBL_MAX;
  u32 bestKind = 0;
  bool found = false;
  ForEach(first->pairs, [&](CPointPair* p) {
    if (!p->IsSelected()) return;
    u32 k = 0;
    const double t = p->GetFirstKeyTime(&k);
    if (t == DBL_MAX) return;
    if (!found || t < best || (t == best && k < bestKind)) {
      best = t;
      bestKind = k;
      found = true;
    }
  });
  // A selected key counts only if it lies at or before the start of the set. With a set at 0 and
  // the first selected key at 4, the answer is 0 with kSetStartWithSelection.
  if (found && best <= first->start + kEps) {
    if (kind) *kind = bestKind;
    return best;
  }
  if (kind) *kind = kSetStartWithSelection;
  return first->start;
}

double CContour::GetNextKeyframeTime(double t, bool selected, u32* kind) const {
  SPointSet* s = SetInForce(t);
  if (!s) return t - 1.0;
  double best = 0.0;
  u32 bestKind = 0;
  bool found = false;
  ForEach(s->pairs, [&](CPointPair* p) {
    u32 k = 0;
    const double n = p->GetNextKeyTime(t, &k);
    if (!(n > t)) return;
    // Keys of unselected pairs are still found, but marked. At equal times the lower kind wins,
    // and only when the set in force has no further key does the next set's start come up.
    if (selected && !p->IsSelected()) k = kUnselectedKey;
    if (!found || n < best || (n == best && k < bestKind)) {
      best = n;
      bestKind = k;
      found = true;
    }
  });
  if (found) {
    if (kind) *kind = bestKind;
    return best;
  }
  CMvListNode* node = pointSets.FindNode(s);
  if (node && node->next) {
    if (kind) *kind = selected ? kSetStartWithSelection : kSetStart;
    return CMvList<SPointSet>::ItemOf(node->next)->start;
  }
  return t - 1.0;
}

void CContour::DeleteKeyframe(double t, bool selected) {
  if (pointSets.IsEmpty()) {
    outlineValid = false;
    return;
  }
  // Without a selection, a time on a set's start concerns the set as a whole: it starts later, or
  // it is removed. Any other time falls through to deleting single keys.
  if (!selected) {
    for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next) {
      SPointSet* s = CMvList<SPointSet>::ItemOf(n);
      if (s->start > t + kEps) break;
      if (std::fabs(s->start - t) > kEps) continue;
      double next = DBL_MAX;
      ForEach(s->pairs, [&](CPointPair* p) {
        const double k = p->GetNextKeyTime(s->start, nullptr);
        if (k > s->start && k < next) next = k;
      });
      // The set now begins at its next key: with keys at 10, 14 and 20, deleting 10 moves the
      // start to 14. Every pair gets a key there first, because DeleteKey would refuse to remove a
      // pair's only key.
      if (next != DBL_MAX) {
        ForEach(s->pairs, [&](CPointPair* p) {
          p->Evaluate(next);
          p->SetKeys(next);
          p->DeleteKey(s->start);
        });
        s->start = next;
        Reevaluate();
        return;
      }
      CMvListNode* prevNode = n->prev;
      CMvListNode* nextNode = n->next;
      if (prevNode && nextNode) {
        SPointSet* p = CMvList<SPointSet>::ItemOf(prevNode);
        SPointSet* q = CMvList<SPointSet>::ItemOf(nextNode);
        // With the set between them gone, neighbours with equally many pairs become one set, pair
        // by pair in list order, so the shape can interpolate from one to the other. With
        // different counts they stay separate.
        if (p->pairs.GetCount() == q->pairs.GetCount()) {
          CMvListNode* b = q->pairs.GetHeadPosition();
          for (CMvListNode* a = p->pairs.GetHeadPosition(); a && b; a = a->next, b = b->next)
            CMvList<CPointPair>::ItemOf(a)->AddKeysFrom(*CMvList<CPointPair>::ItemOf(b));
          if (currentSet == q) SetCurrentSet(p);
          pointSets.RemoveNode(nextNode);
          delete q;
        }
      }
      // Pointers to the set and its pairs are dropped before the delete; a new current set is
      // chosen afterwards from what is left.
      if (currentSet == s) SetCurrentSet(nullptr);
      if (activePair) {
        ForEach(s->pairs, [&](CPointPair* pp) {
          if (pp == activePair) activePair = nullptr;
        });
      }
      pointSets.RemoveNode(n);
      delete s;
      if (pointSets.IsEmpty()) pointSets.AddTail(new SPointSet);
      if (!currentSet) SetCurrentSet(SetInForce(currentTime));
      Reevaluate();
      return;
    }
  }
  SPointSet* s = nullptr;
  ForEach(pointSets, [&](SPointSet* x) {
    if (x->start <= t + kEps) s = x;
  });
  if (s) {
    ForEach(s->pairs, [&](CPointPair* p) {
      if (selected && !p->IsSelected()) return;
      p->DeleteKey(t);
      p->Evaluate(currentTime);
    });
  }
  outlineValid = false;
}

void CContour::DeleteKeyframeAtCurrentTime(bool selected) {
  DeleteKeyframe(currentTime, selected);
  NotifyOwner();
}

void CContour::MoveKeyframe(double from, double to, bool selected) {
  if (!selected) {
    for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next) {
      SPointSet* s = CMvList<SPointSet>::ItemOf(n);
      if (s->start > from + kEps) break;
      if (std::fabs(s->start - from) > kEps) continue;
      double upper = DBL_MAX;
      bool any = false;
      ForEach(s->pairs, [&](CPointPair* p) {
        const double k = p->GetNextKeyTime(s->start, nullptr);
        if (k > s->start && (!any || k < upper)) {
          upper = k;
          any = true;
        }
      });
      // The start may move only between the previous set's last key and this set's next key, or
      // the next set if there is none, staying 1 away from both. With 20 before and 40 after, to
      // is held to 21..39.
      if (!any) upper = n->next ? CMvList<SPointSet>::ItemOf(n->next)->start : DBL_MAX;
      double lower = -DBL_MAX;
      if (n->prev) {
        double last = -DBL_MAX;
        ForEach(CMvList<SPointSet>::ItemOf(n->prev)->pairs,
                [&](CPointPair* p) { last = std::fmax(last, p->GetLastKeyTime()); });
        if (last != -DBL_MAX) lower = last + 1.0;
      }
      if (!(to > lower)) to = lower;
      else if (upper != DBL_MAX && to > upper - 1.0) to = upper - 1.0;
      if (std::fabs(to - from) < kEps) {
        Reevaluate();
        return;
      }
      ForEach(s->pairs, [&](CPointPair* p) {
        p->MoveKey(from, to);
        p->Evaluate(currentTime);
      });
      s->start = to;
      Reevaluate();
      return;
    }
  }
  CMvListNode* sn = nullptr;
  for (CMvListNode* n = pointSets.GetHeadPosition(); n; n = n->next)
    if (CMvList<SPointSet>::ItemOf(n)->start <= from) sn = n;
  if (!sn) return;
  SPointSet* s = CMvList<SPointSet>::ItemOf(sn);
  // A key inside a set stays at least 1 after its start and 1 before the next set. With sets at 10
  // and 25 that means 11..24.
  if (!(to > s->start + 1.0)) to = s->start + 1.0;
  else if (sn->next) {
    const double limit = CMvList<SPointSet>::ItemOf(sn->next)->start - 1.0;
    if (to > limit) to = limit;
  }
  if (std::fabs(from - to) <= kEps) return;
  ForEach(s->pairs, [&](CPointPair* p) {
    if (selected && !p->IsSelected()) return;
    p->MoveKey(from, to);
    p->Evaluate(currentTime);
  });
  outlineValid = false;
}

// Freezes the shape at its present values: clearing the keys leaves values alone, and SetKeys
// writes them back as one key. Without selectedOnly all other sets are deleted and the current one
// starts at 0.
void CContour::RemoveAnimation(bool selectedOnly) {
  if (!selectedOnly) {
    for (CMvListNode* n = pointSets.GetHeadPosition(); n;) {
      CMvListNode* next = n->next;
      SPointSet* s = CMvList<SPointSet>::ItemOf(n);
      if (s != currentSet) {
        pointSets.RemoveNode(n);
        delete s;
      }
      n = next;
    }
    if (currentSet) currentSet->start = 0.0;
  }
  if (currentSet)
    ForEach(currentSet->pairs, [&](CPointPair* p) {
      if (selectedOnly && !p->IsSelected()) return;
      p->ClearKeys();
      p->SetKeys(currentSet->start);
    });
  NotifyOwner();
}

void CContour::OffsetTime(double offset, bool skipStatic) {
  ForEach(pointSets, [&](SPointSet* s) {
    ForEach(s->pairs, [&](CPointPair* p) {
      // Decided per pair and before its curves change, so the curves of a pair move together and
      // their key times stay equal.
      if (skipStatic && p->IsStatic()) return;
      for (CMvAnimation& c : p->curves) c.OffsetTime(offset);
    });
  });
  outlineValid = false;
}

void CContour::RemapTimes(const CMvTimeMapper& mapper, bool forward, bool skipStatic) {
  ForEach(pointSets, [&](SPointSet* s) {
    ForEach(s->pairs, [&](CPointPair* p) {
      if (skipStatic && p->IsStatic()) return;
      for (CMvAnimation& c : p->curves) c.RemapTimes(mapper, forward);
    });
  });
  outlineValid = false;
}

u32 CContour::GetMemorySize() const {
  const u32 extra = extraPoints.GetCount(), nv = vertices.GetCount(), np = primitives.GetCount();
  // An estimate from counts and fixed sizes, not a measurement. A curve with 3 keys, for instance,
  // adds 40 + 64 * 3 = 232 below.
  u32 size = 16 * (extra + 4 * nv) + 24 * (pointSets.GetCount() + nv + np + extra + 6) + 40 * (np + spanCapacity);
  ForEach(pointSets, [&](SPointSet* s) {
    size += sizeof(SPointSet) + 64 * s->widgetPositions.GetCount();
    ForEach(s->pairs, [&](CPointPair* p) {
      size += sizeof(CPointPair);
      for (const CMvAnimation& c : p->curves) size += 40 + 64 * c.GetKeyCount();
    });
  });
  return size;
}

bool CMvShadingMask::CContour::CWidget::IsActive() {
  SPointSet* s = contour->currentSet;
  if (!s) return false;
  bool active = false;
  ForEach(s->pairs, [&](CPointPair* p) {
    // With a selection only selected pairs count; without one, any pair keyed at the current time
    // makes the widget active.
    if (p->keyedHere && (p->IsSelected() || !s->hasSelection)) active = true;
  });
  return active;
}

// ---- data ----

CMvShadingMask::CData::CData() : CMvCompactArray<CContour>(128, 128) { AddTypeId(ClassTypeId()); }

CMvShadingMask::CData::CData(const CData& o)
    : CMvCompactArray<CContour>(128, 128), CMvUndoData(), m_name(o.m_name) {
  AddTypeId(ClassTypeId());
  for (u32 i = 0; i < o.GetCount(); ++i) {
    CContour* c = new CContour(*o.GetAt(i));
    Add(c);
    if (o.GetAt(i) == o.m_active) m_active = c;
  }
}

// Also clears m_active, which would otherwise point to a deleted contour. The caller has to add a
// contour and set it again.
void CMvShadingMask::CData::DeleteContours() {
  for (u32 i = 0; i < GetCount(); ++i) delete GetAt(i);
  Clear();
  m_active = nullptr;
}

CMvShadingMask::CData::~CData() { DeleteContours(); }

u32 CMvShadingMask::CData::GetMemorySize() {
  u32 size = 8 * GetCapacity();
  for (u32 i = 0; i < GetCount(); ++i) size += GetAt(i)->GetMemorySize();
  return size;
}

// ---- mask ----

static CMvString MaskName(u32 id) {
  CMvString s;
  s.Format("*mask%u", id);
  return s;
}

// The name comes from the object's unique id, so a copied mask gets one of its own. The name
// stored in XML is a different one, kept in the data.
CMvShadingMask::CMvShadingMask(u32 kind) : m_name(MaskName(GetUniqueId())), m_data(new CData), m_kind(kind) {
  AddTypeId(ClassTypeId());
  CContour* c = new CContour;
  m_data->Add(c);
  m_data->m_active = c;
}

CMvShadingMask::CMvShadingMask(const CMvShadingMask& o)
    : CMvUniqueObject(), CMvKeyframeEditorInterface(), CMvUndoData(), IMvXMLObject(), IMvXMLObjectFactory(),
      m_name(MaskName(GetUniqueId())), m_data(new CData(*o.m_data)), m_referenceWidth(o.m_referenceWidth),
      m_referenceHeight(o.m_referenceHeight), m_kind(o.m_kind), m_midpoint(o.m_midpoint),
      m_roundness(o.m_roundness), m_feather(o.m_feather) {
  AddTypeId(ClassTypeId());
}

CMvShadingMask::~CMvShadingMask() {
  delete[] m_fillScratch;
  // Released, not deleted, because an undo record may still hold the data.
  m_data->ReleaseReference();
  FreeGpuTables();
}

void CMvShadingMask::FreeGpuTables() {
  delete[] m_rowTable;
  m_rowTable = nullptr;
  ::operator delete(m_spans);
  m_spans = nullptr;
  m_spanCapacity = m_spanCount = 0;
}

IMvXMLObject* CMvShadingMask::Clone() { return new CMvShadingMask(*this); }

void CMvShadingMask::Release() { ReleaseReference(); }

// Copies the data only when someone else holds a reference, such as an undo record. Contour
// pointers taken before the call then belong to the old data, so callers fetch Active() again
// afterwards.
void CMvShadingMask::MakeDataUnique() {
  if (m_data->GetReferenceCount() <= 1) return;
  CData* copy = new CData(*m_data);
  m_data->ReleaseReference();
  m_data = copy;
}

void CMvShadingMask::NotifyChanged() {
  g_MaskChangeDistributor.Notify(static_cast<CMvUndoData*>(this));
}

bool CMvShadingMask::IsEmpty() const {
  if (m_kind != kFree) return false;
  for (u32 i = 0; i < m_data->GetCount(); ++i)
    if (!m_data->GetAt(i)->IsEmpty()) return false;
  return true;
}

void CMvShadingMask::SetTime(double t) {
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->SetTime(t);
}

void CMvShadingMask::SetActiveContour(u32 index) {
  // The index is taken before MakeDataUnique, since the copy has different contour pointers. The
  // old contour's selection is cleared in the copy, and UpdateWidgetPosition then resets its
  // hasSelection.
  const u32 oldIndex = m_data->IndexOf(m_data->m_active);
  if (m_data->GetAt(index) == m_data->m_active) return;
  MakeDataUnique();
  if (CContour* a = m_data->GetAt(oldIndex)) {
    if (a->currentSet)
      ForEach(a->currentSet->pairs, [](CPointPair* p) { p->innerSelected = p->outerSelected = false; });
    a->UpdateWidgetPosition(false);
    a->NotifyOwner();
  }
  m_data->m_active = m_data->GetAt(index);
}

void CMvShadingMask::Clear() {
  // The data is replaced, not emptied, so undo records that share it keep their contours. The new
  // contour has no owner until SetOwner passes it on.
  m_data->ReleaseReference();
  m_data = new CData;
  CContour* c = new CContour;
  m_data->Add(c);
  m_data->m_active = c;
  m_referenceWidth = m_referenceHeight = 0.0;
  SetOwner(m_owner);
  if (m_owner) m_owner->OnKeyframesChanged();
}

u32 CMvShadingMask::GetMemorySize() {
  return sizeof(CMvShadingMask) + m_name.GetAllocatedSize() + m_data->GetMemorySize();
}

// Hands out the live data with an extra reference that the caller must release. While it is held,
// MakeDataUnique copies before an edit, which keeps the record unchanged.
CMvUndoData* CMvShadingMask::GetUndoData() {
  m_data->AddReference();
  return m_data;
}

void CMvShadingMask::RestoreUndoData(CMvUndoData* record) {
  if (!record || !record->IsKindOf(CData::ClassTypeId())) return;
  CData* d = static_cast<CData*>(record);
  // The new reference is added before the old one is released, so restoring the record already in
  // use cannot free it in between.
  d->AddReference();
  m_data->ReleaseReference();
  m_data = d;
}

bool CMvShadingMask::HasKeyframes() {
  for (u32 i = 0; i < m_data->GetCount(); ++i) {
    CContour* c = m_data->GetAt(i);
    if (c->pointSets.GetCount() > 1) return true;
    bool keyed = false;
    if (c->currentSet) ForEach(c->currentSet->pairs, [&](CPointPair* p) { keyed |= p->HasKeyframes(); });
    if (keyed) return true;
  }
  return false;
}

bool CMvShadingMask::ActiveSelected() const {
  CContour* a = Active();
  return a && a->selectionSet && a->selectionSet->hasSelection;
}

double CMvShadingMask::GetFirstKeyframeTime(u32* kind) {
  CContour* a = Active();
  return a ? a->GetFirstKeyframeTime(ActiveSelected(), kind) : DBL_MAX;
}

double CMvShadingMask::GetNextKeyframeTime(double t, u32* kind) {
  CContour* a = Active();
  return a ? a->GetNextKeyframeTime(t, ActiveSelected(), kind) : t - 1.0;
}

void CMvShadingMask::DeleteKeyframe(double t) {
  if (!Active()) return;
  MakeDataUnique();
  // ActiveSelected relies on hasSelection as last computed by UpdateWidgetPosition, and decides
  // whether whole sets or only selected pairs are affected.
  Active()->DeleteKeyframe(t, ActiveSelected());
  NotifyChanged();
}

void CMvShadingMask::MoveKeyframe(double from, double to) {
  if (!Active()) return;
  MakeDataUnique();
  Active()->MoveKeyframe(from, to, ActiveSelected());
  NotifyChanged();
}

void CMvShadingMask::SetOwner(IMvKeyframeOwner* owner) {
  m_owner = owner;
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->owner = owner;
}

IMvKeyframeOwner* CMvShadingMask::GetOwner() { return Active() ? Active()->owner : m_owner; }

void CMvShadingMask::OffsetTime(double offset, bool skipStatic, bool notify) {
  // With notify false the data is changed in place, even if an undo record shares it, and no
  // listener is told.
  if (notify) MakeDataUnique();
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->OffsetTime(offset, skipStatic);
  if (notify) NotifyChanged();
}

void CMvShadingMask::RemapTimes(const CMvTimeMapper& mapper, bool forward, bool skipStatic, bool notify) {
  if (notify) MakeDataUnique();
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->RemapTimes(mapper, forward, skipStatic);
  if (notify) NotifyChanged();
}

}  // namespace Tinctor
