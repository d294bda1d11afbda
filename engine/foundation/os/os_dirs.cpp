#include "os/os_dirs.h"
#include "os/os_error.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace mvos {

namespace {

int OpenRetry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
}  // namespace

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  int fd = OpenRetry(folder && *folder ? folder : ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) {
    KeepErrno();
    return false;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    KeepErrno();
    close(fd);
    return false;
  }
  errno = 0;
  while (struct dirent* d = readdir(dir)) {
    FolderEntry e;
    e.name = d->d_name;
    unsigned type = d->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st;
      if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        e.isLink = S_ISLNK(st.st_mode);
        if (e.isLink) {
          struct stat target;
          e.isFolder = fstatat(fd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        } else {
          e.isFolder = S_ISDIR(st.st_mode);
        }
      }
    } else {
      e.isFolder = type == DT_DIR;
    }
    entries.push_back(std::move(e));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool QueryPath(const char* path, PathInfo& info) {
  struct statx sx;
  if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) {
    KeepErrno();
    return false;
  }
  info.isLink = S_ISLNK(sx.stx_mode);
  if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    KeepErrno();
    return false;
  }
  info.isFolder = S_ISDIR(sx.stx_mode);
  info.size = sx.stx_size;
  info.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  info.modified = sx.stx_mtime.tv_sec;
  return true;
}

bool MakeFolder(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  if (errno == EEXIST) {
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = EEXIST;
  }
  KeepErrno();
  return false;
}

bool RemoveFolder(const char* path) {
  if (rmdir(path) == 0) return true;
  KeepErrno();
  return false;
}

bool RemoveFile(const char* path) {
  if (unlink(path) == 0) return true;
  KeepErrno();
  return false;
}

bool IsSymbolicLink(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyFileContents(const char* source, const char* target, bool failIfExists) {
  if (SameFile(source, target)) {
    SetLastError(EINVAL);
    return false;
  }
  int in = OpenRetry(source, O_RDONLY);
  if (in < 0) {
    KeepErrno();
    return false;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    SetLastError(S_ISDIR(st.st_mode) ? EISDIR : errno);
    close(in);
    return false;
  }
  int out = OpenRetry(target, O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC),
                      st.st_mode & 07777);
  if (out < 0) {
    KeepErrno();
    close(in);
    return false;
  }
  bool ok = true;
  bool fallback = false;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    // Not offered between these files: plain reads and writes from where
    // the copy stands.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF) {
      fallback = true;
      break;
    }
    ok = false;
    break;
  }
  if (ok && fallback) {
    static thread_local char buffer[1 << 16];
    for (;;) {
      ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) KeepErrno();
  if (ok && fsync(out) != 0) {
    KeepErrno();
    ok = false;
  }
  if (close(out) != 0 && ok) {
    KeepErrno();
    ok = false;
  }
  close(in);
  if (!ok) {
    int error = LastError();
    unlink(target);
    SetLastError(error);
  }
  return ok;
}

}  // namespace mvos
