// A glyph FreeType cannot load is drawn as the face's missing glyph, and as
// nothing when even that fails. FreeType's loader is replaced in this program
// alone (a link seam): it fails the glyphs a test names and passes the rest on.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tinctor/text/MvFont.h"

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Glyph indices that fail to load while a test asks; -1 for none.
long g_failA = -1, g_failB = -1;

std::vector<unsigned char> FontBytes() {
  std::ifstream in(kFontPath, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags) {
  using Fn = FT_Error (*)(FT_Face, FT_UInt, FT_Int32);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "FT_Load_Glyph"));
  if (long(glyph_index) == g_failA || long(glyph_index) == g_failB) return FT_Err_Invalid_Glyph_Index;
  return real ? real(face, glyph_index, load_flags) : FT_Err_Invalid_Glyph_Index;
}

namespace {

struct Bitmap {
  int width = 0, rows = 0;
  std::vector<u8> bytes;
};

// FreeType's own rendering of glyph `index` at `size`, with no glyph failing.
Bitmap Rendered(const std::vector<unsigned char>& data, FT_UInt index, float size) {
  Bitmap out;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) || FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face)) return out;
  const FT_F26Dot6 s = FT_F26Dot6(size * 64 + 0.5);
  FT_Set_Char_Size(face, s, s, 72, 72);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    out.width = int(b.width);
    out.rows = int(b.rows);
    for (unsigned r = 0; r < b.rows; ++r)
      out.bytes.insert(out.bytes.end(), b.buffer + r * b.pitch, b.buffer + r * b.pitch + b.width);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

FT_UInt IndexOf(const std::vector<unsigned char>& data, u32 cp) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FT_UInt index = 0;
  if (!FT_Init_FreeType(&lib) && !FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face)) {
    index = FT_Get_Char_Index(face, cp);
    FT_Done_Face(face);
  }
  if (lib) FT_Done_FreeType(lib);
  return index;
}

TEST(FontFallback, UnloadableGlyphIsTheMissingGlyphOrNothing) {
  const std::vector<unsigned char> data = FontBytes();
  ASSERT_FALSE(data.empty()) << "DejaVu Sans (fonts-dejavu-core) is needed at " << kFontPath;
  const FT_UInt a = IndexOf(data, 'A');
  ASSERT_NE(a, 0u);
  const float size = 24;
  const Bitmap missing = Rendered(data, 0, size);
  ASSERT_GT(missing.width, 0);  // DejaVu's missing glyph is a drawn box

  u8* copy = new u8[data.size()];
  std::memcpy(copy, data.data(), data.size());
  std::unique_ptr<CMvFont> font(CMvFont::CreateFromMemory(copy, u32(data.size())));
  ASSERT_TRUE(font);
  CMvMutexLocker lock(&font->GetLock());

  g_failA = long(a);
  CMvFont::SGlyph* g = font->GetGlyph("A", 1, size);
  g_failA = -1;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->glyphIndex, 0u);
  ASSERT_EQ(g->width, missing.width);
  ASSERT_EQ(g->rows, missing.rows);
  ASSERT_NE(g->bitmap, nullptr);
  EXPECT_EQ(std::memcmp(g->bitmap, missing.bytes.data(), missing.bytes.size()), 0);

  // Neither loads: an empty glyph, not what the slot held before.
  ASSERT_NE(font->GetGlyph("B", 1, size), nullptr);  // leaves B's bitmap in the slot
  g_failA = long(IndexOf(data, 'C'));
  g_failB = 0;
  CMvFont::SGlyph* none = font->GetGlyph("C", 1, size);
  g_failA = g_failB = -1;
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->bitmap, nullptr);
  EXPECT_EQ(none->width, 0);
  EXPECT_EQ(none->advanceX, 0);
}

}  // namespace
