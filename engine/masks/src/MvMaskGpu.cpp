// The GPU mask kernels' host side: buffers, kernel caches, argument binding,
// the two launchers and the triangle set of the triangle kernel.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "tinctor/masks/MvMaskGpu.h"
#include "tinctor/masks/MvShadingMask.h"

#include <GL/gl.h>

namespace Tinctor {

using GBR::DeviceRef;
using CContour = CMvShadingMask::CContour;
using SVertexPair = CContour::SVertexPair;
using SPrimitive = CContour::SPrimitive;

// ---- devices and buffers ----

const SCudaDriver* OpenCudaDriver() {
  // The static runs its initialiser once, even with several threads calling, and keeps a null
  // result too: a library that failed to load is not tried again. lib is not closed, because the
  // function pointers point into it.
  static const SCudaDriver* driver = [] () -> const SCudaDriver* {
    void* lib = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static SCudaDriver d;
    d.moduleGetFunction = reinterpret_cast<decltype(d.moduleGetFunction)>(dlsym(lib, "cuModuleGetFunction"));
    d.paramSetv = reinterpret_cast<decltype(d.paramSetv)>(dlsym(lib, "cuParamSetv"));
    d.paramSetSize = reinterpret_cast<decltype(d.paramSetSize)>(dlsym(lib, "cuParamSetSize"));
    if (!d.moduleGetFunction || !d.paramSetv || !d.paramSetSize) return nullptr;
    return &d;
  }();
  return driver;
}

std::shared_ptr<GBR::CommandQueue> GpuDeviceGetQueue(const DeviceRef& d) { return d ? d->Queue() : nullptr; }
std::shared_ptr<GBR::MemoryManager> GpuDeviceGetMemoryManager(const DeviceRef& d) {
  return d ? d->Memory() : nullptr;
}
std::shared_ptr<GBR::HostAllocator> GpuDeviceGetHostAllocator(const DeviceRef& d) {
  return d ? d->HostMemory() : nullptr;
}

GpuHostBuffer::GpuHostBuffer(const DeviceRef& d, u64 bytes) : device(d), size(bytes) {
  if (auto host = GpuDeviceGetHostAllocator(device)) handle = host->Allocate(bytes, 0);
}

GpuHostBuffer::~GpuHostBuffer() {
  Unmap();
  if (handle)
    if (auto host = GpuDeviceGetHostAllocator(device)) host->Free(handle, token);
}

void GpuHostBuffer::Map() {
  // Only OpenCL buffers are mapped; for other kinds HostAddress takes the handle itself as the
  // address.
  if (mapped || !handle || !device || device->Kind() != GBR::kOpenCL) return;
  mapped = device->HostMemory()->Map(handle);
}

void GpuHostBuffer::Unmap() {
  if (!mapped) return;
  device->HostMemory()->Unmap(handle);
  mapped = nullptr;
}

void* GpuHostBuffer::HostAddress() const { return mapped ? mapped : reinterpret_cast<void*>(handle); }

bool GpuDeviceBuffer::Allocate(const DeviceRef& d, u64 bytes) {
  // The old block must go back to its own device, so Release runs before device is replaced.
  Release();
  device = d;
  if (auto memory = GpuDeviceGetMemoryManager(device)) handle = memory->Allocate(bytes, 0);
  return handle != 0;
}

void GpuDeviceBuffer::Release() {
  if (handle)
    if (auto memory = GpuDeviceGetMemoryManager(device)) memory->Free(handle, token);
  // Cleared last, since Free above needs token and device; the zero handle makes a second Release
  // free nothing.
  handle = 0;
  token.reset();
  device.reset();
}

// ---- kernel caches ----

void* CGpuKernelCache::LookUp(GBR::Device& d) const {
  RegisterShadingMaskModule();
  void* module = d.FindModule(m_module);
  if (!module) return nullptr;
  switch (d.Kind()) {
    case GBR::kCUDA: {
      const SCudaDriver* cuda = OpenCudaDriver();
      void* function = nullptr;
      if (!cuda || cuda->moduleGetFunction(&function, module, m_kernel) != 0) return nullptr;
      return function;
    }
    case GBR::kOpenCL:
      return d.FindKernel(module, m_kernel);
    default:
      return nullptr;
  }
}

void* CGpuKernelCache::Find(GBR::Device& d) {
  // Four slots per kind: index 2 of kind value 1 uses slot 6. Index 4 of kind 0 would share slot 4
  // with index 0 of kind 1; the identity test then replaces the entry instead of returning the
  // other device's kernel.
  const u64 slot = u64(d.Index()) + 4 * u64(d.Kind());
  if (slot >= std::size(m_entries)) return LookUp(d);
  std::lock_guard<std::mutex> g(m_lock);
  SEntry& e = m_entries[slot];
  // A null from LookUp is cached like a kernel, so a failed lookup is repeated only when the
  // identity in this slot changes.
  if (e.identity != d.Identity()) {
    e.identity = d.Identity();
    e.kernel = LookUp(d);
  }
  return e.kernel;
}

// ---- binding ----

u32 RoundUpToMultiple(u32 a, u32 b) { return b ? (a + b - 1) / b * b : a; }

// Each argument is aligned to its own size. For {4, 8, 4} the offset goes to 4, is padded to 8 and
// reaches 16, and ends at 20.
u32 PackedCudaSize(const u32* sizes, u32 count) {
  u32 offset = 0;
  for (u32 i = 0; i < count; ++i) offset = RoundUpToMultiple(offset, sizes[i]) + sizes[i];
  return offset;
}

namespace {

bool Failed(const KernelArgumentBinder& b) { return *b.cudaError != 0 || *b.clError != 0; }

void CudaSet(KernelArgumentBinder& b, const void* data, u32 size, u32 alignment) {
  if (!b.cuda) {
    *b.cudaError = 1;
    return;
  }
  const u32 at = RoundUpToMultiple(*b.cudaOffset, alignment);
  const i32 r = b.cuda->paramSetv(b.kernel, i32(at), const_cast<void*>(data), size);
  if (r != 0) {
    *b.cudaError = r;
    return;
  }
  *b.cudaOffset = at + size;
}

void ClSet(KernelArgumentBinder& b, const void* data, u32 size) {
  const cl_int r = clSetKernelArg(static_cast<cl_kernel>(b.kernel), *b.clIndex, size, data);
  if (r != CL_SUCCESS) {
    *b.clError = r;
    return;
  }
  ++*b.clIndex;
}

void Bind(KernelArgumentBinder& b, const void* data, u32 size, u32 alignment, const u64* metalBuffer) {
  // The first error stops all later binding, so FinishBinding reports that one and not a
  // follow-up.
  if (Failed(b)) return;
  switch (b.kind) {
    case GBR::kCUDA: CudaSet(b, data, size, alignment); break;
    case GBR::kOpenCL: ClSet(b, data, size); break;
    default:
      if (metalBuffer && b.encoder) b.encoder->SetBuffer(*metalBuffer);
      break;
  }
}

}  // namespace

// The handle's value is the argument, so its address is passed. A local copy is enough because
// both drivers copy the bytes during the call.
void BindBuffer(KernelArgumentBinder& b, u64 handle) { Bind(b, &handle, 8, 8, &handle); }
void BindScalar8(KernelArgumentBinder& b, const void* value) { Bind(b, value, 8, 8, nullptr); }
void BindScalar4(KernelArgumentBinder& b, const void* value) { Bind(b, value, 4, 4, nullptr); }
void BindBlock16(KernelArgumentBinder& b, const void* value) { Bind(b, value, 16, 16, nullptr); }
void BindRaw(KernelArgumentBinder& b, const void* data, u32 size, u32 alignment, u64 handle) {
  Bind(b, data, size, alignment, &handle);
}

u32 FinishBinding(const KernelArgumentBinder& b) {
  switch (b.kind) {
    case GBR::kCUDA: {
      i32 error = *b.cudaError;
      if (error == 0) error = b.cuda ? b.cuda->paramSetSize(b.kernel, *b.cudaOffset) : 1;
      if (error == 0) return 0;
      return error == 2 ? kGpuOutOfResources : kGpuFailed;
    }
    case GBR::kOpenCL: {
      const i32 error = *b.clError;
      if (error == 0) return 0;
      return error == CL_OUT_OF_RESOURCES || error == CL_OUT_OF_HOST_MEMORY || error == CL_MEM_OBJECT_ALLOCATION_FAILURE
                 ? kGpuOutOfResources
                 : kGpuFailed;
    }
    default:
      return kGpuFailed;
  }
}

// The order follows the parameters of ShadingMaskKernel, where the line's end comes before its
// start; swapping the two floats would still bind, but run each row backwards.
u32 BindShadingMaskArguments(KernelArgumentBinder& b, const SShadingMaskArguments& a) {
  BindScalar4(b, &a.lineEndX);
  BindScalar4(b, &a.lineStartX);
  BindScalar4(b, &a.width);
  BindScalar4(b, &a.height);
  BindBuffer(b, a.output);
  BindBuffer(b, a.data);
  return FinishBinding(b);
}

// The order is that of RasterizationKernel's parameters. On CUDA outputWidth ends at 20, so the
// 16-byte blocks are padded to 32 and 48; fullSize follows at 64 and the three counts at 72, 76
// and 80.
u32 BindRasterizationArguments(KernelArgumentBinder& b, const SRasterizationArguments& a) {
  BindBuffer(b, a.output);
  BindBuffer(b, a.data);
  BindScalar4(b, &a.outputWidth);
  BindBlock16(b, a.rasterRect);
  BindBlock16(b, a.fullRect);
  BindScalar8(b, a.fullSize);
  BindScalar4(b, &a.tilesAcross);
  BindScalar4(b, &a.tileCount);
  BindScalar4(b, &a.layers);
  return FinishBinding(b);
}

GBR::ThreadBlockSize GpuWorkGroupSize(const GBR::Device& d) {
  if (d.Kind() == GBR::kMetal) return {1, 1, 1};
  switch (d.Type()) {
    case 1: return {64, 1, 1};
    case 3: return {16, 16, 1};
    default: return {1, 1, 1};
  }
}

namespace {

CGpuKernelCache g_spanKernels("ShadingMask", "ShadingMaskKernel");
CGpuKernelCache g_triangleKernels("ShadingMask", "RasterizationKernel");

u32 CeilDiv(u32 a, u32 b) { return b ? (a + b - 1) / b : a; }

// Encoder, group sizes, binding through bind, launch: 0, the binding result
// or the launch result.
template <class Bind>
u32 BindAndLaunch(const DeviceRef& d, void* kernel, u32 parameterSize, u32 width, u32 height, Bind&& bind) {
  auto queue = GpuDeviceGetQueue(d);
  if (!queue) return kGpuFailed;
  auto encoder = queue->CreateArgumentEncoder(kernel, parameterSize);
  GBR::ThreadBlockSize group = GpuWorkGroupSize(*d);
  // Groups are rounded up, so items can fall outside the raster: width 1000 in groups of 64 makes
  // 16 groups or 1024 items. Both kernels return early for the excess.
  u32 gx = CeilDiv(width, group.x), gy = CeilDiv(height, group.y);
  if (d->Kind() == GBR::kMetal && group.x == 1 && group.y == 1) {
    const GBR::ThreadBlockSize m = GBR::FindThreadBlockSize2DFromMetalKernel(kernel);
    if (m.x && m.y) {
      group = m;
      gx = CeilDiv(gx, m.x);
      gy = CeilDiv(gy, m.y);
    }
  }
  // A kernel object's arguments are shared by every thread that launches it:
  // binding and enqueueing go together (the enqueue takes the arguments).
  static std::mutex launchLock;
  // The lock is static in a template, so each type of bind has its own. Each launcher passes its
  // own lambda for its own kernel, which makes that one lock per kernel; a second caller with
  // another lambda for the same kernel would not be held by it.
  std::lock_guard<std::mutex> hold(launchLock);
  i32 cudaError = 0, clError = 0;
  u32 clIndex = 0, cudaOffset = 0;
  KernelArgumentBinder b{encoder.get(), d->Kind(), kernel, d->Kind() == GBR::kCUDA ? OpenCudaDriver() : nullptr,
                         &cudaError, &clError, &clIndex, &cudaOffset};
  const u32 bound = bind(b);
  if (bound != 0) return bound;
  return static_cast<u32>(queue->Launch(kernel, gx, gy, group.x, group.y, 0));
}

// Two tables into one host buffer, uploaded to the device buffer.
bool Upload(GpuHostBuffer& host, GpuDeviceBuffer& dev, const void* a, u64 aBytes, const void* b, u64 bBytes) {
  host.Map();
  // Unmapped, the address is the handle: on OpenCL that is no host memory.
  auto* p = host.device->Kind() == GBR::kOpenCL ? static_cast<unsigned char*>(host.mapped)
                                                : static_cast<unsigned char*>(host.HostAddress());
  if (p) {
    if (aBytes) std::memcpy(p, a, aBytes);
    if (bBytes) std::memcpy(p + aBytes, b, bBytes);
  }
  host.Unmap();
  if (!p) return false;
  auto queue = GpuDeviceGetQueue(host.device);
  if (queue->CopyHostToDevice(host.HostAddress(), dev.handle, aBytes + bBytes, 0, 1) < 0) return false;
  // Made after the copy is queued, one token for both buffers: each passes it to Free, so a
  // block's release carries the mark of the copy that uses it.
  host.token = queue->MakeCompletionToken();
  dev.token = host.token;
  return true;
}

}  // namespace

// ---- the span kernel ----

u32 CMvShadingMask::LaunchShadingMaskKernel(DeviceRef device, u64 output) {
  if (!device) return kGpuFailed;
  if (!m_spans || !m_rowTable || m_spanCount == 0) return 0;
  // Every row's range must lie within the spans: the kernel trusts the table.
  bool fits = m_rowTable[0] == 0;
  // The table has m_rasterHeight + 1 entries, so r + 1 stays inside. With 2 rows and 5 spans {0,
  // 3, 5} passes and {0, 3, 6} does not.
  for (u32 r = 0; fits && r < m_rasterHeight; ++r)
    fits = m_rowTable[r] <= m_rowTable[r + 1] && m_rowTable[r + 1] <= m_spanCount;
  if (!fits) {
    FreeGpuTables();
    return kGpuFailed;
  }
  // One word more than the rows, as in the kernel's data + height + 1: 2 rows give 12 bytes, then
  // the spans.
  const u64 rowBytes = 4 * u64(m_rasterHeight) + 4;
  const u64 total = rowBytes + sizeof(CContour::SSpan) * u64(m_spanCount);
  u32 result = kGpuFailed;
  {
    GpuHostBuffer host(device, total);
    GpuDeviceBuffer dev(device, total);
    if (!host.handle || !dev.handle) return kGpuFailed;
    if (Upload(host, dev, m_rowTable, rowBytes, m_spans, total - rowBytes)) {
      if (void* kernel = g_spanKernels.Find(*device)) {
        const SShadingMaskArguments a{float(m_lineEndX), float(m_lineStartX), m_rasterWidth, m_rasterHeight, output,
                                      dev.handle};
        result = BindAndLaunch(device, kernel, 0, m_rasterWidth, m_rasterHeight,
                               [&](KernelArgumentBinder& b) { return BindShadingMaskArguments(b, a); });
      }
    }
    // The next frame collects anew.
    FreeGpuTables();
  }
  return result;
}

// ---- the triangle kernel ----

u32 CMvShadingMask::RasterizeOnGPU(DeviceRef device, u64 output, u32 width, u32 height, const double scale[2],
                                   const double offset[2], bool half) {
  if (!(m_referenceWidth > 1e-9) || !(m_referenceHeight > 1e-9)) {
    m_referenceWidth = width;
    m_referenceHeight = height;
  }
  const u32 size[2] = {width, height};
  BuildShapes(size);
  // Only the first contour is drawn here; a null one returns 0, which is success, and leaves
  // output as it was.
  CContour* first = m_data->GetAt(0);
  if (!first) return 0;
  return LaunchRasterizationKernel(first, std::move(device), output, width, height, scale, offset, half);
}

u32 CMvShadingMask::LaunchRasterizationKernel(CContour* c, DeviceRef device, u64 output, u32 width, u32 height,
                                              const double scale[2], const double offset[2], bool half) {
  if (!device || !c) return kGpuFailed;
  u32 raster[2] = {width, height};
  u32 full[2] = {0, 0};
  if (half) {
    // Half size rounds up and adds one: 1920 x 1080 gives 961 x 541. full holds the whole size
    // only in this case and stays 0 x 0 otherwise.
    raster[0] = (width + 1) / 2 + 1;
    raster[1] = (height + 1) / 2 + 1;
    full[0] = width;
    full[1] = height;
  }
  if (width == 0 || height == 0) return 0;
  c->BuildRasterTriangles(raster, scale, offset);
  const u32 tiles = u32(c->tilesAcross) * u32(c->tilesDown);
  // A block is 256 words of 4 bytes, a triangle 18 floats. Only rasterTriangleCount triangles are
  // sent, since AddRasterTriangle may have dropped some that rasterTriangles has room for.
  const u64 binBytes = u64(c->binLayers) * tiles * 1024;
  const u64 triangleBytes = 72 * u64(c->rasterTriangleCount);
  GpuHostBuffer host(device, binBytes + triangleBytes);
  GpuDeviceBuffer dev(device, binBytes + triangleBytes);
  if (!host.handle || !dev.handle) return kGpuFailed;
  if (!Upload(host, dev, c->rasterBins.data(), binBytes, c->rasterTriangles.data(), triangleBytes)) return kGpuFailed;
  void* kernel = g_triangleKernels.Find(*device);
  if (!kernel) return kGpuFailed;
  const SRasterizationArguments a{output, dev.handle, raster[0], {0, 0, raster[0], raster[1]}, {0, 0, width, height},
                                  {full[0], full[1]}, u32(c->tilesAcross), tiles, c->binLayers};
  return BindAndLaunch(device, kernel, 68, raster[0], raster[1],
                       [&](KernelArgumentBinder& b) { return BindRasterizationArguments(b, a); });
}

namespace {

constexpr u32 kEmpty = 0xFFFFFFFFu;

// Appends index to a 256-word block; false when the block is full.
bool AddToBlock(u32* block, u32 index) {
  // Words 0 to 253 hold entries and word 255 their count while word 254 is kEmpty. The 255th entry
  // goes into word 254 and sets word 255 to kEmpty; the 256th takes word 255. So all 256 words can
  // hold entries, and a block filled with kEmpty reads as empty. RasterizationKernel decodes the
  // same scheme, so change both together.
  if (block[254] == kEmpty) {
    const u32 count = block[255] == kEmpty ? 0 : block[255];
    if (count < 254) {
      block[count] = index;
      block[255] = count + 1;
    } else {
      block[254] = index;
      block[255] = kEmpty;
    }
    return true;
  }
  if (block[255] != kEmpty) return false;
  block[255] = index;
  return true;
}

}  // namespace

void CContour::AddRasterTriangle(const double* a, const double* b, const double* c, const float attributes[9]) {
  const float sx = float(rasterTransform[0]), sy = float(rasterTransform[1]);
  const float ox = float(rasterTransform[2]), oy = float(rasterTransform[3]);
  float x[3], y[3];
  const double* v[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    x[i] = sx * float(v[i][0]) + ox + 0.11f;
    y[i] = sy * float(v[i][1]) + oy + 0.17f;
  }
  const u32 index = rasterTriangleCount;
  if (18 * size_t(index + 1) > rasterTriangles.size()) return;
  const float minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
  const float minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
  if (maxX - minX < 1.f / 256 || maxY - minY < 1.f / 256) return;
  // Tiles are 32 pixels wide and the box grows by half a pixel each way: minX = 32.2 gives 31.7
  // and so tile 0, not 1.
  const i32 tx0 = i32(std::floor((minX - 0.5f) / 32)), tx1 = i32(std::floor((maxX + 0.5f) / 32));
  const i32 ty0 = i32(std::floor((minY - 0.5f) / 32)), ty1 = i32(std::floor((maxY + 0.5f) / 32));
  // Only a range wholly outside the grid goes: the last row and column are tiles too.
  if (tx0 >= tilesAcross || ty0 >= tilesDown || tx1 < 0 || ty1 < 0) return;
  const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  // area is twice the signed area. Swapping vertices 1 and 2 when it is positive gives all stored
  // triangles one winding, so the sign of the edges is free to carry the swap.
  const bool swapped = area > 0;
  if (swapped) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  float* t = rasterTriangles.data() + 18 * size_t(index);
  // Edges opposite vertex 0, 1 and 2, positive inside; negated to mark a swap.
  const int from[3] = {1, 2, 0}, to[3] = {2, 0, 1};
  const float sign = swapped ? -1.f : 1.f;
  // For (0, 0), (0, 4), (4, 0) area is -16, and edge 0 becomes -4x - 4y + 16: 16 at vertex 0 and 0
  // on the opposite side. The x and y terms of the three edges cancel, so their sum is the same
  // everywhere, here 16, and the kernel divides by it to get its weights.
  for (int e = 0; e < 3; ++e) {
    const float xi = x[from[e]], yi = y[from[e]], xj = x[to[e]], yj = y[to[e]];
    t[3 * e] = sign * (yj - yi);
    t[3 * e + 1] = sign * -(xj - xi);
    t[3 * e + 2] = sign * ((xj - xi) * yi - (yj - yi) * xi);
  }
  for (int i = 0; i < 3; ++i) {
    // Attributes are regrouped from three values per vertex to three vertices per value, and stay
    // in the caller's order even after a swap; the kernel sees the negative edge sum and exchanges
    // its weights.
    t[9 + i] = attributes[3 * i];
    t[12 + i] = attributes[3 * i + 1];
    t[15 + i] = attributes[3 * i + 2];
  }
  ++rasterTriangleCount;
  const u32 tiles = u32(tilesAcross) * u32(tilesDown);
  auto bin = [&](i32 tx, i32 ty) {
    const u32 tile = u32(ty) * u32(tilesAcross) + u32(tx);
    for (u32 layer = 0;; ++layer) {
      if (layer == binLayers) {
        // A new layer covers every tile and goes behind the others, so existing blocks keep their
        // places. With one layer, the 257th triangle of a tile brings this about. The resize may
        // move the storage, so data() is read afresh for each block.
        rasterBins.resize(rasterBins.size() + size_t(tiles) * 256, kEmpty);
        ++binLayers;
      }
      if (AddToBlock(rasterBins.data() + (size_t(layer) * tiles + tile) * 256, index)) return;
    }
  };
  auto columns = [&](float lo, float hi, i32 ty) {
    const i32 c0 = std::max(0, i32(std::floor((lo - 0.5f) / 32)));
    const i32 c1 = std::min(tilesAcross - 1, i32(std::floor((hi + 0.5f) / 32)));
    for (i32 tx = c0; tx <= c1; ++tx) bin(tx, ty);
  };
  const i32 r0 = std::max(ty0, 0), r1 = std::min(ty1, tilesDown - 1);
  if (r0 == r1) {
    columns(minX, maxX, r0);
    return;
  }
  for (i32 ty = r0; ty <= r1; ++ty) {
    const float top = float(ty) * 32, bottom = top + 32;
    // On taller triangles each row takes only the columns the triangle crosses, found from its
    // vertices within the row and its edges' cuts with the row's top and bottom. An edge from (0,
    // 0) to (64, 64) cuts the bottom of row 0 at x = 32, so that row reaches tile 1.
    float lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < 3; ++i) {
      if (y[i] >= top && y[i] <= bottom) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
      }
      const int j = (i + 1) % 3;
      for (float edgeY : {top, bottom}) {
        // Both ends strictly on one side means no cut. A level edge would divide by zero, and
        // inside the row its two ends already count as vertices.
        if ((y[i] - edgeY) * (y[j] - edgeY) > 0 || y[i] == y[j]) continue;
        const float xc = x[i] + (edgeY - y[i]) / (y[j] - y[i]) * (x[j] - x[i]);
        lo = std::min(lo, xc);
        hi = std::max(hi, xc);
      }
    }
    // The half-pixel margin can add a row the triangle does not reach; lo then stays above hi.
    if (lo <= hi) columns(lo, hi, ty);
  }
}

