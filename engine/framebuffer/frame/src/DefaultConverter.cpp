// CMvDefaultChannelConverter: per-code lookup tables by precision pair, and
// the untabled 10-bit and 16-bit to 8-bit paths.
#include <emmintrin.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

#include "PixelLayout.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBufferConverter.h"
#include "tinctor/kernels/convert.h"

using namespace mvpix;

namespace {

struct DefaultConverterTag {};
using Kernels = Tinctor::ResolveFrameBufferConversion<DefaultConverterTag>;

u32 CodeCount(u32 p) { return p == 0 ? 256 : p <= 2 ? 1024 : 65536; }
u32 EntryBytes(u32 p) { return p == 0 ? 1 : (p == 3 || p == 4) ? 2 : 4; }

struct TableCache {
  CMvMutex lock;
  void* tables[7][7] = {};
};

TableCache& Cache() {
  static TableCache cache;  // destroyed at exit; the tables live as long as the process
  return cache;
}

double SourceValue(u32 sp, u32 c) {
  switch (sp) {
    case 0: return c / 255.0;
    case 1:
    case 2: return c / 1023.0;
    case 3: return c / 65535.0;
    default:
      if (((c >> 10) & 0x1F) == 31) return 1000000000.0;
      return double(HalfToFloat(u16(c)));
  }
}

u32 Quant(double x, double scale) {
  double v = x * scale + 0.5;
  if (!(v > 0.0)) return 0;
  if (v > scale) v = scale;
  return u32(v);
}

u32 EntryValue(u32 dp, double x) {
  switch (dp) {
    case 0: return Quant(x, 255.0);
    case 1:
    case 2: return Quant(x, 1023.0);
    case 3: return Quant(x, 65535.0);
    case 4: return FloatToHalf(float(x));
    case 5: return Quant(x, 4294967294.0);
    default: {
      float f = float(x);
      u32 b;
      std::memcpy(&b, &f, 4);
      return b;
    }
  }
}

// One loaded lookup table: four identical channel slots of one entry width.
struct Table {
  const void* slot[4];
  u32 bytes;
  u32 operator()(u32 ch, u32 code) const {
    switch (bytes) {
      case 1: return static_cast<const u8*>(slot[ch])[code];
      case 2: return static_cast<const u16*>(slot[ch])[code];
      default: return static_cast<const u32*>(slot[ch])[code];
    }
  }
};

// The source's stored codes of pixel x, in storage order; alpha is a code, or
// the 2-bit field of "10+2 bits" (flag), or absent.
struct Codes {
  u32 c[4];
  int alphaKind;  // 0 none, 1 code, 2 two-bit field
};

Codes ReadCodes(const SFrameBufferFormat& f, const u8* row, u32 x) {
  Codes k{{0, 0, 0, 0}, 0};
  const bool be = f.bigEndian;
  const i32 n = f.GetChannelCount();
  switch (f.precision) {
    case 0:
      for (i32 i = 0; i < n; ++i) k.c[i] = row[u64(x) * n + i];
      k.alphaKind = n == 4 ? 1 : 0;
      break;
    case 1:
      if (n == 3) {
        u32 w = Load32(row + u64(x) * 4, be);
        for (u32 i = 0; i < 3; ++i) k.c[i] = GetField(w, i);
      } else {
        for (u32 i = 0; i < 4; ++i) k.c[i] = GetStreamSample(row, 4 * x + i, be);
        k.alphaKind = 1;
      }
      break;
    case 2: {
      u32 w = Load32(row + u64(x) * 4, be);
      for (u32 i = 0; i < 3; ++i) k.c[i] = GetField(w, i);
      if (n == 4) {
        k.c[3] = w & 3;
        k.alphaKind = 2;
      }
      break;
    }
    default:
      for (i32 i = 0; i < n; ++i) k.c[i] = Load16(row + (u64(x) * n + i) * 2, be);
      k.alphaKind = n == 4 ? 1 : 0;
      break;
  }
  return k;
}

u32 OpaqueCode(u32 sp) { return sp == 0 ? 255 : sp <= 2 ? 1023 : sp == 3 ? 65535 : 0x3C00; }

void WriteValues(const SFrameBufferFormat& f, u8* row, u32 x, const u32 v[4]) {
  const bool be = f.bigEndian;
  const i32 n = f.GetChannelCount();
  switch (f.precision) {
    case 0:
      for (i32 i = 0; i < n; ++i) row[u64(x) * n + i] = u8(v[i]);
      break;
    case 1:
      if (n == 3) Store32(row + u64(x) * 4, (v[0] << 22) | (v[1] << 12) | (v[2] << 2), be);
      else
        for (u32 i = 0; i < 4; ++i) PutStreamSample(row, 4 * x + i, v[i], be);
      break;
    case 3:
    case 4:
      for (i32 i = 0; i < n; ++i) Store16(row + (u64(x) * n + i) * 2, u16(v[i]), be);
      break;
    default:
      for (i32 i = 0; i < n; ++i) Store32(row + (u64(x) * n + i) * 4, v[i], be);
      break;
  }
}

bool Accepts(const SFrameBufferFormat& s, const SFrameBufferFormat& d) {
  if (s.GetChannelCount() < 3 || d.GetChannelCount() < 3) return false;
  const u32 sp = s.precision, dp = d.precision;
  switch (sp) {
    case 0: return dp == 1 || dp == 3 || dp == 4 || dp == 5 || dp == 6;
    case 1:
    case 2: return dp == 0 || dp == 3 || dp == 4 || dp == 5 || dp == 6;
    case 3: return dp == 1 || dp == 4 || dp == 5 || dp == 6 || (dp == 0 && !s.bigEndian);
    case 4: return !s.bigEndian && (dp == 0 || dp == 1 || dp == 3 || dp == 5 || dp == 6);
    default: return false;
  }
}

// Byte-aligned samples through one table: a tight loop per sample width.
template <class S, class D>
void TableRow(const S* __restrict s, D* __restrict d, u32 w, u32 sc, u32 dc, bool swap, const D* t, D opaque) {
  if (sc == dc && !swap) {
    const u64 n = u64(w) * sc;
    for (u64 i = 0; i < n; ++i) d[i] = t[s[i]];
    return;
  }
  const u32 r = swap ? 2 : 0, b = swap ? 0 : 2;
  for (u32 x = 0; x < w; ++x, s += sc, d += dc) {
    const D v0 = t[s[r]], v1 = t[s[1]], v2 = t[s[b]];
    d[0] = v0;
    d[1] = v1;
    d[2] = v2;
    if (dc == 4) d[3] = sc == 4 ? t[s[3]] : opaque;
  }
}

template <class S, class D>
void TableRows(Tinctor::CMvComplexFrameBuffer& src, u8* const* drows, u32 dc, const void* table, bool swap) {
  const SFrameBufferFormat& sf = src.GetFormat();
  const u32 w = src.GetWidth(), h = src.GetHeight();
  const u32 sc = u32(sf.GetChannelCount());
  const D* t = static_cast<const D*>(table);
  const D opaque = t[OpaqueCode(sf.precision)];
  u8* const* srows = src.GetConstRows();
  for (u32 y = 0; y < h; ++y)
    TableRow(reinterpret_cast<const S*>(srows[y]), reinterpret_cast<D*>(drows[y]), w, sc, dc, swap, t, opaque);
}

// The table values of half to float without the table: the half's own value,
// and 1e9 for infinities and NaNs.
inline u32 HalfBitsToFloatBits(u32 h) {
  const u32 sign = (h & 0x8000u) << 16;
  const u32 e = h & 0x7C00u;
  const u32 em = (h & 0x7FFFu) << 13;
  const u32 normal = em + 0x38000000u;
  // Subnormals: (1 + m / 1024) x 2^-14 less 2^-14 is m x 2^-24, exactly.
  const u32 sub = std::bit_cast<u32>(std::bit_cast<float>(em | 0x38800000u) - 6.103515625e-05f);
  const u32 huge = 0x4E6E6B28u;  // 1e9f
  // Masks, not branches, so that the loop over a row vectorises.
  const u32 isSub = 0u - u32(e == 0), isHuge = 0u - u32(e == 0x7C00u);
  const u32 v = ((sub & isSub) | (normal & ~isSub)) | sign;
  return (huge & isHuge) | (v & ~isHuge);
}

// Whole-frame rows are written with streaming stores (no read of the
// destination before it is written); the caller fences. dst 16-byte aligned;
// the scalar tail gives the same values.
void Row8ToFloat(float* dst, const u8* src, u64 n) {
  u64 i = 0;
  const __m128 scale = _mm_set1_ps(255.0f);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
                    _mm_unpackhi_epi16(hi, zero)};
    for (int k = 0; k < 4; ++k) _mm_stream_ps(dst + i + 4 * k, _mm_div_ps(_mm_cvtepi32_ps(q[k]), scale));
  }
  for (; i < n; ++i) dst[i] = float(src[i]) / 255.0f;
}

