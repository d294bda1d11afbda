// Checks the two GPU paths of the shading mask, one fed with row spans and one with binned
// triangles, against the CPU rasteriser, then the kernel cache and the argument binding on their
// own. A comparison builds the same shape in two masks, rasterises one on the CPU, runs a kernel
// for the other into an Output buffer and compares the floats read back. Tests that need a real
// OpenCL device skip without a driver; the others use recording devices or a recording CUDA driver
// table. That table writes to globals, so ResetCuda has to run before each binding it records.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gpu_fakes.h"
#include "tinctor/masks/MvMaskGpu.h"
#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CContour = CMvShadingMask::CContour;
using CPointPair = CContour::CPointPair;
using namespace masks_gpu_test;
using Tinctor::kGpuFailed;
using Tinctor::kGpuOutOfResources;

namespace {

// Declares d in the calling scope, so it cannot be wrapped in braces. GTEST_SKIP returns from the
// test: inside a loop over device types, the first type without a device also ends the types after
// it.
#define NEED_DEVICE(d, type)                       \
  DeviceRef d = CreateOpenCLDevice(type);          \
  if (!d) GTEST_SKIP() << "no OpenCL driver (ICD) here; GPU kernels not tested"

CContour* First(CMvShadingMask& m) { return m.GetData()->GetAt(0); }

// A ring of point pairs (inner x, y, outer x, y); equal ends: no band.
void AddRing(CContour* c, const std::vector<std::array<double, 4>>& pts) {
  // Points are appended in ring order. A pair is marked detached only if its outer end differs in
  // x or y, so a row such as {2, 34, 2, 34} gives a hard edge there.
  for (const auto& p : pts) {
    auto* pp = new CPointPair(CMv2Vector(p[0], p[1]), 0.0);
    if (p[2] != p[0] || p[3] != p[1]) {
      pp->values[CPointPair::kOuterX] = p[2];
      pp->values[CPointPair::kOuterY] = p[3];
      pp->detached = true;
      pp->SetKeys(0.0);
    }
    c->currentSet->pairs.AddTail(pp);
  }
  c->InvalidateOutline();
}

// The reference picture. PrepareRaster must come before the lines, and each row is sampled at its
// centre, r + 0.5. The final false in both calls picks the CPU path that writes to the buffer;
// SpanKernel passes true and no buffer.
std::vector<float> CpuRaster(CMvShadingMask& m, u32 w, u32 h) {
  const i32 rect[4] = {0, 0, i32(w), i32(h)};
  m.PrepareRaster(rect, false);
  std::vector<float> buf(size_t(w) * h, 0.f);
  for (u32 r = 0; r < h; ++r) m.RasterizeLine(r + 0.5, 0.0, double(w), w, r, buf.data(), false);
  return buf;
}

// A device buffer of w x h floats, prefilled with -1.
struct Output {
  // The fill of -1 lies outside the mask's range of 0 to 1, so a pixel that the kernel leaves out
  // can be told from one it set to 0.
  Output(const DeviceRef& d, u32 w, u32 h) : device(d), n(size_t(w) * h) {
    handle = d->Memory()->Allocate(n * 4, 0);
    std::vector<float> fill(n, -1.f);
    d->Queue()->CopyHostToDevice(fill.data(), handle, n * 4, 0, 1);
  }
  ~Output() { device->Memory()->Free(handle, nullptr); }
  std::vector<float> Read() {
    std::vector<float> v(n);
    // Launch may return before the kernel has run, so the queue is drained before the buffer is
    // read.
    device->Queue()->Finish();
    device->Queue()->CopyDeviceToHost(handle, v.data(), n * 4, 0, 1);
    return v;
  }
  DeviceRef device;
  size_t n;
  u64 handle = 0;
};

// Runs the span path in the order it needs: prepare, add the spans of each row from 0 to h - 1,
// then launch. The lines get a null buffer because they only fill the tables that the launch
// uploads. Returns the launch result, 0 on success.
u32 SpanKernel(CMvShadingMask& m, const DeviceRef& d, u64 out, u32 w, u32 h) {
  const i32 rect[4] = {0, 0, i32(w), i32(h)};
  m.PrepareRaster(rect, true);
  for (u32 r = 0; r < h; ++r) m.RasterizeLine(r + 0.5, 0.0, double(w), w, r, nullptr, true);
  return m.LaunchShadingMaskKernel(d, out);
}

// A shape with its name for the trace. The function is applied to a fresh mask, so the CPU and the
// GPU side can each build their own copy.
struct MaskCase {
  const char* name;
  void (*make)(CMvShadingMask& m);
};

void Circle(CMvShadingMask& m) { m.m_kind = CMvShadingMask::kCircle; }
void Ellipse(CMvShadingMask& m) { m.m_kind = CMvShadingMask::kFeatheredEllipse; }
void Vignette(CMvShadingMask& m) { m.m_kind = CMvShadingMask::kVignette; }
// The fifth point, (36, 26), cuts a notch into the bottom edge, so some rows cross the shape in
// two separate pieces.
void Concave(CMvShadingMask& m) {
  AddRing(First(m), {{10, 10, 4, 4}, {60, 10, 66, 4}, {60, 50, 66, 56}, {40, 50, 42, 56}, {36, 26, 36, 31},
                     {30, 50, 28, 56}, {10, 50, 4, 56}});
}
// The first contour with its band ends at x = 35 and the second starts at x = 50, so no pixel
// belongs to both.
void TwoDisjoint(CMvShadingMask& m) {
  AddRing(First(m), {{8, 8, 3, 3}, {30, 8, 35, 3}, {30, 40, 35, 45}, {8, 40, 3, 45}});
  auto* second = new CContour;
  m.GetData()->Add(second);
  AddRing(second, {{50, 20, 50, 14}, {80, 30, 86, 30}, {50, 50, 50, 56}});
}

// The order matters: the triangle test takes entries 0 to 3 by index and so leaves out the pair of
// contours, of which the triangle path draws only the first.
const MaskCase kMasks[] = {{"circle", Circle}, {"feathered ellipse", Ellipse}, {"vignette", Vignette},
                           {"concave", Concave}, {"two disjoint", TwoDisjoint}};

TEST(MaskGpuKernels, SpanKernelEqualsCpuRasteriser) {
  for (u32 type : {1u, 3u, 0u}) {
    NEED_DEVICE(d, type);
    const u32 w = 96, h = 70;
    for (const MaskCase& c : kMasks) {
      SCOPED_TRACE(std::string(c.name) + ", device type " + std::to_string(type));
      // Two masks, so that the tables built for the GPU cannot touch the reference.
      CMvShadingMask cpu, gpu;
      c.make(cpu);
      c.make(gpu);
      const std::vector<float> want = CpuRaster(cpu, w, h);
      Output out(d, w, h);
      ASSERT_EQ(SpanKernel(gpu, d, out.handle, w, h), 0u);
      const std::vector<float> got = out.Read();
      double worst = 0;
      u32 band = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        worst = std::fmax(worst, std::fabs(got[i] - want[i]));
        // Counts pixels strictly between 0 and 1. Without the minimum below, a comparison of
        // nothing but solid pixels could pass for a check of the band.
        band += want[i] > 0.f && want[i] < 1.f;
      }
      EXPECT_LE(worst, 1e-5);
      if (c.make != Circle) {
        EXPECT_GT(band, 20u);  // the case has a band to compare
      }
      // The span tables went with the upload.
      EXPECT_EQ(gpu.m_rowTable, nullptr);
      EXPECT_EQ(gpu.m_spanCount, 0u);
    }
  }
}

