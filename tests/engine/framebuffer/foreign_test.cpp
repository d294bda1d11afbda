// Import from and export to caller memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/test_folder.h"
#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

u16 Word(const Buffer& b, u32 plane, u32 x, u32 y) {
  u16 v;
  std::memcpy(&v, Row(b, plane, y) + 2 * x, 2);
  return v;
}

// Packs n-bit samples into groups by a rule of the import kinds.
std::vector<u8> Pack(i32 kind, const std::vector<u32>& s) {
  std::vector<u8> out;
  auto push = [&](u64 v, u32 bytes, bool bigEndian) {
    for (u32 i = 0; i < bytes; ++i) out.push_back(u8(bigEndian ? v >> (8 * (bytes - 1 - i)) : v >> (8 * i)));
  };
  for (size_t i = 0; i < s.size();) {
    switch (kind) {
      case 10:
        push(u64(s[i]) | u64(s[i + 1]) << 12, 3, false), i += 2;
        break;
      case 11:
        push(u64(s[i]) << 12 | s[i + 1], 3, true), i += 2;
        break;
      case 12:
        push(u64(s[i]) << 42 | u64(s[i + 1]) << 28 | u64(s[i + 2]) << 14 | s[i + 3], 7, true), i += 4;
        break;
      case 13:
        push(u64(s[i]) | u64(s[i + 1]) << 10 | u64(s[i + 2]) << 20 | u64(s[i + 3]) << 30, 5, false), i += 4;
        break;
      case 14:
        push(u64(s[i]) << 30 | u64(s[i + 1]) << 20 | u64(s[i + 2]) << 10 | s[i + 3], 5, true), i += 4;
        break;
      case 34:
        push(u64(s[i]) | u64(s[i + 1]) << 10 | u64(s[i + 2]) << 20, 4, false), i += 3;
        break;
      case 35:
        push(u64(s[i]) << 22 | u64(s[i + 1]) << 12 | u64(s[i + 2]) << 2, 4, false), i += 3;
        break;
      case 36:
        push(u64(s[i]) << 2 | u64(s[i + 1]) << 12 | u64(s[i + 2]) << 22, 4, false), i += 3;
        break;
      default:
        return {};
    }
  }
  return out;
}

}  // namespace

TEST(Import, MosaicPackingsFromTheirBitRules) {
  struct {
    i32 kind;
    u32 bits, depth, groupPixels;
  } cases[] = {{10, 12, 8, 2}, {11, 12, 8, 2}, {12, 14, 6, 4}, {13, 10, 10, 4},
               {14, 10, 10, 4}, {34, 10, 10, 3}, {35, 10, 10, 3}, {36, 10, 10, 3}};
  for (const auto& c : cases) {
    // 13 and 37 end in a part-filled group (for kind 35 the last sample sits
    // in the top bits of its word).
    for (u32 width : {12u, 13u, 36u, 37u, 84u}) {
      if (width % c.groupPixels && c.groupPixels != 3) continue;
      const u32 height = 3;
      std::vector<std::vector<u32>> samples(height);
      std::vector<u8> image;
      u32 stride = 0;
      for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) samples[y].push_back((x * 2654435761u + y * 40503u) >> (32 - c.bits));
        std::vector<u32> whole = samples[y];
        whole.resize((width + c.groupPixels - 1) / c.groupPixels * c.groupPixels, 0);
        std::vector<u8> row = Pack(c.kind, whole);
        stride = u32(row.size()) + 3;  // an odd stride: unaligned rows
        row.resize(stride, 0xCC);
        image.insert(image.end(), row.begin(), row.end());
      }
      // Into plane 0 of a one-plane mosaic buffer at the kind's depth.
      Buffer b(width, height, true, c.depth, 15, 33, false, false);
      ASSERT_TRUE(b.Allocate());
      Buffer::SForeignImage f;
      f.kind = c.kind;
      f.rows = image.data() + 1;
      std::memmove(image.data() + 1, image.data(), image.size() - 1);
      f.stride = stride;
      ASSERT_TRUE(b.ImportFromMemory(f)) << c.kind;
      for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) ASSERT_EQ(Word(b, 0, x, y), samples[y][x]) << c.kind << " " << width << " " << x;
    }
  }
}

