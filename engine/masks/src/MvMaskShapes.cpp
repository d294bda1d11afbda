// Shape building: preset shapes, the flattened outline and its tessellation.
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <new>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SVertexPair = CContour::SVertexPair;
using SPrimitive = CContour::SPrimitive;

constexpr double kEps = 1e-9;

// Tangent length for a quarter circle of radius 1, about 0.2761. This is half the usual Bezier
// factor of 0.5523, because the curve code doubles stored tangents. A radius of 100 gives a
// tangent of about 27.6 and a control point 55.2 away.
double CornerTangentFactor() {
  static const double k = (std::sqrt(0.5) - 0.5) * 4.0 / 3.0;
  return k;
}

SVertexPair* Vertex(CMvListNode* n) { return CMvList<SVertexPair>::ItemOf(n); }

// Squared distance to the infinite line through a and b, not to the stretch between them. Here
// `len` is the squared length; if a and b coincide, the distance to that point is used.
double DistanceToLineSq(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len = dx * dx + dy * dy;
  if (len == 0.0) return (px - ax) * (px - ax) + (py - ay) * (py - ay);
  const double c = (px - ax) * dy - (py - ay) * dx;
  return c * c / len;
}

// Evaluates one coordinate of a cubic curve, so each point takes two calls.
void Bezier(double p0, double p1, double p2, double p3, double t, double* out) {
  const double u = 1.0 - t;
  *out = u * u * u * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 + t * t * t * p3;
}

// Triangle area from the side lengths, never negative whatever the winding. Sides 3, 4 and 5 give
// s = 6, q = 36 and area 6. Rounding can push q slightly below 0 for a flat triangle, which counts
// as 0.
double Heron(const double* a, const double* b, const double* c) {
  const double x = std::hypot(b[0] - a[0], b[1] - a[1]);
  const double y = std::hypot(c[0] - b[0], c[1] - b[1]);
  const double z = std::hypot(a[0] - c[0], a[1] - c[1]);
  const double s = 0.5 * (x + y + z);
  const double q = s * (s - x) * (s - y) * (s - z);
  return q > 0.0 ? std::sqrt(q) : 0.0;
}

// Tessellator callbacks.
void GLAPIENTRY OnBegin(GLenum type, void* data) {
  // `data` is the contour that Tessellate hands to gluTessBeginPolygon.
  auto* c = static_cast<CContour*>(data);
  // A failed allocation leaves currentPrimitive null, and the following callbacks then skip this
  // primitive. No exception is thrown through the GLU code.
  c->currentPrimitive = new (std::nothrow) SPrimitive;
  if (c->currentPrimitive) c->currentPrimitive->type = type;
}
// Stores the pointer, not the coordinates. It points at the innerX of an outline vertex or at a
// point from OnCombine, so the primitives can be read only as long as those exist.
void GLAPIENTRY OnVertex(void* vertex, void* data) {
  auto* c = static_cast<CContour*>(data);
  if (c->currentPrimitive) c->currentPrimitive->vertices.AddTail(static_cast<double*>(vertex));
}
void GLAPIENTRY OnEnd(void* data) {
  auto* c = static_cast<CContour*>(data);
  // The finished primitive passes to the list; if the list does not take it, it is freed here.
  if (c->currentPrimitive && !c->primitives.AddTail(c->currentPrimitive)) delete c->currentPrimitive;
  c->currentPrimitive = nullptr;
}
// Called where edges cross and a vertex is needed that the outline lacks. extraPoints owns the new
// point. OnVertex reads it as plain doubles, so x and y must come first in CMv2Vector.
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* c = static_cast<CContour*>(data);
  auto* p = new (std::nothrow) CMv2Vector(coords[0], coords[1]);
  if (p && !c->extraPoints.AddTail(p)) {
    delete p;
    p = nullptr;
  }
  *out = p;
}

}  // namespace

// ---- caches ----

void CContour::DeleteVertices() {
  cellIndex.valid = false;
  cellIndex.ring.clear();
  // The list holds plain pointers, so the items are deleted before Clear drops the nodes. Pairs
  // may still hold an outlineLink to them until Flatten sets new ones.
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) delete Vertex(n);
  vertices.Clear();
}

