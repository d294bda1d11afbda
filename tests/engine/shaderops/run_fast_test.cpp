// RunOnFastFrameBuffers: which sources are read as they are, which are
// converted (and where), how the destination is described, and that its
// planes are written where they are.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/foundation/MvString.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/shaderops/shader_executor.h"

namespace {

using namespace Tinctor;

// Packed pixel (x, y), row 0 on top.
u8* Pixel(const CMvFastFrameBuffer& b, u32 x, u32 y) {
  // A bottom-up buffer stores the top row last: y = 0 of 19 rows is stored row 18.
  const u32 row = b.IsBottomUp() ? b.GetHeight() - 1 - y : y;
  return b.GetPlaneData(0) + u64(row) * b.GetLineStride() + u64(x) * b.GetPixelBytes();
}

// Channel c of pixel (x, y) as stored: a value of 0..1 in float, a byte in 8-bit.
float Value(u32 x, u32 y, u32 c) { return float((x * 13 + y * 7 + c * 61) % 251) / 255.0f; }

// Describes, allocates and fills plane 0, or gives null when either of the first two fails.
// Filling goes through Pixel, so both row orders show the same picture.
std::unique_ptr<CMvFastFrameBuffer> Packed(u32 w, u32 h, u32 depth, u32 order, bool bottomUp) {
  auto b = std::make_unique<CMvFastFrameBuffer>();
  if (!b->Describe(w, h, false, depth, 1, order, bottomUp, false) || !b->Allocate()) return nullptr;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x)
      for (u32 c = 0; c < 4; ++c) {
        // Value is n / 255 with n up to 250, so the 8-bit buffer stores n itself: channel 1 of
        // pixel (0, 0) is byte 61.
        if (depth == fastfb::kDepthFloat)
          reinterpret_cast<float*>(Pixel(*b, x, y))[c] = Value(x, y, c);
        else
          Pixel(*b, x, y)[c] = u8(Value(x, y, c) * 255.0f + 0.5f);
      }
  return b;
}

// Counts whole strides, so a comparison also sees the row padding.
std::vector<u8> PlaneBytes(const CMvFastFrameBuffer& b) {
  const u8* p = b.GetPlaneData(0);
  return std::vector<u8>(p, p + u64(b.GetLineStride()) * b.GetHeight());
}

// Runs one pass without blending on a fresh executor. Accepted or refused, the run must leave
// fromFastFrameBuffers at 0 on return.
bool RunTestShader(CMvFastFrameBuffer* dst, CMvFastFrameBuffer* src, const char* name = "TestShader") {
  CMvCPUShaderExecutor ex;
  const CMvString names[1] = {CMvString(name)};
  const bool ok = ex.RunOnFastFrameBuffers(dst, src, names, 1, nullptr, true, 1.0f, nullptr, 0, 0, nullptr, 0);
  EXPECT_EQ(ex.fromFastFrameBuffers, 0);
  return ok;
}

// The destination holds the source's picture as float RGBA, whatever the
// source's depth and channel order.
void ExpectPicture(const CMvFastFrameBuffer& dst, u32 w, u32 h, const u32 lanes[4]) {
  // These assertions return from the helper alone; the calling test goes on.
  ASSERT_EQ(dst.GetDepth(), fastfb::kDepthFloat);
  ASSERT_EQ(dst.GetLayout(), 1u);
  ASSERT_EQ(dst.GetChannelOrder(), 1u);
  // lanes[c] is the stored source channel that must arrive in channel c. The margin 1 / 510 is
  // half an 8-bit step, so a byte that is one off fails.
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x)
      for (u32 c = 0; c < 4; ++c)
        ASSERT_NEAR(reinterpret_cast<const float*>(Pixel(dst, x, y))[c], Value(x, y, lanes[c]), 1.0f / 510)
            << x << "," << y << " channel " << c;
}

struct Case {
  const char* what;
  u32 depth, order;
  bool sourceBottomUp;
  u32 width;
};

