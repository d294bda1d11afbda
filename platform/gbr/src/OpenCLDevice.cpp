// Kind 1: the library's device over an OpenCL driver. Allocation handles are
// the cl_mem values themselves, so a copy can tell a host-allocation handle
// from an ordinary address by looking it up.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gbr/GpuBedrock.h"

namespace GBR {
namespace {

std::atomic<u64> g_identity{0};

// Function-local statics exist from their first use, so RegisterModuleSource also works from the
// initialisers of globals in other files, before main.
std::mutex& ModuleLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::string>& ModuleSources() {
  static std::map<std::string, std::string> sources;
  return sources;
}

// Owns one reference to a marker event and releases it in the destructor; the shared TokenRef
// keeps it alive for as long as someone may still wait.
class ClToken final : public CompletionToken {
 public:
  explicit ClToken(cl_event e) : m_event(e) {}
  ~ClToken() override {
    if (m_event) clReleaseEvent(m_event);
  }
  void Wait() override {
    if (m_event) clWaitForEvents(1, &m_event);
  }

 private:
  cl_event m_event;
};

// What the queue, the memory manager and the host allocator of one device share.
struct ClShared {
  cl_device_id device = nullptr;
  cl_context context = nullptr;
  cl_command_queue queue = nullptr;
  // Guards hostBlocks and the mapping state in it. It is not recursive, so code that holds it must
  // not call IsHostBlock.
  std::mutex lock;
  struct HostBlock {
    u64 size = 0;
    void* mapped = nullptr;
  };
  std::map<u64, HostBlock> hostBlocks;

  // Runs when the last holder lets go, which can be a queue or allocator kept after its device.
  // Queued work is finished first, then host blocks that were not freed are released, and the
  // context goes last. The null tests serve a CreateOpenCLDevice that failed halfway.
  ~ClShared() {
    if (queue) {
      clFinish(queue);
      clReleaseCommandQueue(queue);
    }
    for (auto& [h, b] : hostBlocks) clReleaseMemObject(reinterpret_cast<cl_mem>(h));
    if (context) clReleaseContext(context);
  }
  bool IsHostBlock(u64 h) {
    std::lock_guard<std::mutex> g(lock);
    return hostBlocks.count(h) != 0;
  }
};

// Layout 0 becomes four channels, other layouts a single one. Codes 0, 2 and 3 without float are
// read by kernels as 0..1, code 5 as plain integers. False makes MakeImage report an unsupported
// format.
bool ImageFormatOf(zelmediatypes::PixelFormat f, cl_image_format& out) {
  const auto d = zelmediatypes::Decode(f);
  out.image_channel_order = d.layout == 0 ? CL_RGBA : CL_R;
  switch (d.depthCode) {
    case 0: out.image_channel_data_type = CL_UNORM_INT8; return true;
    case 2:
    case 3: out.image_channel_data_type = d.isFloat ? CL_HALF_FLOAT : CL_UNORM_INT16; return true;
    case 5: out.image_channel_data_type = d.isFloat ? CL_FLOAT : CL_UNSIGNED_INT32; return true;
    default: return false;
  }
}

// Numbers the slots itself: SetBuffer calls must follow the kernel's parameter order, and each new
// encoder starts at slot 0. The arguments live in the cl_kernel, which FindKernel shares, so two
// users of one kernel must not interleave their binding and Launch.
class ClEncoder final : public ArgumentEncoder {
 public:
  explicit ClEncoder(cl_kernel k) : m_kernel(k) {}
  i32 SetBuffer(u64 handle) override {
    cl_mem m = reinterpret_cast<cl_mem>(handle);
    return clSetKernelArg(m_kernel, m_next++, sizeof(cl_mem), &m);
  }

 private:
  cl_kernel m_kernel;
  cl_uint m_next = 0;
};

class ClQueue final : public CommandQueue {
 public:
  explicit ClQueue(std::shared_ptr<ClShared> s) : m_s(std::move(s)) {}
  void* NativeHandle() override { return m_s->queue; }

