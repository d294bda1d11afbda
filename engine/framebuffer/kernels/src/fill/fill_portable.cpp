// Fills, masked sets and inversions, 16 bytes at a time. dst may equal src.
#include <cstring>

#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {
// One 16-byte step as two words, matching the size of the patterns read from a slot.
struct SUnit {
  u64 lo, hi;
};
// Copies through memcpy, so rows need no particular alignment.
SUnit Load(const void* p) {
  SUnit u;
  std::memcpy(&u, p, 16);
  return u;
}
void Store(void* p, SUnit u) { std::memcpy(p, &u, 16); }
}  // namespace

// The source is ignored. The pattern restarts every 16 bytes, so it suits pixel sizes that divide
// 16.
void FillRow_Portable(void* dst, const void*, u32 count, const SOpParameterBlock* params) {
  const SUnit pattern = Load(params->slot[0]);
  u8* d = static_cast<u8*>(dst);
  for (u32 i = 0; i < count; ++i) Store(d + u64(i) * 16, pattern);
}

// Slot 0 selects the bits to keep and slot 1 supplies the rest. Values must be zero wherever keep
// is set, because they are ORed in: keep 0xFF with value 0 passes a byte through, keep 0 with
// value 0x80 sets it to 0x80.
void MaskedSetRow_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const SUnit keep = Load(params->slot[0]);
  const SUnit values = Load(params->slot[1]);
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  for (u32 i = 0; i < count; ++i) {
    const SUnit x = Load(s + u64(i) * 16);
    Store(d + u64(i) * 16, {(x.lo & keep.lo) | values.lo, (x.hi & keep.hi) | values.hi});
  }
}

// XOR with all ones up to the sample's maximum equals maximum minus x: mask 0xFF turns 10 into
// 245. Zero mask bits leave a channel alone.
void InvertIntRow_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const SUnit mask = Load(params->slot[0]);
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  for (u32 i = 0; i < count; ++i) {
    const SUnit x = Load(s + u64(i) * 16);
    Store(d + u64(i) * 16, {x.lo ^ mask.lo, x.hi ^ mask.hi});
  }
}

void InvertFloatRow_Portable(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  u32 mask[4], keep[4];
  float one[4];
  std::memcpy(mask, params->slot[0], 16);
  std::memcpy(keep, params->slot[1], 16);
  std::memcpy(one, params->slot[2], 16);
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  // The index is 64-bit, so count * 4 cannot wrap.
  for (u64 i = 0; i < u64(count) * 4; ++i) {
    float x;
    std::memcpy(&x, s + i * 4, 4);
    const float inverted = one[i & 3] - x;
    u32 xb, ib;
    std::memcpy(&xb, &x, 4);
    std::memcpy(&ib, &inverted, 4);
    // Both results exist for each lane and the masks choose between them, so mask and keep must be
    // complements. Kept lanes pass bit for bit.
    const u32 r = (xb & keep[i & 3]) | (ib & mask[i & 3]);
    std::memcpy(d + i * 4, &r, 4);
  }
}

}  // namespace fastfb
