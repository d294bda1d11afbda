// Drives the GBR device layer on a real OpenCL driver: known bytes go through buffers, host
// memory, images and kernels and are read back for comparison. A device hands out the Memory,
// HostMemory and Queue objects that the tests combine, and u64 handles name the allocations, with
// 0 for failure. Copies whose last argument is 1 are finished on return, which the comparisons
// rely on. The OpenCL target version has to be defined before cl.h is included, because the header
// reads it.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "gbr/GpuBedrock.h"

namespace {

using namespace GBR;

DeviceRef MakeDevice(u32 type = 1) { return CreateOpenCLDevice(type); }

// Declares d in the test that uses it. GTEST_SKIP returns from the enclosing function only, so
// this belongs directly in a test body; from a helper it would not stop the test.
#define NEED_DEVICE(d)                                                        \
  DeviceRef d = MakeDevice();                                                 \
  if (!d) GTEST_SKIP() << "no OpenCL driver (ICD) here; GPU layer not tested"

// Each work item writes its row-major index plus v, so a missing, doubled or misplaced item shows
// up as a wrong number in out.
const char* kFill =
    "__kernel void Fill(__global float* out, float v) {"
    "  size_t i = get_global_id(1) * get_global_size(0) + get_global_id(0);"
    "  out[i] = v + (float)i; }";

zelmediatypes::PixelFormat Rgba8() {
  zelmediatypes::PixelFormatFields f;
  f.family = 1;
  return zelmediatypes::Encode(f);
}
zelmediatypes::PixelFormat RFloat() {
  zelmediatypes::PixelFormatFields f;
  f.family = 1;
  f.layout = 1;
  f.depthCode = 5;
  f.isFloat = true;
  return zelmediatypes::Encode(f);
}

// Repeatable bytes that differ by seed: seed 7 starts 3, 69, 134. The sequence repeats only after
// 512 bytes, so data landing 100 bytes off does not compare equal.
std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 131 + seed) >> 1);
  return v;
}

TEST(GpuBedrock, DeviceFactsAndIdentities) {
  NEED_DEVICE(a);
  DeviceRef b = CreateOpenCLDevice(3);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->Kind(), kOpenCL);
  EXPECT_EQ(a->Type(), 1u);
  EXPECT_EQ(b->Type(), 3u);
  // Identities grow in the order the devices are made.
  EXPECT_LT(a->Identity(), b->Identity());
  EXPECT_NE(a->GetDeviceHandle(), nullptr);
  EXPECT_NE(a->Queue()->NativeHandle(), nullptr);
}

TEST(GpuBedrock, CopiesFromPointerMappedPointerAndHandleReadBack) {
  NEED_DEVICE(d);
  // An odd length, no multiple of a page or of 4, so that a copy rounded to whole units would be
  // noticed.
  const size_t n = 4096 + 13;
  const auto src = Pattern(n, 7);
  auto mem = d->Memory();
  const u64 buf = mem->Allocate(n, 0);
  ASSERT_NE(buf, 0u);

  // Ordinary address.
  ASSERT_EQ(d->Queue()->CopyHostToDevice(src.data(), buf, n, 0, 1), 0);
  std::vector<unsigned char> back(n);
  ASSERT_EQ(d->Queue()->CopyDeviceToHost(buf, back.data(), n, 0, 1), 0);
  EXPECT_EQ(back, src);

  // Host allocation: by its mapped address, then by the handle itself after unmapping.
  auto host = d->HostMemory();
  const u64 h = host->Allocate(n, 0);
  ASSERT_NE(h, 0u);
  auto* p = static_cast<unsigned char*>(host->Map(h));
  ASSERT_NE(p, nullptr);
  const auto other = Pattern(n, 91);
  std::memcpy(p, other.data(), n);
  ASSERT_EQ(d->Queue()->CopyHostToDevice(p, buf, n, 0, 1), 0);
  ASSERT_EQ(d->Queue()->CopyDeviceToHost(buf, back.data(), n, 0, 1), 0);
  EXPECT_EQ(back, other);

  host->Unmap(h);
  // Puts src back in the whole buffer first, so that the bytes the next copy must leave alone can
  // be told from those it writes.
  ASSERT_EQ(d->Queue()->CopyHostToDevice(src.data(), buf, n, 0, 1), 0);
  // The host handle is passed in place of an address. The offset of 100 applies to the device side
  // only: the first 4009 bytes of other land at 100 to 4108, and bytes 0 to 99 keep src.
  ASSERT_EQ(d->Queue()->CopyHostToDevice(reinterpret_cast<const void*>(h), buf, n - 100, 100, 1), 0);
  ASSERT_EQ(d->Queue()->CopyDeviceToHost(buf, back.data(), n, 0, 1), 0);
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + 100, back.begin()));
  EXPECT_TRUE(std::equal(other.begin(), other.end() - 100, back.begin() + 100));
  host->Free(h, nullptr);
  mem->Free(buf, nullptr);
}

