// The resource archive: directory rules, image decoding, fonts through
// FreeType, and hostile archives refused before anything is allocated.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../foundation/test_folder.h"
#include "archive_writer.h"
#include "tinctor/text/MvFont.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/style/MvResourceFile.h"
#include "tinctor/storage/MvValue.h"

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<unsigned char> FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class Archive : public ::testing::Test {
 protected:
  TestFolder dir;
  std::string Save(const std::vector<unsigned char>& bytes, const char* name = "a.mvrf") {
    const std::string path = dir.Path(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  void TearDown() override { CMvResourceFile::CloseResourceArchive(); }
};

// A 5 x 2 image of 3-byte B, G, R pixels: rows of 16 bytes, bottom first.
std::vector<unsigned char> RgbRows() {
  std::vector<unsigned char> rows(32, 0xEE);  // padding bytes stay 0xEE
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 5; ++x) {
      unsigned char* p = &rows[size_t(row * 16 + x * 3)];
      p[0] = static_cast<unsigned char>(10 * x + row);        // B
      p[1] = static_cast<unsigned char>(100 + x);             // G
      p[2] = static_cast<unsigned char>(200 + row * 10 + x);  // R
    }
  return rows;
}

TEST_F(Archive, FontAndImagesRoundTrip) {
  const std::vector<unsigned char> font = FileBytes(kFontPath);
  ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is needed";
  std::vector<unsigned char> rgba(4 * 3 * 2);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 9);
  const std::string path = Save(BuildArchive({{"SBMP", "icon", ImageContent(5, 2, 3, RgbRows())},
                                              {"FONT", "DejaVuSans", font},
                                              {"JPEG", "ICON@2x", ImageContent(3, 2, 4, rgba)},
                                              {"DATA", "blob", {0, 0, 0, 0, 'x', 'y', 'z'}}}));
  ASSERT_TRUE(CMvResourceFile::OpenResourceArchive(path.c_str()));
  CMvResourceFile* a = CMvResourceFile::GetOpenArchive();

  CMvFont* f = a->FindFont("DejaVuSans");
  ASSERT_NE(f, nullptr);
  // FreeType opened the archive's bytes (DejaVu's outlines are on a 2048 grid)
  // and renders a glyph from them.
  EXPECT_EQ(f->GetUnitsPerEm(), 2048);
  {
    CMvMutexLocker lock(&f->GetLock());
    CMvFont::SGlyph* glyph = f->GetGlyph("A", 1, 32.0f);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(glyph->rows, 10);
  }
  EXPECT_EQ(a->FindFont("NoSuchFont"), f);  // falls back to DejaVuSans

  CMvSimpleFrameBuffer* img = a->LoadImage("Icon");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetWidth(), 5u);
  EXPECT_EQ(img->GetHeight(), 2u);
  EXPECT_EQ(img->GetChannelOrder(), 1u);
  const std::vector<unsigned char> rows = RgbRows();
  for (u32 r = 0; r < 2; ++r)
    for (u32 x = 0; x < 5; ++x) {
      const u8* p = img->GetRows()[r] + 4 * x;
      const unsigned char* s = &rows[size_t((1 - r) * 16 + x * 3)];  // bottom row first in the file
      EXPECT_EQ(p[0], s[2]) << r << "," << x;  // now R, G, B, A
      EXPECT_EQ(p[1], s[1]);
      EXPECT_EQ(p[2], s[0]);
      EXPECT_EQ(p[3], 255);
    }
  const CMvValue* v = img->GetProperties().FindValue("Internal.FromResources");
  ASSERT_NE(v, nullptr);
  // The companion at twice the resolution is attached, and loads nothing itself.
  CMvSimpleFrameBuffer* twice = static_cast<CMvSimpleFrameBuffer*>(img->GetDoubledResolutionImage());
  ASSERT_NE(twice, nullptr);
  EXPECT_TRUE(twice->IsDoubledResolution());
  EXPECT_EQ(twice->GetDoubledResolutionImage(), nullptr);
  EXPECT_EQ(twice->GetRows()[0][0], rgba[2 + 12]);  // top row is the file's second, R from byte 2
  EXPECT_EQ(a->LoadImage("icon"), img);  // kept
  EXPECT_EQ(a->FindImage("missing"), nullptr);  // no "_notfound" in this archive

  EXPECT_EQ(a->GetDataSize("blob"), 3u);
  u8 buffer[3];
  ASSERT_TRUE(a->ReadData(buffer, 3, "BLOB"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "xyz");
  u8 more[4];
  EXPECT_FALSE(a->ReadData(more, 4, "blob"));
  EXPECT_EQ(a->GetDataSize("none"), 0u);
  EXPECT_EQ(CMvResourceFile::FindImage(nullptr, "icon"), nullptr);
}

