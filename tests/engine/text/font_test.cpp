/*
 * Checks CMvFont and its text drawing against FreeType, which runs on a face of its own made from
 * the same DejaVu Sans file. The fixture loads both afresh for each test, and the tests then
 * compare glyph metrics, coverage bytes, kerning and whole drawn lines. The reference needs Size
 * before Load or Kern, because both answer for the size last set. Glyphs from GetGlyph are read
 * while the test holds the font's lock. Canvas supplies the pixels to draw into, with guard bands
 * that show writes outside the picture.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tinctor/text/MvFont.h"

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector, which LoadFont turns into a null font.
std::vector<unsigned char> FontBytes() {
  std::ifstream in(kFontPath, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<CMvFont> LoadFont() {
  const std::vector<unsigned char> bytes = FontBytes();
  if (bytes.empty()) return nullptr;
  // The font takes over this new[] block, so it gets a copy of its own and no caller here deletes
  // it.
  u8* data = new u8[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  return std::unique_ptr<CMvFont>(CMvFont::CreateFromMemory(data, u32(bytes.size())));
}

// FreeType itself, on a face of its own: the judge of every glyph.
struct Reference {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // FreeType reads a memory face straight from these bytes without copying them. They must live as
  // long as the face, and they do: the destructor body closes the face before the members go.
  std::vector<unsigned char> bytes = FontBytes();
  Reference() {
    // If either call fails, face stays null and SetUp fails the test before its body runs.
    FT_Init_FreeType(&lib);
    FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face);
  }
  ~Reference() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  void Size(float size) {
    // FreeType takes sizes in 26.6 fixed point, rounded here to the nearest 64th: 33.5 becomes
    // 2144. At 72 dpi one point is one pixel, so size is in pixels.
    const FT_F26Dot6 s = FT_F26Dot6(size * 64 + 0.5);
    FT_Set_Char_Size(face, s, s, 72, 72);
  }
  // Each load overwrites the face's single glyph slot, so its values must be read before the next
  // Load.
  bool Load(u32 cp) { return FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0; }
  int Kern(u32 a, u32 b) {
    FT_Vector v{0, 0};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &v);
    // Default kerning is already fitted to whole pixels, so the shift out of 26.6 loses nothing:
    // -128 gives -2.
    return int(v.x >> 6);
  }
};

// Every test gets a new font with an empty glyph cache; the cache test's counts rely on that.
class Font : public ::testing::Test {
 protected:
  void SetUp() override {
    font = LoadFont();
    ASSERT_TRUE(font) << "DejaVu Sans (fonts-dejavu-core) is needed at " << kFontPath;
    ASSERT_TRUE(ref.face);
  }
  std::unique_ptr<CMvFont> font;
  Reference ref;
};

TEST(FontCreate, GarbageAndEmptyDataAreRefused) {
  u8* junk = new u8[100];
  std::memset(junk, 0x5A, 100);
  EXPECT_EQ(CMvFont::CreateFromMemory(junk, 100), nullptr);  // freed: the leak check would say otherwise
  EXPECT_EQ(CMvFont::CreateFromMemory(nullptr, 0), nullptr);
  CMvFont& empty = CMvFont::GetDefault();
  // Starts at 7 so that a MeasureText which returned without writing the box would be noticed.
  i32 box[2] = {7, 7};
  empty.MeasureText(box, "abc", 20, nullptr, nullptr, nullptr);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
}

TEST_F(Font, GlyphsEqualFreeTypesOwn) {
  struct Char {
    const char* utf8;
    u32 cp;
  };
  // Covers UTF-8 forms of one to four bytes, and a space, which has an advance but no ink. For a
  // character the face lacks, both sides should arrive at glyph 0.
  const Char chars[] = {{"A", 'A'}, {"g", 'g'}, {"@", '@'}, {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x20AC},
                        {" ", ' '}, {"\xF0\x9F\x98\x80", 0x1F600}};
  for (float size : {9.0f, 12.0f, 20.0f, 33.5f}) {
    ref.Size(size);
    CMvMutexLocker lock(&font->GetLock());
    for (const Char& c : chars) {
      CMvFont::SGlyph* g = font->GetGlyph(c.utf8, u32(std::strlen(c.utf8)), size);
      ASSERT_NE(g, nullptr) << c.utf8;
      ASSERT_TRUE(ref.Load(c.cp));
      const FT_GlyphSlot s = ref.face->glyph;
      EXPECT_EQ(g->glyphIndex, FT_Get_Char_Index(ref.face, c.cp)) << c.utf8;
      EXPECT_EQ(g->advanceX, s->advance.x >> 6) << c.utf8 << " " << size;
      EXPECT_EQ(g->bearingX, s->bitmap_left) << c.utf8 << " " << size;
      // FreeType counts bitmap_top upwards from the baseline and bearingY counts downwards, hence
      // the sign: ink rising 15 pixels has a bearingY of -15.
      EXPECT_EQ(g->bearingY, -s->bitmap_top) << c.utf8 << " " << size;
      ASSERT_EQ(u32(g->width), s->bitmap.width) << c.utf8 << " " << size;
      ASSERT_EQ(u32(g->rows), s->bitmap.rows) << c.utf8 << " " << size;
      // The font packs its rows at width bytes while FreeType's are pitch bytes apart, so the
      // bitmaps can only be compared row by row.
      for (u32 r = 0; r < s->bitmap.rows; ++r)
        ASSERT_EQ(0, std::memcmp(g->bitmap + r * g->width, s->bitmap.buffer + r * s->bitmap.pitch, g->width))
            << c.utf8 << " row " << r;
    }
  }
}

TEST_F(Font, MetricsAndKerningFollowTheFace) {
  EXPECT_EQ(font->GetUnitsPerEm(), ref.face->units_per_EM);
  EXPECT_EQ(font->GetRawHeight(), ref.face->height);
  EXPECT_TRUE(font->HasKerning());
  const float size = 40;
  // Font units are scaled to pixels and rounded up: an ascender of 1900 in an em of 2048 is 37.1
  // pixels at size 40, so 38.
  const int A = int(std::ceil(float(ref.face->ascender) * size / ref.face->units_per_EM));
  const int D = int(std::ceil(float(-ref.face->descender) * size / ref.face->units_per_EM));
  EXPECT_EQ(font->GetAscent(size), A);
  // The font reports one pixel more than the rounded-up descender; the text height test uses this
  // same value through GetDescent.
  EXPECT_EQ(font->GetDescent(size), D + 1);
  ref.Size(size);
  CMvMutexLocker lock(&font->GetLock());
  CMvFont::SGlyph* a = font->GetGlyph("A", 1, size);
  CMvFont::SGlyph* v = font->GetGlyph("V", 1, size);
  ASSERT_TRUE(a && v);
  EXPECT_EQ(font->GetKerning(a->glyphIndex, v->glyphIndex, size), ref.Kern('A', 'V'));
  EXPECT_LT(ref.Kern('A', 'V'), 0);  // so the kerning tests below see a shift
}

TEST_F(Font, CacheKeepsOneGlyphPerSizeAndDropsTheOldest) {
  CMvMutexLocker lock(&font->GetLock());
  CMvFont::SGlyph* a20 = font->GetGlyph("A", 1, 20);
  CMvFont::SGlyph* a21 = font->GetGlyph("A", 1, 21);
  EXPECT_NE(a20, a21);
  // This use comes after A at 21 was made, yet A at 21 is the one expected to survive below.
  // Glyphs are therefore dropped in the order they were made, not by last use.
  EXPECT_EQ(font->GetGlyph("A", 1, 20), a20);
  EXPECT_EQ(font->GetCachedGlyphCount(), 2u);
  // The key holds the UTF-8 bytes, first byte lowest, in its upper half and the 26.6 size in its
  // lower half. 20 * 64 is 1280 and 1.5 * 64 is 96; the euro sign's E2 82 AC reads as 0xAC82E2.
  EXPECT_EQ(CMvFont::GlyphKey("A", 1, 20), (u64('A') << 32) | 1280u);
  EXPECT_EQ(CMvFont::GlyphKey("\xE2\x82\xAC", 3, 1.5f), (u64(0xAC82E2) << 32) | 96u);
  // 1023 more, each "A" at its own 26.6 size: 1025 made in all.
  for (u32 i = 0; i < 1023; ++i) ASSERT_NE(font->GetGlyph("A", 1, 30.0f + float(i) / 64.0f), nullptr);
  // The loop's sizes are 1920 to 2942 in 64ths, each a new key, so the limit of 1024 has forced
  // out exactly one glyph.
  EXPECT_EQ(font->GetCachedGlyphCount(), 1024u);
  // A at 20 was made first and is gone; A at 21 stays.
  EXPECT_EQ(font->GetGlyph("A", 1, 21), a21);
  EXPECT_EQ(font->GetCachedGlyphCount(), 1024u);
}

TEST_F(Font, RightToLeftLettersAreTheWhiteSmallSquare) {
  CMvMutexLocker lock(&font->GetLock());
  // Looking up an index does not depend on the size, so the reference needs no Size call here.
  const u32 square = FT_Get_Char_Index(ref.face, 0x25AB);
  ASSERT_NE(square, 0u);
  for (const char* letter : {"\xD7\x90", "\xD8\xB9", "\xE2\x80\x8F"}) {  // alef, ain, right-to-left mark
    CMvFont::SGlyph* g = font->GetGlyph(letter, u32(std::strlen(letter)), 16);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->glyphIndex, square) << letter;
  }
  CMvFont::SGlyph* latin = font->GetGlyph("a", 1, 16);
  EXPECT_NE(latin->glyphIndex, square);
}

TEST(FontLines, LineBreaksCount) {
  // CR LF and LF CR each count as one break, but the same character twice counts as two. A break
  // at the end opens one more line, so "a\n" has 2, while empty text has 0.
  const std::pair<const char*, u32> cases[] = {
      {"", 0}, {"a", 1}, {"a\r\nb", 2}, {"a\n\rb", 2}, {"a\n\nb", 3}, {"a\r\rb", 3}, {"a\n", 2}, {"\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CMvFont::CountLines(c.first), c.second) << c.first;
}

// A picture of 4 (or 3) bytes a pixel with a guard band around it.
struct Canvas {
  // stride must stay declared before memory, whose size is computed from it. Rows are rounded up
  // to 4 bytes: 90 pixels of 3 bytes take 270, so stride is 272.
  u32 width, height, bpp, stride;
  std::vector<u8> memory;
  static constexpr u32 kGuard = 4096;
  Canvas(u32 w, u32 h, u32 b, u8 fill = 0)
      : width(w), height(h), bpp(b), stride((w * b + 3) & ~3u), memory(size_t(stride) * h + 2 * kGuard, 0xCD) {
    std::memset(memory.data() + kGuard, fill, size_t(stride) * h);
  }
  // Rows stored bottom to top when flipped.
  SMvTextTarget Target(bool flipped = false) {
    SMvTextTarget t;
    t.width = width;
    t.height = height;
    t.bytesPerPixel = bpp;
    // When flipped, the top row is the last one in memory and the step is negative. For 260 by 48
    // at 4 bytes, topRow lies 47 * 1040 = 48880 bytes into the picture and rowStep is -1040. The
    // cast to i64 comes before the minus because negating the u32 would wrap to a large positive
    // number.
    t.topRow = memory.data() + kGuard + (flipped ? size_t(stride) * (height - 1) : 0);
    t.rowStep = flipped ? -i64(stride) : i64(stride);
    return t;
  }
  // Counts y in memory order whatever Target was told, so callers must mirror y themselves for a
  // flipped picture.
  u8* Pixel(u32 x, u32 y) { return memory.data() + kGuard + size_t(y) * stride + x * bpp; }
  bool GuardsIntact() const {
    for (u32 i = 0; i < kGuard; ++i)
      if (memory[i] != 0xCD || memory[memory.size() - 1 - i] != 0xCD) return false;
    return true;
  }
};

// The line drawn by composing FreeType's glyphs here: pen at the left,
// kerning, the first glyph's ink at x, the baseline at y + ascender.
void ReferenceLine(Reference& ref, Canvas& c, const std::vector<u32>& text, int x, int y, float size, u32 colour) {
  ref.Size(size);
  const int A = int(std::ceil(float(ref.face->ascender) * size / ref.face->units_per_EM));
  const u32 alpha = colour >> 24;
  u8 pre[4];
  // Premultiplies each channel, lowest colour byte first. Using alpha + 1 keeps opaque colours
  // exact: c * 256 >> 8 is c. For 0x80204080 the low byte gives 128 * 129 >> 8 = 64.
  for (int i = 0; i < 3; ++i) pre[i] = u8((((colour >> (8 * i)) & 255) * (alpha + 1)) >> 8);
  pre[3] = u8(alpha);
  int pen = x;
  u32 prev = 0;
  bool first = true;
  for (u32 cp : text) {
    const u32 index = FT_Get_Char_Index(ref.face, cp);
    if (prev) pen += ref.Kern(prev, cp);
    ASSERT_TRUE(ref.Load(cp));
    const FT_GlyphSlot s = ref.face->glyph;
    // Takes the first glyph's bearing back off the pen so that its ink, not its origin, starts at
    // x. With x 7 and a bearing of 2 the pen becomes 5 and left is 7 again.
    if (first) pen -= s->bitmap_left;
    first = false;
    const int left = pen + s->bitmap_left, top = y + A - s->bitmap_top;
    // The pen moves on only after left has been taken from it. Advances are whole pixels, as in
    // SGlyph.
    pen += int(s->advance.x >> 6);
    prev = cp;
    (void)index;
    for (u32 r = 0; r < s->bitmap.rows; ++r)
      for (u32 q = 0; q < s->bitmap.width; ++q) {
        const int px = left + int(q), py = top + int(r);
        // Has to come before Pixel: a negative coordinate cast to u32 would point far outside the
        // canvas.
        if (px < 0 || py < 0 || px >= int(c.width) || py >= int(c.height)) continue;
        const u32 cov = s->bitmap.buffer[r * s->bitmap.pitch + q];
        if (cov == 0) continue;
        u8* d = c.Pixel(u32(px), u32(py));
        // b is the opacity of this pixel from 0 to 255, coverage and alpha combined.
        const u32 b = ((cov + 1) * alpha) >> 8;
        for (int i = 0; i < 3; ++i) {
          // The rounding can carry the sum past 255, hence the cap. White at alpha 254 and
          // coverage 253 over white gives (254 * 254 + 4 * 255) >> 8 = 256, which would wrap to 0
          // in a byte.
          const u32 v = ((cov + 1) * pre[i] + (256 - b) * d[i]) >> 8;
          d[i] = u8(v > 255 ? 255 : v);
        }
        if (c.bpp == 4) {
          // Alpha moves towards opaque by b. Over the fill of 40, b 255 gives (255 * 215 + 256 *
          // 40) >> 8 = 254, so even opaque text may stop one short of 255.
          const u32 v = (b * (255 - d[3]) + 256 * d[3]) >> 8;
          d[3] = u8(v > 255 ? 255 : v);
        }
      }
  }
}

TEST_F(Font, RenderedLineEqualsFreeTypeComposedReference) {
  const std::vector<u32> text = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'A', 'V', 'A', ' ', 'W', 'o', 'r', 'l', 'd', 0xE9};
  const char* utf8 = "Hello, AVA World\xC3\xA9";
  for (u32 bpp : {4u, 3u})
    for (bool flipped : {false, true})
      for (u32 colour : {0xFFFFFFFFu, 0x80204080u, 0xFF1020F0u}) {
        // The fill of 40 is not zero, so the background's share in the blend shows up in the
        // comparison.
        Canvas ours(260, 48, bpp, 40), expected(260, 48, bpp, 40);
        const i32 pos[2] = {7, 5};
        const i32 clip[4] = {0, 0, 260, 48};
        // Alignment 0, 3 puts the first ink at pos x and the top of the line at pos y, which is
        // what ReferenceLine composes.
        font->DrawText(ours.Target(flipped), utf8, pos, clip, 24, colour, 0, 3, nullptr, nullptr);
        ReferenceLine(ref, expected, text, 7, 5, 24, colour);
        // A flipped target holds the picture upside down in memory.
        u32 bad = 0;
        for (u32 y = 0; y < 48; ++y)
          for (u32 x = 0; x < 260; ++x)
            if (std::memcmp(ours.Pixel(x, flipped ? 47 - y : y), expected.Pixel(x, y), bpp) != 0) ++bad;
        EXPECT_EQ(bad, 0u) << bpp << " " << flipped << " " << std::hex << colour;
        EXPECT_TRUE(ours.GuardsIntact());
      }
}

TEST_F(Font, MeasureLineSpansTheInk) {
  CMvMutexLocker lock(&font->GetLock());
  i32 first = 0, trailing = 0;
  const char* next = nullptr;
  const float size = 30;
  const i32 w = font->MeasureLine("AV\nx", size, &next, &first, &trailing, nullptr);
  ref.Size(size);
  ASSERT_TRUE(ref.Load('A'));
  const int aLeft = ref.face->glyph->bitmap_left, aAdv = int(ref.face->glyph->advance.x >> 6);
  ASSERT_TRUE(ref.Load('V'));
  const int vLeft = ref.face->glyph->bitmap_left, vWidth = int(ref.face->glyph->bitmap.width),
            vAdv = int(ref.face->glyph->advance.x >> 6);
  EXPECT_EQ(first, aLeft);
  // The width runs from the left edge of A's ink to the right edge of V's ink. The bearing before
  // it is returned in first and the unused rest of V's advance in trailing.
  EXPECT_EQ(w, aAdv + ref.Kern('A', 'V') + vLeft + vWidth - aLeft);
  EXPECT_EQ(trailing, vAdv - vLeft - vWidth);
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "x");
  // A line with nothing in it measures -1, whereas MeasureText reports a box of 0 by 0 for empty
  // text.
  EXPECT_EQ(font->MeasureLine("", size, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(font->MeasureLine(nullptr, size, nullptr, nullptr, nullptr, nullptr), -1);
  // Stray bytes are skipped, five-byte forms give no glyph.
  EXPECT_EQ(font->MeasureLine("A\x80V", size, nullptr, nullptr, nullptr, nullptr), w);
  // The width equals that of "AV", so the skipped bytes must not break the kerning between the two
  // letters either.
  EXPECT_EQ(font->MeasureLine("A\xF8\x80\x80\x80\x80V", size, nullptr, nullptr, nullptr, nullptr), w);
}

TEST_F(Font, MeasureTextHeightAndEmptyText) {
  i32 box[2] = {5, 5};
  font->MeasureText(box, "", 20, nullptr, nullptr, nullptr);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  const float size = 20;
  const int H = int(std::ceil(float(ref.face->height) * size / ref.face->units_per_EM));
  const int A = font->GetAscent(size), D1 = font->GetDescent(size);
  font->MeasureText(box, "ab\nlonger line\nc", size, nullptr, nullptr, nullptr);
  // Three lines are two steps of H + 1 plus one ascent and one descent. With H 24, ascent 19 and
  // descent 6 that is 2 * 25 + 25 = 75.
  EXPECT_EQ(box[1], 2 * (H + 1) + D1 + A);
  i32 one[2];
  font->MeasureText(one, "longer line", size, nullptr, nullptr, nullptr);
  EXPECT_EQ(box[0], one[0]);
}

TEST_F(Font, UnknownAlignmentsDrawNothing) {
  // 0 and 3 work as a pair elsewhere, so the first and last cases have an unknown second value and
  // the middle one an unknown first value.
  for (auto hv : {std::pair<u32, u32>{0, 6}, {3, 3}, {0, 1}}) {
    Canvas c(64, 32, 4);
    const i32 pos[2] = {2, 2}, clip[4] = {0, 0, 64, 32};
    CMvRect drawn = CMvRect::Empty();
    font->DrawText(c.Target(), "Ag", pos, clip, 16, 0xFFFFFFFF, hv.first, hv.second, &drawn, nullptr);
    for (u32 i = 0; i < 64 * 32 * 4; ++i) ASSERT_EQ(c.memory[Canvas::kGuard + i], 0) << hv.first << hv.second;
  }
}

TEST_F(Font, ClipsToTheRectangleAndToTheTarget) {
  const i32 pos[2] = {-6, -9};
  // A clip far larger than the target: only the target is drawn, the guard
  // bands stay.
  const i32 huge[4] = {-1000, -1000, 1000, 1000};
  for (u32 bpp : {3u, 4u}) {
    Canvas c(20, 12, bpp);
    CMvRect drawn = CMvRect::Empty();
    font->DrawText(c.Target(), "WWW\nWWW", pos, huge, 30, 0xFFFFFFFF, 0, 3, &drawn, nullptr);
    EXPECT_TRUE(c.GuardsIntact()) << bpp;
    // The reported rectangle must be cut to the target as well, not just the pixels.
    EXPECT_GE(drawn.left, 0);
    EXPECT_GE(drawn.top, 0);
    EXPECT_LE(drawn.right, 20);
    EXPECT_LE(drawn.bottom, 12);
    EXPECT_FALSE(drawn.IsEmpty());
  }
  // Inside the caller's rectangle only.
  Canvas full(80, 40, 4), clipped(80, 40, 4);
  // Clip rectangles are left, top, right, bottom with right and bottom exclusive: part covers
  // columns 10 to 29 and rows 5 to 19.
  const i32 at[2] = {3, 2}, all[4] = {0, 0, 80, 40}, part[4] = {10, 5, 30, 20};
  CMvRect drawn = CMvRect::Empty();
  font->DrawText(full.Target(), "Wg", at, all, 28, 0xFFFFFFFF, 0, 3, nullptr, nullptr);
  font->DrawText(clipped.Target(), "Wg", at, part, 28, 0xFFFFFFFF, 0, 3, &drawn, nullptr);
  for (u32 y = 0; y < 40; ++y)
    for (u32 x = 0; x < 80; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
      const u8* p = clipped.Pixel(x, y);
      if (inside) {
        // Clipping must not move or reshape the text: inside the rectangle the pixels equal those
        // of the unclipped drawing.
        ASSERT_EQ(0, std::memcmp(p, full.Pixel(x, y), 4)) << x << "," << y;
      } else {
        ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
      }
    }
  EXPECT_GE(drawn.left, 10);
  EXPECT_LE(drawn.right, 30);
  EXPECT_GE(drawn.top, 5);
  EXPECT_LE(drawn.bottom, 20);
}

TEST_F(Font, KerningStateCarriesAcrossCalls) {
  const float size = 40;
  ref.Size(size);
  const int kern = ref.Kern('A', 'V');
  const i32 pos[2] = {20, 0}, clip[4] = {0, 0, 120, 60};
  Canvas plain(120, 60, 4), kerned(120, 60, 4);
  CMvRect r1 = CMvRect::Empty(), r2 = CMvRect::Empty();
  font->DrawText(plain.Target(), "V", pos, clip, size, 0xFFFFFFFF, 0, 3, &r1, nullptr);
  // Zero stands for no previous glyph. DrawText reads the state as the left partner of its first
  // glyph and leaves its last glyph's index there.
  u32 state = 0;
  Canvas scratch(120, 60, 4);
  font->DrawText(scratch.Target(), "A", pos, clip, size, 0xFFFFFFFF, 0, 3, nullptr, &state);
  CMvMutexLocker lock(&font->GetLock());
  EXPECT_EQ(state, font->GetGlyph("A", 1, size)->glyphIndex);
  // Runs while this thread already holds the font's lock, so DrawText must tolerate a caller that
  // has it.
  font->DrawText(kerned.Target(), "V", pos, clip, size, 0xFFFFFFFF, 0, 3, &r2, &state);
  // The second V starts at the same pos as the first, so the shift can only come from the A
  // remembered in state.
  EXPECT_EQ(r2.left, r1.left + kern);
  EXPECT_EQ(state, font->GetGlyph("V", 1, size)->glyphIndex);
}

TEST_F(Font, ThreeBytePixelsFullCoverageInOpaqueWhite) {
  CMvMutexLocker lock(&font->GetLock());
  CMvFont::SGlyph* g = font->GetGlyph("l", 1, 60);
  ASSERT_TRUE(g);
  u32 full = 0;
  for (i32 i = 0; i < g->width * g->rows; ++i) full += g->bitmap[i] == 255;
  ASSERT_GT(full, 0u);
  Canvas c(80, 80, 3, 77);
  const i32 pos[2] = {10, 0}, clip[4] = {0, 0, 80, 80};
  font->DrawText(c.Target(), "l", pos, clip, 60, 0xFFFFFFFF, 0, 3, nullptr, nullptr);
  const int A = font->GetAscent(60);
  u32 white = 0, untouched = 0;
  for (i32 r = 0; r < g->rows; ++r)
    for (i32 q = 0; q < g->width; ++q) {
      // The glyph's ink starts at pos x, and its first row is bearingY, a negative number for ink
      // above the baseline, from the ascent.
      const u8* p = c.Pixel(u32(10 + q), u32(A + g->bearingY + r));
      const u8 cov = g->bitmap[r * g->width + q];
      // Full coverage must give pure white although 1/256 of the background stays in the blend:
      // (256 * 255 + 77) >> 8 is 255.
      if (cov == 255) white += p[0] == 255 && p[1] == 255 && p[2] == 255;
      if (cov == 0) untouched += p[0] == 77 && p[1] == 77 && p[2] == 77;
    }
  EXPECT_EQ(white, full);
  // Pixels of zero coverage are all pixels less the non-zero ones counted by the lambda. Partly
  // covered pixels are left out of both checks.
  EXPECT_EQ(untouched, u32(g->width * g->rows) - [&] {
    u32 n = 0;
    for (i32 i = 0; i < g->width * g->rows; ++i) n += g->bitmap[i] != 0;
    return n;
  }());
}

TEST_F(Font, ElideShortensToTheWidth) {
  const float size = 14;
  const CMvString text("A rather long line of text to shorten");
  i32 box[2];
  font->MeasureText(box, text, size, nullptr, nullptr, nullptr);
  EXPECT_STREQ(font->ElideText(text, size, box[0] + 5, false, true).GetText(), text.GetText());
  for (bool atStart : {false, true}) {
    const CMvString s = font->ElideText(text, size, box[0] / 2, atStart, true);
    i32 w[2];
    font->MeasureText(w, s, size, nullptr, nullptr, nullptr);
    EXPECT_LE(w[0], box[0] / 2) << s.GetText();
    // More than three characters means that some of the text is kept beside the dots.
    EXPECT_GT(s.GetLength(), 3u);
    EXPECT_TRUE(atStart ? s.StartsWith(CMvString("...")) : s.EndsWith(CMvString("..."))) << s.GetText();
  }
  // Two pixels are too narrow even for the dots, and the result is then empty rather than too
  // wide.
  EXPECT_STREQ(font->ElideText(text, size, 2, false, true).GetText(), "");
}

TEST_F(Font, ThreadsShareOneFont) {
  std::vector<std::thread> threads;
  std::vector<std::vector<u8>> results(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      Canvas c(200, 40, 4);
      const i32 pos[2] = {2, 2}, clip[4] = {0, 0, 200, 40};
      // Five sizes, four rounds each, drawn over one another. The threads ask for the same glyphs
      // at once without taking the lock here, so DrawText has to guard the cache itself.
      for (int i = 0; i < 20; ++i)
        font->DrawText(c.Target(), "Threads share glyphs", pos, clip, 12.0f + float(i % 5), 0xFFFFFFFF, 0, 3,
                       nullptr, nullptr);
      // Each thread writes only its own element, and results has its full size before the first
      // thread starts.
      results[t] = c.memory;
    });
  for (auto& th : threads) th.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(results[t], results[0]);
}

}  // namespace

#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/text/MvSimpleText.h"

namespace {

TEST_F(Font, SimpleBuffersOfEitherRowOrderGetTheSamePicture) {
  for (u32 bpp : {3u, 4u})
    for (bool topToBottom : {true, false}) {
      CMvSimpleFrameBuffer fb;
      ASSERT_TRUE(fb.Allocate(90, 30, bpp, topToBottom, 0));
      // With this order the buffer has the same byte layout as a Canvas, lowest colour byte first.
      // The three channels of the colour differ, so swapped channels would fail the comparison.
      fb.SetChannelOrderFlag(kChannelOrderRGB);
      for (u32 y = 0; y < 30; ++y) std::memset(fb.GetRows()[y], 0, 90 * bpp);
      const i32 pos[2] = {-3, 4};
      DrawSimpleText(fb, "Text AV", pos, font.get(), 18, 0xFF2080F0u);
      Canvas c(90, 30, bpp);
      const i32 clip[4] = {0, 0, 90, 30};
      font->DrawText(c.Target(), "Text AV", pos, clip, 18, 0xFF2080F0u, 0, 3, nullptr, nullptr);
      // GetRows()[y] is row y of the picture in either storage order, so y is not mirrored here.
      for (u32 y = 0; y < 30; ++y)
        ASSERT_EQ(0, std::memcmp(fb.GetRows()[y], c.Pixel(0, y), 90 * bpp)) << bpp << " " << topToBottom << " " << y;
    }
}

}  // namespace