void CContour::DeletePrimitives() {
  for (CMvListNode* n = primitives.GetHeadPosition(); n; n = n->next) delete CMvList<SPrimitive>::ItemOf(n);
  primitives.Clear();
  for (CMvListNode* n = extraPoints.GetHeadPosition(); n; n = n->next) delete CMvList<CMv2Vector>::ItemOf(n);
  extraPoints.Clear();
  // Set only while a primitive is between its begin and end callbacks, so normally this deletes
  // null.
  delete currentPrimitive;
  currentPrimitive = nullptr;
}

// Also frees the tessellator, which Tessellate otherwise keeps for reuse and creates again on
// demand. The counters are zeroed with the span block so that no stale capacity remains.
void CContour::ReleaseCaches() {
  DeleteVertices();
  DeletePrimitives();
  if (tessellator) gluDeleteTess(static_cast<GLUtesselator*>(tessellator));
  tessellator = nullptr;
  ::operator delete(spans);
  spans = nullptr;
  spanCount = spanCapacity = 0;
}

// ---- preset shapes ----

void CContour::BuildParametricShape(u32 kind, const double size[2], double midpoint, double roundness,
                                    double feather) {
  const double w = size[0], h = size[1], cx = w / 2, cy = h / 2, k = CornerTangentFactor();
  // One point pair: inner and outer positions, then the tangents named in
  // the shape tables (inner prev, inner next, outer prev, outer next).
  struct SShape {
    double ix, iy, ox, oy;
    double ip[2], in[2], op[2], on[2];
  };
  // Appends a pair at the tail, so the order of the calls below is the order of the points around
  // the contour. `curved` sets both the spline and the smooth flag.
  auto add = [&](const SShape& s, bool detached, bool curved, bool keys) {
    auto* p = new CPointPair(CMv2Vector(s.ix, s.iy), currentTime);
    double* v = p->values;
    v[CPointPair::kOuterX] = s.ox;
    v[CPointPair::kOuterY] = s.oy;
    v[CPointPair::kInnerPrevX] = s.ip[0];
    v[CPointPair::kInnerPrevY] = s.ip[1];
    v[CPointPair::kInnerNextX] = s.in[0];
    v[CPointPair::kInnerNextY] = s.in[1];
    v[CPointPair::kOuterPrevX] = s.op[0];
    v[CPointPair::kOuterPrevY] = s.op[1];
    v[CPointPair::kOuterNextX] = s.on[0];
    v[CPointPair::kOuterNextY] = s.on[1];
    p->detached = detached;
    p->spline = p->smooth = curved;
    if (keys) p->SetKeys(currentTime);
    currentSet->pairs.AddTail(p);
  };
  // Shape entry for an attached pair: the outer point and its tangents repeat the inner ones.
  auto same = [](double ix, double iy, double px, double py, double nx, double ny) {
    return SShape{ix, iy, ix, iy, {px, py}, {nx, ny}, {px, py}, {nx, ny}};
  };
  if (currentSet && kind == 1) {
    // Half the side length of a centred square. A size of 1920 by 1080 gives 270, so the square is
    // 540 wide.
    const double s = 0.25 * std::fmin(w, h);
    add(same(cx - s, cy + s, 0, 0, 0, 0), false, false, false);
    add(same(cx + s, cy + s, 0, 0, 0, 0), false, false, false);
    add(same(cx + s, cy - s, 0, 0, 0, 0), false, false, false);
    add(same(cx - s, cy - s, 0, 0, 0, 0), false, false, false);
  } else if (currentSet && kind == 2) {
    // A centred circle of radius s made of four quarter arcs, with tangents of k times the radius.
    const double s = 0.25 * std::fmin(w, h), t = k * s;
    add(same(cx + s, cy, 0, t, 0, -t), false, true, true);
    add(same(cx, cy - s, t, 0, -t, 0), false, true, true);
    add(same(cx - s, cy, 0, -t, 0, t), false, true, true);
    add(same(cx, cy + s, -t, 0, t, 0), false, true, true);
  } else if (currentSet && kind == 3) {
    // The outer half axes are about 0.316 of the width and height, and the inner ones 0.8 of that.
    // For 1000 by 500 the outer ones are about 316 and 158, the inner ones 253 and 126.
    const double ox = std::sqrt(0.1) * w, oy = std::sqrt(0.1) * h, ix = 0.8 * ox, iy = 0.8 * oy;
    add({cx + ix, cy, cx + ox, cy, {0, k * iy}, {0, -k * iy}, {0, k * oy}, {0, -k * oy}}, true, true, true);
    add({cx, cy - iy, cx, cy - oy, {k * ix, 0}, {-k * ix, 0}, {k * ox, 0}, {-k * ox, 0}}, true, true, true);
    add({cx - ix, cy, cx - ox, cy, {0, -k * iy}, {0, k * iy}, {0, -k * oy}, {0, k * oy}}, true, true, true);
    add({cx, cy + iy, cx, cy + oy, {-k * ix, 0}, {k * ix, 0}, {-k * ox, 0}, {k * ox, 0}}, true, true, true);
  } else if (currentSet && kind == 4) {
    // This kind replaces the existing pairs while the others append to them, so a pointer to a
    // pair about to be deleted has to go first.
    if (activePair) activePair = nullptr;
    currentSet->DeletePairs();
    // Midpoint 50 means no offset, and 0 to 100 maps to -0.375 to 0.375. Roundness 100 becomes 1.
    // Feather 0 to 100 maps to 0.01 to 0.9, so the band never vanishes and its half width stays
    // below the radius.
    const double m = (midpoint - 50) * 0.0075, r = roundness * 0.01, F = feather * 0.01 * 0.89 + 0.01;
    auto pair = [&](double ix, double iy, double ox, double oy, double ipx, double ipy, double inx, double iny,
                    double opx, double opy, double onx, double ony) {
      add({ix, iy, ox, oy, {ipx, ipy}, {inx, iny}, {opx, opy}, {onx, ony}}, true, true, true);
    };
    if (r >= 0) {
      const double avg = (cx + cy) / 2, g = 1 + m;
      // Roundness blends both half axes towards their mean. For 1600 by 900 they are 800 and 450
      // at r = 0, 712.5 and 537.5 at 0.5, and both 625 at 1, a circle. The midpoint then scales
      // the result.
      const double rx = (cx + (avg - cx) * r) * g, ry = (cy + (avg - cy) * r) * g;
      // Half the width of the band: inner points lie f inside the middle line and outer ones f
      // outside it. Taking the smaller axis keeps the inner ellipse from turning inside out.
      const double f = F * std::fmin(rx, ry);
      const double a = k * (ry - f), b = k * (ry + f), c = k * (rx - f), d = k * (rx + f);
      pair(cx + rx - f, cy, cx + rx + f, cy, 0, a, 0, -a, 0, b, 0, -b);
      pair(cx, cy - ry + f, cx, cy - ry - f, c, 0, -c, 0, d, 0, -d, 0);
      pair(cx - rx + f, cy, cx - rx - f, cy, 0, -a, 0, a, 0, -b, 0, b);
      pair(cx, cy + ry - f, cx, cy + ry + f, -c, 0, c, 0, -d, 0, d, 0);
    } else {
      // Negative roundness gives a rectangle with rounded corners. R shrinks from half the longer
      // side near r = 0 to a twentieth of it at r = -1.
      const double M = std::fmax(w, h), R = 0.5 * M * (1 + 0.9 * r);
      // Eight pairs are used when the corners leave straight parts on all four sides. For 1600 by
      // 900, r = -0.8 gives R = 224, below 450, and lands here. With r = -0.2, R is 656 and the
      // short sides become single arcs.
      if (std::fmin(cx, cy) > R) {
        // `mm` pushes the sides outwards, or inwards if negative, and the corner radius grows with
        // it, so the corner centres stay where they are.
        const double mm = m * R, rho = R + mm, f = F * rho, a = k * (rho - f), b = k * (rho + f);
        // The handle that faces a straight side is zero and only the one on the corner arc is set,
        // here and in the other corner pairs.
        pair(w + mm - f, h - R, w + mm + f, h - R, 0, a, 0, 0, 0, b, 0, 0);
        pair(w + mm - f, R, w + mm + f, R, 0, 0, 0, -a, 0, 0, 0, -b);
        pair(w - R, f - mm, w - R, -mm - f, a, 0, 0, 0, b, 0, 0, 0);
        pair(R, f - mm, R, -mm - f, 0, 0, -a, 0, 0, 0, -b, 0);
        pair(f - mm, R, -mm - f, R, 0, -a, 0, 0, 0, -b, 0, 0);
        pair(f - mm, h - R, -mm - f, h - R, 0, 0, 0, a, 0, 0, 0, b);
        pair(R, h + mm - f, R, h + mm + f, -a, 0, 0, 0, -b, 0, 0, 0);
        pair(w - R, h + mm - f, w - R, h + mm + f, 0, 0, a, 0, 0, 0, b, 0);
      } else if (w > h) {
        // On a wide image the left and right ends are half ellipses with one pair at mid height,
        // which leaves six pairs. The horizontal tangents use R and the vertical ones cy.
        const double mm = m * cy, f = F * (cy + mm);
        const double ax = k * (R + mm - f), bx = k * (R + mm + f), ay = k * (cy + mm - f), by = k * (cy + mm + f);
        pair(w - R, h + mm - f, w - R, h + mm + f, 0, 0, ax, 0, 0, 0, bx, 0);
        pair(w + mm - f, cy, w + mm + f, cy, 0, ay, 0, -ay, 0, by, 0, -by);
        pair(w - R, f - mm, w - R, -mm - f, ax, 0, 0, 0, bx, 0, 0, 0);
        pair(R, f - mm, R, -mm - f, 0, 0, -ax, 0, 0, 0, -bx, 0);
        pair(f - mm, cy, -mm - f, cy, 0, -ay, 0, ay, 0, -by, 0, by);
        pair(R, h + mm - f, R, h + mm + f, -ax, 0, 0, 0, -bx, 0, 0, 0);
      } else {
        // The tall counterpart: the top and bottom are the curved ends, so cx and R trade places
        // in the tangents.
        const double mm = m * cx, f = F * (cx + mm);
        const double ax = k * (cx + mm - f), bx = k * (cx + mm + f), ay = k * (R + mm - f), by = k * (R + mm + f);
        pair(w + mm - f, R, w + mm + f, R, 0, 0, 0, -ay, 0, 0, 0, -by);
        pair(cx, f - mm, cx, -mm - f, ax, 0, -ax, 0, bx, 0, -bx, 0);
        pair(f - mm, R, -mm - f, R, 0, -ay, 0, 0, 0, -by, 0, 0);
        pair(f - mm, h - R, -mm - f, h - R, 0, 0, 0, ay, 0, 0, 0, by);
        pair(cx, h + mm - f, cx, h + mm + f, -ax, 0, ax, 0, -bx, 0, bx, 0);
        pair(w + mm - f, h - R, w + mm + f, h - R, 0, ay, 0, 0, 0, by, 0, 0);
      }
    }
  }
  outlineValid = false;
  UpdateWidgetPosition(true);
  NotifyOwner();
}

