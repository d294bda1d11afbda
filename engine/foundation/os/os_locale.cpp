#include "os/os_locale.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace mvos {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

int FormatC(char* out, std::size_t size, const char* format, va_list args) {
  locale_t previous = uselocale(CLocale());
  int n = vsnprintf(out, size, format, args);
  uselocale(previous);
  return n;
}

double StrToDoubleC(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

long long StrToLongLongC(const char* text, char** end) {
  return strtoll_l(text, end, 10, CLocale());
}

unsigned long long StrToULongLongC(const char* text, char** end) {
  return strtoull_l(text, end, 10, CLocale());
}

std::string FormatLocalNow(const char* format) {
  time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return std::string();
  char buf[256];
  std::size_t n = strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

}  // namespace mvos
