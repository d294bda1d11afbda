/*
 * Renders, measures and shortens UTF-8 text with FreeType, one face per CMvFont. DrawText,
 * MeasureText and ElideText take the font's lock; below them the text is split into lines and
 * characters, and GetGlyph is asked for each character. GetGlyph serves coverage bitmaps from a
 * cache keyed by character bytes and size, and turns to the face on a miss. The face holds one
 * size at a time, so glyph loading and kerning go through SetSize first. BlendGlyph mixes the
 * cached coverage into 3- or 4-byte pixels.
 */
#include "tinctor/text/MvFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "tinctor/kernels/blend_bgra8.h"

namespace {

// The process-wide FreeType library. It is released at exit only when no
// face is left on it (a font destroyed later by another static would
// otherwise close its face on a freed library).
struct SFreeType {
  FT_Library library = nullptr;
  std::atomic<int> faces{0};
  SFreeType() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~SFreeType() {
    if (library && faces.load() == 0) FT_Done_FreeType(library);
  }
};

SFreeType& FreeType() {
  static SFreeType instance;
  return instance;
}

// The terminator counts as a break, so loops that run to the next break also stop at the end of
// the text.
bool IsBreak(char c) { return c == 0 || c == '\r' || c == '\n'; }

// The start of the next line after the break at p, or null at the text's end.
const char* AfterBreak(const char* p) {
  if (*p == 0) return nullptr;
  const char first = *p++;
  // Two different break characters in a row are one break, two equal ones are two: CR LF is
  // skipped whole, LF LF leaves an empty line. After a final break the result points at the
  // terminator and is not null, so an empty last line follows.
  if ((*p == '\r' || *p == '\n') && *p != first) ++p;
  return p;
}

// Bytes of the sequence starting at p: 1 to 6 (lead bytes of 5- and 6-byte
// forms included), 0 when p starts no valid sequence (a stray continuation
// byte, 0xFE, 0xFF or a sequence cut short).
u32 SequenceLength(const char* text) {
  const u8 c = u8(text[0]);
  u32 n;
  if (c < 0x80)
    return 1;
  else if (c < 0xC0)
    return 0;
  else if (c < 0xE0)
    n = 2;
  else if (c < 0xF0)
    n = 3;
  else if (c < 0xF8)
    n = 4;
  else if (c < 0xFC)
    n = 5;
  else if (c < 0xFE)
    n = 6;
  else
    return 0;
  // Reading stops at the first byte that is no continuation, the terminator included, so a
  // sequence cut short by the end of the text is not read past it.
  for (u32 i = 1; i < n; ++i)
    if ((u8(text[i]) & 0xC0) != 0x80) return 0;
  return n;
}

// n is 1 to 4, which GetGlyph checks first; the default case is the 4-byte form. Example: E2 82 AC
// gives 0x2000 | 0x80 | 0x2C = 0x20AC.
u32 DecodeCodePoint(const char* s, u32 n) {
  const u8* p = reinterpret_cast<const u8*>(s);
  switch (n) {
    case 1:
      return p[0];
    case 2:
      return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3:
      return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default:
      return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
}

// Right-to-left letters and marks, which are drawn as U+25AB.
const u32 kRightToLeft[][2] = {
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0},   {0x05C3, 0x05C3},   {0x05C6, 0x05C6},   {0x05D0, 0x05EA},
    {0x05F0, 0x05F4},   {0x0608, 0x0608},   {0x060B, 0x060B},   {0x060D, 0x060D},   {0x061B, 0x061B},
    {0x061E, 0x064A},   {0x066D, 0x066F},   {0x0671, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06EF},
    {0x06FA, 0x070D},   {0x0710, 0x0710},   {0x0712, 0x072F},   {0x074D, 0x07A5},   {0x07B1, 0x07B1},
    {0x07C0, 0x07EA},   {0x07F4, 0x07F5},   {0x07FA, 0x07FA},   {0x0800, 0x0815},   {0x081A, 0x081A},
    {0x0824, 0x0824},   {0x0828, 0x0828},   {0x0830, 0x083E},   {0x0840, 0x0858},   {0x085E, 0x085E},
    {0x200F, 0x200F},   {0xFB1D, 0xFB1D},   {0xFB1F, 0xFB28},   {0xFB2A, 0xFB36},   {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E},   {0xFB40, 0xFB41},   {0xFB43, 0xFB44},   {0xFB46, 0xFBC1},   {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F},   {0xFD92, 0xFDC7},   {0xFDF0, 0xFDFC},   {0xFE70, 0xFE74},   {0xFE76, 0xFEFC},
    {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835}, {0x10837, 0x10838}, {0x1083C, 0x1083C},
    {0x1083F, 0x10855}, {0x10857, 0x1085F}, {0x10900, 0x1091B}, {0x10920, 0x10939}, {0x1093F, 0x1093F},
    {0x10A00, 0x10A00}, {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47},
    {0x10A50, 0x10A58}, {0x10A60, 0x10A7F}, {0x10B00, 0x10B35}, {0x10B40, 0x10B55}, {0x10B58, 0x10B72},
    {0x10B78, 0x10B7F},
};

bool IsRightToLeft(u32 cp) {
  for (const auto& r : kRightToLeft)
    if (cp >= r[0] && cp <= r[1]) return true;
  return false;
}

// The rendered bitmap as one coverage byte a pixel, rows top first, read by
// its pitch (either sign); monochrome and 2- and 4-bit grays are widened.
// False for pixel modes that hold no coverage.
bool CopyCoverage(const FT_Bitmap& b, u8* out) {
  const u32 width = b.width, rows = b.rows;
  const i64 pitch = b.pitch;
  const u64 step = u64(pitch < 0 ? -pitch : pitch);
  for (u32 r = 0; r < rows; ++r) {
    // With a negative pitch the buffer starts at the bottom row: of 5 rows, row 0 is read 4 steps
    // from the start.
    const u8* src = b.buffer + (pitch >= 0 ? r : rows - 1 - r) * step;
    u8* dst = out + u64(r) * width;
    switch (b.pixel_mode) {
      case FT_PIXEL_MODE_GRAY:
        // Other gray counts are stretched to 0..255: with 17 grays, 8 becomes 8 * 255 / 16 = 127.
        // A count of 1 would divide by zero there, so it is copied unchanged.
        if (b.num_grays == 256 || b.num_grays <= 1) {
          std::memcpy(dst, src, width);
        } else {
          for (u32 x = 0; x < width; ++x) dst[x] = u8(u32(src[x]) * 255 / (b.num_grays - 1));
        }
        break;
      case FT_PIXEL_MODE_MONO:
        for (u32 x = 0; x < width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        break;
      case FT_PIXEL_MODE_GRAY2:
        for (u32 x = 0; x < width; ++x) dst[x] = u8(((src[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
        break;
      case FT_PIXEL_MODE_GRAY4:
        for (u32 x = 0; x < width; ++x) dst[x] = u8(((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15) * 17);
        break;
      case FT_PIXEL_MODE_BGRA:
        for (u32 x = 0; x < width; ++x) dst[x] = src[x * 4 + 3];
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// ---- construction

CMvFont* CMvFont::CreateFromMemory(u8* data, u32 size) {
  // Takes over data, which must come from new[]: each failing path frees it, and on success it
  // stays with the font, because FreeType reads this memory for as long as the face is open.
  SFreeType& ft = FreeType();
  if (!data || size == 0 || !ft.library) {
    delete[] data;
    return nullptr;
  }
  CMvFont* font = new (std::nothrow) CMvFont();
  if (!font) {
    delete[] data;
    return nullptr;
  }
  font->m_data = data;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(ft.library, data, FT_Long(size), 0, &face) != 0 || !face) {
    delete font;  // frees the data
    return nullptr;
  }
  ++ft.faces;
  font->m_face = face;
  font->m_hasKerning = FT_HAS_KERNING(face) ? 1 : 0;
  font->m_height = face->height;
  font->m_ascender = face->ascender;
  // FreeType gives a depth below the baseline as negative; here it is kept positive.
  font->m_descender = -face->descender;
  font->m_maxAdvance = face->max_advance_width;
  font->m_unitsPerEm = face->units_per_EM ? face->units_per_EM : 1;
  return font;
}

CMvFont& CMvFont::GetDefault() {
  static CMvFont empty;
  return empty;
}

CMvFont::~CMvFont() {
  // The face goes before the bytes it reads from. The glyphs can go last, as their bitmaps are
  // copies.
  if (m_face) {
    FT_Done_Face(m_face);
    --FreeType().faces;
  }
  delete[] m_data;
  while (SGlyph* g = m_order.RemoveHead()) delete g;
}

// ---- metrics and glyphs

u32 CMvFont::SizeToFixed(float size) {
  // FreeType sizes count in 1/64: 12.3 * 64 = 787.2 is rounded to 787.
  const double fixed = std::floor(double(size) * 64.0 + 0.5);
  return fixed <= 0 ? 0 : fixed >= 4294967295.0 ? 0xFFFFFFFFu : u32(fixed);
}

u64 CMvFont::GlyphKey(const char* character, u32 length, float size) {
  // The bytes fill the high half, first byte lowest, and the size fills the low half: 'A' at size
  // 12 gives 0x0000004100000300. GetGlyph gets the size back by cutting the key to 32 bits.
  u64 bytes = 0;
  for (u32 i = 0; i < length && i < 4; ++i) bytes |= u64(u8(character[i])) << (8 * i);
  return (bytes << 32) | SizeToFixed(size);
}

i32 CMvFont::Scaled(i32 metric, float size) const {
  return i32(std::ceil(float(metric) * size / float(m_unitsPerEm)));
}

bool CMvFont::SetSize(u32 fixedSize) {
  if (m_currentSize == fixedSize) return true;
  if (fixedSize == 0 || FT_Set_Char_Size(m_face, FT_F26Dot6(fixedSize), FT_F26Dot6(fixedSize), 72, 72) != 0) {
    // Forgetting the size makes the next call set it afresh instead of taking the face to be still
    // at the old one.
    m_currentSize = 0;
    return false;
  }
  m_currentSize = fixedSize;
  return true;
}

// On null the callers skip the character. The glyph stays owned by the cache and a later call may
// evict and delete it, so use it before asking for the next one. No lock is taken here:
// MeasureText and DrawText hold it.
CMvFont::SGlyph* CMvFont::GetGlyph(const char* character, u32 length, float size) {
  if (!m_face || !character || length == 0 || length > 4) return nullptr;
  const u64 key = GlyphKey(character, length, size);
  if (SGlyph* cached = m_index.Get(i64(key))) return cached;
  u32 cp = DecodeCodePoint(character, length);
  if (IsRightToLeft(cp)) cp = 0x25AB;
  if (!SetSize(u32(key))) return nullptr;

  const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
  u32 index = FT_Get_Char_Index(m_face, cp);
  FT_Error error = FT_Load_Glyph(m_face, index, flags);
  // A glyph that cannot be loaded is drawn as the face's missing glyph;
  // without even that, as nothing (never the slot's previous bitmap).
  if (error && index != 0) {
    index = 0;
    error = FT_Load_Glyph(m_face, 0, flags);
  }
  SGlyph* g = new (std::nothrow) SGlyph();
  if (!g) return nullptr;
  g->key = key;
  g->glyphIndex = index;
  if (!error) {
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    g->advanceX = i32(slot->advance.x >> 6);
    g->advanceY = i32(slot->advance.y >> 6);
    if (b.width > 0 && b.rows > 0 && b.buffer) {
      const u64 bytes = u64(b.width) * b.rows;
      g->bitmap = new (std::nothrow) u8[bytes];
      if (!g->bitmap) {
        delete g;
        return nullptr;
      }
      if (CopyCoverage(b, g->bitmap)) {
        g->width = i32(b.width);
        g->rows = i32(b.rows);
        g->bearingX = slot->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, the target counts downwards: 9
        // becomes -9, nine rows above the baseline.
        g->bearingY = -slot->bitmap_top;
      } else {
        delete[] g->bitmap;
        g->bitmap = nullptr;
      }
    }
  }
  // Room is made first, so the count stays within kMaxCachedGlyphs. Eviction goes by age of
  // loading, as a hit does not move a glyph; the evicted key gets null, which the lookup reads as
  // a miss.
  while (m_order.GetCount() >= kMaxCachedGlyphs) {
    SGlyph* oldest = m_order.RemoveHead();
    m_index.Set(i64(oldest->key), nullptr);
    delete oldest;
  }
  if (!m_index.Set(i64(key), g)) {
    delete g;
    return nullptr;
  }
  // When the list refuses the glyph, its index entry is cleared before the delete, so no lookup
  // returns a dead pointer.
  if (!m_order.AddTail(g)) {
    m_index.Set(i64(key), nullptr);
    delete g;
    return nullptr;
  }
  return g;
}

// left and right are glyph indices, not characters. The face scales kerning by the size set on it,
// hence SetSize; a failure counts as no kerning.
i32 CMvFont::GetKerning(u32 left, u32 right, float size) {
  if (!m_face || !m_hasKerning) return 0;
  if (!SetSize(SizeToFixed(size))) return 0;
  FT_Vector v{0, 0};
  if (FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &v) != 0) return 0;
  return i32(v.x >> 6);
}

// ---- lines

u32 CMvFont::CountLines(const char* text) {
  // Breaks plus one, so a final break adds an empty line. DrawText places the block by this count,
  // which must match its own line loop.
  if (!text || !*text) return 0;
  u32 lines = 1;
  for (const char* p = text; *p;) {
    if (*p == '\r' || *p == '\n') {
      p = AfterBreak(p);
      ++lines;
    } else {
      ++p;
    }
  }
  return lines;
}

// The width runs from the left edge of the first bitmap to the right edge of the last; the space
// before and after is reported apart. Two glyphs 6 wide with bearing 1 and advance 8 give first
// bearing 1, width 6 + (1 + 1) + 6 = 14 and trailing 1, together both advances. kerning brings in
// the glyph index before this text and takes out the last one.
i32 CMvFont::MeasureLine(const char* text, float size, const char** nextLine, i32* firstBearing,
                         i32* trailingBearing, u32* kerning) {
  if (nextLine) *nextLine = nullptr;
  if (firstBearing) *firstBearing = 0;
  if (trailingBearing) *trailingBearing = 0;
  // -1 tells missing text from a line that is empty but ended by a break, which gives 0. With
  // nextLine null the callers' loops end here.
  if (!text || !*text) return -1;
  i32 width = 0, gap = 0;
  bool first = true;
  u32 prev = kerning ? *kerning : 0;
  const char* p = text;
  while (!IsBreak(*p)) {
    const u32 n = SequenceLength(p);
    if (n == 0) {
      ++p;
      continue;
    }
    const char* character = p;
    p += n;
    if (n > 4) continue;
    SGlyph* g = GetGlyph(character, n, size);
    if (!g) continue;
    const i32 k = prev ? GetKerning(prev, g->glyphIndex, size) : 0;
    if (first) {
      if (firstBearing) *firstBearing = g->bearingX + k;
      first = false;
    } else {
      width += g->bearingX + k + gap;
    }
    width += g->width;
    gap = g->advanceX - g->bearingX - g->width;
    prev = g->glyphIndex;
  }
  if (trailingBearing) *trailingBearing = gap;
  if (kerning) *kerning = prev;
  if (nextLine) *nextLine = AfterBreak(p);
  return width;
}

void CMvFont::MeasureText(i32 out[2], const char* text, float size, i32* firstBearing, i32* trailingBearing,
                          u32* kerning) {
  CMvMutexLocker lock(&m_lock);
  out[0] = out[1] = 0;
  if (firstBearing) *firstBearing = 0;
  if (trailingBearing) *trailingBearing = 0;
  if (!m_face || !text || !*text) return;
  i32 widest = 0, bestFirst = 0, bestTrailing = 0;
  bool any = false;
  u32 lines = 0;
  for (const char* line = text; line; ++lines) {
    // The glyph carried in kerning belongs to the first line; each further line starts with none.
    u32 none = 0;
    u32* state = lines == 0 ? kerning : &none;
    const char* next = nullptr;
    i32 fb = 0, tb = 0;
    i32 w = MeasureLine(line, size, &next, &fb, &tb, state);
    if (w < 0) w = 0;
    if (!any || w > widest) {
      widest = w;
      bestFirst = fb;
      bestTrailing = tb;
      any = true;
    } else if (w == widest) {
      bestFirst = fb > bestFirst ? fb : bestFirst;
      bestTrailing = tb > bestTrailing ? tb : bestTrailing;
    }
    line = next;
  }
  const i32 H = Scaled(m_height, size), A = Scaled(m_ascender, size), D = Scaled(m_descender, size);
  out[0] = widest;
  // Each further line adds H + 1. With H = 15, A = 12, D = 3 and two lines: 16 + 4 + 12 = 32.
  out[1] = i32(lines - 1) * (H + 1) + (D + 1) + A;
  if (firstBearing) *firstBearing = bestFirst;
  if (trailingBearing) *trailingBearing = bestTrailing;
}

// ---- drawing

void CMvFont::BlendGlyph(const SMvTextTarget& t, const SGlyph& g, i32 left, i32 top, const CMvRect& clip,
                         u32 colour, CMvRect* drawn) {
  if (!g.bitmap || g.width <= 0 || g.rows <= 0) return;
  CMvRect r(left, top, i32(i64(left) + g.width), i32(i64(top) + g.rows));
  if (!r.Intersect(clip)) return;
  if (drawn) drawn->Union(r);
  // What the clip takes off at the left and top: at left = -3 with a clip from 0, reading starts 3
  // columns in.
  const u32 cutLeft = u32(r.left - left), cutTop = u32(r.top - top);
  const u32 w = u32(r.right - r.left), rows = u32(r.bottom - r.top);
  const u8* src = g.bitmap + u64(cutTop) * u32(g.width) + cutLeft;
  u8* dst = t.topRow + i64(r.top) * t.rowStep + i64(r.left) * t.bytesPerPixel;
  if (t.bytesPerPixel == 4) {
    Tinctor::SCoverageDrawParams params{rows, colour, i32(t.rowStep), u32(g.width)};
    Tinctor::DrawCoverageMaskRows(dst, src, w, params);
    return;
  }
  const u32 alpha = colour >> 24;
  for (u32 y = 0; y < rows; ++y, src += g.width, dst += t.rowStep) {
    u8* px = dst;
    for (u32 x = 0; x < w; ++x, px += 3) {
      const u32 c = src[x];
      if (c == 0) continue;
      // Coverage 127 with alpha 255 gives b = 127; a pixel value of 200 under a colour channel of
      // 100 becomes (200 * 129 + 128 * 100) >> 8 = 150.
      const u32 b = ((c + 1) * alpha) >> 8;
      for (u32 i = 0; i < 3; ++i) {
        const u32 v = (px[i] * (256 - b) + (c + 1) * ((colour >> (8 * i)) & 255)) >> 8;
        px[i] = u8(v > 255 ? 255 : v);
      }
    }
  }
}

void CMvFont::DrawText(const SMvTextTarget& target, const char* text, const i32 position[2], const i32 clip[4],
                       float size, u32 colour, u32 horizontal, u32 vertical, CMvRect* drawn, u32* kerning) {
  CMvMutexLocker lock(&m_lock);
  if (!m_face || !text || !*text || !position || !target.topRow) return;
  if (target.bytesPerPixel != 3 && target.bytesPerPixel != 4) return;
  const u32 alpha = colour >> 24;
  u32 premultiplied = colour & 0xFF000000u;
  // Channel 200 with alpha 127 becomes 200 * 128 >> 8 = 100, so BlendGlyph scales colour by
  // coverage alone.
  for (u32 i = 0; i < 3; ++i) premultiplied |= ((((colour >> (8 * i)) & 255) * (alpha + 1)) >> 8) << (8 * i);

  const i32 A = Scaled(m_ascender, size), H = Scaled(m_height, size);
  const i32 lines = i32(CountLines(text));
  // The baseline of the first line. With A = 12, H = 15, two lines and y = 100 it ends at 112 for
  // top, 100 for baseline, 96 for middle, 80 for bottom.
  i64 baseline = position[1];
  switch (vertical) {
    case kAlignTop:
      baseline += A;
      break;
    case kAlignBaseline:
      break;
    case kAlignMiddle:
      baseline += A - (i64(lines) * (H + 1)) / 2;
      break;
    case kAlignBottom:
      baseline += A - i64(lines) * (H + 1);
      break;
    default:
      return;
  }
  if (horizontal > kAlignCentre) return;
  // The caller's rectangle, cut to the target.
  CMvRect bounds(0, 0, i32(target.width), i32(target.height));
  if (clip && !bounds.Intersect(CMvRect(clip[0], clip[1], clip[2], clip[3]))) return;
  if (bounds.IsEmpty()) return;

  bool firstLine = true;
  for (const char* line = text; line; firstLine = false) {
    const char* next = nullptr;
    i32 fb = 0, tb = 0;
    i32 measured = MeasureLine(line, size, &next, &fb, &tb, nullptr);
    if (measured < 0) measured = 0;
    const i32 w = fb + measured + tb;
    i64 x = position[0];
    if (horizontal == kAlignRight)
      x -= w;
    else if (horizontal == kAlignCentre)
      x -= w >> 1;
    u32 prev = (firstLine && kerning) ? *kerning : 0;
    bool firstGlyph = true;
    for (const char* p = line; !IsBreak(*p);) {
      const u32 n = SequenceLength(p);
      if (n == 0) break;
      const char* character = p;
      p += n;
      if (n > 4) continue;
      SGlyph* g = GetGlyph(character, n, size);
      if (!g) continue;
      if (prev) x += GetKerning(prev, g->glyphIndex, size);
      if (firstGlyph) {
        // Puts the left edge of the first bitmap on x, whatever its bearing.
        x -= g->bearingX;
        firstGlyph = false;
      }
      const i64 left = x + g->bearingX, top = baseline + g->bearingY;
      x += g->advanceX;
      prev = g->glyphIndex;
      if (kerning) *kerning = prev;
      // The pen has already moved, so text that starts far outside still reaches the target in the
      // right place. Half the range as limit keeps the 32-bit casts and the rectangle sums in
      // BlendGlyph from overflowing.
      if (left > INT32_MAX / 2 || left < INT32_MIN / 2 || top > INT32_MAX / 2 || top < INT32_MIN / 2) continue;
      BlendGlyph(target, *g, i32(left), i32(top), bounds, premultiplied, drawn);
    }
    baseline += H + 1;
    line = next;
  }
}

// ---- eliding

CMvString CMvFont::ElideText(const CMvString& text, float size, i32 maximum, bool atStart, bool ellipsis) {
  // MeasureText takes the same lock again, so m_lock has to be one its owner can enter twice.
  CMvMutexLocker lock(&m_lock);
  i32 box[2];
  MeasureText(box, text.GetText(), size, nullptr, nullptr, nullptr);
  const i32 width = box[0];
  if (width <= maximum) return text;
  i32 e = 0, t = 0;
  if (ellipsis) {
    MeasureText(box, "...", size, nullptr, &t, nullptr);
    e = box[0];
  }
  if (e >= maximum) return CMvString();
  i32 m = GetMaxAdvance(size);
  if (m <= 0) m = 1;
  // A first cut without measuring: if no character adds more than m pixels, at least n must go.
  // With e = 12, maximum = 100, width = 200 and m = 20 that is 112 / 20 = 5.
  const i64 n = (i64(e) - maximum + width) / m;
  if (n >= i64(text.GetLength())) return ellipsis ? CMvString("...") : CMvString();
  CMvString kept = text;
  if (n > 0) {
    if (atStart)
      kept.DeleteLeft(u32(n));
    else
      kept.DeleteRight(u32(n));
  }
  for (;;) {
    MeasureText(box, kept.GetText(), size, nullptr, nullptr, nullptr);
    // t is the space after the ellipsis and 0 without one. An empty string ends the loop even when
    // the sum is still too wide.
    if (i64(box[0]) + e + t <= maximum || kept.IsEmpty()) break;
    if (atStart) {
      while (kept.FirstChar() == ' ') kept.DeleteLeft(1);
      kept.DeleteLeft(1);
    } else {
      while (kept.LastChar() == ' ') kept.DeleteRight(1);
      kept.DeleteRight(1);
    }
  }
  if (!ellipsis) return kept;
  return atStart ? CMvString("...") + kept : kept + "...";
}
