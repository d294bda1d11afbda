#include "os/os_atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "os/os_seams.h"
#include "os/os_fileio.h"

namespace mvos {

namespace {

std::atomic<std::uint32_t> g_serial{0};

bool Sync(int fd) {
  if (int error = 0; seam::TakeSyncError(error)) {
    errno = error;
    return false;
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The path a write should replace: a symbolic link's final target.
std::string ResolveTarget(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n <= 0) return p;
    link.resize(size_t(n));
    if (link[0] == '/') {
      p = link;
    } else {
      const size_t slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
  }
  return p;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string TemporaryNameBeside(const char* path, std::string& finalTarget) {
  finalTarget = ResolveTarget(path);
  std::string temp;
  struct stat st;
  do {
    temp = finalTarget + "." + std::to_string(::getpid()) + "." + std::to_string(g_serial.fetch_add(1)) + ".tmp";
  } while (::lstat(temp.c_str(), &st) == 0);
  return temp;
}

void KeepPermissionBits(const char* model, const char* file) {
  struct stat old;
  if (::stat(model, &old) == 0 && S_ISREG(old.st_mode)) ::chmod(file, old.st_mode & 07777);
}

bool ReplaceFileAtomically(const char* path, const void* data, std::uint64_t size) {
  if (!path || !*path) {
    errno = ENOENT;
    return false;
  }
  const std::string target = ResolveTarget(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + "." + std::to_string(::getpid()) + "." + std::to_string(g_serial.fetch_add(1)) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

  // WriteAt loops over short counts and keeps errno; a short total is a failure.
  bool ok = WriteAt(fd, data, size, 0) == size && Sync(fd);
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // The rename is done; a folder that cannot be synced still holds the new file.
    while (::fsync(dir) != 0 && errno == EINTR) {
    }
    ::close(dir);
  }
  return true;
}

}  // namespace mvos
