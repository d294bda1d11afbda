// The 128-bit BlendBgra8 kernels, written once over the widening and
// broadcast helpers of the including translation unit (WidenLo, WidenHi,
// AlphaLo, AlphaHi, CoverLanes, AlphaLanesFrom, PixelInts, MaskInts, MulAdd32). Each variant file
// includes it inside its own anonymous namespace, compiled with its own flags.

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

inline __m128 BroadcastFloat(__m128 v, int i) {
  switch (i) {
    case 0: return _mm_shuffle_ps(v, v, 0x00);
    case 1: return _mm_shuffle_ps(v, v, 0x55);
    case 2: return _mm_shuffle_ps(v, v, 0xAA);
    default: return _mm_shuffle_ps(v, v, 0xFF);
  }
}

inline __m128i BroadcastInt(__m128i v, int i) {
  switch (i) {
    case 0: return _mm_shuffle_epi32(v, 0x00);
    case 1: return _mm_shuffle_epi32(v, 0x55);
    case 2: return _mm_shuffle_epi32(v, 0xAA);
    default: return _mm_shuffle_epi32(v, 0xFF);
  }
}

inline __m128i Load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(u8* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i Over4(__m128i d, __m128i s) {
  const __m128i k256 = _mm_set1_epi16(256);
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(WidenLo(d), _mm_sub_epi16(k256, AlphaLo(s))), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(WidenHi(d), _mm_sub_epi16(k256, AlphaHi(s))), 8);
  return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

inline __m128i Opacity2(__m128i d16, __m128i s16, __m128i sAlpha16, __m128i o16) {
  const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(sAlpha16, o16), 8);
  const __m128i w = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, o16), _mm_mullo_epi16(d16, w)), 8);
}

inline __m128i Opacity4(__m128i d, __m128i s, __m128i o16) {
  return _mm_packus_epi16(Opacity2(WidenLo(d), WidenLo(s), AlphaLo(s), o16),
                          Opacity2(WidenHi(d), WidenHi(s), AlphaHi(s), o16));
}

// Two pixels in 16-bit lanes; c1 holds coverage + 1 per pixel's lanes. The
// alpha lane's a (255 - D3) + 256 D3 is taken as 255 a + (256 - a) D3, so all
// four lanes share the destination term; colour sums saturate.
inline __m128i CoverPair(__m128i d16, __m128i c1, __m128i color16, __m128i alpha16) {
  const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(c1, alpha16), 8);
  const __m128i src = AlphaLanesFrom(_mm_mullo_epi16(c1, color16), _mm_sub_epi16(_mm_slli_epi16(a, 8), a));
  const __m128i out = _mm_adds_epu16(src, _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(256), a), d16));
  return _mm_srli_epi16(out, 8);
}

inline void DrawCoverageMaskImpl(u8* dst, const u8* mask, u32 width, const SCoverageDrawParams* p) {
  const __m128i color16 = WidenLo(_mm_set1_epi32(static_cast<int>(p->color)));
  const __m128i alpha16 = _mm_set1_epi16(static_cast<short>(p->color >> 24));
  const __m128i one = _mm_set1_epi16(1);
  for (u32 r = 0; r < p->rows; ++r, dst += p->dstStride, mask += p->maskStride) {
    u32 x = 0;
    if (width & 1) {
      int px;
      std::memcpy(&px, dst, 4);
      const __m128i c1 = _mm_add_epi16(CoverLanes(mask[0], mask[0]), one);
      const __m128i out = CoverPair(WidenLo(_mm_cvtsi32_si128(px)), c1, color16, alpha16);
      px = _mm_cvtsi128_si32(_mm_packus_epi16(out, out));
      std::memcpy(dst, &px, 4);
      x = 1;
    }
    // Two pairs a vector while four pixels remain; a quad without coverage
    // stays as it is (coverage 0 leaves a pixel unchanged).
    for (; x + 4 <= width; x += 4) {
      int m4;
      std::memcpy(&m4, mask + x, 4);
      if (m4 == 0) continue;
      u8* d = dst + 4 * x;
      const __m128i v = Load(d);
      const __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), _mm_setzero_si128());
      const __m128i m2 = _mm_add_epi16(_mm_unpacklo_epi16(m16, m16), one);
      const __m128i lo = CoverPair(WidenLo(v), _mm_unpacklo_epi32(m2, m2), color16, alpha16);
      const __m128i hi = CoverPair(WidenHi(v), _mm_unpackhi_epi32(m2, m2), color16, alpha16);
      Store(d, _mm_packus_epi16(lo, hi));
    }
    for (; x < width; x += 2) {
      u8* d = dst + 4 * x;
      const __m128i c1 = _mm_add_epi16(CoverLanes(mask[x], mask[x + 1]), one);
      const __m128i out = CoverPair(WidenLo(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d))), c1, color16, alpha16);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(out, out));
    }
  }
}

