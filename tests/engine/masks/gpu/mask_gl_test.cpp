// RenderOpenGL in OSMesa's feedback mode.
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTransformationWidget.h"

// LeakSanitizer finds this hook by its unmangled name, hence extern "C". Each line of the string
// drops leaks whose stack passes through a matching module, so leaks inside the GL libraries do
// not fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

// One feedback vertex: window position, colour, and the first two texture coordinates.
struct SVertex {
  float x, y, z, r, g, b, a, s, t;
};

// One square contour 10..30 whose corners 1 and 2 have a band.
void Square(CMvShadingMask& m) {
  const double pts[4][4] = {{10, 10, 10, 10}, {30, 10, 34, 6}, {30, 30, 34, 34}, {10, 30, 10, 30}};
  CContour* c = m.GetData()->GetAt(0);
  for (const auto& p : pts) {
    auto* pp = new CPointPair(CMv2Vector(p[0], p[1]), 0.0);
    // Comparing x alone is enough for this table: 30 against 34 marks corners 1 and 2, and the
    // other two rows repeat their inner point.
    if (p[2] != p[0]) {
      pp->values[CPointPair::kOuterX] = p[2];
      pp->values[CPointPair::kOuterY] = p[3];
      pp->detached = true;
      pp->SetKeys(0.0);
    }
    c->currentSet->pairs.AddTail(pp);
  }
  c->InvalidateOutline();
}

// Runs RenderOpenGL and returns the triangles as transformed vertices, not as pixels. The 40 x 40
// source fills an 80 x 80 target, so coordinates double. If the feedback buffer overflows, GL
// reports a negative count, the loop is skipped and the result is empty.
std::vector<std::array<SVertex, 3>> Feedback(CMvShadingMask& m, float level, bool invert) {
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  EXPECT_NE(ctx, nullptr);
  std::vector<unsigned char> pixels(80 * 80 * 4);
  EXPECT_TRUE(OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 80, 80));
  glViewport(0, 0, 80, 80);
  glDepthRange(0.25, 0.75);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 80, 80, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::vector<GLfloat> fb(100000);
  // The buffer must be set before feedback mode is entered: GL refuses the mode without a buffer,
  // and a new buffer inside the mode.
  glFeedbackBuffer(GLsizei(fb.size()), GL_3D_COLOR_TEXTURE, fb.data());
  glRenderMode(GL_FEEDBACK);
  const i32 dest[4] = {0, 0, 80, 80}, source[4] = {0, 0, 40, 40}, size[2] = {40, 40};
  const i32 textures[8] = {0, 0, 1, 1, 0, 0, 40, 40};
  m.RenderOpenGL(dest, source, size, textures, level, invert);
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<std::array<SVertex, 3>> out;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(fb[size_t(i++)]);
    EXPECT_EQ(token, GLint(GL_POLYGON_TOKEN));
    // The length of an unknown record is not known, so parsing cannot step over it and stops.
    if (token != GL_POLYGON_TOKEN) break;
    const int count = int(fb[size_t(i++)]);
    EXPECT_EQ(count, 3);  // quads come back as two triangles
    std::array<SVertex, 3> t{};
    // A vertex takes 11 floats here: 3 for position, 4 for colour and 4 for texture, of which the
    // last two are skipped.
    for (int v = 0; v < count; ++v, i += 11) {
      const GLfloat* f = fb.data() + i;
      if (v < 3) t[v] = SVertex{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
    }
    out.push_back(t);
  }
  OSMesaDestroyContext(ctx);
  return out;
}

