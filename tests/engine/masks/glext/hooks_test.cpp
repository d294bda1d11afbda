// The hooks this library installs below itself, in a process of its own: the
// frame buffers' texture-format choice is made once per process.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../../foundation/test_folder.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/glext/MvOpenGLExtensions.h"
#include "tinctor/glext/testing/MvOpenGLExtensionsTesting.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace {

TEST(GLExtensionHooks, FrameBuffersAndSettingsAskThisLayer) {
  // Both answers must be in place before the first frame buffer asks, because its choice is then
  // kept for the whole process. No context exists here, so the presets are the only source of
  // answers.
  PresetOpenGLExtension("GL_ARB_texture_float", false);
  PresetOpenGLExtension("GL_ARB_half_float_pixel", true);
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> f(Tinctor::CMvComplexFrameBuffer::Create(
      2, 2, SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, 1, false, true)));
  u32 i = 0, p = 0, t = 0;
  ASSERT_TRUE(f->GetGLTextureFormat(&i, &p, &t));
  EXPECT_EQ(i, 0x8058u);  // no float textures: eight bits
  // The opposite preset: half floats count as supported, so a format must be found for this buffer
  // too.
  std::unique_ptr<Tinctor::CMvComplexFrameBuffer> h(Tinctor::CMvComplexFrameBuffer::Create(
      2, 2, SFrameBufferFormat(kFrameTypeRGB, kPrecision16Float, 0, false, true)));
  EXPECT_TRUE(h->GetGLTextureFormat(&i, &p, &t));  // half floats accepted

  TestFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string app = dir.Path("app/"), user = dir.Path("user/");
  CreateFolderPath(app.c_str());
  CreateFolderPath(user.c_str());
  { Tinctor::CMvGlobalSettings s(app.c_str(), user.c_str()); }
  // Read only after the settings object above has gone out of scope. The user path ends in a
  // slash, so the log's name can be appended directly.
  std::ifstream in(user + "logs/Tinctor.log");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_NE(log.find("[OGLExtensions]   OpenGL extensions queried (in no particular order):\n"), std::string::npos) << log;
  // The log puts the channel in brackets followed by three spaces, and the report indents each
  // name by two more, hence five.
  EXPECT_NE(log.find("[OGLExtensions]     GL_ARB_texture_float: unsupported\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[OGLExtensions]     GL_ARB_half_float_pixel: supported\n"), std::string::npos) << log;
  // Removes the presets from the shared cache.
  ForgetOpenGLExtensions();
}

}  // namespace
