#include "os/os_files.h"
#include "os/os_seams.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace mvos {

namespace {

bool RealFileSize(int fd, std::uint64_t& size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// A FIFO or device would block or never end: only regular files are read.
bool IsRegularFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return false;
}

}  // namespace

ReadResult ReadWholeFile(const char* path, std::uint64_t maxBytes, std::string& out) {
  int fd;
  do {
    // Non-blocking, so that opening a FIFO does not wait for a writer; for
    // a regular file the flag changes nothing.
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ReadResult::kOpenFailed;
  if (!IsRegularFile(fd)) {
    close(fd);
    return ReadResult::kNotRegular;
  }
  std::uint64_t size = 0;
  bool sized = false;
  if (!seam::FileSize(fd, size, sized)) sized = RealFileSize(fd, size);
  if (!sized) {
    close(fd);
    return ReadResult::kOpenFailed;
  }
  if (size > maxBytes) {
    close(fd);
    return ReadResult::kTooLarge;
  }
  std::string data;
  try {
    data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    close(fd);
    return ReadResult::kNoMemory;
  }
  std::uint64_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, data.data() + done, static_cast<std::size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return ReadResult::kReadFailed;
    }
    if (n == 0) break;  // the file shrank: keep what is there
    done += static_cast<std::uint64_t>(n);
  }
  data.resize(static_cast<std::size_t>(done));
  close(fd);
  out.swap(data);
  return ReadResult::kOk;
}

bool WriteWholeFile(const char* path, const void* data, std::uint64_t size) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  std::uint64_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = write(fd, p + done, static_cast<std::size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::uint64_t>(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

}  // namespace mvos
