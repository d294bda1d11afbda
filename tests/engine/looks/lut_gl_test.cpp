// LUT upload under OSMesa: the texture read back holds the entries within
// half precision, or within 1/255 as 8 bits when float LUTs are off.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lut_test_support.h"
#include "tinctor/looks/Mv3DLUTGL.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvStorageViews.h"

using Tinctor::CMv3DLUT;

// OSMesa keeps allocations of its own past the context's end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

// The caller names the function type. OSMesa returns one generic function pointer for every entry
// point, so a wrong type would compile and fail only when called.
template <class F>
F Proc(const char* name) {
  return reinterpret_cast<F>(OSMesaGetProcAddress(name));
}

bool HasExtension(const char* name) {
  // The string is null when no context is current, so this is useful only after OSMesaMakeCurrent.
  const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!all) return false;
  const size_t n = std::strlen(name);
  // A hit counts only as a whole word, bounded by spaces or the ends of the string. Otherwise
  // "GL_EXT_texture" would be found inside "GL_EXT_texture3D". The search resumes one character
  // after a rejected hit.
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
    if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
  return false;
}

class LutUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (!context_) GTEST_SKIP() << "no OSMesa context";
    // OSMesa needs memory to draw into before a context can be current. The tests draw nothing,
    // but the 16 by 16 buffer must live as long as the context, so it is a member.
    buffer_.resize(16 * 16 * 4);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, 16, 16));
    Tinctor::SMvLUTGLFunctions gl{};
    // The lookup needs a current context's library but not the field types. Each pointer is
    // fetched as a plain function and then cast to the type of its field, so the table's
    // declaration stays the one source of the signatures.
    gl.pixelStorei = reinterpret_cast<decltype(gl.pixelStorei)>(Proc<void (*)()>("glPixelStorei"));
    gl.getIntegerv = reinterpret_cast<decltype(gl.getIntegerv)>(Proc<void (*)()>("glGetIntegerv"));
    gl.texImage1D = reinterpret_cast<decltype(gl.texImage1D)>(Proc<void (*)()>("glTexImage1D"));
    gl.texImage2D = reinterpret_cast<decltype(gl.texImage2D)>(Proc<void (*)()>("glTexImage2D"));
    gl.texImage3D = reinterpret_cast<decltype(gl.texImage3D)>(Proc<void (*)()>("glTexImage3D"));
    gl.texSubImage1D = reinterpret_cast<decltype(gl.texSubImage1D)>(Proc<void (*)()>("glTexSubImage1D"));
    gl.texSubImage2D = reinterpret_cast<decltype(gl.texSubImage2D)>(Proc<void (*)()>("glTexSubImage2D"));
    gl.texSubImage3D = reinterpret_cast<decltype(gl.texSubImage3D)>(Proc<void (*)()>("glTexSubImage3D"));
    gl.isExtensionSupported = HasExtension;
    Tinctor::SetLUTOpenGLFunctions(&gl);
    ASSERT_TRUE(HasExtension("GL_ARB_texture_float"));
  }
  // GoogleTest calls this even when SetUp skipped or failed, hence the check for a null context.
  // The function table is withdrawn before the context goes, so no later upload can use it.
  void TearDown() override {
    Tinctor::SetLUTOpenGLFunctions(nullptr);
    // Restored here and not in the test, because a failed ASSERT leaves the test body early and
    // the setting would stay off for the tests after it.
    if (auto* s = Tinctor::CMvGlobalSettings::GetInstance().GetStorage())
      s->SetBool("ColorTransforms.EnableFloatLUTs", true);
    if (context_) OSMesaDestroyContext(context_);
  }

  static void Fill(CMv3DLUT& lut, uint32_t n, bool cube) {
    ASSERT_TRUE(lut.Allocate(n, cube));
    const uint32_t count = cube ? n * n * n : n;
    // The values start 0, 0.37, 0.74, 0.10. As 101 is prime, they repeat only after 101 floats, so
    // shifted rows or swapped channels show. All lie in 0 to 1, which the 8-bit form can hold.
    for (uint32_t i = 0; i < count * 4; ++i) lut.data[i] = float((i * 37) % 101) / 100.0f;
  }

  OSMesaContext context_ = nullptr;
  std::vector<uint8_t> buffer_;
};

// A half float keeps ten fraction bits, so its spacing is at most v / 1024. The floor of 1/16384
// keeps the tolerance from shrinking to nothing near 0.
float HalfStep(float v) { return std::max(std::fabs(v) / 1024.0f, 1.0f / 16384.0f); }

TEST_F(LutUpload, CubeAsHalfFloats) {
  CMv3DLUT lut;
  Fill(lut, 5, true);
  GLuint tex;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_3D, tex);
  ASSERT_TRUE(lut.UploadTexture(GL_TEXTURE_3D));
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  // The internal format is checked as well, since reading back as floats would also work on a
  // texture stored in 8 bits.
  EXPECT_EQ(format, GL_RGBA16F_ARB);
  std::vector<float> back(5 * 5 * 5 * 4);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_FLOAT, back.data());
  for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], lut.data[i], HalfStep(lut.data[i])) << i;
  // Update writes the new entries into the same texture.
  for (size_t i = 0; i < back.size(); ++i) lut.data[i] = 1.0f - lut.data[i];
  // The changed entries go into the texture that is still bound. The read-back must now match the
  // inverted values and no longer the first upload.
  lut.UpdateTexture(GL_TEXTURE_3D);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_FLOAT, back.data());
  for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], lut.data[i], HalfStep(lut.data[i])) << i;
  EXPECT_FALSE(lut.UploadTexture(GL_TEXTURE_2D));  // a cube needs a 3-D target
  glDeleteTextures(1, &tex);
}

TEST_F(LutUpload, TableAsEightBitsWhenFloatLutsAreOff) {
  // The setting is read at upload, so it has to be off before UploadTexture is called.
  Tinctor::CMvGlobalSettings::GetInstance().GetStorage()->SetBool("ColorTransforms.EnableFloatLUTs", false);
  CMv3DLUT lut;
  Fill(lut, 16, false);
  for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D)}) {
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(target, tex);
    ASSERT_TRUE(lut.UploadTexture(target));
    GLint format = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA8);
    // Both targets give back 16 entries, so the 2-D form of a table is a single row.
    std::vector<float> back(16 * 4);
    glGetTexImage(target, 0, GL_RGBA, GL_FLOAT, back.data());
    // One whole 8-bit step is allowed, so the check holds whether values are rounded or cut off.
    for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], lut.data[i], 1.0f / 255.0f) << i;
    glDeleteTextures(1, &tex);
  }
  EXPECT_FALSE(lut.UploadTexture(GL_TEXTURE_3D));
  // An empty LUT has nothing to upload and reports failure.
  EXPECT_FALSE(CMv3DLUT().UploadTexture(GL_TEXTURE_1D));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