// The ring lies at 200 to 210, far outside the 16 x 16 raster, so no row gets a span. That counts
// as success: the result is 0, nothing is launched, and the row table stays, unlike after a real
// upload.
TEST(MaskGpuKernels, MaskWithoutSpansLaunchesNothingAndKeepsTables) {
  NEED_DEVICE(real, 1);
  auto d = std::make_shared<WrappedDevice>(real);
  CMvShadingMask m;
  AddRing(First(m), {{200, 200, 200, 200}, {210, 200, 210, 200}, {210, 210, 210, 210}});
  Output out(real, 16, 16);
  EXPECT_EQ(SpanKernel(m, d, out.handle, 16, 16), 0u);
  EXPECT_EQ(d->record.launches, 0);
  EXPECT_NE(m.m_rowTable, nullptr);
}

TEST(MaskGpuKernels, RowTableNotFittingTheSpansIsRefusedBeforeUpload) {
  NEED_DEVICE(real, 1);
  auto d = std::make_shared<WrappedDevice>(real);
  Output out(real, 96, 70);
  // Row r owns the spans from entry r up to entry r + 1, so 70 rows need 71 entries, and entry 70
  // is the end of the last row. The first fault moves that end past the spans, the second makes
  // row 20 start after it ends.
  for (int fault = 0; fault < 2; ++fault) {
    CMvShadingMask m;
    Circle(m);
    const i32 rect[4] = {0, 0, 96, 70};
    m.PrepareRaster(rect, true);
    for (u32 r = 0; r < 70; ++r) m.RasterizeLine(r + 0.5, 0.0, 96.0, 96, r, nullptr, true);
    ASSERT_GT(m.m_spanCount, 0u);
    if (fault == 0) m.m_rowTable[70] = m.m_spanCount + 100;  // past the spans
    else m.m_rowTable[20] = m.m_rowTable[21] + 1;  // a decreasing entry
    EXPECT_EQ(m.LaunchShadingMaskKernel(d, out.handle), kGpuFailed);
  }
  // The fill of the output buffer went through the real device's queue and is not counted, so zero
  // here means that the mask itself uploaded nothing.
  EXPECT_EQ(d->record.copies, 0);
  EXPECT_EQ(d->record.launches, 0);
}

