// Import of the packed 10-bit kinds, the luma-chroma bytes, the chroma
// planes and companded words. Fixtures are composed from the bit rules of
// each kind; FFmpeg makes the chroma planes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/test_folder.h"
#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;
using Pixel = std::array<u16, 4>;

namespace {

u32 Sample10(u32 i, u32 seed) { return ((i + 1) * 2654435761u + seed * 40503u) >> 22; }

// Foreign rows in memory that starts one byte past an allocation and steps
// by an odd stride, so no row is aligned.
struct SRows {
  std::vector<u8> memory;
  u32 stride = 0;
  const u8* First() const { return memory.data() + 1; }
  void Set(const std::vector<std::vector<u8>>& rows) {
    stride = 0;
    for (const auto& r : rows) stride = std::max(stride, u32(r.size()));
    stride |= 1;
    memory.assign(1 + stride * rows.size() + 7, 0xCC);
    for (size_t y = 0; y < rows.size(); ++y) std::memcpy(memory.data() + 1 + y * stride, rows[y].data(), rows[y].size());
  }
};

// One row of a ten-bit kind and the pixels the kind's rules make of it.
struct SComposed {
  std::vector<u8> bytes;
  std::vector<Pixel> pixels;
};

void PushBigEndian40(std::vector<u8>& out, const u32* s) {
  const u64 v = u64(s[0]) << 30 | u64(s[1]) << 20 | u64(s[2]) << 10 | s[3];
  for (int i = 4; i >= 0; --i) out.push_back(u8(v >> (8 * i)));
}

void PushLittleEndian32(std::vector<u8>& out, u32 v) {
  for (u32 i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}

SComposed Compose(i32 kind, u32 width, u32 seed) {
  SComposed c;
  const u32 pairs = (width + 1) / 2;
  std::vector<u32> u;  // the samples in source order
  auto sample = [&](u32 i) { return i < u.size() ? u[i] : 0u; };
  if (kind >= 19 && kind <= 26) {
    // Four samples in five big-endian bytes: one group a pixel (19-22), two
    // groups a pixel pair (23-25) or one a pair (26).
    const u32 groups = kind <= 22 ? width : kind <= 25 ? 2 * pairs : pairs;
    for (u32 i = 0; i < 4 * groups; ++i) u.push_back(Sample10(i, seed));
    for (u32 g = 0; g < groups; ++g) PushBigEndian40(c.bytes, &u[4 * g]);
  } else if (kind == 28) {
    // Three fields a little-endian word, the first at bits 31-22.
    for (u32 i = 0; i < 4 * pairs; ++i) u.push_back(Sample10(i, seed));
    while (u.size() % 3) u.push_back(0);
    for (size_t i = 0; i < u.size(); i += 3) PushLittleEndian32(c.bytes, u[i] << 22 | u[i + 1] << 12 | u[i + 2] << 2);
  } else {  // 29: a word a pixel, fields at bits 31-22, 21-12, 11-2
    for (u32 i = 0; i < 3 * 2 * pairs; ++i) u.push_back(Sample10(i, seed));
    for (u32 p = 0; p < 2 * pairs; ++p)
      PushLittleEndian32(c.bytes, u[3 * p] << 22 | u[3 * p + 1] << 12 | u[3 * p + 2] << 2 | (p & 3));
  }
  for (u32 x = 0; x < width; ++x) {
    const u32 k = x / 2;
    const bool odd = x & 1;
    Pixel p{};
    if (kind >= 19 && kind <= 22) {
      // Words 3, 0, 1, 4, 7, 2, 5, 6 of every two pixels; a missing group
      // reads as zeros.
      const u32 b = 8 * k;
      p = odd ? Pixel{u16(sample(b + 7)), u16(sample(b + 2)), u16(sample(b + 5)), u16(sample(b + 6))}
              : Pixel{u16(sample(b + 3)), u16(sample(b)), u16(sample(b + 1)), u16(sample(b + 4))};
      if (kind == 20 || kind == 22) p[3] = 1023;
      if (kind >= 21) std::swap(p[1], p[2]);
    } else if (kind == 29) {
      // (a0 b0 c0) (a1 b1 c1) -> (b0 a0 a1 c0) (b1 0 0 c1)
      const u32* w = &u[6 * k];
      p = odd ? Pixel{u16(w[4]), 0, 0, u16(w[5])} : Pixel{u16(w[1]), u16(w[0]), u16(w[3]), u16(w[2])};
    } else {
      // Y0 Cb Y1 Cr -> (Y0 Cb Cr 1023) (Y1 0 0 1023); kinds 23 and 24 keep
      // the first group of each pair, 25 the second.
      const u32 g = kind == 25 ? 2 * k + 1 : kind <= 24 ? 2 * k : k;
      const u32* s = &u[4 * g];
      p = odd ? Pixel{u16(s[2]), 0, 0, 1023} : Pixel{u16(s[0]), u16(s[1]), u16(s[3]), 1023};
    }
    c.pixels.push_back(p);
  }
  // A row is as long as its pixels ask (5, 2.5 rounded to 5, 8 / 3 rounded
  // to 8, or 4 bytes a pixel); an odd width's last pixel takes what its row
  // does not hold from the pixels before: Cr (kind 25 all three) from the
  // even pixel, luma from the odd one.
  const u64 stated = kind <= 25 ? 5 * u64(width) : kind == 26 ? (5 * u64(width) + 9) / 10 * 5
                     : kind == 28 ? (8 * u64(width) + 2) / 3 / 8 * 8 + ((8 * u64(width) + 2) / 3 % 8 ? 8 : 0)
                                  : 4 * u64(width);
  c.bytes.resize(stated);
  if (width % 2 && width > 2 && (kind == 25 || kind == 29 || (kind == 28 && width % 6 == 3))) {
    Pixel& last = c.pixels[width - 1];
    last[2] = c.pixels[width - 3][2];
    if (kind == 25) last[1] = c.pixels[width - 3][1], last[0] = c.pixels[width - 2][0];
  }
  return c;
}

u32 KindLayout(i32 kind) { return kind <= 20 ? 1 : kind <= 22 ? 3 : 4; }

Pixel PixelAt(const Buffer& b, u32 x, u32 y) {
  Pixel p;
  std::memcpy(p.data(), Row(b, 0, y) + 8 * x, 8);
  return p;
}

// Decompanding of a 12-bit value as the kind defines it.
u32 Decompand(u32 x) {
  const u32 e = x >> 9, f = x & 0x1FF;
  long y;
  if (e == 0)
    y = f;
  else if (e == 1)
    y = f + 512;
  else {
    const long m = 1L << (e - 1);
    y = m * f + 512 * m + m / 2 - 1;
  }
  return u32(std::max(0L, y - 256));
}

void FillPlane(Buffer& b, u32 plane, u8 value) { std::memset(b.GetPlaneData(plane), value, b.GetPlaneBytes()); }

}  // namespace

TEST(ImportKinds, TenBitPixelsAndPairsFromTheirBitRules) {
  for (const i32 kind : {19, 20, 21, 22, 23, 24, 25, 26, 28, 29}) {
    // Even and odd widths, and a part-filled group of six pixels (kind 28).
    for (const u32 width : {6u, 7u, 13u}) {
      const u32 height = 3;
      std::vector<std::vector<u8>> rows;
      std::vector<SComposed> want;
      for (u32 y = 0; y < height; ++y) {
        want.push_back(Compose(kind, width, y));
        rows.push_back(want.back().bytes);
      }
      SRows mem;
      mem.Set(rows);
      Buffer b(width, height, false, 10, KindLayout(kind), 1, false, false);
      ASSERT_TRUE(b.Allocate());
      Buffer::SForeignImage f;
      f.kind = kind;
      f.rows = mem.First();
      f.stride = mem.stride;
      ASSERT_TRUE(b.ImportFromMemory(f)) << kind << " " << width;
      for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
          const Pixel got = PixelAt(b, x, y), exp = want[y].pixels[x];
          ASSERT_EQ(got, exp) << "kind " << kind << " width " << width << " at " << x << "," << y << ": " << got[0] << " "
                              << got[1] << " " << got[2] << " " << got[3];
        }
    }
  }
}