// A vignette is rebuilt when the raster size or one of its settings changes. The other presets are
// built once, after which the kind becomes free and later calls leave the contour alone.
void CMvShadingMask::BuildShapes(const u32 size[2]) {
  CContour* first = m_data->GetAt(0);
  if (!first) return;
  if (m_kind == kVignette) {
    if (m_builtSize[0] == size[0] && m_builtSize[1] == size[1] && std::fabs(m_midpoint - m_builtMidpoint) <= kEps &&
        std::fabs(m_roundness - m_builtRoundness) <= kEps && std::fabs(m_feather - m_builtFeather) <= kEps)
      return;
    // A vignette always fits the current raster, so its reference size follows it. The other
    // presets use the reference size that is already set.
    m_referenceWidth = size[0];
    m_referenceHeight = size[1];
    const double ref[2] = {m_referenceWidth, m_referenceHeight};
    first->BuildParametricShape(4, ref, m_midpoint, m_roundness, m_feather);
    m_builtSize[0] = size[0];
    m_builtSize[1] = size[1];
    m_builtMidpoint = m_midpoint;
    m_builtRoundness = m_roundness;
    m_builtFeather = m_feather;
  } else if (m_kind >= kSquare && m_kind <= kFeatheredEllipse) {
    const double ref[2] = {m_referenceWidth, m_referenceHeight};
    // The kind is passed on as the shape number, so the enumerators must match the numbers tested
    // in BuildParametricShape. Shapes 1 to 3 do not read the last three arguments.
    first->BuildParametricShape(m_kind, ref, 50, 0, 50);
    m_kind = kFree;
  }
}

