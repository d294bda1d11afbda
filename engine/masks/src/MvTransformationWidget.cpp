/*
 * Draws an on-screen transform handle and turns pointer drags or numeric commands into move,
 * scale, rotate and adjust calls on the shapes it controls. BeginDrag hit-tests the glyph through
 * PartAt and stores the part and pointer; each Drag then applies only the change since the
 * previous pointer, so BeginDrag has to come first. ApplyCommand reaches the same operations
 * without a pointer. Both keep a running undo history (scaleUndo, scaleAltSum, adjustSum) that the
 * reset commands play back. Draw and PartAt share one lazily built glyph, and size, opacity,
 * damping and visibility are shared by all widgets.
 */
#include "tinctor/masks/MvTransformationWidget.h"

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <vector>

#include "tinctor/settings/MvGlobalSettings.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kQuarterPi = 0.7853981633974483;

// One instance serves all widgets. The reciprocal has to change together with handleScale, because
// Draw multiplies by one and PartAt by the other.
struct SLook {
  double handleScale = 25.0;
  double reciprocal = 1.0 / 25.0;
  float opacity = 1.5f;
  double damping = 100.0;
  std::atomic<bool> show{true};
};

SLook s_look;
std::once_flag s_lookOnce;

// Masks are built on several threads; the first widget of any of them reads
// the settings, the others wait until it has.
SLook& Look() {
  std::call_once(s_lookOnce, [] {
    CMvStorage* st = Tinctor::CMvGlobalSettings::GetInstance().GetStorage();
    // Without a storage the defaults above stay in force, and call_once still counts this as done,
    // so the settings are not read again later.
    if (!st) return;
    const double scale = st->GetDouble(CMvString("Application.TransformationWidget.Scale"), 25.0);
    s_look.handleScale = scale;
    s_look.reciprocal = scale != 0.0 ? 1.0 / scale : 0.0;
    s_look.opacity = float(st->GetDouble(CMvString("Application.TransformationWidget.Opacity"), 1.5));
    s_look.damping = CMvTransformationWidget::DampingFromSensitivity(
        st->GetDouble(CMvString("Application.TransformationWidget.Sensitivity"), 0.5));
  });
  return s_look;
}

struct SPt {
  double a, b;
};
using Tri = std::array<SPt, 3>;

SPt Arc(double r, double degrees) {
  const double t = degrees * kPi / 180.0;
  return {r * std::cos(t), r * std::sin(t)};
}

// n rim points give n - 1 triangles that share the centre; a rim of fewer than two points adds
// nothing.
void Fan(std::vector<Tri>& out, SPt centre, const std::vector<SPt>& rim) {
  for (size_t i = 1; i < rim.size(); ++i) out.push_back({centre, rim[i - 1], rim[i]});
}

// Every 9 degrees from `from` towards `to`, and `to` itself when it is off
// that grid.
std::vector<SPt> ArcPoints(double r, double from, double to) {
  // The 1e-9 slack keeps an end point that lies on the grid from being lost to rounding. From 225
  // to 120 the loop yields 225, 216 and so on to 126, stops at 117, and since 126 is not 120 the
  // end is appended: 13 points. From 45 to 90 the loop itself reaches 90, so nothing is appended.
  std::vector<SPt> p;
  const double step = from > to ? -9.0 : 9.0;
  double d = from;
  for (; step < 0 ? d >= to - 1e-9 : d <= to + 1e-9; d += step) p.push_back(Arc(r, d));
  if (std::fabs(d - step - to) > 1e-9) p.push_back(Arc(r, to));
  return p;
}