// Every kind fills only its own layout of a packed buffer.
TEST(ImportKinds, TenBitKindsNeedTheirLayoutAndPackedStorage) {
  const u32 w = 6, h = 2;
  for (const i32 kind : {19, 20, 21, 22, 23, 24, 25, 26, 28, 29}) {
    const SComposed c = Compose(kind, w, 0);
    SRows mem;
    mem.Set({c.bytes, c.bytes});
    for (const u32 layout : {1u, 3u, 4u}) {
      for (const bool planar : {false, true}) {
        Buffer b(w, h, planar, 10, layout, 1, false, false);
        ASSERT_TRUE(b.Allocate());
        Buffer::SForeignImage f;
        f.kind = kind;
        f.rows = mem.First();
        f.stride = mem.stride;
        f.channelBit = planar ? 1024 : 0;
        EXPECT_EQ(b.ImportFromMemory(f), !planar && layout == KindLayout(kind)) << kind << " " << layout << " " << planar;
      }
    }
  }
}

// Kinds 20 and 22 give a fourth sample of 1023 at ten bits, so it stays
// opaque through the depth conversion; the other samples convert as the
// ten-bit buffer does.
TEST(ImportKinds, FourthSampleIsOpaqueAtEveryDepth) {
  const u32 w = 6, h = 2;
  for (const i32 kind : {20, 22}) {
    const SComposed c = Compose(kind, w, 3);
    SRows mem;
    mem.Set({c.bytes, Compose(kind, w, 4).bytes});
    Buffer::SForeignImage f;
    f.kind = kind;
    f.rows = mem.First();
    f.stride = mem.stride;
    Buffer ten(w, h, false, 10, KindLayout(kind), 1, false, false);
    ASSERT_TRUE(ten.Allocate());
    ASSERT_TRUE(ten.ImportFromMemory(f));
    for (const u32 depth : {1u, 4u, 2u, 3u}) {
      Buffer b(w, h, false, depth, KindLayout(kind), 1, false, false);
      ASSERT_TRUE(b.Allocate());
      ASSERT_TRUE(b.ImportFromMemory(f)) << kind << " " << depth;
      std::unique_ptr<Buffer> converted(ten.Clone(1));
      ASSERT_TRUE(converted->ConvertDepth(depth));
      const u32 bytes = depth == 1 ? 1 : depth == 2 ? 4 : 2;
      for (u32 y = 0; y < h; ++y) {
        ASSERT_EQ(0, std::memcmp(Row(b, 0, y), Row(*converted, 0, y), 4 * bytes * w)) << kind << " " << depth;
        for (u32 x = 0; x < w; ++x) {
          const u8* alpha = Row(b, 0, y) + (4 * x + 3) * bytes;
          if (depth == 1) {
            EXPECT_EQ(*alpha, 255) << kind;
          } else if (depth == 4) {
            u16 v;
            std::memcpy(&v, alpha, 2);
            EXPECT_EQ(v, 65535) << kind;
          } else if (depth == 2) {
            float v;
            std::memcpy(&v, alpha, 4);
            EXPECT_EQ(v, 1.0f) << kind;
          } else {
            u16 v;
            std::memcpy(&v, alpha, 2);
            EXPECT_EQ(v, 0x3C00) << kind;  // half 1.0
          }
        }
      }
    }
  }
}