inline void PremultiplyAlphaImpl(u8* dst, u32 count) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (u32 steps = count / 4; steps; --steps, dst += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(WidenLo(v), _mm_add_epi16(AlphaLo(v), one)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(WidenHi(v), _mm_add_epi16(AlphaHi(v), one)), 8);
    const __m128i p = _mm_packus_epi16(lo, hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst),
                    _mm_or_si128(_mm_andnot_si128(alphaBytes, p), _mm_and_si128(alphaBytes, v)));
  }
}

inline void OverPremultipliedImpl(u8* dst, const u8* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) Store(dst, Over4(Load(dst), Load(src)));
}

inline void OverPremultipliedDoubledImpl(u8* dst, const u8* src, u32 count) {
  for (u32 steps = count / 4; steps; --steps, dst += 32, src += 16) {
    const __m128i s = Load(src);
    const __m128i d0 = Load(dst), d1 = Load(dst + 16);
    Store(dst, Over4(d0, _mm_unpacklo_epi32(s, s)));
    Store(dst + 16, Over4(d1, _mm_unpackhi_epi32(s, s)));
  }
}

inline void OverConstantColorImpl(u8* dst, u32 color, u32 count) {
  const __m128i c = _mm_set1_epi32(static_cast<int>(color));
  const __m128i c16 = WidenLo(c);
  const __m128i f = _mm_set1_epi16(static_cast<short>(256 - (color >> 24)));
  for (u32 steps = count / 8; steps; --steps, dst += 32) {
    for (int h = 0; h < 2; ++h) {
      const __m128i d = Load(dst + 16 * h);
      const __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(WidenLo(d), f), 8), c16);
      const __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(WidenHi(d), f), 8), c16);
      Store(dst + 16 * h, _mm_packus_epi16(lo, hi));
    }
  }
}

inline void OverWithOpacityImpl(u8* dst, const u8* src, u32 count, u16 opacity) {
  const __m128i o16 = _mm_set1_epi16(static_cast<short>(opacity));
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16) Store(dst, Opacity4(Load(dst), Load(src), o16));
}

inline void OverWithOpacityDoubledImpl(u8* dst, const u8* src, u32 count, u16 opacity) {
  const __m128i o16 = _mm_set1_epi16(static_cast<short>(opacity));
  for (u32 steps = count / 4; steps; --steps, dst += 32, src += 16) {
    const __m128i s = Load(src);
    const __m128i d0 = Load(dst), d1 = Load(dst + 16);
    Store(dst, Opacity4(d0, _mm_unpacklo_epi32(s, s), o16));
    Store(dst + 16, Opacity4(d1, _mm_unpackhi_epi32(s, s), o16));
  }
}

// kIntegerWeight: the weight truncated to an integer before a 32-bit
// multiply; otherwise the float difference times the float weight, truncated.
template <bool kIntegerWeight>
inline void MaskedDifferenceImpl(u8* dst, const u8* mask, u32 count, const float* scale, const u8* src) {
  const __m128 s = _mm_load_ps(scale);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (u32 steps = count / 4; steps; --steps, dst += 16, src += 16, mask += 4) {
    int m;
    std::memcpy(&m, mask, 4);
    const __m128 w = _mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(MaskInts(m), one)), s);
    const __m128i d = Load(dst), sv = Load(src);
    __m128i r[4];
    for (int i = 0; i < 4; ++i) {
      const __m128i di = PixelInts(d, i);
      const __m128i diff = _mm_sub_epi32(PixelInts(sv, i), di);
      __m128i t;
      if constexpr (kIntegerWeight) {
        t = MulAdd32(diff, BroadcastInt(_mm_cvttps_epi32(w), i), di);
      } else {
        t = _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(diff), BroadcastFloat(w, i))), di);
      }
      r[i] = _mm_srai_epi32(t, 8);
    }
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    Store(dst, _mm_or_si128(packed, opaque));
  }
}

