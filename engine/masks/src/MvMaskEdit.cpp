// Contour editing behind the transformation widget: move, scale, shear,
// rotate and band growth of the chosen points, and the inside/outside tests
// they rely on.
#include <cmath>
#include <random>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using SVertexPair = CContour::SVertexPair;

constexpr double kEps = 1e-9;

// Pointers in list order to pairs the list still owns; empty when there is no current set.
std::vector<CPointPair*> Pairs(const CContour& c) {
  std::vector<CPointPair*> v;
  if (c.currentSet)
    for (CMvListNode* n = c.currentSet->pairs.GetHeadPosition(); n; n = n->next)
      v.push_back(CMvList<CPointPair>::ItemOf(n));
  return v;
}

struct V2 {
  double x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(double s, V2 a) { return {s * a.x, s * a.y}; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Length(V2 a) { return std::sqrt(Dot(a, a)); }
// Lengths of exactly 0 or 1 stay as they are.
V2 Normalise(V2 a) {
  const double l = Length(a);
  return l == 0.0 || l == 1.0 ? a : (1.0 / l) * a;
}

V2 Get(const CPointPair& p, u32 i) { return {p.values[i], p.values[i + 1]}; }
void Set(CPointPair& p, u32 i, V2 v) {
  p.values[i] = v.x;
  p.values[i + 1] = v.y;
}

// A point's position and tangents (6 values from base) through a map.
template <class Map>
void MapPoint(CPointPair& p, u32 base, const Map& position, const Map& linear, bool tangents) {
  Set(p, base, position(Get(p, base)));
  if (!tangents) return;
  // Tangents are offsets from the point, so they take only the linear part; a translation or a
  // centre applied to them would bend the curve.
  Set(p, base + 2, linear(Get(p, base + 2)));
  Set(p, base + 4, linear(Get(p, base + 4)));
}

}  // namespace

// The walk shared by the point edits: inner points with their attached outer
// ones, then outer points on their own (which detaches them).
template <class Map>
void CContour::EditChosen(bool selectedOnly, bool includeUnkeyed, const Map& position, const Map& linear,
                          bool tangents) {
  for (CPointPair* p : Pairs(*this)) {
    // Without includeUnkeyed, only pairs flagged keyedHere are edited.
    if (!includeUnkeyed && !p->keyedHere) continue;
    const bool inner = !selectedOnly || p->innerSelected;
    // An attached outer point counts on its own only when it is selected and its inner point is
    // not. In every other case it follows the inner point through the copy below, and mapping it
    // as well would apply the edit twice.
    const bool outer = p->detached ? (!selectedOnly || p->outerSelected) : (selectedOnly && p->outerSelected && !p->innerSelected);
    if (!inner && !outer) continue;
    const bool spline = tangents || p->spline;
    if (inner) {
      MapPoint(*p, CPointPair::kInnerX, position, linear, spline);
      // Copying all six values after the map keeps an attached outer point exactly on its inner
      // one.
      if (!p->detached)
        for (u32 i = 0; i < 6; ++i) p->values[CPointPair::kOuterX + i] = p->values[CPointPair::kInnerX + i];
    }
    if (outer) {
      MapPoint(*p, CPointPair::kOuterX, position, linear, spline);
      // The outer point has now left its inner one; without the flag the next inner edit would
      // copy over it.
      if (!inner) p->detached = true;
    }
    p->SetKeys(currentTime);
    outlineValid = false;
  }
  if (includeUnkeyed) NotifyOwner();
}

void CContour::Move(const double delta[2], bool selectedOnly, bool includeUnkeyed) {
  const V2 d{delta[0], delta[1]};
  auto position = [d](V2 p) { return p + d; };
  auto linear = [](V2 v) { return v; };
  // EditChosen takes one Map type for both arguments and two lambdas never share a type, hence the
  // std::function wrappers. The identity as linear part leaves the tangents unchanged.
  EditChosen(selectedOnly, includeUnkeyed, std::function<V2(V2)>(position), std::function<V2(V2)>(linear), false);
}

// m maps (a, b) in the widget's frame; positions go about the widget centre.
void CContour::MapInWidgetFrame(const double m[4], bool selectedOnly, bool includeUnkeyed) {
  const double co = widget->cosAngle, si = widget->sinAngle;
  const V2 c{widget->centre[0], widget->centre[1]};
  // Turns the offset into the widget's frame, applies m there and turns it back. At angle 0 this
  // is m alone.
  std::function<V2(V2)> linear = [=](V2 v) {
    const V2 r{v.x * co - v.y * si, v.x * si + v.y * co};  // R(angle)
    const V2 s{m[0] * r.x + m[1] * r.y, m[2] * r.x + m[3] * r.y};
    return V2{s.x * co + s.y * si, -s.x * si + s.y * co};  // R(-angle)
  };
  std::function<V2(V2)> position = [=](V2 p) { return c + linear(p - c); };
  // Passing true maps the tangents of pairs without the spline flag too.
  EditChosen(selectedOnly, includeUnkeyed, position, linear, true);
}

void CContour::Scale(const double factors[2], bool selectedOnly, bool includeUnkeyed) {
  const double m[4] = {factors[0], 0, 0, factors[1]};
  MapInWidgetFrame(m, selectedOnly, includeUnkeyed);
}

void CContour::Shear(const double factors[2], bool selectedOnly, bool includeUnkeyed) {
  // At widget angle 0 an offset (x, y) becomes (x + f0·y, y + f1·x): factors (0.5, 0) take (2, 4)
  // to (4, 4).
  const double m[4] = {1, factors[0], factors[1], 1};
  MapInWidgetFrame(m, selectedOnly, includeUnkeyed);
}

void CContour::Rotate(double angle, bool selectedOnly, bool includeUnkeyed) {
  const double co = std::cos(angle), si = std::sin(angle);
  const V2 c{widget->centre[0], widget->centre[1]};
  // A positive angle turns x towards negative y: a quarter turn takes (1, 0) to (0, -1).
  std::function<V2(V2)> linear = [=](V2 d) { return V2{d.x * co + d.y * si, d.y * co - d.x * si}; };
  std::function<V2(V2)> position = [=](V2 p) { return c + linear(p - c); };
  // Linear pairs keep their zero tangents.
  EditChosen(selectedOnly, includeUnkeyed, position, linear, false);
}

// Casts a ray from `from` through `to` and counts its crossings with the closed inner control
// polygon, handles included, not with the curve itself. An even count means the ray leads outward,
// whichever way the contour winds.
bool CContour::IsOutwardDirection(const double from[2], const double to[2]) const {
  const V2 o{from[0], from[1]}, d = V2{to[0], to[1]} - o;
  const std::vector<CPointPair*> pairs = Pairs(*this);
  const size_t n = pairs.size();
  u32 crossings = 0;
  auto leg = [&](V2 a, V2 b) {
    const V2 e = b - a;
    // A zero tangent puts the handle on its point and leaves a leg without length, which has no
    // direction to cross.
    if (Dot(e, e) < kEps * kEps) return;
    const double den = d.x * e.y - d.y * e.x;
    if (den == 0.0) return;
    const V2 w = a - o;
    const double u = (w.x * d.y - w.y * d.x) / den;  // along the leg
    // The ends are widened slightly so that rounding does not lose a hit at a corner between two
    // legs.
    if (!(u > -1e-5 && u < 1.00001)) return;
    const V2 hit = a + u * e;
    // Counts only hits ahead of the origin. MiterNormal starts the ray on the polygon itself, so
    // the legs meeting there must not count.
    if (Dot(hit - o, d) > 1e-5) ++crossings;
  };
  for (size_t i = 0; i < n; ++i) {
    const CPointPair& P = *pairs[i];
    const CPointPair& Q = *pairs[(i + 1) % n];
    const V2 p = Get(P, CPointPair::kInnerX), q = Get(Q, CPointPair::kInnerX);
    // A handle lies at its point plus twice the stored tangent; the factors of 0.5 in GrowBand
    // follow from this.
    const V2 h1 = p + 2.0 * Get(P, CPointPair::kInnerNextX), h2 = q + 2.0 * Get(Q, CPointPair::kInnerPrevX);
    leg(p, h1);
    leg(h1, h2);
    leg(h2, q);
  }
  return crossings % 2 == 0;
}

namespace {

// The miter normal of two legs, turned outward at `at`.
V2 MiterNormal(const CContour& c, V2 in, V2 out, V2 at) {
  in = Normalise(in);
  out = Normalise(out);
  // Sine of half the angle between the legs, which sets the miter length: a straight run gives s =
  // 1 and f = 1, a right angle s = 0.707 and f = 1.414. The clamp keeps rounding from pushing the
  // cosine outside the domain of acos.
  const double s = std::sin(std::acos(std::fmax(-1.0, std::fmin(1.0, -Dot(in, out)))) / 2);
  // Limits the miter at a sharp spike, where 1 / s would grow without bound.
  const double f = s <= 0.001 ? 1000.0 : 1.0 / s;
  const V2 b = Normalise(in + out);
  V2 normal = f * V2{-b.y, b.x};
  const double a[2] = {at.x, at.y}, t[2] = {at.x + normal.x, at.y + normal.y};
  // The perpendicular may point to either side, so a trial step from `at` decides the sign.
  if (!c.IsOutwardDirection(a, t)) normal = -1.0 * normal;
  return normal;
}

// The limit applies to the squared length, so a vector shorter than about 3.2e-5 gives way to the
// fallback.
V2 OrIfTiny(V2 v, V2 fallback) { return Dot(v, v) < kEps ? fallback : v; }

}  // namespace

// Pushes the outer outline away by amount, adding to where it already is. All normals come from
// inner values, which this method never changes, so the order of the pairs does not affect the
// result.
void CContour::GrowBand(double amount, bool selectedOnly, bool includeUnkeyed) {
  const std::vector<CPointPair*> pairs = Pairs(*this);
  const size_t n = pairs.size();
  if (n < 2) return;
  for (size_t i = 0; i < n; ++i) {
    CPointPair& P = *pairs[i];
    if (!includeUnkeyed && !P.keyedHere) continue;
    if (selectedOnly && !P.IsSelected()) continue;
    // Adding n first keeps the unsigned index from wrapping: with 4 pairs, i = 0 gives 3.
    const CPointPair& A = *pairs[(i + n - 1) % n];
    const CPointPair& B = *pairs[(i + 1) % n];
    const V2 p = Get(P, CPointPair::kInnerX), prev = Get(P, CPointPair::kInnerPrevX),
             next = Get(P, CPointPair::kInnerNextX);
    const V2 aHandle = Get(A, CPointPair::kInnerX) + 2.0 * Get(A, CPointPair::kInnerNextX);
    const V2 bHandle = Get(B, CPointPair::kInnerX) + 2.0 * Get(B, CPointPair::kInnerPrevX);
    if (P.spline) {
      // Each outer handle is offset from both legs that meet at its inner one.
      const V2 h1 = p + 2.0 * prev, h2 = p + 2.0 * next;
      const V2 n1 = MiterNormal(*this, h1 - aHandle, -2.0 * prev, h1);
      const V2 n2 = MiterNormal(*this, 2.0 * next, bHandle - h2, h2);
      // Half the shift goes into the tangent because the handle lies at twice its value, so the
      // handle moves by amount * n1.
      Set(P, CPointPair::kOuterPrevX, Get(P, CPointPair::kOuterPrevX) + 0.5 * amount * n1);
      Set(P, CPointPair::kOuterNextX, Get(P, CPointPair::kOuterNextX) + 0.5 * amount * n2);
      if (P.smooth) {
        const double lp = Length(prev), ln = Length(next);
        // Each normal is weighted by the opposite tangent's length: lp = 1 and ln = 3 give amount
        // * (3·n1 + n2) / 4. A point between two opposite handles divides their line in that same
        // ratio, so it stays on the line between the shifted handles. Two zero tangents would
        // divide by zero and give no offset instead.
        const V2 offset = lp + ln > 0 ? (amount / (ln + lp)) * (ln * n1 + lp * n2) : V2{0, 0};
        Set(P, CPointPair::kOuterX, Get(P, CPointPair::kOuterX) + offset);
        // The point has moved by offset, so half of it is taken out of each tangent to hold the
        // handles where the lines above put them.
        Set(P, CPointPair::kOuterPrevX, Get(P, CPointPair::kOuterPrevX) - 0.5 * offset);
        Set(P, CPointPair::kOuterNextX, Get(P, CPointPair::kOuterNextX) - 0.5 * offset);
        // An attached pair would lose the new outer values at the next inner edit, which copies
        // the inner ones over them.
        P.detached = true;
        P.SetKeys(currentTime);
        outlineValid = false;
        continue;
      }
    }
    // Directions of travel into and out of the point. A spline uses its own handles, or the chord
    // to the neighbour when a handle is drawn in; other pairs aim at the neighbour's facing
    // handle.
    V2 in, out;
    if (P.spline) {
      in = OrIfTiny(-2.0 * prev, p - Get(A, CPointPair::kInnerX));
      out = OrIfTiny(2.0 * next, Get(B, CPointPair::kInnerX) - p);
    } else {
      in = p - aHandle;
      out = bHandle - p;
    }
    const V2 normal = MiterNormal(*this, in, out, p);
    Set(P, CPointPair::kOuterX, Get(P, CPointPair::kOuterX) + amount * normal);
    if (P.spline) {
      // Cancels the point's own shift, so a corner's handles keep only the offsets from n1 and n2.
      Set(P, CPointPair::kOuterPrevX, Get(P, CPointPair::kOuterPrevX) - 0.5 * amount * normal);
      Set(P, CPointPair::kOuterNextX, Get(P, CPointPair::kOuterNextX) - 0.5 * amount * normal);
    }
    P.detached = true;
    P.SetKeys(currentTime);
    outlineValid = false;
  }
  if (includeUnkeyed) NotifyOwner();
}

// Draws points evenly in the bounding box until one falls inside the inner ring. It returns false
// and leaves out alone for fewer than three vertices, or when 1000 draws all miss, as can happen
// with a very thin contour.
bool CContour::RandomInsidePoint(double out[2], std::mt19937_64* generator) {
  Flatten();
  std::vector<const SVertexPair*> ring;
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) ring.push_back(CMvList<SVertexPair>::ItemOf(n));
  if (ring.size() < 3) return false;
  // One generator per thread, seeded on first use, so no lock is needed; a caller that wants a
  // repeatable sequence passes its own.
  thread_local std::mt19937_64 own{std::random_device{}()};
  std::mt19937_64& g = generator ? *generator : own;
  std::uniform_real_distribution<double> ux(bounds[0], bounds[2]), uy(bounds[1], bounds[3]);
  for (int k = 0; k < 1000; ++k) {
    const double x = ux(g), y = uy(g);
    bool inside = false;
    // j starts at the last vertex, so the closing edge is tested too.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double xi = ring[i]->innerX, yi = ring[i]->innerY, xj = ring[j]->innerX, yj = ring[j]->innerY;
      // Even-odd test with a ray towards larger x. An edge counts only if its ends lie on
      // different sides of y, so a horizontal one never reaches the division. For the edge (0, 0)
      // to (4, 4) and the point (1, 2), the crossing is at x = 2 and the state flips.
      if ((yi > y) != (yj > y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
    }
    if (inside) {
      out[0] = x;
      out[1] = y;
      return true;
    }
  }
  return false;
}

// ---- the widget's slots ----

void CMvShadingMask::CContour::CWidget::Move(double delta[2], bool selectedOnly, bool includeUnkeyed) {
  contour->Move(delta, selectedOnly, includeUnkeyed);
}
void CMvShadingMask::CContour::CWidget::Scale(const double factors[2], bool selectedOnly, bool includeUnkeyed) {
  contour->Scale(factors, selectedOnly, includeUnkeyed);
}
// These factors are the off-diagonal terms, so {0, 0} leaves positions as they are, where Scale
// needs {1, 1}.
void CMvShadingMask::CContour::CWidget::ScaleAlt(const double factors[2], bool selectedOnly, bool includeUnkeyed) {
  contour->Shear(factors, selectedOnly, includeUnkeyed);
}
void CMvShadingMask::CContour::CWidget::Rotate(double* angle, bool selectedOnly, bool includeUnkeyed) {
  if (angle) contour->Rotate(*angle, selectedOnly, includeUnkeyed);
}
void CMvShadingMask::CContour::CWidget::Adjust(double amount, bool selectedOnly, bool includeUnkeyed) {
  contour->GrowBand(amount, selectedOnly, includeUnkeyed);
}

}  // namespace Tinctor
