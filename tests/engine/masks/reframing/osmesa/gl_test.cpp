/*
 * Compares the matrix that CMv2DTransformation leaves in OpenGL's modelview stack with expected
 * values. The fixture gives each test its own off-screen OSMesa context with the modelview mode
 * selected, and the tests load a known start matrix, call LoadGL or MultGL and read the result
 * back.
 */
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <vector>

#include "tinctor/reframing/Mv2DTransformation.h"

// Mesa keeps a few blocks of its own until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

class GLContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 4, 4));
    glMatrixMode(GL_MODELVIEW);
  }
  void TearDown() override { OSMesaDestroyContext(ctx); }
  static void Read(double m[16]) { glGetDoublev(GL_MODELVIEW_MATRIX, m); }

  OSMesaContext ctx = nullptr;
  // Room for 4 x 4 pixels of four bytes. OSMesa draws into this memory, so it must not be resized
  // while the context is current.
  std::vector<unsigned char> pixels = std::vector<unsigned char>(4 * 4 * 4);
};

TEST_F(GLContext, LoadGLLoadsTheEmbeddedMatrixOrTheIdentity) {
  const double px[2] = {0.01, 0.02};
  CMv2DTransformation id;
  // Differs from the identity everywhere it matters, so a LoadGL that skipped identities would be
  // seen.
  double start[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1};
  glLoadMatrixd(start);
  id.LoadGL(px, false);
  double m[16];
  Read(m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0) << i;

  CMv2DTransformation t;
  const double move[2] = {100, 50};
  t.Translate(move);
  t.Rotate(0.5);
  t.LoadGL(px, false);
  Read(m);
  double want[16];
  t.GetGLMatrix(px, false, want);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6) << i;
  CMv2DTransformation moved;
  moved.Translate(move);
  moved.LoadGL(px, false);
  Read(m);
  // OpenGL stores columns first, so the translation is at 12 and 13: 100 x 0.01 = 1 and 50 x 0.02
  // = 1.
  EXPECT_NEAR(m[12], 1.0, 1e-6);
  EXPECT_NEAR(m[13], 1.0, 1e-6);
}

TEST_F(GLContext, MultGLMultipliesAndAnIdentityLeavesTheMatrix) {
  const double px[2] = {1, 1};
  const double s[2] = {2, 3};
  CMv2DTransformation t;
  t.Scale(s);
  double start[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 9, 0, 1};
  glLoadMatrixd(start);
  CMv2DTransformation().MultGL(px, false);
  double m[16];
  Read(m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], start[i]) << i;
  t.MultGL(px, true);  // current x inverse: the axes shrink, the translation stays
  Read(m);
  EXPECT_NEAR(m[0], 0.5, 1e-6);
  EXPECT_NEAR(m[5], 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(m[12], 7.0, 1e-6);
  EXPECT_NEAR(m[13], 9.0, 1e-6);
}

}  // namespace