void Row8To16(u16* dst, const u8* src, u64 n) {
  u64 i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // (c << 8) | c is c x 257.
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(b, b));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(b, b));
  }
  for (; i < n; ++i) dst[i] = u16(src[i] * 257u);
}

inline __m128i HalfsToFloatBits4(__m128i h) {
  const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
  const __m128i e = _mm_and_si128(h, _mm_set1_epi32(0x7C00));
  const __m128i em = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x7FFF)), 13);
  const __m128i normal = _mm_add_epi32(em, _mm_set1_epi32(0x38000000));
  const __m128i sub = _mm_castps_si128(_mm_sub_ps(_mm_castsi128_ps(_mm_or_si128(em, _mm_set1_epi32(0x38800000))),
                                                  _mm_set1_ps(6.103515625e-05f)));
  const __m128i isSub = _mm_cmpeq_epi32(e, _mm_setzero_si128());
  const __m128i isHuge = _mm_cmpeq_epi32(e, _mm_set1_epi32(0x7C00));
  __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(isSub, sub), _mm_andnot_si128(isSub, normal)), sign);
  return _mm_or_si128(_mm_and_si128(isHuge, _mm_set1_epi32(0x4E6E6B28)), _mm_andnot_si128(isHuge, v));
}

void RowHalfToFloat(u32* dst, const u16* src, u64 n) {
  u64 i = 0;
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), HalfsToFloatBits4(_mm_unpacklo_epi16(h, zero)));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 4), HalfsToFloatBits4(_mm_unpackhi_epi16(h, zero)));
  }
  for (; i < n; ++i) dst[i] = HalfBitsToFloatBits(src[i]);
}

}  // namespace

