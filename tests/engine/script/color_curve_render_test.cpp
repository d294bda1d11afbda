// Each curve's fragment-program text, wrapped into a whole program, renders a
// ramp in Mesa's software renderer to the values of the CPU conversion.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tinctor/script/MvColorCurveManager.h"

// Mesa keeps a few allocations of its own past the context's end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

// One pixel per ramp value: the frame is kSteps wide and one pixel high, so pixel i belongs to
// ramp[i].
constexpr int kSteps = 1024;

// Entry points of the ARB extensions, looked up at run time through OSMesaGetProcAddress.
struct Gl {
  PFNGLGENPROGRAMSARBPROC genPrograms;
  PFNGLBINDPROGRAMARBPROC bindProgram;
  PFNGLPROGRAMSTRINGARBPROC programString;
  PFNGLCLAMPCOLORARBPROC clampColor;
};

// Holds a float frame and the ramp texture for one test. SetUp must finish before Render, and
// Render must succeed before pixels is compared with the CPU result.
class CurveRender : public ::testing::Test {
 protected:
  void SetUp() override {
    context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    ASSERT_NE(context, nullptr);
    // OSMesa draws straight into this vector, so it must keep its size and storage while the
    // context is current.
    pixels.assign(kSteps * 4, 0.0f);
    ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_FLOAT, kSteps, 1));
    gl.genPrograms = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(OSMesaGetProcAddress("glGenProgramsARB"));
    gl.bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(OSMesaGetProcAddress("glBindProgramARB"));
    gl.programString = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(OSMesaGetProcAddress("glProgramStringARB"));
    gl.clampColor = reinterpret_cast<PFNGLCLAMPCOLORARBPROC>(OSMesaGetProcAddress("glClampColorARB"));
    ASSERT_TRUE(gl.genPrograms && gl.bindProgram && gl.programString && gl.clampColor);
    // Without these two calls colours could be cut to 0..1, and curves that reach far above 1
    // could not be compared.
    gl.clampColor(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
    gl.clampColor(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
    // The ramp, as a float texture read without filtering; breakpoints included.
    for (int i = 0; i < kSteps; ++i) ramp.push_back(float(i) / (kSteps - 1));
    // Entries 1 to 5 are replaced by the breakpoints of the two LogC curves and their neighbouring
    // floats, which makes both sides of each branch run. The ramp is no longer ascending, which
    // does not matter because each pixel is compared with its own input.
    ramp[1] = 0.131292f;
    ramp[2] = std::nextafter(0.131292f, 0.0f);
    ramp[3] = 0.1496582f;
    ramp[4] = std::nextafter(0.1496582f, 0.0f);
    ramp[5] = std::nextafter(0.1496582f, 1.0f);
    std::vector<float> texels;
    for (float v : ramp) texels.insert(texels.end(), {v, v, v, 1.0f});
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_1D, texture);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA32F_ARB, kSteps, 0, GL_RGBA, GL_FLOAT, texels.data());
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. GL_NEAREST also hands each value over unmixed.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion in SetUp, so the context may still be
    // null.
    if (context) OSMesaDestroyContext(context);
  }

  // Renders the snippet over the ramp; false when the program does not load.
  bool Render(const std::string& snippet, std::string* log) {
    // A snippet takes its input from r0, leaves its result there and may use r1 to r3 as scratch.
    // An empty snippet passes the ramp through unchanged.
    const std::string program = "!!ARBfp1.0\nTEMP r0, r1, r2, r3;\nTEX r0, fragment.texcoord[0], texture[0], 1D;\n" +
                                snippet + "MOV result.color, r0;\nEND\n";
    GLuint id = 0;
    gl.genPrograms(1, &id);
    gl.bindProgram(GL_FRAGMENT_PROGRAM_ARB, id);
    gl.programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(program.size()), program.c_str());
    if (glGetError() != GL_NO_ERROR) {
      *log = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
      return false;
    }
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glViewport(0, 0, kSteps, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSteps, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Texture coordinates 0..1 span kSteps pixels, so the centre of pixel i samples (i + 0.5) /
    // 1024, the middle of texel i.
    glBegin(GL_QUADS);
    glTexCoord1f(0);
    glVertex2f(0, 0);
    glTexCoord1f(1);
    glVertex2f(kSteps, 0);
    glTexCoord1f(1);
    glVertex2f(kSteps, 1);
    glTexCoord1f(0);
    glVertex2f(0, 1);
    glEnd();
    // Drawing must be complete before the caller reads pixels directly.
    glFinish();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    return glGetError() == GL_NO_ERROR;
  }

  // A failed assertion in here leaves only this function, so the loop in the calling test goes on
  // with the next curve.
  void Compare(u32 curve, bool toLinear) {
    auto* c = CMvColorCurveManager::GetInstance().GetCurve(curve);
    std::string log;
    ASSERT_TRUE(Render(toLinear ? c->GetToLinearProgram() : c->GetFromLinearProgram(), &log))
        << c->GetName() << ": " << log;
    for (int i = 0; i < kSteps; ++i) {
      float rgb[3] = {ramp[i], ramp[i], ramp[i]};
      if (toLinear) {
        c->ToLinear(rgb);
      } else {
        c->FromLinear(rgb);
      }
      const float got = pixels[i * 4];
      if (!std::isfinite(rgb[0])) continue;  // log of 0 on the way from linear
      // The error is absolute for results up to 1 and relative above: 4e-6 is allowed at 0.5,
      // about 5.4e-5 at 13.5.
      const float error = std::fabs(got - rgb[0]) / std::max(1.0f, std::fabs(rgb[0]));
      ASSERT_LE(error, 4e-6f) << c->GetName() << (toLinear ? " to" : " from") << " linear at "
                              << ramp[i] << ": " << got << " vs " << rgb[0];
    }
  }

  OSMesaContext context = nullptr;
  std::vector<float> pixels;
  std::vector<float> ramp;
  GLuint texture = 0;
  Gl gl{};
};

TEST_F(CurveRender, ToLinearProgramsMatchTheProcessor) {
  for (u32 curve = 0; curve < 9; ++curve) {
    Compare(curve, true);
    // The frame still holds the last render. Cineon at input 1 gives 10^(3.41 - 2.28333) = 13.39,
    // and about 13.5 after the final MAD, so a clamped frame would fail here.
    if (curve == 5) {
      EXPECT_GT(pixels[(kSteps - 1) * 4], 10.0f);  // Cineon white: not clamped
    }
  }
}

// Curve 8 is the one whose from-linear program is not empty; the others would only copy the ramp.
TEST_F(CurveRender, GammaFromLinearProgramMatchesTheProcessor) { Compare(8, false); }

}  // namespace
