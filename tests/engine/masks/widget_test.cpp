/*
 * Drives the transformation widget without a window: a probe subclass stores what the base class
 * passes to its virtual methods, and the tests compare that with the widget's own state. Points go
 * into PartAt, pointer moves into Drag and numeric values into ApplyCommand. Each of these tests
 * builds fresh widgets, because centre, angle and the stored undo values carry over from one call
 * to the next. The last two tests use a real mask's contour widget and the triangles and lines
 * that Draw sends to OpenGL.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <vector>

#include "tinctor/masks/MvContourWidget.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTransformationWidget.h"

// Mesa keeps a few blocks of its own until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

constexpr double kPi = 3.14159265358979323846;

// Records what the base asks of its subclass.
struct CProbe final : CMvTransformationWidget {
  // With all three flags true the slider point (0.6, 1.45) answers kAdjust; HitTable shows that a
  // widget with all three false answers kNone there.
  CProbe() : CMvTransformationWidget(true, true, true) {}
  bool IsActive() override { return active; }
  // Moves are summed while the other callbacks keep only their latest value, so a move followed by
  // its reset must bring the sum back to 0.
  void Move(double d[2], bool, bool) override {
    ++moves;
    moved[0] += d[0];
    moved[1] += d[1];
  }
  void Scale(const double f[2], bool, bool) override {
    ++scales;
    factors[0] = f[0];
    factors[1] = f[1];
  }
  void ScaleAlt(const double a[2], bool, bool) override {
    alt[0] = a[0];
    alt[1] = a[1];
  }
  void Rotate(double* a, bool, bool) override { rotated = *a; }
  void Adjust(double v, bool, bool) override { adjusted = v; }
  // A plain switch, so a test can make the widget inactive between two drags.
  bool active = true;
  int moves = 0, scales = 0;
  // Everything starts at 0, a value no real scale step delivers here, so factors of {0, 0} mean
  // that Scale was not called.
  double moved[2] = {0, 0}, factors[2] = {0, 0}, alt[2] = {0, 0}, rotated = 0, adjusted = 0;
};

TEST(Widget, NewWidgetAndSettings) {
  CProbe w;
  EXPECT_EQ(w.centre[0], 0.0);
  EXPECT_EQ(w.angle, 0.0);
  EXPECT_EQ(w.referenceCentre[1], 0.0);
  EXPECT_EQ(w.scaleUndo[0], 1.0);
  EXPECT_EQ(w.scaleUndo[1], 1.0);
  EXPECT_EQ(CMvTransformationWidget::GetHandleScale(), 25.0);
  EXPECT_FLOAT_EQ(float(CMvTransformationWidget::GetOpacity()), 1.5f);
  EXPECT_EQ(CMvTransformationWidget::GetDamping(), 100.0);
  // The three results fit 10^(3 - 2s) with s held to 0..1: -3 counts as 0 and gives 1000, 7 counts
  // as 1 and gives 10, and 0.5 gives 100, the damping read above.
  EXPECT_DOUBLE_EQ(CMvTransformationWidget::DampingFromSensitivity(-3), 1000.0);
  EXPECT_DOUBLE_EQ(CMvTransformationWidget::DampingFromSensitivity(7), 10.0);
  EXPECT_DOUBLE_EQ(CMvTransformationWidget::DampingFromSensitivity(0.5), 100.0);
}

TEST(Widget, HitTable) {
  CProbe w;
  const double c[2] = {100, 100};
  w.SetPosition(c, 0.0);
  const double one[2] = {1, 1};
  // Stored (a, b) is drawn at centre + 25 (a, -b); mirrored at centre + 25 (b, -a).
  struct SCase {
    double a, b;
    bool mirrored;
    u32 part;
  };
  // Most points appear twice, and mirroring swaps the axis: the spot that scales Y in one
  // orientation scales X in the other, while move and rotate stay the same.
  const SCase cases[] = {
      {-0.2, 0.1, false, CMvTransformationWidget::kMove},   {-0.2, 0.1, true, CMvTransformationWidget::kMove},
      {-0.25, 1.7, false, CMvTransformationWidget::kScaleY}, {-0.25, 1.7, true, CMvTransformationWidget::kScaleX},
      {-0.85, 0.0, false, CMvTransformationWidget::kRotate}, {-0.85, 0.0, true, CMvTransformationWidget::kRotate},
      {-0.99, 0.5, false, CMvTransformationWidget::kScaleAltY}, {-0.99, 0.5, true, CMvTransformationWidget::kScaleAltX},
      {0.6, 1.45, false, CMvTransformationWidget::kAdjust},  {5.0, 5.0, false, CMvTransformationWidget::kNone},
  };
  for (const SCase& k : cases) {
    // For (-0.25, 1.7) this gives (93.75, 57.5), and mirrored (142.5, 106.25). The minus sign is
    // there because stored b points up while pointer y grows downwards.
    const double p[2] = {100 + 25 * (k.mirrored ? k.b : k.a), 100 - 25 * (k.mirrored ? k.a : k.b)};
    EXPECT_EQ(w.PartAt(p, one), k.part) << k.a << "," << k.b << " mirrored " << k.mirrored;
  }
  // Turned by 90 degrees: the handle point (x, y) comes from d = (-y, x).
  w.SetPosition(c, kPi / 2);
  const double turned[2] = {100 - 25 * 1.7, 100 + 25 * 0.25};
  EXPECT_EQ(w.PartAt(turned, one), CMvTransformationWidget::kScaleY);
  // This is (93.75, 57.5), which hit kScaleY at angle 0. It must miss now, or PartAt would be
  // ignoring the angle.
  const double unturned[2] = {100 + 25 * -0.25, 100 - 25 * 1.7};
  EXPECT_NE(w.PartAt(unturned, one), CMvTransformationWidget::kScaleY);
  CMvTransformationWidget plain(false, false, false);
  // The plain widget was never positioned, so its centre is (0, 0) and the slider spot needs no
  // offset of 100.
  const double slider[2] = {25 * 0.6, -25 * 1.45};
  EXPECT_EQ(plain.PartAt(slider, one), CMvTransformationWidget::kNone);
}

TEST(Widget, DragTable) {
  struct SCase {
    u32 part;
    double from[2], to[2];
    double wantFactors[2];
    double wantRotation;
  };
  // The scale factor is (K + to) / (K + from) with damping K = 100: 250 / 150 = 5/3 for the first
  // row, and 0 / 150 = 0 for the second, which must not reach Scale. Angles are atan2(x, y), so
  // (0, 1) is 0 and (1, 0) is a quarter turn. In the last row the raw difference is about 0.02 - 2
  // pi, and adding a full turn leaves the short 0.02.
  const SCase cases[] = {
      {CMvTransformationWidget::kScaleX, {50, 0}, {150, 0}, {5.0 / 3.0, 1}, 0},
      {CMvTransformationWidget::kScaleX, {50, 0}, {-100, 0}, {0, 0}, 0},  // ratio 0: nothing
      {CMvTransformationWidget::kRotate, {0, 1}, {1, 0}, {0, 0}, kPi / 2},
      // Across the seam of atan2: folded into the short turn.
      {CMvTransformationWidget::kRotate, {0.01, -1}, {-0.01, -1}, {0, 0},
       std::atan2(-0.01, -1) - std::atan2(0.01, -1) + 2 * kPi},
  };
  for (const SCase& k : cases) {
    CProbe w;
    // Part and last pointer are set by hand in place of a press on the glyph, so the row depends
    // on Drag alone. The centre stays at (0, 0), which makes pointer positions equal to offsets
    // from it.
    w.activePart = k.part;
    w.lastPointer[0] = k.from[0];
    w.lastPointer[1] = k.from[1];
    w.Drag(k.to, false, false, false);
    EXPECT_NEAR(w.factors[0], k.wantFactors[0], 1e-12) << k.part;
    EXPECT_NEAR(w.factors[1], k.wantFactors[1], 1e-12) << k.part;
    EXPECT_NEAR(w.rotated, k.wantRotation, 1e-12) << k.part;
    EXPECT_NEAR(w.angle, k.wantRotation, 1e-12);
    // The last pointer advances in every row, even where nothing was applied; otherwise the next
    // drag would measure from an old position.
    EXPECT_EQ(w.lastPointer[0], k.to[0]);
  }
  CProbe m;
  m.activePart = CMvTransformationWidget::kMove;
  const double to[2] = {3, 4};
  m.Drag(to, false, false, false);
  EXPECT_EQ(m.moved[0], 3);
  // The widget shifts its own centre by the same delta it hands to Move.
  EXPECT_EQ(m.centre[1], 4);
  m.active = false;
  const double further[2] = {10, 10};
  m.Drag(further, false, false, false);
  EXPECT_EQ(m.moves, 1);  // inactive: nothing
}

TEST(Widget, CommandTable) {
  const double K = CMvTransformationWidget::GetDamping();
  {
    CProbe w;
    // A component of K + 1 = 101 doubles its axis, and 0 leaves its axis at factor 1.
    const double v[2] = {K + 1, 0};
    w.ApplyCommand(CMvTransformationWidget::kCmdScale, v, false, false, false);
    EXPECT_DOUBLE_EQ(w.factors[0], 2.0);
    EXPECT_DOUBLE_EQ(w.factors[1], 1.0);
    // The widget keeps the inverse of the scaling done so far, 1 / 2. The reset below sends
    // exactly that factor and then returns the stored value to 1.
    EXPECT_DOUBLE_EQ(w.scaleUndo[0], 0.5);
    const double both[2] = {1, 1};
    w.ApplyCommand(CMvTransformationWidget::kCmdResetScale, both, false, false, false);
    EXPECT_DOUBLE_EQ(w.factors[0], 0.5);
    EXPECT_EQ(w.scaleUndo[0], 1.0);
  }
  {
    CProbe w;
    const double d[2] = {7, 9};
    w.ApplyCommand(CMvTransformationWidget::kCmdMove, d, false, false, false);
    // For a reset the two values choose the axes: {1, 0} takes x back from 7 to 0 and leaves y at
    // 9. The probe's sum for x is then 7 - 7 = 0.
    const double xOnly[2] = {1, 0};
    w.ApplyCommand(CMvTransformationWidget::kCmdResetPosition, xOnly, false, false, false);
    EXPECT_EQ(w.centre[0], 0.0);
    EXPECT_EQ(w.centre[1], 9.0);
    EXPECT_EQ(w.moved[0], 0.0);
  }
  {
    CProbe w;
    const double d[2] = {2, 3};
    // With the first flag set the widget still updates its own centre but does not call the
    // subclass, and the same holds for the scale command below.
    w.ApplyCommand(CMvTransformationWidget::kCmdMove, d, true, false, false);
    EXPECT_EQ(w.moves, 0);
    EXPECT_EQ(w.centre[0], 2.0);
    const double s[2] = {K + 1, K + 1};
    w.ApplyCommand(CMvTransformationWidget::kCmdScale, s, true, false, false);
    EXPECT_EQ(w.scales, 0);
    // The command takes degrees while angle and the Rotate callback use radians. The reset passes
    // the negated angle, then sets it to exactly 0.
    const double r[2] = {90, 0};
    w.ApplyCommand(CMvTransformationWidget::kCmdRotate, r, false, false, false);
    EXPECT_NEAR(w.angle, kPi / 2, 1e-12);
    w.ApplyCommand(CMvTransformationWidget::kCmdResetRotation, r, false, false, false);
    EXPECT_NEAR(w.rotated, -kPi / 2, 1e-12);
    EXPECT_EQ(w.angle, 0.0);
    const double a[2] = {K + 1, 0};
    w.ApplyCommand(CMvTransformationWidget::kCmdAdjust, a, false, false, false);
    EXPECT_DOUBLE_EQ(w.adjusted, 10.0);
    // The reset sends the opposite of what was applied, so the widget has to remember the 10 from
    // the previous command.
    w.ApplyCommand(CMvTransformationWidget::kCmdResetAdjust, a, false, false, false);
    EXPECT_DOUBLE_EQ(w.adjusted, -10.0);
  }
  {
    CProbe w;
    const double s[2] = {K + 1, K + 1};
    w.ApplyCommand(CMvTransformationWidget::kCmdScale, s, false, false, false);
    const double c[2] = {5, 5};
    w.SetPosition(c, 0.0);  // same angle: gesture state kept
    EXPECT_DOUBLE_EQ(w.scaleUndo[0], 0.5);
    EXPECT_EQ(w.referenceCentre[0], 5.0);
    // A changed angle starts a new gesture, so the stored inverse scale falls back to 1.
    w.SetPosition(c, 0.5);
    EXPECT_EQ(w.scaleUndo[0], 1.0);
  }
}

TEST(Widget, ContourWidgetIsActiveWithKeyedSelection) {
  Tinctor::CMvShadingMask m;
  auto* c = m.GetData()->m_active;
  EXPECT_FALSE(c->widget->IsActive());
  auto* p = new Tinctor::CMvShadingMask::CContour::CPointPair(CMv2Vector(10, 20), 0.0);
  c->currentSet->pairs.AddTail(p);
  EXPECT_TRUE(c->widget->IsActive());
  auto* q = new Tinctor::CMvShadingMask::CContour::CPointPair(CMv2Vector(30, 40), 0.0);
  c->currentSet->pairs.AddTail(q);
  q->innerSelected = true;
  p->innerSelected = true;
  c->UpdateWidgetPosition(true);
  // Halfway between the selected points: (10 + 30) / 2 = 20 and (20 + 40) / 2 = 30.
  EXPECT_EQ(c->widget->centre[0], 20.0);
  EXPECT_EQ(c->widget->centre[1], 30.0);
  EXPECT_TRUE(c->currentSet->hasSelection);
  // Both points are still selected here, so selection without a key at the current position is not
  // enough to be active.
  p->keyedHere = q->keyedHere = false;
  EXPECT_FALSE(c->widget->IsActive());
}

// The glyph in OSMesa's feedback mode: every triangle with its alpha.
TEST(Widget, DrawnInFeedbackMode) {
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  ASSERT_NE(ctx, nullptr);
  std::vector<unsigned char> pixels(256 * 256 * 4);
  ASSERT_TRUE(OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 256, 256));
  glViewport(0, 0, 256, 256);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Top and bottom are swapped so that y grows downwards, as in the widget's pointer coordinates.
  glOrtho(0, 256, 256, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::vector<GLfloat> fb(200000);
  // OpenGL requires the buffer to be set before feedback mode is entered. GL_3D_COLOR in RGBA mode
  // writes seven floats per vertex: x, y, z, red, green, blue, alpha.
  glFeedbackBuffer(GLsizei(fb.size()), GL_3D_COLOR, fb.data());
  glRenderMode(GL_FEEDBACK);
  CMvTransformationWidget w(true, true, true);
  const double c[2] = {128, 128};
  w.SetPosition(c, 0.3);
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  w.Draw(scale, offset, false);
  const GLint n = glRenderMode(GL_RENDER);
  // Leaving feedback mode returns the number of values written, or a negative number when the
  // buffer overflowed, so this also catches a buffer that is too small.
  ASSERT_GT(n, 0);
  int faint = 0, strong = 0, slider = 0, lines = 0, other = 0;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(fb[size_t(i++)]);
    if (token == GL_POLYGON_TOKEN) {
      const int count = int(fb[size_t(i++)]);
      EXPECT_EQ(count, 3);  // quads come back as two triangles
      const float a = fb[size_t(i) + 6];
      EXPECT_FLOAT_EQ(fb[size_t(i) + 3], 1.0f);  // not highlighted: red 1
      bool fading = false;
      // Alpha that differs between the corners marks the slider's gradient. Flat triangles are
      // sorted by value: 1.5 * 0.2 = 0.3 is faint and 1.5 * 0.3 = 0.45 is strong.
      for (int v = 1; v < count; ++v) fading |= fb[size_t(i) + 7 * size_t(v) + 6] != a;
      if (fading) ++slider;
      else if (std::fabs(a - 1.5f * 0.2f) < 1e-6f) ++faint;
      else if (std::fabs(a - 1.5f * 0.3f) < 1e-6f) ++strong;
      else ++slider;
      i += count * 7;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      EXPECT_NEAR(fb[size_t(i) + 6], 1.5f * 0.4f, 1e-6f);
      ++lines;
      i += 14;
    } else {
      // The walk knows only the lengths of polygons (3 * 7 values) and lines (2 * 7), so it cannot
      // step over another token and has to stop.
      ++other;
      break;
    }
  }
  EXPECT_EQ(other, 0);
  // Each count is doubled because the glyph is drawn in both orientations, giving 66 faint
  // triangles here.
  EXPECT_EQ(faint, 2 * (20 + 6 + 7));   // centre, wedge, bars
  EXPECT_EQ(strong, 2 * (12 + 24));     // arrows, ring
  EXPECT_EQ(slider, 2 * 2 * 2);         // two quads, both orientations
  EXPECT_EQ(lines, 2 * 43);
  OSMesaDestroyContext(ctx);
}

}  // namespace