// The order matters: the reference size must be known before BuildShapes uses it, and the shapes
// must exist before they are flattened.
void CMvShadingMask::PrepareRaster(const i32 rect[4], bool forGpu) {
  const i32 w = rect[2] - rect[0], h = rect[3] - rect[1];
  // Written as a negated comparison so that a NaN size is replaced as well.
  if (!(m_referenceWidth > kEps) || !(m_referenceHeight > kEps)) {
    m_referenceWidth = w;
    m_referenceHeight = h;
  }
  // An inverted rectangle counts as empty. Converted directly, a negative size would wrap to a
  // huge unsigned one.
  const u32 size[2] = {u32(w > 0 ? w : 0), u32(h > 0 ? h : 0)};
  BuildShapes(size);
  for (u32 i = 0; i < m_data->GetCount(); ++i) m_data->GetAt(i)->Flatten();
  if (forGpu) {
    FreeGpuTables();
    // Every entry starts at 0, so rows that are never collected read as
    // empty ranges, not as whatever the allocator left there.
    m_rowTable = new (std::nothrow) u32[size[1] + 1]();
    m_rowsStored = 0;
    m_rasterWidth = size[0];
    m_rasterHeight = size[1];
    // Starts with room for two spans per row. An empty raster still requests one element, and a
    // failed allocation is recorded as capacity 0.
    const u32 capacity = 2 * size[1];
    m_spans = ::operator new(sizeof(CContour::SSpan) * (capacity ? capacity : 1), std::nothrow);
    m_spanCapacity = m_spans ? capacity : 0;
    m_spanCount = 0;
  }
}

