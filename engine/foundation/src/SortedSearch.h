// The search of the index and the sparse array over entries sorted by a key that may repeat.
// mode 0: an entry equal to key; 1: the first above; 2: the first at or above; 3: the last
// below; 4: the last at or below. kMvNotFound when there is none.
#pragma once

#include "tinctor/foundation/MvTypes.h"

template <class Key, class Entry, class KeyOf>
u32 SearchSorted(const Key& key, const Entry* entries, u32 count, i32 mode, KeyOf keyOf) {
  if (count == 0) return kMvNotFound;
  if (key < keyOf(entries[0])) return (mode == 1 || mode == 2) ? 0 : kMvNotFound;
  if (key > keyOf(entries[count - 1])) return (mode == 3 || mode == 4) ? count - 1 : kMvNotFound;
  // Land on an entry of equal key when one exists, else next to the gap.
  i64 lo = 0, hi = i64(count) - 1, p = 0;
  while (lo <= hi) {
    p = (lo + hi) / 2;
    if (keyOf(entries[p]) < key)
      lo = p + 1;
    else if (keyOf(entries[p]) > key)
      hi = p - 1;
    else
      break;
  }
  auto ok = [&](i64 i) {
    const Key k = keyOf(entries[i]);
    switch (mode) {
      case 0: return k == key;
      case 1: return k > key;
      case 2: return k >= key;
      case 3: return k < key;
      default: return k <= key;
    }
  };
  if (mode == 0) return ok(p) ? u32(p) : kMvNotFound;
  if (mode == 1 || mode == 2) {
    // Step back to the first qualifying entry of a run, then forward.
    while (p > 0 && ok(p - 1)) --p;
    while (p < i64(count) && !ok(p)) ++p;
    return p < i64(count) ? u32(p) : kMvNotFound;
  }
  while (p + 1 < i64(count) && ok(p + 1)) ++p;
  while (p >= 0 && !ok(p)) --p;
  return p >= 0 ? u32(p) : kMvNotFound;
}
