// Imports read a caller's row only as far as its stated length: ceil(width x
// bytes a pixel), rounded up to the kind's unit. Rows sit a stride apart with
// other bytes after each; the last row ends the block, so ASan sees a read
// past it and a plain build sees the pixels change with the bytes after.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fastfb_test_util.h"

namespace {

using Buffer = CMvFastFrameBuffer;

struct SKind {
  i32 kind;
  u32 depth;  // of the foreign samples (0: the buffer's)
  u32 num, den, unit;  // bytes a pixel num / den, rounded up to unit
  u32 bufferDepth;
  bool swapBytes;
};

u64 StatedBytes(const SKind& k, u32 width) {
  const u64 bytes = (u64(width) * k.num + k.den - 1) / k.den;
  return (bytes + k.unit - 1) / k.unit * k.unit;
}

// The 4:2:2 kinds, whose pixel pairs and six-pixel groups an odd width
// leaves part-filled; v210 both in the one-pass form and with a byte swap.
const SKind kKinds[] = {
    {4, 1, 2, 1, 1, 1, false},  {4, 4, 4, 1, 1, 4, false},   {4, 10, 4, 1, 1, 10, true},
    {23, 0, 5, 1, 1, 10, false}, {24, 0, 5, 1, 1, 10, false}, {25, 0, 5, 1, 1, 10, false},
    {26, 0, 5, 2, 5, 10, false}, {27, 0, 8, 3, 8, 10, false}, {27, 0, 8, 3, 8, 10, true},
    {28, 0, 8, 3, 8, 10, false}, {29, 0, 4, 1, 1, 10, false}, {29, 0, 4, 1, 1, 8, true},
};

// Bytes that end where an unreadable page begins, so that a read past them
// faults in every build.
class CGuardedBlock {
 public:
  explicit CGuardedBlock(u64 bytes) {
    const u64 page = u64(sysconf(_SC_PAGESIZE));
    m_mapped = (bytes + page - 1) / page * page + page;
    void* m = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    m_base = static_cast<u8*>(m);
    if (mprotect(m_base + m_mapped - page, page, PROT_NONE) != 0) return;
    m_data = m_base + m_mapped - page - bytes;
  }
  ~CGuardedBlock() {
    if (m_base) munmap(m_base, m_mapped);
  }
  CGuardedBlock(const CGuardedBlock&) = delete;
  CGuardedBlock& operator=(const CGuardedBlock&) = delete;
  u8* Data() const { return m_data; }

 private:
  u8* m_base = nullptr;
  u8* m_data = nullptr;
  u64 m_mapped = 0;
};

// The plane after importing rows whose bytes past the stated length are
// filled with tail.
std::vector<u8> Imported(const SKind& k, u32 width, u32 height, u8 tail, bool rowTable) {
  const u64 stated = StatedBytes(k, width), stride = stated + 24;
  const u64 size = stride * (height - 1) + stated;
  CGuardedBlock guarded(size);
  if (!guarded.Data()) return {};
  u8* block = guarded.Data();
  std::memset(block, tail, size);
  std::mt19937 random(width * 131 + u32(k.kind));
  for (u32 y = 0; y < height; ++y)
    for (u64 i = 0; i < stated; ++i) block[y * stride + i] = u8(random());
  std::vector<const u8*> table(height);
  for (u32 y = 0; y < height; ++y) table[y] = block + y * stride;
  Buffer b(width, height, false, k.bufferDepth, 4, 1, false, false);
  if (!b.Allocate()) return {};
  std::memset(b.GetPlaneData(0), 0x5A, b.GetPlaneBytes());
  Buffer::SForeignImage f;
  f.kind = k.kind;
  f.depth = k.depth;
  f.swapBytes = k.swapBytes;
  if (rowTable) {
    f.rowTable = table.data();
  } else {
    f.rows = block;
    f.stride = u32(stride);
  }
  if (!b.ImportFromMemory(f)) return {};
  return std::vector<u8>(b.GetPlaneData(0), b.GetPlaneData(0) + b.GetPlaneBytes());
}

TEST(ForeignRowLength, NoImportReadsPastTheStatedRow) {
  for (const SKind& k : kKinds)
    for (u32 width = 1; width <= 15; ++width)
      for (bool table : {false, true}) {
        const std::string what = "kind " + std::to_string(k.kind) + " depth " + std::to_string(k.bufferDepth) +
                                 (k.swapBytes ? " swapped" : "") + " width " + std::to_string(width) +
                                 (table ? " row table" : "");
        const std::vector<u8> zeros = Imported(k, width, 3, 0x00, table), ones = Imported(k, width, 3, 0xFF, table);
        ASSERT_FALSE(zeros.empty()) << what;
        size_t at = 0;
        while (at < zeros.size() && zeros[at] == ones[at]) ++at;
        EXPECT_EQ(at, zeros.size()) << what << ": byte " << at << " follows the bytes after the row";
      }
}

}  // namespace

namespace {

// The samples an odd row does not hold come from the pixels before: Cr from
// the last even pixel, neutral chroma in a one-pixel row.
TEST(ForeignRowLength, TheLastPixelOfAnOddRowTakesItsNeighboursChroma) {
  const u8 three[6] = {10, 20, 11, 30, 12, 21};  // Y0 Cb0 Y1 Cr0 Y2 Cb2
  Buffer b(3, 1, false, 1, 4, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 4;
  f.depth = 1;
  f.rows = three;
  f.stride = 6;
  ASSERT_TRUE(b.ImportFromMemory(f));
  const u8 want[12] = {10, 20, 30, 255, 11, 0, 0, 255, 12, 21, 30, 255};
  EXPECT_EQ(0, std::memcmp(b.GetPlaneData(0), want, 12));
  Buffer one(1, 1, false, 1, 4, 1, false, false);
  ASSERT_TRUE(one.Allocate());
  f.stride = 2;
  ASSERT_TRUE(one.ImportFromMemory(f));
  const u8 wantOne[4] = {10, 20, 128, 255};
  EXPECT_EQ(0, std::memcmp(one.GetPlaneData(0), wantOne, 4));
}

}  // namespace
