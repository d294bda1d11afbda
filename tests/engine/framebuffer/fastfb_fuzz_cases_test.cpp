// Cases the import and export fuzz target found, each at the exact size a
// caller may give, so ASan sees a read or write past it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fastfb_test_util.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace {

// Export of a buffer whose row fills its stride into caller rows longer than
// that: the rows' extra bytes belong to the caller.
struct SLongStrideCase {
  const char* name;
  u32 width, height;
  bool planar;
  u32 depth, layout, order;
  i32 kind;
  u32 stride;
  bool bottomUp;
};

class ExportIntoLongerRows : public testing::TestWithParam<SLongStrideCase> {};

TEST_P(ExportIntoLongerRows, WritesTheRowsOnlyAndReadsNoFurtherThanThePlane) {
  const SLongStrideCase& c = GetParam();
  CMvFastFrameBuffer b;
  ASSERT_TRUE(b.Describe(c.width, c.height, c.planar, c.depth, c.layout, c.order, false, false));
  ASSERT_TRUE(b.Allocate());
  const u32 rowBytes = b.GetRowBytes();
  ASSERT_EQ(rowBytes, b.GetLineStride());  // the plane ends with the last row's pixels
  for (u32 y = 0; y < c.height; ++y)
    for (u32 i = 0; i < rowBytes; ++i) fastfb_test::Row(b, 0, y)[i] = u8(y * 31 + i * 7 + 1);
  const u64 total = u64(c.stride) * c.height;
  std::unique_ptr<u8[]> out(new u8[total]);
  std::memset(out.get(), 0xA5, total);
  CMvFastFrameBuffer::SForeignExport e;
  e.kind = c.kind;
  e.rows = out.get();
  e.stride = i32(c.stride);
  e.bottomUp = c.bottomUp;
  ASSERT_TRUE(b.ExportToMemory(e));
  for (u32 y = 0; y < c.height; ++y) {
    const u8* row = out.get() + u64(c.bottomUp ? c.height - 1 - y : y) * c.stride;
    EXPECT_EQ(0, std::memcmp(row, fastfb_test::Row(b, 0, y), rowBytes)) << "row " << y;
    for (u32 i = rowBytes; i < c.stride; ++i) {
      EXPECT_EQ(0xA5, row[i]) << "row " << y << " byte " << i;
      if (row[i] != 0xA5) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FastFbFuzzCases, ExportIntoLongerRows,
    testing::Values(
        // The fuzzer's input: 16-bit RGBA, one row, 40 bytes more a row.
        SLongStrideCase{"Rgba16OneRow", 8, 1, false, 4, 3, 1, 0, 104, false},
        SLongStrideCase{"Rgba8ThreeRowsBottomUp", 16, 3, false, 1, 1, 1, 0, 100, true},
        SLongStrideCase{"Rgba8FourSamplesAtItsDepth", 16, 2, false, 1, 1, 1, 2, 96, false},
        SLongStrideCase{"OnePlane8", 64, 2, true, 1, 17, 33, 0, 70, false},
        SLongStrideCase{"Rgba16WholeBlockMore", 8, 2, false, 4, 1, 1, 0, 128, false}),
    [](const testing::TestParamInfo<SLongStrideCase>& info) { return std::string(info.param.name); });

}  // namespace
