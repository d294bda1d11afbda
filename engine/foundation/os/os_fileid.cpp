#include "os/os_fileid.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "os/os_error.h"

namespace mvos {

bool PathIdentity(const char* path, std::uint64_t& device, std::uint64_t& inode) {
  struct stat st;
  if (::stat(path, &st) != 0) {
    SetLastError(errno);
    return false;
  }
  device = std::uint64_t(st.st_dev);
  inode = std::uint64_t(st.st_ino);
  return true;
}

bool RenamePath(const char* from, const char* to) {
  if (std::rename(from, to) != 0) {
    SetLastError(errno);
    return false;
  }
  return true;
}

}  // namespace mvos