// Both paths must hand the driver's code through unchanged. The code is negative, -54, and comes
// back as u32, here 4294967242, hence the casts. The counter reaches 2 because forced launches are
// counted too.
TEST(MaskGpuKernels, LaunchResultReachesTheCaller) {
  NEED_DEVICE(real, 1);
  auto d = std::make_shared<WrappedDevice>(real);
  d->forcedLaunchResult = CL_INVALID_WORK_GROUP_SIZE;
  Output out(real, 96, 70);
  CMvShadingMask m;
  Circle(m);
  EXPECT_EQ(SpanKernel(m, d, out.handle, 96, 70), static_cast<u32>(CL_INVALID_WORK_GROUP_SIZE));
  CMvShadingMask t;
  Circle(t);
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  EXPECT_EQ(t.RasterizeOnGPU(d, out.handle, 96, 70, scale, offset, false), static_cast<u32>(CL_INVALID_WORK_GROUP_SIZE));
  EXPECT_EQ(d->record.launches, 2);
}

TEST(MaskGpuKernels, CudaAndMetalDevicesLaunchNothing) {
  // No CUDA driver here: its kernel lookup fails; Metal binding always fails.
  for (u32 kind : {u32(kCUDA), u32(kMetal)}) {
    SCOPED_TRACE(kind);
    auto d = std::make_shared<RecordingDevice>(kind, 0);
    CMvShadingMask m;
    Circle(m);
    // The output handle 0x77 is made up. That works because the recording queue does not touch
    // memory.
    EXPECT_EQ(SpanKernel(m, d, 0x77, 96, 70), kGpuFailed);
    CMvShadingMask t;
    Circle(t);
    const double scale[2] = {1, 1}, offset[2] = {0, 0};
    EXPECT_EQ(t.RasterizeOnGPU(d, 0x77, 96, 70, scale, offset, false), kGpuFailed);
    EXPECT_EQ(d->record.launches, 0);
    // Both masks use the same device, so this is one upload from the span path and one from the
    // triangle path.
    EXPECT_EQ(d->record.copies, 2);  // the uploads happened; only the launches failed
  }
  if (!Tinctor::OpenCudaDriver()) std::puts("no libcuda.so.1 here: CUDA launches fail as expected");
}

// Pixels whose whole 3 x 3 neighbourhood the CPU gives 1 (or 0) are exact;
// inside the band (the neighbourhood all between 0 and 1) the two differ by
// the sampling: the triangles interpolate over the cell, the CPU along the line.
void ExpectTriangleKernelMatches(const std::vector<float>& got, const std::vector<float>& want, u32 w, u32 h,
                                 double bandBound) {
  // Pixels whose neighbourhood mixes solid and band values are left out of both checks, as the two
  // methods may place an edge slightly differently there.
  double worst = 0;
  u32 solid = 0, band = 0;
  // The border is skipped because it has no full neighbourhood. Writing y + 1 < h and not y < h -
  // 1 keeps the unsigned arithmetic from wrapping when h is 0.
  for (u32 y = 1; y + 1 < h; ++y)
    for (u32 x = 1; x + 1 < w; ++x) {
      bool allOne = true, allZero = true, allBand = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const float v = want[(y + dy) * w + x + dx];
          allOne = allOne && v == 1.f;
          allZero = allZero && v == 0.f;
          allBand = allBand && v > 0.f && v < 1.f;
        }
      const float g = got[y * w + x], c = want[y * w + x];
      if (allOne || allZero) {
        ++solid;
        ASSERT_EQ(g, c) << "at " << x << ", " << y;
      } else if (allBand) {
        ++band;
        worst = std::fmax(worst, std::fabs(g - c));
      }
    }
  // More than half of all pixels must fall in one of the two groups, 3360 of 6720 for a 96 x 70
  // raster; otherwise the bound would be tested on too little.
  EXPECT_GT(solid + band, w * h / 2);
  EXPECT_LE(worst, bandBound);
  std::printf("triangle kernel: %u band pixels differ from the CPU by at most %.4f\n", band, worst);
}

