// The 256-bit masked blend row over the including file's MulAdd: eight
// pixels a step (two in each vector), rows 32-byte aligned.

template <int kMode, int kMask>
inline void Row8(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params) {
  const __m256 op = _mm256_set1_ps(*static_cast<const float*>(params));
  const __m256 one = _mm256_set1_ps(1.0f);
  std::uint32_t steps = (count + 7) / 8;
  if (steps == 0) steps = 1;
  for (; steps; --steps, dst += 32, other += 32, mask += (kMask ? 8 : 0)) {
    _mm_prefetch(reinterpret_cast<const char*>(dst) + 256, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(other) + 256, _MM_HINT_T0);
    if (kMask) _mm_prefetch(reinterpret_cast<const char*>(mask) + 256, _MM_HINT_T0);
    for (int k = 0; k < 4; ++k) {
      const __m256 o = _mm256_load_ps(other + 8 * k);
      const __m256 d = _mm256_load_ps(dst + 8 * k);
      __m256 t = op;
      if (kMode != 0) {
        const __m256 a = _mm256_permute_ps(o, 0xFF);  // each pixel's alpha in its half
        t = _mm256_mul_ps(t, kMode == 1 ? a : _mm256_sub_ps(one, a));
      }
      if (kMask != 0) {
        const __m256 m = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(mask[2 * k])),
                                              _mm_set1_ps(mask[2 * k + 1]), 1);
        t = _mm256_mul_ps(t, kMask == 1 ? m : _mm256_sub_ps(one, m));
      }
      const __m256 blended = MulAdd(_mm256_sub_ps(d, o), t, o);
      _mm256_store_ps(dst + 8 * k, _mm256_blend_ps(blended, d, 0x88));
    }
  }
  _mm256_zeroupper();
}