TEST(Import, RowsLevelsTablesAndSwaps) {
  const u32 w = 8, h = 4;
  std::vector<u16> words(w * h);
  for (u32 i = 0; i < w * h; ++i) words[i] = u16(i * 97);
  // Byte-swapped 16-bit samples with a row table, rows 1..2 only.
  {
    std::vector<u16> swapped(words);
    for (auto& v : swapped) v = u16(v << 8 | v >> 8);
    const u8* table[h];
    for (u32 y = 0; y < h; ++y) table[y] = reinterpret_cast<const u8*>(swapped.data() + y * w);
    Buffer b(w, h, true, 4, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    std::memset(b.GetPlaneData(0), 0, b.GetPlaneBytes());
    Buffer::SForeignImage f;
    f.kind = 1;
    f.depth = 4;
    f.swapBytes = 1;
    f.rowTable = table;
    f.firstRow = 1;
    f.lastRow = 2;
    ASSERT_TRUE(b.ImportFromMemory(f));
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) ASSERT_EQ(Word(b, 0, x, y), (y == 1 || y == 2) ? words[y * w + x] : 0);
    f.firstRow = 3;
    f.lastRow = 2;
    EXPECT_FALSE(b.ImportFromMemory(f));
  }
  // A table maps every sample; levels of a 2 x 2 cell scale into float.
  {
    std::vector<u16> lut(65536);
    for (u32 i = 0; i < 65536; ++i) lut[i] = u16(65535 - i);
    Buffer b(w, h, true, 2, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = 1;
    f.depth = 4;
    f.rows = reinterpret_cast<const u8*>(words.data());
    f.stride = w * 2;
    f.lookupTable = reinterpret_cast<u64>(lut.data());
    f.tableDepth = 4;
    f.levelMode = 2;
    const float levels[4] = {1.0f, 2.0f, 0.5f, 0.25f};
    std::memcpy(f.levels, levels, sizeof levels);
    ASSERT_TRUE(b.ImportFromMemory(f));
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        float v;
        std::memcpy(&v, Row(b, 0, y) + 4 * x, 4);
        const float gain = levels[(y & 1) * 2 + (x & 1)];
        ASSERT_NEAR(v, float(65535 - words[y * w + x]) / 65535.0f * gain, 1e-6f) << x << "," << y;
      }
  }
  // Kinds that do not fit the buffer.
  Buffer packed(w, h, false, 1, 1, 1, false, false);
  ASSERT_TRUE(packed.Allocate());
  Buffer::SForeignImage f;
  f.kind = 6;
  f.rows = reinterpret_cast<const u8*>(words.data());
  f.stride = 64;
  EXPECT_FALSE(packed.ImportFromMemory(f));
  f.kind = 1;
  EXPECT_FALSE(packed.ImportFromMemory(f));
  f.kind = 3;
  f.channelBit = 1;
  EXPECT_FALSE(packed.ImportFromMemory(f));
}

