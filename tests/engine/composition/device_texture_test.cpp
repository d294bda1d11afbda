// Device textures: the pixel-format decoders, the calls made on a recording
// CUDA driver and a fake Metal device, and real images on OpenCL (PoCL).
#define CL_TARGET_OPENCL_VERSION 200
#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/composition/MvDeviceTextures.h"
#include "tinctor/composition/testing/CudaDriverTesting.h"

using zelmediatypes::Encode;
using zelmediatypes::PixelFormatFields;

namespace {

// Builds a format word from plain fields, so the tables below can state fields instead of bit
// positions. With the defaults a row is an integer format with flagA clear and codeB 0. The filled
// low word gives a decoder that did read it noise instead of zeros.
MvPixelFormat Format(u32 family, u32 depthCode, u32 layout, u32 subCode, bool isFloat = false, bool flagA = false,
                     u32 codeB = 0) {
  PixelFormatFields f;
  f.family = family;
  f.depthCode = depthCode;
  f.layout = layout;
  f.subCode = subCode;
  f.isFloat = isFloat;
  f.flagA = flagA;
  f.codeB = codeB;
  return Encode(f, 0xDEADBEEF);  // the low word is not read
}

TEST(PixelFormatDecoders, Table) {
  struct Case {
    const char* name;
    MvPixelFormat f;
    u32 bits, bytes, arrayFormat, textureFormat, channels;
  };
  // Bytes per pixel follow the bits of all channels: 3 x 10 bits packed is 30 bits and takes 4
  // bytes, sub-code 2 stores 4 x 10 = 40 bits in 5, and 3 x 24 = 72 bits take 9. The array and
  // texture formats differ only in the half row, where the array is described as half and the
  // reference as float. An unsupported family or depth code gives 0 bits and 0 bytes.
  const Case cases[] = {
      {"8-bit packed three channels", Format(1, 0, 0, 0), 8, 3, 0x01, 0x01, 4},
      {"8-bit four channels", Format(1, 0, 0, 1), 8, 4, 0x01, 0x01, 4},
      {"10-bit packed", Format(1, 1, 0, 0), 10, 4, 0x20, 0x20, 4},
      {"10-bit four channels", Format(1, 1, 0, 2), 10, 5, 0x20, 0x20, 4},
      {"10-bit two channels", Format(1, 1, 1, 0), 10, 0, 0x20, 0x20, 1},
      {"16-bit two channels", Format(1, 2, 1, 0), 16, 4, 0x20, 0x20, 1},
      {"16-bit int four channels", Format(1, 3, 0, 1), 16, 8, 0x02, 0x02, 4},
      {"half four channels", Format(1, 3, 0, 1, true), 16, 8, 0x10, 0x20, 4},
      {"24-bit packed", Format(1, 4, 0, 0), 24, 9, 0x20, 0x20, 4},
      {"32-bit int four channels", Format(1, 5, 0, 1), 32, 16, 0x03, 0x03, 4},
      {"float four channels", Format(1, 5, 0, 1, true), 32, 16, 0x20, 0x20, 4},
      {"depth code 6", Format(1, 6, 0, 1), 0, 0, 0x20, 0x20, 4},
      {"layout 2", Format(1, 0, 2, 0), 8, 0, 0x01, 0x01, 1},
      {"family 0", Format(0, 0, 0, 1), 0, 0, 0x01, 0x01, 4},
      {"family 2", Format(2, 3, 0, 1), 0, 0, 0x02, 0x02, 4},
  };
  for (const Case& c : cases) {
    // The rows share one set of checks, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelFormatBitsPerChannel(c.f), c.bits);
    EXPECT_EQ(PixelFormatBytesPerPixel(c.f), c.bytes);
    EXPECT_EQ(PixelFormatCudaArrayFormat(c.f), c.arrayFormat);
    EXPECT_EQ(PixelFormatCudaTextureFormat(c.f), c.textureFormat);
    EXPECT_EQ(PixelFormatChannelCount(c.f), c.channels);
  }
}

TEST(PixelFormatDecoders, FieldsAndPredicates) {
  // Depth code, sub-code and code B hold the different values 3, 5 and 7, so a decoder that read a
  // neighbour's bits would fail.
  const MvPixelFormat f = Format(1, 3, 0, 5, true, true, 7);
  EXPECT_EQ(PixelFormatFamily(f), 1u);
  EXPECT_EQ(PixelFormatDepthCode(f), 3u);
  EXPECT_EQ(PixelFormatFloatFlag(f), 1u);
  EXPECT_EQ(PixelFormatSubCode(f), 5u);
  EXPECT_EQ(PixelFormatLayout(f), 0u);
  EXPECT_EQ(PixelFormatCodeB(f), 7u);
  EXPECT_EQ(PixelFormatFlagA(f), 1u);
  struct Case {
    MvPixelFormat f;
    bool family1, two, four, three, range;
  };
  // The channel predicates need family 1: layout 1 counts as two channels there but not in family
  // 0. The range predicate is tried at its upper edge with layout 3 and flagA set: codeB 9 and 12
  // are accepted and 13 is refused. Code 10 is refused when flagA is clear.
  const Case cases[] = {
      {Format(1, 0, 0, 0), true, false, false, true, false},
      {Format(1, 0, 0, 3), true, false, true, false, false},
      {Format(1, 0, 1, 0), true, true, false, false, false},
      {Format(0, 0, 1, 0), false, false, false, false, false},
      {Format(0, 0, 3, 0, false, true, 9), false, false, false, false, true},
      {Format(0, 0, 3, 0, false, true, 12), false, false, false, false, true},
      {Format(0, 0, 3, 0, false, true, 13), false, false, false, false, false},
      {Format(0, 0, 3, 0, false, false, 10), false, false, false, false, false},
      {Format(0, 0, 2, 0, true, true, 10), false, false, false, false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(PixelFormatIsFamily1(c.f), c.family1) << i;
    EXPECT_EQ(PixelFormatIsTwoChannel(c.f), c.two) << i;
    EXPECT_EQ(PixelFormatIsFourChannel(c.f), c.four) << i;
    EXPECT_EQ(PixelFormatIsThreeChannelPacked(c.f), c.three) << i;
    EXPECT_EQ(PixelFormatIsRangeFormat(c.f), c.range) << i;
  }
}

// A device of any kind that records what its memory manager is asked.
class FakeDevice : public GBR::Device {
 public:
  // Hands out image records without touching a driver: native stays null, so only the sizes, the
  // format and the ownership of an image can be tested through it.
  class FakeMemory : public GBR::MemoryManager {
   public:
    // Not owned. The device writes to the same vector, and in the CUDA tests the fake driver does
    // too, so one list shows the order of calls across all of them.
    std::vector<std::string>* log;
    // False makes both image allocations answer null, after the request has been logged.
    bool give = true;
    u64 Allocate(u64, u32) override { return 0; }
    GBR::Image* AllocateImage2D(u32 w, u32 h, zelmediatypes::PixelFormat f, u32 a, u32 b) override {
      // The last two arguments are written without a gap, so two zeros read "00". A format that
      // differs from the expected one adds a suffix, which breaks the exact comparison in the
      // test.
      log->push_back("image2d " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(a) +
                     std::to_string(b) + (f == format ? "" : " other format"));
      return give ? new GBR::Image{nullptr, w, h, 0, f, 4} : nullptr;
    }
    GBR::Image* AllocateImage3D(u32 w, u32 h, u32 d, zelmediatypes::PixelFormat f, u32 a) override {
      log->push_back("image3d " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(d) + " " +
                     std::to_string(a) + (f == format ? "" : " other format"));
      return give ? new GBR::Image{nullptr, w, h, d, f, 4} : nullptr;
    }
    void Free(u64, const GBR::TokenRef&) override {}
    void FreeImage(GBR::Image* image, const GBR::TokenRef& token) override {
      log->push_back(std::string("free image") + (token ? " with token" : ""));
      // Ends the image that AllocateImage2D or AllocateImage3D made with new, so whoever holds the
      // image must give it back here and not delete it.
      delete image;
    }
    i32 LastResult() const override { return 0; }
    // The format an image request should carry. A test sets it before creating the texture, or the
    // log entry gets the suffix.
    zelmediatypes::PixelFormat format{};
  };

  // The kind is a free number, so one class can pose as a CUDA device, a Metal device or a kind
  // that the texture code does not know.
  FakeDevice(u32 kind, std::vector<std::string>* log) : kind_(kind), log_(log) {
    memory_ = std::make_shared<FakeMemory>();
    memory_->log = log;
  }
  u32 Index() const override { return 0; }
  u32 Kind() const override { return kind_; }
  u32 Type() const override { return 0; }
  u64 Identity() const override { return 1; }
  std::shared_ptr<GBR::CommandQueue> Queue() override { return nullptr; }
  std::shared_ptr<GBR::MemoryManager> Memory() override { return memory_; }
  std::shared_ptr<GBR::HostAllocator> HostMemory() override { return nullptr; }
  void* FindModule(const char* name) override {
    // Logged before the answer, which makes the module look-up entry 0 of a CUDA log even when it
    // fails.
    log_->push_back(std::string("module ") + name);
    // The address is only a marker; it shows in the log in decimal, as 20480.
    return haveModule ? reinterpret_cast<void*>(0x5000) : nullptr;
  }
  void* FindKernel(void*, const char*) override { return nullptr; }
  // The handle 3 comes back as the last number of the "attribute 14 3" entry, which shows that the
  // device's own handle reached the query.
  void* GetDeviceHandle() override { return reinterpret_cast<void*>(3); }

  bool haveModule = true;
  std::shared_ptr<FakeMemory> memory_;

 private:
  u32 kind_;
  std::vector<std::string>* log_;
};

// The recording CUDA driver: every call lands in the log; a null texture
// reference fails as the driver would.
std::vector<std::string>* g_cudaLog = nullptr;
// The index counts entries of the shared log, so the module look-up takes index 0 and the first
// driver call index 1.
i32 g_failAt = -1;  // index of the call that fails, -1 none
// A marker address that is passed around and compared but not dereferenced by the fake driver.
void* const kTexRef = reinterpret_cast<void*>(0x7000);

// Logs the call first and then decides its result, so a failing call is itself the last entry.
// With g_failAt at 2, the third entry returns 1. A null reference returns 400 at any index.
i32 Record(const std::string& call, void* ref) {
  g_cudaLog->push_back(call);
  if (i32(g_cudaLog->size()) - 1 == g_failAt) return 1;
  return ref ? 0 : 400;
}
// Gives the address in decimal: 0x9000 becomes "36864", the form in which the expected logs hold
// it.
std::string Hex(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// The lambdas fill the members by position, so their order must follow SMvFakeCudaDriver. They
// capture nothing and reach the log through g_cudaLog, which must therefore be set before any of
// them is called.
const SMvFakeCudaDriver kFakeCuda = {
    [](void** ref, void* module, const char* name) {
      *ref = kTexRef;
      // The reference has already been stored when Record picks the result, so a caller that
      // ignored a failure here would go on with a usable reference.
      return Record("getTexRef " + Hex(module) + " " + name, kTexRef);
    },
    [](void* ref, void* array, u32 flags) {
      return Record("setArray " + Hex(array) + " " + std::to_string(flags), ref);
    },
    [](void* ref, u32 flags) { return Record("setFlags " + std::to_string(flags), ref); },
    [](void* ref, i32 dim, i32 mode) {
      return Record("setAddressMode " + std::to_string(dim) + " " + std::to_string(mode), ref);
    },
    [](void* ref, i32 mode) { return Record("setFilterMode " + std::to_string(mode), ref); },
    [](void* ref, u32 format, i32 channels) {
      return Record("setFormat " + std::to_string(format) + " " + std::to_string(channels), ref);
    },
    [](i32* value, i32 attribute, i32 device) {
      *value = 512;
      // This query has no texture reference. Passing kTexRef keeps Record from answering 400, so
      // that only g_failAt can make it fail.
      return Record("attribute " + std::to_string(attribute) + " " + std::to_string(device), kTexRef);
    },
    [](void* ref, const SMvFakeCudaArrayDescriptor* d, u64 ptr, size_t pitch) {
      // The whole descriptor goes into one entry, so a test can check the size, format and pitch
      // that were worked out from the pixel format.
      return Record("setAddress2D " + std::to_string(d->width) + "x" + std::to_string(d->height) + " " +
                        std::to_string(d->format) + " " + std::to_string(d->channels) + " " + std::to_string(ptr) +
                        " " + std::to_string(pitch),
                    ref);
    },
};

class CudaTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cudaLog = &log_;
    // The failure index is global and would otherwise carry over from a test that set it.
    g_failAt = -1;
    InstallFakeCudaDriver(&kFakeCuda);
  }
  void TearDown() override {
    // The driver goes before the log pointer is cleared, so no recording call can meet a null log.
    InstallFakeCudaDriver(nullptr);
    g_cudaLog = nullptr;
  }
  // Passed to each FakeDevice as well, which puts module look-ups and driver calls in one
  // sequence.
  std::vector<std::string> log_;
};

TEST_F(CudaTexture, PitchedTextureCallsInOrder) {
  auto device = std::make_shared<FakeDevice>(GBR::kCUDA, &log_);
  GBR::Texture t;
  // A starting value unlike the expected 1, so the check below proves that the field was written.
  t.pitchAlignment = 77;
  // Half four channels: a half array descriptor, a float reference format.
  const MvPixelFormat half = Format(1, 3, 0, 1, true);
  // The numbers after the data pointer are pitch 0, width 16, height 0 and depth 0, then address
  // mode 1 and filter mode 2, which return in the log entries.
  ASSERT_TRUE(CreateDeviceTexture(t, device, "mod", "lutTex", reinterpret_cast<void*>(0x9000), 0, 16, 0, 0, 1, 2,
                                  half, false));
  const std::vector<std::string> expected = {
      "module mod",        "getTexRef 20480 lutTex", "setAddressMode 0 1",
      "setAddressMode 1 1", "setAddressMode 2 1",    "setFilterMode 2",
      "setFormat 32 4",    "attribute 14 3",
      // Height 0 is described as 1; pitch 0 is 8 bytes x 16 pixels.
      "setAddress2D 16x1 16 4 36864 128"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(t.cudaTextureReference, kTexRef);
  // The 512 is what the fake driver answers to the attribute query.
  EXPECT_EQ(t.addressAlignment, 512u);
  EXPECT_EQ(t.pitchAlignment, 1u);
  // No flags were asked for, and the log accordingly has no setFlags entry.
  EXPECT_EQ(t.cudaFlags, 0u);
  EXPECT_EQ(t.image, nullptr);
}

// With an array, the data pointer goes to setArray straight after the look-up, then the flags are
// set. The remaining settings follow in the pitched order, but the log ends at the attribute query
// because an array needs no setAddress2D.
TEST_F(CudaTexture, ArrayTextureSetsArrayAndFlagsAndStops) {
  auto device = std::make_shared<FakeDevice>(GBR::kCUDA, &log_);
  GBR::Texture t;
  ASSERT_TRUE(CreateDeviceTexture(t, device, "mod", "cube", reinterpret_cast<void*>(0x9000), 0, 8, 8, 8, 0, 1,
                                  Format(1, 0, 0, 1), true));
  const std::vector<std::string> expected = {"module mod",         "getTexRef 20480 cube", "setArray 36864 1",
                                             "setFlags 2",         "setAddressMode 0 0",   "setAddressMode 1 0",
                                             "setAddressMode 2 0", "setFilterMode 1",      "setFormat 1 4",
                                             "attribute 14 3"};
  EXPECT_EQ(log_, expected);
}

// Breaks one step at a time and checks both the false result and where the log ends. The first
// block covers a missing module, the loop a driver call that fails.
TEST_F(CudaTexture, FailuresReturnFalse) {
  const MvPixelFormat f = Format(1, 0, 0, 1);
  {
    SCOPED_TRACE("module not found");
    auto device = std::make_shared<FakeDevice>(GBR::kCUDA, &log_);
    device->haveModule = false;
    GBR::Texture t;
    EXPECT_FALSE(CreateDeviceTexture(t, device, "missing", "tex", nullptr, 0, 4, 4, 0, 0, 0, f, false));
    // Entry 0 is the module look-up. No getTexRef follows it, since there is no module to search.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[1], "setAddressMode 0 0");  // tried with a null reference
    EXPECT_EQ(t.cudaTextureReference, nullptr);
  }
  // Call indices (the module look-up is 0): with an array 2 sets the array
  // and 3 the flags; without, 2 to 4 set address modes, 5 the filter, 6 the
  // format, 8 the address (7, the alignment query, is not checked).
  struct Failing {
    i32 at;
    bool asArray;
  };
  for (const Failing fc : {Failing{1, false}, Failing{2, true}, Failing{3, true}, Failing{4, false}, Failing{5, false},
                           Failing{6, false}, Failing{8, false}}) {
    const i32 failing = fc.at;
    SCOPED_TRACE(failing);
    // Record compares the failure index with the log's length, so each case must start with an
    // empty log.
    log_.clear();
    g_failAt = failing;
    auto device = std::make_shared<FakeDevice>(GBR::kCUDA, &log_);
    GBR::Texture t;
    const bool asArray = fc.asArray;
    EXPECT_FALSE(CreateDeviceTexture(t, device, "mod", "tex", nullptr, 0, 4, 4, 0, 0, 0, f, asArray));
    // A failed look-up leaves a null reference that the next call refuses.
    EXPECT_EQ(i32(log_.size()), failing == 1 ? 3 : failing + 1) << "no call after the failing one";
  }
}

// A Metal device gets an image in place of a texture reference. The creation returns false in each
// row because of the copy, so the rows are judged by the log and by t.image.
TEST(MetalTexture, ImagesOfTheMetalKind) {
  struct Case {
    const char* name;
    u32 height, depth;
    bool give;
    const char* allocation;
  };
  // Depth 0 selects a 2-D image and height 0 is requested as 1, hence "32x1". A depth of 4 selects
  // the 3-D request.
  const Case cases[] = {
      {"2-D", 0, 0, true, "image2d 32x1 00"},
      {"3-D", 4, 4, true, "image3d 32x4x4 0"},
      {"no image", 4, 0, false, "image2d 32x4 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    auto device = std::make_shared<FakeDevice>(GBR::kMetal, &log);
    const MvPixelFormat f = Format(1, 0, 0, 1);
    device->memory_->format = f;
    device->memory_->give = c.give;
    GBR::Texture t;
    // The host library copies only on its OpenCL kind: the copy fails.
    EXPECT_FALSE(CreateDeviceTexture(t, device, "m", "t", reinterpret_cast<void*>(1), 0, 32, c.height, c.depth, 0, 0,
                                     f, false));
    // The allocation must be the first entry, so no module look-up comes before it on this path.
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0], c.allocation);
    // A failed copy leaves the allocated image in the texture; only a failed allocation leaves it
    // null.
    EXPECT_EQ(t.image != nullptr, c.give);
    // Released by hand, so that the free is already in the log when the next check reads it.
    t.image.reset();
    // The image goes back through the memory manager without a token.
    if (c.give) {
      EXPECT_EQ(log.back(), "free image");
    }
  }
  std::vector<std::string> log;
  GBR::Texture t;
  EXPECT_FALSE(CreateDeviceTexture(t, std::make_shared<FakeDevice>(7, &log), "m", "t", nullptr, 0, 4, 4, 0, 0, 0,
                                   Format(1, 0, 0, 1), false));
  // An unknown kind is turned down before the device is asked for anything.
  EXPECT_TRUE(log.empty());
}

// Runs on a real OpenCL device. A skip in SetUp also skips the test body, so the tests may use
// device_ without a null check.
class OpenCLTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = GBR::CreateOpenCLDevice(0);
    if (!device_) GTEST_SKIP() << "no OpenCL driver here";
  }
  // A device buffer holding bytes.
  u64 Upload(const std::vector<uint8_t>& bytes) {
    // The caller owns the handle and gives it back through Memory()->Free.
    const u64 handle = device_->Memory()->Allocate(bytes.size(), 0);
    EXPECT_NE(handle, 0u);
    // The last argument makes the copy blocking, so the caller's bytes are no longer needed once
    // Upload returns.
    EXPECT_GE(device_->Queue()->CopyHostToDevice(bytes.data(), handle, bytes.size(), 0, 1), 0);
    return handle;
  }
  std::vector<uint8_t> ReadBack(const GBR::Image& image) {
    // Four bytes per pixel, so this fits only formats of that size. The 0xAB filling makes bytes
    // that were not read stand out.
    std::vector<uint8_t> out(size_t(image.width) * image.height * (image.depth ? image.depth : 1) * 4, 0xAB);
    const size_t origin[3] = {0, 0, 0};
    // OpenCL wants a region depth of 1 for a 2-D image, while the image record keeps 0.
    const size_t region[3] = {image.width, image.height, image.depth ? image.depth : 1};
    auto queue = static_cast<cl_command_queue>(device_->Queue()->NativeHandle());
    // Zero row and slice pitches mean tightly packed output, the layout of the source bytes. The
    // read blocks, so out is complete on return.
    EXPECT_EQ(clEnqueueReadImage(queue, static_cast<cl_mem>(image.native), CL_TRUE, origin, region, 0, 0, out.data(),
                                 0, nullptr, nullptr),
              CL_SUCCESS);
    return out;
  }
  GBR::DeviceRef device_;
};

