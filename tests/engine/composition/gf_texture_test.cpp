// Host-GPU textures: registry keys, views, and the upload of their texels on a
// recording device and on OpenCL (PoCL).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/composition/MvGFTexture.h"

using Tinctor::CMv3DLUT;
using Tinctor::CMvGFTexture;

namespace {

// Drops the caller's reference through the shared base. It stays out of line, so that the compiler
// does not see the release beside the object's new.
[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

// A device whose memory and queue record every call; device memory is kept
// in byte vectors by handle.
class RecordingDevice : public GBR::Device {
 public:
  // Waiting returns at once, because the fake queue has finished each copy before its call
  // returns.
  struct Token : GBR::CompletionToken {
    void Wait() override {}
  };
  struct Mem : GBR::MemoryManager {
    // A plain back pointer set by the device's constructor; it owns nothing and is valid only
    // while the device lives.
    RecordingDevice* d;
    u64 Allocate(u64 size, u32) override {
      d->log.push_back("allocate " + std::to_string(size));
      // Failed attempts are counted too, so one chosen index fails once and a retry gets past it.
      // The handle 0 means failure.
      if (d->failAllocation == int(d->allocations++)) return 0;
      // Host blocks draw from the same counter, so an upload with a sub-LUT gets device handle 1,
      // host 1002, device 3 and host 1004.
      const u64 h = d->next++;
      d->device[h].resize(size);
      return h;
    }
    GBR::Image* AllocateImage2D(u32, u32, zelmediatypes::PixelFormat, u32, u32) override { return nullptr; }
    GBR::Image* AllocateImage3D(u32, u32, u32, zelmediatypes::PixelFormat, u32) override { return nullptr; }
    void Free(u64 handle, const GBR::TokenRef&) override {
      d->log.push_back("free " + std::to_string(handle));
      // Erasing the entry lets a test see memory that was not given back by looking at what is
      // left in the map.
      d->device.erase(handle);
    }
    void FreeImage(GBR::Image* image, const GBR::TokenRef&) override { delete image; }
    i32 LastResult() const override { return 0; }
  };
  struct Host : GBR::HostAllocator {
    RecordingDevice* d;
    std::map<u64, std::vector<uint8_t>> blocks;
    u64 Allocate(u64 size, u32) override {
      d->log.push_back("host " + std::to_string(size));
      // The offset of 1000 keeps host handles apart from the device handles of these short tests,
      // so the queue can tell them by value.
      const u64 h = 1000 + d->next++;
      blocks[h].resize(size);
      return h;
    }
    // The pointer stays good until Free, since map nodes do not move and a block is not resized
    // after its allocation.
    void* Map(u64 handle) override { return blocks[handle].data(); }
    void Unmap(u64) override {}
    void Free(u64 handle, const GBR::TokenRef& token) override {
      // The entry tells a free that waits for queued copies from one that had nothing to wait for.
      d->log.push_back(std::string("host free") + (token ? " after the copies" : ""));
      blocks.erase(handle);
    }
  };
  struct FakeQueue : GBR::CommandQueue {
    RecordingDevice* d;
    void* NativeHandle() override { return nullptr; }
    i32 CopyHostToDevice(const void* host, u64 allocation, u64 bytes, u64 offset, i32 blocking) override {
      d->log.push_back("copy " + std::to_string(allocation) + " " + std::to_string(bytes) + " " +
                       std::to_string(offset) + " " + std::to_string(blocking));
      // A host-allocation handle stands for that allocation's memory.
      auto block = d->host_->blocks.find(u64(reinterpret_cast<uintptr_t>(host)));
      // at() throws for a handle that was not allocated, so a copy into freed memory cannot pass
      // unseen. The offset is only logged, and the expected logs show it as 0.
      std::memcpy(d->device.at(allocation).data(), block != d->host_->blocks.end() ? block->second.data() : host,
                  bytes);
      return 0;
    }
    i32 CopyDeviceToHost(u64, void*, u64, u64, i32) override { return -1; }
    i32 ReadImage(const GBR::Image&, void*) override { return -1; }
    GBR::TokenRef MakeCompletionToken() override { return std::make_shared<Token>(); }
    std::shared_ptr<GBR::ArgumentEncoder> CreateArgumentEncoder(void*, u32) override { return nullptr; }
    i32 Launch(void*, u32, u32, u32, u32, u32) override { return -1; }
    i32 Finish() override { return 0; }
  };

  // Builds the helpers first and then gives each one the back pointer through which it reaches the
  // log and the maps.
  RecordingDevice() {
    mem_ = std::make_shared<Mem>();
    mem_->d = this;
    host_ = std::make_shared<Host>();
    host_->d = this;
    queue_ = std::make_shared<FakeQueue>();
    queue_->d = this;
  }
  u32 Index() const override { return 0; }
  // Poses as OpenCL although no driver stands behind it.
  u32 Kind() const override { return GBR::kOpenCL; }
  u32 Type() const override { return 0; }
  u64 Identity() const override { return 9; }
  std::shared_ptr<GBR::CommandQueue> Queue() override { return queue_; }
  std::shared_ptr<GBR::MemoryManager> Memory() override { return mem_; }
  std::shared_ptr<GBR::HostAllocator> HostMemory() override { return host_; }
  void* FindModule(const char*) override { return nullptr; }
  void* FindKernel(void*, const char*) override { return nullptr; }
  void* GetDeviceHandle() override { return nullptr; }

  std::vector<std::string> log;
  std::map<u64, std::vector<uint8_t>> device;
  std::shared_ptr<Host> host_;
  int failAllocation = -1;  // index of the device allocation that fails
  // Counts device allocations only, so in an upload index 0 is the texels' buffer and index 1 the
  // sub-LUT's.
  u32 allocations = 0;
  // Starts at 1 because 0 is the failure answer.
  u64 next = 1;

 private:
  std::shared_ptr<Mem> mem_;
  std::shared_ptr<FakeQueue> queue_;
};

// A 3-node cube with a 4-entry sub-LUT, every float distinct.
void FillWithSub(CMv3DLUT& lut) {
  // 3 x 3 x 3 nodes of 4 floats are 108 floats or 432 bytes; the sub-LUT's 4 entries of 4 floats
  // are 64 bytes. The expected logs below hold these sizes.
  ASSERT_TRUE(lut.Allocate(3, true));
  for (u32 i = 0; i < 27 * 4; ++i) lut.data[i] = float(i) * 0.5f;
  auto* sub = new CMv3DLUT;
  ASSERT_TRUE(sub->Allocate(4, false));
  // The cube's values end at 53.5, so values from 100 upwards cannot be taken for cube texels.
  for (u32 i = 0; i < 16; ++i) sub->data[i] = 100.0f + float(i);
  ASSERT_TRUE(lut.SetSubLUT(sub));
}

// The size must match exactly, and it is checked before memcmp so that the comparison stays inside
// the stored bytes.
bool DeviceHolds(RecordingDevice& d, u64 handle, const float* texels, u32 bytes) {
  auto it = d.device.find(handle);
  return it != d.device.end() && it->second.size() == bytes && std::memcmp(it->second.data(), texels, bytes) == 0;
}

// The braces end the upload object before the log is read. By then both copies must have been
// queued and both staging blocks freed with a completion token.
TEST(GFTextureUpload, TexelsAndSubLUTGoToTheDevice) {
  auto device = std::make_shared<RecordingDevice>();
  CMv3DLUT lut;
  FillWithSub(lut);
  auto* t = new CMvGFTexture(lut);
  EXPECT_EQ(t->lutBuffer.handle, 0u);
  { CMvGFTextureUpload upload(device, t); }
  const std::vector<std::string> expected = {
      "allocate 432", "host 432", "copy 1 432 0 1", "allocate 64", "host 64", "copy 3 64 0 1",
      "host free after the copies", "host free after the copies"};
  EXPECT_EQ(device->log, expected);
  EXPECT_TRUE(DeviceHolds(*device, t->lutBuffer.handle, lut.data, 432));
  EXPECT_TRUE(DeviceHolds(*device, t->subLutBuffer.handle, lut.subLUT->data, 64));

  // Already on the device: no staging, nothing queued.
  device->log.clear();
  { CMvGFTextureUpload again(device, t); }
  EXPECT_TRUE(device->log.empty());

  // The sub-LUT's buffer goes first, then the texels'.
  const u64 lutHandle = t->lutBuffer.handle, subHandle = t->subLutBuffer.handle;
  // This is the last reference, so the texture frees its buffers through the device, which must
  // still be alive.
  Release(t);
  EXPECT_EQ(device->log, (std::vector<std::string>{"free " + std::to_string(subHandle),
                                                     "free " + std::to_string(lutHandle)}));
}

TEST(GFTextureUpload, FailedSubLUTBufferLetsTheNextUploadRetryBoth) {
  auto device = std::make_shared<RecordingDevice>();
  device->failAllocation = 1;  // the sub-LUT's
  CMv3DLUT lut;
  FillWithSub(lut);
  auto* t = new CMvGFTexture(lut);
  { CMvGFTextureUpload upload(device, t); }
  // Both handles must be back at 0. An upload skips a texture that is already on the device, so a
  // leftover texel handle could keep the sub-LUT from being sent.
  EXPECT_EQ(t->lutBuffer.handle, 0u);
  EXPECT_EQ(t->subLutBuffer.handle, 0u);
  EXPECT_TRUE(device->device.empty()) << "the texels' device memory is given back";

  device->log.clear();
  { CMvGFTextureUpload retry(device, t); }
  // The retry makes allocations 2 and 3, past the failing index 1.
  ASSERT_NE(t->lutBuffer.handle, 0u);
  ASSERT_NE(t->subLutBuffer.handle, 0u);
  EXPECT_TRUE(DeviceHolds(*device, t->lutBuffer.handle, lut.data, 432));
  EXPECT_TRUE(DeviceHolds(*device, t->subLutBuffer.handle, lut.subLUT->data, 64));
  Release(t);
}

TEST(GFTextureUpload, FailedTexelBufferQueuesNothing) {
  auto device = std::make_shared<RecordingDevice>();
  device->failAllocation = 0;
  CMv3DLUT lut;
  FillWithSub(lut);
  auto* t = new CMvGFTexture(lut);
  { CMvGFTextureUpload upload(device, t); }
  // The staging block is asked for even after the device allocation failed. It is freed without a
  // token, as no copy was queued.
  EXPECT_EQ(device->log, (std::vector<std::string>{"allocate 432", "host 432", "host free"}));
  Release(t);
}

TEST(GFTexture, KeysAndViews) {
  std::string dir = (std::filesystem::temp_directory_path() / "composition_gf_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so dir holds the real path from here on.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/t.cube";
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // texture reads it.
  std::ofstream(path) << "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
  {
    // Both textures are given this registry, so they are released before the block ends it.
    Tinctor::CMvGFTextureIndex registry(128, 128);
    const CMvString name(path.c_str());
    auto* older = new CMvGFTexture(&registry, name, 0);
    // Target 0 leaves the choice to the file: a LUT_1D_SIZE table becomes 0x0DE0 and gets the
    // "/1D" key.
    EXPECT_EQ(older->GetTarget(), 0x0DE0u);
    EXPECT_EQ(older->size, 2u);
    // Same name and same target give the same key, so the newer texture takes the older one's
    // place in the index.
    auto* newer = new CMvGFTexture(&registry, name, 0x0DE0);
    EXPECT_EQ(registry.Find(name + "/1D"), newer);
    Release(older);
    // Releasing the older texture must not remove the key, which now belongs to the newer one.
    EXPECT_EQ(registry.Find(name + "/1D"), newer);
    Release(newer);
    EXPECT_EQ(registry.GetCount(), 0u);
  }
  CMv3DLUT lut;
  FillWithSub(lut);
  // A texture made from a LUT in memory enters no registry and shares the LUT's sub-LUT pointer.
  auto* view = new CMvGFTexture(lut);
  EXPECT_FALSE(view->IsRegistered());
  EXPECT_EQ(view->GetTarget(), 0x806Fu);
  EXPECT_EQ(view->subLUT, lut.subLUT);
  Release(view);
  ASSERT_NE(lut.data, nullptr);
  // The LUT's texels outlive the view: entry 5 is still 5 x 0.5 = 2.5.
  EXPECT_EQ(lut.data[5], 2.5f);
  std::error_code ec;
  // With an error code the clean-up does not throw, so a leftover directory does not fail the
  // test.
  std::filesystem::remove_all(dir, ec);
}

TEST(GFTextureUpload, OnOpenCL) {
  GBR::DeviceRef device = GBR::CreateOpenCLDevice(0);
  if (!device) GTEST_SKIP() << "no OpenCL driver here";
  CMv3DLUT lut;
  FillWithSub(lut);
  auto* t = new CMvGFTexture(lut);
  { CMvGFTextureUpload upload(device, t); }
  ASSERT_NE(t->lutBuffer.handle, 0u);
  ASSERT_NE(t->subLutBuffer.handle, 0u);
  // No texel is negative, so a value that was not read back cannot match.
  std::vector<float> back(27 * 4, -1.0f), subBack(16, -1.0f);
  ASSERT_GE(device->Queue()->CopyDeviceToHost(t->lutBuffer.handle, back.data(), 432, 0, 1), 0);
  ASSERT_GE(device->Queue()->CopyDeviceToHost(t->subLutBuffer.handle, subBack.data(), 64, 0, 1), 0);
  EXPECT_EQ(std::memcmp(back.data(), lut.data, 432), 0);
  EXPECT_EQ(std::memcmp(subBack.data(), lut.subLUT->data, 64), 0);
  Release(t);
}

}  // namespace