void CContour::BuildRasterTriangles(const u32 size[2], const double scale[2], const double offset[2]) {
  Tessellate();
  auto near = [](double a, double b, double c, double d) {
    return (a - c) * (a - c) + (b - d) * (b - d) <= 1e-9;
  };
  // The test compares transform and size but not the outline, so a changed outline is picked up
  // only if rasterBuilt was cleared.
  if (rasterBuilt && near(scale[0], scale[1], rasterTransform[0], rasterTransform[1]) &&
      near(offset[0], offset[1], rasterTransform[2], rasterTransform[3]) && size[0] == rasterSize[0] &&
      size[1] == rasterSize[1])
    return;
  rasterTransform[0] = scale[0];
  rasterTransform[1] = scale[1];
  rasterTransform[2] = offset[0];
  rasterTransform[3] = offset[1];
  rasterSize[0] = size[0];
  rasterSize[1] = size[1];
  rasterBuilt = 1;
  tilesAcross = i32((size[0] + 31) / 32);
  tilesDown = i32((size[1] + 31) / 32);
  std::vector<SVertexPair*> ring;
  for (CMvListNode* n = vertices.GetHeadPosition(); n; n = n->next) ring.push_back(CMvList<SVertexPair>::ItemOf(n));
  u32 count = 0;
  const size_t nv = ring.size();
  for (size_t i = 0; i < nv; ++i) count += u32(ring[i]->detached) + u32(ring[(i + 1) % nv]->detached);
  for (CMvListNode* n = primitives.GetHeadPosition(); n; n = n->next) {
    const SPrimitive* p = CMvList<SPrimitive>::ItemOf(n);
    const u32 k = p->vertices.GetCount();
    count += p->type == GL_TRIANGLES ? k / 3 : (k >= 2 ? k - 2 : 0);
  }
  const u32 tiles = u32(tilesAcross) * u32(tilesDown);
  // Layers start from an even spread: 5000 triangles on 4 tiles give 1250 / 256 = 4.
  // AddRasterTriangle adds more where a tile is fuller.
  binLayers = tiles ? std::max<u32>(1, count / tiles / 256) : 0;
  rasterBins.assign(size_t(binLayers) * tiles * 256, kEmpty);
  rasterTriangles.assign(18 * size_t(count), 0.f);
  rasterTriangleCount = 0;
  if (!tiles) return;
  for (size_t i = 0; i < nv; ++i) {
    const SVertexPair& P = *ring[i];
    const SVertexPair& Q = *ring[(i + 1) % nv];
    const float pe = float(P.exponent), pw = float(P.weight), qe = float(Q.exponent), qw = float(Q.weight);
    if (P.detached) {
      // Three values per vertex: 1 at the inner edge or 0 at the outer, then exponent and weight.
      const float at[9] = {1, pe, pw, 0, pe, pw, 1, qe, qw};
      AddRasterTriangle(&P.innerX, &P.outerX, &Q.innerX, at);
    }
    if (Q.detached) {
      const float at[9] = {P.detached ? 0.f : 1.f, pe, pw, 0, qe, qw, 1, qe, qw};
      // The band quad is split along the line from P's outer to Q's inner point. If P is not
      // detached, its inner point takes the outer one's place, with 1 instead of 0.
      AddRasterTriangle(P.detached ? &P.outerX : &P.innerX, &Q.outerX, &Q.innerX, at);
    }
  }
  // With all three values at 1 BandProfile returns 1, so the inner area is solid.
  const float inner[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (CMvListNode* n = primitives.GetHeadPosition(); n; n = n->next) {
    const SPrimitive* p = CMvList<SPrimitive>::ItemOf(n);
    std::vector<const double*> v;
    for (CMvListNode* m = p->vertices.GetHeadPosition(); m; m = m->next) v.push_back(CMvList<double>::ItemOf(m));
    if (p->type == GL_TRIANGLES) {
      for (size_t i = 0; i + 2 < v.size(); i += 3) AddRasterTriangle(v[i + 2], v[i + 1], v[i], inner);
    } else if (p->type == GL_TRIANGLE_STRIP || p->type == GL_TRIANGLE_FAN) {
      if (v.size() < 3) continue;
      const double* a = v[0];
      const double* b = v[1];
      // A fan keeps a and moves b. A strip replaces a and b in turn, giving (v0, v1, v2), (v2, v1,
      // v3), (v2, v3, v4).
      for (size_t i = 2; i < v.size(); ++i) {
        AddRasterTriangle(a, b, v[i], inner);
        if (p->type == GL_TRIANGLE_FAN) b = v[i];
        else if ((i - 2) % 2 == 0) a = v[i];
        else b = v[i];
      }
    }
  }
}

}  // namespace Tinctor
