// Point selection, hit tests and the point edits of the contour editor.
#include <cmath>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SVertexPair = CContour::SVertexPair;

// Tolerance for comparing falloff values and for accepting a projection that lands just past the
// end of an edge.
constexpr double kEps = 1e-9;

CPointPair* Pair(CMvListNode* n) { return CMvList<CPointPair>::ItemOf(n); }

// Stays squared, so callers compare it with a squared radius or distance and need no root.
double Dist2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// Modes 0 and 1 set the flag, 2 clears it and higher values toggle it. Mode 0 differs from 1 only
// in the callers, which also clear what was not hit.
void SelectFlag(bool& flag, u32 mode) {
  if (mode <= 1) flag = true;
  else if (mode == 2) flag = false;
  else flag = !flag;
}

// Outer values follow the inner ones.
void Attach(CPointPair& p) {
  // Copies six consecutive values: the position, the previous tangent and the next tangent. The
  // inner and outer blocks must therefore keep the same layout.
  for (u32 i = 0; i < 6; ++i) p.values[CPointPair::kOuterX + i] = p.values[CPointPair::kInnerX + i];
}

double Lerp(double a, double b, double t) { return a + t * (b - a); }

}  // namespace

bool CContour::HasSelection() const { return currentSet && currentSet->hasSelection; }

// In the functions here that take it, `which` is 0 for inner points only, 1 for outer points only
// and any other value for both. The comparison is strict, so a radius of 0 hits nothing, even
// exactly on a point.
bool CContour::IsNearPoint(const double point[2], double radius, u32 which, bool selectedOnly) const {
  if (!currentSet || (selectedOnly && !currentSet->hasSelection)) return false;
  const double r2 = radius * radius;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    const CPointPair& p = *Pair(n);
    if (which != 1 && (!selectedOnly || p.innerSelected) &&
        Dist2(p.values[CPointPair::kInnerX], p.values[CPointPair::kInnerY], point[0], point[1]) < r2)
      return true;
    if (which != 0 && (!selectedOnly || p.outerSelected) &&
        Dist2(p.values[CPointPair::kOuterX], p.values[CPointPair::kOuterY], point[0], point[1]) < r2)
      return true;
  }
  return false;
}

// Without a current set no flag changes, but the widget update and the notification still run.
void CContour::SelectAll(bool on) {
  if (currentSet)
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next)
      Pair(n)->innerSelected = Pair(n)->outerSelected = on;
  UpdateWidgetPosition(false);
  NotifyOwner();
}

// Changes at most one flag beyond the clearing done in mode 0: that of the closest admitted point
// strictly within the radius.
void CContour::SelectNearest(const double point[2], double radius, u32 mode, u32 which) {
  if (!currentSet) return;
  // Mode 0 starts a new selection, so both sides are cleared even when `which` limits the search
  // to one of them.
  if (mode == 0)
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next)
      Pair(n)->innerSelected = Pair(n)->outerSelected = false;
  bool* hit = nullptr;
  double best = radius * radius;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair& p = *Pair(n);
    // The inner point is tested first and a later one must be strictly closer. Where both points
    // of an attached pair coincide, the inner one is therefore picked.
    if (which != 1) {
      const double d = Dist2(p.values[CPointPair::kInnerX], p.values[CPointPair::kInnerY], point[0], point[1]);
      if (d < best) {
        best = d;
        hit = &p.innerSelected;
      }
    }
    if (which != 0) {
      const double d = Dist2(p.values[CPointPair::kOuterX], p.values[CPointPair::kOuterY], point[0], point[1]);
      if (d < best) {
        best = d;
        hit = &p.outerSelected;
      }
    }
  }
  // In mode 0 a miss is still a change, because the old selection has just been cleared, so it
  // goes on to update the widget and notify. In the other modes a miss changes nothing and
  // returns.
  if (hit) SelectFlag(*hit, mode);
  else if (mode != 0) return;
  UpdateWidgetPosition(false);
  NotifyOwner();
}

