// Devices for the mask kernel tests: one recording device for the CUDA and
// Metal kinds (no such driver here), and a wrapper of a real OpenCL device
// that counts launches and can make them fail.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gbr/GpuBedrock.h"

namespace masks_gpu_test {

using namespace GBR;

// Tallies that a fake device and the objects it hands out write to together. The device holds the
// record by value and its queue gets a raw pointer to it, so a queue or encoder kept after its
// device is gone must not be used. The wrapper of the real device raises only launches and copies;
// its other counters stay at zero and boundBuffers stays empty.
struct SRecord {
  std::atomic<int> launches{0}, modules{0}, kernels{0}, setBuffers{0}, copies{0};
  std::vector<u64> boundBuffers;
};

class RecordingEncoder final : public ArgumentEncoder {
 public:
  explicit RecordingEncoder(SRecord* r) : m_r(r) {}
  i32 SetBuffer(u64 handle) override {
    ++m_r->setBuffers;
    m_r->boundBuffers.push_back(handle);
    return 0;
  }

 private:
  SRecord* m_r;
};

class RecordingQueue final : public CommandQueue {
 public:
  explicit RecordingQueue(SRecord* r) : m_r(r) {}
  void* NativeHandle() override { return nullptr; }
  i32 CopyHostToDevice(const void*, u64, u64, u64, i32) override {
    ++m_r->copies;
    return 0;
  }
  i32 CopyDeviceToHost(u64, void*, u64, u64, i32) override { return 0; }
  i32 ReadImage(const Image&, void*) override { return -1; }
  TokenRef MakeCompletionToken() override { return nullptr; }
  std::shared_ptr<ArgumentEncoder> CreateArgumentEncoder(void*, u32) override {
    return std::make_shared<RecordingEncoder>(m_r);
  }
  i32 Launch(void*, u32, u32, u32, u32, u32) override {
    ++m_r->launches;
    return 0;
  }
  i32 Finish() override { return 0; }

 private:
  SRecord* m_r;
};

class RecordingMemory final : public MemoryManager {
 public:
  // Handles count up from 0x1001, so none is zero and no two are equal; no storage stands behind
  // them.
  u64 Allocate(u64, u32) override { return ++m_next; }
  Image* AllocateImage2D(u32, u32, zelmediatypes::PixelFormat, u32, u32) override { return nullptr; }
  Image* AllocateImage3D(u32, u32, u32, zelmediatypes::PixelFormat, u32) override { return nullptr; }
  void Free(u64, const TokenRef&) override {}
  void FreeImage(Image*, const TokenRef&) override {}
  i32 LastResult() const override { return 0; }

 private:
  u64 m_next = 0x1000;
};

// Host memory as plain heap blocks whose handle is the address.
class RecordingHost final : public HostAllocator {
 public:
  // A size of 0 still asks for one byte, because calloc may return null for an empty request and
  // the handle would then be 0. Blocks come zeroed.
  u64 Allocate(u64 size, u32) override { return reinterpret_cast<u64>(std::calloc(size ? size : 1, 1)); }
  void* Map(u64 handle) override { return reinterpret_cast<void*>(handle); }
  void Unmap(u64) override {}
  void Free(u64 handle, const TokenRef&) override { std::free(reinterpret_cast<void*>(handle)); }
};

class RecordingDevice final : public Device {
 public:
  // Each device takes its own number from NextDeviceIdentity, so two devices with the same kind
  // and index can still be told apart by a cache.
  RecordingDevice(u32 kind, u32 index, u32 type = 1)
      : m_kind(kind), m_index(index), m_type(type), m_identity(NextDeviceIdentity()) {}
  u32 Index() const override { return m_index; }
  u32 Kind() const override { return m_kind; }
  u32 Type() const override { return m_type; }
  u64 Identity() const override { return m_identity; }
  std::shared_ptr<CommandQueue> Queue() override { return m_queue; }
  std::shared_ptr<MemoryManager> Memory() override { return m_memory; }
  std::shared_ptr<HostAllocator> HostMemory() override { return m_host; }
  // The name is ignored and the address of a dummy member comes back, so a lookup succeeds and is
  // counted. The pointer serves only as a non-null token.
  void* FindModule(const char*) override {
    ++record.modules;
    return &m_module;
  }
  void* FindKernel(void*, const char*) override {
    ++record.kernels;
    return &m_kernel;
  }
  void* GetDeviceHandle() override { return nullptr; }

