// The 128-bit masked blend row over the including file's MulAdd and
// KeepAlpha: four pixels a step, rows 16-byte aligned.

inline __m128 Splat(__m128 v, int i) {
  switch (i) {
    case 0: return _mm_shuffle_ps(v, v, 0x00);
    case 1: return _mm_shuffle_ps(v, v, 0x55);
    case 2: return _mm_shuffle_ps(v, v, 0xAA);
    default: return _mm_shuffle_ps(v, v, 0xFF);
  }
}

template <int kMode, int kMask>
inline void Row4(float* dst, const float* other, const float* mask, std::uint32_t count, const void* params) {
  const __m128 op = _mm_set1_ps(*static_cast<const float*>(params));
  const __m128 one = _mm_set1_ps(1.0f);
  std::uint32_t steps = (count + 3) / 4;
  if (steps == 0) steps = 1;
  for (; steps; --steps, dst += 16, other += 16, mask += (kMask ? 4 : 0)) {
    _mm_prefetch(reinterpret_cast<const char*>(dst) + 256, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(other) + 256, _MM_HINT_T0);
    __m128 o[4], d[4];
    for (int k = 0; k < 4; ++k) {
      o[k] = _mm_load_ps(other + 4 * k);
      d[k] = _mm_load_ps(dst + 4 * k);
    }
    __m128 t = op;
    if (kMode != 0) {
      // The four alphas of the destination's pixels in one vector.
      const __m128 a = _mm_movehl_ps(_mm_unpackhi_ps(o[2], o[3]), _mm_unpackhi_ps(o[0], o[1]));
      t = _mm_mul_ps(t, kMode == 1 ? a : _mm_sub_ps(one, a));
    }
    if (kMask != 0) {
      _mm_prefetch(reinterpret_cast<const char*>(mask) + 256, _MM_HINT_T0);
      const __m128 m = _mm_load_ps(mask);
      t = _mm_mul_ps(t, kMask == 1 ? m : _mm_sub_ps(one, m));
    }
    for (int k = 0; k < 4; ++k) {
      const __m128 blended = MulAdd(_mm_sub_ps(d[k], o[k]), Splat(t, k), o[k]);
      _mm_store_ps(dst + 4 * k, KeepAlpha(blended, d[k]));
    }
  }
}