TEST(MaskGpuKernels, TriangleKernelAgainstCpuRasteriser) {
  for (u32 type : {1u, 3u, 0u}) {
    NEED_DEVICE(d, type);
    const u32 w = 96, h = 70;
    for (const MaskCase& c : {kMasks[0], kMasks[1], kMasks[2], kMasks[3]}) {
      SCOPED_TRACE(std::string(c.name) + ", device type " + std::to_string(type));
      CMvShadingMask cpu, gpu;
      c.make(cpu);
      c.make(gpu);
      const std::vector<float> want = CpuRaster(cpu, w, h);
      Output out(d, w, h);
      const double scale[2] = {1, 1}, offset[2] = {0, 0};
      ASSERT_EQ(gpu.RasterizeOnGPU(d, out.handle, w, h, scale, offset, false), 0u);
      ExpectTriangleKernelMatches(out.Read(), want, w, h, 0.08);
    }
  }
}

TEST(MaskGpuKernels, OnlyTheFirstContourAndOnlyANonEmptyRaster) {
  NEED_DEVICE(real, 1);
  auto d = std::make_shared<WrappedDevice>(real);
  CMvShadingMask m;
  TwoDisjoint(m);
  Output out(real, 96, 70);
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  ASSERT_EQ(m.RasterizeOnGPU(d, out.handle, 96, 70, scale, offset, false), 0u);
  const std::vector<float> got = out.Read();
  // Pixel (19, 24) lies in the first contour's box of 8 to 30 by 8 to 40, and (60, 35) in the
  // second contour's triangle.
  EXPECT_EQ(got[24 * 96 + 19], 1.f);  // inside the first
  EXPECT_EQ(got[35 * 96 + 60], 0.f);  // inside the second: not drawn
  EXPECT_EQ(d->record.launches, 1);
  // A width or height of 0 is a success without a launch, on the outer call and on the inner one
  // alike; the counter therefore stays at 1.
  EXPECT_EQ(m.RasterizeOnGPU(d, out.handle, 0, 70, scale, offset, false), 0u);
  EXPECT_EQ(m.LaunchRasterizationKernel(m.GetData()->GetAt(0), d, out.handle, 96, 0, scale, offset, false), 0u);
  EXPECT_EQ(d->record.launches, 1);
}

TEST(MaskGpuKernels, HalfModeWritesTheHalfRaster) {
  NEED_DEVICE(d, 3);
  CMvShadingMask m;
  Circle(m);
  Output out(d, 96, 70);
  const double scale[2] = {0.5, 0.5}, offset[2] = {0, 0};
  ASSERT_EQ(m.RasterizeOnGPU(d, out.handle, 96, 70, scale, offset, true), 0u);
  const std::vector<float> got = out.Read();
  const u32 rw = 49, rh = 36;  // (96 + 1) / 2 + 1, (70 + 1) / 2 + 1
  // The rows are packed at the half width of 49, not 96, so pixel (24, 17) sits at 17 * 49 + 24 =
  // 857. The full-size centre (48, 35) halves to (24, 17.5).
  EXPECT_EQ(got[17 * rw + 24], 1.f);  // the circle's centre at half size
  EXPECT_EQ(got[0], 0.f);
  EXPECT_EQ(got[rh * rw], -1.f);  // past the half raster: untouched
}

CContour Triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
  CContour c;
  AddRing(&c, {{x0, y0, x0, y0}, {x1, y1, x1, y1}, {x2, y2, x2, y2}});
  return c;
}

