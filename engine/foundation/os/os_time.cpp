/*
 * Reads the clocks and converts between seconds and calendar fields through the C library. The
 * local conversions first run a tzset that happens once per process; the UTC ones need no zone.
 */
#include "os_time.h"
#include "os_seams.h"

#include <time.h>

#include <mutex>
#include <vector>

namespace mvos {
namespace {
std::once_flag g_tzOnce;
void EnsureTimeZone() { std::call_once(g_tzOnce, [] { tzset(); }); }
}  // namespace

std::uint64_t ReadMonotonicCounter() {
  if (std::uint64_t faked = 0; seam::MonotonicCounter(faked)) return faked;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds divided by 100 give 10 MHz ticks: 2 s and 500 ns become 20000005.
  return (static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec)) / 100;
}

std::int64_t CurrentTime() { return static_cast<std::int64_t>(time(nullptr)); }

bool ToLocal(std::int64_t t, std::tm& out) {
  // localtime_r, unlike localtime, need not read TZ itself.
  EnsureTimeZone();
  const time_t v = static_cast<time_t>(t);
  return localtime_r(&v, &out) != nullptr;
}

bool ToUtc(std::int64_t t, std::tm& out) {
  const time_t v = static_cast<time_t>(t);
  return gmtime_r(&v, &out) != nullptr;
}

// mktime also normalises the caller's fields in place: 32 January comes back as 1 February.
std::int64_t FromLocal(std::tm& fields) {
  EnsureTimeZone();
  return static_cast<std::int64_t>(mktime(&fields));
}

std::int64_t FromUtc(std::tm& fields) { return static_cast<std::int64_t>(timegm(&fields)); }

void ReadTimeZone() {
  EnsureTimeZone();
  tzset();
}

std::string FormatTime(const char* format, const std::tm& fields, std::size_t bufferSize) {
  std::vector<char> buffer(bufferSize ? bufferSize : 1);
  const std::size_t n = strftime(buffer.data(), buffer.size(), format, &fields);
  return std::string(buffer.data(), n);
}

}  // namespace mvos
