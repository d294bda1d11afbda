// Masks rasterised by several threads on one device: the kernels' arguments
// belong to one kernel object per device.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;

namespace {

TEST(MaskGpuThreads, SharedDeviceManyLaunchers) {
  GBR::DeviceRef d = GBR::CreateOpenCLDevice(3);
  if (!d) GTEST_SKIP() << "no OpenCL driver (ICD) here; GPU kernels not tested";
  const u32 kinds[4] = {CMvShadingMask::kCircle, CMvShadingMask::kFeatheredEllipse, CMvShadingMask::kVignette,
                        CMvShadingMask::kSquare};
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> bad(4, 0);
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      // Each thread a size of its own, so crossed arguments show.
      const u32 w = 64 + 16 * k, h = 48 + 8 * k;
      const i32 rect[4] = {0, 0, i32(w), i32(h)};
      CMvShadingMask cpu(kinds[k]);
      cpu.PrepareRaster(rect, false);
      // Pixels the CPU rows leave alone stay 0 here, so the kernel's output has to be 0 at those
      // places too.
      std::vector<float> want(size_t(w) * h, 0.f);
      for (u32 r = 0; r < h; ++r) cpu.RasterizeLine(r + 0.5, 0.0, w, w, r, want.data(), false);
      const u64 out = d->Memory()->Allocate(u64(w) * h * 4, 0);
      std::vector<float> got(size_t(w) * h);
      for (int round = 0; round < 20; ++round) {
        // A new mask each round, because PrepareRaster turns a preset such as the circle into free
        // contours and sets its kind to 0.
        CMvShadingMask m(kinds[k]);
        m.PrepareRaster(rect, true);
        // In this mode the rows only collect spans for the kernel, so no pixel buffer is given.
        for (u32 r = 0; r < h; ++r) m.RasterizeLine(r + 0.5, 0.0, w, w, r, nullptr, true);
        if (m.LaunchShadingMaskKernel(d, out) != 0) {
          ++bad[k];
          continue;
        }
        d->Queue()->CopyDeviceToHost(out, got.data(), got.size() * 4, 0, 1);
        for (size_t i = 0; i < got.size(); ++i)
          if (std::fabs(got[i] - want[i]) > 1e-5f) {
            ++bad[k];
            // One wrong pixel settles the round, so a thread counts at most 20 failures.
            break;
          }
      }
      d->Memory()->Free(out, nullptr);
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bad[k], 0) << "thread " << k;
}

}  // namespace