// Kinds 21 and 22 swap Cb and Cr before the reorder into the buffer's order.
TEST(ImportKinds, CrossedChromaThenTheForeignOrder) {
  const u32 w = 6, h = 1;
  const SComposed c = Compose(21, w, 5);
  SRows mem;
  mem.Set({c.bytes});
  // Foreign order 2 (lanes 1 0 2 3) into a buffer of order 1: lanes 0 and 1
  // of the crossed pixel change places.
  Buffer b(w, h, false, 10, 3, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 21;
  f.rows = mem.First();
  f.stride = mem.stride;
  f.channelOrder = 2;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 x = 0; x < w; ++x) {
    const Pixel p = c.pixels[x];
    EXPECT_EQ(PixelAt(b, x, 0), (Pixel{p[1], p[0], p[2], p[3]})) << x;
  }
  // Into a float buffer the swizzle runs before the widening.
  Buffer wide(w, h, false, 2, 3, 1, false, false);
  ASSERT_TRUE(wide.Allocate());
  ASSERT_TRUE(wide.ImportFromMemory(f));
  for (u32 x = 0; x < w; ++x) {
    const Pixel p = c.pixels[x];
    float v[4];
    std::memcpy(v, Row(wide, 0, 0) + 16 * x, 16);
    const u16 order[4] = {p[1], p[0], p[2], p[3]};
    for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(v[k], order[k] / 1023.0f, 1e-6f) << x << " " << k;
  }
}

