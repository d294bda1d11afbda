// Table kernels: every output sample is table[x]. Slot 0's first 64-bit word
// holds the table's address. The source may have any alignment; the u16 to
// u16 form may run in place.
#include <cstring>

#include "tinctor/framebuffer/RecipeKernels.h"

namespace fastfb {
namespace {
template <class T>
const T* TableOf(const SOpParameterBlock* params) {
  const T* table;
  std::memcpy(&table, params->slot[0], sizeof table);
  return table;
}
inline u16 LoadU16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
}  // namespace

void LookupU8ToU16(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u16* table = TableOf<u16>(params);
  const u8* s = static_cast<const u8*>(src);
  u16* d = static_cast<u16*>(dst);
  const u64 n = u64(count) * 16;
  for (u64 i = 0; i < n; ++i) d[i] = table[s[i]];
}

void LookupU16ToU8(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u8* table = TableOf<u8>(params);
  const u8* s = static_cast<const u8*>(src);
  u8* d = static_cast<u8*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; ++i) d[i] = table[LoadU16(s + 2 * i)];
}

void LookupU16ToU16(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u16* table = TableOf<u16>(params);
  const u8* s = static_cast<const u8*>(src);
  u8* d = static_cast<u8*>(dst);
  const u64 n = u64(count) * 8;
  for (u64 i = 0; i < n; ++i) {
    const u16 v = table[LoadU16(s + 2 * i)];
    std::memcpy(d + 2 * i, &v, 2);
  }
}

// Four samples a load and two a store: the loads and stores, not the
// lookups, bound a plain loop.
void LookupU16ToF32(void* dst, const void* src, u32 count, const SOpParameterBlock* params) {
  const u32* table = TableOf<u32>(params);
  const u8* s = static_cast<const u8*>(src);
  u8* d = static_cast<u8*>(dst);
  const u64 n = u64(count) * 2;  // groups of four samples
  for (u64 i = 0; i < n; ++i) {
    u64 x;
    std::memcpy(&x, s + 8 * i, 8);
    const u64 lo = table[x & 0xFFFF] | (u64(table[(x >> 16) & 0xFFFF]) << 32);
    const u64 hi = table[(x >> 32) & 0xFFFF] | (u64(table[x >> 48]) << 32);
    std::memcpy(d + 16 * i, &lo, 8);
    std::memcpy(d + 16 * i + 8, &hi, 8);
  }
}

}  // namespace fastfb