// The glyph's parts in stored coordinates.
struct SGlyph {
  // Just one half of the glyph is stored. The other half comes from swapping the two coordinates,
  // a reflection across the 45 degree diagonal, so the Y arrow doubles as the X arrow.
  std::vector<Tri> centre, arrow, wedge, ring, slider, bar;
  std::vector<std::array<SPt, 2>> outline;  // 43 segments
  SGlyph() {
    // The half disc from 225 to 45 degrees has its straight edge on the mirror diagonal, so it and
    // its reflection form a full disc.
    Fan(centre, {0, 0}, ArcPoints(0.5, 225, 45));
    arrow.push_back({SPt{-0.65, 1.5}, SPt{-0.25, 2.0}, SPt{0.15, 1.5}});
    std::vector<SPt> shaft = {{0, 1.5}};
    for (SPt p : ArcPoints(0.5, 90, 180)) shaft.push_back(p);
    Fan(arrow, {-0.5, 1.5}, shaft);
    Fan(wedge, {0, 1.25}, ArcPoints(0.5, 45, 90));
    wedge.push_back({SPt{0, 1.25}, SPt{1.25, 1.25}, SPt{0.35, 0.35}});
    // Both arcs use the same angles and therefore have equally many points, which the loop below
    // relies on when it indexes them in pairs.
    std::vector<SPt> in = ArcPoints(0.707, 225, 120), out = ArcPoints(1.0, 225, 120);
    // Replaces the arc's own end point, about (-0.5, 0.8660), before the ring and the outline are
    // built, so both use the same corner.
    out.back() = {-0.5, 0.8628118661668};
    for (size_t i = 1; i < in.size(); ++i) {
      ring.push_back({in[i - 1], out[i - 1], out[i]});
      ring.push_back({in[i - 1], out[i], in[i]});
    }
    Fan(bar, {-1, 1.366}, ArcPoints(1.0, 180, 120));
    const SPt s[6] = {{0, 1.25}, {0, 1.5}, {0.15, 1.5}, {1.25, 1.25}, {1.75, 1.75}, {-0.05, 1.75}};
    // Used for hit testing only. Draw has its own quads for this handle, so a change of shape has
    // to be made in both places.
    slider = {{s[0], s[1], s[2]}, {s[0], s[2], s[3]}, {s[2], s[3], s[4]}, {s[1], s[2], s[5]}};
    // Outline artwork: 0 and 1 the bar, 2 the slider, then the rest.
    outline.push_back({SPt{-1, 1.366}, Arc(1.0, 180)});
    outline.push_back({SPt{-1, 1.366}, Arc(1.0, 120)});
    outline.push_back({s[3], s[4]});
    // Draw picks outline segments by index, so the first three pushes must stay first. The chains
    // add 20, 3 and 12 segments to them, 38 in all, and zero-length segments fill the list up to
    // 43.
    auto chain = [&](const std::vector<SPt>& p) {
      for (size_t i = 1; i < p.size() && outline.size() < 43; ++i) outline.push_back({p[i - 1], p[i]});
    };
    chain(ArcPoints(0.5, 225, 45));
    chain({{-0.65, 1.5}, {-0.25, 2.0}, {0.15, 1.5}, {-0.65, 1.5}});
    chain(out);
    while (outline.size() < 43) outline.push_back({SPt{0, 0}, SPt{0, 0}});
  }
};

const SGlyph& Glyph() {
  // Built on first use; the language guarantees that concurrent first callers wait for the one
  // construction.
  static const SGlyph g;
  return g;
}

// Exactly one of the three edges counts.
bool InTriangle(const Tri& t, double x, double y) {
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    const SPt& a = t[size_t(i)];
    const SPt& b = t[size_t((i + 1) % 3)];
    // Counts edges that cross the point's horizontal line at or to the right of x. Horizontal
    // edges fail the first test, which also prevents a division by zero. For (-0.25, 1.75) in the
    // arrow head the left edge crosses at -0.45 and is ignored, the right one at -0.05 counts, and
    // the base is horizontal: count 1, inside.
    if ((y > a.b) != (y > b.b) && a.a + (y - a.b) / (b.b - a.b) * (b.a - a.a) >= x) ++count;
  }
  return count == 1;
}

bool InShape(const std::vector<Tri>& s, double x, double y) {
  for (const Tri& t : s)
    if (InTriangle(t, x, y)) return true;
  return false;
}

}  // namespace

// Works in place, so both results are computed before either is stored. With c = 0 and s = 1, (1,
// 0) becomes (0, 1), and RotateVectorInverse takes it back.
void RotateVector(double v[2], double c, double s) {
  const double x = v[0] * c - v[1] * s, y = v[1] * c + v[0] * s;
  v[0] = x;
  v[1] = y;
}

