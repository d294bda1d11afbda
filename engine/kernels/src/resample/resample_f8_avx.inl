// Eight float lanes in one 256-bit vector; the includer gives the integer
// lanes (I8 and its helpers) and MulAdd.

using F8 = __m256;
inline F8 LdF(const float* p) { return _mm256_load_ps(p); }
inline void StF(float* p, F8 v) { _mm256_store_ps(p, v); }
inline F8 SetF(float v) { return _mm256_set1_ps(v); }
inline F8 AddF(F8 a, F8 b) { return _mm256_add_ps(a, b); }
inline F8 SubF(F8 a, F8 b) { return _mm256_sub_ps(a, b); }
inline F8 MulF(F8 a, F8 b) { return _mm256_mul_ps(a, b); }
inline F8 MinF(F8 a, F8 b) { return _mm256_min_ps(a, b); }
inline F8 AbsF(F8 a) { return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
inline F8 RcpF(F8 a) { return _mm256_rcp_ps(a); }

// Two destination pixels per vector: lanes 2j and 2j + 1.
struct Acc {
  __m256 v[4];
};
inline void AccZero(Acc& a) {
  for (auto& v : a.v) v = _mm256_setzero_ps();
}
inline __m256 Pair(float a, float b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(a)), _mm_set1_ps(b), 1);
}
inline void AccAdd(Acc& a, const float* w, const std::int32_t* off, const std::uint8_t* src) {
  for (int j = 0; j < 4; ++j) {
    const __m256 px = _mm256_insertf128_ps(
        _mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(src + off[2 * j]))),
        _mm_loadu_ps(reinterpret_cast<const float*>(src + off[2 * j + 1])), 1);
    a.v[j] = MulAdd(Pair(w[2 * j], w[2 * j + 1]), px, a.v[j]);
  }
}
inline void AccStore(float* dst, const Acc& a, F8 scale) {
  alignas(32) float s[8];
  StF(s, scale);
  for (int j = 0; j < 4; ++j) _mm256_storeu_ps(dst + 8 * j, _mm256_mul_ps(a.v[j], Pair(s[2 * j], s[2 * j + 1])));
}
