// Device images and CUDA texture references made from device buffers on a
// GPU of the host GPU library, and the decoders of the host pixel-format code
// that tell them how wide a pixel is.
#pragma once

#include <memory>

#include "gbr/GpuBedrock.h"
#include "tinctor/foundation/MvTypes.h"
#include "zelmediatypes/PixelFormat.h"

using MvPixelFormat = zelmediatypes::PixelFormat;

// Fields of the high word; the decoders below accept family 1 only.
u32 PixelFormatFlagA(MvPixelFormat f);
u32 PixelFormatDepthCode(MvPixelFormat f);
u32 PixelFormatFloatFlag(MvPixelFormat f);
u32 PixelFormatSubCode(MvPixelFormat f);
u32 PixelFormatLayout(MvPixelFormat f);
u32 PixelFormatCodeB(MvPixelFormat f);
u32 PixelFormatFamily(MvPixelFormat f);

u32 PixelFormatBitsPerChannel(MvPixelFormat f);
u32 PixelFormatBytesPerPixel(MvPixelFormat f);
u32 PixelFormatCudaArrayFormat(MvPixelFormat f);
u32 PixelFormatCudaTextureFormat(MvPixelFormat f);
u32 PixelFormatChannelCount(MvPixelFormat f);

bool PixelFormatIsFamily1(MvPixelFormat f);
bool PixelFormatIsTwoChannel(MvPixelFormat f);
bool PixelFormatIsFourChannel(MvPixelFormat f);
bool PixelFormatIsThreeChannelPacked(MvPixelFormat f);
bool PixelFormatIsRangeFormat(MvPixelFormat f);

// Empty when the device's memory manager gives no image; the deleter frees
// the image through that manager, which it keeps alive.
std::shared_ptr<GBR::Image> AllocateDeviceImage2D(const GBR::DeviceRef& device, u32 width, u32 height,
                                                  MvPixelFormat format);
std::shared_ptr<GBR::Image> AllocateDeviceImage3D(const GBR::DeviceRef& device, u32 width, u32 height, u32 depth,
                                                  MvPixelFormat format);

// clGetDeviceInfo with a 4-byte answer; out is left as it was when the
// query fails.
bool QueryDeviceInfoU32(void* openCLDevice, u32 parameter, u32& out);

// source: a device allocation (a CUDA array when asArray); pitch 0 stands for
// tightly packed rows. False for an unknown interface kind or any failure.
bool CreateDeviceTexture(GBR::Texture& texture, const GBR::DeviceRef& device, const char* moduleName,
                         const char* textureReferenceName, const void* source, i32 pitch, u32 width, u32 height,
                         u32 depth, i32 addressMode, i32 filterMode, MvPixelFormat format, bool asArray);
