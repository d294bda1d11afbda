// LUT files, shapers and CDL layers through the engine against OpenColorIO
// 2.1 on the same pixels. Part of the template program: its settings and
// templates live in this run's own folders.
#include <OpenColorIO/OpenColorIO.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "fixture.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvLookFiles.h"

namespace compositing_test {
namespace {

namespace OCIO = OCIO_NAMESPACE;
namespace fs = std::filesystem;

[[gnu::noipa]] void Drop(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }

struct TempFolder {
  std::string path;
  TempFolder() {
    path = (fs::temp_directory_path() / "compositing_ocio_XXXXXX").string();
    if (!mkdtemp(path.data())) path.clear();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::unique_ptr<CMvComplexFrameBuffer> FrameOf(const std::vector<float>& px, u32 w, u32 h) {
  std::unique_ptr<CMvComplexFrameBuffer> f(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  for (u32 y = 0; y < h; ++y) f->WriteSpanFloat(y, 0, w, &px[size_t(y) * w * 4], true);
  return f;
}

OCIO::ConstCPUProcessorRcPtr Processor(const OCIO::ConstTransformRcPtr& t) {
  OCIO::ClearAllCaches();
  auto config = OCIO::Config::CreateRaw()->createEditableCopy();
  config->setProcessorCacheFlags(OCIO::PROCESSOR_CACHE_OFF);
  return config->getProcessor(t)->getDefaultCPUProcessor();
}

OCIO::ConstCPUProcessorRcPtr FileProcessor(const std::string& path) {
  auto file = OCIO::FileTransform::Create();
  file->setSrc(path.c_str());
  file->setInterpolation(OCIO::INTERP_LINEAR);
  return Processor(file);
}

void Apply(const OCIO::ConstCPUProcessorRcPtr& cpu, float rgba[4]) { cpu->applyRGBA(rgba); }

// A separable but curved lattice: trilinear interpolation of it differs from
// the curves, so both sides must interpolate the same texels.
void Lattice(float r, float g, float b, float out[3]) {
  out[0] = r * r;
  out[1] = 0.5f * g + 0.5f * b * b;
  out[2] = 1.0f - (1.0f - b) * (1.0f - b) * 0.8f;
}

TEST(CompositingOpenColorIOFiles, ACubeFileThroughLutAgainstFileTransform) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const u32 n = 9;
  const std::string path = folder.path + "/look.cube";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "LUT_3D_SIZE %u\n", n);
    for (u32 b = 0; b < n; ++b)
      for (u32 g = 0; g < n; ++g)
        for (u32 r = 0; r < n; ++r) {
          float o[3];
          Lattice(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
          std::fprintf(f, "%.9g %.9g %.9g\n", o[0], o[1], o[2]);
        }
    std::fclose(f);
  }
  // Inside, at the far edge (1.0) and outside [0, 1].
  std::vector<float> px;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> inside(0.0f, 0.995f);
  for (int i = 0; i < 60; ++i) px.insert(px.end(), {inside(rng), inside(rng), inside(rng), 1.0f});
  const size_t insideCount = px.size() / 4;
  px.insert(px.end(), {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.3f, 1.0f, 1.0f, 1.0f});
  const size_t edgeEnd = px.size() / 4;
  px.insert(px.end(), {1.5f, 0.5f, 0.25f, 1.0f, -0.25f, 0.5f, 0.75f, 1.0f, 0.4f, 2.0f, -0.5f, 1.0f, 3.0f, -1.0f, 1.0f,
                       1.0f});
  const u32 w = u32(px.size() / 4), h = 1;
  auto frame = FrameOf(px, w, h);
  const std::vector<u8> before = Bytes(*frame);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  CMvCPUCompositingEngine engine;
  auto out = Ramp(w, h);
  const std::string expression = "frame|" + path + "|*lut";
  ASSERT_TRUE(RenderInto(engine, expression.c_str(), &provider, out.get(), w, h)) << engine.GetLastError();
  EXPECT_EQ(Bytes(*frame), before);

  auto cpu = FileProcessor(path);
  // The texture's last filtered position is n - 1.01: at 1.0 the engine reads
  // the lattice at (n - 1.01) / (n - 1), between the last two texels.
  const float edge = (float(n) - 1.01f) / float(n - 1);
  auto engineAt = [&](const float c[3], float m[4]) {
    for (int k = 0; k < 3; ++k) m[k] = std::min(std::clamp(c[k], 0.0f, 1.0f), edge);
    m[3] = 1.0f;
    Apply(cpu, m);
  };
  for (size_t i = 0; i < size_t(w); ++i) {
    const float* c = &px[i * 4];
    float p[4], want[4] = {c[0], c[1], c[2], 1.0f}, m[4];
    out->GetPixelFloat(u32(i), 0, p);
    Apply(cpu, want);
    engineAt(c, m);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::to_string(i) + " ch " + std::to_string(k) + " in " + std::to_string(c[k]));
      if (i < insideCount) {
        EXPECT_NEAR(p[k], want[k], 2e-5);
      } else if (i < edgeEnd) {
        EXPECT_NEAR(p[k], m[k], 2e-5);
        if (c[k] == 1.0f && k == 0) {
          // r^2 at 1 against 1 - 0.01 of its last step (1 - (7/8)^2).
          EXPECT_NEAR(want[k] - p[k], 0.01f * (1.0f - 49.0f / 64.0f), 3e-5);
        }
      } else {
        // Outside [0, 1]: the value at the clamped point carried across.
        const float o = c[k] - std::clamp(c[k], 0.0f, 1.0f);
        const float e = c[k] < 0 ? m[k] + (1 - m[k]) * o : m[k] * (1 + o);
        EXPECT_NEAR(p[k], e, 5e-5);
        // OpenColorIO clamps at the lattice's domain instead.
        if (o != 0) {
          EXPECT_GT(std::fabs(p[k] - want[k]), 1e-3);
        }
      }
    }
    EXPECT_EQ(p[3], c[3]);
  }
}

TEST(CompositingOpenColorIOFiles, AThousandEntryShaperThroughLut) {
  // A 1024-entry shaper in front of an identity cube: the shaper alone,
  // which a 1-D .cube through FileTransform gives.
  const u32 entries = 1024, n = 5;
  auto curve = [](float x) { return std::sqrt(x) * 0.9f + 0.05f * x; };
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string path = folder.path + "/shaper.cube";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "LUT_1D_SIZE %u\n", entries);
    for (u32 i = 0; i < entries; ++i) {
      const float y = curve(float(i) / float(entries - 1));
      std::fprintf(f, "%.9g %.9g %.9g\n", y, y, y);
    }
    std::fclose(f);
  }
  Tinctor::CMv3DLUT cube;
  ASSERT_TRUE(cube.Allocate(n, true));
  for (u32 b = 0; b < n; ++b)
    for (u32 g = 0; g < n; ++g)
      for (u32 r = 0; r < n; ++r) {
        float* t = cube.data + ((b * n + g) * n + r) * 4;
        t[0] = float(r) / float(n - 1), t[1] = float(g) / float(n - 1), t[2] = float(b) / float(n - 1), t[3] = 1;
      }
  auto* shaper = new Tinctor::CMv3DLUT();
  ASSERT_TRUE(shaper->Allocate(entries, false));
  for (u32 i = 0; i < entries; ++i) {
    // The shaper's output addresses the cube's texels as they are (no
    // further mapping), so it carries the cube's half-texel mapping.
    const float y = curve(float(i) / float(entries - 1)) * (1.0f - 1.0f / float(n)) + 0.5f / float(n);
    float* t = shaper->data + i * 4;
    t[0] = t[1] = t[2] = y, t[3] = 1;
  }
  ASSERT_TRUE(cube.SetSubLUT(shaper));

  std::vector<float> px;
  for (u32 i = 0; i < 200; ++i) {
    const float x = float(i) / 200.0f * 0.995f;
    px.insert(px.end(), {x, 0.995f - x, float((i * 37) % 200) / 200.0f * 0.995f, 1.0f});
  }
  const u32 w = u32(px.size() / 4), h = 1;
  auto frame = FrameOf(px, w, h);
  const std::vector<u8> before = Bytes(*frame);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  provider.RegisterLUT(CMvString("shaped"), &cube);
  CMvCPUCompositingEngine engine;
  auto out = Ramp(w, h);
  ASSERT_TRUE(RenderInto(engine, "frame|shaped|*lut", &provider, out.get(), w, h)) << engine.GetLastError();
  EXPECT_EQ(Bytes(*frame), before);
  auto cpu = FileProcessor(path);
  for (u32 i = 0; i < w; ++i) {
    float p[4], want[4] = {px[i * 4], px[i * 4 + 1], px[i * 4 + 2], 1.0f};
    out->GetPixelFloat(i, 0, p);
    Apply(cpu, want);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 2e-5) << i << " ch " << k;
  }
  provider.RegisterLUT(CMvString("shaped"), nullptr);
}