bool BuildConversionTable(u32 sp, u32 dp, void** out) {
  if (sp > 4 || dp > 6) return false;
  const u32 n = CodeCount(sp), eb = EntryBytes(dp);
  u8* t = static_cast<u8*>(AlignedAlloc(u64(n) * eb * 4));
  if (!t) return false;
  for (u32 c = 0; c < n; ++c) {
    u32 v = EntryValue(dp, SourceValue(sp, c));
    for (u32 ch = 0; ch < 4; ++ch) {
      u8* e = t + (u64(ch) * n + c) * eb;
      if (eb == 1) *e = u8(v);
      else if (eb == 2) {
        u16 h = u16(v);
        std::memcpy(e, &h, 2);
      } else
        std::memcpy(e, &v, 4);
    }
  }
  *out = t;
  return true;
}

bool GetConversionTables(u32 sp, u32 dp, const void* out[4]) {
  if (sp > 6 || dp > 6) return false;
  TableCache& cache = Cache();
  cache.lock.Lock();
  void*& slot = cache.tables[sp][dp];
  if (!slot) {
    void* t = nullptr;
    if (BuildConversionTable(sp, dp, &t)) slot = t;
  }
  void* t = slot;
  cache.lock.Unlock();
  if (!t) return false;
  const u64 part = u64(CodeCount(sp)) * EntryBytes(dp);
  for (u32 ch = 0; ch < 4; ++ch) out[ch] = static_cast<u8*>(t) + part * ch;
  return true;
}