TEST(GpuBedrock, OneTebibyteIsRefused) {
  NEED_DEVICE(d);
  // A refused allocation returns 0 and leaves the driver's reason in LastResult. The 1 is widened
  // before the shift because 40 exceeds the width of an int.
  EXPECT_EQ(d->Memory()->Allocate(u64(1) << 40, 0), 0u);
  EXPECT_EQ(d->Memory()->LastResult(), CL_INVALID_BUFFER_SIZE);
  EXPECT_EQ(d->Memory()->Allocate(0, 0), 0u);
}

TEST(GpuBedrock, ModulesAndKernelsFoundByName) {
  NEED_DEVICE(d);
  EXPECT_EQ(d->FindModule("NoSuchModule"), nullptr);
  // Registering takes any text; the source fails only when FindModule has to build it, and that
  // gives null.
  RegisterModuleSource("GbrTestBroken", "__kernel void X( {");
  EXPECT_EQ(d->FindModule("GbrTestBroken"), nullptr);
  RegisterModuleSource("GbrTestFill", kFill);
  void* m = d->FindModule("GbrTestFill");
  ASSERT_NE(m, nullptr);
  // A second lookup returns the same module.
  EXPECT_EQ(d->FindModule("GbrTestFill"), m);
  EXPECT_EQ(d->FindKernel(m, "NoSuchKernel"), nullptr);
  EXPECT_NE(d->FindKernel(m, "Fill"), nullptr);
  // A null module gives a null kernel, so the two lookups can be nested and checked once, as the
  // launch test does.
  EXPECT_EQ(d->FindKernel(nullptr, "Fill"), nullptr);
}