TEST(Import, FourSamplePixelsReorderAndGainAlpha) {
  const u32 w = 7, h = 2;
  std::vector<u8> bgr(w * 3 * h);
  for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = u8(i * 5 + 1);
  for (u32 depth : {1u, 2u, 3u, 4u}) {
    Buffer b(w, h, false, depth, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = 2;
    f.depth = 1;
    f.channelOrder = 6;
    f.rows = bgr.data();
    f.stride = w * 3;
    ASSERT_TRUE(b.ImportFromMemory(f)) << depth;
    Buffer eight(w, h, false, 1, 1, 1, false, false);
    ASSERT_TRUE(eight.Allocate());
    std::unique_ptr<Buffer> copy(b.Clone(1));
    ASSERT_TRUE(copy->ConvertDepth(1));
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u8* s = bgr.data() + y * w * 3 + x * 3;
        const u8* d = Row(*copy, 0, y) + 4 * x;
        ASSERT_EQ(d[0], s[2]) << depth;
        ASSERT_EQ(d[1], s[1]);
        ASSERT_EQ(d[2], s[0]);
        ASSERT_EQ(d[3], 255);
      }
  }
  // The buffer's own memory in its own form needs no work.
  Buffer own(16, 2, false, 1, 1, 1, false, false);
  ASSERT_TRUE(own.Allocate());
  Buffer::SForeignImage f;
  f.kind = 3;
  f.rows = own.GetPlaneData(0);
  f.stride = own.GetLineStride();
  EXPECT_TRUE(own.ImportFromMemory(f));
}

TEST(Export, AlignmentsOrdersAndRowOrder) {
  const u32 w = 5, h = 3;
  Buffer b(w, h, false, 2, 1, 6, false, false);
  ASSERT_TRUE(b.Allocate());
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 4 * w; ++i) {
      const float v = float((i * 7 + y * 3) % 17) / 16.0f;
      std::memcpy(Row(b, 0, y) + 4 * i, &v, 4);
    }
  for (u32 offset : {0u, 8u, 3u}) {
    for (bool bottomUp : {false, true}) {
      // Kind 1 at 8 bits: three RGB samples a pixel.
      std::vector<u8> mem(64 + 40 * h + 64, 0xAB);
      u8* base = mem.data() + ((64 - (reinterpret_cast<std::uintptr_t>(mem.data()) & 63)) & 63) + offset;
      Buffer::SForeignExport e;
      e.kind = 1;
      e.depth = 1;
      e.rows = base;
      e.stride = 40;
      e.bottomUp = bottomUp;
      ASSERT_TRUE(b.ExportToMemory(e));
      for (u32 y = 0; y < h; ++y) {
        const u8* out = base + (bottomUp ? h - 1 - y : y) * 40;
        for (u32 x = 0; x < w; ++x)
          for (u32 c = 0; c < 3; ++c) {
            float v;
            std::memcpy(&v, Row(b, 0, y) + 16 * x + 4 * (2 - c), 4);
            const int want = int(v * 255.0f + 0.5f);
            ASSERT_NEAR(out[3 * x + c], want, 1) << offset << " " << bottomUp << " " << x << " " << c;
          }
      }
      // Rows may be written to their stride, never past the image.
      for (u8* p = base + 40 * h; p < mem.data() + mem.size(); ++p) ASSERT_EQ(*p, 0xAB) << offset;
      for (u8* p = mem.data(); p < base; ++p) ASSERT_EQ(*p, 0xAB) << offset;
    }
  }
  // Kind 0 with swapped bytes: the float samples in order 1 (R and B of the
  // buffer's order 6 change places) and the other byte order.
  std::vector<u8> mem(w * 16 * h + 64);
  Buffer::SForeignExport e;
  e.kind = 0;
  e.swapBytes = 1;
  e.rows = mem.data() + 4;
  e.stride = w * 16;
  ASSERT_TRUE(b.ExportToMemory(e));
  for (u32 y = 0; y < h; ++y)
    for (u32 i = 0; i < 4 * w; ++i) {
      const u32 lane = i % 4 == 3 ? 3 : 2 - i % 4;
      const u8* s = Row(b, 0, y) + 4 * (i / 4 * 4 + lane);
      const u8* d = e.rows + y * e.stride + 4 * i;
      ASSERT_TRUE(d[0] == s[3] && d[1] == s[2] && d[2] == s[1] && d[3] == s[0]) << i;
    }
  e.stride = 0;
  EXPECT_FALSE(b.ExportToMemory(e));
  e.stride = 80;
  e.kind = 5;
  EXPECT_FALSE(b.ExportToMemory(e));
}