void RotateVectorInverse(double v[2], double c, double s) {
  const double x = v[0] * c + v[1] * s, y = v[1] * c - v[0] * s;
  v[0] = x;
  v[1] = y;
}

double CMvTransformationWidget::DampingFromSensitivity(double s) {
  // Clamping bounds the result to 10 through 1000. A sensitivity of 0 gives 1000, 0.5 gives 100
  // and 1 gives 10, so higher sensitivity means less damping.
  s = std::fmin(1.0, std::fmax(0.0, s));
  return std::pow(10.0, 3.0 - 2.0 * s);
}

void CMvTransformationWidget::SetHandleScale(double v) {
  // Going through Look() first makes sure the settings have been read; otherwise the first widget
  // built later would overwrite the value set here.
  SLook& l = Look();
  if (std::fabs(v - l.handleScale) <= 1e-9) return;
  l.handleScale = v;
  l.reciprocal = v != 0.0 ? 1.0 / v : 0.0;
}
double CMvTransformationWidget::GetHandleScale() { return Look().handleScale; }
void CMvTransformationWidget::SetOpacity(double v) {
  SLook& l = Look();
  if (std::fabs(v - l.opacity) > 1e-9) l.opacity = float(v);
}
double CMvTransformationWidget::GetOpacity() { return Look().opacity; }
void CMvTransformationWidget::SetDamping(double v) { Look().damping = v; }
double CMvTransformationWidget::GetDamping() { return Look().damping; }
// Bypasses Look() because the flag is not loaded from the settings; being atomic, it can be
// switched while other threads read it.
void CMvTransformationWidget::SetShowWidgets(bool v) { s_look.show.store(v); }
bool CMvTransformationWidget::GetShowWidgets() { return s_look.show.load(); }

CMvTransformationWidget::CMvTransformationWidget(bool rotation, bool scaleAlt, bool adjust)
    : allowHandleRotation(rotation), hasAdjustHandle(adjust), hasScaleAltHandles(scaleAlt),
      centre{DBL_MAX, DBL_MAX}, angle(DBL_MAX) {
  // The DBL_MAX centre and angle differ from any real position, so the SetPosition call below sees
  // both as changed and thereby initialises the undo history, the reference centre and the cached
  // sine and cosine.
  Look();
  const double origin[2] = {0.0, 0.0};
  SetPosition(origin, 0.0);
}

// The undo history is copied, so resets on the copy play back the same amounts. The active part is
// not: a drag in progress stays with the source.
CMvTransformationWidget::CMvTransformationWidget(const CMvTransformationWidget& o)
    : allowHandleRotation(o.allowHandleRotation), hasAdjustHandle(o.hasAdjustHandle),
      hasScaleAltHandles(o.hasScaleAltHandles), centre{o.centre[0], o.centre[1]}, angle(o.angle),
      cosAngle(o.cosAngle), sinAngle(o.sinAngle),
      referenceCentre{o.referenceCentre[0], o.referenceCentre[1]},
      scaleUndo{o.scaleUndo[0], o.scaleUndo[1]}, scaleAltSum{o.scaleAltSum[0], o.scaleAltSum[1]},
      adjustSum(o.adjustSum), activePart(0), lastPointer{o.lastPointer[0], o.lastPointer[1]} {}

// The one place that writes the angle after construction, which keeps cosAngle and sinAngle in
// step with it.
void CMvTransformationWidget::SetAngle(double a) {
  angle = a;
  cosAngle = std::cos(a);
  sinAngle = std::sin(a);
}

// Places the widget from outside. A new angle discards the undo history, and a new centre becomes
// the target of kCmdResetPosition. Drags and commands write the centre directly instead, so the
// reference survives them. The comparisons need the old values and must precede the assignments.
void CMvTransformationWidget::SetPosition(const double c[2], double a) {
  if (std::fabs(a - angle) > 1e-9) {
    scaleUndo[0] = scaleUndo[1] = 1.0;
    scaleAltSum[0] = scaleAltSum[1] = 0.0;
    adjustSum = 0.0;
  }
  if (std::fabs(c[0] - centre[0]) > 1e-9 || std::fabs(c[1] - centre[1]) > 1e-9) {
    referenceCentre[0] = c[0];
    referenceCentre[1] = c[1];
  }
  centre[0] = c[0];
  centre[1] = c[1];
  SetAngle(a);
}

