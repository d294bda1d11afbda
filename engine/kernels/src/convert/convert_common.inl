// Helpers shared by the conversion variants (SSE2 instructions only), for
// inclusion inside each variant file's anonymous namespace.

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

inline __m128i LoadA(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void StreamA(void* p, __m128i v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }
inline void Prefetch(const void* p) { _mm_prefetch(static_cast<const char*>(p) + 256, _MM_HINT_T0); }

// min(1, x) x 255, rounded in the current mode; NaN becomes INT32_MIN.
inline __m128i Scale8(__m128 x) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_min_ps(_mm_set1_ps(1.0f), x), _mm_set1_ps(255.0f))); }

// [0, 1] (NaN to 0) x 1023, rounded.
inline __m128i Scale10(__m128 x) {
  const __m128 m = _mm_max_ps(_mm_min_ps(_mm_set1_ps(1.0f), x), _mm_setzero_ps());
  return _mm_cvtps_epi32(_mm_mul_ps(m, _mm_set1_ps(1023.0f)));
}

// Channels 0, 1, 2 of four 10-bit pixels as RGB words.
inline __m128i Words10(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
  // Transpose so one vector holds one channel of the four pixels.
  const __m128 t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpacklo_ps(p2, p3);
  const __m128 t2 = _mm_unpackhi_ps(p0, p1), t3 = _mm_unpackhi_ps(p2, p3);
  const __m128i c0 = Scale10(_mm_movelh_ps(t0, t1));
  const __m128i c1 = Scale10(_mm_movehl_ps(t1, t0));
  const __m128i c2 = Scale10(_mm_movelh_ps(t2, t3));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(c0, 22), _mm_slli_epi32(c1, 12)), _mm_slli_epi32(c2, 2));
}

// The 12 samples of three pixels as the channels of four stream words:
// f0 = samples 0, 3, 6, 9; f1 = 1, 4, 7, 10; f2 = 2, 5, 8, 11.
inline void StreamFields(__m128 p0, __m128 p1, __m128 p2, __m128& f0, __m128& f1, __m128& f2) {
  f0 = _mm_shuffle_ps(_mm_shuffle_ps(p0, p0, _MM_SHUFFLE(3, 3, 0, 0)), _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(1, 1, 2, 2)),
                      _MM_SHUFFLE(2, 0, 2, 0));
  f1 = _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 2, 3, 3)),
                      _MM_SHUFFLE(2, 0, 2, 0));
  f2 = _mm_shuffle_ps(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(p2, p2, _MM_SHUFFLE(3, 3, 0, 0)),
                      _MM_SHUFFLE(2, 0, 2, 0));
}

// Four pixels to 8-bit RGBA through the signed 32-bit pack.
inline __m128i Pack8Sse2(const float* src) {
  const __m128i a = _mm_packs_epi32(Scale8(_mm_load_ps(src)), Scale8(_mm_load_ps(src + 4)));
  const __m128i b = _mm_packs_epi32(Scale8(_mm_load_ps(src + 8)), Scale8(_mm_load_ps(src + 12)));
  return _mm_packus_epi16(a, b);
}

// Three pixels as four 10-bit stream words, fields placed by shifts.
inline __m128i Stream10WordsSse2(const float* src) {
  __m128 f0, f1, f2;
  StreamFields(_mm_load_ps(src), _mm_load_ps(src + 4), _mm_load_ps(src + 8), f0, f1, f2);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(Scale10(f0), 22), _mm_slli_epi32(Scale10(f1), 12)),
                      _mm_slli_epi32(Scale10(f2), 2));
}

// Byte reversal of each 32-bit word by word shuffles and shifts.
inline __m128i Bswap32Sse2(__m128i v) {
  const __m128i halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
  return _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
}

// Little-endian 10-bit words to 8-bit RGBA.
inline __m128i Rgba8From10(__m128i w, bool inOrder) {
  const __m128i f0 = _mm_srli_epi32(w, 24);
  const __m128i f1 = _mm_and_si128(_mm_srli_epi32(w, 6), _mm_set1_epi32(0xFF00));
  const __m128i f2 = _mm_and_si128(_mm_srli_epi32(w, 4), _mm_set1_epi32(0xFF));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  if (inOrder) return _mm_or_si128(_mm_or_si128(f0, f1), _mm_or_si128(_mm_slli_epi32(f2, 16), alpha));
  return _mm_or_si128(_mm_or_si128(f2, f1), _mm_or_si128(_mm_slli_epi32(f0, 16), alpha));
}

template <class Fn>
inline void Rows10(u8* dst, const u8* src, u32 count, Fn convert) {
  for (u32 steps = count / 8; steps; --steps, dst += 32, src += 32) {
    _mm_store_si128(reinterpret_cast<__m128i*>(dst), convert(LoadA(src)));
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + 16), convert(LoadA(src + 16)));
  }
}
