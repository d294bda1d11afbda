/*
 * Wraps a POSIX file descriptor as a seekable Boost iostreams device. Copies share one File, hence
 * one position and one closed state, and the descriptor is closed by close() or when the last copy
 * goes.
 */
#include "smdk/fam_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "smdk/types.h"

namespace xdcam {

struct fam_source::File {
  int fd = -1;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

fam_source::fam_source(const std::string& path, int, int) : file_(std::make_shared<File>()) {
  file_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file_->fd < 0)
    throw smdk::Error("cannot open '" + path + "': " + std::strerror(errno));
}

std::streamsize fam_source::read(char* s, std::streamsize n) {
  if (file_->fd < 0) throw smdk::Error("read on a closed source");
  std::streamsize done = 0;
  // Loops over short reads, so a count below n means the end of the file was reached.
  while (done < n) {
    ssize_t r = ::read(file_->fd, s + done, static_cast<size_t>(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw smdk::Error(std::string("read failed: ") + std::strerror(errno));
    }
    if (r == 0) break;
    done += r;
  }
  // With n of 0 the answer is 0, not the end mark -1.
  return done == 0 && n > 0 ? -1 : done;
}

std::streampos fam_source::seek(boost::iostreams::stream_offset off, std::ios_base::seekdir way) {
  if (file_->fd < 0) throw smdk::Error("seek on a closed source");
  int whence = way == std::ios_base::beg ? SEEK_SET : way == std::ios_base::cur ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(file_->fd, static_cast<off_t>(off), whence);
  if (r < 0) throw smdk::Error(std::string("seek failed: ") + std::strerror(errno));
  return std::streampos(static_cast<std::streamoff>(r));
}

void fam_source::close() {
  if (file_->fd >= 0) {
    ::close(file_->fd);
    // Marks the file closed, so neither a second close() nor the destructor closes a descriptor
    // number the system may have reused.
    file_->fd = -1;
  }
}

}  // namespace xdcam
