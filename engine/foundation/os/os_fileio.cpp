#include "os/os_fileio.h"
#include "os/os_error.h"
#include "os/os_seams.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef STATX_DIOALIGN
#define STATX_DIOALIGN 0x00002000U
#define MV_STATX_DIO_FIELDS_MISSING 1
#endif

namespace mvos {

namespace {

// One piece of a pread/pwrite: the kernel caps counts near 2 GiB anyway.
constexpr std::uint64_t kMaxTransfer = 0x40000000;

// The logical block size of the device behind dev (for a partition, its
// parent's queue holds it).
std::uint32_t LogicalBlockSize(dev_t dev) {
  for (const char* rel : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
    std::string path = "/sys/dev/block/" + std::to_string(major(dev)) + ":" +
                       std::to_string(minor(dev)) + rel;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[32];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) continue;
    text[n] = 0;
    unsigned long v = std::strtoul(text, nullptr, 10);
    if (v > 0 && v <= 0x100000) return static_cast<std::uint32_t>(v);
  }
  return 0;
}

}  // namespace

int OpenFile(const char* path, const OpenRequest& request) {
  // Non-blocking while opening, so that a named pipe cannot hang the open;
  // such a file is refused below.
  int flags = O_CLOEXEC | O_NONBLOCK | (request.readWrite ? O_RDWR : O_RDONLY);
  if (request.create) flags |= O_CREAT | O_TRUNC;
  if (request.direct) {
    if (seam::RefuseDirectIo()) {
      SetLastError(EINVAL);
      return -1;
    }
    flags |= O_DIRECT;
  }
  if (request.writeThrough) flags |= O_DSYNC;
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    KeepErrno();
    return -1;
  }
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    error = ENXIO;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    close(fd);
    SetLastError(error);
    return -1;
  }
  return fd;
}

void CloseFile(int fd) {
  if (fd >= 0) close(fd);  // no retry on EINTR: the descriptor is gone either way
}

bool SetDirect(int fd, bool on) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    KeepErrno();
    return false;
  }
  if (((flags & O_DIRECT) != 0) == on) return true;
  if (on && seam::RefuseDirectIo()) {
    SetLastError(EINVAL);
    return false;
  }
  if (fcntl(fd, F_SETFL, on ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) != 0) {
    KeepErrno();
    return false;
  }
  return true;
}

bool FileSize(int fd, std::uint64_t& size) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    KeepErrno();
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::int64_t ReadAt(int fd, void* buffer, std::uint64_t length, std::uint64_t offset,
                    bool direct) {
  if (direct) seam::DirectRead(offset, length);
  char* p = static_cast<char*>(buffer);
  std::uint64_t done = 0;
  while (done < length) {
    std::uint64_t want = length - done;
    if (want > kMaxTransfer) want = kMaxTransfer;
    ssize_t n = pread(fd, p + done, static_cast<std::size_t>(want),
                      static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      KeepErrno();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::uint64_t WriteAt(int fd, const void* data, std::uint64_t length, std::uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  std::uint64_t done = 0;
  while (done < length) {
    if (int error = 0; seam::TakeWriteError(error)) {
      errno = error;
      KeepErrno();
      return done;
    }
    std::uint64_t want = length - done;
    if (want > kMaxTransfer) want = kMaxTransfer;
    ssize_t n = pwrite(fd, p + done, static_cast<std::size_t>(want),
                       static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      KeepErrno();
      return done;
    }
    if (n == 0) {
      SetLastError(EIO);
      return done;
    }
    done += static_cast<std::uint64_t>(n);
  }
  return done;
}

DirectAlignment QueryDirectAlignment(int fd, const char* path) {
  DirectAlignment result;
  std::uint32_t forced = seam::ForcedSectorSize();
  if (forced != 0) {
    result.alignment = forced;
    return result;
  }
  struct statx sx;
  std::memset(&sx, 0, sizeof sx);
  int rc;
  if (fd >= 0) {
    rc = statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx);
  } else {
    rc = statx(AT_FDCWD, path, 0, STATX_DIOALIGN, &sx);
    if (rc != 0) {
      // Not there (yet): its folder tells the device.
      std::string folder(path ? path : "");
      std::size_t slash = folder.rfind('/');
      folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
      rc = statx(AT_FDCWD, folder.c_str(), 0, STATX_DIOALIGN, &sx);
    }
  }
  if (rc != 0) return result;
#ifdef MV_STATX_DIO_FIELDS_MISSING
  // Older headers: the fields sit right after stx_mnt_id in the kernel ABI.
  const std::uint32_t* dio = reinterpret_cast<const std::uint32_t*>(
      reinterpret_cast<const char*>(&sx.stx_mnt_id) + sizeof(sx.stx_mnt_id));
  std::uint32_t memAlign = dio[0], offsetAlign = dio[1];
#else
  std::uint32_t memAlign = sx.stx_dio_mem_align, offsetAlign = sx.stx_dio_offset_align;
#endif
  if (sx.stx_mask & STATX_DIOALIGN) {
    if (memAlign == 0 && offsetAlign == 0) {
      result.supported = false;
      return result;
    }
    result.alignment = memAlign > offsetAlign ? memAlign : offsetAlign;
    return result;
  }
  std::uint32_t block = LogicalBlockSize(makedev(sx.stx_dev_major, sx.stx_dev_minor));
  if (block != 0) result.alignment = block;
  return result;
}

bool FileTimes(const char* path, std::int64_t& created, std::int64_t& modified) {
  struct statx sx;
  if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_CTIME | STATX_MTIME, &sx) != 0) {
    KeepErrno();
    return false;
  }
  created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  modified = sx.stx_mtime.tv_sec;
  return true;
}

std::FILE* OpenStream(const char* path, const char* mode) {
  char m[16];
  std::size_t n = 0;
  bool hasE = false;
  for (const char* c = mode; *c && n + 2 < sizeof m; ++c) {
    if (*c == 't') continue;
    if (*c == 'e') hasE = true;
    m[n++] = *c;
  }
  if (!hasE) m[n++] = 'e';
  m[n] = 0;
  std::FILE* f;
  do {
    f = std::fopen(path, m);
  } while (!f && errno == EINTR);
  if (!f) KeepErrno();
  return f;
}

bool CloseStream(std::FILE* stream) {
  if (std::fclose(stream) != 0) {
    KeepErrno();
    return false;
  }
  return true;
}

void SleepMilliseconds(std::uint32_t ms) {
  if (seam::Sleep(ms)) return;
  struct timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace mvos
