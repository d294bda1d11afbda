#include "os/os_memory.h"
#include "os/os_seams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mvos {

namespace {

// Reads a small /proc file whole into buffer (NUL-terminated).
bool ReadProcFile(const char* path, char* buffer, std::size_t size) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done + 1 < size) {
    ssize_t n = read(fd, buffer + done, size - 1 - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  buffer[done] = 0;
  return done > 0;
}

}  // namespace

std::uint64_t ProcessWorkingSetBytes() {
  if (std::uint64_t faked = 0; seam::WorkingSet(faked)) return faked;
  // The heap asks at every trim: one descriptor kept open, read from the
  // start each time (pread on a shared descriptor needs no lock).
  static const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  char text[128];
  ssize_t n;
  if (statm >= 0) {
    do {
      n = pread(statm, text, sizeof text - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return 0;
    text[n] = 0;
  } else if (!ReadProcFile("/proc/self/statm", text, sizeof text)) {
    return 0;
  }
  unsigned long long sizePages = 0, residentPages = 0;
  if (std::sscanf(text, "%llu %llu", &sizePages, &residentPages) != 2) return 0;
  long page = sysconf(_SC_PAGESIZE);
  return residentPages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

std::uint64_t InstalledMemoryBytes() {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.totalram) * (info.mem_unit ? info.mem_unit : 1);
}

std::uint64_t AvailableMemoryBytes() {
  char text[4096];
  if (ReadProcFile("/proc/meminfo", text, sizeof text)) {
    if (const char* line = std::strstr(text, "MemAvailable:")) {
      unsigned long long kib = 0;
      if (std::sscanf(line + 13, "%llu", &kib) == 1) return kib * 1024u;
    }
  }
  struct sysinfo info;
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.freeram) * (info.mem_unit ? info.mem_unit : 1);
}

void AdviseLargePages(void* p, std::uint64_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLarge - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace mvos
