// The pan-and-scan widget: drags and resets change the values at the
// current time within the constraints; placing the widget follows the origin.
#include <gtest/gtest.h>

#include <cmath>

#include "tinctor/reframing/MvPanAndScan.h"

namespace {

// Exercises the on-screen widget of a pan-and-scan object: a test puts values on the curves,
// drives the widget by command or by direct call, then reads the curves and the widget's centre
// back. The widget works in coordinates with y counting down while the pan curve counts up, so
// vertical signs flip between the two. Edits land on the key at the current time, so a time must
// be set before the widget is used. Reference counting owns the objects, hence the explicit
// releases.
constexpr double kPi = 3.14159265358979323846;
using W = CMvTransformationWidget;
using P = CMvPanAndScan;

// Holds the one reference that comes with new and gives it back on destruction. Setting the time
// to 0 puts the object on its initial key; without that the widget has no key to edit.
struct SRef {
  CMvPanAndScan* p;
  SRef() : p(new CMvPanAndScan(0)) { p->SetTime(0); }
  ~SRef() { p->ReleaseReference(); }
  CMvPanAndScan* operator->() const { return p; }
  // Reads at time 0 whatever the object's current time is.
  double At(u32 curve) const { return p->Curve(curve).Evaluate(0.0); }
};

TEST(PanAndScanWidget, MoveFollowsThePanConstraint) {
  const struct {
    u32 constraint;
    // Constraint 0 is free, 1 keeps x only, 2 keeps y only and 3 is locked. A free drag of (5, 7)
    // gives pan (5, -7), yet the centre moves to (5, 7).
    double panX, panY, cx, cy;
  } cases[] = {{0, 5, -7, 5, 7}, {1, 5, 0, 5, 0}, {2, 0, -7, 0, 7}, {3, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SRef r;
    r->panConstraint = c.constraint;
    const double move[2] = {5, 7};
    r->GetWidget()->ApplyCommand(W::kCmdMove, move, false, false, false);
    EXPECT_EQ(r.At(P::kPanX), c.panX) << c.constraint;
    EXPECT_EQ(r.At(P::kPanY), c.panY) << c.constraint;
    EXPECT_EQ(r->GetWidget()->centre[0], c.cx) << c.constraint;
    EXPECT_EQ(r->GetWidget()->centre[1], c.cy) << c.constraint;
    EXPECT_EQ(r->IsNeutral(), c.constraint == 3) << c.constraint;
  }
}

TEST(PanAndScanWidget, InactiveOffAKey) {
  SRef r;
  // The only key is at 0, so at time 5 a drag is dropped rather than creating a second key.
  r->SetTime(5);
  EXPECT_FALSE(r->GetWidget()->IsActive());
  const double move[2] = {5, 7};
  r->GetWidget()->ApplyCommand(W::kCmdMove, move, false, false, false);
  EXPECT_TRUE(r->IsNeutral());
  EXPECT_EQ(r->Curve(P::kPanX).GetKeyCount(), 1u);
}

TEST(PanAndScanWidget, ScaleFollowsTheScaleConstraintAndScalesThePanInTheWidgetsFrame) {
  const struct {
    // Constraint 0 is free, 1 proportional, 2 x only, 3 y only, 4 locked. Proportional takes the
    // factor of larger magnitude for both axes: (2, 3) scales by 3. The constraint applies before
    // the pan is scaled, so x only turns (2, 3) into (2, 1) and pan (10, 4) into (20, 4).
    u32 constraint;
    double fx, fy, angle;
    double sx, sy, panX, panY;
    bool changed;
  } cases[] = {
      {0, 2, 3, 0, 2, 3, 20, 12, true},
      {0, 2, 3, kPi / 2, 2, 3, 30, 8, true},  // u along the turned widget's x
      {1, 2, 3, 0, 3, 3, 30, 12, true},
      {1, -2, 2, 0, -2, -2, -20, -8, true},   // a tie takes fx
      {2, 2, 3, 0, 2, 1, 20, 4, true},
      {2, 1, 3, 0, 1, 1, 10, 4, false},
      {3, 2, 3, 0, 1, 3, 10, 12, true},
      {3, 2, 1, 0, 1, 1, 10, 4, false},
      {4, 2, 3, 0, 1, 1, 10, 4, false},
  };
  for (const auto& c : cases) {
    SRef r;
    const double origin[2] = {100, 50};
    r->SetOrigin(origin);
    // Widget and origin coincide, so the pan is exactly the offset being scaled. At a quarter turn
    // the factors swap for the pan, 10 * 3 = 30 and 4 * 2 = 8, while the scale curves still take 2
    // and 3.
    r->GetWidget()->SetPosition(origin, c.angle);
    r->Curve(P::kPanX).SetKeyValue(0, 10);
    r->Curve(P::kPanY).SetKeyValue(0, 4);
    r->scaleConstraint = c.constraint;
    const double f[2] = {c.fx, c.fy};
    r->GetWidget()->Scale(f, false, false);
    EXPECT_NEAR(r.At(P::kScaleX), c.sx, 1e-12) << c.constraint << " " << c.fx;
    EXPECT_NEAR(r.At(P::kScaleY), c.sy, 1e-12) << c.constraint << " " << c.fx;
    EXPECT_NEAR(r.At(P::kPanX), c.panX, 1e-12) << c.constraint << " " << c.fx;
    EXPECT_NEAR(r.At(P::kPanY), c.panY, 1e-12) << c.constraint << " " << c.fx;
    // The neutral state follows widget edits, not curve values: the pan keys written above leave
    // it true.
    EXPECT_EQ(r->IsNeutral(), !c.changed) << c.constraint << " " << c.fx;
  }
}

TEST(PanAndScanWidget, RotateTurnsThePanAboutTheWidget) {
  for (u32 constraint : {0u, 1u}) {
    SRef r;
    r->rotationConstraint = constraint;
    r->Curve(P::kPanX).SetKeyValue(0, 10);
    r->Curve(P::kRotation).SetKeyValue(0, 5);
    // The angle goes in by pointer in radians and a locked rotation sets it to 0, so the caller
    // sees what was really applied. The curve holds degrees: 5 plus a quarter turn is 95.
    double a = kPi / 2;
    r->GetWidget()->Rotate(&a, false, false);
    if (constraint) {
      EXPECT_EQ(a, 0.0);
      EXPECT_TRUE(r->IsNeutral());
      EXPECT_EQ(r.At(P::kRotation), 5.0);
      continue;
    }
    // A tolerance is needed because the cosine of the rounded kPi / 2 is not exactly 0.
    EXPECT_NEAR(r.At(P::kPanX), 0.0, 1e-12);
    EXPECT_NEAR(r.At(P::kPanY), 10.0, 1e-12);
    EXPECT_NEAR(r.At(P::kRotation), 95.0, 1e-12);
  }
}

TEST(PanAndScanWidget, PositionResetFollowsThePanConstraint) {
  const struct {
    u32 constraint;
    double panX, panY, cx, cy;
  } cases[] = {{0, 0, 0, 100, 50}, {1, 0, -7, 100, 7}, {2, 5, 0, 5, 50}, {3, 5, -7, 5, 7}};
  for (const auto& c : cases) {
    SRef r;
    const double origin[2] = {100, 50}, move[2] = {5, 7}, both[2] = {1, 1};
    r->SetOrigin(origin);
    // Moved while the pan is still free, so both axes have something to reset; the constraint
    // comes after. SetOrigin alone does not carry the widget along, which the locked case shows by
    // staying at (5, 7).
    r->GetWidget()->ApplyCommand(W::kCmdMove, move, false, false, false);
    r->panConstraint = c.constraint;
    // Each axis that may change returns its pan to 0 and its centre to the origin; with x only,
    // the centre becomes (100, 7).
    r->GetWidget()->ApplyCommand(W::kCmdResetPosition, both, false, false, false);
    EXPECT_EQ(r.At(P::kPanX), c.panX) << c.constraint;
    EXPECT_EQ(r.At(P::kPanY), c.panY) << c.constraint;
    EXPECT_EQ(r->GetWidget()->centre[0], c.cx) << c.constraint;
    EXPECT_EQ(r->GetWidget()->centre[1], c.cy) << c.constraint;
  }
}

// Proportional resets both, x only and y only their own axis, locked nothing.
TEST(PanAndScanWidget, ScaleResetFollowsTheScaleConstraint) {
  const struct {
    u32 constraint;
    // The request holds a flag for each axis, not factors: (0, 1) under constraint 0 turns scales
    // (2, 3) into (2, 1).
    double x, y;
    double sx, sy;
  } cases[] = {{0, 1, 0, 1, 3}, {0, 0, 1, 2, 1}, {0, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {2, 1, 1, 1, 3},
               {2, 0, 1, 2, 3}, {3, 1, 1, 2, 1}, {3, 1, 0, 2, 3}, {4, 1, 1, 2, 3}};
  for (const auto& c : cases) {
    SRef r;
    r->Curve(P::kScaleX).SetKeyValue(0, 2);
    r->Curve(P::kScaleY).SetKeyValue(0, 3);
    r->scaleConstraint = c.constraint;
    const double request[2] = {c.x, c.y};
    r->GetWidget()->ApplyCommand(W::kCmdResetScale, request, false, false, false);
    EXPECT_EQ(r.At(P::kScaleX), c.sx) << c.constraint << " " << c.x << c.y;
    EXPECT_EQ(r.At(P::kScaleY), c.sy) << c.constraint << " " << c.x << c.y;
  }
}

TEST(PanAndScanWidget, RotationResetUprightsTheWidget) {
  for (u32 constraint : {0u, 1u}) {
    SRef r;
    r->rotationConstraint = constraint;
    r->Curve(P::kRotation).SetKeyValue(0, 30);
    // Rotation has no axes to choose, so the reset happens even with both request values 0.
    const double centre[2] = {0, 0}, none[2] = {0, 0};
    r->GetWidget()->SetPosition(centre, -kPi / 6);
    r->GetWidget()->ApplyCommand(W::kCmdResetRotation, none, false, false, false);
    EXPECT_EQ(r.At(P::kRotation), constraint ? 30.0 : 0.0);
    EXPECT_EQ(r->GetWidget()->angle, constraint ? -kPi / 6 : 0.0);
    if (!constraint) {
      // The cached cosine and sine must change together with the angle, and exactly, since they
      // are compared without tolerance.
      EXPECT_EQ(r->GetWidget()->cosAngle, 1.0);
      EXPECT_EQ(r->GetWidget()->sinAngle, 0.0);
    }
  }
}

TEST(PanAndScanWidget, PlacedByTheOriginAndResetToIt) {
  // SRef would set the time itself; here PlaceWidget has to be the first to do so.
  CMvPanAndScan* p = new CMvPanAndScan(0);
  CMvPanAndScan::CWidget* w = p->GetWidget();
  const double o1[2] = {100, 50};
  p->PlaceWidget(0, o1);  // at the origin, no time yet: moved by the origin
  EXPECT_EQ(w->centre[0], 100.0);
  EXPECT_EQ(w->centre[1], 50.0);
  EXPECT_EQ(p->GetCurrentTime(), 0.0);
  const double o2[2] = {200, 80};
  p->PlaceWidget(0, o2);  // away from the origin: stays
  EXPECT_EQ(w->centre[0], 100.0);
  EXPECT_EQ(p->GetOrigin()[0], 200.0);
  p->Curve(P::kPanX).SetKeyValue(0, 10);
  p->Curve(P::kPanY).SetKeyValue(0, 4);
  p->Curve(P::kRotation).SetKeyValue(0, 90);
  // The widget goes to the bare origin, leaving out the pan (10, 4), and takes its angle from the
  // rotation curve, 90 degrees becoming kPi / 2.
  p->ResetWidgetToOrigin();
  EXPECT_EQ(w->centre[0], 200.0);
  EXPECT_EQ(w->centre[1], 80.0);
  EXPECT_DOUBLE_EQ(w->angle, kPi / 2);
  p->ResetWidgetToOrigin();  // already there
  EXPECT_EQ(w->centre[0], 200.0);
  const double o3[2] = {210, 90};
  p->PlaceWidget(0, o3);  // with the pan, y counting up
  // Origin plus pan in x, 210 + 10, and origin minus pan in y, 90 - 4.
  EXPECT_EQ(w->centre[0], 220.0);
  EXPECT_EQ(w->centre[1], 86.0);
  p->ReleaseReference();
}

TEST(PanAndScanWidget, CopiesEditTheirOwnPanAndScan) {
  SRef r;
  // A centre other than the initial 0 shows that the copy takes over the widget's position,
  // although it gets a widget of its own.
  r->GetWidget()->centre[0] = 40;
  CMvPanAndScan* q = new CMvPanAndScan(*r.p);
  ASSERT_NE(q->GetWidget(), r->GetWidget());
  EXPECT_EQ(q->GetWidget()->centre[0], 40.0);
  const double move[2] = {5, 0};
  q->GetWidget()->ApplyCommand(W::kCmdMove, move, false, false, false);
  EXPECT_EQ(q->Curve(P::kPanX).Evaluate(0), 5.0);
  EXPECT_TRUE(r->IsNeutral());
  // Restoring undo data replaces the widget by one bound to this object.
  CMvUndoData* undo = q->GetUndoData();
  r->RestoreUndoData(undo);
  undo->ReleaseReference();
  r->GetWidget()->ApplyCommand(W::kCmdMove, move, false, false, false);
  // The restored pan of 5 plus this drag of 5; q keeps its 5, so the new widget edits r alone.
  EXPECT_EQ(r.At(P::kPanX), 10.0);
  EXPECT_EQ(q->Curve(P::kPanX).Evaluate(0), 5.0);
  q->ReleaseReference();
}

}  // namespace