TEST(CompositingOpenColorIOFiles, AnImportedCDLAgainstCDLTransform) {
  const char* cc =
      "<ColorCorrection id=\"shot\"><SOPNode><Slope>1.2 0.9 1.05</Slope><Offset>0.02 -0.01 0.03</Offset>"
      "<Power>1.1 0.8 1.25</Power></SOPNode><SatNode><Saturation>0.85</Saturation></SatNode></ColorCorrection>";
  CMvShaderParamStorage* layer = Tinctor::ImportCDL(CMvString(cc));
  ASSERT_NE(layer, nullptr);
  // Where slope x c + offset >= 0 (the power of a negative is where the two
  // sides part): c from 0.05 up, and above 1 as well.
  std::vector<float> px;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(0.05f, 1.5f);
  for (int i = 0; i < 96; ++i) px.insert(px.end(), {dist(rng), dist(rng), dist(rng), 1.0f});
  const u32 w = 32, h = 3;
  auto frame = FrameOf(px, w, h);
  const std::vector<u8> before = Bytes(*frame);
  CMvSimpleCompDataProvider provider;
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(layer);
  provider.RegisterGrading(g->GetName(), g);
  CMvCPUCompositingEngine engine;
  auto out = Ramp(w, h);
  const CMvString expression = CMvString("frame|") + g->GetName();
  ASSERT_TRUE(RenderInto(engine, expression.GetText(), &provider, out.get(), w, h)) << engine.GetLastError();
  EXPECT_EQ(Bytes(*frame), before);
  provider.RegisterGrading(g->GetName(), nullptr);
  Drop(g);

  auto cdl = OCIO::CDLTransform::Create();
  const double slope[3] = {1.2, 0.9, 1.05}, offset[3] = {0.02, -0.01, 0.03}, power[3] = {1.1, 0.8, 1.25};
  cdl->setSlope(slope);
  cdl->setOffset(offset);
  cdl->setPower(power);
  cdl->setSat(0.85);
  cdl->setStyle(OCIO::CDL_NO_CLAMP);
  auto cpu = Processor(cdl);
  for (u32 i = 0; i < w * h; ++i) {
    float p[4], want[4] = {px[i * 4], px[i * 4 + 1], px[i * 4 + 2], 1.0f};
    out->GetPixelFloat(i % w, i / w, p);
    Apply(cpu, want);
    // The executor's power is approximate (7e-4 relative), carried through
    // the saturation's mix of the three channels.
    float biggest = 0;
    for (int k = 0; k < 3; ++k) biggest = std::max(biggest, std::fabs(want[k]));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 2e-6 + 1e-3 * biggest) << i << " ch " << k;
    EXPECT_NEAR(p[3], 1.0f, 1e-6);
  }
}

}  // namespace
}  // namespace compositing_test