// Four bytes (inverted luma, Cb, Cr, weight) decoded into float RGBA by the
// full-range transform, scaled by weight / 65025.
TEST(ImportKinds, LumaChromaWeightBytesIntoFloat) {
  const u32 w = 9, h = 2;
  std::vector<std::array<u8, 4>> px = {{0, 128, 128, 255}, {255, 128, 128, 255}, {17, 200, 40, 0}, {0, 128, 128, 128}};
  while (px.size() < w * h) {
    const u32 i = u32(px.size());
    px.push_back({u8(i * 37), u8(i * 71 + 5), u8(255 - i * 13), u8(i * 29 + 100)});
  }
  std::vector<std::vector<u8>> rows(h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) rows[y].insert(rows[y].end(), px[y * w + x].begin(), px[y * w + x].end());
  SRows mem;
  mem.Set(rows);
  auto expect = [](const std::array<u8, 4>& p, u32 lane) {
    const double y = 255.0 - p[0], cb = p[1] - 128.0, cr = p[2] - 128.0, s = p[3] / 65025.0;
    const double rgb[3] = {y - 1.402 * cr, y + 0.34414 * cb + 0.71414 * cr, y - 1.772 * cb};
    return lane == 3 ? 1.0 : s * rgb[lane];
  };
  Buffer b(w, h, false, 2, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 5;
  f.rows = mem.First();
  f.stride = mem.stride;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float v[4];
      std::memcpy(v, Row(b, 0, y) + 16 * x, 16);
      for (u32 k = 0; k < 4; ++k) ASSERT_NEAR(v[k], expect(px[y * w + x], k), 2e-5) << x << "," << y << " " << k;
    }
  float v[4];
  std::memcpy(v, Row(b, 0, 0), 16);
  EXPECT_NEAR(v[0], 1.0f, 1e-5f);
  EXPECT_NEAR(v[1], 1.0f, 1e-5f);
  std::memcpy(v, Row(b, 0, 0) + 32, 16);  // a zero weight
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[3], 1.0f);

  // Into 8 bits in the other order: the float pixels converted and reordered.
  Buffer eight(w, h, false, 1, 1, 6, false, false);
  ASSERT_TRUE(eight.Allocate());
  f.channelOrder = 1;
  ASSERT_TRUE(eight.ImportFromMemory(f));
  std::unique_ptr<Buffer> converted(b.Clone(1));
  ASSERT_TRUE(converted->SetChannelOrder(6, false));
  ASSERT_TRUE(converted->ConvertDepth(1));
  for (u32 y = 0; y < h; ++y) ASSERT_EQ(0, std::memcmp(Row(eight, 0, y), Row(*converted, 0, y), 4 * w)) << y;

  // Packed buffers only; no levels.
  Buffer planar(w, h, true, 2, 1, 1, false, false);
  ASSERT_TRUE(planar.Allocate());
  f.channelBit = 1;
  EXPECT_FALSE(planar.ImportFromMemory(f));
  f.channelBit = 0;
  f.levelMode = 1;
  EXPECT_FALSE(b.ImportFromMemory(f));
}