u32 CMvTransformationWidget::PartAt(const double p[2], const double ps[2]) const {
  const double r = Look().reciprocal;
  // Exact inverse of the mapping in Draw, provided ps equals the view scale given there. At angle
  // 0, handle scale 25 and ps (1, 1), a pointer 6.25 left of and 45 above the centre (smaller y)
  // becomes (-0.25, 1.8), which lies in the arrow head and returns kScaleY.
  const double dx = (p[0] - centre[0]) * ps[0] * r, dy = -(p[1] - centre[1]) * ps[1] * r;
  const double x = dx * cosAngle + dy * sinAngle, y = dy * cosAngle - dx * sinAngle;
  const SGlyph& g = Glyph();
  // The pointer's y is already flipped; a mirrored shape swaps the axes.
  const double sx = x, sy = y, mx = y, my = x;
  // The order of the tests decides which part wins where shapes overlap, for instance the arrow's
  // shaft over the ring.
  if (InShape(g.centre, sx, sy) || InShape(g.centre, mx, my)) return kMove;
  if (InShape(g.arrow, sx, sy)) return kScaleY;
  if (InShape(g.arrow, mx, my)) return kScaleX;
  if (InShape(g.wedge, sx, sy) || InShape(g.wedge, mx, my)) return kScaleUniform;
  if (InShape(g.ring, sx, sy) || InShape(g.ring, mx, my)) return kRotate;
  if (hasAdjustHandle && (InShape(g.slider, sx, sy) || InShape(g.slider, mx, my))) return kAdjust;
  if (hasScaleAltHandles) {
    if (InShape(g.bar, sx, sy)) return kScaleAltY;
    if (InShape(g.bar, mx, my)) return kScaleAltX;
  }
  return kNone;
}

// A turn of the widget alone forgets the scale history; otherwise the turn is
// applied to the shapes first (which may change t).
void CMvTransformationWidget::TurnBy(double t, bool widgetOnly, bool f1, bool f2) {
  if (widgetOnly) {
    scaleUndo[0] = scaleUndo[1] = 1.0;
    scaleAltSum[0] = scaleAltSum[1] = 0.0;
  } else {
    Rotate(&t, f1, f2);
  }
  // Reads t after Rotate, so the widget follows the turn that was actually settled on there.
  SetAngle(angle + t);
}

void CMvTransformationWidget::BeginDrag(const double p[2], const double ps[2]) {
  activePart = PartAt(p, ps);
  lastPointer[0] = p[0];
  lastPointer[1] = p[1];
}

