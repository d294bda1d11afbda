// Eight lanes as two 128-bit halves, for the SSE2 and SSE4.1 variants; the
// includer gives FloorPs (float to int in the current mode) and MulAdd.

struct F8 {
  __m128 lo, hi;
};
struct I8 {
  __m128i lo, hi;
};
inline F8 LdF(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
inline void StF(float* p, F8 v) {
  _mm_store_ps(p, v.lo);
  _mm_store_ps(p + 4, v.hi);
}
inline F8 SetF(float v) { return {_mm_set1_ps(v), _mm_set1_ps(v)}; }
inline F8 AddF(F8 a, F8 b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
inline F8 SubF(F8 a, F8 b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
inline F8 MulF(F8 a, F8 b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
inline F8 MinF(F8 a, F8 b) { return {_mm_min_ps(a.lo, b.lo), _mm_min_ps(a.hi, b.hi)}; }
inline F8 AbsF(F8 a) {
  const __m128 m = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  return {_mm_and_ps(a.lo, m), _mm_and_ps(a.hi, m)};
}
inline F8 RcpF(F8 a) { return {_mm_rcp_ps(a.lo), _mm_rcp_ps(a.hi)}; }
inline F8 MaskF(F8 a, I8 m) { return {_mm_and_ps(a.lo, _mm_castsi128_ps(m.lo)), _mm_and_ps(a.hi, _mm_castsi128_ps(m.hi))}; }
inline I8 LdI(const std::int32_t* p) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(p)), _mm_load_si128(reinterpret_cast<const __m128i*>(p + 4))};
}
inline void StI(std::int32_t* p, I8 v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v.lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v.hi);
}
inline I8 SetI(std::int32_t v) { return {_mm_set1_epi32(v), _mm_set1_epi32(v)}; }
inline I8 AddI(I8 a, I8 b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline I8 Mul16(I8 a) { return {_mm_slli_epi32(a.lo, 4), _mm_slli_epi32(a.hi, 4)}; }
inline I8 CmpGtI(I8 a, I8 b) { return {_mm_cmpgt_epi32(a.lo, b.lo), _mm_cmpgt_epi32(a.hi, b.hi)}; }
inline I8 AndI(I8 a, I8 b) { return {_mm_and_si128(a.lo, b.lo), _mm_and_si128(a.hi, b.hi)}; }
inline I8 FloorI(F8 a) { return {FloorPs(a.lo), FloorPs(a.hi)}; }
inline F8 CvtF(I8 a) { return {_mm_cvtepi32_ps(a.lo), _mm_cvtepi32_ps(a.hi)}; }

struct Acc {
  __m128 v[8];
};
inline void AccZero(Acc& a) {
  for (auto& v : a.v) v = _mm_setzero_ps();
}
inline void AccAdd(Acc& a, const float* w, const std::int32_t* off, const std::uint8_t* src) {
  for (int k = 0; k < 8; ++k)
    a.v[k] = MulAdd(_mm_set1_ps(w[k]), _mm_loadu_ps(reinterpret_cast<const float*>(src + off[k])), a.v[k]);
}
inline void AccStore(float* dst, const Acc& a, F8 scale) {
  alignas(16) float s[8];
  StF(s, scale);
  for (int k = 0; k < 8; ++k) _mm_store_ps(dst + 4 * k, _mm_mul_ps(a.v[k], _mm_set1_ps(s[k])));
}
