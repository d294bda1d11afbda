// The texture-format query answered through a real OpenGL context (Mesa's
// off-screen renderer), in a process of its own: the float-format choice is
// made once per process.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"

// Mesa keeps a few blocks of its own until exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

// Whole names only: "GL_ARB_texture_float" must not match a longer name.
bool ContextHasExtension(const char* name) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

TEST(OSMesaTextureFormats, AnswersFollowTheContext) {
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  ASSERT_NE(ctx, nullptr);
  std::vector<unsigned char> pixels(16 * 16 * 4);
  ASSERT_TRUE(OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 16, 16));
  SetGLExtensionQuery(&ContextHasExtension);
  const bool floats = ContextHasExtension("GL_ARB_texture_float");
  const bool halves = ContextHasExtension("GL_ARB_half_float_pixel");
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> f(
      Tinctor::CMvComplexFrameBuffer::Create(2, 2, SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, 1, false, true)));
  u32 i = 0, p = 0, t = 0;
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, floats ? 0x8814u : 0x8058u);
  EXPECT_EQ(p, u32(GL_RGBA));
  EXPECT_EQ(t, u32(GL_FLOAT));
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> h(
      Tinctor::CMvComplexFrameBuffer::Create(2, 2, SFrameBufferFormat(kFrameTypeRGB, kPrecision16Float, 0, false, true)));
  EXPECT_EQ(h->GetGLTextureFormat(&i, &p, &t), halves);
  if (halves) {
    EXPECT_EQ(i, floats ? 0x881Bu : 0x8051u);
    EXPECT_EQ(p, u32(GL_BGR));
  }
  // The formats the query names are ones this context accepts.
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  std::vector<float> texels(2 * 2 * 4, 0.5f);
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(i), 2, 2, 0, p, t, texels.data());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteTextures(1, &tex);
  SetGLExtensionQuery(nullptr);
  OSMesaDestroyContext(ctx);
}

}  // namespace
