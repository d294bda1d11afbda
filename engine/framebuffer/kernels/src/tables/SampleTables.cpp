/*
 * Builds lookup tables that turn half floats into bytes, integers or floats and back, each on its
 * first request. The getters hold static slots, and GetOrBuild fills a slot once and returns the
 * same pointer from then on. Nothing here frees a table, so callers may keep the pointer but must
 * allow for null.
 */
#include "tinctor/framebuffer/SampleTables.h"

#include <atomic>
#include <cmath>

#include "tinctor/foundation/MvMutex.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/SampleFormat.h"

namespace fastfb {
namespace {

// A table pointer published once; readers that see it see the filled table.
template <class T>
struct STableSlot {
  std::atomic<T*> table{nullptr};
  CMvMutex mutex;
};

template <class T, class Fill>
const T* GetOrBuild(STableSlot<T>& slot, u64 entries, Fill fill) {
  if (T* t = slot.table.load(std::memory_order_acquire)) return t;
  CMvMutexLocker lock(&slot.mutex);
  // Checked again under the lock, because another thread may have built the table while this one
  // waited.
  if (T* t = slot.table.load(std::memory_order_acquire)) return t;
  T* t = static_cast<T*>(AlignedAlloc(entries * sizeof(T)));
  // The slot stays empty on failure, so a later call tries again.
  if (!t) return nullptr;
  for (u64 i = 0; i < entries; ++i) t[i] = fill(u32(i));
  // Stored last, so the lock-free load above cannot see a half-filled table.
  slot.table.store(t, std::memory_order_release);
  return t;
}

// clamp(value, 0, 1), NaN to 0, times scale, truncated. The product of an
// 11-bit half and a scale below 2^16 is exact in double.
u32 ClampScaleTruncate(u16 h, u32 scale) {
  const double v = HalfToFloat(h);
  // NaN fails v > 0.0 and becomes 0. With scale 255, 0.5 gives 127.5 and is cut to 127.
  const double c = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
  return u32(c * scale);
}

}  // namespace

const u8* HalfTo8Table() {
  static STableSlot<u8> slot;
  return GetOrBuild(slot, 65536, [](u32 h) { return u8(ClampScaleTruncate(u16(h), 255)); });
}

const float* HalfToFloatTable() {
  static STableSlot<float> slot;
  return GetOrBuild(slot, 65536, [](u32 h) { return HalfToFloat(u16(h)); });
}

const u16* HalfToIntTable(u32 depth) {
  if (!IsIntegerDepth16(depth)) return nullptr;
  static STableSlot<u16> slots[kDepthLast + 1];
  const u32 max = MaxSampleValue(depth);
  return GetOrBuild(slots[depth], 65536, [max](u32 h) { return u16(ClampScaleTruncate(u16(h), max)); });
}

const u16* IntToHalfTable(u32 depth) {
  if (!IsIntegerDepth16(depth)) return nullptr;
  static STableSlot<u16> slots[kDepthLast + 1];
  const float f = float(1.0 / double(MaxSampleValue(depth)));
  // Indices above the depth's maximum get entries too, with values above 1.
  return GetOrBuild(slots[depth], 65536, [f](u32 i) { return FloatToHalfFlushed(float(i) * f); });
}

const u16* Byte8ToHalfTable() {
  static STableSlot<u16> slot;
  return GetOrBuild(slot, 256, [](u32 i) { return FloatToHalf(float(i) * 0.003921569f); });
}

}  // namespace fastfb