TEST(MaskOpenGL, BandQuadsAndInnerTrianglesInFeedbackMode) {
  // Corners in window coordinates: inner (10, 10) doubles to (20, 20) and flips to (20, 60); outer
  // (34, 6) doubles to (68, 12) and flips to (68, 68).
  const std::set<std::pair<float, float>> inner = {{20, 60}, {60, 60}, {60, 20}, {20, 20}};
  const std::set<std::pair<float, float>> outer = {{20, 60}, {68, 68}, {68, 12}, {20, 20}};
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    CMvShadingMask m;
    Square(m);
    const float level = 0.6f;
    const auto tris = Feedback(m, level, invert);
    const float A = invert ? 0.f : 1.f;
    // Window z of z = A level through glOrtho(-1, 1) and the depth range.
    auto windowZ = [](float z) { return 0.25f + 0.25f * (1.f - z); };
    int band = 0, area = 0;
    for (const auto& t : tris) {
      // Red holds the exponent in the band, 1 here, and 0 in the area, so it tells the two sorts
      // of triangle apart.
      const bool isArea = t[0].r == 0.f && t[1].r == 0.f && t[2].r == 0.f;
      (isArea ? area : band)++;
      for (const SVertex& v : t) {
        // Screen y runs up: window y = 80 - 2 y.
        const std::pair<float, float> at{v.x, v.y};
        EXPECT_NEAR(v.s, v.x / 80.f, 1e-5f);
        EXPECT_NEAR(v.t, (80.f - v.y) / 80.f, 1e-5f);
        if (isArea) {
          EXPECT_TRUE(inner.count(at));
          EXPECT_FLOAT_EQ(v.b, 1.f - A);
          EXPECT_FLOAT_EQ(v.a, A);
          // Without invert the area lies at z = 0.6, which gives 0.25 + 0.25 * 0.4 = 0.35; with
          // invert it lies at z = 0, which gives 0.5.
          EXPECT_NEAR(v.z, windowZ(A * level), 1e-6f);
          continue;
        }
        EXPECT_FLOAT_EQ(v.r, 1.f);  // exponent
        EXPECT_FLOAT_EQ(v.g, 0.5f);  // weight 0.5 either way
        // Blue tells the two ends of a band cell apart, while alpha goes from A at the inner end
        // to 1 - A at the outer one.
        const bool innerEnd = v.b == 1.f - A;
        EXPECT_EQ(v.a, innerEnd ? A : 1.f - A);
        EXPECT_TRUE((innerEnd ? inner : outer).count(at)) << v.x << ", " << v.y;
        EXPECT_NEAR(v.z, windowZ((innerEnd ? A : 1.f - A) * level), 1e-6f);
      }
    }
    EXPECT_EQ(band, 2 * 3);  // three cells touch a detached end
    EXPECT_EQ(area, 2);
  }
}

// Two inversions cancel. With positive = 0 and invert false the weight 0.2 arrives as 1 - 0.2 =
// 0.8; with invert true it stays 0.2. The exponent is 0.7 either way. The first triangle has to be
// a band one, since area triangles have red 0.
TEST(MaskOpenGL, WeightIsTurnedForInvertedContours) {
  CMvShadingMask m;
  Square(m);
  CContour* c = m.GetData()->GetAt(0);
  for (CMvListNode* n = c->currentSet->pairs.GetHeadPosition(); n; n = n->next) {
    CPointPair* p = CMvList<CPointPair>::ItemOf(n);
    p->values[CPointPair::kWeight] = 0.2;
    p->values[CPointPair::kExponent] = 0.7;
  }
  c->positive = 0;  // negative: inverted unless invert turns it back
  for (bool invert : {false, true}) {
    c->InvalidateOutline();
    const auto tris = Feedback(m, 1.f, invert);
    ASSERT_FALSE(tris.empty());
    const SVertex& v = tris[0][0];
    EXPECT_NEAR(v.r, 0.7f, 1e-6f);
    EXPECT_NEAR(v.g, invert ? 0.2f : 0.8f, 1e-6f);
  }
}

// Line i has its colour in lines[i] and its ends in lineEnds[2 i] and lineEnds[2 i + 1], with y
// running down.
struct SDrawn {
  std::vector<std::array<float, 4>> lines;  // colour
  std::vector<std::pair<float, float>> lineEnds;
  std::vector<std::array<float, 5>> squares;  // width, then colour
  std::vector<std::pair<float, float>> squareCentres;
};

