// Nanosecond timers, the correctable timer and duration statistics.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvMutex;

class CMvTimer {
 public:
  CMvTimer();
  virtual u64 GetTime();  // ns since an arbitrary origin, microsecond steps
  virtual bool IsHighResolution();
  virtual ~CMvTimer();

  // Ticks per millisecond of the counter (process-wide, set by the first timer).
  static i64 GetCounterKHz();
  // ((c * 1000) / kHz) * 1000: a 10 MHz counter keeps c * 1000 inside 64 bits
  // for 58 years of uptime.
  static u64 CounterToNanoseconds(u64 counter);
};

// Shiftable to an outside time base; successive readings strictly increase.
class CMvCorrectableTimer : public CMvTimer {
 public:
  CMvCorrectableTimer();
  u64 GetTime() override;
  ~CMvCorrectableTimer() override;

  void SetTime(u64 nowNs);
  void SetOffset(i64 offset);
  void ResetLast();
  bool IsAheadOfLast();

 private:
  i64 m_offset = 0;
  u64 m_last = 0;
  CMvMutex* m_mutex;
};

CMvCorrectableTimer* GetCorrectableTimer();
CMvTimer* GetGlobalClock();

class CMvTimeStatistics {
 public:
  CMvTimeStatistics(const CMvString& name, u32 capacity);
  virtual ~CMvTimeStatistics();
  CMvTimeStatistics(const CMvTimeStatistics&) = delete;
  CMvTimeStatistics& operator=(const CMvTimeStatistics&) = delete;

  void AddSample(double seconds);  // nothing happens at capacity 0
  u64 GetMin() const;
  u64 GetMax() const;
  u64 GetAverage() const;
  double GetMinMs() const { return NanosecondsToMs(GetMin()); }
  double GetMaxMs() const { return NanosecondsToMs(GetMax()); }
  double GetAverageMs() const { return NanosecondsToMs(GetAverage()); }
  double GetMinSeconds() const { return NanosecondsToSeconds(GetMin()); }
  double GetMaxSeconds() const { return NanosecondsToSeconds(GetMax()); }
  double GetAverageSeconds() const { return NanosecondsToSeconds(GetAverage()); }
  double GetSampleMs(u32 index) const;
  u32 GetCount() const { return m_count; }
  u32 GetCapacity() const { return m_capacity; }
  CMvString GetName() const { return m_name; }

  CMvString BuildReport() const;
  bool WriteReport(const CMvString& path) const;

  static double NanosecondsToMs(u64 ns) { return static_cast<double>(ns) / 1000000.0; }
  static double NanosecondsToSeconds(u64 ns) { return static_cast<double>(ns) / 1000000000.0; }
  // Truncates; negative and NaN give 0, values past the range the largest count.
  static u64 SecondsToNanoseconds(double seconds);

 private:
  CMvString m_name;
  u64* m_samples;
  u32 m_capacity;
  u32 m_count = 0;
  u32 m_next = 0;
};