void CContour::SelectInRect(const double a[2], const double b[2], u32 mode, u32 which) {
  if (!currentSet) return;
  // The corners may come in any order, as for a drag up and to the left. Points on the border
  // count as inside.
  const double x0 = std::fmin(a[0], b[0]), x1 = std::fmax(a[0], b[0]);
  const double y0 = std::fmin(a[1], b[1]), y1 = std::fmax(a[1], b[1]);
  auto inside = [&](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair& p = *Pair(n);
    for (u32 side = 0; side < 2; ++side) {
      // Side 0 is skipped when `which` is 1, and side 1 when `which` is 0. A skipped side keeps
      // its flags, even in mode 0.
      if (which == 1 - side) continue;
      bool& flag = side == 0 ? p.innerSelected : p.outerSelected;
      const u32 base = side == 0 ? CPointPair::kInnerX : CPointPair::kOuterX;
      if (inside(p.values[base], p.values[base + 1])) SelectFlag(flag, mode);
      else if (mode == 0) flag = false;
    }
  }
  UpdateWidgetPosition(false);
  NotifyOwner();
}

// Moves positions only. Tangents are stored as offsets from their point, so the handles travel
// along without being touched.
void CContour::MoveSelected(const double delta[2], bool includeUnkeyed) {
  if (!currentSet) return;
  bool moved = false;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair& p = *Pair(n);
    // Without includeUnkeyed the edit is limited to pairs marked keyedHere, so the others gain no
    // new key from it.
    if (!includeUnkeyed && !p.keyedHere) continue;
    if (p.innerSelected) {
      p.values[CPointPair::kInnerX] += delta[0];
      p.values[CPointPair::kInnerY] += delta[1];
      // An attached outer point has to follow its inner point. A detached one moves only if it is
      // selected too, and then by the same single delta.
      if (p.outerSelected || !p.detached) {
        p.values[CPointPair::kOuterX] += delta[0];
        p.values[CPointPair::kOuterY] += delta[1];
      }
    } else if (p.outerSelected) {
      // Moving the outer point alone ends the link to the inner one. Without this flag the next
      // inner tangent edit would run Attach and overwrite the new position.
      p.detached = true;
      p.values[CPointPair::kOuterX] += delta[0];
      p.values[CPointPair::kOuterY] += delta[1];
    } else {
      continue;
    }
    p.SetKeys(currentTime);
    moved = true;
  }
  if (moved) {
    outlineValid = false;
    // The widget is shifted by the same delta and keeps its angle; it is not placed anew from the
    // selection.
    const double c[2] = {widget->centre[0] + delta[0], widget->centre[1] + delta[1]};
    widget->SetPosition(c, widget->angle);
  }
  if (includeUnkeyed) NotifyOwner();
}

// A selected inner point removes the whole pair. A pair with only its outer point selected stays,
// and that point is joined to the inner one again.
void CContour::DeleteSelected(bool includeUnkeyed) {
  if (!currentSet) return;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n;) {
    // Read before the removal, since n may no longer be used once RemoveNode has taken it out of
    // the list.
    CMvListNode* next = n->next;
    CPointPair* p = Pair(n);
    if (p->innerSelected) {
      // MoveActiveTangent works through activePair, so the pointer must not outlive the pair it
      // names.
      if (activePair == p) activePair = nullptr;
      delete currentSet->pairs.RemoveNode(n);
    } else if (p->outerSelected && (includeUnkeyed || p->keyedHere)) {
      p->detached = false;
      p->outerSelected = false;
      Attach(*p);
      p->SetKeys(currentTime);
    }
    n = next;
  }
  outlineValid = false;
  UpdateWidgetPosition(false);
  NotifyOwner();
}

