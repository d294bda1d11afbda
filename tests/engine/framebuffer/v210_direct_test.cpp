// The one-pass v210 import against the general row steps. The general steps
// run when the words come byte-swapped with the swap asked for, which gives
// the same pixels; each buffer's padding starts with the same bytes, so any
// write past a row's pixels shows too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/kernels/cpu_features.h"

namespace {

using Buffer = CMvFastFrameBuffer;

// Clears kernel features while in scope.
class CWithout {
 public:
  explicit CWithout(const std::vector<Tinctor::CpuFeature>& features)
      : m_set(CMvCPUInfo::GetInstance().effectiveFeatures[0]) {
    std::memcpy(m_saved, m_set, sizeof m_saved);
    for (auto f : features) m_set[f] = 0;
  }
  ~CWithout() { std::memcpy(m_set, m_saved, sizeof m_saved); }

 private:
  u8* m_set;
  u8 m_saved[Tinctor::kCpuFeatureCount];
};

// Rows of random words, the top two bits of each word included, stride
// apart; the last row ends at the row length a caller gives (8 / 3 bytes a
// pixel, rounded up to 8), so a read past it is a read past the block.
u32 RowBytes(u32 width) { return u32(((u64(width) * 8 + 2) / 3 + 7) / 8 * 8); }

std::vector<u8> Words(u32 width, u32 height, u32 stride, u32 seed) {
  const u64 rowBytes = RowBytes(width);
  std::vector<u8> v(u64(stride) * (height - 1) + rowBytes);
  std::mt19937 random(seed);
  for (auto& b : v) b = u8(random());
  return v;
}

std::vector<u8> Swapped(const std::vector<u8>& v) {
  std::vector<u8> s(v);
  for (size_t i = 0; i + 4 <= s.size(); i += 4) std::swap(s[i], s[i + 3]), std::swap(s[i + 1], s[i + 2]);
  return s;
}

bool Fresh(Buffer& b) {
  if (!b.Allocate()) return false;
  std::memset(b.GetPlaneData(0), 0xA5, b.GetPlaneBytes());
  return true;
}

// Imports the words both ways and compares the whole planes.
void ExpectSame(u32 width, u32 height, u32 firstRow, u32 lastRow, bool rowTable) {
  const u32 stride = RowBytes(width) + 20;  // rows need not be aligned
  const std::vector<u8> plain = Words(width, height, stride, width * 31 + height), swapped = Swapped(plain);
  Buffer direct(width, height, false, 10, 4, 1, false, false), general(width, height, false, 10, 4, 1, false, false);
  ASSERT_TRUE(Fresh(direct) && Fresh(general));
  std::vector<const u8*> table(height), swappedTable(height);
  for (u32 y = 0; y < height; ++y) table[y] = plain.data() + u64(y) * stride, swappedTable[y] = swapped.data() + u64(y) * stride;
  Buffer::SForeignImage f;
  f.kind = 27;
  f.firstRow = firstRow;
  f.lastRow = lastRow;
  f.rows = plain.data();
  f.stride = stride;
  if (rowTable) f.rowTable = table.data();
  ASSERT_TRUE(direct.ImportFromMemory(f));
  f.rows = swapped.data();
  if (rowTable) f.rowTable = swappedTable.data();
  f.swapBytes = 1;
  ASSERT_TRUE(general.ImportFromMemory(f));
  ASSERT_EQ(0, std::memcmp(direct.GetPlaneData(0), general.GetPlaneData(0), direct.GetPlaneBytes()))
      << width << "x" << height << " rows " << firstRow << ".." << lastRow;
}

struct SProfile {
  const char* name;
  std::vector<Tinctor::CpuFeature> cleared;
};

TEST(ImportV210, OnePassGivesTheGeneralStepsPixels) {
  // Every width up to two groups of six pixels, then around the 48-pixel
  // blocks FFmpeg writes; the AVX and SSSE3 forms, and the general steps
  // alone (no SSSE3) as a check of the check.
  const SProfile profiles[] = {{"all", {}},
                               {"no AVX", {Tinctor::kCpuAVX, Tinctor::kCpuAVX2}},
                               {"no SSSE3", {Tinctor::kCpuAVX, Tinctor::kCpuAVX2, Tinctor::kCpuSSSE3,
                                             Tinctor::kCpuSSE41, Tinctor::kCpuSSE42, Tinctor::kCpuXOP}}};
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.name);
    const CWithout without(p.cleared);
    for (u32 w = 1; w <= 13; ++w) ExpectSame(w, 3, 0, 0xFFFFFFFFu, false);
    for (u32 w : {23u, 47u, 48u, 49u, 52u, 95u, 96u, 101u}) ExpectSame(w, 4, 0, 0xFFFFFFFFu, false);
    ExpectSame(53, 6, 2, 4, false);
    ExpectSame(53, 6, 1, 5, true);
  }
}

// Planes of 16 MiB and more are written with streaming stores.
TEST(ImportV210, LargePlanesGiveTheSamePixels) {
  ExpectSame(2050, 1030, 0, 0xFFFFFFFFu, false);
  const CWithout without({Tinctor::kCpuAVX, Tinctor::kCpuAVX2});
  ExpectSame(2051, 1030, 3, 1027, false);
}

// With 6k + 3 pixels the last pixel is even and its Cr would lie in the word
// after the row's eight bytes: it takes the Cr of the even pixel before.
TEST(ImportV210, TheLastEvenPixelOfAPartGroupTakesTheCrBeforeIt) {
  auto word = [](u32 a, u32 b, u32 c) { return a | b << 10 | c << 20; };
  // Cb0 Y0 Cr0 | Y1 Cb1 Y2 (Cr1 is not in the row)
  const u32 words[2] = {word(101, 102, 103), word(104, 105, 106)};
  for (const SProfile& p : {SProfile{"all", {}}, SProfile{"general steps", {Tinctor::kCpuAVX, Tinctor::kCpuAVX2,
                                                                           Tinctor::kCpuSSSE3, Tinctor::kCpuSSE41,
                                                                           Tinctor::kCpuSSE42, Tinctor::kCpuXOP}}}) {
    SCOPED_TRACE(p.name);
    const CWithout without(p.cleared);
    std::vector<u8> row(sizeof words);
    std::memcpy(row.data(), words, sizeof words);
    Buffer b(3, 1, false, 10, 4, 1, false, false);
    ASSERT_TRUE(Fresh(b));
    Buffer::SForeignImage f;
    f.kind = 27;
    f.rows = row.data();
    f.stride = 8;
    ASSERT_TRUE(b.ImportFromMemory(f));
    const u16 want[12] = {102, 101, 103, 1023, 104, 0, 0, 1023, 106, 105, 103, 1023};
    u16 got[12];
    std::memcpy(got, b.GetPlaneData(0), sizeof got);
    for (u32 i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << i;
  }
}

TEST(ImportV210, ANullRowOfTheTableFails) {
  const u32 w = 12, h = 3;
  const std::vector<u8> plain = Words(w, h, 32, 5);
  std::vector<const u8*> table = {plain.data(), nullptr, plain.data() + 64};
  Buffer b(w, h, false, 10, 4, 1, false, false);
  ASSERT_TRUE(Fresh(b));
  Buffer::SForeignImage f;
  f.kind = 27;
  f.rowTable = table.data();
  EXPECT_FALSE(b.ImportFromMemory(f));
}

}  // namespace