// FFmpeg's yuv422p: its Cb plane into the Cb plane of a planar 4:2:2
// buffer; each sample lands on the even pixel, the odd one left zero.
TEST(ImportKinds, FFmpegHalfWidthChromaPlane) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  constexpr u32 w = 38, h = 4;
  const std::string path = folder.Root() + "/fastfb_kinds_yuv422p.raw";
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=38x4 -frames:v 1 -pix_fmt yuv422p -f rawvideo " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<u8> raw = ReadFileBytes(path);
  ASSERT_EQ(raw.size(), w * h + 2 * (w / 2) * h);
  const u8* cb = raw.data() + w * h;
  for (const u32 layout : {9u, 4u}) {
    for (const u32 depth : {1u, 2u}) {
      Buffer b(w, h, true, depth, layout, layout == 9 ? 25 : 1, false, false);
      ASSERT_TRUE(b.Allocate());
      FillPlane(b, 1, 0xAA);
      Buffer::SForeignImage f;
      f.kind = 6;
      f.channelBit = 128;
      f.rows = cb;
      f.stride = w / 2;
      ASSERT_TRUE(b.ImportFromMemory(f)) << layout;
      u32 distinct = 0;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          const u8 want = x & 1 ? 0 : cb[y * (w / 2) + x / 2];
          distinct += want != cb[0];
          if (depth == 1) {
            ASSERT_EQ(Row(b, 1, y)[x], want) << x << "," << y;
          } else {
            float v;
            std::memcpy(&v, Row(b, 1, y) + 4 * x, 4);
            ASSERT_NEAR(v, want / 255.0f, 1e-6f) << x << "," << y;
          }
        }
      EXPECT_GT(distinct, 0u);
      // Not into the luma plane, nor with levels.
      f.channelBit = 64;
      EXPECT_FALSE(b.ImportFromMemory(f));
      f.channelBit = 256;
      f.levelMode = 1;
      EXPECT_FALSE(b.ImportFromMemory(f));
    }
  }
}

// An odd width takes the samples of the last part-filled pair; into 16 bits
// the samples convert as the 8-bit plane does.
TEST(ImportKinds, HalfWidthChromaOfAnOddWidth) {
  constexpr u32 w = 7, h = 2;
  const u8 rows[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
  std::vector<std::vector<u8>> r = {{rows[0], rows[0] + 4}, {rows[1], rows[1] + 4}};
  SRows mem;
  mem.Set(r);
  Buffer::SForeignImage f;
  f.kind = 6;
  f.channelBit = 256;
  f.rows = mem.First();
  f.stride = mem.stride;
  Buffer eight(w, h, true, 1, 9, 25, false, false), sixteen(w, h, true, 4, 9, 25, false, false);
  ASSERT_TRUE(eight.Allocate());
  ASSERT_TRUE(sixteen.Allocate());
  ASSERT_TRUE(eight.ImportFromMemory(f));
  ASSERT_TRUE(sixteen.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) EXPECT_EQ(Row(eight, 2, y)[x], x & 1 ? 0 : rows[y][x / 2]) << x << "," << y;
  std::unique_ptr<Buffer> converted(eight.Clone(1));
  ASSERT_TRUE(converted->ConvertDepth(4));
  for (u32 y = 0; y < h; ++y) EXPECT_EQ(0, std::memcmp(Row(sixteen, 2, y), Row(*converted, 2, y), 2 * w)) << y;
}

// FFmpeg's yuv420p: the Cr plane fills the even rows of a 4:2:0 Cr plane,
// one foreign row each, and the odd rows are cleared; rows outside the
// asked range stay as they were.
TEST(ImportKinds, FFmpegQuarterChromaPlaneOnEvenRows) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  constexpr u32 w = 20, h = 8;
  const std::string path = folder.Root() + "/fastfb_kinds_yuv420p.raw";
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=20x8 -frames:v 1 -pix_fmt yuv420p -f rawvideo " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<u8> raw = ReadFileBytes(path);
  ASSERT_EQ(raw.size(), w * h + 2 * (w / 2) * (h / 2));
  const u8* cr = raw.data() + w * h + (w / 2) * (h / 2);
  struct {
    u32 first, last;
    bool table;
  } cases[] = {{0, 0xFFFFFFFFu, false}, {1, 4, false}, {2, 6, true}, {3, 3, false}};
  for (const auto& c : cases) {
    for (const u32 layout : {10u, 5u}) {
      Buffer b(w, h, true, 1, layout, layout == 10 ? 25 : 1, false, false);
      ASSERT_TRUE(b.Allocate());
      FillPlane(b, 2, 0xAA);
      const u8* table[h / 2];
      for (u32 r = 0; r < h / 2; ++r) table[r] = cr + r * (w / 2);
      Buffer::SForeignImage f;
      f.kind = 7;
      f.channelBit = 256;
      if (c.table)
        f.rowTable = table;
      else
        f.rows = cr, f.stride = w / 2;
      f.firstRow = c.first;
      f.lastRow = c.last;
      ASSERT_TRUE(b.ImportFromMemory(f)) << c.first << " " << layout;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          u8 want = 0xAA;
          if (y >= c.first && y <= c.last) want = (y & 1) || (x & 1) ? 0 : cr[(y / 2) * (w / 2) + x / 2];
          ASSERT_EQ(Row(b, 2, y)[x], want) << c.first << "-" << c.last << " " << x << "," << y;
        }
    }
  }
}

