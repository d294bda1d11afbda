/*
 * Expands MirrorRow for each unit size, passing the reversal to apply inside a 16-byte vector, and
 * exchanges two rows with 16-byte loads and stores.
 */
#include "mirror.inc"
#include "tinctor/framebuffer/PixelKernels.h"

namespace fastfb {
void MirrorBytes_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, RevBytes); }
void MirrorWords_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, RevWords); }
void MirrorDwords_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, RevDwords); }
void MirrorQwords_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, RevQwords); }
// A 16-byte unit fills the vector, so its content is kept as it is.
void MirrorUnits16_SSE2(void* d, const void* s, u32 n, const SOpParameterBlock* p) { MirrorRow(d, s, n, p, Keep); }

// 64 bytes a pass, at least one.
void SwapRows_SSE2(void* a, const void* b, u32 count, const SOpParameterBlock*) {
  u8* x = static_cast<u8*>(a);
  // The second row is written too, so it must be writable memory.
  u8* y = static_cast<u8*>(const_cast<void*>(b));
  const u32 passes = Passes(count, 4);
  for (u32 i = 0; i < passes * 4; ++i, x += 16, y += 16) {
    // Both loads must come before the stores, or one row's data would be lost.
    const __m128i u = Ld(x), v = Ld(y);
    St(x, v);
    St(y, u);
  }
}
}  // namespace fastfb
