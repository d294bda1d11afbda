#include "tinctor/foundation/MvReadWriteLock.h"

#include <cstring>
#include <new>

#include "../os/os_sync.h"
#include "tinctor/foundation/MvTimer.h"

namespace {

constexpr u32 kTableStep = 128;

i64 CallerId() { return static_cast<i64>(mvos::CurrentThreadId()); }

u64 Deadline(u32 timeoutMs) { return GetGlobalClock()->GetTime() + u64{timeoutMs} * 1000000ull; }

}  // namespace

CMvReadWriteLock::CMvReadWriteLock()
    : m_pairs(new (std::nothrow) SCount[kTableStep]), m_count(0), m_capacity(m_pairs ? kTableStep : 0) {}

CMvReadWriteLock::~CMvReadWriteLock() { delete[] m_pairs; }

u32 CMvReadWriteLock::Find(i64 thread) const {
  u32 lo = 0, hi = m_count;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (m_pairs[mid].thread < thread) lo = mid + 1;
    else hi = mid;
  }
  return lo < m_count && m_pairs[lo].thread == thread ? lo : kMvNotFound;
}

// Count 0 removes the pair; a new thread's pair goes in at its sorted place,
// the table first growing by 128 pairs when full. False, with the table
// unchanged, when it cannot grow.
bool CMvReadWriteLock::SetCount(i64 thread, u64 count) {
  u32 lo = 0, hi = m_count;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (m_pairs[mid].thread < thread) lo = mid + 1;
    else hi = mid;
  }
  const bool present = lo < m_count && m_pairs[lo].thread == thread;
  if (present) {
    if (count) {
      m_pairs[lo].count = count;
    } else {
      std::memmove(m_pairs + lo, m_pairs + lo + 1, (m_count - lo - 1) * sizeof(SCount));
      --m_count;
    }
    return true;
  }
  if (!count) return true;
  if (m_count == m_capacity) {
    if (m_capacity > 0xFFFFFFFFu - kTableStep) return false;
    SCount* grown = new (std::nothrow) SCount[m_capacity + kTableStep];
    if (!grown) return false;
    if (m_count) std::memcpy(grown, m_pairs, sizeof(SCount) * m_count);
    delete[] m_pairs;
    m_pairs = grown;
    m_capacity += kTableStep;
  }
  std::memmove(m_pairs + lo + 1, m_pairs + lo, (m_count - lo) * sizeof(SCount));
  m_pairs[lo] = {thread, count};
  ++m_count;
  return true;
}

bool CMvReadWriteLock::LockShared(u32 timeoutMs) {
  const bool infinite = timeoutMs == kMvInfinite;
  const u64 deadline = infinite ? 0 : Deadline(timeoutMs);
  if (!m_gate.Lock(timeoutMs)) return false;
  if (infinite) {
    if (!m_guard.Lock(kMvInfinite)) {
      m_gate.Unlock();
      return false;
    }
  } else {
    // Past the deadline the guard is still tried once, so a short timeout
    // (0 included) takes a free lock.
    const u64 now = GetGlobalClock()->GetTime();
    const u32 remaining = now >= deadline ? 0 : static_cast<u32>((deadline - now) / 1000000ull);
    if (!m_guard.Lock(remaining)) {
      m_gate.Unlock();
      return false;
    }
  }
  const i64 me = CallerId();
  const u32 i = Find(me);
  const bool counted = SetCount(me, (i == kMvNotFound ? 0 : m_pairs[i].count) + 1);
  m_guard.Unlock();
  m_gate.Unlock();
  return counted;
}

void CMvReadWriteLock::UnlockShared() {
  if (!m_guard.Lock(kMvInfinite)) return;
  const i64 me = CallerId();
  const u32 i = Find(me);
  if (i != kMvNotFound && m_pairs[i].count) SetCount(me, m_pairs[i].count - 1);
  m_guard.Unlock();
}

u64 CMvReadWriteLock::GetSharedCount() const {
  auto& guard = const_cast<CMvMutex&>(m_guard);
  if (!guard.Lock(kMvInfinite)) return 0;
  const u32 i = Find(CallerId());
  const u64 n = i == kMvNotFound ? 0 : m_pairs[i].count;
  guard.Unlock();
  return n;
}

bool CMvReadWriteLock::LockExclusive(u32 timeoutMs) {
  const bool infinite = timeoutMs == kMvInfinite;
  if (!m_gate.Lock(timeoutMs)) return false;
  // The deadline starts only now, so the whole call may take twice the timeout.
  const u64 deadline = infinite ? 0 : Deadline(timeoutMs);
  const i64 me = CallerId();
  // The readers are looked at before the deadline is, so a free lock is
  // taken even with a timeout of 0.
  for (;;) {
    if (!m_guard.Lock(kMvInfinite)) {
      m_gate.Unlock();
      return false;
    }
    const bool clear = m_count == 0 || (m_count == 1 && m_pairs[0].thread == me && m_pairs[0].count != 0);
    m_guard.Unlock();
    if (clear) return true;
    if (!infinite && GetGlobalClock()->GetTime() >= deadline) {
      m_gate.Unlock();
      return false;
    }
    mvos::SleepMs(1);
  }
}

void CMvReadWriteLock::UnlockExclusive() { m_gate.Unlock(); }
