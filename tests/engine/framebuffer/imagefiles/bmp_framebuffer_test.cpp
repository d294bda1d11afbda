/*
 * Reads bitmaps and a TGA file into frame buffers and writes buffers out as bitmaps, checking each
 * pixel against a known source. The inputs are made by ffmpeg or built byte by byte, so header
 * fields, row order and pixel offset can be chosen per case. The written files are decoded by
 * ffmpeg and ImageMagick instead of the code under test. Besides the pixels, the tests check who
 * owns the memory, since a suitable file block becomes the image itself, and what a failed write
 * leaves on disk.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>

#include "test_tools.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/imagefiles/MvImageFileIO.h"
#include "tinctor/storage/MvStorageXMLFile.h"

using namespace imagefiles_test;

namespace {

using Bytes = std::vector<unsigned char>;

// Draws a 21 x 9 test picture and converts it to the wanted pixel format. The source file is
// shared and overwritten by each call, so calls must not run at the same time.
std::string FfmpegBmp(const char* name, const char* pixFmt) {
  const std::string src = ScratchFolder() + "fb-source.png", path = ScratchFolder() + name;
  RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=21x9 -frames:v 1 '" + src + "'");
  RunTool("ffmpeg -v error -y -i '" + src + "' -pix_fmt " + pixFmt + " '" + path + "'");
  return path;
}

TEST(BmpFrameBuffer, ReadGivesAComplexBufferInTheAskedOrderAndDepth) {
  const std::string path = FfmpegBmp("fb-pal8.bmp", "pal8");
  Bytes file = ReadBytes(path);
  ASSERT_EQ(U32(file, 14), 40u);
  const Bytes ref = FfmpegRgba(path);
  ASSERT_EQ(ref.size(), 21u * 9 * 4);
  // Refers to the bytes of file without copying them: the change to file[0] at the end of the test
  // has to show through data.
  Tinctor::CMvHeapBuffer data(file.data(), file.size(), file.size());
  CMvBMPFileIO io;
  ASSERT_TRUE(io.CanRead(data, nullptr));
  for (bool keep : {false, true}) {
    std::unique_ptr<CMvFrameBuffer> fb(io.Read(data, nullptr, nullptr, keep));
    ASSERT_TRUE(fb);
    auto* complex = dynamic_cast<Tinctor::CMvComplexFrameBuffer*>(fb.get());
    ASSERT_TRUE(complex);
    EXPECT_EQ(complex->GetFormat().type, kFrameTypeRGBA);
    EXPECT_EQ(complex->GetFormat().precision, kPrecision8);
    // Keeping the file's order changes only how the pixels are stored. GetPixel8 returns r, g, b
    // by meaning, so the loop below expects the same values for both settings.
    EXPECT_EQ(complex->GetChannelOrder(), keep ? kChannelOrderBGR : kChannelOrderRGB);
    for (u32 y = 0; y < 9; ++y)
      for (u32 x = 0; x < 21; ++x) {
        u8 r, g, b, a;
        fb->GetPixel8(x, y, &r, &g, &b, &a);
        const unsigned char* e = &ref[(y * 21 + x) * 4];
        ASSERT_EQ(r, e[0]) << x << "," << y;
        ASSERT_EQ(g, e[1]);
        ASSERT_EQ(b, e[2]);
      }
  }
  // A quality asking for float pixels.
  std::unique_ptr<SRenderQuality> q(SRenderQuality::FromText("0,32f"));
  std::unique_ptr<CMvFrameBuffer> fb(io.Read(data, nullptr, q.get(), false));
  auto* complex = dynamic_cast<Tinctor::CMvComplexFrameBuffer*>(fb.get());
  ASSERT_TRUE(complex);
  EXPECT_EQ(complex->GetFormat().precision, kPrecision32Float);
  float px[4];
  complex->GetPixelFloat(3, 4, px);
  // Pixel (3, 4) starts at byte (4 x 21 + 3) x 4 = 348 of the reference, where its red value lies.
  EXPECT_NEAR(px[0], ref[(4 * 21 + 3) * 4] / 255.0f, 1e-6);
  // Not a bitmap.
  file[0] = 'X';
  EXPECT_EQ(io.Read(data, nullptr, nullptr, false), nullptr);
}

// A 24- or 32-bit bitmap made here: pixel (x, y) of the picture is blue
// x * 5, green y * 9, red x ^ y, alpha 200 (32-bit).
Bytes MakeBitmap(u32 width, u32 height, u32 bits, bool topDown, u32 pixelOffset) {
  // Bitmap rows are padded to a multiple of 4 bytes: 13 pixels of 24 bits are 39 bytes, stored as
  // 40.
  const u32 bpp = bits / 8, row = (width * bpp + 3) & ~3u;
  Bytes f(pixelOffset + size_t(row) * height, 0);
  // Copied with memcpy because the fields lie at offsets such as 2, 10 and 14, which are not
  // aligned for a 32-bit store.
  auto put32 = [&](size_t o, u32 v) { std::memcpy(&f[o], &v, 4); };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, u32(f.size()));
  put32(10, pixelOffset);
  put32(14, 40);
  put32(18, width);
  // A negative height marks a file whose first row is the top one; 5 rows are stored as
  // 0xFFFFFFFB.
  put32(22, topDown ? u32(-i32(height)) : height);
  f[26] = 1;
  f[28] = u8(bits);
  for (u32 i = 0; i < height; ++i) {
    // Row i of the file holds picture row y. Bottom-up with 5 rows, the first row in the file is y
    // = 4.
    const u32 y = topDown ? i : height - 1 - i;
    for (u32 x = 0; x < width; ++x) {
      unsigned char* p = &f[pixelOffset + size_t(i) * row + size_t(x) * bpp];
      p[0] = u8(x * 5);
      p[1] = u8(y * 9);
      p[2] = u8(x ^ y);
      if (bpp == 4) p[3] = 200;
    }
  }
  return f;
}

// Compares a buffer with the picture MakeBitmap draws. A file without an alpha channel must read
// as opaque, 255.
void ExpectPicture(const CMvFrameBuffer& fb, u32 width, u32 height, u32 bits) {
  ASSERT_EQ(fb.GetWidth(), width);
  ASSERT_EQ(fb.GetHeight(), height);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8 r, g, b, a;
      fb.GetPixel8(x, y, &r, &g, &b, &a);
      ASSERT_EQ(b, u8(x * 5)) << x << "," << y;
      ASSERT_EQ(g, u8(y * 9)) << x << "," << y;
      ASSERT_EQ(r, u8(x ^ y)) << x << "," << y;
      ASSERT_EQ(a, bits == 32 ? 200 : 255) << x << "," << y;
    }
}

// A 32-bit file in a shared block, pixels at a multiple of 32 and a width of
// whole 16s, becomes the image without a copy; other files are imported.
TEST(BmpFrameBuffer, ThirtyTwoBitFilesInSharedBlocksAreReadWithoutACopy) {
  struct Case { u32 width, bits, offset; bool topDown, shared, zeroCopy; };
  // Most refusals miss a single condition: width 17 is not a multiple of 16, offset 54 is not a
  // multiple of 32, one 32-bit file is not in a shared block, and one shared file has 24 bits.
  const Case cases[] = {
      {32, 32, 64, false, true, true},  {16, 32, 96, true, true, true},   {17, 32, 64, false, true, false},
      {32, 32, 54, false, true, false}, {32, 32, 64, false, false, false}, {32, 24, 64, true, true, false},
      {13, 24, 54, false, false, false}, {100, 24, 64, false, false, false}, {64, 32, 64, true, false, false},
      {100, 24, 54, true, true, false},
  };
  CMvBMPFileIO io;
  for (const Case& c : cases)
    for (bool keep : {true, false}) {
      const Bytes file = MakeBitmap(c.width, 5, c.bits, c.topDown, c.offset);
      std::unique_ptr<CMvFrameBuffer> fb;
      const u8* fileStart = nullptr;
      Tinctor::CMvSharedBuffer* block = nullptr;
      // Declared after fb but needed only while Read runs, as an unshared file is imported into
      // the image's own memory.
      Bytes plain = file;
      Tinctor::CMvHeapBuffer borrowed(plain.data(), plain.size(), plain.size());
      if (c.shared) {
        // The test holds this first reference itself and gives it back below.
        block = new Tinctor::CMvSharedBuffer(file.size());
        std::memcpy(block->GetData(), file.data(), file.size());
        block->SetUsed(file.size());
        fileStart = block->GetData();
        fb.reset(io.Read(*block, nullptr, nullptr, keep));
      } else {
        fb.reset(io.Read(borrowed, nullptr, nullptr, keep));
      }
      ASSERT_TRUE(fb) << c.width << " " << c.bits << " " << c.offset;
      auto* complex = dynamic_cast<Tinctor::CMvComplexFrameBuffer*>(fb.get());
      ASSERT_TRUE(complex);
      EXPECT_EQ(complex->GetFormat().precision, kPrecision8);
      EXPECT_EQ(complex->GetChannelOrder(), keep ? kChannelOrderBGR : kChannelOrderRGB);
      // For unshared files block is null, so the comparison then also demands that the image has
      // memory of its own.
      EXPECT_EQ(complex->GetMemory() == block, c.zeroCopy) << c.width << " " << c.bits << " " << c.offset;
      if (c.zeroCopy) {
        // The pixels must start at their offset inside the original block, so neither the read nor
        // the channel order change may have moved them.
        EXPECT_EQ(complex->GetConstData(), fileStart + c.offset);
      }
      if (block) {
        if (!c.zeroCopy) {
          EXPECT_EQ(block->GetData(), fileStart);  // a refused plane leaves the block as it was
        }
        // Released before the pixels are compared: a zero-copy image must keep the block alive
        // through its own reference.
        block->ReleaseReference();
      }
      ExpectPicture(*fb, c.width, 5, c.bits);
    }
}

// The output depth of the quality applies to every path.
TEST(BmpFrameBuffer, TwentyFourAndThirtyTwoBitFilesInTheAskedDepth) {
  std::unique_ptr<SRenderQuality> q(SRenderQuality::FromText("0,32f"));
  CMvBMPFileIO io;
  for (u32 bits : {24u, 32u}) {
    Bytes file = MakeBitmap(16, 3, bits, false, 64);
    Tinctor::CMvHeapBuffer data(file.data(), file.size(), file.size());
    std::unique_ptr<CMvFrameBuffer> fb(io.Read(data, nullptr, q.get(), false));
    auto* complex = dynamic_cast<Tinctor::CMvComplexFrameBuffer*>(fb.get());
    ASSERT_TRUE(complex) << bits;
    EXPECT_EQ(complex->GetFormat().precision, kPrecision32Float);
    float v[4];
    complex->GetPixelFloat(3, 2, v);
    // Pixel (3, 2) has red 3 ^ 2 = 1 and blue 3 x 5 = 15, so swapped channels would show.
    EXPECT_NEAR(v[0], (3 ^ 2) / 255.0f, 1e-6);
    EXPECT_NEAR(v[2], 15 / 255.0f, 1e-6);
    EXPECT_NEAR(v[3], bits == 32 ? 200 / 255.0f : 1.0f, 1e-6);
  }
  // Pixel rows the file does not hold are refused.
  Bytes cut = MakeBitmap(16, 3, 32, false, 64);
  // Cuts one 32-bit pixel off the last row while the header still states the full size.
  cut.resize(cut.size() - 4);
  Tinctor::CMvHeapBuffer data(cut.data(), cut.size(), cut.size());
  EXPECT_EQ(io.Read(data, nullptr, nullptr, false), nullptr);
}

TEST(BmpFrameBuffer, WriteFileFromASimpleBufferReopensInFfmpegAndImageMagick) {
  CMvSimpleFrameBuffer simple;
  ASSERT_TRUE(simple.Allocate(13, 6, 4, true, 0));
  for (u32 y = 0; y < 6; ++y)
    for (u32 x = 0; x < 13; ++x) {
      u8* p = simple.GetRows()[y] + x * 4;
      // With x up to 12 and y up to 5 the products stay at 228, 200 and 60, so no value wraps.
      p[0] = u8(x * 19);
      p[1] = u8(y * 40);
      p[2] = u8(x * y);
      p[3] = 255;
    }
  CMvBMPFileIO io;
  CMvString text;
  CMvStorageXMLFile options(&text, CMvString("options"), false);
  for (bool strip : {false, true}) {
    options.SetBool(CMvString("StripAlpha"), strip);
    const std::string path = ScratchFolder() + (strip ? "simple-24.bmp" : "simple-32.bmp");
    ASSERT_TRUE(io.WriteFile(CMvString(path.c_str()), simple, &options));
    const Bytes f = ReadBytes(path);
    EXPECT_EQ(U16(f, 28), strip ? 24u : 32u);
    EXPECT_EQ(U32(f, 10), 64u);
    // Two independent decoders must agree with the buffer. Alpha is not compared, so the same loop
    // serves both the 24-bit and the 32-bit file.
    for (const Bytes& ref : {FfmpegRgba(path), MagickRgba(path)}) {
      ASSERT_EQ(ref.size(), 13u * 6 * 4);
      for (u32 y = 0; y < 6; ++y)
        for (u32 x = 0; x < 13; ++x) {
          u8 r, g, b, a;
          simple.GetPixel8(x, y, &r, &g, &b, &a);
          const unsigned char* e = &ref[(y * 13 + x) * 4];
          ASSERT_EQ(e[0], r) << x << "," << y;
          ASSERT_EQ(e[1], g);
          ASSERT_EQ(e[2], b);
        }
    }
  }
  // Without options a buffer with alpha gives a 32-bit file.
  const std::string plain = ScratchFolder() + "simple-plain.bmp";
  ASSERT_TRUE(io.WriteFile(CMvString(plain.c_str()), simple, nullptr));
  EXPECT_EQ(U16(ReadBytes(plain), 28), 32u);
}

TEST(BmpFrameBuffer, AFailedWriteFileKeepsTheExistingFile) {
  const std::string path = ScratchFolder() + "kept-fb.bmp";
  const Bytes before = {'k', 'e', 'e', 'p'};
  WriteBytes(path, before);
  // The file size limit set below holds for a whole process, so the failing write runs in a child
  // and the test process stays unlimited.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default exceeding the limit kills the process with this signal. When it is ignored, the
    // write call fails instead and WriteFile can report it.
    signal(SIGXFSZ, SIG_IGN);
    // The picture needs 64 x 64 x 3 = 12288 bytes, so the write runs into 2048 partway.
    rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
    CMvSimpleFrameBuffer simple;
    if (!simple.Allocate(64, 64, 3, true, 0)) _exit(2);
    CMvBMPFileIO io;
    // Exit code 0 means the write failed as wanted, 1 that it succeeded and 2 that the setup
    // failed. _exit skips the exit handlers and buffered output inherited from the test process.
    _exit(io.WriteFile(CMvString(path.c_str()), simple, nullptr) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Together with the check of the .part name, this shows that the failure neither touched the old
  // file nor left partial data beside it.
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(ReadBytes(path + ".part").empty());
}

}  // namespace

namespace {

TEST(TgaFrameBuffer, ReadsIntoASimpleBufferWithBlueFirst) {
  // 2 x 1, 32-bit, an identifier of 3 bytes, bottom-left origin.
  Bytes file(18, 0);
  file[0] = 3;
  file[2] = 2;
  file[12] = 2;
  file[14] = 1;
  file[16] = 32;
  // 97 to 99 are the identifier the reader must skip. The two pixels follow, blue first, so pixel
  // 1 is 5, 6, 7, 8 and reads as r = 7, g = 6, b = 5, a = 8.
  for (int b : {97, 98, 99, 1, 2, 3, 4, 5, 6, 7, 8}) file.push_back((unsigned char)b);
  file.push_back(9);  // one spare byte after the pixels
  const std::string path = ScratchFolder() + "fb.tga";
  WriteBytes(path, file);
  CMvSimpleFrameBuffer simple;
  ASSERT_TRUE(CMvBMPFileIO::ReadTGA(simple, path.c_str()));
  EXPECT_EQ(simple.GetWidth(), 2u);
  EXPECT_EQ(simple.GetBytesPerPixel(), 4u);
  EXPECT_FALSE(simple.IsTopToBottom());
  EXPECT_EQ(simple.GetChannelOrder(), kChannelOrderBGR);
  u8 r, g, b, a;
  simple.GetPixel8(1, 0, &r, &g, &b, &a);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(g, 6);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(a, 8);
  EXPECT_FALSE(CMvBMPFileIO::ReadTGA(simple, (ScratchFolder() + "none.tga").c_str()));
}

}  // namespace