  SRecord record;

 private:
  u32 m_kind, m_index, m_type;
  u64 m_identity;
  int m_module = 0, m_kernel = 0;
  std::shared_ptr<CommandQueue> m_queue = std::make_shared<RecordingQueue>(&record);
  std::shared_ptr<MemoryManager> m_memory = std::make_shared<RecordingMemory>();
  std::shared_ptr<HostAllocator> m_host = std::make_shared<RecordingHost>();
};

// A real OpenCL device whose launches are counted and may be made to fail.
class CountingQueue final : public CommandQueue {
 public:
  // The forced result is held by pointer, so a test can set it after the device is built and the
  // next launch sees it.
  CountingQueue(std::shared_ptr<CommandQueue> q, SRecord* r, const i32* forced) : m_q(std::move(q)), m_r(r), m_forced(forced) {}
  void* NativeHandle() override { return m_q->NativeHandle(); }
  i32 CopyHostToDevice(const void* h, u64 d, u64 n, u64 o, i32 b) override {
    ++m_r->copies;
    return m_q->CopyHostToDevice(h, d, n, o, b);
  }
  i32 CopyDeviceToHost(u64 d, void* h, u64 n, u64 o, i32 b) override { return m_q->CopyDeviceToHost(d, h, n, o, b); }
  i32 ReadImage(const Image& i, void* h) override { return m_q->ReadImage(i, h); }
  TokenRef MakeCompletionToken() override { return m_q->MakeCompletionToken(); }
  std::shared_ptr<ArgumentEncoder> CreateArgumentEncoder(void* k, u32 s) override {
    return m_q->CreateArgumentEncoder(k, s);
  }
  i32 Launch(void* k, u32 a, u32 b, u32 c, u32 d, u32 e) override {
    ++m_r->launches;
    // The launch is counted before this check, so a forced failure still shows in launches
    // although the kernel does not run. Zero means no forcing: the call goes on to the real queue.
    if (*m_forced) return *m_forced;
    return m_q->Launch(k, a, b, c, d, e);
  }
  i32 Finish() override { return m_q->Finish(); }

 private:
  std::shared_ptr<CommandQueue> m_q;
  SRecord* m_r;
  const i32* m_forced;
};

class WrappedDevice final : public Device {
 public:
  explicit WrappedDevice(DeviceRef d) : m_d(std::move(d)) {}
  u32 Index() const override { return m_d->Index(); }
  u32 Kind() const override { return m_d->Kind(); }
  u32 Type() const override { return m_d->Type(); }
  u64 Identity() const override { return m_d->Identity(); }
  std::shared_ptr<CommandQueue> Queue() override { return m_queue; }
  // Memory is the real device's own, so a buffer allocated through the real device can be handed
  // to the wrapper. Copies made through the real device's queue pass by the counter.
  std::shared_ptr<MemoryManager> Memory() override { return m_d->Memory(); }
  std::shared_ptr<HostAllocator> HostMemory() override { return m_d->HostMemory(); }
  void* FindModule(const char* n) override { return m_d->FindModule(n); }
  void* FindKernel(void* m, const char* n) override { return m_d->FindKernel(m, n); }
  void* GetDeviceHandle() override { return m_d->GetDeviceHandle(); }

  SRecord record;
  i32 forcedLaunchResult = 0;

 private:
  DeviceRef m_d;
  // Members are initialised in declaration order, so m_d must stand above this line: the
  // initialiser calls m_d->Queue(). In turn the device's hold on the queue goes before the record
  // and the forced result the queue points to.
  std::shared_ptr<CommandQueue> m_queue =
      std::make_shared<CountingQueue>(m_d->Queue(), &record, &forcedLaunchResult);
};

}  // namespace masks_gpu_test