// Turns the selected pairs into corners or spline points. Pairs that already have the requested
// type are left alone and get no extra key.
void CContour::SetPointType(bool spline, bool smooth, bool includeUnkeyed) {
  if (!currentSet) return;
  const u32 count = currentSet->pairs.GetCount();
  CMvListNode* head = currentSet->pairs.GetHeadPosition();
  CMvListNode* tail = currentSet->pairs.GetTailPosition();
  for (CMvListNode* n = head; n; n = n->next) {
    CPointPair& p = *Pair(n);
    if (!p.IsSelected() || (!includeUnkeyed && !p.keyedHere)) continue;
    if (!spline) {
      if (p.spline) {
        p.spline = p.smooth = false;
        // Four values from the previous tangent's x on cover both handles of a side. A corner
        // keeps no tangents, so a later change back to spline derives fresh ones.
        for (u32 base : {CPointPair::kInnerPrevX, CPointPair::kOuterPrevX})
          for (u32 i = 0; i < 4; ++i) p.values[base + i] = 0.0;
        p.SetKeys(currentTime);
      }
      continue;
    }
    if (!p.spline) {
      p.spline = true;
      // A lone pair has no neighbours to aim at, so it gets level handles of length 10 to either
      // side.
      if (count == 1) {
        for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX}) {
          p.values[base + 2] = -10;
          p.values[base + 3] = 0;
          p.values[base + 4] = 10;
          p.values[base + 5] = 0;
        }
      } else {
        // The contour is closed, so the neighbours wrap around the list. With two pairs, A and B
        // are the same pair.
        const CPointPair& A = *Pair(n->prev ? n->prev : tail);
        const CPointPair& B = *Pair(n->next ? n->next : head);
        for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX})
          for (u32 k = 0; k < 2; ++k) {
            const CPointPair& o = k == 0 ? A : B;
            double vx = o.values[base] - p.values[base], vy = o.values[base + 1] - p.values[base + 1];
            const double l = std::hypot(vx, vy);
            // Each handle points at its neighbour, with half the distance as length but at most
            // 20. A distance of 30 gives 15; a distance of 100 gives the factor 0.2 and so 20. A
            // distance of 0 takes the 0.5 branch and never divides.
            const double s = l > 40 ? 20 / l : 0.5;
            p.values[base + 2 + 2 * k] = vx * s;
            p.values[base + 3 + 2 * k] = vy * s;
          }
      }
      p.SetKeys(currentTime);
    }
    // Runs for pairs that have just become splines as well, so the handles made above can be
    // aligned in the same call.
    if (p.smooth != smooth) {
      p.smooth = smooth;
      if (smooth && count >= 2)
        for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX}) {
          double* prev = p.values + base + 2;
          double* next = p.values + base + 4;
          const double lp = std::hypot(prev[0], prev[1]), ln = std::hypot(next[0], next[1]);
          // The absolute cosine is practically 1 when both handles already lie on one line, and
          // they are then left as they are.
          if (lp > 0 && ln > 0 && std::fabs((prev[0] * next[0] + prev[1] * next[1]) / (lp * ln)) > 0.999999999)
            continue;
          // Both handles are laid on the direction from the next handle's tip to the previous
          // one's, each keeping its length. With prev (-3, 0) and next (0, 4) the unit direction
          // is (-0.6, -0.8), which gives prev (-1.8, -2.4) and next (2.4, 3.2).
          double dx = prev[0] - next[0], dy = prev[1] - next[1];
          const double dl = std::hypot(dx, dy);
          // Equal handles, including two of zero length, define no direction and would cause a
          // division by zero.
          if (dl == 0) continue;
          dx /= dl;
          dy /= dl;
          prev[0] = lp * dx;
          prev[1] = lp * dy;
          next[0] = -ln * dx;
          next[1] = -ln * dy;
        }
      p.SetKeys(currentTime);
    }
  }
  outlineValid = false;
}

// Sets the flags directly instead of calling SelectAll, which would also update the widget and
// notify the owner.
void CContour::SelectAllAndSetPointType(bool spline, bool smooth, bool includeUnkeyed) {
  if (currentSet)
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next)
      Pair(n)->innerSelected = Pair(n)->outerSelected = true;
  SetPointType(spline, smooth, includeUnkeyed);
}