// Each chroma kind fills the chroma planes of its own layouts only.
TEST(ImportKinds, ChromaPlaneKindsNeedTheirLayoutsAndPlanes) {
  const u32 w = 8, h = 4;
  std::vector<u8> chroma(64, 100);
  for (const i32 kind : {6, 7}) {
    for (u32 layout = 1; layout <= 17; ++layout) {
      for (const bool planar : {false, true}) {
        const u32 order = layout <= 5 ? 1 : layout <= 10 ? 25 : layout <= 14 ? 31 : 33;
        Buffer b(w, h, planar, 1, layout, order, false, false);
        if (!b.Allocate()) continue;
        for (const u32 bit : {0u, 64u, 128u, 256u, 1024u}) {
          Buffer::SForeignImage f;
          f.kind = kind;
          f.channelBit = planar ? bit : 0;
          f.rows = chroma.data();
          f.stride = 4;
          const bool layoutFits = kind == 6 ? layout == 4 || layout == 9 : layout == 5 || layout == 10;
          const bool fits = planar && layoutFits && (bit == 128 || bit == 256);
          EXPECT_EQ(b.ImportFromMemory(f), fits) << kind << " layout " << layout << " planar " << planar << " bit " << bit;
          if (!planar) break;
        }
      }
    }
  }
}

// Kind 38: 16-bit words of companded 12-bit values, decompanded to 16 bits.
TEST(ImportKinds, CompandedWordsDecompandToSixteenBits) {
  std::vector<u16> values = {0, 256, 511, 512, 1024, 1536, 2048, 4095, 1, 257, 700, 1100, 3000, 3583, 3584, 2560};
  const u32 w = u32(values.size()) + 3, h = 2;  // a width past whole 16-byte units
  for (u32 i = values.size(); i < w * h; ++i) values.push_back(u16((i * 2654435761u) >> 20));
  for (const bool bigEndian : {false, true}) {
    std::vector<std::vector<u8>> rows(h);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u16 v = values[y * w + x];
        rows[y].push_back(u8(bigEndian ? v >> 8 : v));
        rows[y].push_back(u8(bigEndian ? v : v >> 8));
      }
    // A row is rounded up to whole 16-byte units.
    for (auto& r : rows) r.resize((r.size() + 15) / 16 * 16, 0x77);
    SRows mem;
    mem.Set(rows);
    Buffer b(w, h, true, 4, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = 38;
    f.swapBytes = bigEndian;
    f.rows = mem.First();
    f.stride = mem.stride;
    ASSERT_TRUE(b.ImportFromMemory(f));
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        u16 got;
        std::memcpy(&got, Row(b, 0, y) + 2 * x, 2);
        ASSERT_EQ(got, Decompand(values[y * w + x])) << bigEndian << " " << values[y * w + x];
      }
    if (!bigEndian) {
      // The decompanding's own points.
      u16 got;
      std::memcpy(&got, Row(b, 0, 0) + 2 * 7, 2);
      EXPECT_EQ(got, 65247);
      std::memcpy(&got, Row(b, 0, 0) + 2 * 5, 2);
      EXPECT_EQ(got, 1793);
    }
    // Into float the 16-bit linear values are scaled by 65535.
    Buffer fl(w, h, true, 2, 15, 33, false, false);
    ASSERT_TRUE(fl.Allocate());
    ASSERT_TRUE(fl.ImportFromMemory(f));
    float v;
    std::memcpy(&v, Row(fl, 0, 0) + 4 * 6, 4);
    EXPECT_NEAR(v, 3843.0f / 65535.0f, 1e-7f);
  }
  Buffer packed(w, h, false, 4, 1, 1, false, false);
  ASSERT_TRUE(packed.Allocate());
  Buffer::SForeignImage f;
  f.kind = 38;
  f.rows = reinterpret_cast<const u8*>(values.data());
  f.stride = 2 * w;
  EXPECT_FALSE(packed.ImportFromMemory(f));
}

