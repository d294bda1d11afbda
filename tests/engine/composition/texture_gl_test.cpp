// OpenGL textures under OSMesa: texels read back, the sub-LUT's unit and the
// binding's sampling state, the power-of-two request and the texture object's
// end.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tinctor/composition/MvTextures.h"
#include "tinctor/glext/MvOpenGLExtensions.h"
#include "tinctor/glext/testing/MvOpenGLExtensionsTesting.h"
#include "tinctor/looks/Mv3DLUTGL.h"

using Tinctor::CMv3DLUT;
using Tinctor::CMvOpenGLTexture;

// OSMesa keeps allocations of its own past the context's end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

// The lookup yields an untyped function pointer, so F must match the real signature; the compiler
// cannot check it.
template <class F>
F Proc(const char* name) {
  return reinterpret_cast<F>(OSMesaGetProcAddress(name));
}

[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

// Writes count rows of a table with n steps per axis, red running fastest. With n = 4 and power 1,
// row 1 is (1/3, 0, 0) and row 4 is (0, 1/3, 0). When count equals n, green and blue stay 0. n
// must be at least 2, as the steps are divided by n - 1.
std::string Triples(u32 count, u32 n, float power) {
  std::ostringstream s;
  for (u32 i = 0; i < count; ++i)
    s << std::pow(float(i % n) / float(n - 1), power) << ' ' << std::pow(float(i / n % n) / float(n - 1), power)
      << ' ' << std::pow(float(i / n / n) / float(n - 1), power) << '\n';
  return s.str();
}

// Gives each test a current OSMesa context, freshly loaded extension functions, the LUT code's GL
// table and a directory of its own. The context must be current before functions are loaded.
class GLTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / "composition_gl_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir_ holds the real name afterwards.
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    // Skipping leaves out the test body but TearDown still runs, which is why it checks the
    // context for null.
    if (!context_) GTEST_SKIP() << "no OSMesa context";
    // OSMesa draws into this memory, 16 x 16 pixels of four bytes, so it is a member and lives as
    // long as the context.
    buffer_.resize(16 * 16 * 4);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, 16, 16));
    // Clears extension answers left by an earlier test, whose context no longer exists, before
    // loading them for this one.
    ForgetOpenGLExtensions();
    LoadOpenGLExtensionFunctions();
    Tinctor::SMvLUTGLFunctions gl{};
    // The casts take their type from the struct's own fields, so they follow if a field's
    // signature changes.
    gl.pixelStorei = reinterpret_cast<decltype(gl.pixelStorei)>(Proc<void (*)()>("glPixelStorei"));
    gl.getIntegerv = reinterpret_cast<decltype(gl.getIntegerv)>(Proc<void (*)()>("glGetIntegerv"));
    gl.texImage1D = reinterpret_cast<decltype(gl.texImage1D)>(Proc<void (*)()>("glTexImage1D"));
    gl.texImage2D = reinterpret_cast<decltype(gl.texImage2D)>(Proc<void (*)()>("glTexImage2D"));
    gl.texImage3D = reinterpret_cast<decltype(gl.texImage3D)>(Proc<void (*)()>("glTexImage3D"));
    gl.texSubImage1D = reinterpret_cast<decltype(gl.texSubImage1D)>(Proc<void (*)()>("glTexSubImage1D"));
    gl.texSubImage2D = reinterpret_cast<decltype(gl.texSubImage2D)>(Proc<void (*)()>("glTexSubImage2D"));
    gl.texSubImage3D = reinterpret_cast<decltype(gl.texSubImage3D)>(Proc<void (*)()>("glTexSubImage3D"));
    gl.isExtensionSupported = IsOpenGLExtensionSupported;
    Tinctor::SetLUTOpenGLFunctions(&gl);
  }
  void TearDown() override {
    // The function table is withdrawn while the context still exists, so that the LUT code keeps
    // no entry points past its end.
    Tinctor::SetLUTOpenGLFunctions(nullptr);
    ForgetOpenGLExtensions();
    CMv3DLUT::PurgeCache();
    if (context_) OSMesaDestroyContext(context_);
    // The overload with an error code does not throw if the directory cannot be removed.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  CMvString Write(const std::string& name, const std::string& text) {
    const std::string p = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(p, std::ios::trunc) << text;
    return CMvString(p.c_str());
  }
  // The texels of the file as the LUT object loads them.
  static std::vector<float> Texels(const CMvString& path, u32 dimension) {
    CMv3DLUT lut;
    EXPECT_TRUE(lut.LoadFile(path, false, dimension, true));
    // A cube of size 4 has 4 x 4 x 4 = 64 texels and a 1-D table just its size; each texel is four
    // floats. They are copied out because the LUT ends with this function.
    const u32 n = lut.is3D ? lut.size * lut.size * lut.size : lut.size;
    return std::vector<float>(lut.data, lut.data + n * 4);
  }

  std::string dir_;
  OSMesaContext context_ = nullptr;
  std::vector<unsigned char> buffer_;
};