TEST(MaskGpuKernels, TinyAndOffGridTrianglesGoLastTileOnesStay) {
  // Tiles are 32 pixels wide, and 40 / 32 rounds up to 2. The grid thus reaches to 64, past the
  // raster, which is why the cases beyond it start at 70.
  const u32 size[2] = {40, 40};  // 2 x 2 tiles
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  struct Case {
    const char* name;
    double v[6];
    u32 kept;
  } cases[] = {
      {"last row and column", {34, 34, 38, 34, 36, 38}, 1},
      {"last row", {4, 34, 8, 34, 6, 38}, 1},
      {"first tile", {4, 4, 8, 4, 6, 8}, 1},
      {"right of the grid", {70, 4, 78, 4, 74, 8}, 0},
      {"below the grid", {4, 70, 8, 70, 6, 78}, 0},
      {"left of the grid", {-30, 4, -20, 4, -25, 8}, 0},
      {"narrower than 1/256", {10, 4, 10.001, 20, 10.002, 30}, 0},
      {"lower than 1/256", {4, 10, 20, 10.001, 30, 10.002}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CContour c;
    AddRing(&c, {{k.v[0], k.v[1], k.v[0], k.v[1]}, {k.v[2], k.v[3], k.v[2], k.v[3]}, {k.v[4], k.v[5], k.v[4], k.v[5]}});
    c.BuildRasterTriangles(size, scale, offset);
    EXPECT_EQ(c.rasterTriangleCount, k.kept);
    if (k.kept) {
      // Binned in the tile under its centre.
      const i32 tx = i32((k.v[0] + k.v[2] + k.v[4]) / 3 / 32), ty = i32((k.v[1] + k.v[3] + k.v[5]) / 3 / 32);
      const u32* block = c.rasterBins.data() + (ty * c.tilesAcross + tx) * 256;
      // A tile's block has 256 slots: triangle indices from the front and, while it is not full,
      // the number of triangles in slot 255.
      EXPECT_EQ(block[0], 0u);
      EXPECT_EQ(block[255], 1u);
    }
  }
}

TEST(MaskGpuKernels, LastTileRowIsDrawn) {
  NEED_DEVICE(d, 3);
  CMvShadingMask m;
  // Rows 34 to 39 fall in the second tile row, which the 40-pixel raster covers only in part. The
  // two pixels set below lie in different tiles of that row, x = 20 in the first and x = 36 in the
  // second.
  AddRing(First(m), {{2, 34, 2, 34}, {38, 34, 38, 34}, {38, 39, 38, 39}, {2, 39, 2, 39}});
  Output out(d, 40, 40);
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  ASSERT_EQ(m.RasterizeOnGPU(d, out.handle, 40, 40, scale, offset, false), 0u);
  const std::vector<float> got = out.Read();
  EXPECT_EQ(got[36 * 40 + 20], 1.f);
  EXPECT_EQ(got[36 * 40 + 36], 1.f);
  EXPECT_EQ(got[20 * 40 + 20], 0.f);
}

TEST(MaskGpuKernels, A257thTriangleInATileSpillsIntoASecondLayer) {
  // A 300-gon inside one 32 x 32 tile, fanned by the tessellator.
  CMvShadingMask m;
  std::vector<std::array<double, 4>> ring;
  // Radius 14 around (16, 16) keeps the ring between 2 and 30, within one tile. A polygon of 300
  // corners splits into 298 triangles, more than one block of 256 can list.
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * M_PI * i / 300, x = 16 + 14 * std::cos(a), y = 16 + 14 * std::sin(a);
    ring.push_back({x, y, x, y});
  }
  AddRing(First(m), ring);
  CContour* c = First(m);
  const u32 size[2] = {32, 32};
  const double scale[2] = {1, 1}, offset[2] = {0, 0};
  c->BuildRasterTriangles(size, scale, offset);
  ASSERT_GT(c->rasterTriangleCount, 256u);
  ASSERT_EQ(c->binLayers, 2u);
  const u32* first = c->rasterBins.data();
  const u32* second = first + 256;
  // In a full layer slot 255 holds an index like the others, 255 here, and not a count. The count
  // stands in the last layer and covers that layer alone.
  for (u32 k = 0; k < 256; ++k) EXPECT_EQ(first[k], k);
  EXPECT_EQ(second[0], 256u);
  EXPECT_EQ(second[255], c->rasterTriangleCount - 256);

  // The kernel walks both layers: the whole disc is inside.
  DeviceRef d = CreateOpenCLDevice(1);
  // The skip comes only now, so the checks of the bins above run without a driver as well.
  if (!d) GTEST_SKIP() << "no OpenCL driver (ICD) here; kernel not run";
  Output out(d, 32, 32);
  ASSERT_EQ(m.LaunchRasterizationKernel(c, d, out.handle, 32, 32, scale, offset, false), 0u);
  const std::vector<float> got = out.Read();
  u32 inside = 0;
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const double r = std::hypot(x - 16.11, y + 0.5 - 16.17);
      // The ring has radius 14. Pixels between 13 and 15 are left alone because the edge runs
      // through them.
      if (r < 13) {
        ++inside;
        ASSERT_EQ(got[y * 32 + x], 1.f) << x << ", " << y;
      } else if (r > 15) {
        ASSERT_EQ(got[y * 32 + x], 0.f) << x << ", " << y;
      }
    }
  // A disc of radius 13 covers about 530 pixels, so 400 shows that the inner check was reached
  // often enough.
  EXPECT_GT(inside, 400u);
}