// A launch that the driver refuses must reach the caller, or the caller reads
// a stale output as if it had been written.
TEST(GpuBedrock, LaunchResultReachesCaller) {
  NEED_DEVICE(d);
  RegisterModuleSource("GbrTestFill", kFill);
  void* k = d->FindKernel(d->FindModule("GbrTestFill"), "Fill");
  ASSERT_NE(k, nullptr);
  struct Shape {
    u32 gw, gh, gx, gy;
  };
  // gw by gh is the size of a group and gx by gy the number of groups. The first shape runs 128 by
  // 3 items, 384 floats in all.
  for (const Shape s : {Shape{64, 1, 2, 3}, Shape{16, 16, 2, 2}, Shape{1, 1, 7, 5}}) {
    const size_t n = size_t(s.gw) * s.gx * s.gh * s.gy;
    const u64 buf = d->Memory()->Allocate(n * 4, 0);
    ASSERT_NE(buf, 0u);
    auto enc = d->Queue()->CreateArgumentEncoder(k, 0);
    ASSERT_TRUE(enc);
    ASSERT_EQ(enc->SetBuffer(buf), 0);
    const float v = 0.5f;
    // The encoder sets only the buffer, argument 0. The kernel pointer is the cl_kernel itself, so
    // v is set through OpenCL directly; without it the launch would be refused.
    ASSERT_EQ(clSetKernelArg(static_cast<cl_kernel>(k), 1, sizeof v, &v), CL_SUCCESS);
    EXPECT_EQ(d->Queue()->Launch(k, s.gx, s.gy, s.gw, s.gh, 0), 0);
    std::vector<float> out(n);
    ASSERT_EQ(d->Queue()->CopyDeviceToHost(buf, out.data(), n * 4, 0, 1), 0);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], 0.5f + float(i)) << i;
    // A group wider than the device allows is refused, and the caller hears of it.
    EXPECT_EQ(d->Queue()->Launch(k, 1, 1, 1u << 20, 1, 0), CL_INVALID_WORK_GROUP_SIZE);
    d->Memory()->Free(buf, nullptr);
  }
  EXPECT_EQ(d->Queue()->Launch(nullptr, 1, 1, 1, 1, 0), CL_INVALID_KERNEL);
  // A fresh kernel without its arguments set.
  RegisterModuleSource("GbrTestFill2", kFill);
  // The second module name matters: the kernel of GbrTestFill had both arguments set in the loop
  // above.
  void* fresh = d->FindKernel(d->FindModule("GbrTestFill2"), "Fill");
  EXPECT_EQ(d->Queue()->Launch(fresh, 1, 1, 1, 1, 0), CL_INVALID_KERNEL_ARGS);
}

TEST(GpuBedrock, ImagesRoundTripWithPaddedRows) {
  NEED_DEVICE(d);
  // 37 pixels take 148 bytes and a row 168, so a copy that ignored the pitch would slant the
  // picture from the second row on.
  const i32 w = 37, h = 11, pitch = w * 4 + 20;
  const auto src = Pattern(size_t(pitch) * h, 3);
  const u64 buf = d->Memory()->Allocate(src.size(), 0);
  ASSERT_EQ(d->Queue()->CopyHostToDevice(src.data(), buf, src.size(), 0, 1), 0);
  Image* img = d->Memory()->AllocateImage2D(w, h, Rgba8(), 0, 0);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->elementSize, 4u);
  ASSERT_GE(CopyBufferToImage(d, reinterpret_cast<void*>(buf), 0, pitch, Rgba8(), img, w, h, false, false), 0);
  // ReadImage returns packed rows of 148 bytes, so the comparison steps by 148 in back and by 168
  // in src.
  std::vector<unsigned char> back(size_t(w) * h * 4);
  ASSERT_EQ(d->Queue()->ReadImage(*img, back.data()), 0);
  for (i32 y = 0; y < h; ++y)
    ASSERT_EQ(0, std::memcmp(back.data() + size_t(y) * w * 4, src.data() + size_t(y) * pitch, size_t(w) * 4)) << y;
  d->Memory()->FreeImage(img, nullptr);

  // A 3-D single-channel float image through a texture record, packed rows.
  const i32 dz = 3;
  std::vector<float> vol(size_t(w) * h * dz);
  // The values run from 0.25 to 1220.25, all exact in a float, so the read-back can be compared
  // for equality.
  std::iota(vol.begin(), vol.end(), 0.25f);
  const u64 vbuf = d->Memory()->Allocate(vol.size() * 4, 0);
  ASSERT_EQ(d->Queue()->CopyHostToDevice(vol.data(), vbuf, vol.size() * 4, 0, 1), 0);
  Texture tex;
  auto mem = d->Memory();
  // The deleter keeps its own copy of mem, because tex is declared earlier and so is destroyed
  // after the local mem.
  tex.image.reset(mem->AllocateImage3D(w, h, dz, RFloat(), 0), [mem](Image* i) { mem->FreeImage(i, nullptr); });
  ASSERT_TRUE(tex.image);
  EXPECT_EQ(tex.image->elementSize, 4u);
  ASSERT_GE(CopyBufferToImage(d, reinterpret_cast<void*>(vbuf), 0, 0, RFloat(), tex, w, h, dz), 0);
  std::vector<float> vback(vol.size());
  ASSERT_EQ(d->Queue()->ReadImage(*tex.image, vback.data()), 0);
  EXPECT_EQ(vback, vol);
  // A null source is refused with a negative result; success is zero or above.
  EXPECT_LT(CopyBufferToImage(d, nullptr, 0, 0, RFloat(), tex, w, h, dz), 0);
  d->Memory()->Free(buf, nullptr);
  d->Memory()->Free(vbuf, nullptr);
}

