/*
 * Checks the bitmap and TGA readers and the bitmap writer in two ways: against the pixels FFmpeg
 * or ImageMagick read from the same file, and against small byte arrays whose result is worked out
 * by hand. Tool-made pictures start from one shared source image, pass through the reader and end
 * in ExpectSamePixels; hand-made ones come from MakeBmp or MakeTga. The header of a tool-made file
 * is asserted before decoding, so a tool that picks another format fails the test instead of
 * quietly testing something else. Decoded rows are compared top row first, whichever order the
 * file stores.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>

#include "test_tools.h"
#include "tinctor/imagefiles/MvImageFileIO.h"

using namespace imagefiles_test;

namespace {

using Bytes = std::vector<unsigned char>;

// A bitmap with the 40-byte header; the pixel data follows the palette.
Bytes MakeBmp(int width, int heightField, unsigned bits, unsigned compression, const std::vector<unsigned>& palette,
              const Bytes& pixels, unsigned coloursUsed = 0) {
  // 14 bytes of file header and 40 of info header, all zero until set, so fields not written below
  // stay 0.
  Bytes d(54);
  d[0] = 'B';
  d[1] = 'M';
  // Four bytes per palette entry: 4 colours put the pixels at 54 + 16 = 70. The offset is right
  // for bit fields only if the caller puts no masks in the file.
  const unsigned offset = unsigned(54 + palette.size() * 4);
  Put32(d, 10, offset);
  Put32(d, 14, 40);
  Put32(d, 18, unsigned(width));
  Put32(d, 22, unsigned(heightField));
  d[26] = 1;
  d[28] = (unsigned char)bits;
  Put32(d, 30, compression);
  Put32(d, 34, unsigned(pixels.size()));
  // A caller passes coloursUsed only to state a count of its own; 0 means the real palette size.
  Put32(d, 46, coloursUsed ? coloursUsed : unsigned(palette.size()));
  for (unsigned c : palette) {
    d.resize(d.size() + 4);
    Put32(d, d.size() - 4, c);
  }
  d.insert(d.end(), pixels.begin(), pixels.end());
  // The file size goes in last, because only now are palette and pixels both appended.
  Put32(d, 2, unsigned(d.size()));
  return d;
}

bool Decode(const Bytes& file, SMvDecodedImage& out) {
  // A fresh reader for each call, so nothing carries over between decodes except what the caller
  // keeps in out.
  CMvBMPFileIO io;
  return io.Decode(file.data(), file.size(), out);
}

// Pixel (x, y) of a decoded bitmap as 0xAARRGGBB.
unsigned Pixel(const SMvDecodedImage& img, unsigned x, unsigned y) {
  const u8* p = img.Row(y) + x * 4;
  // The fourth byte is made unsigned before the shift: as a promoted int, 0xFF << 24 would reach
  // the sign bit. Valid only for images of 4 bytes per pixel.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (unsigned(p[3]) << 24);
}

// Our blue, green, red, alpha pixels against FFmpeg's red, green, blue, alpha;
// fiveBit / sixBitGreen: the file's fields are 5 (or 6) bits that we expand
// by shifting and FFmpeg by replicating the top bits (255 where we give 248).
void ExpectSamePixels(const SMvDecodedImage& img, const Bytes& rgba, bool fiveBit, bool sixBitGreen,
                      const std::string& what) {
  // Guards the indexing into rgba below. A failed ASSERT leaves only this function, so the calling
  // test runs on.
  ASSERT_EQ(rgba.size(), size_t(img.width) * img.height * 4) << what;
  unsigned bad = 0;
  for (unsigned y = 0; y < img.height; ++y)
    for (unsigned x = 0; x < img.width; ++x) {
      const u8* ours = img.Row(y) + x * 4;
      const unsigned char* ref = &rgba[(size_t(y) * img.width + x) * 4];
      unsigned r = ref[0], g = ref[1], b = ref[2];
      if (fiveBit) {
        // Clearing the low bits turns replication into shifting: a full 5-bit field is 255 in the
        // reference and 255 & ~7 = 248 here; a full 6-bit green becomes 255 & ~3 = 252, which is
        // 63 << 2.
        r &= ~7u;
        b &= ~7u;
        g &= sixBitGreen ? ~3u : ~7u;
      }
      if (ours[2] != r || ours[1] != g || ours[0] != b || ours[3] != ref[3]) {
        // Only the first three differences are printed; the total is still counted and checked at
        // the end, so a wholly wrong image doesn't flood the log.
        if (++bad < 4)
          ADD_FAILURE() << what << " at " << x << "," << y << ": ours " << int(ours[2]) << " " << int(ours[1]) << " "
                        << int(ours[0]) << " " << int(ours[3]) << " ffmpeg " << int(ref[0]) << " " << int(ref[1])
                        << " " << int(ref[2]) << " " << int(ref[3]);
      }
    }
  EXPECT_EQ(bad, 0u) << what;
}

std::string Source() {
  // The static is initialised by the lambda on the first call, so the picture is made once per
  // process and later tests share it.
  static const std::string path = [] {
    const std::string p = ScratchFolder() + "source.png";
    // An odd width, so every row of every depth is padded.
    RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=37x23 -frames:v 1 '" + p + "'");
    return p;
  }();
  return path;
}

// One pixel format to request from FFmpeg, with the bit depth and compression its header must then
// show and the rounding flags that ExpectSamePixels needs.
struct ToolCase {
  const char* name;
  const char* pixFmt;
  unsigned bits, compression;
  bool fiveBit, sixBitGreen;
};

TEST(BmpRead, FfmpegVariantsDecodeToFfmpegsPixels) {
  const ToolCase cases[] = {
      {"bgr24", "bgr24", 24, 0, false, false}, {"bgra", "bgra", 32, 0, false, false},
      {"rgb555", "rgb555", 16, 0, true, false}, {"rgb565", "rgb565", 16, 3, true, true},
      {"pal8", "pal8", 8, 0, false, false},    {"gray", "gray", 8, 0, false, false},
      {"monob", "monob", 1, 0, false, false},
  };
  for (const ToolCase& c : cases) {
    const std::string path = ScratchFolder() + c.name + ".bmp";
    ASSERT_TRUE(RunTool("ffmpeg -v error -y -i '" + Source() + "' -pix_fmt " + c.pixFmt + " '" + path + "'")) << c.name;
    const Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), 54u) << c.name;
    // From here to the decode the header is pinned, since the table promises a certain depth and
    // compression and the comparison flags depend on them.
    ASSERT_EQ(U32(file, 14), 40u) << c.name;
    ASSERT_EQ(U16(file, 28), c.bits) << c.name;
    ASSERT_EQ(U32(file, 30), c.compression) << c.name;
    ASSERT_LT(int(U32(file, 22)), 0x10000) << c.name;  // bottom-up
    SMvDecodedImage img;
    ASSERT_TRUE(Decode(file, img)) << c.name;
    EXPECT_EQ(img.width, 37u);
    EXPECT_EQ(img.height, 23u);
    // Reports the order of rows in the file. It doesn't affect Row(y), which counts from the top
    // for both orders.
    EXPECT_FALSE(img.fileTopToBottom);
    ExpectSamePixels(img, FfmpegRgba(path), c.fiveBit, c.sixBitGreen, c.name);
  }
}

TEST(BmpRead, ImageMagickRle8DecodesToFfmpegsPixels) {
  const std::string path = ScratchFolder() + "magick-rle8.bmp";
  // The colour limit forces a palette image, which RLE8 needs, and the BMP3 prefix asks for the
  // 40-byte header that the reader accepts.
  ASSERT_TRUE(RunTool("convert '" + Source() + "' -colors 200 -compress RLE 'BMP3:" + path + "'"));
  const Bytes file = ReadBytes(path);
  ASSERT_GE(file.size(), 54u);
  ASSERT_EQ(U32(file, 14), 40u);
  ASSERT_EQ(U16(file, 28), 8u);
  ASSERT_EQ(U32(file, 30), 1u);
  ASSERT_GT(int(U32(file, 22)), 0);
  SMvDecodedImage img;
  ASSERT_TRUE(Decode(file, img));
  ExpectSamePixels(img, FfmpegRgba(path), false, false, "rle8");
  // The second reference guards against a mistake in how one tool expands runs.
  ExpectSamePixels(img, MagickRgba(path), false, false, "rle8 by ImageMagick");
}

// A bottom-up file turned top-down: the height negated and the rows reversed.
Bytes TopDown(const Bytes& file) {
  Bytes out = file;
  const int width = int(U32(file, 18)), height = int(U32(file, 22));
  const unsigned offset = U32(file, 10), bits = U16(file, 28);
  // Rows are rounded up to whole 32-bit words: 37 pixels of 24 bits are 888 bits, (888 + 31) / 32
  // = 28 words, so 112 bytes.
  const size_t row = ((size_t(width) * bits + 31) / 32) * 4;
  // Compressed rows have no fixed length and can't be swapped this way. An empty result signals
  // refusal, and the caller's size check turns it into a test failure.
  if (U32(file, 30) != 0 || height <= 0 || offset + row * height > file.size()) return {};
  Put32(out, 22, unsigned(-height));
  // Reads from file and writes to out, so no row is overwritten before it is copied; with 23 rows,
  // output row 0 is input row 22.
  for (int r = 0; r < height; ++r)
    std::memcpy(&out[offset + row * r], &file[offset + row * (height - 1 - r)], row);
  return out;
}

TEST(BmpRead, TopDownRowsDecodeToFfmpegsPixels) {
  for (const char* variant : {"td24", "td8"}) {
    const std::string made = ScratchFolder() + variant + "-made.bmp", path = ScratchFolder() + variant + ".bmp";
    const bool eight = std::string(variant) == "td8";
    ASSERT_TRUE(RunTool("convert '" + Source() + "'" + (eight ? " -colors 100 -type Palette" : "") + " -compress none 'BMP3:" + made + "'"));
    // The tool's file is bottom-up; only the flipped copy is tested, and it is written to its own
    // path so that FFmpeg judges exactly the bytes decoded here.
    const Bytes file = TopDown(ReadBytes(made));
    ASSERT_GE(file.size(), 54u) << variant;
    ASSERT_EQ(U32(file, 14), 40u);
    ASSERT_EQ(U32(file, 30), 0u);
    ASSERT_EQ(U16(file, 28), eight ? 8u : 24u);
    ASSERT_LT(int(U32(file, 22)), 0);
    WriteBytes(path, file);
    SMvDecodedImage img;
    ASSERT_TRUE(Decode(file, img)) << variant;
    EXPECT_TRUE(img.fileTopToBottom);
    ExpectSamePixels(img, FfmpegRgba(path), false, false, variant);
  }
}

// 4-bit images, plain and RLE4, which neither tool writes: made here from one
// index picture and judged by FFmpeg.
TEST(BmpRead, FourBitAndRle4DecodeToFfmpegsPixels) {
  const int w = 13, h = 5;
  std::vector<unsigned> palette;
  // Entries are 0x00RRGGBB and all differ: entry 1 has blue 16, green 239 and red 40, so 0x28EF10.
  // A wrong index or swapped channels therefore show up as a wrong colour.
  for (unsigned i = 0; i < 16; ++i) palette.push_back((i * 16) | ((255 - i * 16) << 8) | ((i * 40 % 256) << 16));
  auto index = [](int x, int y) { return unsigned((x * 3 + y * 5) % 16); };
  Bytes plain;
  for (int y = h - 1; y >= 0; --y) {
    // 13 pixels of 4 bits fill six and a half bytes, rounded up to a row of 8.
    Bytes row(((w * 4 + 31) / 32) * 4, 0);
    // The even pixel takes the high half of the byte: in row 0 pixels 0 and 1 have indices 0 and
    // 3, which gives 0x03.
    for (int x = 0; x < w; ++x) row[x / 2] |= (unsigned char)(index(x, y) << ((x & 1) ? 0 : 4));
    plain.insert(plain.end(), row.begin(), row.end());
  }
  Bytes rle;
  for (int y = h - 1; y >= 0; --y) {
    // A run of 4 (two values alternating), a literal of 7, the rest as a run.
    rle.push_back(4);
    rle.push_back((unsigned char)((index(0, y) << 4) | index(1, y)));
    // A zero followed by a count of 3 or more opens a literal. Seven pixels need 4 bytes, and the
    // unused low half of the last one is 0.
    rle.push_back(0);
    rle.push_back(7);
    for (int x = 4; x < 11; x += 2) rle.push_back((unsigned char)((index(x, y) << 4) | (x + 1 < 11 ? index(x + 1, y) : 0)));
    rle.push_back(0);  // 4 bytes read: even, no pad
    rle.pop_back();
    // The run of 2 covers pixels 11 and 12, completing 4 + 7 + 2 = 13. The two zeros after it end
    // the row.
    rle.push_back(2);
    rle.push_back((unsigned char)((index(11, y) << 4) | index(12, y)));
    rle.push_back(0);
    rle.push_back(0);
  }
  // Zero and one mark the end of the bitmap.
  rle.push_back(0);
  rle.push_back(1);
  // The first run repeats the pair of pixels 0 and 1, so make the picture
  // agree: pixels 2 and 3 of every row equal 0 and 1.
  for (const char* variant : {"plain4", "rle4"}) {
    const bool isRle = std::string(variant) == "rle4";
    const Bytes file = MakeBmp(w, h, 4, isRle ? 2 : 0, palette, isRle ? rle : plain);
    const std::string path = ScratchFolder() + variant + ".bmp";
    WriteBytes(path, file);
    SMvDecodedImage img;
    ASSERT_TRUE(Decode(file, img)) << variant;
    ExpectSamePixels(img, FfmpegRgba(path), false, false, variant);
    // Only the plain file is also held to the index formula. In the RLE file pixels 2 and 3 repeat
    // pixels 0 and 1, so FFmpeg alone is its reference.
    if (!isRle) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(Pixel(img, x, y), palette[index(x, y)] | 0xFF000000u);
    }
  }
}

TEST(BmpRead, SmallCasesOfEachDecoder) {
  SMvDecodedImage img;
  // RLE8 03 41 00 00: three pixels of entry 0x41, then the row ends.
  std::vector<unsigned> palette(256);
  // A grey ramp, where entry i has all three channels equal to i, so the index can be read
  // straight from the colour.
  for (unsigned i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  // There is no end-of-bitmap mark here: once the only row has ended the image is complete and the
  // data may stop.
  ASSERT_TRUE(Decode(MakeBmp(4, 1, 8, 1, palette, {3, 0x41, 0, 0}), img));
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF414141u);
  EXPECT_EQ(Pixel(img, 2, 0), 0xFF414141u);
  EXPECT_EQ(Pixel(img, 3, 0), 0xFF000000u);  // never reached: entry 0
  // 16-bit 0x7FFF as 5-5-5: 248 each.
  ASSERT_TRUE(Decode(MakeBmp(1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}), img));
  EXPECT_EQ(Pixel(img, 0, 0), 0xFFF8F8F8u);
  // 1-bit 0x80 over black and white: one white pixel, seven black.
  ASSERT_TRUE(Decode(MakeBmp(8, 1, 1, 0, {0, 0xFFFFFF}, {0x80, 0, 0, 0}), img));
  EXPECT_EQ(Pixel(img, 0, 0), 0xFFFFFFFFu);
  for (unsigned x = 1; x < 8; ++x) EXPECT_EQ(Pixel(img, x, 0), 0xFF000000u);
  // 32-bit keeps its fourth byte.
  ASSERT_TRUE(Decode(MakeBmp(1, 1, 32, 0, {}, {1, 2, 3, 4}), img));
  EXPECT_EQ(Pixel(img, 0, 0), 0x04030201u);
}

TEST(BmpRead, RunsStayInTheirRowAndAnEarlyEndLeavesTheRestDefined) {
  std::vector<unsigned> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  SMvDecodedImage img;
  // Row 0 (bottom): a run of 200 over a width of 3, a literal of 5 pixels
  // past the row, end of line; row 1: end of bitmap at once; row 2 never read.
  const Bytes rle = {200, 1, 0, 5, 2, 2, 2, 2, 2, 0, 0, 0, 0, 1};
  ASSERT_TRUE(Decode(MakeBmp(3, 3, 8, 1, palette, rle), img));
  // The file's first row is the bottom one, y = 2. Entry 1 is 0x0000FF, so the clipped run gives
  // opaque blue.
  for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(Pixel(img, x, 2), 0xFF0000FFu) << x;
  for (unsigned y = 0; y < 2; ++y)
    for (unsigned x = 0; x < 3; ++x) EXPECT_EQ(Pixel(img, x, y), 0xFF000000u) << x << "," << y;
  // An index beyond the palette is a pixel of four zero bytes.
  ASSERT_TRUE(Decode(MakeBmp(2, 1, 8, 0, palette, {1, 9, 0, 0}, 4), img));
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(img, 1, 0), 0u);
}

TEST(BmpRead, HostileHeadersAreRefusedBeforeAllocating) {
  std::vector<unsigned> palette(4, 0x123456);
  // Three indices per row, padded to 4, times two rows make 8 bytes. The palette ends at 70, so
  // the file has 78 bytes.
  const Bytes good = MakeBmp(3, 2, 8, 0, palette, Bytes(8, 1));
  SMvDecodedImage img;
  ASSERT_TRUE(Decode(good, img));
  struct Mutation {
    const char* what;
    size_t offset;
    unsigned value;
  };
  const Mutation cases[] = {
      {"info header 124", 14, 124},   {"planes 2", 26, 2},          {"width 0", 18, 0},
      {"width negative", 18, unsigned(-3)},
      {"height 0", 22, 0},            {"height INT_MIN", 22, 0x80000000u},
      {"huge width", 18, 0x7FFFFFFF}, {"huge height", 22, 0x7FFFFFFF},
      {"offset past end", 10, 100000}, {"offset wraps", 10, 0xFFFFFFF0u},
      {"2 bits", 28, 2},             {"compression 4", 30, 4},
      {"RLE8 at 24 bits", 30, 1},    {"colours beyond file", 46, 200},
  };
  for (const Mutation& m : cases) {
    Bytes bad = good;
    // Planes and depth are 16-bit fields. A 32-bit write at 26 would also zero the depth, and the
    // file would then be refused for the wrong reason.
    if (m.offset == 28)
      bad[28] = (unsigned char)m.value;
    else if (m.offset == 26)
      bad[26] = (unsigned char)m.value;
    else
      Put32(bad, m.offset, m.value);
    // This case needs two changes: the table sets compression 1, and the depth is changed here.
    if (std::string(m.what) == "RLE8 at 24 bits") bad[28] = 24;
    EXPECT_FALSE(Decode(bad, img)) << m.what;
    // On the first case img still holds the good picture decoded above, so this also shows that a
    // refusal drops the earlier result.
    EXPECT_EQ(img.pixels, nullptr) << m.what;
  }
  // Every cut of the file is refused (the pixel data ends early).
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + long(n));
    EXPECT_FALSE(Decode(cut, img)) << n;
  }
  // Bit fields need the masks inside the file.
  EXPECT_FALSE(Decode(MakeBmp(1, 1, 16, 3, {}, {}), img));
  // An RLE file that claims far more pixels than its bytes could describe.
  EXPECT_FALSE(Decode(MakeBmp(100000, 100000, 8, 1, palette, {0, 1}), img));
}

TEST(BmpRead, RleEscapesThatCannotBeReadFail) {
  std::vector<unsigned> palette(4, 0x123456);
  SMvDecodedImage img;
  const Bytes cases[] = {
      {0, 2, 1, 1, 0, 1},  // delta
      {0, 5, 1, 1},        // literal past the end
      {0, 3, 1, 1, 1},     // literal without its pad byte
      {2, 1},              // no end of bitmap and no more data
      {2},                 // half a pair
  };
  for (const Bytes& rle : cases) EXPECT_FALSE(Decode(MakeBmp(4, 2, 8, 1, palette, rle), img));
  EXPECT_FALSE(Decode(MakeBmp(4, 2, 4, 2, palette, {0, 2, 1, 1}), img));
  // Three 4-bit pixels take 2 bytes, an even number, so no pad byte follows and the next pair ends
  // the row.
  EXPECT_TRUE(Decode(MakeBmp(4, 2, 4, 2, palette, {0, 3, 0x12, 0x30, 0, 0, 0, 1}), img));
  // Five pixels take 3 bytes, so one pad byte comes before the end mark. The fifth pixel lies past
  // the width of 4 and is dropped without an error.
  EXPECT_TRUE(Decode(MakeBmp(4, 2, 4, 2, palette, {0, 5, 0x12, 0x31, 0x20, 0, 0, 1}), img));
}

TEST(BmpRead, CanReadAcceptsOnlyTheFortyByteHeader) {
  const Bytes good = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
  EXPECT_TRUE(CMvBMPFileIO::CanReadBytes(good.data(), good.size()));
  Bytes v5 = good;
  Put32(v5, 14, 124);
  EXPECT_FALSE(CMvBMPFileIO::CanReadBytes(v5.data(), v5.size()));
  // One byte less than the two headers together.
  EXPECT_FALSE(CMvBMPFileIO::CanReadBytes(good.data(), 53));
  Bytes notBm = good;
  notBm[1] = 'A';
  EXPECT_FALSE(CMvBMPFileIO::CanReadBytes(notBm.data(), notBm.size()));
  CMvString name, ext, markup;
  CMvBMPFileIO io;
  io.GetName(name);
  io.GetExtension(ext);
  io.GetOptionsMarkup(markup);
  // Name, extension and option markup are compared in full, so any change to these strings has to
  // be made here too.
  EXPECT_STREQ(name.GetText(), "Windows Bitmap");
  EXPECT_STREQ(ext.GetText(), ".bmp");
  EXPECT_STREQ(markup.GetText(),
               "<p><tab><checkbox name=\"StripAlpha\" align=\"center\" default=\"0\"> Strip Alpha channel</p>");
}

// ---- writing

struct Picture {
  unsigned width, height, bpp;
  std::vector<u8> bytes;
  std::vector<const u8*> rows;
  Picture(unsigned w, unsigned h, unsigned b) : width(w), height(h), bpp(b), bytes(size_t(w) * h * b) {
    // Makes neighbouring bytes differ, so swapped channels or shifted rows are noticed: bytes 0, 1
    // and 7 are 0, 37 and 4.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = u8((i * 37 + i / 7) & 255);
    for (unsigned y = 0; y < h; ++y) rows.push_back(&bytes[size_t(y) * w * b]);
  }
};

TEST(BmpWrite, ThreeByTwoLayout) {
  Picture pic(3, 2, 3);
  const std::string path = ScratchFolder() + "w3x2.bmp";
  ASSERT_TRUE(CMvBMPFileIO::WritePixels(CMvString(path.c_str()), pic.rows.data(), 3, 2, 3, false, false));
  const Bytes f = ReadBytes(path);
  // Three pixels are 9 bytes, padded to 12; two rows make 24, and with the pixels starting at 64
  // the file has 88 bytes.
  ASSERT_EQ(f.size(), 88u);
  EXPECT_EQ(U32(f, 2), 88u);
  EXPECT_EQ(U32(f, 10), 64u);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(U32(f, 22), 2u);
  EXPECT_EQ(U16(f, 28), 24u);
  EXPECT_EQ(U32(f, 34), 24u);
  // The pixels start at 64, not directly after the headers at 54, and the ten bytes between are
  // zero.
  for (size_t i = 54; i < 64; ++i) EXPECT_EQ(f[i], 0) << i;
  // The bottom row first, padded to 12 bytes.
  EXPECT_EQ(0, std::memcmp(&f[64], pic.rows[1], 9));
  EXPECT_EQ(f[73] | f[74] | f[75], 0);
  EXPECT_EQ(0, std::memcmp(&f[76], pic.rows[0], 9));
}

TEST(BmpWrite, FilesReopenInFfmpegAndImageMagickWithTheSamePixels) {
  // swap marks source pixels stored red first, strip drops the fourth byte, and bits is the depth
  // the written header must show: 4 bytes per pixel stripped gives 24.
  struct Case {
    const char* name;
    unsigned bpp;
    bool swap, strip;
    unsigned bits;
  };
  const Case cases[] = {
      {"rgb24", 3, false, false, 24}, {"rgba32", 4, false, false, 32},
      {"rgba-stripped", 4, true, true, 24}, {"rgb-swapped", 3, true, false, 24},
  };
  for (const Case& c : cases) {
    Picture pic(29, 7, c.bpp);
    if (c.bpp == 4)  // opaque, so that no reader's alpha handling enters
      for (size_t i = 3; i < pic.bytes.size(); i += 4) pic.bytes[i] = 255;
    const std::string path = ScratchFolder() + "written-" + c.name + ".bmp";
    ASSERT_TRUE(CMvBMPFileIO::WritePixels(CMvString(path.c_str()), pic.rows.data(), pic.width, pic.height, c.bpp,
                                          c.swap, c.strip));
    const Bytes f = ReadBytes(path);
    EXPECT_EQ(U16(f, 28), c.bits) << c.name;
    for (const Bytes& ref : {FfmpegRgba(path), MagickRgba(path)}) {
      ASSERT_EQ(ref.size(), size_t(pic.width) * pic.height * 4) << c.name;
      for (unsigned y = 0; y < pic.height; ++y)
        for (unsigned x = 0; x < pic.width; ++x) {
          const u8* s = pic.rows[y] + x * c.bpp;
          const unsigned char* r = &ref[(size_t(y) * pic.width + x) * 4];
          // Without swap the source is blue first, so red is byte 2; with swap it is byte 0.
          const unsigned red = c.swap ? s[0] : s[2], blue = c.swap ? s[2] : s[0];
          ASSERT_EQ(r[0], red) << c.name << " " << x << "," << y;
          ASSERT_EQ(r[1], s[1]) << c.name << " " << x << "," << y;
          ASSERT_EQ(r[2], blue) << c.name << " " << x << "," << y;
        }
    }
    SMvDecodedImage img;
    ASSERT_TRUE(Decode(f, img));
    for (unsigned y = 0; y < pic.height; ++y)
      for (unsigned x = 0; x < pic.width; ++x)
        ASSERT_EQ(img.Row(y)[x * 4 + 1], pic.rows[y][x * c.bpp + 1]);
  }
}

TEST(BmpWrite, AFailedWriteKeepsTheExistingFile) {
  const std::string path = ScratchFolder() + "kept.bmp";
  const Bytes before = {'o', 'l', 'd'};
  WriteBytes(path, before);
  // The size limit applies to a whole process, so it is set in a child and leaves the test
  // runner's own writes alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes past 4 KiB fail in the child.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 64 x 64 x 4 = 16384 bytes of pixels, well over the limit.
    Picture pic(64, 64, 4);
    const bool ok = CMvBMPFileIO::WritePixels(CMvString(path.c_str()), pic.rows.data(), 64, 64, 4, false, false);
    // Exit code 0 means the write failed as wanted. _exit skips the exit handlers and stream
    // buffers inherited from the parent, so nothing is run or printed twice.
    _exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a normal exit from death by a signal, which would leave no exit code to judge.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(ReadBytes(path + ".part").empty());
  // Refused arguments write nothing either.
  EXPECT_FALSE(CMvBMPFileIO::WritePixels(CMvString(path.c_str()), nullptr, 1, 1, 3, false, false));
  EXPECT_EQ(ReadBytes(path), before);
}

// ---- TGA

Bytes MakeTga(unsigned w, unsigned h, unsigned depth, unsigned descriptor, const std::string& id, unsigned mapEntries,
              const Bytes& pixels, unsigned type = 2) {
  // The 18-byte header is followed by the identifier, the colour map and the pixels, in that
  // order. Identifier length and map count are each stored in one byte here, so both must stay
  // below 256.
  Bytes d(18, 0);
  d[0] = (unsigned char)id.size();
  d[1] = mapEntries ? 1 : 0;
  d[2] = (unsigned char)type;
  d[5] = (unsigned char)mapEntries;
  d[7] = mapEntries ? 24 : 0;
  d[12] = (unsigned char)w;
  d[13] = (unsigned char)(w >> 8);
  d[14] = (unsigned char)h;
  d[15] = (unsigned char)(h >> 8);
  d[16] = (unsigned char)depth;
  d[17] = (unsigned char)descriptor;
  for (char c : id) d.push_back((unsigned char)c);
  // Three bytes per entry for the 24-bit map. The filler 0xEE matches none of the pixel values in
  // the test that uses a map, so reading from too early a position is noticed.
  for (unsigned i = 0; i < mapEntries * 3; ++i) d.push_back(0xEE);
  for (unsigned char b : pixels) d.push_back(b);
  return d;
}

TEST(Tga, IdentifierAndColourMapAreSkippedAndRowOrderFollowsTheOrigin) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, 24-bit
  for (unsigned descriptor : {0u, 0x20u}) {
    // 18 header bytes, 14 of identifier and 6 of map put the first pixel at byte 38.
    const Bytes file = MakeTga(2, 2, 24, descriptor, "made by a test", 2, pixels);
    const std::string path = ScratchFolder() + "id-" + std::to_string(descriptor) + ".tga";
    WriteBytes(path, file);
    SMvDecodedImage img;
    ASSERT_TRUE(CMvBMPFileIO::ReadTGA(img, path.c_str()));
    EXPECT_EQ(img.bytesPerPixel, 3u);
    const u8* top = img.Row(0);
    // With 0x20 set the first stored row is the top one; without it the top row is the second,
    // from byte 6. TGA rows have no padding.
    const unsigned first = descriptor ? 0 : 6;
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(top[i], pixels[first + i]) << descriptor;
    // FFmpeg agrees.
    const Bytes ref = FfmpegRgba(path);
    ASSERT_EQ(ref.size(), 16u);
    for (unsigned p = 0; p < 4; ++p) {
      const u8* s = img.Row(p / 2) + (p % 2) * 3;
      EXPECT_EQ(ref[p * 4], s[2]);
      EXPECT_EQ(ref[p * 4 + 1], s[1]);
      EXPECT_EQ(ref[p * 4 + 2], s[0]);
    }
  }
}

TEST(Tga, ImageMagickFileReadsToFfmpegsPixels) {
  const std::string path = ScratchFolder() + "magick.tga";
  ASSERT_TRUE(RunTool("convert '" + Source() + "' -alpha on -compress none '" + path + "'"));
  const Bytes file = ReadBytes(path);
  ASSERT_GE(file.size(), 18u);
  ASSERT_EQ(file[2], 2);
  SMvDecodedImage img;
  ASSERT_TRUE(CMvBMPFileIO::DecodeTGA(file.data(), file.size(), img));
  // ExpectSamePixels steps 4 bytes per pixel, so a 3-byte image must not get that far.
  ASSERT_EQ(img.bytesPerPixel, 4u);
  ExpectSamePixels(img, FfmpegRgba(path), false, false, "tga");
}

TEST(Tga, RefusedFiles) {
  const Bytes pixels(12, 7);
  SMvDecodedImage img;
  // 30 is the full length, 18 + 12, so the type and not a missing byte is what differs from a good
  // file.
  EXPECT_FALSE(CMvBMPFileIO::DecodeTGA(MakeTga(2, 2, 24, 0, "", 0, pixels, 10).data(), 30, img));  // run-length
  Bytes t = MakeTga(2, 2, 24, 0x10, "", 0, pixels);  // right to left
  EXPECT_FALSE(CMvBMPFileIO::DecodeTGA(t.data(), t.size(), img));
  t = MakeTga(2, 2, 16, 0, "", 0, pixels);
  EXPECT_FALSE(CMvBMPFileIO::DecodeTGA(t.data(), t.size(), img));
  t = MakeTga(2, 2, 24, 0, "abc", 0, pixels);
  // The buffer stays whole and only the stated size shrinks, from 32 down to none of its 33 bytes
  // being offered, so the reader must go by the size it is given.
  for (size_t n = 0; n < t.size(); ++n) EXPECT_FALSE(CMvBMPFileIO::DecodeTGA(t.data(), n, img)) << n;
  EXPECT_TRUE(CMvBMPFileIO::DecodeTGA(t.data(), t.size(), img));
  EXPECT_FALSE(CMvBMPFileIO::ReadTGA(img, (ScratchFolder() + "missing.tga").c_str()));
}

}  // namespace