// ---- flattening ----

SVertexPair* CContour::NewVertex(const CPointPair& p, double t) {
  // The budget is shared by the whole outline. Callers treat an exhausted budget and a failed
  // allocation alike, as null.
  if (m_vertexBudget == 0) return nullptr;
  auto* v = new (std::nothrow) SVertexPair;
  if (!v) return nullptr;
  --m_vertexBudget;
  v->innerX = p.values[CPointPair::kInnerX];
  v->innerY = p.values[CPointPair::kInnerY];
  v->outerX = p.values[CPointPair::kOuterX];
  v->outerY = p.values[CPointPair::kOuterY];
  v->t = t;
  v->exponent = p.values[CPointPair::kExponent];
  v->weight = p.values[CPointPair::kWeight];
  v->edgeClass = 0;
  v->detached = p.detached;
  return v;
}

void CContour::Flatten() {
  if (outlineValid) return;
  // Set before the work, so an outline that stays empty or is cut short is not rebuilt on each
  // call. It stays as it is until an edit clears the flag.
  outlineValid = 1;
  DeleteVertices();
  cellIndex.valid = false;
  // The primitives point into the vertices just deleted, so they must be rebuilt before they are
  // read again.
  tessellationValid = 0;
  m_vertexBudget = kVertexBudget;
  if (!currentSet || currentSet->pairs.GetCount() < 2) return;
  bool full = false;
  for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n && !full; n = n->next) {
    CPointPair& p = *CMvList<CPointPair>::ItemOf(n);
    CPointPair& q = *CMvList<CPointPair>::ItemOf(n->next ? n->next : currentSet->pairs.GetHeadPosition());
    CMvListNode* start = vertices.GetTailPosition();
    // Only the first segment creates its own start vertex; later ones begin at the end vertex of
    // the segment before.
    if (!start) {
      SVertexPair* v = NewVertex(p, 0.0);
      if (!v || !(start = vertices.AddTail(v))) {
        delete v;
        break;
      }
    }
    SVertexPair* e = NewVertex(q, 1.0);
    CMvListNode* end = e ? vertices.AddTail(e) : nullptr;
    if (!end) {
      delete e;
      break;
    }
    // Without a spline end the segment is a straight line and its end vertex is enough. Otherwise
    // the new vertices go between start and end.
    if (p.spline || q.spline) SubdivideSegment(p, q, start, end, 0.0, 1.0, 0);
    // Must follow the subdivision, since start->next is only then the segment's first vertex. The
    // start itself belongs to the previous segment.
    p.outlineLink = Vertex(start->next);
    full = m_vertexBudget == 0;
  }
  if (vertices.GetCount()) {
    // The closing segment ends at the head pair again, so the very first vertex is a duplicate.
    // Four straight pairs produce five vertices and keep four.
    SVertexPair* first = vertices.RemoveHead();
    for (CMvListNode* n = currentSet->pairs.GetHeadPosition(); n; n = n->next)
      if (CMvList<CPointPair>::ItemOf(n)->outlineLink == first)
        CMvList<CPointPair>::ItemOf(n)->outlineLink = Vertex(vertices.GetHeadPosition());
    delete first;
  }
  // Bounds cover the inner outline only. The inverted start values let the first vertex set all
  // four.
  bounds[0] = bounds[1] = DBL_MAX;
  bounds[2] = bounds[3] = -DBL_MAX;
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) {
    const SVertexPair* v = Vertex(n);
    bounds[0] = std::fmin(bounds[0], v->innerX);
    bounds[1] = std::fmin(bounds[1], v->innerY);
    bounds[2] = std::fmax(bounds[2], v->innerX);
    bounds[3] = std::fmax(bounds[3], v->innerY);
  }
}

