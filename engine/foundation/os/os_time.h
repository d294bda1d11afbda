// Clocks and calendar conversions.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace mvos {

// CLOCK_MONOTONIC as a 10 MHz counter: c * 1000 stays below 2^64 for 58 years.
inline constexpr std::int64_t kCounterFrequency = 10000000;
std::uint64_t ReadMonotonicCounter();

std::int64_t CurrentTime();  // seconds since 1970, UTC
// False when the library cannot convert the value.
bool ToLocal(std::int64_t t, std::tm& out);
bool ToUtc(std::int64_t t, std::tm& out);
// -1 when the library rejects the fields.
std::int64_t FromLocal(std::tm& fields);
std::int64_t FromUtc(std::tm& fields);
// Re-reads TZ; the first conversion does it too.
void ReadTimeZone();
// strftime into a buffer of bufferSize bytes (NUL included); '' when it
// does not fit or gives nothing.
std::string FormatTime(const char* format, const std::tm& fields, std::size_t bufferSize);

}  // namespace mvos
