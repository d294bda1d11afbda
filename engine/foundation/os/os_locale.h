// Locale-independent number text, and the locale's date and time forms.
#pragma once

#include <locale.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mvos {

// The "C" locale, created once for the process.
locale_t CLocale();

// vsnprintf under the "C" locale of the calling thread only.
int FormatC(char* out, std::size_t size, const char* format, va_list args);

// The C library parsers under the "C" locale; end receives the stop point.
double StrToDoubleC(const char* text, char** end);
long long StrToLongLongC(const char* text, char** end);
unsigned long long StrToULongLongC(const char* text, char** end);

// strftime of the current local time with format ("%x", "%X", ...),
// following LC_TIME. Empty when the conversion fails.
std::string FormatLocalNow(const char* format);

}  // namespace mvos