  i32 CopyHostToDevice(const void* host, u64 dst, u64 bytes, u64 offset, i32 blocking) override {
    if (!host || !dst) return CL_INVALID_MEM_OBJECT;
    const u64 asHandle = reinterpret_cast<u64>(host);
    // One pointer parameter carries both kinds, so the host block table decides. A block is read
    // from its start; offset applies to the destination.
    if (m_s->IsHostBlock(asHandle)) {
      cl_event e = nullptr;
      // A buffer copy has no blocking flag, so a blocking call asks for an event and waits on it.
      // Without blocking, e stays null and both steps below are skipped.
      cl_int r = clEnqueueCopyBuffer(m_s->queue, reinterpret_cast<cl_mem>(asHandle), reinterpret_cast<cl_mem>(dst), 0,
                                     offset, bytes, 0, nullptr, blocking ? &e : nullptr);
      if (r == CL_SUCCESS && e) r = clWaitForEvents(1, &e);
      if (e) clReleaseEvent(e);
      return r;
    }
    return clEnqueueWriteBuffer(m_s->queue, reinterpret_cast<cl_mem>(dst), blocking ? CL_TRUE : CL_FALSE, offset, bytes,
                                host, 0, nullptr, nullptr);
  }

  i32 CopyDeviceToHost(u64 src, void* host, u64 bytes, u64 offset, i32 blocking) override {
    if (!host || !src) return CL_INVALID_MEM_OBJECT;
    return clEnqueueReadBuffer(m_s->queue, reinterpret_cast<cl_mem>(src), blocking ? CL_TRUE : CL_FALSE, offset, bytes,
                               host, 0, nullptr, nullptr);
  }

  i32 ReadImage(const Image& image, void* host) override {
    const size_t origin[3] = {0, 0, 0};
    // OpenCL wants 1 in unused dimensions, while a 2D Image has depth 0. The two zero pitches in
    // the call ask for tightly packed rows.
    const size_t region[3] = {image.width, image.height ? image.height : 1u, image.depth ? image.depth : 1u};
    return clEnqueueReadImage(m_s->queue, static_cast<cl_mem>(image.native), CL_TRUE, origin, region, 0, 0, host, 0,
                              nullptr, nullptr);
  }

  TokenRef MakeCompletionToken() override {
    cl_event e = nullptr;
    // With an empty wait list the marker covers everything queued before it. A null result can
    // still be passed to Free, which then does not wait.
    if (clEnqueueMarkerWithWaitList(m_s->queue, 0, nullptr, &e) != CL_SUCCESS) return nullptr;
    return std::make_shared<ClToken>(e);
  }

  std::shared_ptr<ArgumentEncoder> CreateArgumentEncoder(void* kernel, u32) override {
    if (!kernel) return nullptr;
    return std::make_shared<ClEncoder>(static_cast<cl_kernel>(kernel));
  }

  i32 Launch(void* kernel, u32 gx, u32 gy, u32 gw, u32 gh, u32) override {
    if (!kernel) return CL_INVALID_KERNEL;
    // OpenCL takes the total number of items, not of groups: 3 groups of 64 give 192. The
    // arguments are captured by this call, so the kernel can be bound anew afterwards.
    const size_t global[2] = {size_t(gx) * gw, size_t(gy) * gh};
    const size_t local[2] = {gw, gh};
    return clEnqueueNDRangeKernel(m_s->queue, static_cast<cl_kernel>(kernel), 2, nullptr, global, local, 0, nullptr,
                                  nullptr);
  }

  i32 Finish() override { return clFinish(m_s->queue); }

 private:
  std::shared_ptr<ClShared> m_s;
};

class ClMemory final : public MemoryManager {
 public:
  explicit ClMemory(std::shared_ptr<ClShared> s) : m_s(std::move(s)) {}

  u64 Allocate(u64 size, u32) override {
    cl_int r = CL_SUCCESS;
    cl_mem m = clCreateBuffer(m_s->context, CL_MEM_READ_WRITE, size, nullptr, &r);
    // Stored on success too, so LastResult speaks of the latest allocation from any thread, not of
    // the last failure.
    m_last.store(r);
    return r == CL_SUCCESS ? reinterpret_cast<u64>(m) : 0;
  }

  Image* AllocateImage2D(u32 w, u32 h, zelmediatypes::PixelFormat f, u32, u32) override {
    return MakeImage(CL_MEM_OBJECT_IMAGE2D, w, h, 0, f);
  }
  Image* AllocateImage3D(u32 w, u32 h, u32 d, zelmediatypes::PixelFormat f, u32) override {
    return MakeImage(CL_MEM_OBJECT_IMAGE3D, w, h, d, f);
  }