// Adds vertices between a and b until the chords follow the curve closely enough. Each step cuts
// the range into quarters, recurses into the first three and lets the loop go on with the last.
void CContour::SubdivideSegment(const CPointPair& p, const CPointPair& q, CMvListNode* a, CMvListNode* b, double t0,
                                double t1, u32 depth) {
  if (depth > 8) return;
  const double* P = p.values;
  const double* Q = q.values;
  // If neither end is detached, the outer curve equals the inner one and its control points are
  // simply copied.
  const bool banded = p.detached || q.detached;
  const double ix[4] = {P[CPointPair::kInnerX], P[CPointPair::kInnerX] + 2 * P[CPointPair::kInnerNextX],
                        Q[CPointPair::kInnerX] + 2 * Q[CPointPair::kInnerPrevX], Q[CPointPair::kInnerX]};
  const double iy[4] = {P[CPointPair::kInnerY], P[CPointPair::kInnerY] + 2 * P[CPointPair::kInnerNextY],
                        Q[CPointPair::kInnerY] + 2 * Q[CPointPair::kInnerPrevY], Q[CPointPair::kInnerY]};
  double ox[4], oy[4];
  if (banded) {
    const double x[4] = {P[CPointPair::kOuterX], P[CPointPair::kOuterX] + 2 * P[CPointPair::kOuterNextX],
                         Q[CPointPair::kOuterX] + 2 * Q[CPointPair::kOuterPrevX], Q[CPointPair::kOuterX]};
    const double y[4] = {P[CPointPair::kOuterY], P[CPointPair::kOuterY] + 2 * P[CPointPair::kOuterNextY],
                         Q[CPointPair::kOuterY] + 2 * Q[CPointPair::kOuterPrevY], Q[CPointPair::kOuterY]};
    std::memcpy(ox, x, sizeof ox);
    std::memcpy(oy, y, sizeof oy);
  } else {
    std::memcpy(ox, ix, sizeof ox);
    std::memcpy(oy, iy, sizeof oy);
  }
  for (u32 level = depth + 1; level <= 9; ++level) {
    const SVertexPair* A = Vertex(a);
    const SVertexPair* B = Vertex(b);
    const double di = (B->innerX - A->innerX) * (B->innerX - A->innerX) + (B->innerY - A->innerY) * (B->innerY - A->innerY);
    const double dq = (B->outerX - A->outerX) * (B->outerX - A->outerX) + (B->outerY - A->outerY) * (B->outerY - A->outerY);
    // Stops once both chords are at most one unit long, as finer vertices would add nothing
    // useful.
    if (di <= 1.0 && dq <= 1.0) return;
    // Parameters refer to the whole segment, not to the current part. The first pass uses 0.25,
    // 0.5 and 0.75; the next pass of the loop covers 0.75 to 1 with 0.8125, 0.875 and 0.9375.
    const double tq[3] = {t0 + 0.25 * (t1 - t0), t0 + 0.5 * (t1 - t0), t0 + 0.75 * (t1 - t0)};
    double pi[3][2], po[3][2];
    bool flat = true;
    for (int i = 0; i < 3; ++i) {
      Bezier(ix[0], ix[1], ix[2], ix[3], tq[i], &pi[i][0]);
      Bezier(iy[0], iy[1], iy[2], iy[3], tq[i], &pi[i][1]);
      Bezier(ox[0], ox[1], ox[2], ox[3], tq[i], &po[i][0]);
      Bezier(oy[0], oy[1], oy[2], oy[3], tq[i], &po[i][1]);
      // The limit is squared: half a unit of deviation, on either the inner or the outer curve,
      // calls for a split.
      if (DistanceToLineSq(pi[i][0], pi[i][1], A->innerX, A->innerY, B->innerX, B->innerY) > 0.25 ||
          DistanceToLineSq(po[i][0], po[i][1], A->outerX, A->outerY, B->outerX, B->outerY) > 0.25)
        flat = false;
    }
    if (flat) return;
    CMvListNode* qn[3];
    // Each vertex is inserted after the one before it, so the list stays ordered by t. If a later
    // one fails, those already inserted remain as valid points of the curve.
    CMvListNode* after = a;
    for (int i = 0; i < 3; ++i) {
      // The budget ends the subdivision as an allocation failure would.
      if (m_vertexBudget == 0) return;
      auto* v = new (std::nothrow) SVertexPair;
      if (!v) return;
      --m_vertexBudget;
      v->innerX = pi[i][0];
      v->innerY = pi[i][1];
      v->outerX = po[i][0];
      v->outerY = po[i][1];
      v->t = tq[i];
      v->exponent = P[CPointPair::kExponent] + tq[i] * (Q[CPointPair::kExponent] - P[CPointPair::kExponent]);
      v->weight = P[CPointPair::kWeight] + tq[i] * (Q[CPointPair::kWeight] - P[CPointPair::kWeight]);
      v->edgeClass = 0;
      v->detached = A->detached || B->detached;
      qn[i] = vertices.InsertAfter(after, v);
      if (!qn[i]) {
        delete v;
        return;
      }
      after = qn[i];
    }
    SubdivideSegment(p, q, a, qn[0], t0, tq[0], level);
    SubdivideSegment(p, q, qn[0], qn[1], tq[0], tq[1], level);
    SubdivideSegment(p, q, qn[1], qn[2], tq[1], tq[2], level);
    // The last quarter keeps b as its end, so only its start and t0 move on.
    a = qn[2];
    t0 = tq[2];
  }
}