void CMvTransformationWidget::Drag(const double p[2], bool widgetOnly, bool f1, bool f2) {
  if (!IsActive() && !widgetOnly && !f2) return;
  const double c = cosAngle, s = sinAngle, K = Look().damping;
  const double e[2] = {p[0] - centre[0], p[1] - centre[1]};
  const double l[2] = {lastPointer[0] - centre[0], lastPointer[1] - centre[1]};
  // One axis scaled by r (ignored unless above 1e-5), or moved by v along its
  // alternative handle; the other axis keeps its size.
  const auto scaleAxis = [&](int axis, double r) {
    // Written as a negation so that a NaN ratio is rejected too. Zero and negative ratios also
    // stop here, which keeps them out of the division of scaleUndo below.
    if (!(r > 1e-5)) return;
    double f[2] = {1.0, 1.0};
    f[axis] = r;
    Scale(f, f1, f2);
    adjustSum = 0.0;
    // scaleUndo holds the factor that returns to the original size, hence the division.
    // scaleAltSum holds the negated sum of what was applied, so it can be handed to ScaleAlt as it
    // is, while adjustSum is a plain sum and is negated on reset.
    scaleUndo[axis] /= r;
    scaleAltSum[axis] *= r;
  };
  const auto scaleAltAxis = [&](int axis, double v) {
    double amount[2] = {0.0, 0.0};
    amount[axis] = v;
    ScaleAlt(amount, f1, f2);
    adjustSum = 0.0;
    scaleAltSum[axis] -= v;
    scaleAltSum[1 - axis] = 0.0;
  };
  switch (activePart) {
    case kMove: {
      double d[2] = {p[0] - lastPointer[0], p[1] - lastPointer[1]};
      if (!widgetOnly) Move(d, f1, f2);
      centre[0] += d[0];
      centre[1] += d[1];
      break;
    }
    case kScaleX:
      // Ratio of the pointer's distances along the widget's X axis, with K added to both to soften
      // it. At angle 0 and K = 100, dragging from 50 to 65 gives 165 / 150 = 1.1 rather than 1.3.
      if (!widgetOnly) scaleAxis(0, (c * e[0] - s * e[1] + K) / (c * l[0] - s * l[1] + K));
      break;
    case kScaleY:
      // The Y handle points towards negative y, so the projection is subtracted from K to make an
      // outward drag enlarge.
      if (!widgetOnly) scaleAxis(1, (K - (s * e[0] + c * e[1])) / (K - (s * l[0] + c * l[1])));
      break;
    case kScaleUniform:
      if (!widgetOnly) {
        // The wedge sits on the diagonal between the two axes, so the pointer is projected onto
        // the direction 45 degrees from the X axis.
        const double a = angle + kQuarterPi, ca = std::cos(a), sa = std::sin(a);
        const double r = (e[0] * ca - e[1] * sa + K) / (l[0] * ca - l[1] * sa + K);
        if (r > 1e-5) {
          const double f[2] = {r, r};
          Scale(f, f1, f2);
          scaleUndo[0] /= r;
          scaleUndo[1] /= r;
          scaleAltSum[0] *= r;
          scaleAltSum[1] *= r;
          adjustSum *= r;
        }
      }
      break;
    case kRotate: {
      if (widgetOnly && !allowHandleRotation) break;
      // With x as the first argument the difference grows in the same sense as the widget's angle.
      // Each atan2 lies within half a turn of zero, so one correction is enough: from 170 to -170
      // degrees gives -340, which becomes 20.
      double t = std::atan2(e[0], e[1]) - std::atan2(l[0], l[1]);
      if (t > kPi) t -= 2 * kPi;
      else if (t < -kPi) t += 2 * kPi;
      TurnBy(t, widgetOnly, f1, f2);
      break;
    }
    case kAdjust:
      if (hasAdjustHandle && !widgetOnly) {
        const double a = angle + kQuarterPi, ca = std::cos(a), sa = std::sin(a);
        const double v = ((e[0] * ca - e[1] * sa) - (l[0] * ca - l[1] * sa)) * 10.0 / (K + 1);
        Adjust(v, f1, f2);
        adjustSum += v;
        scaleAltSum[0] = scaleAltSum[1] = 0.0;
      }
      break;
    case kScaleAltX:
      if (hasScaleAltHandles && !widgetOnly) scaleAltAxis(0, ((c * e[0] - s * e[1]) - (c * l[0] - s * l[1])) / (K + 1));
      break;
    case kScaleAltY:
      if (hasScaleAltHandles && !widgetOnly) scaleAltAxis(1, ((s * l[0] + c * l[1]) - (s * e[0] + c * e[1])) / (K + 1));
      break;
    default:
      break;
  }
  // Makes the next call measure from here; without it each step would apply the whole movement
  // since BeginDrag again.
  lastPointer[0] = p[0];
  lastPointer[1] = p[1];
}