// The tolerance for a value stored as a half float, which has ten fraction bits: 0.5 may be off by
// about 0.0005. The lower bound of 1/16384 keeps the tolerance above zero for values at or near 0.
float HalfStep(float v) { return std::max(std::fabs(v) / 1024.0f, 1.0f / 16384.0f); }

TEST_F(GLTextures, TablesReadBackWithinHalfPrecision) {
  struct Case {
    const char* name;
    std::string text;
    u32 target;
    u32 dimension;
    u32 valueCount;
  };
  // The value count takes three values per texel although four are stored: 16 x 3 = 48 for the
  // table and 64 x 3 = 192 for the cube.
  const Case cases[] = {
      {"1-D table", "LUT_1D_SIZE 16\n" + Triples(16, 16, 2.2f), 0x0DE0, 1, 16 * 3},
      {"3-D cube", "LUT_3D_SIZE 4\n" + Triples(64, 4, 0.45f), 0x806F, 2, 64 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CMvString path = Write("t.cube", c.text);
    const std::vector<float> expected = Texels(path, c.dimension);
    // Declared before the texture and alive until after its release, because the texture enters
    // itself here and leaves again when it is destroyed.
    Tinctor::CMvOpenGLTextureIndex registry(128, 128);
    auto* t = new CMvOpenGLTexture(&registry, path, c.target);
    ASSERT_NE(t->GetTextureId(), 0u);
    EXPECT_EQ(t->GetValueCount(), c.valueCount);
    EXPECT_EQ(registry.Find(path + TextureTargetSuffix(c.target)), t);
    EXPECT_EQ(t->GetSubTexture(), nullptr);
    // The tables hold values from 0 to 1, so a texel that was not read back keeps -1 and fails the
    // comparison.
    std::vector<float> back(expected.size(), -1.0f);
    glBindTexture(c.target, t->GetTextureId());
    glGetTexImage(c.target, 0, GL_RGBA, GL_FLOAT, back.data());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(back[i], expected[i], HalfStep(expected[i])) << i;
    Release(t);
    EXPECT_EQ(registry.GetCount(), 0u);
  }
}

TEST_F(GLTextures, DestroyedTextureDeletesItsTextureObject) {
  const CMvString path = Write("t.cube", "LUT_1D_SIZE 4\n" + Triples(4, 4, 1.0f));
  Tinctor::CMvOpenGLTextureIndex registry(128, 128);
  auto* t = new CMvOpenGLTexture(&registry, path, 0x0DE0);
  // Read before the release, since t may not be touched after it.
  const GLuint id = t->GetTextureId();
  ASSERT_NE(id, 0u);
  // GL reports a name as a texture only once it has been bound, so this also shows that the object
  // was really created.
  EXPECT_TRUE(glIsTexture(id));
  Release(t);
  EXPECT_FALSE(glIsTexture(id));
}

TEST_F(GLTextures, FailedFileStaysRegisteredWithoutTextureObject) {
  Tinctor::CMvOpenGLTextureIndex registry(128, 128);
  const CMvString path = Write("bad.cube", "not a table\n");
  auto* t = new CMvOpenGLTexture(&registry, path, 0x806F);
  EXPECT_EQ(t->GetTextureId(), 0u);
  // A file that cannot be read leaves texture id 0, yet a lookup by path and suffix still finds
  // the object until it is released.
  EXPECT_EQ(registry.Find(path + "/3D"), t);
  Release(t);
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST_F(GLTextures, SubLUTOnTheGivenUnitAndTheLUTOnTheNext) {
  // A Truelight cube with an input table becomes a cube with a sub-LUT.
  std::string text = "# Truelight Cube v2.0\n# iDims 3\n# oDims 3\n# width 3 3 3\n# lutLength 5\n#\n# InputLUT\n";
  // Five rows to match lutLength: 0, 0.0625, 0.25, 0.5625 and 1. The curve is not linear, so it
  // differs from a plain ramp.
  for (int i = 0; i < 5; ++i) {
    const float v = float(i * i) / 16.0f;
    text += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(v) + "\n";
  }
  text += "#\n# Cube\n" + Triples(27, 3, 1.0f) + "# End\n";
  const CMvString path = Write("s.cub", text);
  // A separate load of the same file supplies the expected sub-LUT size, scale and offset.
  CMv3DLUT probe;
  ASSERT_TRUE(probe.LoadFile(path, false, 2, true));
  ASSERT_NE(probe.subLUT, nullptr);

  Tinctor::CMvOpenGLTextureIndex registry(128, 128);
  auto* t = new CMvOpenGLTexture(&registry, path, 0x806F);
  ASSERT_NE(t->GetTextureId(), 0u);
  // Belongs to t and goes with its release, so it must not be released here.
  CMvOpenGLTexture* sub = t->GetSubTexture();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetTarget(), 0x0DE0u);
  EXPECT_EQ(sub->GetValueCount(), probe.subLUT->size * 3);
  // The cube's texture reports the coordinate scale and offset of its sub-LUT, not those of the
  // cube.
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(t->GetCoordScale()[c], probe.subLUT->textureScale[c]);
    EXPECT_FLOAT_EQ(t->GetCoordOffset()[c], probe.subLUT->textureOffset[c]);
  }

  // The three wrap modes differ so that a mix-up of the S, T and R axes would show.
  const STextureBinding binding{t, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT, GL_NEAREST};
  BindTexture(binding, 2);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // BindTexture works on units 2 and 3 and has to leave unit 0 active again.
  EXPECT_EQ(active, GL_TEXTURE0);
  auto activate = GetOpenGLExtensionFunctions().glActiveTextureARB;
  ASSERT_NE(activate, nullptr);
  struct Unit {
    GLenum unit;
    GLenum binding;
    GLenum target;
    GLuint id;
  };
  for (const Unit& u : {Unit{GL_TEXTURE2, GL_TEXTURE_BINDING_1D, GL_TEXTURE_1D, sub->GetTextureId()},
                        Unit{GL_TEXTURE3, GL_TEXTURE_BINDING_3D, GL_TEXTURE_3D, t->GetTextureId()}}) {
    // Binding and parameter queries answer for the active unit, so it is switched first.
    activate(u.unit);
    GLint bound = 0;
    glGetIntegerv(u.binding, &bound);
    EXPECT_EQ(GLuint(bound), u.id) << u.unit;
    GLint v = 0;
    glGetTexParameteriv(u.target, GL_TEXTURE_MAG_FILTER, &v);
    EXPECT_EQ(v, GL_NEAREST);
    glGetTexParameteriv(u.target, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_NEAREST);
    glGetTexParameteriv(u.target, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(v, GL_CLAMP_TO_EDGE);
    // The 1-D sub-LUT has one axis, so wrapping along T and R is checked for the cube alone.
    if (u.target == GL_TEXTURE_3D) {
      glGetTexParameteriv(u.target, GL_TEXTURE_WRAP_T, &v);
      EXPECT_EQ(v, GL_REPEAT);
      glGetTexParameteriv(u.target, GL_TEXTURE_WRAP_R, &v);
      EXPECT_EQ(v, GL_MIRRORED_REPEAT);
    }
  }
  activate(GL_TEXTURE0);
  const GLuint subId = sub->GetTextureId();
  Release(t);  // the sub-texture goes with it
  EXPECT_FALSE(glIsTexture(subId));
}

TEST_F(GLTextures, WithoutNonPowerOfTwoTheLoadIsUpsampled) {
  // The Truelight reader honours the power-of-two request.
  const CMvString path = Write("c.cub",
                               "# Truelight Cube v2.0\n# iDims 3\n# oDims 3\n# width 5 5 5\n# lutLength 0\n#\n"
                               "# InputLUT\n#\n# Cube\n" +
                                   Triples(125, 5, 1.0f) + "# End\n");
  struct Case {
    bool npot;
    u32 valueCount;
  };
  // With the extension the 5 x 5 x 5 cube stays as it is, 375 values. Without it the size goes up
  // to the next power of two, 8, which gives 8 x 8 x 8 x 3 = 1536.
  for (const Case c : {Case{true, 125 * 3}, Case{false, 8 * 8 * 8 * 3}}) {
    SCOPED_TRACE(c.npot);
    // Must come before the texture is made, because the load depends on this answer. It replaces
    // what the driver would report.
    PresetOpenGLExtension("GL_ARB_texture_non_power_of_two", c.npot);
    Tinctor::CMvOpenGLTextureIndex registry(128, 128);
    auto* t = new CMvOpenGLTexture(&registry, path, 0x806F);
    EXPECT_NE(t->GetTextureId(), 0u);
    EXPECT_EQ(t->GetValueCount(), c.valueCount);
    Release(t);
  }
}

TEST_F(GLTextures, TextureFromALUTInMemory) {
  CMv3DLUT lut;
  ASSERT_TRUE(lut.Allocate(8, false));
  // Eight texels of four floats make 32 values. Steps of 1/32 differ everywhere, so swapped
  // channels or texels would show.
  for (u32 i = 0; i < 32; ++i) lut.data[i] = float(i) / 32.0f;
  auto* t = new CMvOpenGLTexture(lut);
  ASSERT_NE(t->GetTextureId(), 0u);
  EXPECT_EQ(t->GetTarget(), 0x0DE0u);
  EXPECT_EQ(t->GetValueCount(), 24u);
  // A texture made from memory has no path and is given no index, so its name stays empty.
  EXPECT_EQ(t->GetName().GetLength(), 0u);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(t->GetCoordScale()[c], lut.textureScale[c]);
  std::vector<float> back(32, -1.0f);
  glBindTexture(GL_TEXTURE_1D, t->GetTextureId());
  glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, back.data());
  for (u32 i = 0; i < 32; ++i) EXPECT_NEAR(back[i], lut.data[i], HalfStep(lut.data[i])) << i;
  Release(t);
}

}  // namespace