TEST(MaskGpuKernels, TriangleSetIsKeptUntilTransformOrSizeChanges) {
  CContour c = Triangle(4, 4, 20, 4, 12, 20);
  const u32 size[2] = {40, 40}, other[2] = {64, 40};
  const double scale[2] = {1, 1}, offset[2] = {0, 0}, moved[2] = {0.5, 0};
  // The contour remembers size, scale and offset with its triangles. The same inputs leave the
  // values as they are, while a shift of 0.5 must change them.
  c.BuildRasterTriangles(size, scale, offset);
  const float e = c.rasterTriangles[2];
  c.BuildRasterTriangles(size, scale, offset);
  EXPECT_EQ(c.rasterTriangles[2], e);
  c.BuildRasterTriangles(size, scale, moved);
  EXPECT_NE(c.rasterTriangles[2], e);
  c.BuildRasterTriangles(other, scale, moved);
  // 64 / 32 gives 2 tiles, the same number as for a width of 40, so the stored raster size is what
  // shows the rebuild.
  EXPECT_EQ(c.tilesAcross, 2);
  EXPECT_EQ(c.rasterSize[0], 64u);
}

// ---- kernel caches ----

TEST(MaskGpuCaches, NewIdentityLooksUpAgainAndDevicesOutsideTheTableEveryTime) {
  // An entry remembers one identity. a and b share kind and index and thus the entry: b pushes a
  // out, and the next Find(a) has to look up again, which makes 2 for a.
  Tinctor::CGpuKernelCache cache("ShadingMask", "ShadingMaskKernel");
  RecordingDevice a(kOpenCL, 1), b(kOpenCL, 1);
  cache.Find(a);
  cache.Find(a);
  EXPECT_EQ(a.record.kernels, 1);
  cache.Find(b);  // same entry, another identity
  EXPECT_EQ(b.record.kernels, 1);
  cache.Find(a);
  EXPECT_EQ(a.record.kernels, 2);
  // Index 8 of kind 1 and index 4 of kind 2 lie past the 12 entries.
  RecordingDevice high(kOpenCL, 8), metal(kMetal, 4);
  for (int i = 0; i < 3; ++i) EXPECT_NE(cache.Find(high), nullptr);
  // The Metal device's module is still asked for on each call, although no kernel comes back.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.Find(metal), nullptr);
  EXPECT_EQ(high.record.kernels, 3);
  EXPECT_EQ(metal.record.modules, 3);
}

// ---- binding ----

struct CudaCall {
  i32 offset;
  u32 bytes;
};
// The driver table holds plain function pointers, which cannot carry state, so the recording
// functions keep theirs in globals.
std::vector<CudaCall> g_cudaCalls;
u32 g_cudaSize = 0;
int g_failAt = -1;
i32 g_failWith = 0, g_sizeResult = 0;

i32 RecordGetFunction(void**, void*, const char*) { return 0; }
i32 RecordSetv(void*, i32 offset, void*, u32 bytes) {
  // A failing call is not recorded. With g_failAt = 2 the first two calls are stored and the third
  // returns the error; -1 matches no size and so means no failure.
  if (int(g_cudaCalls.size()) == g_failAt) return g_failWith;
  g_cudaCalls.push_back({offset, bytes});
  return 0;
}
i32 RecordSetSize(void*, u32 bytes) {
  g_cudaSize = bytes;
  return g_sizeResult;
}
const Tinctor::SCudaDriver kRecordingCuda{RecordGetFunction, RecordSetv, RecordSetSize};

struct BinderSlots {
  i32 cudaError = 0, clError = 0;
  u32 clIndex = 0, cudaOffset = 0;
  Tinctor::KernelArgumentBinder Make(u32 kind, void* kernel, GBR::ArgumentEncoder* encoder = nullptr) {
    // The binder gets the addresses of these fields and not their values. The slots must outlive
    // it, and tests read the error and the next index from them afterwards.
    return {encoder, kind, kernel, &kRecordingCuda, &cudaError, &clError, &clIndex, &cudaOffset};
  }
};

const Tinctor::SShadingMaskArguments kSpanArgs{96.f, 0.f, 96, 70, 0, 0};
const Tinctor::SRasterizationArguments kTriangleArgs{0, 0, 96, {0, 0, 96, 70}, {0, 0, 96, 70}, {0, 0}, 3, 9, 1};

void ResetCuda(int failAt, i32 failWith, i32 sizeResult) {
  g_cudaCalls.clear();
  g_cudaSize = 0;
  g_failAt = failAt;
  g_failWith = failWith;
  g_sizeResult = sizeResult;
}