void CMvTransformationWidget::ApplyCommand(u32 command, const double value[2], bool widgetOnly, bool f1, bool f2) {
  if (!IsActive() && !widgetOnly && !f2) return;
  const double K = Look().damping;
  // The reset commands for position, scale and alternative scale read the value as axis flags: (1,
  // 0) resets X alone, and (0, 0) does nothing.
  const bool x = std::fabs(value[0]) > 1e-9, y = std::fabs(value[1]) > 1e-9;
  switch (command) {
    case kCmdMove: {
      double d[2] = {value[0], value[1]};
      if (!widgetOnly) Move(d, f1, f2);
      centre[0] += d[0];
      centre[1] += d[1];
      break;
    }
    case kCmdScale: {
      if (widgetOnly) break;
      // An exponential makes opposite values cancel: with K = 100, 101 doubles the size and -101
      // halves it.
      const double f[2] = {std::pow(2.0, value[0] / (K + 1)), std::pow(2.0, value[1] / (K + 1))};
      if (!(f[0] > 1e-5 && f[1] > 1e-5)) break;
      Scale(f, f1, f2);
      scaleUndo[0] /= f[0];
      scaleUndo[1] /= f[1];
      scaleAltSum[0] *= f[0];
      scaleAltSum[1] *= f[1];
      // The adjust sum scales along with a uniform change; a non-uniform one drops it, as
      // single-axis drags do.
      adjustSum = std::fabs(f[0] - f[1]) <= 1e-9 ? adjustSum * f[0] : 0.0;
      break;
    }
    case kCmdScaleAlt: {
      if (!hasScaleAltHandles || widgetOnly) break;
      const double v[2] = {value[0] / (K + 1), value[1] / (K + 1)};
      double amount[2];
      // Only the axis with the larger magnitude is applied, X on a tie, and the other axis loses
      // its history. For (30, -50) that is Y.
      if (std::fabs(v[0]) >= std::fabs(v[1])) {
        amount[0] = v[0];
        amount[1] = 0.0;
        scaleAltSum[0] -= v[0];
        scaleAltSum[1] = 0.0;
      } else {
        amount[0] = 0.0;
        amount[1] = v[1];
        scaleAltSum[0] = 0.0;
        scaleAltSum[1] -= v[1];
      }
      ScaleAlt(amount, f1, f2);
      adjustSum = 0.0;
      break;
    }
    case kCmdRotate: {
      double t = value[0] * kPi / 180.0;
      if (widgetOnly && !allowHandleRotation) break;
      TurnBy(t, widgetOnly, f1, f2);
      break;
    }
    case kCmdAdjust: {
      if (!hasAdjustHandle || widgetOnly) break;
      const double v = value[0] * 10.0 / (K + 1);
      Adjust(v, f1, f2);
      adjustSum += v;
      scaleAltSum[0] = scaleAltSum[1] = 0.0;
      break;
    }
    case kCmdResetPosition: {
      if (!x && !y) break;
      // When Reset returns true the command ends here, with centre and history untouched by this
      // method. The other resets follow the same pattern with their own number.
      if (!widgetOnly && Reset(5, x, y, f1, f2)) break;
      double d[2] = {x ? referenceCentre[0] - centre[0] : 0.0, y ? referenceCentre[1] - centre[1] : 0.0};
      if (!widgetOnly) Move(d, f1, f2);
      if (x) centre[0] = referenceCentre[0];
      if (y) centre[1] = referenceCentre[1];
      break;
    }
    case kCmdResetScale: {
      if (widgetOnly || (!x && !y)) break;
      if (Reset(6, x, y, f1, f2)) break;
      if (x && y) {
        const double f[2] = {scaleUndo[0], scaleUndo[1]};
        Scale(f, f1, f2);
        scaleAltSum[0] *= f[0];
        scaleAltSum[1] *= f[1];
        adjustSum = std::fabs(f[0] - f[1]) <= 1e-9 ? adjustSum * f[0] : 0.0;
        scaleUndo[0] = scaleUndo[1] = 1.0;
      } else {
        const int i = x ? 0 : 1;
        double f[2] = {1.0, 1.0};
        f[i] = scaleUndo[i];
        Scale(f, f1, f2);
        // Has to use scaleUndo before the next line sets it back to 1.
        scaleAltSum[i] *= scaleUndo[i];
        scaleUndo[i] = 1.0;
        adjustSum = 0.0;
      }
      break;
    }
    case kCmdResetScaleAlt: {
      if (!hasScaleAltHandles || widgetOnly || (!x && !y)) break;
      if (Reset(7, x, y, f1, f2)) break;
      const double amount[2] = {x ? scaleAltSum[0] : 0.0, y ? scaleAltSum[1] : 0.0};
      ScaleAlt(amount, f1, f2);
      if (x) scaleAltSum[0] = 0.0;
      if (y) scaleAltSum[1] = 0.0;
      break;
    }
    case kCmdResetRotation: {
      if (widgetOnly && !allowHandleRotation) break;
      if (widgetOnly) {
        scaleUndo[0] = scaleUndo[1] = 1.0;
        scaleAltSum[0] = scaleAltSum[1] = 0.0;
        SetAngle(0.0);
        break;
      }
      if (Reset(8, true, true, f1, f2)) break;
      double t = -angle;
      Rotate(&t, f1, f2);
      // Unlike TurnBy, this ends at exactly zero, whatever Rotate leaves in t.
      SetAngle(0.0);
      break;
    }
    case kCmdResetAdjust: {
      if (!hasAdjustHandle || widgetOnly) break;
      if (Reset(9, true, true, f1, f2)) break;
      Adjust(-adjustSum, f1, f2);
      adjustSum = 0.0;
      break;
    }
    default:
      break;
  }
}