// Leaves its result in activePair, activeInner and activeNext, which MoveActiveTangent reads
// afterwards. They are reset first, so a miss also drops the handle picked before.
bool CContour::PickHandle(const double q[2], double radius, u32 which) {
  activePair = nullptr;
  activeInner = 1;
  activeNext = 1;
  if (!currentSet) return false;
  double best = radius * radius;
  bool found = false;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair& p = *Pair(n);
    if (!p.spline) continue;
    // The handles are numbered inner previous, inner next, outer previous, outer next.
    for (u32 h = 0; h < 4; ++h) {
      const bool inner = h < 2, next = h % 2 == 1;
      // The outer handles of an attached pair are mere copies of the inner ones, so they can be
      // picked only once the pair is detached.
      if (inner ? which == 1 : (which == 0 || !p.detached)) continue;
      const u32 base = inner ? CPointPair::kInnerX : CPointPair::kOuterX;
      const double x = p.values[base] + p.values[base + (next ? 4 : 2)];
      const double y = p.values[base + 1] + p.values[base + (next ? 5 : 3)];
      const double d = Dist2(x, y, q[0], q[1]);
      if (d < best) {
        best = d;
        found = true;
        activePair = &p;
        activeInner = inner;
        activeNext = next;
      }
    }
  }
  return found;
}

// Needs an earlier successful PickHandle and does nothing otherwise. `notify` also permits the
// edit of a pair that is not keyed here.
void CContour::MoveActiveTangent(const double delta[2], bool notify) {
  CPointPair* p = activePair;
  if (!p || (!p->keyedHere && !notify)) return;
  const u32 base = activeInner ? CPointPair::kInnerX : CPointPair::kOuterX;
  double* moved = p->values + base + (activeNext ? 4 : 2);
  double* other = p->values + base + (activeNext ? 2 : 4);
  moved[0] += delta[0];
  moved[1] += delta[1];
  if (p->smooth) {
    // On a smooth point the other handle turns to the opposite direction but keeps its own length.
    // If the moved handle becomes (3, 4) and the other is 10 long, the other becomes (-6, -8).
    const double lm = std::hypot(moved[0], moved[1]), lo = std::hypot(other[0], other[1]);
    // A handle of zero length has no direction to mirror, so the other one stays put.
    if (lm > 0) {
      other[0] = -moved[0] / lm * lo;
      other[1] = -moved[1] / lm * lo;
    }
  }
  // Must follow the mirroring, so that the outer side receives both final handles.
  if (activeInner && !p->detached) Attach(*p);
  outlineValid = false;
  p->SetKeys(currentTime);
  if (notify) NotifyOwner();
}

void CContour::GetFalloff(double* exponent, double* weight, bool* mixed, bool selectedOnly) const {
  double se = 0, sw = 0, fe = 0, fw = 0;
  u32 count = 0;
  bool mix = false;
  if (currentSet)
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
      const CPointPair& p = *Pair(n);
      if (selectedOnly && !p.IsSelected()) continue;
      const double e = p.values[CPointPair::kExponent], w = p.values[CPointPair::kWeight];
      // The first counted pair is the reference for the mixed flag; later ones are compared with
      // it, not with the average. If no pair counts, the results are 0, 0 and false.
      if (count == 0) {
        fe = e;
        fw = w;
      } else if (std::fabs(e - fe) > kEps || std::fabs(w - fw) > kEps) {
        mix = true;
      }
      se += e;
      sw += w;
      ++count;
    }
  *exponent = count ? se / count : 0.0;
  *weight = count ? sw / count : 0.0;
  *mixed = mix;
}