// Paired pixels: a row of width / 2 units fills the first width / 2 pixels
// of the buffer row as the same row fills a buffer of half the width; the
// rest of the row stays. A row table or an odd width is refused before any
// write.
TEST(ImportKinds, PairedPixelsFillTheFirstHalfOfEachRow) {
  const u32 h = 3;
  std::vector<u8> src(4096);
  for (size_t i = 0; i < src.size(); ++i) src[i] = u8(i * 29 + 7);
  const u8* table[h] = {src.data(), src.data() + 512, src.data() + 1024};
  struct {
    i32 kind;
    u32 width, depth, layout, order;
    bool planar, rowTable;
  } cases[] = {{3, 8, 1, 1, 1, false, false},     {3, 8, 1, 1, 1, false, true},    {3, 7, 1, 1, 1, false, false},
               {4, 8, 1, 4, 1, false, false},     {4, 6, 4, 4, 1, false, false},   {26, 8, 10, 4, 1, false, false},
               {1, 16, 4, 15, 33, true, false},   {13, 16, 10, 15, 33, true, false}, {6, 16, 1, 9, 25, true, false},
               {29, 6, 10, 4, 1, false, false},   {27, 6, 10, 4, 1, false, false}, {27, 18, 10, 4, 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " width " + std::to_string(c.width));
    Buffer b(c.width, h, c.planar, c.depth, c.layout, c.order, false, false);
    ASSERT_TRUE(b.Allocate());
    const u32 plane = c.kind == 6 ? 1 : 0;
    for (u32 p = 0; p < b.GetPlaneCount(); ++p) FillPlane(b, p, 0x11);
    Buffer::SForeignImage f;
    f.kind = c.kind;
    f.depth = c.depth;
    f.channelBit = c.kind == 6 ? 128 : 0;
    if (c.rowTable)
      f.rowTable = table;
    else
      f.rows = src.data(), f.stride = 512;
    f.pairedPixels = 1;
    if (c.rowTable || c.width % 2) {
      EXPECT_FALSE(b.ImportFromMemory(f));
      for (u32 p = 0; p < b.GetPlaneCount(); ++p)
        for (u64 i = 0; i < b.GetPlaneBytes(); ++i) ASSERT_EQ(b.GetPlaneData(p)[i], 0x11);
      continue;
    }
    ASSERT_TRUE(b.ImportFromMemory(f));
    Buffer half(c.width / 2, h, c.planar, c.depth, c.layout, c.order, false, false);
    ASSERT_TRUE(half.Allocate());
    f.pairedPixels = 0;
    ASSERT_TRUE(half.ImportFromMemory(f));
    const u32 halfBytes = half.GetRowBytes();
    for (u32 y = 0; y < h; ++y) {
      EXPECT_EQ(0, std::memcmp(Row(b, plane, y), Row(half, plane, y), halfBytes)) << y;
      for (u32 i = halfBytes; i < b.GetLineStride(); ++i) ASSERT_EQ(Row(b, plane, y)[i], 0x11) << y << " " << i;
    }
  }
}