TEST(ShaderRunFast, SourcesOfEveryKindReachAFreshDestinationAndStayAsTheyWere) {
  // For a BGRA source, red comes from stored channel 2 and blue from channel 0.
  constexpr u32 kIdentity[4] = {0, 1, 2, 3}, kFromBGRA[4] = {2, 1, 0, 3};
  const Case cases[] = {
      {"float RGBA, read as it is", fastfb::kDepthFloat, 1, false, 33},
      {"float RGBA bottom-up", fastfb::kDepthFloat, 1, true, 17},
      {"float BGRA, converted", fastfb::kDepthFloat, 6, false, 16},
      {"8-bit RGBA, converted from a shared clone", fastfb::kDepth8, 1, false, 10},
      {"8-bit BGRA bottom-up, converted from a copy", fastfb::kDepth8, 6, true, 21},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 h = 19;
    auto src = Packed(k.width, h, k.depth, k.order, k.sourceBottomUp);
    ASSERT_TRUE(src);
    const std::vector<u8> before = PlaneBytes(*src);
    // The destination starts undescribed, so the run has to give it size, form and planes.
    CMvFastFrameBuffer dst;
    ASSERT_TRUE(RunTestShader(&dst, src.get()));
    EXPECT_EQ(dst.GetWidth(), k.width);
    EXPECT_EQ(dst.GetHeight(), h);
    ExpectPicture(dst, k.width, h, k.order == 6 ? kFromBGRA : kIdentity);
    EXPECT_EQ(src->GetDepth(), k.depth);
    EXPECT_EQ(src->GetChannelOrder(), k.order);
    EXPECT_EQ(PlaneBytes(*src), before);
  }
}

TEST(ShaderRunFast, ASourceThatIsTheDestinationIsConvertedInPlace) {
  constexpr u32 kFromBGRA[4] = {2, 1, 0, 3};
  auto b = Packed(20, 12, fastfb::kDepth8, 6, false);
  ASSERT_TRUE(b);
  // The one buffer goes in as 8-bit BGRA and must come out as float RGBA, so the run needs the old
  // pixels while it replaces the form they are stored in.
  ASSERT_TRUE(RunTestShader(b.get(), b.get()));
  ExpectPicture(*b, 20, 12, kFromBGRA);
}

// A destination already of the working form keeps its planes: the run
// writes into them (not into a copy the buffer never sees), and a bottom-up
// one reads upright afterwards.
TEST(ShaderRunFast, AnAllocatedDestinationIsWrittenWhereItsPlanesAre) {
  constexpr u32 kIdentity[4] = {0, 1, 2, 3};
  for (bool bottomUp : {false, true}) {
    // Rows of 256, 512 and 160 bytes of pixels: the last is no multiple of 64.
    for (u32 w : {16u, 32u, 10u}) {
      SCOPED_TRACE(testing::Message() << "bottom-up " << bottomUp << " width " << w);
      auto src = Packed(w, 14, fastfb::kDepthFloat, 1, false);
      auto dst = Packed(w, 14, fastfb::kDepthFloat, 1, bottomUp);
      ASSERT_TRUE(src && dst);
      // Packed gave both buffers the same picture; without the clearing, a run that wrote
      // elsewhere would still pass.
      std::memset(dst->GetPlaneData(0), 0, u64(dst->GetLineStride()) * 14);
      const u8* plane = dst->GetPlaneData(0);
      ASSERT_TRUE(RunTestShader(dst.get(), src.get()));
      // An unchanged address shows that the buffer kept its plane.
      EXPECT_EQ(dst->GetPlaneData(0), plane);
      ExpectPicture(*dst, w, 14, kIdentity);
    }
  }
}

TEST(ShaderRunFast, ADestinationOfAnotherGeometryIsDescribedAfresh) {
  constexpr u32 kIdentity[4] = {0, 1, 2, 3};
  auto src = Packed(24, 9, fastfb::kDepthFloat, 1, false);
  // Size, depth and channel order differ from what the run needs, and the pixels take 960 bytes
  // where the result takes 3456, so the old plane cannot serve.
  auto dst = Packed(8, 30, fastfb::kDepth8, 6, true);
  ASSERT_TRUE(src && dst);
  ASSERT_TRUE(RunTestShader(dst.get(), src.get()));
  EXPECT_EQ(dst->GetWidth(), 24u);
  EXPECT_EQ(dst->GetHeight(), 9u);
  EXPECT_FALSE(dst->IsPlanar());
  ExpectPicture(*dst, 24, 9, kIdentity);
}

