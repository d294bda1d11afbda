// The table: channel lists, variable names, row counts and store sizes,
// the update rules and sampling.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "lookup_support.h"
#include "tinctor/looks/MvShaderParamStorage.h"

using lookup_test::Entry;

namespace {

// Kind numbers of the table of kinds.
constexpr u32 kHLSRange = 0, kLowMidHigh = 1, kHueSat = 2, kRGBCurves = 3, kExposure2 = 7, kContrast = 10,
              kSoftKnee = 11;

// A channel's code is row * 4096 + component, where r or x is 0, g or y is 1, b or z is 2 and a or
// w is 3, so "2a" is 2 * 4096 + 3 = 8195. A row holds 1024 entries of four floats, and entry i of
// a channel sits at code + 4 * i.
struct SChannelCase {
  const char* list;
  u32 kind;
  std::vector<u32> codes;
  u32 maxRow;
};

// The kind fixes how many channels a function keeps: one for kContrast, three for kLowMidHigh,
// four for kRGBCurves. Tokens beyond that are dropped, missing ones become 0, and a token that
// cannot be read becomes 0 instead of failing the call.
TEST(LookupChannels, CodesOfTheList) {
  const SChannelCase cases[] = {
      {"0r,0g,1b", kLowMidHigh, {0, 1, 4098}, 1},
      {"2a", kContrast, {8195}, 2},
      {"w", kContrast, {3}, 0},
      {"7", kContrast, {28672}, 7},
      {"q3", kContrast, {0}, 0},
      {" 3 Z ,\t1y\n", kLowMidHigh, {12290, 4097, 0}, 3},  // trimmed; the missing third is 0
      {",,5B,,", kContrast, {20482}, 5},                     // empty tokens vanish
      {"1r,1g,1b,9a,9a", kRGBCurves, {4096, 4097, 4098, 36867}, 9},  // the fifth is ignored
      {"0x,0Y,0W", kLowMidHigh, {0, 1, 3}, 0},
      {"x5", kContrast, {0}, 0},  // last character a digit, not a number
      {"", kLowMidHigh, {0, 0, 0}, 0},
      {"1048576r", kContrast, {0}, 0},  // a row whose code would not fit 32 bits
      {"1048575a", kContrast, {0xFFFFF003u}, 1048575},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    CMvShaderLookupTable table(0u);
    table.AddFunction(c.kind, c.list, "a,b");
    ASSERT_EQ(table.GetFunctionCount(), 1u);
    const auto* f = table.GetFunction(0);
    ASSERT_EQ(f->GetChannelCount(), c.codes.size());
    for (u32 k = 0; k < c.codes.size(); ++k) EXPECT_EQ(f->GetChannel(k), c.codes[k]) << k;
    EXPECT_EQ(f->GetMaxRow(), c.maxRow);
    // Adding a function only raises the row count. The last case reaches 1048576 rows, which at
    // 16384 bytes a row is 16 GiB, so this test must not call Update, which allocates the store.
    EXPECT_EQ(table.GetRowCount(), c.maxRow + 1);
  }
}

// Commas split, empty names vanish, and spaces stay part of the name, so "x , y," gives "x " and "
// y".
TEST(LookupVariables, NamesAreSplitNotTrimmed) {
  const struct {
    const char* text;
    std::vector<const char*> names;
  } cases[] = {
      {" a,b", {" a", "b"}},
      {",,c", {"c"}},
      {"", {}},
      {"x , y,", {"x ", " y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CMvShaderLookupTable table(0u);
    table.AddFunction(kContrast, "0r", c.text);
    const auto* f = table.GetFunction(0);
    ASSERT_EQ(f->GetVariableCount(), c.names.size());
    for (u32 i = 0; i < c.names.size(); ++i) {
      EXPECT_STREQ(static_cast<const char*>(f->GetVariable(i)->name), c.names[i]);
      // DBL_MAX and "#" are what an added variable holds before its first update.
      EXPECT_EQ(f->GetVariable(i)->value[0], DBL_MAX);
      EXPECT_STREQ(static_cast<const char*>(f->GetVariable(i)->text), "#");
    }
  }
}

// Kinds 0 to 11 are accepted. A refused kind leaves the row count at 0 too, though its list names
// row 5.
TEST(LookupTable, KindsOutsideTheRangeAddNothing) {
  CMvShaderLookupTable table(3);
  table.AddFunction(12, "5r", "a");
  table.AddFunction(0xFFFFFFFFu, "5r", "a");
  EXPECT_EQ(table.GetFunctionCount(), 0u);
  EXPECT_EQ(table.GetRowCount(), 0u);
  for (u32 kind = 0; kind < 12; ++kind) table.AddFunction(kind, "0r", "a");
  EXPECT_EQ(table.GetFunctionCount(), 12u);
}

// The store rounds the row count up to a power of two, so "5r" needs 6 rows and gets 8. Update
// makes it, not the constructor.
TEST(LookupTable, StoreGrowsByPowersOfTwo) {
  const struct {
    const char* list;
    u32 rows, allocated;
  } cases[] = {{"0r", 1, 1}, {"5r", 6, 8}, {"1g", 2, 2}, {"3a", 4, 4}, {"4b", 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    CMvShaderLookupTable proto(0u);
    proto.AddFunction(kSoftKnee, c.list, "g,k");
    CMvShaderLookupTable table(&proto);
    EXPECT_EQ(table.GetRowCount(), c.rows);
    EXPECT_FALSE(table.HasStore());
    CMvScriptParser parser;
    lookup_test::Declare(parser, "g", {1.5});
    lookup_test::Declare(parser, "k", {0.4});
    ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
    EXPECT_EQ(table.GetAllocatedRows(), c.allocated);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.GetRows()) % 16, 0u);
    // Entries no function writes are zero; the function's own are baked.
    const u32 code = table.GetFunction(0)->GetChannel(0);
    // For "5r" the code is 20480, so the function owns floats 20480, 20484 and so on up to 24572.
    // A nonzero float elsewhere counts as stray, the padding rows 6 and 7 included.
    u32 stray = 0;
    for (u32 i = 0; i < c.allocated * 4096; ++i)
      if ((i < code || i > code + 4092 || (i - code) % 4) && table.GetRows()[i] != 0.0f) ++stray;
    EXPECT_EQ(stray, 0u);
    EXPECT_GT(Entry(table, code, 1023), 0.9f);
  }
}

// A function with too few variables does not fail the update: the store is still made and the row
// stays zero.
TEST(LookupTable, TooFewVariablesBakeNothing) {
  const struct {
    u32 kind;
    const char* list;
    const char* variables;
  } cases[] = {{kHLSRange, "0r,0g,0b", "a,b,c"}, {kContrast, "0r", "a"}, {kSoftKnee, "0r", "a"},
               {kExposure2, "0r,0g", "a,b,c,d,e,f,g,h,i,j,k"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CMvShaderLookupTable table(0u);
    table.AddFunction(c.kind, c.list, c.variables);
    CMvScriptParser parser;
    lookup_test::Declare(parser, "a", {1, 1, 1, 1});
    ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
    for (u32 i = 0; i < 4096; ++i) ASSERT_EQ(table.GetRows()[i], 0.0f) << i;
  }
}

TEST(LookupTable, LowMidHighSumsToOne) {
  CMvShaderLookupTable table(0u);
  table.AddFunction(kLowMidHigh, "0r,0g,0b", "lo,hi");
  CMvScriptParser parser;
  lookup_test::Declare(parser, "lo", {0.25});
  lookup_test::Declare(parser, "hi", {0.75});
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
  const float* e = table.GetRows();
  EXPECT_EQ(e[0], 1.0f);
  EXPECT_EQ(e[1], 0.0f);
  EXPECT_EQ(e[2], 0.0f);
  EXPECT_EQ(e[4092], 0.0f);
  EXPECT_EQ(e[4093], 0.0f);
  EXPECT_EQ(e[4094], 1.0f);
  // The sum is compared exactly, so the three weights must add up to 1 at each entry with no
  // rounding error left over.
  for (u32 i = 0; i < 1024; ++i) ASSERT_EQ(e[i * 4] + e[i * 4 + 1] + e[i * 4 + 2], 1.0f) << i;
}

// x is clamped to 0..1 and NaN reads entry 0. The position is x * 1023, so 0.5 lands at 511.5,
// halfway between entries 511 and 512.
TEST(LookupTable, SampleRow) {
  CMvShaderLookupTable table(0u);
  table.AddFunction(kLowMidHigh, "0r,0g,0b", "lo,hi");
  table.AddFunction(kRGBCurves, "1r,1g,1b,1a", "");
  CMvScriptParser parser;
  lookup_test::Declare(parser, "lo", {0.25});
  lookup_test::Declare(parser, "hi", {0.75});
  ASSERT_TRUE(table.Update(&parser, nullptr, "T"));
  ASSERT_EQ(table.GetAllocatedRows(), 2u);
  const float* e = table.GetRows();
  const struct {
    u32 row;
    float x;
    u32 entry;  // the entry expected, or 0xFFFF for an interpolation at 511.5
  } cases[] = {{0, 1.0f, 1023}, {0, -3.0f, 0}, {0, std::nanf(""), 0}, {0, 7.0f, 1023}, {1, 0.0f, 0}, {1, 1.0f, 1023},
               {1, 0.5f, 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    float out[4];
    table.SampleRow(c.row, c.x, out);
    for (u32 k = 0; k < 4; ++k) {
      const float* r = e + c.row * 4096 + k;
      // Expected values come from the store itself, so the sampling is under test here and not the
      // curves. The comparison is exact, so SampleRow's blend must round the same way as this
      // form.
      const float want = c.entry == 0xFFFF ? r[511 * 4] + (r[512 * 4] - r[511 * 4]) * 0.5f : r[c.entry * 4];
      EXPECT_EQ(out[k], want) << k;
    }
  }
  float untouched[4] = {9, 9, 9, 9};
  // Row 2 is past the two allocated rows, so the output is left as it was.
  table.SampleRow(2, 0.5f, untouched);
  for (float v : untouched) EXPECT_EQ(v, 9.0f);
}

TEST(LookupTable, InstancesCloneThePrototype) {
  CMvShaderLookupTable proto(5);
  proto.AddFunction(kHueSat, "3g", " a,b");
  CMvShaderLookupTable table(&proto);
  EXPECT_EQ(table.GetTextureUnit(), 5u);
  EXPECT_EQ(table.GetRowCount(), 4u);
  ASSERT_EQ(table.GetFunctionCount(), 1u);
  const auto* f = table.GetFunction(0);
  EXPECT_NE(f, proto.GetFunction(0));
  EXPECT_EQ(f->GetChannel(0), 3u * 4096 + 1);
  ASSERT_EQ(f->GetVariableCount(), 2u);
  EXPECT_STREQ(static_cast<const char*>(f->GetVariable(0)->name), " a");
  EXPECT_STREQ(static_cast<const char*>(f->GetVariable(0)->text), "");  // clones keep no texts
  EXPECT_EQ(table.GetTexture(), CMvShaderLookupTable::kNoTexture);
  EXPECT_FALSE(table.HasStore());
}

// Never uploaded (CPU rendering): every update re-bakes.
TEST(LookupTable, UnuploadedTableRebakesEveryUpdate) {
  CMvShaderLookupTable table(0u);
  table.AddFunction(kHueSat, "0r", "T");
  CMvScriptParser parser;
  Tinctor::CMvShaderParamStorage params;
  ASSERT_TRUE(table.Update(&parser, &params, "T"));
  EXPECT_EQ(table.GetRows()[0], 0.5f);
  // The new value must show up although the table already has a store; 0.25 in place of 0.5 proves
  // that the bake ran again.
  params.SetParameter("TMax", CMvString("4"), CMvString(""));
  ASSERT_TRUE(table.Update(&parser, &params, "T"));
  EXPECT_EQ(table.GetRows()[0], 0.25f);
}

}  // namespace
