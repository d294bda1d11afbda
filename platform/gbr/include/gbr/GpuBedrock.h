// GBR: the host GPU library. Devices, their command queue, device memory and
// host-visible memory, kernel modules found by name, and image copies. Kind 1
// (OpenCL) is implemented; the interfaces are abstract so other kinds can be
// supplied beside it.
#pragma once

#include <cstdint>
#include <memory>

#include "zelmediatypes/PixelFormat.h"

namespace GBR {

using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;

enum InterfaceKind : u32 { kCUDA = 0, kOpenCL = 1, kMetal = 2 };

// Marks the point of the queue reached when it was made; waiting on it
// waits for every command queued before.
class CompletionToken {
 public:
  virtual ~CompletionToken() = default;
  virtual void Wait() = 0;
};
using TokenRef = std::shared_ptr<CompletionToken>;

// A device image; `native` is the interface's own object (cl_mem for OpenCL).
struct Image {
  void* native = nullptr;
  u32 width = 0, height = 0, depth = 0;
  zelmediatypes::PixelFormat format{};
  u32 elementSize = 0;  // bytes per pixel, as the device reports it
};

// The library's texture record; callers zero it and fill it.
struct Texture {
  u32 addressAlignment = 0;
  u32 pitchAlignment = 0;
  void* cudaTextureReference = nullptr;
  u32 cudaFlags = 0;
  std::shared_ptr<Image> image;
};

struct ThreadBlockSize {
  u32 x = 1, y = 1, z = 1;
};

class ArgumentEncoder {
 public:
  virtual ~ArgumentEncoder() = default;
  // Binds the next argument slot to a device allocation.
  virtual i32 SetBuffer(u64 handle) = 0;
};

class CommandQueue {
 public:
  virtual ~CommandQueue() = default;
  virtual void* NativeHandle() = 0;
  // host is either an ordinary (or mapped) address or a host-allocation
  // handle of the same device. Negative on failure. Without blocking, an
  // address must stay valid until a completion token made after it is done.
  virtual i32 CopyHostToDevice(const void* host, u64 deviceAllocation, u64 bytes, u64 offset, i32 blocking) = 0;
  virtual i32 CopyDeviceToHost(u64 deviceAllocation, void* host, u64 bytes, u64 offset, i32 blocking) = 0;
  // Reads a whole image back in rows of width x element size bytes.
  virtual i32 ReadImage(const Image& image, void* host) = 0;
  virtual TokenRef MakeCompletionToken() = 0;
  virtual std::shared_ptr<ArgumentEncoder> CreateArgumentEncoder(void* kernel, u32 parameterSize) = 0;
  // Launches groupsX x groupsY groups of groupWidth x groupHeight items; the
  // interface's own result (0 on success) is returned.
  virtual i32 Launch(void* kernel, u32 groupsX, u32 groupsY, u32 groupWidth, u32 groupHeight, u32 sharedBytes) = 0;
  virtual i32 Finish() = 0;
};

class MemoryManager {
 public:
  virtual ~MemoryManager() = default;
  // 0 on failure; LastResult tells why.
  virtual u64 Allocate(u64 size, u32 flags) = 0;
  virtual Image* AllocateImage2D(u32 width, u32 height, zelmediatypes::PixelFormat format, u32, u32) = 0;
  virtual Image* AllocateImage3D(u32 width, u32 height, u32 depth, zelmediatypes::PixelFormat format, u32) = 0;
  // With a token, waits for it before the memory goes.
  virtual void Free(u64 handle, const TokenRef& token) = 0;
  virtual void FreeImage(Image* image, const TokenRef& token) = 0;
  virtual i32 LastResult() const = 0;
};

class HostAllocator {
 public:
  virtual ~HostAllocator() = default;
  virtual u64 Allocate(u64 size, u32 flags) = 0;
  virtual void* Map(u64 handle) = 0;
  virtual void Unmap(u64 handle) = 0;
  virtual void Free(u64 handle, const TokenRef& token) = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual u32 Index() const = 0;
  virtual u32 Kind() const = 0;
  virtual u32 Type() const = 0;
  virtual u64 Identity() const = 0;
  virtual std::shared_ptr<CommandQueue> Queue() = 0;
  virtual std::shared_ptr<MemoryManager> Memory() = 0;
  virtual std::shared_ptr<HostAllocator> HostMemory() = 0;
  // Null when no module of that name is registered or it does not build.
  virtual void* FindModule(const char* name) = 0;
  // Null when the module has no kernel of that name.
  virtual void* FindKernel(void* module, const char* name) = 0;
  virtual void* GetDeviceHandle() = 0;
};
using DeviceRef = std::shared_ptr<Device>;

// Every device made gets the next identity of this counter.
u64 NextDeviceIdentity();

// Registers (or replaces) the source text of a kernel module; devices build
// it on their first FindModule of that name.
void RegisterModuleSource(const char* name, const char* source);

// The first OpenCL device of the first platform that has one; null without
// an OpenCL driver. type chooses the mask kernels' work groups.
DeviceRef CreateOpenCLDevice(u32 type, u32 index = 0);

ThreadBlockSize FindThreadBlockSize2DFromMetalKernel(void* kernel);

// source is a device allocation handle; pitch 0 means tightly packed rows.
i32 CopyBufferToImage(const DeviceRef& device, const void* source, i32 offset, i32 pitch,
                      zelmediatypes::PixelFormat format, Image* image, i32 width, i32 height, bool, bool);
i32 CopyBufferToImage(const DeviceRef& device, const void* source, i32 offset, i32 pitch,
                      zelmediatypes::PixelFormat format, Texture& texture, i32 width, i32 height, i32 depth);

}  // namespace GBR
