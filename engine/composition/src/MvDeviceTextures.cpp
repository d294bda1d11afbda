/*
 * Builds a texture from source data on a CUDA, OpenCL or Metal device. The entry point fills in a
 * missing pitch, clears the texture and branches on the device kind. CUDA binds the source to a
 * texture reference of a loaded module, while OpenCL and Metal allocate an image and copy the
 * source into it. The helpers at the top turn a decoded pixel format into the bit depths, byte
 * sizes and format codes these paths need. The CUDA entry points are looked up at run time, so the
 * code also runs where that library is absent.
 */
#include "tinctor/composition/MvDeviceTextures.h"

#define CL_TARGET_OPENCL_VERSION 200
#include <CL/cl.h>
#include <dlfcn.h>

#include <cstdint>
#include <mutex>

#include "CudaDriver.h"

using zelmediatypes::Decode;

u32 PixelFormatFlagA(MvPixelFormat f) { return Decode(f).flagA ? 1 : 0; }
u32 PixelFormatDepthCode(MvPixelFormat f) { return Decode(f).depthCode; }
u32 PixelFormatFloatFlag(MvPixelFormat f) { return Decode(f).isFloat ? 1 : 0; }
u32 PixelFormatSubCode(MvPixelFormat f) { return Decode(f).subCode; }
u32 PixelFormatLayout(MvPixelFormat f) { return Decode(f).layout; }
u32 PixelFormatCodeB(MvPixelFormat f) { return Decode(f).codeB; }
u32 PixelFormatFamily(MvPixelFormat f) { return Decode(f).family; }

bool PixelFormatIsFamily1(MvPixelFormat f) { return Decode(f).family == 1; }
bool PixelFormatIsTwoChannel(MvPixelFormat f) { return PixelFormatIsFamily1(f) && Decode(f).layout == 1; }
// Layout 0 of family 1 is split by the sub-code: zero is the three-channel packed case, anything
// else has four channels.
bool PixelFormatIsFourChannel(MvPixelFormat f) {
  return PixelFormatIsFamily1(f) && Decode(f).layout == 0 && Decode(f).subCode != 0;
}
bool PixelFormatIsThreeChannelPacked(MvPixelFormat f) {
  return PixelFormatIsFamily1(f) && Decode(f).layout == 0 && Decode(f).subCode == 0;
}
bool PixelFormatIsRangeFormat(MvPixelFormat f) {
  const auto d = Decode(f);
  return d.flagA && d.codeB >= 9 && d.codeB <= 12 && d.layout == 3;
}

// Zero means the size is unknown, either because the family is not 1 or because the depth code
// lies beyond the table.
u32 PixelFormatBitsPerChannel(MvPixelFormat f) {
  static const u32 kBits[6] = {8, 10, 16, 16, 24, 32};
  const auto d = Decode(f);
  return d.family == 1 && d.depthCode <= 5 ? kBits[d.depthCode] : 0;
}

// The divisions are channels times bits over 8: at 16 bits, four channels take 8 bytes, two take 4
// and three take 6. The 10-bit test must precede the packed one, which would give 3 instead of 4.
// Zero means that no whole pixel size is known.
u32 PixelFormatBytesPerPixel(MvPixelFormat f) {
  const u32 b = PixelFormatBitsPerChannel(f);
  if (PixelFormatIsFourChannel(f)) return b / 2;
  if (PixelFormatIsTwoChannel(f)) return b == 10 ? 0 : b / 4;
  if (b == 10) return 4;
  if (PixelFormatIsThreeChannelPacked(f)) return b * 3 / 8;
  return 0;
}

u32 PixelFormatCudaArrayFormat(MvPixelFormat f) {
  const auto d = Decode(f);
  if (d.isFloat) return d.depthCode == 3 ? 0x10 : 0x20;
  switch (d.depthCode) {
    case 0:
      return 0x01;
    case 3:
      return 0x02;
    case 5:
      return 0x03;
    default:
      return 0x20;
  }
}

// Differs from the array format in one case, 0x10, which becomes 0x20. The texture reference gets
// this value, while the descriptor for linear memory keeps the array format.
u32 PixelFormatCudaTextureFormat(MvPixelFormat f) {
  const u32 a = PixelFormatCudaArrayFormat(f);
  return a == 0x10 ? 0x20 : a;
}

u32 PixelFormatChannelCount(MvPixelFormat f) { return Decode(f).layout ? 1 : 4; }