SDrawn DrawFeedback(CMvShadingMask& m, bool keysOnly) {
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  std::vector<unsigned char> pixels(80 * 80 * 4);
  EXPECT_TRUE(OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 80, 80));
  glViewport(0, 0, 80, 80);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 80, 80, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::vector<GLfloat> fb(100000);
  glFeedbackBuffer(GLsizei(fb.size()), GL_3D_COLOR, fb.data());
  glRenderMode(GL_FEEDBACK);
  const i32 viewport[4] = {0, 0, 80, 80}, source[4] = {0, 0, 40, 40}, size[2] = {40, 40};
  m.Draw(viewport, source, size, keysOnly);
  // Draw must leave blending switched off behind it.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  const GLint n = glRenderMode(GL_RENDER);
  SDrawn d;
  std::vector<std::array<float, 7>> tri;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(fb[size_t(i++)]);
    // A reset token has the same layout as a plain line: two vertices of 7 floats, 14 in all.
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      const GLfloat* f = fb.data() + i;
      d.lines.push_back({f[3], f[4], f[5], f[6]});
      d.lineEnds.push_back({f[0], 80 - f[1]});
      d.lineEnds.push_back({f[7], 80 - f[8]});
      i += 14;
    } else if (token == GL_POLYGON_TOKEN) {
      const int count = int(fb[size_t(i++)]);
      EXPECT_EQ(count, 3);
      float lo = 1e9f, hi = -1e9f, cx = 0, cy = 0;
      for (int v = 0; v < count; ++v) {
        // Half a square cut along its diagonal still spans the full width, so one triangle is
        // enough to measure it.
        lo = std::fmin(lo, fb[size_t(i) + 7 * v]);
        hi = std::fmax(hi, fb[size_t(i) + 7 * v]);
      }
      // Two triangles a square: keep one per square.
      if (tri.size() % 2 == 0) {
        const GLfloat* f = fb.data() + i;
        for (int v = 0; v < 3; ++v) {
          cx += f[7 * v] / 3;
          cy += (80 - f[7 * v + 1]) / 3;
        }
        d.squares.push_back({hi - lo, f[3], f[4], f[5], f[6]});
        d.squareCentres.push_back({cx, cy});
      }
      tri.push_back({});
      i += count * 7;
    } else {
      ADD_FAILURE() << "token " << token;
      break;
    }
  }
  OSMesaDestroyContext(ctx);
  return d;
}

TEST(MaskOpenGL, ContourDrawingInFeedbackMode) {
  // Widgets drawn along with the contour would upset the counts of lines and squares below.
  CMvTransformationWidget::SetShowWidgets(false);
  CMvShadingMask m;
  Square(m);
  CContour* c = m.GetData()->GetAt(0);
  c->currentSet->pairs.GetHead()->innerSelected = true;
  m.SetActiveContour(0);
  SDrawn d = DrawFeedback(m, false);
  // Four inner edges, and the outer edges of the three with a detached end at half alpha.
  ASSERT_EQ(d.lines.size(), 7u);
  int full = 0, half = 0;
  for (const auto& l : d.lines) {
    EXPECT_EQ(l[0], 0.f);
    EXPECT_EQ(l[1], 1.f);
    full += std::fabs(l[3] - 0.75f) < 1e-6f;
    half += std::fabs(l[3] - 0.375f) < 1e-6f;
  }
  EXPECT_EQ(full, 4);
  EXPECT_EQ(half, 3);
  // Inner squares (8 wide when selected, else 6) and the detached outer ones (4).
  std::vector<long> widths;
  for (const auto& s : d.squares) {
    EXPECT_NEAR(s[0], std::lround(s[0]), 1e-4);
    widths.push_back(std::lround(s[0]));
  }
  // Sorted, so the expected list does not depend on the drawing order.
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (std::vector<long>{4, 4, 6, 6, 6, 8}));
  for (const auto& s : d.squares) EXPECT_NEAR(s[4], 0.75f, 1e-6f);

  // Inactive: only the faint white outline; with keysOnly an unkeyed point is red.
  m.m_data->m_active = nullptr;
  d = DrawFeedback(m, false);
  EXPECT_TRUE(d.squares.empty());
  ASSERT_EQ(d.lines.size(), 7u);
  EXPECT_EQ(d.lines[0][0], 1.f);
  EXPECT_NEAR(d.lines[0][3], 0.25f, 1e-6f);
  m.SetActiveContour(0);
  // Only this one point loses its key, so exactly one square may turn red.
  c->currentSet->pairs.GetHead()->keyedHere = false;
  d = DrawFeedback(m, true);
  int red = 0;
  for (const auto& s : d.squares) red += s[1] == 1.f && s[2] == 0.f;
  EXPECT_EQ(red, 1);
}

}  // namespace