// FFmpeg writes the gray fixtures; the import reads their samples and an
// export gives back FFmpeg's bytes.
TEST(Import, FFmpegGrayFramesRoundTrip) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string dir = folder.Root();
  struct {
    const char* format;
    u32 depth;
  } cases[] = {{"gray10le", 10}, {"gray12le", 8}, {"gray16le", 4}};
  for (const auto& c : cases) {
    const std::string path = dir + "/fastfb_" + c.format + ".raw";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=38x6 -frames:v 1 -pix_fmt " +
                            std::string(c.format) + " -f rawvideo " + path;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<u8> raw = ReadFileBytes(path);
    ASSERT_EQ(raw.size(), 38u * 6 * 2);
    Buffer b(38, 6, true, 2, 15, 33, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = 1;
    f.depth = c.depth;
    f.rows = raw.data();
    f.stride = 76;
    ASSERT_TRUE(b.ImportFromMemory(f));
    const float max = float(Buffer::MaxSampleValue(c.depth));
    for (u32 y = 0; y < 6; ++y)
      for (u32 x = 0; x < 38; ++x) {
        u16 s;
        std::memcpy(&s, raw.data() + y * 76 + 2 * x, 2);
        float v;
        std::memcpy(&v, Row(b, 0, y) + 4 * x, 4);
        ASSERT_NEAR(v, float(s) / max, 1e-6f) << c.format;
      }
    std::vector<u8> back(raw.size() + 8);
    Buffer::SForeignExport e;
    e.kind = 2;
    e.depth = c.depth;
    e.rows = back.data() + 2;
    e.stride = 76;
    // Kind 2 at the sample depth gives one sample a pixel for a mosaic.
    ASSERT_TRUE(b.ExportToMemory(e));
    EXPECT_EQ(0, std::memcmp(back.data() + 2, raw.data(), raw.size())) << c.format;
  }
}

// FFmpeg's yuv422p10le: the luma plane goes into the Y plane of a planar
// 4:2:2 buffer by its channel bit, samples kept as 10-bit values.
TEST(Import, FFmpegPlanarLumaByChannelBit) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Root() + "/fastfb_yuv422p10le.raw";
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=40x4 -frames:v 1 -pix_fmt yuv422p10le -f rawvideo " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<u8> raw = ReadFileBytes(path);
  ASSERT_EQ(raw.size(), 40u * 4 * 2 * 2);
  Buffer b(40, 4, true, 10, 9, 25, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 1;
  f.depth = 10;
  f.channelBit = 64;
  f.rows = raw.data();
  f.stride = 80;
  ASSERT_TRUE(b.ImportFromMemory(f));
  u32 distinct = 0;
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 40; ++x) {
      u16 s;
      std::memcpy(&s, raw.data() + y * 80 + 2 * x, 2);
      ASSERT_LE(s, 1023u);
      ASSERT_EQ(Word(b, 0, x, y), s) << x << "," << y;
      distinct += s != Word(b, 0, 0, 0);
    }
  EXPECT_GT(distinct, 0u);
  f.channelBit = 1;
  EXPECT_FALSE(b.ImportFromMemory(f));
}