namespace composition_detail {

// The table is filled once, even with several threads calling. Without the library, or for a
// symbol it lacks, a slot stays null, which CallCuda reports as an error. The library is not
// closed, so the pointers stay valid. Callers get the shared table itself, and a change to it
// reaches later calls.
SCudaDriver& CudaDriver() {
  static SCudaDriver driver{};
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    auto find = [lib](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
    };
    find(driver.moduleGetTexRef, "cuModuleGetTexRef");
    find(driver.texRefSetArray, "cuTexRefSetArray");
    find(driver.texRefSetFlags, "cuTexRefSetFlags");
    find(driver.texRefSetAddressMode, "cuTexRefSetAddressMode");
    find(driver.texRefSetFilterMode, "cuTexRefSetFilterMode");
    find(driver.texRefSetFormat, "cuTexRefSetFormat");
    find(driver.deviceGetAttribute, "cuDeviceGetAttribute");
    // dlsym needs the exported name with its suffix, because the CUDA header's mapping of names
    // does not apply to a lookup by string.
    find(driver.texRefSetAddress2D, "cuTexRefSetAddress2D_v3");
  });
  return driver;
}

}  // namespace composition_detail

namespace {

using composition_detail::SCudaDriver;

// A missing entry point fails like a driver error.
constexpr i32 kCudaNotFound = 500;

template <class F, class... A>
i32 CallCuda(F f, A... args) {
  return f ? f(args...) : kCudaNotFound;
}

bool CreateCudaTexture(GBR::Texture& t, const GBR::DeviceRef& device, void* deviceHandle, const char* moduleName,
                       const char* referenceName, const void* source, i32 pitch, u32 width, u32 height,
                       i32 addressMode, i32 filterMode, MvPixelFormat format, bool asArray) {
  const SCudaDriver& cu = composition_detail::CudaDriver();
  void* module = device->FindModule(moduleName);
  void* ref = nullptr;
  // A failed lookup does not end the function: the reference is put back to null, stored, and
  // handed to the calls below, whose error codes decide the result.
  if (module && CallCuda(cu.moduleGetTexRef, &ref, module, referenceName) != 0) ref = nullptr;
  t.cudaTextureReference = ref;
  if (asArray) {
    if (CallCuda(cu.texRefSetArray, ref, const_cast<void*>(source), 1u) != 0) return false;
    if (CallCuda(cu.texRefSetFlags, ref, 2u) != 0) return false;
  }
  for (i32 dim = 0; dim < 3; ++dim)
    if (CallCuda(cu.texRefSetAddressMode, ref, dim, addressMode) != 0) return false;
  if (CallCuda(cu.texRefSetFilterMode, ref, filterMode) != 0) return false;
  if (CallCuda(cu.texRefSetFormat, ref, PixelFormatCudaTextureFormat(format), i32(PixelFormatChannelCount(format))) !=
      0)
    return false;
  // The result of this query is ignored, and the alignment stays 0 if it fails. The device handle
  // carries a device number in a pointer, hence the cast back to an integer.
  i32 alignment = 0;
  CallCuda(cu.deviceGetAttribute, &alignment, 14, i32(reinterpret_cast<intptr_t>(deviceHandle)));
  t.addressAlignment = u32(alignment);
  t.pitchAlignment = 1;
  t.cudaFlags = 0;
  // An array was already bound above; only linear memory still needs its address, size and pitch.
  if (asArray) return true;
  // A height of 0 marks one-dimensional data, which is described as a single row.
  const composition_detail::SCudaArrayDescriptor descriptor{width, height > 0 ? height : 1,
                                                            PixelFormatCudaArrayFormat(format),
                                                            PixelFormatChannelCount(format)};
  return CallCuda(cu.texRefSetAddress2D, ref, &descriptor, u64(reinterpret_cast<uintptr_t>(source)), size_t(pitch)) ==
         0;
}

bool CreateOpenCLImage(GBR::Texture& t, const GBR::DeviceRef& device, void* deviceHandle, const void* source,
                       i32 pitch, u32 width, u32 height, u32 depth, MvPixelFormat format) {
  // The preset stands when the query fails, because QueryDeviceInfoU32 writes its output only on
  // success.
  u32 pitchAlignment = 256;
  QueryDeviceInfoU32(deviceHandle, CL_DEVICE_IMAGE_PITCH_ALIGNMENT, pitchAlignment);
  // A driver without a pitch requirement answers 0; no alignment is 1.
  t.pitchAlignment = pitchAlignment ? pitchAlignment : 1;
  u32 baseAlignment = 8;
  // OpenCL gives this alignment in bits: 1024 becomes 128 bytes. The preset of 8 bits becomes 1
  // byte.
  QueryDeviceInfoU32(deviceHandle, CL_DEVICE_MEM_BASE_ADDR_ALIGN, baseAlignment);
  t.addressAlignment = baseAlignment / 8 ? baseAlignment / 8 : 1;
  if (depth > 0) {
    t.image = AllocateDeviceImage3D(device, width, height, depth, format);
    if (!t.image) return false;
    // This copy takes no pitch, so volume data must be tightly packed in the source buffer.
    // Success means only that the copy was queued; it may still be running when the function
    // returns.
    cl_command_queue queue = static_cast<cl_command_queue>(device->Queue()->NativeHandle());
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {width, height, depth};
    return clEnqueueCopyBufferToImage(queue, reinterpret_cast<cl_mem>(const_cast<void*>(source)),
                                      static_cast<cl_mem>(t.image->native), 0, origin, region, 0, nullptr,
                                      nullptr) == CL_SUCCESS;
  }
  const u32 h = height > 0 ? height : 1;
  t.image = AllocateDeviceImage2D(device, width, h, format);
  if (!t.image) return false;
  return GBR::CopyBufferToImage(device, source, 0, pitch, format, t.image.get(), i32(width), i32(h), false, false) >= 0;
}

bool CreateMetalImage(GBR::Texture& t, const GBR::DeviceRef& device, const void* source, i32 pitch, u32 width,
                      u32 height, u32 depth, MvPixelFormat format) {
  // Only the two-dimensional image is allocated with the raised height, so a volume needs a real
  // one. The copy gets a depth of 1 when there is no volume.
  const u32 h = height > 0 ? height : 1;
  t.image = depth > 0 ? AllocateDeviceImage3D(device, width, height, depth, format)
                      : AllocateDeviceImage2D(device, width, h, format);
  if (!t.image) return false;
  return GBR::CopyBufferToImage(device, source, 0, pitch, format, t, i32(width), i32(h), depth > 0 ? i32(depth) : 1) >=
         0;
}

}  // namespace

