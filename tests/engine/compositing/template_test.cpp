// Layers whose shaders come from the project's template files: the shader
// manager over the engine folder, the template parser, lookup tables baked
// through their kinds. Own process: the settings and the manager are made
// once, over this run's own folders.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvLookFiles.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace compositing_test {
namespace {

namespace fs = std::filesystem;

// Out of sight of the new: a release inlined beside it draws a false
// free-nonheap-object warning (the shared base sits at an offset).
[[gnu::noipa]] void Drop(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }

CMvShaderParamStorage* Layer(const char* shader, std::initializer_list<std::pair<const char*, double>> values) {
  auto* l = new CMvShaderParamStorage();
  l->SetName(CMvString(shader));
  for (const auto& [name, value] : values) l->SetParameter(CMvString(name), value, CMvString(""));
  return l;
}

// Renders frame|<grading> with the one layer and returns pixel (x, y).
void RenderLayer(CMvShaderParamStorage* layer, CMvComplexFrameBuffer& frame, CMvComplexFrameBuffer& out,
                 CMvSimpleCompDataProvider& provider) {
  CMvCPUCompositingEngine engine;
  provider.RegisterFrame(CMvString("frame"), &frame, nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(layer);
  provider.RegisterGrading(g->GetName(), g);
  const CMvString expression = CMvString("frame|") + g->GetName();
  ASSERT_TRUE(RenderInto(engine, expression.GetText(), &provider, &out, frame.GetWidth(), frame.GetHeight()))
      << engine.GetLastError();
  provider.RegisterGrading(g->GetName(), nullptr);
  Drop(g);
}

TEST(TemplateLayers, AscCombinedFromItsTemplateFile) {
  auto frame = Ramp(16, 4);
  auto out = Ramp(16, 4);
  CMvSimpleCompDataProvider provider;
  RenderLayer(Layer("ASC-Combined", {{"slope.x", 2.0}, {"slope.y", 1.0}, {"slope.z", 0.5}, {"offset.y", 0.125}}),
              *frame, *out, provider);
  for (u32 x = 0; x < 16; ++x) {
    float in[4], p[4];
    frame->GetPixelFloat(x, 2, in);
    out->GetPixelFloat(x, 2, p);
    // The pass's power (1 here) is the executor's approximate one.
    auto bound = [](double v) { return 2e-6 + 7e-4 * std::fabs(v); };
    EXPECT_NEAR(p[0], 2.0 * in[0], bound(2.0 * in[0])) << x;
    EXPECT_NEAR(p[1], in[1] + 0.125, bound(in[1] + 0.125)) << x;
    EXPECT_NEAR(p[2], 0.5 * in[2], bound(0.5 * in[2])) << x;
    EXPECT_NEAR(p[3], in[3], 1e-6) << x;
  }
}

TEST(TemplateLayers, PrimaryAtItsDefaultsKeepsThePicture) {
  // Its zone table bakes through the LowMidHigh kind.
  auto frame = Ramp(32, 4);
  auto out = Ramp(32, 4);
  CMvSimpleCompDataProvider provider;
  RenderLayer(Layer("Primary", {}), *frame, *out, provider);
  for (u32 x = 0; x < 32; ++x) {
    float in[4], p[4];
    frame->GetPixelFloat(x, 1, in);
    out->GetPixelFloat(x, 1, p);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[c], in[c], 2e-4) << x << " ch " << c;
  }
}

TEST(TemplateLayers, LutLayerReadsTheProviderLUT) {
  // A 2-point cube that inverts every channel.
  Tinctor::CMv3DLUT lut;
  ASSERT_TRUE(lut.Allocate(2, true));
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) {
        float* t = lut.data + ((b * 2 + g) * 2 + r) * 4;
        t[0] = 1.0f - r, t[1] = 1.0f - g, t[2] = 1.0f - b, t[3] = 1.0f;
      }
  auto frame = Ramp(16, 4);
  auto out = Ramp(16, 4);
  CMvSimpleCompDataProvider provider;
  provider.RegisterLUT(CMvString("invert"), &lut);
  auto* layer = new CMvShaderParamStorage();
  layer->SetName(CMvString("LUT"));
  layer->SetParameter(CMvString("LUT"), CMvString("invert"), CMvString(""));
  RenderLayer(layer, *frame, *out, provider);
  for (u32 x = 0; x < 16; ++x) {
    float in[4], p[4];
    frame->GetPixelFloat(x, 3, in);
    out->GetPixelFloat(x, 3, p);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 1.0f - in[c], 2e-2) << x << " ch " << c;
  }
}

// The layers below reach the engine through hooks this library installs as
// the program starts: the look writer's bake among them.
TEST(TemplateLayers, TheLibraryInstallsTheHooksOfTheLayersBelow) {
  EXPECT_NE(Tinctor::GetPassRunner(), nullptr);
  EXPECT_NE(Tinctor::GetFastPassRunner(), nullptr);
  Tinctor::MvGradingBakeFn bake = Tinctor::GetGradingBakeHook();
  ASSERT_NE(bake, nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("ASC-Combined", {{"slope.x", 2.0}}));
  float* cube = bake(*g, true, 2, nullptr, 0, CMvString(), nullptr);
  ASSERT_NE(cube, nullptr);
  // Red fastest: entry 1 is (1, 0, 0), entry 7 is (1, 1, 1).
  EXPECT_NEAR(cube[3 * 1 + 0], 2.0f, 2e-3);
  EXPECT_NEAR(cube[3 * 7 + 1], 1.0f, 1e-3);
  EXPECT_NEAR(cube[3 * 0 + 0], 0.0f, 1e-6);
  delete[] cube;
  Drop(g);
}