void CMvTransformationWidget::Draw(const double vs[2], const double vo[2], bool highlighted) const {
  const SLook& look = Look();
  const SGlyph& g = Glyph();
  // Only the centre goes through the view transform; the glyph is sized by the handle scale alone,
  // so zooming the view does not resize it.
  const double px = vs[0] * centre[0] + vo[0], py = vs[1] * centre[1] + vo[1], hs = look.handleScale;
  auto put = [&](double u, double v) {
    glVertex2d(px + hs * (u * cosAngle + v * sinAngle), py + hs * (v * cosAngle - u * sinAngle));
  };
  auto stored = [&](SPt p) { put(p.a, -p.b); };
  // Swapping the coordinates also reverses the winding, so with face culling enabled one copy of
  // each triangle would disappear.
  auto mirrored = [&](SPt p) { put(p.b, -p.a); };
  auto both = [&](const std::vector<Tri>& shape) {
    for (const Tri& t : shape)
      for (SPt p : t) stored(p);
    for (const Tri& t : shape)
      for (SPt p : t) mirrored(p);
  };
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  const float r = highlighted ? 0.5f : 1.0f, gr = highlighted ? 1.0f : 0.5f, b = 0.5f;
  glBegin(GL_TRIANGLES);
  glColor4f(r, gr, b, look.opacity * 0.2f);
  both(g.centre);
  both(g.wedge);
  if (hasScaleAltHandles) both(g.bar);
  glColor4f(r, gr, b, look.opacity * 0.3f);
  both(g.arrow);
  both(g.ring);
  glEnd();
  if (hasAdjustHandle) {
    // Two quads along the slider, fading with the second coordinate.
    const SPt q[2][4] = {{{0, 1.25}, {1.25, 1.25}, {1.25, 1.5}, {0, 1.5}},
                         {{0, 1.5}, {1.25, 1.5}, {1.75, 1.75}, {0, 1.75}}};
    glBegin(GL_QUADS);
    for (int m = 0; m < 2; ++m)
      for (const auto& quad : q)
        for (SPt p : quad) {
          // The colour is set per vertex so that the alpha is interpolated. At opacity 1.5 it runs
          // from 0.45 at 1.25 down to 0.075 at 1.75.
          glColor4f(r, gr, b, float(look.opacity * ((1.75 - p.b) * 0.5 + 0.05)));
          m ? mirrored(p) : stored(p);
        }
    glEnd();
  }
  glColor4f(0.f, 0.f, 0.f, look.opacity * 0.4f);
  glBegin(GL_LINES);
  for (size_t i = 0; i < g.outline.size(); ++i) {
    // Relies on the order in which SGlyph fills the outline; segments of handles this widget lacks
    // are left out.
    if (i < 2 && !hasScaleAltHandles) continue;
    if (i == 2 && !hasAdjustHandle) continue;
    stored(g.outline[i][0]);
    stored(g.outline[i][1]);
    mirrored(g.outline[i][0]);
    mirrored(g.outline[i][1]);
  }
  glEnd();
  // Both states are switched off whatever they were on entry, and the blend function stays
  // changed, so later drawing that needs other settings has to set them itself.
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}