// A row table and a row range with a 4:2:2 kind: only those rows change.
TEST(ImportKinds, RowRangeAndRowTableWithPairs) {
  const u32 w = 7, h = 5;
  std::vector<SComposed> want;
  std::vector<std::vector<u8>> rows;
  for (u32 y = 0; y < h; ++y) {
    want.push_back(Compose(26, w, 10 + y));
    rows.push_back(want.back().bytes);
  }
  SRows mem;
  mem.Set(rows);
  const u8* table[h];
  for (u32 y = 0; y < h; ++y) table[y] = mem.First() + y * mem.stride;
  Buffer b(w, h, false, 10, 4, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  FillPlane(b, 0, 0x22);
  Buffer::SForeignImage f;
  f.kind = 26;
  f.rowTable = table;
  f.firstRow = 1;
  f.lastRow = 3;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const Pixel untouched{0x2222, 0x2222, 0x2222, 0x2222};
      ASSERT_EQ(PixelAt(b, x, y), y >= 1 && y <= 3 ? want[y].pixels[x] : untouched) << x << "," << y;
    }
  // A missing row pointer in the range fails before any row is written.
  FillPlane(b, 0, 0x22);
  table[3] = nullptr;
  EXPECT_FALSE(b.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y) ASSERT_EQ(Row(b, 0, y)[0], 0x22) << y;
  // Past the last row the range is clamped.
  table[3] = mem.First() + 3 * mem.stride;
  f.firstRow = 4;
  f.lastRow = 100;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 x = 0; x < w; ++x) ASSERT_EQ(PixelAt(b, x, 4), want[4].pixels[x]) << x;
  f.firstRow = 5;
  EXPECT_FALSE(b.ImportFromMemory(f));
}

// Eight-bit Y Cb Y Cr pairs at an odd width: the row ends with the last
// pixel's Y and Cb, its Cr is that of the pair before, in every row.
TEST(ImportKinds, PairsOfAnOddWidthEndWithTheLastPixel) {
  const u32 w = 5, h = 3;
  std::vector<std::vector<u8>> rows(h);
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 10; ++i) rows[y].push_back(u8(16 + 19 * i + 7 * y));
  SRows mem;
  mem.Set(rows);
  Buffer b(w, h, false, 1, 4, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 4;
  f.depth = 1;
  f.rows = mem.First();
  f.stride = mem.stride;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 y = 0; y < h; ++y) {
    const u8* s = rows[y].data() + 8;
    const u8 last[4] = {s[0], s[1], s[-1], 255};
    EXPECT_EQ(0, std::memcmp(Row(b, 0, y) + 16, last, 4)) << y;
  }
}

// Three samples a pixel of 9 to 15 bits get the depth's largest value as
// their fourth: in a buffer of that depth it is MaxSampleValue, in float 1.0.
TEST(ImportKinds, AddedAlphaOfThreeSamplesIsTheDepthsLargestValue) {
  const u32 w = 5, h = 2;
  for (u32 depth = 5; depth <= 11; ++depth) {
    const u16 max = u16(Buffer::MaxSampleValue(depth));
    std::vector<u16> samples(3 * w * h);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = u16((i * 977 + 13) % (max + 1u));
    for (const u32 into : {depth, 2u, 4u}) {
      Buffer b(w, h, false, into, 1, 1, false, false);
      ASSERT_TRUE(b.Allocate());
      Buffer::SForeignImage f;
      f.kind = 2;
      f.depth = depth;
      f.rows = reinterpret_cast<const u8*>(samples.data());
      f.stride = 6 * w;
      ASSERT_TRUE(b.ImportFromMemory(f)) << depth << " " << into;
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          const u8* alpha = Row(b, 0, y) + (4 * x + 3) * b.GetBytesPerSample();
          if (into == 2) {
            float v;
            std::memcpy(&v, alpha, 4);
            EXPECT_EQ(v, 1.0f) << depth << " at " << x << "," << y;
          } else {
            u16 v;
            std::memcpy(&v, alpha, 2);
            EXPECT_EQ(v, Buffer::MaxSampleValue(into)) << depth << " into " << into << " at " << x << "," << y;
          }
        }
    }
  }
}
