#include "tinctor/foundation/MvTimer.h"

#include <atomic>
#include <new>

#include "../os/os_time.h"
#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvMutex.h"

namespace {
// The counter is always there on this platform; the state is set once.
std::atomic<i64> g_counterKHz{0};
}  // namespace

CMvTimer::CMvTimer() {
  i64 unset = 0;
  g_counterKHz.compare_exchange_strong(unset, mvos::kCounterFrequency / 1000);
}

CMvTimer::~CMvTimer() = default;

i64 CMvTimer::GetCounterKHz() { return g_counterKHz.load(); }

bool CMvTimer::IsHighResolution() { return g_counterKHz.load() != 0; }

u64 CMvTimer::CounterToNanoseconds(u64 counter) {
  const u64 khz = static_cast<u64>(mvos::kCounterFrequency / 1000);
  return ((counter * 1000) / khz) * 1000;
}

u64 CMvTimer::GetTime() { return CounterToNanoseconds(mvos::ReadMonotonicCounter()); }

CMvCorrectableTimer::CMvCorrectableTimer() : m_mutex(new (std::nothrow) CMvMutex) {}

CMvCorrectableTimer::~CMvCorrectableTimer() { delete m_mutex; }

u64 CMvCorrectableTimer::GetTime() {
  CMvMutexLocker lock(m_mutex);
  const u64 t = CMvTimer::GetTime() + static_cast<u64>(m_offset);
  m_last = t > m_last ? t : m_last + 1;
  return m_last;
}

void CMvCorrectableTimer::SetTime(u64 nowNs) {
  CMvMutexLocker lock(m_mutex);
  m_offset = static_cast<i64>(nowNs - CMvTimer::GetTime());
}

void CMvCorrectableTimer::SetOffset(i64 offset) {
  CMvMutexLocker lock(m_mutex);
  m_offset = offset;
}

void CMvCorrectableTimer::ResetLast() {
  CMvMutexLocker lock(m_mutex);
  m_last = 0;
}

bool CMvCorrectableTimer::IsAheadOfLast() {
  CMvMutexLocker lock(m_mutex);
  return CMvTimer::GetTime() + static_cast<u64>(m_offset) > m_last;
}

namespace {
CMvCorrectableTimer g_correctableTimer;
}

CMvCorrectableTimer* GetCorrectableTimer() { return &g_correctableTimer; }

CMvTimer* GetGlobalClock() {
  static CMvTimer clock;
  return &clock;
}

CMvTimeStatistics::CMvTimeStatistics(const CMvString& name, u32 capacity)
    : m_name(name), m_samples(new (std::nothrow) u64[capacity ? capacity : 1]), m_capacity(m_samples ? capacity : 0) {}

CMvTimeStatistics::~CMvTimeStatistics() { delete[] m_samples; }

u64 CMvTimeStatistics::SecondsToNanoseconds(double seconds) {
  const double ns = seconds * 1000000000.0;
  if (!(ns > 0)) return 0;
  if (ns >= 18446744073709551616.0) return ~u64{0};
  return static_cast<u64>(ns);
}

void CMvTimeStatistics::AddSample(double seconds) {
  if (m_capacity == 0) return;
  m_samples[m_next] = SecondsToNanoseconds(seconds);
  if (m_count < m_capacity) ++m_count;
  m_next = m_next + 1 > m_capacity - 1 ? 0 : m_next + 1;
}

u64 CMvTimeStatistics::GetMin() const {
  if (!m_count) return 0;
  u64 v = m_samples[0];
  for (u32 i = 1; i < m_count; ++i) v = m_samples[i] < v ? m_samples[i] : v;
  return v;
}

u64 CMvTimeStatistics::GetMax() const {
  if (!m_count) return 0;
  u64 v = m_samples[0];
  for (u32 i = 1; i < m_count; ++i) v = m_samples[i] > v ? m_samples[i] : v;
  return v;
}

u64 CMvTimeStatistics::GetAverage() const {
  if (!m_count) return 0;
  u64 sum = 0;
  for (u32 i = 0; i < m_count; ++i) sum += m_samples[i];
  return sum / m_count;
}

double CMvTimeStatistics::GetSampleMs(u32 index) const {
  return index < m_count ? NanosecondsToMs(m_samples[index]) : 0.0;
}

CMvString CMvTimeStatistics::BuildReport() const {
  auto number = [](double v) { return CMvString::FromDouble(v, 15, false, true); };
  CMvString r = m_name;
  r.Append("\n");
  r.Append(CMvDateTime::Now().FormatLocaleDate());
  r.Append("\n");
  r.Append(CMvDateTime::Now().FormatLocaleTime());
  r.Append("\n");
  r.Append("\nAll values in milliseconds\n");
  r.Append("Min:     ");
  r.Append(number(GetMinMs()));
  r.Append("\n");
  r.Append("Ave:     ");
  r.Append(number(GetAverageMs()));
  r.Append("\n");
  r.Append("Max:     ");
  r.Append(number(GetMaxMs()));
  r.Append("\n");
  r.Append("Samples: ");
  r.Append(CMvString::FromUInt(m_count));
  r.Append("\n");
  r.Append("\n<---BEGIN SAMPLES--->\n");
  for (u32 i = 0; i < m_count; ++i) {
    r.Append(number(GetSampleMs(i)));
    r.Append("ms\n");
  }
  r.Append("<---END SAMPLES--->\n");
  return r;
}

bool CMvTimeStatistics::WriteReport(const CMvString& path) const { return BuildReport().SaveFile(path, false); }
