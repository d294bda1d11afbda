// CMvFont: one typeface over FreeType 2, opened from a font file held in
// memory. Renders anti-aliased glyphs into a cache (at most 1024, the oldest
// made dropped first), measures and lays out UTF-8 lines with kerning, and
// blends coverage in a colour into 8-bit frame buffers of 3 or 4 bytes a
// pixel. Sizes are pixel sizes (character size at 72 dpi).
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvSparseArray.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/geometry/MvRect.h"

struct FT_FaceRec_;

// The pixels text is drawn into: the top row of the picture, the signed
// step to the next row down, the size and 3 or 4 bytes a pixel.
struct SMvTextTarget {
  u8* topRow = nullptr;
  i64 rowStep = 0;
  u32 width = 0, height = 0;
  u32 bytesPerPixel = 0;
};

class CMvFont {
 public:
  struct SGlyph {
    u64 key = 0;
    u32 glyphIndex = 0;
    i32 bearingX = 0;  // bitmap left
    i32 bearingY = 0;  // minus the bitmap top: the top row is at baseline + bearingY
    i32 advanceX = 0, advanceY = 0;
    i32 width = 0, rows = 0;
    u8* bitmap = nullptr;  // width x rows coverage bytes, top row first, no gaps
    ~SGlyph() { delete[] bitmap; }
  };

  enum : u32 { kMaxCachedGlyphs = 1024 };
  enum : u32 { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };
  enum : u32 { kAlignMiddle = 2, kAlignTop = 3, kAlignBaseline = 4, kAlignBottom = 5 };

  // Takes ownership of data, which must come from new[]; on failure the data
  // is freed and the result is null.
  static CMvFont* CreateFromMemory(u8* data, u32 size);
  // A process-wide font without a face: it measures nothing and draws nothing.
  static CMvFont& GetDefault();
  ~CMvFont();
  CMvFont(const CMvFont&) = delete;
  CMvFont& operator=(const CMvFont&) = delete;

  // colour: blue, green, red, alpha from the lowest byte up. clip: left, top,
  // right, bottom (exclusive), cut further to the target. drawn (optional)
  // grows by every glyph rectangle that was drawn; kerning (optional) carries
  // the last glyph index from one call to the next (0: none).
  void DrawText(const SMvTextTarget& target, const char* text, const i32 position[2], const i32 clip[4], float size,
                u32 colour, u32 horizontal, u32 vertical, CMvRect* drawn, u32* kerning);
  // Any frame buffer with a row table and 3 or 4 bytes a pixel.
  template <class FrameBuffer>
    requires requires(FrameBuffer& f) { f.GetRows(); }
  void DrawText(FrameBuffer& target, const char* text, const i32 position[2], const i32 clip[4], float size,
                u32 colour, u32 horizontal, u32 vertical, CMvRect* drawn, u32* kerning) {
    u8** rows = target.GetRows();
    if (!rows) return;
    SMvTextTarget t;
    t.topRow = rows[0];
    t.rowStep = target.IsTopToBottom() ? i64(target.GetLineStride()) : -i64(target.GetLineStride());
    t.width = target.GetWidth();
    t.height = target.GetHeight();
    t.bytesPerPixel = target.GetBytesPerPixel();
    DrawText(t, text, position, clip, size, colour, horizontal, vertical, drawn, kerning);
  }

  void MeasureText(i32 out[2], const char* text, float size, i32* firstBearing, i32* trailingBearing, u32* kerning);
  // The caller holds the lock. -1 for a null or empty text.
  i32 MeasureLine(const char* text, float size, const char** nextLine, i32* firstBearing, i32* trailingBearing,
                  u32* kerning);
  // The caller holds the lock. The font keeps the glyph.
  SGlyph* GetGlyph(const char* character, u32 length, float size);
  // The caller holds the lock.
  i32 GetKerning(u32 left, u32 right, float size);
  CMvString ElideText(const CMvString& text, float size, i32 maximumWidth, bool atStart, bool ellipsis);

  i32 GetAscent(float size) const { return Scaled(m_ascender, size); }
  i32 GetDescent(float size) const { return Scaled(m_descender, size) + 1; }
  i32 GetMaxAdvance(float size) const { return Scaled(m_maxAdvance, size); }
  i32 GetLineHeight(float size) const { return Scaled(m_ascender, size) + Scaled(m_descender, size) + 1; }
  i32 GetRawHeight() const { return m_height; }
  i32 GetUnitsPerEm() const { return m_unitsPerEm; }
  bool HasKerning() const { return m_hasKerning != 0; }
  u32 GetCachedGlyphCount() const { return m_order.GetCount(); }

  CMvMutex& GetLock() { return m_lock; }
  static u64 GlyphKey(const char* character, u32 length, float size);
  static u32 SizeToFixed(float size);
  // The number of lines: one more than the line breaks, 0 for an empty text.
  static u32 CountLines(const char* text);

 private:
  CMvFont() = default;
  i32 Scaled(i32 metric, float size) const;
  bool SetSize(u32 fixedSize);
  void BlendGlyph(const SMvTextTarget& target, const SGlyph& g, i32 left, i32 top, const CMvRect& clip, u32 colour,
                  CMvRect* drawn);

  u8* m_data = nullptr;
  FT_FaceRec_* m_face = nullptr;
  u32 m_currentSize = 0;
  u8 m_hasKerning = 0;
  i32 m_height = 0, m_ascender = 0, m_descender = 0, m_maxAdvance = 0, m_unitsPerEm = 1;
  CMvSparseArray<SGlyph> m_index{128, 128};
  CMvList<SGlyph> m_order;
  CMvMutex m_lock;
};
