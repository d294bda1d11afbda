#include "os/os_random.h"
#include "os/os_error.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace mvos {

namespace {

bool FromUrandom(unsigned char* p, std::uint64_t n) {
  int fd;
  do {
    fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    KeepErrno();
    return false;
  }
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      KeepErrno();
      close(fd);
      return false;
    }
    p += r;
    n -= static_cast<std::uint64_t>(r);
  }
  close(fd);
  return true;
}

}  // namespace

bool SystemRandom(void* out, std::uint64_t n) {
  unsigned char* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t r = getrandom(p, n, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS) return FromUrandom(p, n);
      KeepErrno();
      return false;
    }
    p += r;
    n -= static_cast<std::uint64_t>(r);
  }
  return true;
}

bool SystemRandomAvailable() {
  unsigned char b;
  if (getrandom(&b, 1, GRND_NONBLOCK) >= 0 || errno == EAGAIN || errno == EINTR) return true;
  return access("/dev/urandom", R_OK) == 0;
}

}  // namespace mvos