TEST(ShaderRunFast, RefusedRunsTouchNeitherBuffer) {
  auto src = Packed(20, 10, fastfb::kDepth8, 6, true);
  auto dst = Packed(20, 10, fastfb::kDepthFloat, 1, true);
  ASSERT_TRUE(src && dst);
  const std::vector<u8> srcBytes = PlaneBytes(*src), dstBytes = PlaneBytes(*dst);
  EXPECT_FALSE(RunTestShader(dst.get(), src.get(), "NoSuchPass"));
  // With src on both sides an accepted run would convert it in place; its unchanged bytes, checked
  // below, show that a refused one does not.
  EXPECT_FALSE(RunTestShader(src.get(), src.get(), "NoSuchPass"));
  EXPECT_FALSE(RunTestShader(nullptr, src.get()));
  EXPECT_FALSE(RunTestShader(dst.get(), nullptr));
  EXPECT_EQ(PlaneBytes(*src), srcBytes);
  EXPECT_EQ(PlaneBytes(*dst), dstBytes);
  EXPECT_EQ(src->GetDepth(), fastfb::kDepth8);
  EXPECT_TRUE(dst->IsBottomUp());
  // A refused run must not describe an unset destination either.
  CMvFastFrameBuffer unset;
  EXPECT_FALSE(RunTestShader(&unset, src.get(), "NoSuchPass"));
  EXPECT_EQ(unset.GetState(), CMvFastFrameBuffer::kUnset);
}

}  // namespace

namespace {

// A float mosaic is read as it is, a 16-bit one converted in a copy; a
// fresh destination becomes a float mosaic of the same pattern that the
// pass fills.
TEST(ShaderRunFast, AMosaicSourceGivesAMosaicDestination) {
  for (u32 depth : {fastfb::kDepthFloat, fastfb::kDepth16}) {
    SCOPED_TRACE(depth);
    CMvFastFrameBuffer src;
    ASSERT_TRUE(src.Describe(18, 12, true, depth, 15, 33, false, false));
    // The pattern has to reach the destination, which is checked for the same 2 below.
    ASSERT_TRUE(src.SetBayerPattern(2));
    ASSERT_TRUE(src.Allocate());
    for (u32 y = 0; y < 12; ++y)
      for (u32 x = 0; x < 18; ++x) {
        u8* row = src.GetPlaneData(0) + u64(y) * src.GetLineStride();
        if (depth == fastfb::kDepthFloat) {
          reinterpret_cast<float*>(row)[x] = 0.25f;
        } else {
          // 0x4000 of 65535 is 0.250004, the level of the float mosaic.
          reinterpret_cast<std::uint16_t*>(row)[x] = 0x4000;
        }
      }
    const std::vector<u8> before = PlaneBytes(src);
    CMvFastFrameBuffer dst;
    ASSERT_TRUE(RunTestShader(&dst, &src, "DeBayerNONE"));
    EXPECT_TRUE(dst.IsPlanar());
    EXPECT_EQ(dst.GetDepth(), fastfb::kDepthFloat);
    EXPECT_EQ(dst.GetLayout(), 15u);
    EXPECT_EQ(dst.GetChannelOrder(), 33u);
    EXPECT_EQ(dst.GetBayerPattern(), 2u);
    // The sum asks for some positive output; it does not check single pixels.
    float sum = 0;
    for (u32 y = 0; y < 12; ++y)
      for (u32 x = 0; x < 18; ++x)
        sum += reinterpret_cast<const float*>(dst.GetPlaneData(0) + u64(y) * dst.GetLineStride())[x];
    EXPECT_GT(sum, 0.0f);
    EXPECT_EQ(src.GetDepth(), depth);
    EXPECT_EQ(PlaneBytes(src), before);
  }
}

}  // namespace
