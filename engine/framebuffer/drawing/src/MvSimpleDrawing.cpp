/*
 * Draws into images of three or four bytes a pixel by reducing a shape to row runs, column runs or
 * single pixels. A drawing operation first checks that the buffer is drawable, cuts the shape to
 * the clip and the image, and then converts the colour once to the buffer's channel order. The
 * colour is premultiplied when it will be blended or stored in four bytes, since the blend
 * arithmetic adds it unscaled. The inner pixel, row and column helpers do no bounds checks and
 * depend on that earlier clipping. Long runs go to the Tinctor kernels, with pixel loops for the
 * cases those are not used for. Blit takes its pixels from a second buffer and shrinks the source
 * and destination rectangles together.
 */
#include "tinctor/drawing/MvSimpleDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/kernels/blend_bgra8.h"
#include "tinctor/kernels/convert.h"
#include "tinctor/kernels/memory.h"

namespace {

// Half-open pixel box: right and bottom lie one past the last pixel.
struct SBox {
  i32 left, top, right, bottom;
  // Also true for inverted boxes, which is what an intersection of two boxes that do not meet
  // produces.
  bool Empty() const { return left >= right || top >= bottom; }
};

// The caller's clip, or the whole image, always cut to the image: a clip
// larger than the buffer must not reach memory outside it.
SBox ClipBox(const CMvSimpleFrameBuffer& fb, const i32* clip) {
  SBox b{0, 0, i32(fb.GetWidth()), i32(fb.GetHeight())};
  // The clip's corners are not sorted: a clip whose right is below its left gives an empty box,
  // and nothing is drawn.
  if (clip) {
    b.left = std::max(b.left, clip[0]);
    b.top = std::max(b.top, clip[1]);
    b.right = std::min(b.right, clip[2]);
    b.bottom = std::min(b.bottom, clip[3]);
  }
  return b;
}

// Accepts the corners in any order: 8,2,3,6 is read as 3,2,8,6 before the cut. The result may be
// inverted when nothing overlaps, so callers test Empty() before they use its size.
SBox SortedIntersect(const i32 rect[4], const SBox& clip) {
  SBox r{std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
         std::max(rect[1], rect[3])};
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return r;
}

// Source over destination for one byte, with p already multiplied by its alpha a. For d = 200, a =
// 128, p = 64: (200 * 128) >> 8 is 100, plus 64 gives 164. While p is at most a the sum stays
// within 255, because d = 255 contributes exactly 255 - a for a from 1 to 255. A plain colour
// passed here could wrap the byte.
inline u8 BlendByte(u32 d, u32 a, u32 p) { return u8(((d * (256 - a)) >> 8) + p); }

inline void BlendPixel(u8* px, u32 P, u32 bpp) {
  const u32 a = P >> 24;
  // Alpha 0 leaves the pixel untouched, even if the colour bytes of P are not zero.
  if (a == 0) return;
  px[0] = BlendByte(px[0], a, P & 255);
  px[1] = BlendByte(px[1], a, (P >> 8) & 255);
  px[2] = BlendByte(px[2], a, (P >> 16) & 255);
  // Alpha is blended like a colour whose premultiplied value is a itself: 128 over 128 gives 64 +
  // 128 = 192.
  if (bpp == 4) px[3] = BlendByte(px[3], a, a);
}

// Replaces the pixel without blending. Four-byte callers must pass a premultiplied colour, as the
// buffer holds them that way.
inline void StorePixel(u8* px, u32 colour, u32 bpp) {
  px[0] = u8(colour);
  px[1] = u8(colour >> 8);
  px[2] = u8(colour >> 16);
  if (bpp == 4) px[3] = u8(colour >> 24);
}

// The colour in the buffer's channel order: plain for three bytes a pixel,
// premultiplied for four.
u32 NativeColour(const CMvSimpleFrameBuffer& fb, u32 colour, bool premultiply) {
  // Has to come before the colour is packed into pixels, as the stores and blends below write byte
  // 0 to byte 0 without looking at the channel order.
  ToNativeColor(fb, colour);
  // Blends into three-byte pixels ask for premultiplying too, because BlendByte adds the source
  // byte without scaling it.
  return premultiply ? PremultiplyColor(colour) : colour;
}

// Goes through the row table rather than base plus y times pitch, so it follows whatever row order
// and spacing the buffer has. x and y must already be inside the image.
u8* PixelAt(CMvSimpleFrameBuffer& fb, i32 x, i32 y) { return fb.GetRows()[y] + i64(x) * fb.GetBytesPerPixel(); }

// Signed distance in bytes from one picture row to the next; it is negative when row 0 has the
// higher address. An image of one row has no second pointer to subtract, so the pitch stands in.
// Column runs add this step repeatedly and so rely on evenly spaced rows.
i64 RowStep(CMvSimpleFrameBuffer& fb) {
  return fb.GetHeight() > 1 ? i64(fb.GetRows()[1] - fb.GetRows()[0]) : i64(fb.GetLineStride());
}

// Must pass before any row pointer is read: it rejects missing rows, zero sizes and pixel sizes
// other than 3 and 4, which the helpers cannot handle.
bool Drawable(const CMvSimpleFrameBuffer& fb) {
  const u32 bpp = fb.GetBytesPerPixel();
  return const_cast<CMvSimpleFrameBuffer&>(fb).GetRows() && fb.GetWidth() && fb.GetHeight() && (bpp == 3 || bpp == 4);
}

i32 Clamp32(i64 v) { return i32(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// A run along a row or down a column, stored or blended, by the pixel size.
void DrawRow(u8* px, u32 colour, u32 n, u32 bpp, bool blend) {
  if (bpp == 4)
    blend ? BlendRgbaRow(px, colour, n) : FillRgbaRow(px, colour, n);
  else
    blend ? BlendRgbRow(px, colour, n) : FillRgbRow(px, colour, n);
}

void DrawColumn(u8* px, u32 colour, u32 n, i64 step, u32 bpp, bool blend) {
  if (bpp == 4)
    blend ? BlendColumnRgba(px, colour, n, step) : SetColumnRgba(px, colour, n, step);
  else
    blend ? BlendColumnRgb(px, colour, n, step) : SetColumnRgb(px, colour, n, step);
}

// Line pixels after clipping: opaque stores or blends.
void DrawClippedLine(CMvSimpleFrameBuffer& fb, i32 p0[2], i32 p1[2], u32 colour, bool blend) {
  // Both ends must already lie inside the image, which also keeps the differences below within 32
  // bits.
  const u32 bpp = fb.GetBytesPerPixel();
  const i64 step = RowStep(fb);
  const i32 dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  if (dx == 0) {
    const i32 y = std::min(p0[1], p1[1]);
    // The run includes both ends, hence + 1; a line whose ends coincide arrives here and gives one
    // pixel.
    DrawColumn(PixelAt(fb, p0[0], y), colour, u32(std::abs(dy)) + 1, step, bpp, blend);
    return;
  }
  if (dy == 0) {
    const i32 x = std::min(p0[0], p1[0]);
    DrawRow(PixelAt(fb, x, p0[1]), colour, u32(std::abs(dx)) + 1, bpp, blend);
    return;
  }
  const i32 adx = std::abs(dx), ady = std::abs(dy);
  const i32 sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const bool xLong = adx >= ady;
  const i32 longer = xLong ? adx : ady, shorter = xLong ? ady : adx;
  // Error-stepping line: the longer axis moves on each pass, the shorter one when err exceeds
  // longer. From (0,0) to (4,2), err starts at 2 and becomes 4, 6 (y steps, err back to 2), 4, 6,
  // so the pixels written are (0,0), (1,0), (2,1), (3,1).
  i32 err = longer / 2;
  i32 x = p0[0], y = p0[1];
  for (i32 i = 0; i < longer; ++i) {
    u8* px = PixelAt(fb, x, y);
    if (blend)
      BlendPixel(px, colour, bpp);
    else
      StorePixel(px, colour, bpp);
    err += shorter;
    if (xLong)
      x += sx;
    else
      y += sy;
    if (err > longer) {
      err -= longer;
      if (xLong)
        y += sy;
      else
        x += sx;
    }
  }
}

void DrawLineImpl(CMvSimpleFrameBuffer& fb, const i32 a[2], const i32 b[2], u32 colour, const i32* clip, bool blend) {
  if (!Drawable(fb)) return;
  const SBox box = ClipBox(fb, clip);
  if (box.Empty()) return;
  // Working copies, because ClipLine moves the ends in place.
  i32 p0[2] = {a[0], a[1]}, p1[2] = {b[0], b[1]};
  // ClipLine takes an inclusive box, so the exclusive right and bottom are lowered by one. The
  // Empty() test above keeps that box from being inverted.
  if (!ClipLine(p0, p1, box.left, box.top, box.right - 1, box.bottom - 1)) return;
  DrawClippedLine(fb, p0, p1, NativeColour(fb, colour, fb.GetBytesPerPixel() == 4 || blend), blend);
}

void OutlineImpl(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip, bool blend) {
  if (!Drawable(fb)) return;
  const SBox c = ClipBox(fb, clip);
  if (c.Empty()) return;
  const SBox i = SortedIntersect(rect, c);
  if (i.Empty()) return;
  // The unclipped edges are kept beside the visible part i, so that a side outside the clip is
  // left out instead of being drawn along the clip's border. With a rectangle from x = 0 to 20 and
  // a clip ending at 10, no right side appears.
  const i32 left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
  const i32 top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
  const u32 bpp = fb.GetBytesPerPixel();
  const u32 P = NativeColour(fb, colour, bpp == 4 || blend);
  const i64 step = RowStep(fb);
  auto row = [&](i32 y) { DrawRow(PixelAt(fb, i.left, y), P, u32(i.right - i.left), bpp, blend); };
  auto column = [&](i32 x) { DrawColumn(PixelAt(fb, x, i.top + 1), P, u32(i.bottom - i.top - 2), step, bpp, blend); };
  if (top >= c.top && top < c.bottom) row(top);
  if (bottom > c.top && bottom <= c.bottom) row(bottom - 1);
  // The column length is the visible height less 2. For one visible row that would be -1, which as
  // u32 becomes a run of 4294967295 pixels.
  if (i.bottom - i.top >= 3) {
    if (left >= c.left && left < c.right) column(left);
    if (right > c.left && right <= c.right) column(right - 1);
  }
}

void RectImpl(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip, bool blend) {
  if (!Drawable(fb)) return;
  // An empty clip box makes this intersection empty as well, so one test covers both.
  const SBox r = SortedIntersect(rect, ClipBox(fb, clip));
  if (r.Empty()) return;
  const u32 bpp = fb.GetBytesPerPixel();
  const u32 P = NativeColour(fb, colour, bpp == 4 || blend);
  for (i32 y = r.top; y < r.bottom; ++y) DrawRow(PixelAt(fb, r.left, y), P, u32(r.right - r.left), bpp, blend);
}

}  // namespace

// ---- raw rows and columns

u32 PremultiplyColor(u32 c) {
  const u32 a = c >> 24;
  u32 out = c & 0xFF000000u;
  // Multiplying by a + 1 makes alpha 255 keep each byte exactly and alpha 0 give 0, using a shift
  // instead of a division. For a = 128, a byte of 200 becomes (200 * 129) >> 8 = 100. No result
  // exceeds a, which is what BlendByte needs.
  for (u32 i = 0; i < 3; ++i) out |= ((((c >> (8 * i)) & 255) * (a + 1)) >> 8) << (8 * i);
  return out;
}

void FillRgbRow(u8* row, u32 colour, u32 count) {
  const u8 bytes[3] = {u8(colour), u8(colour >> 8), u8(colour >> 16)};
  Tinctor::Fill24(row, bytes, count);
}

void FillRgbaRow(u8* row, u32 colour, u32 count) {
  // A row that does not start on a four-byte boundary must not be accessed through a u32 pointer,
  // so its pixels are copied bytewise with memcpy.
  if (reinterpret_cast<uintptr_t>(row) & 3) {
    for (u32 i = 0; i < count; ++i) std::memcpy(row + u64(i) * 4, &colour, 4);
    return;
  }
  Tinctor::FillU32(reinterpret_cast<u32*>(row), colour, count);
}

void BlendRgbRow(u8* row, u32 P, u32 count) {
  const u32 a = P >> 24;
  // A shortcut with the same result as the loop: at alpha 255 the old byte contributes d >> 8,
  // which is 0, leaving just P.
  if (a == 255) return FillRgbRow(row, P, count);
  if (a == 0) return;
  for (u32 i = 0; i < count; ++i) BlendPixel(row + u64(i) * 3, P, 3);
}

void BlendRgbaRow(u8* row, u32 P, u32 count) {
  const u32 a = P >> 24;
  if (a == 255) return FillRgbaRow(row, P, count);
  if (a == 0 || count == 0) return;
  Tinctor::OverConstantColorRow(row, P, count);
}

void SetColumnRgb(u8* pixel, u32 colour, u32 count, i64 stride) {
  for (u32 i = 0; i < count; ++i, pixel += stride) StorePixel(pixel, colour, 3);
}

void SetColumnRgba(u8* pixel, u32 colour, u32 count, i64 stride) {
  // memcpy lets the pixel and the stride have any alignment.
  for (u32 i = 0; i < count; ++i, pixel += stride) std::memcpy(pixel, &colour, 4);
}

void BlendColumnRgb(u8* pixel, u32 P, u32 count, i64 stride) {
  if ((P >> 24) < 2) return;
  for (u32 i = 0; i < count; ++i, pixel += stride) BlendPixel(pixel, P, 3);
}

void BlendColumnRgba(u8* pixel, u32 P, u32 count, i64 stride) {
  const u32 a = P >> 24;
  if (a == 255) return SetColumnRgba(pixel, P, count, stride);
  if (a == 0 || count == 0) return;
  // The kernel takes a u32 pointer and a 32-bit stride: a wider stride would lose its upper bits
  // in the cast. Columns that fail this test use the pixel loop.
  if ((reinterpret_cast<uintptr_t>(pixel) & 3) == 0 && stride >= INT32_MIN && stride <= INT32_MAX) {
    Tinctor::ShadeAlphaColumnRows(reinterpret_cast<u32*>(pixel), P, count, i32(stride));
    return;
  }
  for (u32 i = 0; i < count; ++i, pixel += stride) BlendPixel(pixel, P, 4);
}

void PremultiplyRgbaRow(u8* row, u32 count) {
  if (count) Tinctor::PremultiplyAlphaRow(row, count);
}

void BlendRgbaRowOverRgba(u8* dst, const u8* src, u32 count) {
  if (count) Tinctor::OverPremultipliedRow(dst, src, count);
}

void BlendRgbaRowOverRgbaDoubled(u8* dst, const u8* src, u32 count) {
  if (count) Tinctor::OverPremultipliedDoubledRow(dst, src, count);
}

// Source pixels must be premultiplied. Their alpha weights the blend and is then dropped, since
// the destination has no byte for it.
void BlendRgbaRowOverRgb(u8* dst, const u8* src, u32 count) {
  for (u32 i = 0; i < count; ++i, dst += 3, src += 4) {
    u32 P;
    std::memcpy(&P, src, 4);
    BlendPixel(dst, P, 3);
  }
}

void CopyRowDoubling32(u8* dst, const u8* src, u64 bytes) {
  if (bytes < 4) return;
  // bytes is the source length, cut to whole pixels (10 becomes 8); the destination needs room for
  // twice that.
  Tinctor::CopyDoubling32Dispatch(reinterpret_cast<u32*>(dst), reinterpret_cast<const u32*>(src), bytes & ~u64(3));
}

i32 MulDivRounded(i32 a, i32 b, i32 c) {
  if (c == 0) return -1;
  const i64 n = i64(a) * b;
  // The product of two 32-bit values fits in 64 bits. The rounding step takes its direction from
  // the signs of n and c, not from q, because q may be 0: -1 * 1 / 2 has q = 0 and r = -1, and
  // must round to -1.
  i64 q = n / c, r = n % c;
  // Round halves away from zero.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -i64(c) : i64(c))) q += ((n < 0) != (c < 0)) ? -1 : 1;
  // Quotients beyond 32 bits stick at the limit: -2147483648 * 1 / -1 gives 2147483647.
  return Clamp32(q);
}

// Each pass moves one outside end onto one edge of the box and classifies both ends again. With a
// box from 0 to 9, the line (-4,0) to (8,6) has its first end moved to (0, 0 + 6 * 4 / 12) = (0,2)
// and is then accepted. The ends may have been changed even when the result is false.
bool ClipLine(i32 p0[2], i32 p1[2], i32 xmin, i32 ymin, i32 xmax, i32 ymax) {
  auto code = [&](const i32 p[2]) {
    u32 c = 0;
    if (p[0] < xmin) c |= 1;
    if (p[0] > xmax) c |= 2;
    if (p[1] < ymin) c |= 4;
    if (p[1] > ymax) c |= 8;
    return c;
  };
  // The pass limit guarantees an end to the loop; a line still unresolved after 16 passes counts
  // as invisible.
  for (int guard = 0; guard < 16; ++guard) {
    const u32 c0 = code(p0), c1 = code(p1);
    if (!(c0 | c1)) return true;
    // Both ends lie beyond the same edge, so no part can be visible. Past this test the ends
    // differ along the axis being cut, which keeps the divisors below from being zero.
    if (c0 & c1) return false;
    const u32 c = c0 ? c0 : c1;
    i32* p = c0 ? p0 : p1;
    const i64 x0 = p0[0], y0 = p0[1], x1 = p1[0], y1 = p1[1];
    i64 x, y;
    // The crossing of the lowest edge the end lies beyond, in 64 bits.
    auto muldiv = [](i64 a, i64 b, i64 d) {
      // Two differences of 32-bit coordinates can each approach 2^32, and their product would
      // overflow i64; hence the floating-point product.
      const long double v = (long double)a * b / d;
      return i64(v < 0 ? v - 0.5L : v + 0.5L);
    };
    if (c & 1) {
      x = xmin;
      y = y0 + muldiv(y1 - y0, xmin - x0, x1 - x0);
    } else if (c & 2) {
      x = xmax;
      y = y0 + muldiv(y1 - y0, xmax - x0, x1 - x0);
    } else if (c & 4) {
      y = ymin;
      x = x0 + muldiv(x1 - x0, ymin - y0, y1 - y0);
    } else {
      y = ymax;
      x = x0 + muldiv(x1 - x0, ymax - y0, y1 - y0);
    }
    p[0] = Clamp32(x);
    p[1] = Clamp32(y);
  }
  return false;
}

// ---- operations

void CMvSimpleDrawing::Fill(CMvSimpleFrameBuffer& fb, u32 colour) {
  if (!Drawable(fb)) return;
  const bool four = fb.GetBytesPerPixel() == 4;
  const u32 c = NativeColour(fb, colour, four);
  // Row by row: a cropped buffer's rows are not contiguous.
  for (u32 y = 0; y < fb.GetHeight(); ++y)
    four ? FillRgbaRow(fb.GetRows()[y], c, fb.GetWidth()) : FillRgbRow(fb.GetRows()[y], c, fb.GetWidth());
}

void CMvSimpleDrawing::FillRect(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip) {
  RectImpl(fb, rect, colour, clip, false);
}

void CMvSimpleDrawing::BlendRect(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip) {
  RectImpl(fb, rect, colour, clip, true);
}

void CMvSimpleDrawing::SetPixel(CMvSimpleFrameBuffer& fb, const i32 point[2], u32 colour) {
  // Points outside the image are ignored. The negative test has to come before the casts, which
  // would turn -1 into a large u32.
  if (!Drawable(fb) || point[0] < 0 || point[1] < 0 || u32(point[0]) >= fb.GetWidth() ||
      u32(point[1]) >= fb.GetHeight())
    return;
  const u32 bpp = fb.GetBytesPerPixel();
  StorePixel(PixelAt(fb, point[0], point[1]), NativeColour(fb, colour, bpp == 4), bpp);
}

void CMvSimpleDrawing::DrawLineOpaque(CMvSimpleFrameBuffer& fb, const i32 p0[2], const i32 p1[2], u32 colour,
                                      const i32* clip) {
  DrawLineImpl(fb, p0, p1, colour, clip, false);
}

void CMvSimpleDrawing::DrawLine(CMvSimpleFrameBuffer& fb, const i32 p0[2], const i32 p1[2], u32 colour,
                                const i32* clip) {
  DrawLineImpl(fb, p0, p1, colour, clip, true);
}

void CMvSimpleDrawing::DrawRectOutlineOpaque(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour,
                                             const i32* clip) {
  OutlineImpl(fb, rect, colour, clip, false);
}

void CMvSimpleDrawing::DrawRectOutline(CMvSimpleFrameBuffer& fb, const i32 rect[4], u32 colour, const i32* clip) {
  OutlineImpl(fb, rect, colour, clip, true);
}

void CMvSimpleDrawing::DrawLineAntialiased(CMvSimpleFrameBuffer& fb, const double p0[2], const double p1[2],
                                           u32 colour, double width, const i32* clip) {
  // A NaN width or coordinate would pass through floor and max below into the casts to i32, whose
  // result is then undefined.
  if (!Drawable(fb) || !std::isfinite(width)) return;
  for (int i = 0; i < 2; ++i)
    if (!std::isfinite(p0[i]) || !std::isfinite(p1[i])) return;
  const SBox box = ClipBox(fb, clip);
  if (box.Empty()) return;
  const double r = width / 2;
  // Coverage falls from full at distance r - 0.5 to nothing at r + 0.5. The limits are compared
  // squared, so a square root is taken just for pixels in the soft rim. A width of -1 or less
  // leaves outer at 0 and draws nothing.
  const double inner = std::max(r - 0.5, 0.0), outer = std::max(r + 0.5, 0.0);
  const double inner2 = inner * inner, outer2 = outer * outer;
  if (outer2 <= 1e-9) return;
  // Half the search range across the line. The slope against the longer axis is at most 1, so a
  // point at perpendicular distance r + 0.5 is at most sqrt(2) times that away along the other
  // axis.
  const double e = (r + 0.5) * std::sqrt(2.0);
  const u32 bpp = fb.GetBytesPerPixel();
  const u32 P = NativeColour(fb, colour, true);
  const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  const double len2 = dx * dx + dy * dy;
  const bool xLong = std::fabs(dx) >= std::fabs(dy);
  const double a0 = xLong ? p0[0] : p0[1], a1 = xLong ? p1[0] : p1[1];
  // a runs along the longer axis and b across it, so slope stays between -1 and 1. Coinciding ends
  // get slope 0 instead of a division by zero.
  const double b0 = xLong ? p0[1] : p0[0], slope = (xLong ? dx : dy) != 0 ? (xLong ? dy / dx : dx / dy) : 0;
  const i32 lo = xLong ? box.left : box.top, hi = xLong ? box.right : box.bottom;
  const i32 olo = xLong ? box.top : box.left, ohi = xLong ? box.bottom : box.right;
  const double from = std::max(std::floor(std::min(a0, a1) - e), double(lo));
  const double to = std::min(std::ceil(std::max(a0, a1) + e) + 1, double(hi));
  for (i32 a = i32(from); a < i32(to); ++a) {
    const double c = b0 + (double(a) - a0) * slope;
    const double sfrom = std::max(std::floor(c - e), double(olo)), sto = std::min(std::ceil(c + e) + 1, double(ohi));
    // Each (a, b) pair is visited once, so no pixel of a line is blended twice.
    for (i32 b = i32(sfrom); b < i32(sto); ++b) {
      const double x = xLong ? a : b, y = xLong ? b : a;
      double nx = p0[0], ny = p0[1];
      if (len2 >= 1e-18) {
        // Clamping t measures the distance to the segment rather than to the endless line, which
        // gives round ends. Below the length limit the start point is used and the shape is a
        // disc.
        const double t = std::clamp(((x - p0[0]) * dx + (y - p0[1]) * dy) / len2, 0.0, 1.0);
        nx = p0[0] + t * dx;
        ny = p0[1] + t * dy;
      }
      const double d2 = (x - nx) * (x - nx) + (y - ny) * (y - ny);
      u8* px = PixelAt(fb, i32(x), i32(y));
      if (d2 <= inner2) {
        BlendPixel(px, P, bpp);
      } else if (d2 < outer2) {
        // Coverage in 256ths. For width 2, r is 1, and a pixel at distance 1 gets (1.5 - 1) * 256
        // = 128, about half the colour.
        const u32 k = u32(std::clamp((r + 0.5 - std::sqrt(d2)) * 256.0, 0.0, 256.0));
        u32 scaled = 0;
        // Colour and alpha bytes are scaled alike, so the result remains premultiplied.
        for (u32 i = 0; i < 4; ++i) scaled |= ((((P >> (8 * i)) & 255) * k) >> 8) << (8 * i);
        BlendPixel(px, scaled, bpp);
      }
    }
  }
}

void CMvSimpleDrawing::Blit(CMvSimpleFrameBuffer& fb, const CMvSimpleFrameBuffer& source, const i32 sourceRect[4],
                            const i32 destPoint[2], const i32* clip, bool blend) {
  if (!Drawable(fb) || !Drawable(source)) return;
  const SBox bounds = ClipBox(fb, clip);
  if (bounds.Empty()) return;
  const SBox whole{0, 0, i32(source.GetWidth()), i32(source.GetHeight())};
  SBox src = SortedIntersect(sourceRect, whole);
  if (src.Empty()) return;
  // 2 when a normal-resolution source goes onto a doubled destination: each source pixel then
  // covers a 2 x 2 block.
  const i32 s = (fb.IsDoubledResolution() && !source.IsDoubledResolution()) ? 2 : 1;
  // Held in 64 bits, since the destination point plus twice the source size can pass the 32-bit
  // range.
  i64 dl = destPoint[0], dt = destPoint[1];
  i64 dr = dl + i64(s) * (src.right - src.left), db = dt + i64(s) * (src.bottom - src.top);
  if (dl < bounds.left) {
    // What is cut from the destination is cut from the source too, divided by the scale: at s = 2,
    // a start 4 pixels left of the bounds skips 2 source pixels.
    src.left += i32((bounds.left - dl) / s);
    dl = bounds.left;
  }
  if (dt < bounds.top) {
    src.top += i32((bounds.top - dt) / s);
    dt = bounds.top;
  }
  if (dr > bounds.right) {
    src.right -= i32((dr - bounds.right) / s);
    dr = bounds.right;
  }
  if (db > bounds.bottom) {
    src.bottom -= i32((db - bounds.bottom) / s);
    db = bounds.bottom;
  }
  if (src.Empty() || dl >= dr || dt >= db) return;
  const u32 sb = source.GetBytesPerPixel(), tb = fb.GetBytesPerPixel();
  u8* const* srcRows = const_cast<CMvSimpleFrameBuffer&>(source).GetRows();
  // What fits in both rectangles (an odd cut of a doubled copy leaves one
  // destination pixel or row without its source partner).
  const u32 dstCols = u32(dr - dl), dstRows = u32(db - dt);
  // Rounded up, so a half-covered source pixel still counts: 5 destination columns at s = 2 need 3
  // source columns.
  const u32 cols = std::min(u32(src.right - src.left), (dstCols + u32(s) - 1) / u32(s));
  const u32 rows = std::min(u32(src.bottom - src.top), (dstRows + u32(s) - 1) / u32(s));
  if (s == 1) {
    for (u32 y = 0; y < rows; ++y) {
      const u8* sp = srcRows[src.top + i32(y)] + i64(src.left) * sb;
      u8* dp = PixelAt(fb, i32(dl), i32(dt) + i32(y));
      if (sb == 4 && tb == 4) {
        blend ? BlendRgbaRowOverRgba(dp, sp, cols) : (void)std::memcpy(dp, sp, u64(cols) * 4);
      } else if (sb == 4) {
        if (blend) {
          BlendRgbaRowOverRgb(dp, sp, cols);
        } else {
          // An opaque copy drops the alpha byte and takes the colour bytes as they are, still
          // premultiplied.
          for (u32 x = 0; x < cols; ++x) std::memcpy(dp + x * 3, sp + x * 4, 3);
        }
      } else if (tb == 3) {
        // A three-byte source has no alpha, so blend makes no difference here or in the branch
        // below, where the added alpha is 255.
        std::memcpy(dp, sp, u64(cols) * 3);
      } else {
        for (u32 x = 0; x < cols; ++x) {
          std::memcpy(dp + x * 4, sp + x * 3, 3);
          dp[x * 4 + 3] = 255;
        }
      }
    }
    return;
  }
  // Doubling handles four-byte pixels on both sides; other combinations leave the destination
  // unchanged.
  if (sb != 4 || tb != 4) return;
  // With 5 destination columns and 3 source columns, 2 source pixels are written as pairs and the
  // third fills the single pixel left.
  const u32 pairs = std::min(cols, dstCols / 2);
  const bool half = pairs < cols;  // one destination pixel from the last source pixel
  for (u32 y = 0; y < dstRows; ++y) {
    // y / 2 gives two successive destination rows the same source row.
    const u8* sp = srcRows[src.top + i32(y / 2)] + i64(src.left) * 4;
    u8* dp = PixelAt(fb, i32(dl), i32(dt) + i32(y));
    if (blend) {
      BlendRgbaRowOverRgbaDoubled(dp, sp, pairs);
      // A source pixel takes 8 destination bytes but 4 source bytes, hence the different offsets.
      if (half) BlendRgbaRowOverRgba(dp + u64(pairs) * 8, sp + u64(pairs) * 4, 1);
    } else {
      CopyRowDoubling32(dp, sp, u64(pairs) * 4);
      if (half) std::memcpy(dp + u64(pairs) * 8, sp + u64(pairs) * 4, 4);
    }
  }
}
