// Upload under OSMesa: the texture read back equals the store bit for bit;
// the update shortcut for an uploaded table, and re-bakes before an upload.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lookup_support.h"
#include "tinctor/glext/MvOpenGLExtensions.h"
#include "tinctor/looks/MvShaderParamStorage.h"

// OSMesa keeps allocations of its own past the context's end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\nleak:libgallium\n"; }

namespace {

// Kind numbers as AddFunction takes them; they select the formula that is baked.
constexpr u32 kLowMidHigh = 1, kHueSat = 2, kContrast = 10;

// Gives each test its own current context. Tables are locals of the test bodies, so they are
// destroyed before TearDown removes the context in which their textures live.
class LookupUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    // The skip returns from SetUp, and the test body does not run. TearDown still does, which is
    // why it checks the context for null.
    if (!context_) GTEST_SKIP() << "no OSMesa context";
    // OSMesa renders into this memory, so it is a member that lasts as long as the context, not a
    // local of SetUp.
    buffer_.resize(16 * 16 * 4);
    ASSERT_TRUE(OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, 16, 16));
    // Needs the current context made just above, as do the extension query below and every later
    // GL call.
    LoadOpenGLExtensionFunctions();
    ASSERT_TRUE(IsOpenGLExtensionSupported("GL_ARB_texture_float"));
  }
  void TearDown() override {
    if (context_) OSMesaDestroyContext(context_);
  }

  // Binds nothing itself: it reads whatever the upload left bound on the unit, so a texture bound
  // to the wrong unit shows up as a mismatch. The checks are EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  static std::vector<float> ReadBack(const CMvShaderLookupTable& table, u32 unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0, width = 0, height = 0, format = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), table.GetTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, GLint(table.GetAllocatedRows()));
    EXPECT_EQ(format, GL_RGBA32F_ARB);
    // Filled with -1 so that a failed read does not look like a row of zeros.
    std::vector<float> pixels(size_t(width) * height * 4, -1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
    // Leaves unit 0 active, the state the test also expects after an upload.
    glActiveTexture(GL_TEXTURE0);
    return pixels;
  }

  OSMesaContext context_ = nullptr;
  std::vector<u8> buffer_;
};

TEST_F(LookupUpload, TextureEqualsStoreBitForBit) {
  // In a channel such as "3a" the digit is the row and the letter the component. The highest row
  // sets the size: "0r,1g,2b" with "3a" needs 4 rows, "1r,1g,1b" with "0r" needs 2.
  const struct {
    const char* lmh;
    const char* contrast;
    u32 unit, rows;
  } cases[] = {{"0r,0g,0b", "0a", 0, 1}, {"0r,1g,2b", "3a", 2, 4}, {"1r,1g,1b", "0r", 5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lmh);
    CMvShaderLookupTable proto(c.unit);
    proto.AddFunction(kLowMidHigh, c.lmh, "lo,hi");
    proto.AddFunction(kContrast, c.contrast, "m,c");
    // The bake runs on a table built from the prototype, so this also covers the copying of the
    // function list and the unit.
    CMvShaderLookupTable table(&proto);
    CMvScriptParser parser;
    lookup_test::Declare(parser, "lo", {0.3});
    lookup_test::Declare(parser, "hi", {0.6});
    lookup_test::Declare(parser, "c", {0.8});
    ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
    table.UploadTexture();
    ASSERT_TRUE(table.IsUploaded());
    EXPECT_EQ(table.GetUploadedRows(), c.rows);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    const std::vector<float> pixels = ReadBack(table, c.unit);
    // A row is 1024 texels of 4 floats, 4096 floats in all.
    ASSERT_EQ(pixels.size(), size_t(c.rows) * 4096);
    EXPECT_EQ(std::memcmp(pixels.data(), table.GetRows(), pixels.size() * sizeof(float)), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

// Nothing moved since the upload: no re-bake, only the published values again.
TEST_F(LookupUpload, UploadedTableOnlyRepublishes) {
  CMvShaderLookupTable table(0u);
  table.AddFunction(kContrast, "0r", "m,c");
  table.AddFunction(kHueSat, "0g", "T");
  CMvScriptParser parser;
  lookup_test::Declare(parser, "c", {0.8});
  parser.DeclareVariable("contrastMinMax", nullptr);
  Tinctor::CMvShaderParamStorage params;
  params.SetParameter("T", CMvString("Linear,Value:0.5@0;1.5@0.5;1@1"), CMvString(""));
  ASSERT_TRUE(table.Update(&parser, &params, "T"));
  table.UploadTexture();
  ASSERT_TRUE(table.IsUploaded());
  const double published = parser.GetVariable("contrastMinMax.y", 0);
  EXPECT_GT(published, 0.0);

  // Spoils the published value. If the next update restores it while the table still counts as
  // uploaded, the values were published again without a new bake.
  parser.SetVariable("contrastMinMax.y", -7.0);
  // The curve text differs in letter case alone, which must not count as a change.
  params.SetParameter("T", CMvString("LINEAR,VALUE:0.5@0;1.5@0.5;1@1"), CMvString(""));  // case only
  ASSERT_TRUE(table.Update(&parser, &params, "T"));
  EXPECT_TRUE(table.IsUploaded());
  EXPECT_EQ(parser.GetVariable("contrastMinMax.y", 0), published);

  // A real change, from 0.8 to 0.2, bakes new rows and clears the uploaded state until the next
  // UploadTexture.
  parser.SetVariable("c.x", 0.2);
  ASSERT_TRUE(table.Update(&parser, &params, "T"));
  EXPECT_FALSE(table.IsUploaded());
  table.UploadTexture();
  const std::vector<float> pixels = ReadBack(table, 0);
  EXPECT_EQ(std::memcmp(pixels.data(), table.GetRows(), pixels.size() * sizeof(float)), 0);
}

// A second change before the upload is baked with its own values.
TEST_F(LookupUpload, ChangesBeforeTheUploadAreBakedFresh) {
  CMvShaderLookupTable table(0u);
  table.AddFunction(kContrast, "0r", "m,c");
  CMvScriptParser parser;
  lookup_test::Declare(parser, "c", {0.8});
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
  table.UploadTexture();
  parser.SetVariable("c.x", 0.3);
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
  // The rows for 0.3 were never uploaded. This update must replace them, not take them as current
  // because a bake is already waiting.
  parser.SetVariable("c.x", -0.6);
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));

  // Baked once, straight from -0.6, as the reference; rows left over from 0.8 or 0.3 would differ
  // from it.
  CMvShaderLookupTable fresh(0u);
  fresh.AddFunction(kContrast, "0r", "m,c");
  ASSERT_TRUE(fresh.Update(&parser, nullptr, "T"));
  EXPECT_EQ(std::memcmp(table.GetRows(), fresh.GetRows(), 4096 * sizeof(float)), 0);
}

// Having no functions is not an error: the update succeeds, but no texture is created and the
// table does not count as uploaded.
TEST_F(LookupUpload, EmptyTableUploadsNothing) {
  CMvShaderLookupTable table(0u);
  CMvScriptParser parser;
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
  table.UploadTexture();
  EXPECT_EQ(table.GetTexture(), CMvShaderLookupTable::kNoTexture);
  EXPECT_FALSE(table.IsUploaded());
}

}  // namespace