// The staging memory of a queued copy is given back with a token: the copy
// must still read it (ASan sees a read after the free otherwise).
TEST(GpuBedrock, HostBufferFreedWithTokenOutlivesItsCopy) {
  NEED_DEVICE(d);
  // 8 MiB makes it likely that the copy is still running when its source is freed.
  const size_t n = size_t(8) << 20;
  auto host = d->HostMemory();
  const u64 buf = d->Memory()->Allocate(n, 0);
  for (int round = 0; round < 4; ++round) {
    const u64 h = host->Allocate(n, 0);
    ASSERT_NE(h, 0u);
    auto* p = static_cast<unsigned char*>(host->Map(h));
    const auto src = Pattern(n, round);
    std::memcpy(p, src.data(), n);
    // The last argument 0 only queues the copy, so p must stay readable after this call returns.
    ASSERT_EQ(d->Queue()->CopyHostToDevice(p, buf, n, 0, 0), 0);
    // The token is made after the copy was queued, so it covers that copy. Made earlier, it could
    // be complete while the copy still reads h.
    host->Free(h, d->Queue()->MakeCompletionToken());
    std::vector<unsigned char> back(n);
    ASSERT_EQ(d->Queue()->CopyDeviceToHost(buf, back.data(), n, 0, 1), 0);
    ASSERT_EQ(back, src) << round;
  }
  d->Memory()->Free(buf, d->Queue()->MakeCompletionToken());
}

TEST(GpuBedrockThreads, DeviceSharedByThreads) {
  NEED_DEVICE(d);
  RegisterModuleSource("GbrTestFill", kFill);
  std::vector<std::thread> threads;
  // Ints, one per thread and sized before the threads start, so that each thread writes a separate
  // object without a lock.
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([d, t, &ok] {
      DeviceRef mine = d;  // each thread holds its own reference
      int good = 0;
      for (int i = 0; i < 20; ++i) {
        // The length differs with thread and round and the pattern with it, so bytes from another
        // thread's buffer would not match.
        const size_t n = 1000 + 10 * t + i;
        const auto src = Pattern(n, unsigned(t * 100 + i));
        const u64 buf = mine->Memory()->Allocate(n, 0);
        const u64 h = mine->HostMemory()->Allocate(n, 0);
        // A failed allocation leaves good short of 20, which the main thread reports after the
        // join.
        if (!buf || !h) continue;
        std::memcpy(mine->HostMemory()->Map(h), src.data(), n);
        mine->HostMemory()->Unmap(h);
        mine->Queue()->CopyHostToDevice(reinterpret_cast<const void*>(h), buf, n, 0, 1);
        mine->HostMemory()->Free(h, mine->Queue()->MakeCompletionToken());
        std::vector<unsigned char> back(n);
        mine->Queue()->CopyDeviceToHost(buf, back.data(), n, 0, 1);
        mine->Memory()->Free(buf, nullptr);
        // All threads look up the same module at once, so building and finding it must stand
        // concurrent calls. Copy results are not checked singly; the comparison of back with src
        // judges the whole round trip.
        if (mine->FindModule("GbrTestFill") && back == src) ++good;
      }
      ok[t] = good;
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(ok[t], 20) << t;
}

}  // namespace