bool CMvDefaultChannelConverter::CanConvert(const SFrameBufferFormat& s, const SFrameBufferFormat& d) const {
  return Accepts(s, d);
}

namespace {

// One conversion as its steps see it.
struct Job {
  Tinctor::CMvComplexFrameBuffer& src;
  Tinctor::CMvComplexFrameBuffer& dst;
  const SFrameBufferFormat& sf;
  const SFrameBufferFormat& df;
  u32 sp, dp;  // precisions
  u32 w, h;
  u32 sn, dn;  // channels
  bool swap;   // red and blue change places
  const void* tables[4];
};

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Streaming stores are fenced once, after the last row that used them.
struct StreamFence {
  bool used = false;
  ~StreamFence() {
    if (used) _mm_sfence();
  }
};

// Rows whose destination is 16-byte aligned go through the streaming
// routine, the others through the plain one, which gives the same values.
template <class Streamed, class Plain>
void AlignedRowsStreamed(const Job& j, u8* const* drows, u8* const* srows, Streamed streamed, Plain plain) {
  StreamFence fence;
  for (u32 y = 0; y < j.h; ++y) {
    if (Aligned16(drows[y])) {
      streamed(drows[y], srows[y]);
      fence.used = true;
    } else {
      plain(drows[y], srows[y]);
    }
  }
}

// 16-bit integers into four-byte 8-bit pixels: the high bytes, no table,
// straight over the memory rows (a row order change walks the destination up).
bool HighBytesOf16Bit(Job& j) {
  if (!(j.sp == kPrecision16Int && j.dp == kPrecision8 && j.df.GetBytesPerPixel() == 4 &&
        j.src.GetLineStride() % 2 == 0 && j.dst.GetLineStride() % 4 == 0))
    return false;
  const u32 ss = j.src.GetLineStride(), ds = j.dst.GetLineStride();
  const u8* s = j.src.GetConstData();
  u8* d = j.dst.GetData();
  i64 dstep = ds;
  if (j.sf.topToBottom != j.df.topToBottom) {
    d += u64(ds) * (j.h ? j.h - 1 : 0);
    dstep = -i64(ds);
  }
  StreamFence fence;
  for (u32 y = 0; y < j.h; ++y, s += ss, d += dstep) {
    const u16* sr = reinterpret_cast<const u16*>(s);
    if (j.sn == 4 && j.w % 16 == 0 && ss % 32 == 0 && ds % 64 == 0 && Aligned16(d) && j.w) {
      (j.swap ? Tinctor::Narrow16To8Swap_SSE2 : Tinctor::Narrow16To8_SSE2)(d, sr, j.w);
      fence.used = true;
      continue;
    }
    if (j.sn == 3) {
      Tinctor::Narrow16Rgb16To8RgbaRow(d, sr, j.w, j.swap);
      fence.used = true;
      continue;
    }
    for (u32 x = 0; x < j.w; ++x) {
      u16 v[4];
      std::memcpy(v, reinterpret_cast<const u8*>(sr) + u64(x) * 8, 8);
      u8* o = d + u64(x) * 4;
      o[0] = u8((j.swap ? v[2] : v[0]) >> 8);
      o[1] = u8(v[1] >> 8);
      o[2] = u8((j.swap ? v[0] : v[2]) >> 8);
      o[3] = u8(v[3] >> 8);
    }
  }
  return true;
}

// 10-bit words into 8 bits: the top eight bits of each field, no table.
bool TopBitsOf10BitWords(Job& j) {
  const bool words = (j.sp == kPrecision10 && j.sn == 3 && j.dp == kPrecision8) ||
                     (j.sp == kPrecision10Plus2 && j.dp == kPrecision8 && (j.dn == 3 || j.sn == 3));
  if (!words) return false;
  u8* const* drows = j.dst.GetRows();
  u8* const* srows = j.src.GetConstRows();
  const bool be = j.sf.bigEndian;
  for (u32 y = 0; y < j.h; ++y) {
    const u8* s = srows[y];
    u8* d = drows[y];
    if (j.sp == kPrecision10 && j.dn == 4 && j.w % 8 == 0 && j.w && Aligned16(s) && Aligned16(d)) {
      if (be) (j.swap ? Kernels::Word10BETo8Bit::Bind() : Kernels::Word10BETo8BitInOrder::Bind())(d, s, j.w);
      else (j.swap ? Tinctor::Convert10BitPackedTo8Bit_SSE2 : Tinctor::Convert10BitPackedTo8BitInOrder_SSE2)(d, s, j.w);
      continue;
    }
    for (u32 x = 0; x < j.w; ++x) {
      const u32 word = Load32(s + u64(x) * 4, be);
      u32 v[4] = {GetField(word, 0) >> 2, GetField(word, 1) >> 2, GetField(word, 2) >> 2, 255};
      if (j.swap) std::swap(v[0], v[2]);
      for (u32 i = 0; i < j.dn; ++i) d[u64(x) * j.dn + i] = u8(v[i]);
    }
  }
  return true;
}

// 8-bit and half samples into floats of the same layout: the tables of these
// pairs are c / 255 (single-precision division rounds every code as the
// double quotient does) and the half's own value, computed here instead.
bool FloatsWithoutTables(const Job& j, u8* const* drows, u8* const* srows) {
  if (!((j.sp == kPrecision8 || j.sp == kPrecision16Float) && j.dp == kPrecision32Float && j.dn == j.sn &&
        !j.swap && !j.df.bigEndian))
    return false;
  const u64 n = u64(j.w) * j.sn;
  if (j.sp == kPrecision8)
    AlignedRowsStreamed(
        j, drows, srows, [n](u8* d, const u8* s) { Row8ToFloat(reinterpret_cast<float*>(d), s, n); },
        [n](u8* d, const u8* __restrict s) {
          float* __restrict f = reinterpret_cast<float*>(d);
          for (u64 i = 0; i < n; ++i) f[i] = float(s[i]) / 255.0f;
        });
  else
    AlignedRowsStreamed(
        j, drows, srows,
        [n](u8* d, const u8* s) { RowHalfToFloat(reinterpret_cast<u32*>(d), reinterpret_cast<const u16*>(s), n); },
        [n](u8* d, const u8* s) {
          const u16* __restrict h = reinterpret_cast<const u16*>(s);
          u32* __restrict f = reinterpret_cast<u32*>(d);
          for (u64 i = 0; i < n; ++i) f[i] = HalfBitsToFloatBits(h[i]);
        });
  return true;
}

// 8-bit into 16-bit integers of the same layout: the table of this pair is
// c x 257 exactly (c / 255 x 65535 + 0.5, truncated), computed here instead.
bool SixteenBitWithoutTables(const Job& j, u8* const* drows, u8* const* srows) {
  if (!(j.sp == kPrecision8 && j.dp == kPrecision16Int && j.dn == j.sn && !j.swap)) return false;
  const u64 n = u64(j.w) * j.sn;
  AlignedRowsStreamed(
      j, drows, srows, [n](u8* d, const u8* s) { Row8To16(reinterpret_cast<u16*>(d), s, n); },
      [n](u8* d, const u8* __restrict s) {
        u16* __restrict o = reinterpret_cast<u16*>(d);
        for (u64 i = 0; i < n; ++i) o[i] = u16(s[i] * 257u);
      });
  return true;
}

// Byte-aligned samples through one table, a tight loop per pair of widths.
void TableRowsBySampleWidth(Job& j, u8* const* drows) {
  const void* t = j.tables[0];
  if (j.sp == kPrecision8) {
    if (j.dp == kPrecision8) TableRows<u8, u8>(j.src, drows, j.dn, t, j.swap);
    else if (j.dp <= kPrecision16Float) TableRows<u8, u16>(j.src, drows, j.dn, t, j.swap);
    else TableRows<u8, u32>(j.src, drows, j.dn, t, j.swap);
  } else {
    if (j.dp == kPrecision8) TableRows<u16, u8>(j.src, drows, j.dn, t, j.swap);
    else if (j.dp <= kPrecision16Float) TableRows<u16, u16>(j.src, drows, j.dn, t, j.swap);
    else TableRows<u16, u32>(j.src, drows, j.dn, t, j.swap);
  }
}

// Little-endian rows written for a big-endian destination: samples reversed.
void ToBigEndianRows(const Job& j, u8* const* drows) {
  if (!j.df.bigEndian || j.dp == kPrecision8) return;
  for (u32 y = 0; y < j.h; ++y) {
    if (j.dp <= kPrecision16Float) SwapBytes16Row(reinterpret_cast<u16*>(drows[y]), j.w * j.dn);
    else SwapBytes32Row(reinterpret_cast<u32*>(drows[y]), j.w * j.dn);
  }
}

// Byte-aligned little-endian sources into whole-byte samples: row loops.
bool ByteAlignedSamples(Job& j) {
  const bool byteSource = j.sp == kPrecision8 || ((j.sp == kPrecision16Int || j.sp == kPrecision16Float) &&
                                                  !j.sf.bigEndian);
  if (!byteSource || j.dp == kPrecision10 || j.dp == kPrecision10Plus2) return false;
  u8* const* drows = j.dst.GetRows();
  u8* const* srows = j.src.GetConstRows();
  if (!FloatsWithoutTables(j, drows, srows) && !SixteenBitWithoutTables(j, drows, srows))
    TableRowsBySampleWidth(j, drows);
  ToBigEndianRows(j, drows);
  return true;
}

// Everything else, pixel by pixel: stored codes through the tables.
void PixelByPixel(Job& j) {
  u8* const* drows = j.dst.GetRows();
  u8* const* srows = j.src.GetConstRows();
  const Table table{{j.tables[0], j.tables[1], j.tables[2], j.tables[3]}, EntryBytes(j.dp)};
  const u32 opaque = table(3, OpaqueCode(j.sp));
  // The 2-bit alpha of "10+2 bits" through codes 0, 512, 512, 1023 (10-bit tables only).
  u32 twoBit[4] = {0, 0, 0, 0};
  if (j.sp == kPrecision10 || j.sp == kPrecision10Plus2) {
    twoBit[0] = table(3, 0);
    twoBit[1] = twoBit[2] = table(3, 512);
    twoBit[3] = table(3, 1023);
  }
  for (u32 y = 0; y < j.h; ++y) {
    const u8* s = srows[y];
    u8* d = drows[y];
    for (u32 x = 0; x < j.w; ++x) {
      const Codes k = ReadCodes(j.sf, s, x);
      u32 v[4];
      for (u32 i = 0; i < 3; ++i) v[i] = table(i, k.c[j.swap ? 2 - i : i]);
      v[3] = k.alphaKind == 1 ? table(3, k.c[3]) : k.alphaKind == 2 ? twoBit[k.c[3]] : opaque;
      WriteValues(j.df, d, x, v);
    }
  }
}

}  // namespace

bool CMvDefaultChannelConverter::Convert(CMvFrameBuffer& source, CMvFrameBuffer& destination) const {
  auto& src = static_cast<Tinctor::CMvComplexFrameBuffer&>(source);
  auto& dst = static_cast<Tinctor::CMvComplexFrameBuffer&>(destination);
  const SFrameBufferFormat& sf = src.GetFormat();
  const SFrameBufferFormat& df = dst.GetFormat();
  if (!Accepts(sf, df)) return false;
  Job j{src,
        dst,
        sf,
        df,
        sf.precision,
        df.precision,
        src.GetWidth(),
        src.GetHeight(),
        u32(sf.GetChannelCount()),
        u32(df.GetChannelCount()),
        (sf.channelOrder == 0) != (df.channelOrder == 0),
        {}};
  // The first step that takes the pair converts it.
  if (HighBytesOf16Bit(j) || TopBitsOf10BitWords(j)) return true;
  if (!GetConversionTables(j.sp, j.dp, j.tables)) return false;
  if (!ByteAlignedSamples(j)) PixelByPixel(j);
  return true;
}