void CContour::AdjustFalloff(double exponent, double weight, bool selectedOnly, bool includeUnkeyed) {
  double e0, w0;
  bool mixed;
  GetFalloff(&e0, &w0, &mixed, selectedOnly);
  // The arguments are target averages, applied as a common shift so that differences between pairs
  // survive. Exponents 0.2 and 0.6 average 0.4, so a target of 0.5 makes them 0.3 and 0.7.
  // Clamping to 0..1 can reduce those differences.
  const double de = exponent - e0, dw = weight - w0;
  bool changed = false;
  if (currentSet)
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
      CPointPair& p = *Pair(n);
      if ((!includeUnkeyed && !p.keyedHere) || (selectedOnly && !p.IsSelected())) continue;
      p.values[CPointPair::kExponent] = std::fmin(1.0, std::fmax(0.0, p.values[CPointPair::kExponent] + de));
      p.values[CPointPair::kWeight] = std::fmin(1.0, std::fmax(0.0, p.values[CPointPair::kWeight] + dw));
      p.SetKeys(currentTime);
      changed = true;
    }
  // A stale outline takes the new values when Flatten rebuilds it. A valid one keeps its shape, so
  // only its falloff values are patched below. `changed` also implies that currentSet is not null.
  if (!outlineValid || !changed) return;
  // The flattened vertices take the new falloff between their segment's pairs.
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    const CPointPair& p = *Pair(n);
    const CPointPair& q = *Pair(n->next ? n->next : currentSet->pairs.GetHeadPosition());
    CMvListNode* v = vertices.FindNode(p.outlineLink);
    // A segment runs from p's link up to, but not including, q's link and may wrap past the tail.
    // The guard ends the walk after one round if q's link is never met.
    for (u32 guard = 0; v && guard < vertices.GetCount(); ++guard) {
      SVertexPair* x = CMvList<SVertexPair>::ItemOf(v);
      if (guard > 0 && x == q.outlineLink) break;
      x->exponent = Lerp(p.values[CPointPair::kExponent], q.values[CPointPair::kExponent], x->t);
      x->weight = Lerp(p.values[CPointPair::kWeight], q.values[CPointPair::kWeight], x->t);
      v = v->next ? v->next : vertices.GetHeadPosition();
    }
  }
}

// `node` receives the pair at whose segment start the hit lies and `t` the position on that
// segment, in the form InsertPointPair expects. If nothing is in range, `node` stays null and the
// query point itself is returned.
CMv2Vector CContour::ClosestPoint(const double query[2], double maxDistance, bool inner, CMvListNode** node,
                                  double* t) {
  *node = nullptr;
  *t = 0.0;
  Flatten();
  if (vertices.GetCount() < 3 || !currentSet) return CMv2Vector(query[0], query[1]);
  const u32 xo = inner ? 0 : 2;  // inner or outer coordinates of a vertex
  // Indexes from innerX, so innerX, innerY, outerX and outerY must stay adjacent and in this order
  // in SVertexPair.
  auto X = [xo](const SVertexPair* v) { return (&v->innerX)[xo]; };
  auto Y = [xo](const SVertexPair* v) { return (&v->innerX)[xo + 1]; };
  // The search starts from the last vertex, which belongs to the tail pair's closing segment, so
  // `best` always describes a real point on the outline.
  const SVertexPair* last = CMvList<SVertexPair>::ItemOf(vertices.GetTailPosition());
  double bx = X(last), by = Y(last), best = Dist2(bx, by, query[0], query[1]), bt = last->t;
  CMvListNode* bn = currentSet->pairs.GetTailPosition();
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    const CPointPair& p = *Pair(n);
    const CPointPair& q = *Pair(n->next ? n->next : currentSet->pairs.GetHeadPosition());
    CMvListNode* v = vertices.FindNode(p.outlineLink);
    if (!v) continue;
    CMvListNode* before = v->prev ? v->prev : vertices.GetTailPosition();
    const SVertexPair* prev = CMvList<SVertexPair>::ItemOf(before);
    // The vertex before the segment is the end of the previous one and carries that segment's t.
    // Seen from this segment it is the start, so its t counts as 0.
    double prevT = 0.0;
    for (u32 guard = 0; v && guard <= vertices.GetCount(); ++guard) {
      const SVertexPair* cur = CMvList<SVertexPair>::ItemOf(v);
      if (guard > 0 && cur == q.outlineLink) break;
      const double d = Dist2(X(cur), Y(cur), query[0], query[1]);
      if (d < best) {
        best = d;
        bx = X(cur);
        by = Y(cur);
        bt = cur->t;
        bn = n;
      }
      const double ex = X(cur) - X(prev), ey = Y(cur) - Y(prev);
      const double len2 = ex * ex + ey * ey;
      const double proj = (query[0] - X(prev)) * ex + (query[1] - Y(prev)) * ey;
      // Only projections that fall within the edge count, since its end points are covered by the
      // vertex test. The length check keeps zero-length edges out of the division.
      if (proj > 0 && proj <= len2 + kEps && len2 > 0) {
        const double u = proj / len2;
        const double fx = X(prev) + u * ex, fy = Y(prev) + u * ey;
        const double df = Dist2(fx, fy, query[0], query[1]);
        if (df < best) {
          best = df;
          bx = fx;
          by = fy;
          // The hit's t is interpolated between the edge's ends: halfway between vertices with t
          // 0.25 and 0.5 it is 0.375.
          bt = Lerp(prevT, cur->t, u);
          bn = n;
        }
      }
      prev = cur;
      prevT = cur->t;
      v = v->next ? v->next : vertices.GetHeadPosition();
    }
  }
  if (best > maxDistance * maxDistance) return CMv2Vector(query[0], query[1]);
  *node = bn;
  *t = bt;
  return CMv2Vector(bx, by);
}

