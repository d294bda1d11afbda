// Drawing on simple frame buffers: fills, blended rectangles, lines (plain
// and anti-aliased), outlines, single pixels and rectangle copies with
// optional blending and resolution doubling. Colours are u32 with red in
// byte 0 and straight alpha in byte 3; four-byte pixels receive them
// premultiplied. Row 0 is always the top of the picture.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvSimpleFrameBuffer;

// Row and column routines over raw 3- or 4-byte pixels (strides in bytes).
void FillRgbRow(u8* row, u32 colour, u32 count);
void FillRgbaRow(u8* row, u32 colour, u32 count);
// P is premultiplied; alpha 255 fills, 0 leaves the pixels.
void BlendRgbRow(u8* row, u32 P, u32 count);
void BlendRgbaRow(u8* row, u32 P, u32 count);
void SetColumnRgb(u8* pixel, u32 colour, u32 count, i64 stride);
void SetColumnRgba(u8* pixel, u32 colour, u32 count, i64 stride);
void BlendColumnRgb(u8* pixel, u32 P, u32 count, i64 stride);
void BlendColumnRgba(u8* pixel, u32 P, u32 count, i64 stride);
void PremultiplyRgbaRow(u8* row, u32 count);
void BlendRgbaRowOverRgba(u8* dst, const u8* src, u32 count);
void BlendRgbaRowOverRgbaDoubled(u8* dst, const u8* src, u32 count);
void BlendRgbaRowOverRgb(u8* dst, const u8* src, u32 count);
void CopyRowDoubling32(u8* dst, const u8* src, u64 bytes);
// Cohen-Sutherland clipping to the inclusive box; false when nothing is left.
bool ClipLine(i32 p0[2], i32 p1[2], i32 xmin, i32 ymin, i32 xmax, i32 ymax);
// a x b / c rounded to nearest, halves away from zero, in 64 bits; -1 for c = 0.
i32 MulDivRounded(i32 a, i32 b, i32 c);
// Bytes 0 to 2 times (alpha + 1), shifted right by 8.
u32 PremultiplyColor(u32 colour);

// The operations. rect: left, top, right, bottom (exclusive); point: x, y;
// clip (optional) limits every operation, the whole image without one.
struct CMvSimpleDrawing {
  static void Fill(CMvSimpleFrameBuffer& fb, u32 colour);
  static void FillRect(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip);
  static void BlendRect(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip);
  static void SetPixel(CMvSimpleFrameBuffer& fb, const i32 point[2], u32 colour);
  static void DrawLineOpaque(CMvSimpleFrameBuffer& fb, const i32 p0[2], const i32 p1[2], u32 colour, const i32* clip);
  static void DrawLine(CMvSimpleFrameBuffer& fb, const i32 p0[2], const i32 p1[2], u32 colour, const i32* clip);
  static void DrawRectOutlineOpaque(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip);
  static void DrawRectOutline(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip);
  static void DrawLineAntialiased(CMvSimpleFrameBuffer& fb, const double p0[2], const double p1[2], u32 colour,
                                  double width, const i32* clip);
  static void Blit(CMvSimpleFrameBuffer& fb, const CMvSimpleFrameBuffer& source, const i32 sourceRect[4],
                   const i32 destPoint[2], const i32* clip, bool blend);
};
