#include "os/os_error.h"

#include <errno.h>
#include <string.h>

namespace mvos {

namespace {
thread_local int t_lastError = 0;

// glibc's strerror_r comes in two shapes; both are handled.
[[maybe_unused]] const char* Pick(int result, const char* buffer) { return result == 0 ? buffer : ""; }
[[maybe_unused]] const char* Pick(const char* result, const char*) { return result; }
}  // namespace

int LastError() { return t_lastError; }
void SetLastError(int error) { t_lastError = error; }
void KeepErrno() { t_lastError = errno; }

std::string ErrorText(int error) {
  if (error == 0) return std::string();
  char buffer[256];
  buffer[0] = 0;
  return std::string(Pick(strerror_r(error, buffer, sizeof buffer), buffer));
}

}  // namespace mvos