// ---- tessellation ----

void CContour::Tessellate() {
  // Comes before the check, because a rebuilt outline clears tessellationValid.
  Flatten();
  if (tessellationValid) return;
  tessellationValid = 1;
  DeletePrimitives();
  if (vertices.GetCount() < 2) return;
  if (!tessellator) {
    GLUtesselator* t = gluNewTess();
    if (!t) return;
    // With the nonzero rule, parts where the contour overlaps itself in the same direction stay
    // filled, and the drawing direction does not matter.
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&OnEnd));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    tessellator = t;
  }
  GLUtesselator* t = static_cast<GLUtesselator*>(tessellator);
  gluTessBeginPolygon(t, this);
  gluTessBeginContour(t);
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) {
    SVertexPair* v = Vertex(n);
    GLdouble xyz[3] = {v->innerX, v->innerY, 0.0};
    // The last argument is what OnVertex later receives, so it has to point into the vertex itself
    // and not at the local array.
    gluTessVertex(t, xyz, &v->innerX);
  }
  gluTessEndContour(t);
  gluTessEndPolygon(t);
}

// Area of the inner outline, as the sum of the tessellated triangles. Overlapping parts count
// once, because the tessellator has already merged them.
double CContour::Area() {
  Tessellate();
  double area = 0.0;
  for (CMvListNode* n = primitives.GetHeadPosition(); n; n = n->next) {
    const SPrimitive* p = CMvList<SPrimitive>::ItemOf(n);
    const u32 count = p->vertices.GetCount();
    const double* v0 = nullptr;
    const double* v1 = nullptr;
    u32 i = 0;
    for (CMvListNode* m = p->vertices.GetHeadPosition(); m; m = m->next, ++i) {
      const double* v = CMvList<double>::ItemOf(m);
      if (p->type == GL_TRIANGLES) {
        if (i % 3 == 0) v0 = v;
        else if (i % 3 == 1) v1 = v;
        else area += Heron(v0, v1, v);
      } else if (p->type == GL_TRIANGLE_STRIP) {
        // From the third vertex on, each strip vertex closes a triangle with the two before it.
        // Four vertices make two triangles.
        if (i >= 2) area += Heron(v0, v1, v);
        v0 = v1;
        v1 = v;
      } else if (p->type == GL_TRIANGLE_FAN) {
        // In a fan v0 stays the hub and v1 is the previous rim vertex, which is why v1 moves on
        // only after the area has been added.
        if (i == 0) v0 = v;
        else if (i >= 2) area += Heron(v0, v1, v);
        if (i >= 1) v1 = v;
      }
    }
    (void)count;
  }
  return area;
}

}  // namespace Tinctor