  void Free(u64 handle, const TokenRef& token) override {
    if (token) token->Wait();
    if (handle) clReleaseMemObject(reinterpret_cast<cl_mem>(handle));
  }
  void FreeImage(Image* image, const TokenRef& token) override {
    if (!image) return;
    if (token) token->Wait();
    clReleaseMemObject(static_cast<cl_mem>(image->native));
    delete image;
  }
  i32 LastResult() const override { return m_last.load(); }

 private:
  Image* MakeImage(cl_mem_object_type type, u32 w, u32 h, u32 d, zelmediatypes::PixelFormat f) {
    cl_image_format fmt{};
    if (!ImageFormatOf(f, fmt)) {
      m_last.store(CL_IMAGE_FORMAT_NOT_SUPPORTED);
      return nullptr;
    }
    cl_image_desc desc{};
    desc.image_type = type;
    desc.image_width = w;
    desc.image_height = h;
    desc.image_depth = d;
    cl_int r = CL_SUCCESS;
    cl_mem m = clCreateImage(m_s->context, CL_MEM_READ_WRITE, &fmt, &desc, nullptr, &r);
    m_last.store(r);
    if (r != CL_SUCCESS) return nullptr;
    auto* image = new Image;
    image->native = m;
    image->width = w;
    image->height = h;
    image->depth = d;
    image->format = f;
    size_t element = 0;
    // Asked of the driver and not worked out from the format; CopyToImage builds its row length on
    // it.
    clGetImageInfo(m, CL_IMAGE_ELEMENT_SIZE, sizeof element, &element, nullptr);
    image->elementSize = u32(element);
    return image;
  }

  std::shared_ptr<ClShared> m_s;
  std::atomic<i32> m_last{CL_SUCCESS};
};

class ClHost final : public HostAllocator {
 public:
  explicit ClHost(std::shared_ptr<ClShared> s) : m_s(std::move(s)) {}

  u64 Allocate(u64 size, u32) override {
    cl_int r = CL_SUCCESS;
    cl_mem m = clCreateBuffer(m_s->context, CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, size, nullptr, &r);
    if (r != CL_SUCCESS) return 0;
    std::lock_guard<std::mutex> g(m_s->lock);
    m_s->hostBlocks[reinterpret_cast<u64>(m)] = {size, nullptr};
    return reinterpret_cast<u64>(m);
  }

  // The mapping is kept but not counted: repeated calls return the same address, and one Unmap
  // ends it for all of them. The call blocks until earlier queued work and the mapping are done,
  // and it holds the lock meanwhile, so copies that look up a handle wait too.
  void* Map(u64 handle) override {
    std::lock_guard<std::mutex> g(m_s->lock);
    auto it = m_s->hostBlocks.find(handle);
    if (it == m_s->hostBlocks.end()) return nullptr;
    if (!it->second.mapped) {
      cl_int r = CL_SUCCESS;
      it->second.mapped = clEnqueueMapBuffer(m_s->queue, reinterpret_cast<cl_mem>(handle), CL_TRUE,
                                             CL_MAP_READ | CL_MAP_WRITE, 0, it->second.size, 0, nullptr, nullptr, &r);
      if (r != CL_SUCCESS) it->second.mapped = nullptr;
    }
    return it->second.mapped;
  }

  void Unmap(u64 handle) override {
    std::lock_guard<std::mutex> g(m_s->lock);
    UnmapLocked(handle);
  }

  void Free(u64 handle, const TokenRef& token) override {
    // Waits before locking, so other threads can use the table in the meantime.
    if (token) token->Wait();
    std::lock_guard<std::mutex> g(m_s->lock);
    auto it = m_s->hostBlocks.find(handle);
    if (it == m_s->hostBlocks.end()) return;
    UnmapLocked(handle);
    clReleaseMemObject(reinterpret_cast<cl_mem>(handle));
    m_s->hostBlocks.erase(it);
  }