std::shared_ptr<GBR::Image> AllocateDeviceImage2D(const GBR::DeviceRef& device, u32 width, u32 height,
                                                  MvPixelFormat format) {
  std::shared_ptr<GBR::MemoryManager> memory = device ? device->Memory() : nullptr;
  if (!memory) return nullptr;
  GBR::Image* image = memory->AllocateImage2D(width, height, format, 0, 0);
  if (!image) return nullptr;
  // The image goes back to the manager that made it, not to delete. The deleter holds a reference
  // to that manager, which keeps it alive until the last user of the image is gone.
  return std::shared_ptr<GBR::Image>(image, [memory](GBR::Image* i) { memory->FreeImage(i, GBR::TokenRef()); });
}

std::shared_ptr<GBR::Image> AllocateDeviceImage3D(const GBR::DeviceRef& device, u32 width, u32 height, u32 depth,
                                                  MvPixelFormat format) {
  std::shared_ptr<GBR::MemoryManager> memory = device ? device->Memory() : nullptr;
  if (!memory) return nullptr;
  GBR::Image* image = memory->AllocateImage3D(width, height, depth, format, 0);
  if (!image) return nullptr;
  return std::shared_ptr<GBR::Image>(image, [memory](GBR::Image* i) { memory->FreeImage(i, GBR::TokenRef()); });
}

// Leaves the output untouched on failure, so callers can set a fallback beforehand.
bool QueryDeviceInfoU32(void* openCLDevice, u32 parameter, u32& out) {
  cl_uint value = 0;
  if (clGetDeviceInfo(static_cast<cl_device_id>(openCLDevice), parameter, sizeof value, &value, nullptr) != CL_SUCCESS)
    return false;
  out = value;
  return true;
}

// The module and reference names, both modes and the array flag matter only to CUDA, which in turn
// gets no depth. A false result may leave the texture partly filled.
bool CreateDeviceTexture(GBR::Texture& texture, const GBR::DeviceRef& device, const char* moduleName,
                         const char* textureReferenceName, const void* source, i32 pitch, u32 width, u32 height,
                         u32 depth, i32 addressMode, i32 filterMode, MvPixelFormat format, bool asArray) {
  // A pitch of 0 means tightly packed rows: 32 pixels of three 16-bit channels give 6 * 32 = 192
  // bytes.
  if (pitch == 0) pitch = i32(PixelFormatBytesPerPixel(format) * width);
  // Cleared before the device check, so a failed call does not leave the texture's earlier
  // contents in place.
  texture = GBR::Texture{};
  if (!device) return false;
  void* handle = device->GetDeviceHandle();
  switch (device->Kind()) {
    case GBR::kCUDA:
      return CreateCudaTexture(texture, device, handle, moduleName, textureReferenceName, source, pitch, width, height,
                               addressMode, filterMode, format, asArray);
    case GBR::kOpenCL:
      return CreateOpenCLImage(texture, device, handle, source, pitch, width, height, depth, format);
    case GBR::kMetal:
      return CreateMetalImage(texture, device, source, pitch, width, height, depth, format);
    default:
      return false;
  }
}
