// Integer lanes for AVX without AVX2: two 128-bit halves.
struct I8 {
  __m128i lo, hi;
};
inline I8 Split(__m256i v) { return {_mm256_castsi256_si128(v), _mm256_extractf128_si256(v, 1)}; }
inline __m256i Join(I8 v) { return _mm256_insertf128_si256(_mm256_castsi128_si256(v.lo), v.hi, 1); }
inline void StI(std::int32_t* p, I8 v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v.lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v.hi);
}
inline I8 SetI(std::int32_t v) { return {_mm_set1_epi32(v), _mm_set1_epi32(v)}; }
inline I8 AddI(I8 a, I8 b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline I8 Mul16(I8 a) { return {_mm_slli_epi32(a.lo, 4), _mm_slli_epi32(a.hi, 4)}; }
inline I8 CmpGtI(I8 a, I8 b) { return {_mm_cmpgt_epi32(a.lo, b.lo), _mm_cmpgt_epi32(a.hi, b.hi)}; }
inline I8 AndI(I8 a, I8 b) { return {_mm_and_si128(a.lo, b.lo), _mm_and_si128(a.hi, b.hi)}; }
inline bool AnyI(I8 a) {
  const __m128i m = _mm_or_si128(a.lo, a.hi);
  return !_mm_testz_si128(m, m);
}
inline I8 FloorI(__m256 a) { return Split(_mm256_cvtps_epi32(a)); }
inline __m256 CvtF(I8 a) { return _mm256_cvtepi32_ps(Join(a)); }
inline __m256 MaskF(__m256 a, I8 m) { return _mm256_and_ps(a, _mm256_castsi256_ps(Join(m))); }