// The secondary layer as a grading's first layer, out of place: its source is
// the caller's frame. The runs after the correction (sharpen, show-key) read
// and write the destination, so the caller's bytes stay as they were and the
// result is in the output.
TEST(TemplateLayers, TheSecondaryLayerLeavesTheCallersFrameAndWritesTheOutput) {
  struct Case {
    const char* shader;
    double showKey;
    bool fillAllowed;
    float fill;
  };
  // "SecondarySharpen" is the secondary layer with a second (copying) pass,
  // so the sharpen run is reached; the project's template has none.
  const Case cases[] = {{"SecondaryLayer", 1, true, 0.456f},
                        {"SecondaryLayer", 2, true, 0.0f},
                        {"SecondarySharpen", 0, false, 0.0f},
                        {"SecondarySharpen", 1, true, 0.456f}};
  auto make = [](const char* shader, double showKey) {
    return Layer(shader, {{"Midtones.x", 1.3}, {"Midtones.y", 0.8}, {"Midtones.z", 1.1}, {"ShowKey", showKey},
                          {"Sharpness", 0.5}});
  };
  const float sentinel[4] = {-7, -7, -7, -7};
  auto frame = Ramp(16, 8);
  const std::vector<u8> before = Bytes(*frame);
  // The correction alone: no run after it.
  auto reference = Solid(16, 8, sentinel);
  {
    CMvSimpleCompDataProvider provider;
    RenderLayer(make("SecondaryLayer", 0), *frame, *reference, provider);
  }
  ASSERT_NE(Bytes(*reference), before);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shader) + " ShowKey " + std::to_string(int(c.showKey)));
    auto out = Solid(16, 8, sentinel);
    CMvSimpleCompDataProvider provider;
    RenderLayer(make(c.shader, c.showKey), *frame, *out, provider);
    EXPECT_EQ(Bytes(*frame), before);
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 16; ++x) {
        float r[4], p[4];
        reference->GetPixelFloat(x, y, r);
        out->GetPixelFloat(x, y, p);
        const bool isResult = std::fabs(p[0] - r[0]) < 1e-6f && std::fabs(p[1] - r[1]) < 1e-6f &&
                              std::fabs(p[2] - r[2]) < 1e-6f;
        const bool isFill = c.fillAllowed && std::fabs(p[0] - c.fill) < 1e-6f && std::fabs(p[1] - c.fill) < 1e-6f &&
                            std::fabs(p[2] - c.fill) < 1e-6f;
        EXPECT_TRUE(isResult || isFill) << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2];
      }
  }
}

TEST(TemplateLayers, AnUnknownShaderFailsTheRender) {
  auto frame = Ramp(8, 2);
  auto out = Ramp(8, 2);
  CMvSimpleCompDataProvider provider;
  CMvCPUCompositingEngine engine;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("No.Such.Shader", {}));
  provider.RegisterGrading(g->GetName(), g);
  const CMvString expression = CMvString("frame|") + g->GetName();
  EXPECT_FALSE(RenderInto(engine, expression.GetText(), &provider, out.get(), 8, 2));
  provider.RegisterGrading(g->GetName(), nullptr);
  Drop(g);
}

}  // namespace
}  // namespace compositing_test

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string dir = (fs::temp_directory_path() / "compositing_templates_XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  // The engine folder is <app>/Tinctor/: the staged templates are copied there.
  const fs::path staged = fs::read_symlink("/proc/self/exe").parent_path() / "Tinctor" / "Base";
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "app" / "Tinctor" / "Base");
  fs::create_directories(fs::path(dir) / "user");
  fs::copy(staged, fs::path(dir) / "app" / "Tinctor" / "Base", fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "templates not staged at %s: %s\n", staged.c_str(), ec.message().c_str());
    return 1;
  }
  {
    // The secondary layer with a second pass after it (a copy), for its sharpen run.
    std::ifstream in(staged / "SecondaryLayer.mvtp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = "<shader name=\"SecondaryLayer\" passes=\"MnColor.SecondaryLayer\">";
    if (text.compare(0, head.size(), head) != 0) return 1;
    text.replace(0, head.size(), "<shader name=\"SecondarySharpen\" passes=\"MnColor.SecondaryLayer,TestShader\">");
    std::ofstream(fs::path(dir) / "app" / "Tinctor" / "Base" / "SecondarySharpen.mvtp") << text;
  }
  setenv("TINCTOR_APP_FOLDER", (dir + "/app/").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (dir + "/user/").c_str(), 1);
  Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  const int rc = RUN_ALL_TESTS();
  fs::remove_all(dir, ec);
  return rc;
}