TEST(MaskGpuBinding, CudaOffsetsAndFinalSize) {
  int kernel = 0;
  ResetCuda(-1, 0, 0);
  BinderSlots s;
  auto b = s.Make(kCUDA, &kernel);
  EXPECT_EQ(Tinctor::BindShadingMaskArguments(b, kSpanArgs), 0u);
  std::vector<std::pair<i32, u32>> got;
  for (auto& c : g_cudaCalls) got.push_back({c.offset, c.bytes});
  // Four 4-byte values fill bytes 0 to 15, and the two 8-byte handles follow at 16 and 24, already
  // aligned. The total is 32.
  EXPECT_EQ(got, (std::vector<std::pair<i32, u32>>{{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 8}, {24, 8}}));
  EXPECT_EQ(g_cudaSize, 32u);

  ResetCuda(-1, 0, 0);
  BinderSlots t;
  b = t.Make(kCUDA, &kernel);
  EXPECT_EQ(Tinctor::BindRasterizationArguments(b, kTriangleArgs), 0u);
  got.clear();
  for (auto& c : g_cudaCalls) got.push_back({c.offset, c.bytes});
  // Each argument is aligned to its own size. The 4-byte value at 16 ends at 20, so the first
  // 16-byte block moves up to 32. The last value starts at 80, and the size is 84, with no padding
  // at the end.
  EXPECT_EQ(got, (std::vector<std::pair<i32, u32>>{
                     {0, 8}, {8, 8}, {16, 4}, {32, 16}, {48, 16}, {64, 8}, {72, 4}, {76, 4}, {80, 4}}));
  EXPECT_EQ(g_cudaSize, 84u);
  const u32 sizes[] = {8, 8, 4, 16, 16, 8, 4, 4, 4};
  EXPECT_EQ(Tinctor::PackedCudaSize(sizes, 9), 84u);
  // Without the two buffers the layout starts again at 0: 4 bytes, then blocks at 16 and 32, 8
  // bytes at 48 and values at 56, 60 and 64, which end at 68.
  EXPECT_EQ(Tinctor::PackedCudaSize(sizes + 2, 7), 68u);  // the encoder size after the two buffers
  EXPECT_EQ(Tinctor::RoundUpToMultiple(17, 8), 24u);
}

TEST(MaskGpuBinding, CudaErrors) {
  int kernel = 0;
  struct Case {
    int failAt;
    i32 failWith, sizeResult;
    u32 want;
    // Error 2 means out of resources, whether it comes from an argument or from the final size;
    // the other codes tried here become a plain failure. With six arguments, the size is set only
    // after all six have gone through.
    size_t calls;
  } cases[] = {{2, 2, 0, kGpuOutOfResources, 2}, {2, 7, 0, kGpuFailed, 2}, {0, 1, 0, kGpuFailed, 0},
               {-1, 0, 2, kGpuOutOfResources, 6}, {-1, 0, 3, kGpuFailed, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.failAt * 100 + k.failWith * 10 + k.sizeResult);
    ResetCuda(k.failAt, k.failWith, k.sizeResult);
    BinderSlots s;
    auto b = s.Make(kCUDA, &kernel);
    EXPECT_EQ(Tinctor::BindShadingMaskArguments(b, kSpanArgs), k.want);
    EXPECT_EQ(g_cudaCalls.size(), k.calls);  // nothing is bound after an error
    // After a failed argument the size call is skipped too, so the recorded size keeps its reset
    // value.
    if (k.failAt >= 0) {
      EXPECT_EQ(g_cudaSize, 0u);
    }
  }
}

TEST(MaskGpuBinding, OpenClErrorCodes) {
  const std::pair<i32, u32> cases[] = {{CL_OUT_OF_RESOURCES, kGpuOutOfResources},
                                       {CL_OUT_OF_HOST_MEMORY, kGpuOutOfResources},
                                       {CL_MEM_OBJECT_ALLOCATION_FAILURE, kGpuOutOfResources},
                                       {CL_INVALID_ARG_SIZE, kGpuFailed},
                                       {CL_INVALID_MEM_OBJECT, kGpuFailed},
                                       {-1, kGpuFailed}};
  for (auto [error, want] : cases) {
    BinderSlots s;
    // The binder checks the recorded error before it touches the kernel, which is why a null
    // kernel will do here.
    s.clError = error;  // recorded before: nothing more is bound
    auto b = s.Make(kOpenCL, nullptr);
    EXPECT_EQ(Tinctor::BindShadingMaskArguments(b, kSpanArgs), want) << error;
    EXPECT_EQ(s.clIndex, 0u);
  }
}