TEST_F(Archive, DirectoryRules) {
  std::vector<unsigned char> blob(50, 0);
  const std::string path = Save(BuildArchive({{"DATA", "first", blob},
                                              {"SBMP", "dup", ImageContent(1, 1, 4, {1, 2, 3, 4})},
                                              {"SBMP", "DUP", ImageContent(1, 1, 4, {5, 6, 7, 8})},
                                              {"SBMP", "_notfound", ImageContent(1, 1, 4, {9, 9, 9, 9})}}));
  CMvResourceFile a(path.c_str());
  ASSERT_TRUE(a.HasResources());
  // The blob's size ends at the next entry, past its 4 skipped bytes.
  EXPECT_EQ(a.GetDataSize("first"), 46u);
  CMvSimpleFrameBuffer* d = a.LoadImage("dup");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetRows()[0][0], 3);  // the first of equal names, B and R swapped
  EXPECT_EQ(a.FindImage("nothing"), a.LoadImage("_notfound"));
  // Opening the same path again in another spelling reads nothing again.
  ASSERT_TRUE(CMvResourceFile::OpenResourceArchive(path.c_str()));
  CMvResourceFile* open = CMvResourceFile::GetOpenArchive();
  CMvString other(path.c_str());
  other.Replace("/a.mvrf", "/./A.MVRF");
  EXPECT_TRUE(CMvResourceFile::OpenResourceArchive(other));
  EXPECT_EQ(CMvResourceFile::GetOpenArchive(), open);
}

TEST_F(Archive, ForeignAndHostileFiles) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> version101 = BuildArchive({{"DATA", "x", {0, 0, 0, 0, 1}}}, 101);
  std::vector<unsigned char> countPastEnd = BuildArchive({{"DATA", "x", {0, 0, 0, 0, 1}}}, 100, 100000000);
  std::vector<unsigned char> noEntries = BuildArchive({}, 100);
  std::vector<unsigned char> shortHeader = {'M', 'V', 'R', 'F', 100, 0};
  const Case cases[] = {{"version 101", version101},
                        {"count past the end", countPastEnd},
                        {"count 0", noEntries},
                        {"short header", shortHeader},
                        {"not an archive", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    const std::string path = Save(c.bytes, "h.mvrf");
    EXPECT_FALSE(CMvResourceFile::OpenResourceArchive(path.c_str())) << c.what;
    CMvResourceFile::CloseResourceArchive();
  }
  EXPECT_FALSE(CMvResourceFile::OpenResourceArchive(dir.Path("absent.mvrf").c_str()));
}

TEST_F(Archive, HostileEntriesAreRefusedWithoutAllocation) {
  // Each is refused before its pixels or bytes are allocated; ASan would
  // fail an allocation of 4e18 bytes, and a read past the end.
  const std::vector<unsigned char> font = FileBytes(kFontPath);
  std::vector<unsigned char> bytes =
      BuildArchive({{"SBMP", "huge", ImageContent(1000000000, 1000000000, 4, {})},
                    {"SBMP", "wide", ImageContent(16385, 1, 4, std::vector<unsigned char>(4 * 16385))},
                    {"SBMP", "short", ImageContent(10, 10, 4, std::vector<unsigned char>(100))},
                    {"SBMP", "bpp2", ImageContent(1, 1, 2, {1, 2})},
                    {"SBMP", "zero", ImageContent(0, 5, 4, {})},
                    {"FONT", "DejaVuSans", font},
                    {"DATA", "inDirectory", {0, 0, 0, 0, 1}, 20},
                    {"SBMP", "beyond", ImageContent(1, 1, 4, {1, 2, 3, 4}), 1ll << 31},
                    {"SBMP", "ok", ImageContent(1, 1, 4, {1, 2, 3, 4})}});
  // The font's directory offset moved past the next entry's: a negative size.
  const size_t okOffset = 12 + 40 * 8 + 36, fontOffset = 12 + 40 * 5 + 36;
  std::copy(bytes.begin() + long(okOffset), bytes.begin() + long(okOffset) + 4, bytes.begin() + long(fontOffset));
  const std::string path = Save(bytes);
  CMvResourceFile a(path.c_str());
  for (const char* name : {"huge", "wide", "short", "bpp2", "zero", "beyond"})
    EXPECT_EQ(a.LoadImage(name), nullptr) << name;
  EXPECT_EQ(a.FindFont("DejaVuSans"), nullptr);
  EXPECT_EQ(a.GetDataSize("inDirectory"), 0u);
  EXPECT_NE(a.LoadImage("ok"), nullptr);
}

TEST(WidenRGB, InPlaceFromTheLastPixelBack) {
  u8 buffer[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
  WidenRGBToRGBA(reinterpret_cast<u32*>(buffer), buffer, 4, 77);
  const u8 expected[16] = {1, 2, 3, 77, 4, 5, 6, 77, 7, 8, 9, 77, 10, 11, 12, 77};
  EXPECT_EQ(std::memcmp(buffer, expected, 16), 0);
}

TEST(Font, BadBytesAreFreedAndRefused) {
  u8* junk = new u8[64]();
  EXPECT_EQ(CMvFont::CreateFromMemory(junk, 64), nullptr);  // ASan: freed, not leaked
}

}  // namespace
