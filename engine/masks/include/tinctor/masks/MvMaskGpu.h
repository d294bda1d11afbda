// The device side of the GPU mask kernels: host and device buffers, the
// per-device kernel caches and the argument binders of the three device
// interfaces of the host GPU library.
#pragma once

#include <mutex>

#include "gbr/GpuBedrock.h"
#include "tinctor/foundation/MvTypes.h"

namespace Tinctor {

// Launcher and binding results besides 0 and the interface's own codes.
inline constexpr u32 kGpuFailed = 0xA00F0001;
inline constexpr u32 kGpuOutOfResources = 0xA00F0006;

// The CUDA driver calls the binders make; our own signatures, looked up by
// name in the driver.
struct SCudaDriver {
  i32 (*moduleGetFunction)(void** function, void* module, const char* name) = nullptr;
  i32 (*paramSetv)(void* function, i32 offset, void* data, u32 bytes) = nullptr;
  i32 (*paramSetSize)(void* function, u32 bytes) = nullptr;
};
// libcuda.so.1 opened once; null when it is absent or lacks a call.
const SCudaDriver* OpenCudaDriver();

std::shared_ptr<GBR::CommandQueue> GpuDeviceGetQueue(const GBR::DeviceRef& device);
std::shared_ptr<GBR::MemoryManager> GpuDeviceGetMemoryManager(const GBR::DeviceRef& device);
std::shared_ptr<GBR::HostAllocator> GpuDeviceGetHostAllocator(const GBR::DeviceRef& device);

// Host-visible memory of one device.
class GpuHostBuffer {
 public:
  GpuHostBuffer(const GBR::DeviceRef& device, u64 size);
  ~GpuHostBuffer();
  GpuHostBuffer(const GpuHostBuffer&) = delete;
  GpuHostBuffer& operator=(const GpuHostBuffer&) = delete;
  void Map();
  void Unmap();
  // The mapped pointer, else the allocation handle itself.
  void* HostAddress() const;

  GBR::DeviceRef device;
  GBR::TokenRef token;
  u64 handle = 0;
  u64 size = 0;
  void* mapped = nullptr;
};

// Device memory; may start empty and get its device and size later.
class GpuDeviceBuffer {
 public:
  GpuDeviceBuffer() = default;
  GpuDeviceBuffer(const GBR::DeviceRef& device, u64 size) { Allocate(device, size); }
  ~GpuDeviceBuffer() { Release(); }
  GpuDeviceBuffer(const GpuDeviceBuffer&) = delete;
  GpuDeviceBuffer& operator=(const GpuDeviceBuffer&) = delete;
  // Frees what it held first; false when the allocation fails.
  bool Allocate(const GBR::DeviceRef& device, u64 size);
  void Release();

  GBR::DeviceRef device;
  GBR::TokenRef token;
  u64 handle = 0;
};

// One kernel's cache over devices, 12 entries by device index + 4 x kind.
// Devices outside the table are looked up every time.
class CGpuKernelCache {
 public:
  CGpuKernelCache(const char* module, const char* kernel) : m_module(module), m_kernel(kernel) {}
  void* Find(GBR::Device& device);

 private:
  struct SEntry {
    u64 identity = 0;
    void* kernel = nullptr;
  };
  void* LookUp(GBR::Device& device) const;
  const char* m_module;
  const char* m_kernel;
  std::mutex m_lock;
  SEntry m_entries[12];
};

// Registers the "ShadingMask" module's OpenCL C source (once).
void RegisterShadingMaskModule();

struct KernelArgumentBinder {
  GBR::ArgumentEncoder* encoder = nullptr;  // Metal
  u32 kind = GBR::kOpenCL;
  void* kernel = nullptr;
  const SCudaDriver* cuda = nullptr;
  i32* cudaError = nullptr;
  i32* clError = nullptr;
  u32* clIndex = nullptr;
  u32* cudaOffset = nullptr;
};

void BindBuffer(KernelArgumentBinder& b, u64 handle);
void BindScalar8(KernelArgumentBinder& b, const void* value);
void BindScalar4(KernelArgumentBinder& b, const void* value);
void BindBlock16(KernelArgumentBinder& b, const void* value);
void BindRaw(KernelArgumentBinder& b, const void* data, u32 size, u32 alignment, u64 handle);
// 0, 0xA00F0006 or 0xA00F0001; sets the CUDA parameter size first.
u32 FinishBinding(const KernelArgumentBinder& b);

u32 RoundUpToMultiple(u32 a, u32 b);
// Each argument placed at a multiple of its own size (4, 8 or 16).
u32 PackedCudaSize(const u32* sizes, u32 count);

struct SShadingMaskArguments {
  float lineEndX, lineStartX;
  u32 width, height;
  u64 output, data;
};
struct SRasterizationArguments {
  u64 output, data;
  u32 outputWidth;
  u32 rasterRect[4];
  u32 fullRect[4];
  u32 fullSize[2];
  u32 tilesAcross, tileCount, layers;
};
// The two kernels' argument lists, bound in order; the binding result.
u32 BindShadingMaskArguments(KernelArgumentBinder& b, const SShadingMaskArguments& a);
u32 BindRasterizationArguments(KernelArgumentBinder& b, const SRasterizationArguments& a);

// Work group of a device type: 1 gives 64 x 1, 3 gives 16 x 16, others 1 x 1.
GBR::ThreadBlockSize GpuWorkGroupSize(const GBR::Device& device);

}  // namespace Tinctor