// FFmpeg's yuyv422: pairs become Y Cb Cr pixels (the odd pixel without
// chroma), and ConvertFormat fills that chroma from its neighbours.
TEST(Import, FFmpegYuyvPairsAndTheirChroma) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Root() + "/fastfb_yuyv422.raw";
  const std::string cmd =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=32x4 -frames:v 1 -pix_fmt yuyv422 -f rawvideo " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<u8> raw = ReadFileBytes(path);
  ASSERT_EQ(raw.size(), 32u * 4 * 2);
  Buffer b(32, 4, false, 1, 4, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 4;
  f.depth = 1;
  f.rows = raw.data();
  f.stride = 64;
  ASSERT_TRUE(b.ImportFromMemory(f));
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 32; x += 2) {
      const u8* s = raw.data() + y * 64 + 2 * x;
      const u8* p = Row(b, 0, y) + 4 * x;
      const u8 even[4] = {s[0], s[1], s[3], 255}, odd[4] = {s[2], 0, 0, 255};
      ASSERT_EQ(0, std::memcmp(p, even, 4)) << x << "," << y;
      ASSERT_EQ(0, std::memcmp(p + 4, odd, 4)) << x << "," << y;
    }
  ASSERT_TRUE(b.ConvertFormat(2, 1, 1, false));
  // Identity decoding: lanes 1 and 2 of an odd pixel are its neighbours' mean.
  for (u32 x = 1; x + 1 < 32; x += 2) {
    float cb, left, right;
    std::memcpy(&cb, Row(b, 0, 2) + 16 * x + 4, 4);
    std::memcpy(&left, Row(b, 0, 2) + 16 * (x - 1) + 4, 4);
    std::memcpy(&right, Row(b, 0, 2) + 16 * (x + 1) + 4, 4);
    EXPECT_NEAR(cb, (left + right) / 2, 1e-6f) << x;
  }
}

// FFmpeg's v210 of a frame against the yuv422p10le planes of the same frame:
// pixel pairs become Y Cb Cr pixels and an odd pixel keeps only its luma. The
// width leaves a part-filled last group of six pixels.
TEST(Import, FFmpegV210AgainstItsPlanes) {
  const TestFolder folder;
  ASSERT_TRUE(folder.Ok());
  constexpr u32 w = 52, h = 4, stride = 256;  // rows of whole 48-pixel blocks
  const std::string planes = folder.Root() + "/fastfb_v210_planes.raw";
  const std::string packed = folder.Root() + "/fastfb_v210.raw";
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=52x4 -frames:v 1 -pix_fmt yuv422p10le -f rawvideo " +
                           planes + " && ffmpeg -v error -y -f rawvideo -pix_fmt yuv422p10le -s 52x4 -i " + planes +
                           " -c:v v210 -f rawvideo " + packed;
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  const std::vector<u8> p = ReadFileBytes(planes), v = ReadFileBytes(packed);
  ASSERT_EQ(p.size(), (w * h + 2 * (w / 2) * h) * 2);
  ASSERT_EQ(v.size(), stride * h);
  auto sample = [&](u64 at) { return u16(p[2 * at] | p[2 * at + 1] << 8); };
  Buffer b(w, h, false, 10, 4, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Buffer::SForeignImage f;
  f.kind = 27;
  f.rows = v.data();
  f.stride = stride;
  ASSERT_TRUE(b.ImportFromMemory(f));
  u32 chroma = 0;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      u16 got[4], want[4] = {sample(y * w + x), 0, 0, 1023};
      if (x % 2 == 0) {
        want[1] = sample(w * h + y * (w / 2) + x / 2);
        want[2] = sample(w * h + (w / 2) * h + y * (w / 2) + x / 2);
        chroma += want[1] != want[2];
      }
      std::memcpy(got, Row(b, 0, y) + 8 * x, 8);
      ASSERT_EQ(0, std::memcmp(got, want, 8)) << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2]
                                              << " " << got[3];
    }
  EXPECT_GT(chroma, 0u);  // Cb and Cr differ somewhere, so a swap of them shows

  // The kind needs a packed buffer of layout 4.
  Buffer rgb(w, h, false, 10, 1, 1, false, false), planar(w, h, true, 10, 4, 1, false, false);
  ASSERT_TRUE(rgb.Allocate());
  ASSERT_TRUE(planar.Allocate());
  EXPECT_FALSE(rgb.ImportFromMemory(f));
  f.channelBit = 1;
  EXPECT_FALSE(planar.ImportFromMemory(f));
}