// Splits the segment after `node` at t without changing its shape at the keyed times. The split is
// repeated at each key time found on either neighbour, so the new pair follows their animation.
CMvListNode* CContour::InsertPointPair(CMvListNode* node, double t) {
  if (!node || !currentSet) return nullptr;
  CPointPair& P = *Pair(node);
  CPointPair& Q = *Pair(node->next ? node->next : currentSet->pairs.GetHeadPosition());
  // The shapes come from copies: keys already split must not blend into
  // the evaluation of later times.
  CPointPair P0(P), Q0(Q);
  double time = std::fmin(P0.GetFirstKeyTime(nullptr), Q0.GetFirstKeyTime(nullptr));
  // DBL_MAX here means that neither pair has a key; the split is then made once, at the current
  // time.
  if (time == DBL_MAX) time = currentTime;
  auto* N = new CPointPair(CMv2Vector(0, 0), time);
  for (;;) {
    P0.Evaluate(time);
    Q0.Evaluate(time);
    // P and Q are reloaded with the unsplit shape for this time, because the previous round left
    // its shortened tangents in them.
    for (CPointPair* x : {&P, &Q}) {
      const CPointPair& o = x == &P ? P0 : Q0;
      for (u32 i = 0; i < CPointPair::kNumericCount; ++i) x->values[i] = o.values[i];
      x->detached = o.detached;
      x->spline = o.spline;
      x->smooth = o.smooth;
    }
    if (P.spline || Q.spline) {
      for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX})
        for (u32 k = 0; k < 2; ++k) {
          // Stored tangents are half the offset to the Bezier control point, hence the factor 2
          // here and the division by 2 when N's tangents are written.
          const double p0 = P.values[base + k], p1 = p0 + 2 * P.values[base + 4 + k];
          const double p3 = Q.values[base + k], p2 = p3 + 2 * Q.values[base + 2 + k];
          // De Casteljau's construction. Controls 0, 10, 20, 30 at t 0.5 give a, b, c = 5, 15, 25,
          // then d, e = 10, 20 and m = 15. N gets tangents -2.5 and 2.5, while the adjoining
          // tangents of P and Q shrink from 5 to 2.5 and from -5 to -2.5.
          const double a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
          const double d = Lerp(a, b, t), e = Lerp(b, c, t), m = Lerp(d, e, t);
          P.values[base + 4 + k] *= t;
          Q.values[base + 2 + k] *= 1 - t;
          N->values[base + k] = m;
          N->values[base + 2 + k] = (d - m) / 2;
          N->values[base + 4 + k] = (e - m) / 2;
        }
      // The points d, m and e lie on one line, so the new point is smooth by construction.
      N->spline = N->smooth = true;
    } else {
      for (u32 base : {CPointPair::kInnerX, CPointPair::kOuterX})
        for (u32 k = 0; k < 2; ++k) {
          N->values[base + k] = Lerp(P.values[base + k], Q.values[base + k], t);
          N->values[base + 2 + k] = N->values[base + 4 + k] = 0.0;
        }
      N->spline = N->smooth = false;
    }
    for (u32 i : {CPointPair::kExponent, CPointPair::kWeight}) N->values[i] = Lerp(P.values[i], Q.values[i], t);
    N->detached = P.detached || Q.detached;
    P.SetKeys(time);
    Q.SetKeys(time);
    N->SetKeys(time);
    double next = DBL_MAX;
    for (const CPointPair* x : {&P0, &Q0}) {
      const double k = x->GetNextKeyTime(time, nullptr);
      // A returned key that lies more than half a time unit before the current one is not a
      // following key and is ignored.
      if (!(k < time - 0.5)) next = std::fmin(next, k);
    }
    // The time must strictly advance, otherwise the loop would never end.
    if (next == DBL_MAX || !(next > time)) break;
    time = next;
  }
  CMvListNode* added = currentSet->pairs.InsertAfter(node, N);
  if (!added) {
    delete N;
    return nullptr;
  }
  // The loop leaves all three pairs at the last key time, so they are evaluated again for the time
  // being shown.
  P.Evaluate(currentTime);
  Q.Evaluate(currentTime);
  N->Evaluate(currentTime);
  outlineValid = false;
  return added;
}