TEST(MaskGpuBinding, BindersMatchTheRealKernels) {
  NEED_DEVICE(d, 1);
  // The module has to be registered before FindModule can find it by name.
  Tinctor::RegisterShadingMaskModule();
  void* module = d->FindModule("ShadingMask");
  ASSERT_NE(module, nullptr);
  void* span = d->FindKernel(module, "ShadingMaskKernel");
  void* tri = d->FindKernel(module, "RasterizationKernel");
  ASSERT_NE(span, nullptr);
  ASSERT_NE(tri, nullptr);
  // The buffer is only bound and no kernel is launched, so 64 bytes will do whatever the arguments
  // say about the raster.
  const u64 buffer = d->Memory()->Allocate(64, 0);
  Tinctor::SShadingMaskArguments sa = kSpanArgs;
  sa.output = sa.data = buffer;
  Tinctor::SRasterizationArguments ta = kTriangleArgs;
  ta.output = ta.data = buffer;
  {
    BinderSlots s;
    auto b = s.Make(kOpenCL, span);
    EXPECT_EQ(Tinctor::BindShadingMaskArguments(b, sa), 0u);
    // The index moves up by one for each argument bound, so at the end it equals the number of
    // arguments: 6 here and 9 for the triangle kernel.
    EXPECT_EQ(s.clIndex, 6u);
  }
  {
    BinderSlots s;
    auto b = s.Make(kOpenCL, tri);
    EXPECT_EQ(Tinctor::BindRasterizationArguments(b, ta), 0u);
    EXPECT_EQ(s.clIndex, 9u);
  }
  // Each binder's size checked by the driver on an argument of another size.
  struct Wrong {
    void* kernel;
    u32 slot;
    void (*bind)(Tinctor::KernelArgumentBinder&);
  } wrong[] = {
      {span, 0, [](Tinctor::KernelArgumentBinder& b) { const u64 v = 0; Tinctor::BindScalar8(b, &v); }},
      {span, 0, [](Tinctor::KernelArgumentBinder& b) { Tinctor::BindBuffer(b, 0); }},
      {tri, 3, [](Tinctor::KernelArgumentBinder& b) { const u32 v = 0; Tinctor::BindScalar4(b, &v); }},
      {tri, 5, [](Tinctor::KernelArgumentBinder& b) { const u32 v[4] = {}; Tinctor::BindBlock16(b, v); }},
      {tri, 2, [](Tinctor::KernelArgumentBinder& b) { const u32 v[3] = {}; Tinctor::BindRaw(b, v, 12, 4, 0); }},
  };
  for (const Wrong& w : wrong) {
    BinderSlots s;
    // Setting the index first lets one call aim at the chosen slot without binding those before
    // it. Slot 3 of the triangle kernel, for instance, takes a 16-byte block, so 4 bytes are
    // rejected with CL_INVALID_ARG_SIZE.
    s.clIndex = w.slot;
    auto b = s.Make(kOpenCL, w.kernel);
    w.bind(b);
    EXPECT_EQ(s.clError, CL_INVALID_ARG_SIZE) << w.slot;
    EXPECT_EQ(Tinctor::FinishBinding(b), kGpuFailed);
  }
  d->Memory()->Free(buffer, nullptr);
}

TEST(MaskGpuBinding, MetalBindsBuffersOnlyAndAlwaysFails) {
  SRecord r;
  RecordingEncoder encoder(&r);
  BinderSlots s;
  int kernel = 0;
  auto b = s.Make(kMetal, &kernel, &encoder);
  Tinctor::SRasterizationArguments a = kTriangleArgs;
  a.output = 0x10;
  a.data = 0x20;
  EXPECT_EQ(Tinctor::BindRasterizationArguments(b, a), kGpuFailed);
  // Of the nine arguments only the two buffers reach the encoder, output first and then data.
  EXPECT_EQ(r.boundBuffers, (std::vector<u64>{0x10, 0x20}));
}

TEST(MaskGpuBinding, WorkGroupsByDeviceType) {
  // Each row starts with the device type, followed by the expected x and y. Type 1 gets 64 x 1 and
  // type 3 gets 16 x 16; the other types tried fall back to 1 x 1. On Metal x is 1 for each of
  // them.
  const std::array<u32, 4> cases[] = {{1, 64, 1, 0}, {3, 16, 16, 0}, {0, 1, 1, 0}, {2, 1, 1, 0}, {7, 1, 1, 0}};
  for (const auto& c : cases) {
    RecordingDevice d(kOpenCL, 0, c[0]);
    const ThreadBlockSize g = Tinctor::GpuWorkGroupSize(d);
    EXPECT_EQ(g.x, c[1]);
    EXPECT_EQ(g.y, c[2]);
    RecordingDevice m(kMetal, 0, c[0]);
    EXPECT_EQ(Tinctor::GpuWorkGroupSize(m).x, 1u);
  }
}

}  // namespace
