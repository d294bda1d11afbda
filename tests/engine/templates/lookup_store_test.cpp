// A store that cannot be allocated: this program links its own allocation,
// which fails on demand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "lookup_support.h"

namespace {
bool g_failAllocations = false;
}

u8* MvAllocateLookupStore(size_t bytes) {
  return g_failAllocations ? nullptr : static_cast<u8*>(std::calloc(bytes, 1));
}
void MvFreeLookupStore(u8* block) { std::free(block); }

namespace {

TEST(LookupStore, FailedAllocationKeepsNoStore) {
  CMvShaderLookupTable proto(0u);
  proto.AddFunction(1, "2r,2g,2b", "lo,hi");
  CMvShaderLookupTable table(&proto);
  CMvScriptParser parser;
  lookup_test::Declare(parser, "lo", {0.25});
  lookup_test::Declare(parser, "hi", {0.75});
  g_failAllocations = true;
  EXPECT_FALSE(table.Update(&parser, nullptr, "T"));
  EXPECT_FALSE(table.HasStore());
  EXPECT_EQ(table.GetRows(), nullptr);
  EXPECT_EQ(table.GetAllocatedRows(), 0u);
  EXPECT_EQ(table.GetUploadedRows(), 0u);
  EXPECT_FALSE(table.IsUploaded());
  float out[4] = {7, 7, 7, 7};
  table.SampleRow(0, 0.5f, out);
  EXPECT_EQ(out[0], 7.0f);
  table.UploadTexture();  // no store: returns before any OpenGL call (no context here)
  EXPECT_EQ(table.GetTexture(), CMvShaderLookupTable::kNoTexture);

  // The next update tries again.
  g_failAllocations = false;
  EXPECT_TRUE(table.Update(&parser, nullptr, "T"));
  EXPECT_EQ(table.GetAllocatedRows(), 4u);
  EXPECT_EQ(table.GetRows()[2 * 4096], 1.0f);
}

}  // namespace