// Splits the outline at the closest point within maxDistance, or else appends a new pair at the
// tail. In both cases only the new inner point ends up selected.
void CContour::AddPoint(const double point[2], double maxDistance, u32 which) {
  if (!currentSet) return;
  if (currentSet->hasSelection) SelectAll(false);
  Flatten();
  if (vertices.GetCount() > 2) {
    CMvListNode* node = nullptr;
    double t = 0;
    if (which == 0 || which == 1) {
      ClosestPoint(point, maxDistance, which == 0, &node, &t);
    } else {
      CMvListNode* in = nullptr;
      CMvListNode* out = nullptr;
      double ti = 0, to = 0;
      const CMv2Vector a = ClosestPoint(point, maxDistance, true, &in, &ti);
      const CMv2Vector b = ClosestPoint(point, maxDistance, false, &out, &to);
      const double da = Dist2(a.x, a.y, point[0], point[1]), db = Dist2(b.x, b.y, point[0], point[1]);
      // A missed search returns the query point, at distance 0, so the nodes must be checked
      // before the distances mean anything. On a tie the outer outline wins.
      if (out && (!in || db <= da)) {
        node = out;
        t = to;
      } else {
        node = in;
        t = ti;
      }
    }
    if (node) {
      if (CMvListNode* added = InsertPointPair(node, t)) {
        Pair(added)->innerSelected = true;
        outlineValid = false;
        UpdateWidgetPosition(true);
        NotifyOwner();
        return;
      }
    }
  }
  // Reached when there is no usable outline, nothing is in range or the split failed. The new pair
  // then sits between the old tail and the head of the closed contour.
  auto* p = new CPointPair(CMv2Vector(point[0], point[1]), currentTime);
  p->innerSelected = true;
  if (!currentSet->pairs.AddTail(p)) {
    delete p;
    return;
  }
  outlineValid = false;
  UpdateWidgetPosition(true);
  NotifyOwner();
}

// Searches the active contour's outline without changing its points, though ClosestPoint may
// rebuild a stale outline. Without an active contour the query comes back unchanged.
CMv2Vector CMvShadingMask::SnapToActiveContour(const double query[2], double maxDistance, u32 which) {
  CContour* c = m_data->m_active;
  if (!c) return CMv2Vector(query[0], query[1]);
  CMvListNode* node = nullptr;
  double t = 0;
  if (which == 0) return c->ClosestPoint(query, maxDistance, true, &node, &t);
  if (which == 1) return c->ClosestPoint(query, maxDistance, false, &node, &t);
  CMvListNode* in = nullptr;
  const CMv2Vector a = c->ClosestPoint(query, maxDistance, true, &in, &t);
  const CMv2Vector b = c->ClosestPoint(query, maxDistance, false, &node, &t);
  if (!in) return b;
  return Dist2(b.x, b.y, query[0], query[1]) <= Dist2(a.x, a.y, query[0], query[1]) ? b : a;
}

}  // namespace Tinctor
