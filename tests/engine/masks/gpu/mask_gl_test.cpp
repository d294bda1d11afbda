// RenderOpenGL in OSMesa's feedback mode.
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;

namespace {

struct SVertex {
  float x, y, z, r, g, b, a, s, t;
};

// One square contour 10..30 whose corners 1 and 2 have a band.
void Square(CMvShadingMask& m) {
  const double pts[4][4] = {{10, 10, 10, 10}, {30, 10, 34, 6}, {30, 30, 34, 34}, {10, 30, 10, 30}};
  CContour* c = m.GetData()->GetAt(0);
  for (const auto& p : pts) {
    auto* pp = new CPointPair(CMv2Vector(p[0], p[1]), 0.0);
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
    if (token != GL_POLYGON_TOKEN) break;
    const int count = int(fb[size_t(i++)]);
    EXPECT_EQ(count, 3);  // quads come back as two triangles
    std::array<SVertex, 3> t{};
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
          EXPECT_NEAR(v.z, windowZ(A * level), 1e-6f);
          continue;
        }
        EXPECT_FLOAT_EQ(v.r, 1.f);  // exponent
        EXPECT_FLOAT_EQ(v.g, 0.5f);  // weight 0.5 either way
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

}  // namespace