TEST_F(OpenCLTexture, ImagesEqualTheirSourceBuffers) {
  struct Case {
    const char* name;
    u32 w, h, d;
  };
  // The sides differ within each case, so swapped dimensions or padded rows would change the bytes
  // read back.
  for (const Case& c : {Case{"2-D", 13, 7, 0}, Case{"3-D", 5, 4, 3}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(size_t(c.w) * c.h * (c.d ? c.d : 1) * 4);
    // The pattern wraps at 256 and, as 7 is odd, repeats only after 256 bytes, so shifted rows do
    // not match by chance.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    const u64 source = Upload(bytes);
    GBR::Texture t;
    // The buffer's handle travels in the data pointer argument. Module and texture names are null
    // here.
    ASSERT_TRUE(CreateDeviceTexture(t, device_, nullptr, nullptr, reinterpret_cast<void*>(source), 0, c.w, c.h, c.d, 0,
                                    0, Format(1, 0, 0, 1), false));
    ASSERT_NE(t.image, nullptr);
    // The record keeps depth 0 for a 2-D image, and ReadBack relies on that.
    EXPECT_EQ(t.image->depth, c.d);
    EXPECT_EQ(ReadBack(*t.image), bytes);
    device_->Memory()->Free(source, nullptr);
  }
}

TEST_F(OpenCLTexture, AlignmentsFollowTheDevice) {
  auto device = static_cast<cl_device_id>(device_->GetDeviceHandle());
  cl_uint pitch = 0, base = 0;
  ASSERT_EQ(clGetDeviceInfo(device, CL_DEVICE_IMAGE_PITCH_ALIGNMENT, sizeof pitch, &pitch, nullptr), CL_SUCCESS);
  ASSERT_EQ(clGetDeviceInfo(device, CL_DEVICE_MEM_BASE_ADDR_ALIGN, sizeof base, &base, nullptr), CL_SUCCESS);
  // A starting value that shows whether the query wrote its result.
  u32 queried = 12345;
  ASSERT_TRUE(QueryDeviceInfoU32(device, CL_DEVICE_MEM_BASE_ADDR_ALIGN, queried));
  EXPECT_EQ(queried, base);

  const std::vector<uint8_t> bytes(8 * 2 * 4, 9);
  const u64 source = Upload(bytes);
  GBR::Texture t;
  ASSERT_TRUE(CreateDeviceTexture(t, device_, nullptr, nullptr, reinterpret_cast<void*>(source), 0, 8, 2, 0, 0, 0,
                                  Format(1, 0, 0, 1), false));
  // An answer of 0 (no pitch requirement) is kept as 1.
  EXPECT_EQ(t.pitchAlignment, pitch ? pitch : 1u);
  EXPECT_GE(t.pitchAlignment, 1u);
  // OpenCL reports this alignment in bits and the texture keeps bytes: 1024 bits become 128. An
  // answer below 8 bits would divide to 0 and is kept as 1.
  EXPECT_EQ(t.addressAlignment, base / 8 ? base / 8 : 1u);
  t.image.reset();
  device_->Memory()->Free(source, nullptr);
}

}  // namespace