// One pixel per 32-bit word, fields at bits 31-22, 21-12 and 11-2: kind 31
// fills layout 1, kind 30 layout 3, each with an opaque fourth sample; the
// two lowest bits carry nothing. Little-endian words, or big-endian swapped.
TEST(Import, TenBitPixelWords) {
  constexpr u32 w = 7, h = 2;
  std::vector<u32> fields(3 * w * h);
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = u32(i * 37 + 5) & 1023;
  struct {
    i32 kind;
    u32 layout;
    bool bigEndian;
  } cases[] = {{31, 1, false}, {30, 3, false}, {31, 1, true}, {30, 3, true}};
  for (const auto& c : cases) {
    std::vector<u8> raw(4 * w * h);
    for (u32 i = 0; i < w * h; ++i) {
      const u32 v = fields[3 * i] << 22 | fields[3 * i + 1] << 12 | fields[3 * i + 2] << 2 | (i & 3);
      for (u32 k = 0; k < 4; ++k) raw[4 * i + k] = u8(v >> (8 * (c.bigEndian ? 3 - k : k)));
    }
    Buffer b(w, h, false, 10, c.layout, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = c.kind;
    f.swapBytes = c.bigEndian;
    f.rows = raw.data();
    f.stride = 4 * w;
    ASSERT_TRUE(b.ImportFromMemory(f)) << c.kind;
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u32 i = y * w + x;
        u16 got[4];
        const u16 want[4] = {u16(fields[3 * i]), u16(fields[3 * i + 1]), u16(fields[3 * i + 2]), 1023};
        std::memcpy(got, Row(b, 0, y) + 8 * x, 8);
        ASSERT_EQ(0, std::memcmp(got, want, 8)) << c.kind << " " << x << "," << y;
      }
    // The other kind's layout is refused.
    Buffer other(w, h, false, 10, c.layout == 1 ? 3 : 1, 1, false, false);
    ASSERT_TRUE(other.Allocate());
    EXPECT_FALSE(other.ImportFromMemory(f)) << c.kind;
  }
}

// Four-sample pixels packed three 10-bit fields to a little-endian word: kind
// 32 puts the first field highest (bits 31-22, 21-12, 11-2), kind 33 lowest
// (bits 0-9, 10-19, 20-29). Five pixels leave a part-filled 16-byte group.
TEST(Import, TenBitFieldTriplesOfFourSamplePixels) {
  constexpr u32 w = 5, h = 3;
  const u32 groups = (w * 4 + 11) / 12, rowBytes = 16 * groups;
  std::vector<u32> s(12 * groups * h);
  for (size_t i = 0; i < s.size(); ++i) s[i] = u32(i * 131 + 7) & 1023;
  for (const i32 kind : {32, 33}) {
    std::vector<u8> raw(rowBytes * h);
    for (u32 y = 0; y < h; ++y)
      for (u32 word = 0; word < 4 * groups; ++word) {
        const u32* t = &s[y * 12 * groups + 3 * word];
        const u32 v = kind == 32 ? t[0] << 22 | t[1] << 12 | t[2] << 2 : t[0] | t[1] << 10 | t[2] << 20;
        for (u32 k = 0; k < 4; ++k) raw[y * rowBytes + 4 * word + k] = u8(v >> (8 * k));
      }
    Buffer b(w, h, false, 10, 1, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    Buffer::SForeignImage f;
    f.kind = kind;
    f.rows = raw.data();
    f.stride = rowBytes;
    ASSERT_TRUE(b.ImportFromMemory(f)) << kind;
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        u16 got[4], want[4];
        for (u32 c = 0; c < 4; ++c) want[c] = u16(s[y * 12 * groups + 4 * x + c]);
        std::memcpy(got, Row(b, 0, y) + 8 * x, 8);
        ASSERT_EQ(0, std::memcmp(got, want, 8)) << kind << " " << x << "," << y;
      }
    Buffer yuv(w, h, false, 10, 4, 1, false, false);
    ASSERT_TRUE(yuv.Allocate());
    EXPECT_FALSE(yuv.ImportFromMemory(f)) << kind;
  }
}