 private:
  // The caller holds the lock. Waiting completes the unmap before the block is released or used by
  // later code, and clearing mapped lets Map start afresh.
  void UnmapLocked(u64 handle) {
    auto it = m_s->hostBlocks.find(handle);
    if (it == m_s->hostBlocks.end() || !it->second.mapped) return;
    cl_event e = nullptr;
    clEnqueueUnmapMemObject(m_s->queue, reinterpret_cast<cl_mem>(handle), it->second.mapped, 0, nullptr, &e);
    if (e) {
      clWaitForEvents(1, &e);
      clReleaseEvent(e);
    }
    it->second.mapped = nullptr;
  }

  std::shared_ptr<ClShared> m_s;
};

// Hands out three helpers that share one ClShared, so each stays usable after the device is gone.
// Programs and kernels belong to the device itself and are released with it.
class ClDevice final : public Device {
 public:
  ClDevice(std::shared_ptr<ClShared> s, u32 index, u32 type)
      : m_s(s),
        m_index(index),
        m_type(type),
        m_identity(NextDeviceIdentity()),
        m_queue(std::make_shared<ClQueue>(s)),
        m_memory(std::make_shared<ClMemory>(s)),
        m_host(std::make_shared<ClHost>(s)) {}

  // Kernels go before the programs they were made from, while m_s still holds the context.
  ~ClDevice() override {
    for (auto& [k, kernel] : m_kernels) clReleaseKernel(kernel);
    for (auto& [n, program] : m_programs)
      if (program) clReleaseProgram(program);
  }

  u32 Index() const override { return m_index; }
  u32 Kind() const override { return kOpenCL; }
  u32 Type() const override { return m_type; }
  u64 Identity() const override { return m_identity; }
  std::shared_ptr<CommandQueue> Queue() override { return m_queue; }
  std::shared_ptr<MemoryManager> Memory() override { return m_memory; }
  std::shared_ptr<HostAllocator> HostMemory() override { return m_host; }
  void* GetDeviceHandle() override { return m_s->device; }

  void* FindModule(const char* name) override {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_programs.find(name);
    // A failed build is stored as null and returned here without another try. A built program
    // stays for the life of the device, so a source registered again later has no effect on it.
    if (it != m_programs.end()) return it->second;
    std::string source;
    {
      std::lock_guard<std::mutex> mg(ModuleLock());
      auto s = ModuleSources().find(name);
      if (s == ModuleSources().end()) return nullptr;
      // Copied out so that the build runs without the module lock and a replaced source cannot
      // pull the text away.
      source = s->second;
    }
    const char* text = source.c_str();
    cl_int r = CL_SUCCESS;
    cl_program p = clCreateProgramWithSource(m_s->context, 1, &text, nullptr, &r);
    if (r == CL_SUCCESS && clBuildProgram(p, 1, &m_s->device, "", nullptr, nullptr) != CL_SUCCESS) {
      clReleaseProgram(p);
      p = nullptr;
    }
    if (r != CL_SUCCESS) p = nullptr;
    m_programs[name] = p;
    return p;
  }

  void* FindKernel(void* module, const char* name) override {
    if (!module || !name) return nullptr;
    std::lock_guard<std::mutex> g(m_lock);
    // A kernel name is unique only within its module, hence the pair. Unlike failed builds, failed
    // kernel lookups are not remembered.
    auto key = std::make_pair(module, std::string(name));
    auto it = m_kernels.find(key);
    if (it != m_kernels.end()) return it->second;
    cl_int r = CL_SUCCESS;
    cl_kernel k = clCreateKernel(static_cast<cl_program>(module), name, &r);
    if (r != CL_SUCCESS) return nullptr;
    m_kernels[key] = k;
    return k;
  }

 private:
  std::shared_ptr<ClShared> m_s;
  u32 m_index, m_type;
  u64 m_identity;
  std::shared_ptr<ClQueue> m_queue;
  std::shared_ptr<ClMemory> m_memory;
  std::shared_ptr<ClHost> m_host;
  std::mutex m_lock;
  std::map<std::string, cl_program> m_programs;
  std::map<std::pair<void*, std::string>, cl_kernel> m_kernels;
};

}  // namespace

u64 NextDeviceIdentity() { return ++g_identity; }

void RegisterModuleSource(const char* name, const char* source) {
  std::lock_guard<std::mutex> g(ModuleLock());
  // Both strings are copied, so the caller's need not outlive the call.
  ModuleSources()[name] = source;
}

DeviceRef CreateOpenCLDevice(u32 type, u32 index) {
  cl_uint platforms = 0;
  if (clGetPlatformIDs(0, nullptr, &platforms) != CL_SUCCESS || platforms == 0) return nullptr;
  std::vector<cl_platform_id> ids(platforms);
  clGetPlatformIDs(platforms, ids.data(), nullptr);
  for (cl_platform_id p : ids) {
    cl_uint count = 0;
    // index counts within one platform and does not run on into the next: with index 1, a platform
    // with a single device is passed over.
    if (clGetDeviceIDs(p, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS || count <= index) continue;
    std::vector<cl_device_id> devices(count);
    clGetDeviceIDs(p, CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr);
    auto s = std::make_shared<ClShared>();
    s->device = devices[index];
    cl_int r = CL_SUCCESS;
    s->context = clCreateContext(nullptr, 1, &s->device, nullptr, nullptr, &r);
    if (r != CL_SUCCESS) return nullptr;
    // Properties 0 give an in-order queue. Copies and launches queued without events rely on that
    // to run in the order they were made.
    s->queue = clCreateCommandQueue(s->context, s->device, 0, &r);
    if (r != CL_SUCCESS) return nullptr;
    return std::make_shared<ClDevice>(s, index, type);
  }
  return nullptr;
}

ThreadBlockSize FindThreadBlockSize2DFromMetalKernel(void*) { return {}; }

namespace {
i32 CopyToImage(const DeviceRef& device, const void* source, i32 offset, i32 pitch, const Image& image, i32 width,
                i32 height, i32 depth) {
  if (!device || device->Kind() != kOpenCL || !source || !image.native) return CL_INVALID_MEM_OBJECT;
  if (width <= 0 || height <= 0 || depth <= 0) return CL_INVALID_VALUE;
  cl_command_queue q = static_cast<cl_command_queue>(device->Queue()->NativeHandle());
  cl_mem src = reinterpret_cast<cl_mem>(const_cast<void*>(source));
  cl_mem dst = static_cast<cl_mem>(image.native);
  const size_t row = size_t(width) * image.elementSize;
  const size_t stride = pitch > 0 ? size_t(pitch) : row;
  // This call reads the buffer as tightly packed rows, so a single copy serves only when the
  // stride equals the row.
  if (stride == row) {
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {size_t(width), size_t(height), size_t(depth)};
    return clEnqueueCopyBufferToImage(q, src, dst, size_t(offset), origin, region, 0, nullptr, nullptr);
  }
  // Padded rows go one at a time.
  for (i32 z = 0; z < depth; ++z)
    for (i32 y = 0; y < height; ++y) {
      const size_t origin[3] = {0, size_t(y), size_t(z)};
      const size_t region[3] = {size_t(width), 1, 1};
      // Width 100 at 4 bytes with pitch 512 copies 400 bytes a row at a stride of 512. With height
      // 10, row y = 2 of slice z = 1 starts at offset + 12 * 512 = offset + 6144.
      const size_t at = size_t(offset) + (size_t(z) * height + y) * stride;
      const cl_int r = clEnqueueCopyBufferToImage(q, src, dst, at, origin, region, 0, nullptr, nullptr);
      if (r != CL_SUCCESS) return r;
    }
  return CL_SUCCESS;
}
}  // namespace

// The format and both flags are ignored: the row length follows the image's own elementSize. The
// copy is only queued here, so success does not mean it has run.
i32 CopyBufferToImage(const DeviceRef& device, const void* source, i32 offset, i32 pitch, zelmediatypes::PixelFormat,
                      Image* image, i32 width, i32 height, bool, bool) {
  if (!image) return CL_INVALID_MEM_OBJECT;
  return CopyToImage(device, source, offset, pitch, *image, width, height, 1);
}

i32 CopyBufferToImage(const DeviceRef& device, const void* source, i32 offset, i32 pitch, zelmediatypes::PixelFormat,
                      Texture& texture, i32 width, i32 height, i32 depth) {
  if (!texture.image) return CL_INVALID_MEM_OBJECT;
  // A depth of 0 or less is taken as a flat image and copied as one slice.
  return CopyToImage(device, source, offset, pitch, *texture.image, width, height, depth > 0 ? depth : 1);
}

}  // namespace GBR
