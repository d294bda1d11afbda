#include "os/os_process.h"
#include "os/os_error.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace mvos {

namespace {

void Reap(pid_t pid) {
  try {
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread: the child stays a zombie until the process ends.
  }
}

void ClosePair(int p[2]) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) close(p[i]);
  p[0] = p[1] = -1;
}

}  // namespace

bool Spawn(const SpawnRequest& request, SpawnResult& result) {
  result = SpawnResult{};
  if (request.argv.empty() || request.argv[0].empty()) {
    SetLastError(ENOENT);
    return false;
  }
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  if (request.withPipes) {
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
      KeepErrno();
      ClosePair(out);
      ClosePair(in);
      return false;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.withPipes) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  if (!request.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  std::vector<char*> argv;
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const char* program = request.argv[0].c_str();
  bool hasSlash = request.argv[0].find('/') != std::string::npos;
  int rc = hasSlash ? posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ)
                    : posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc);
    ClosePair(out);
    ClosePair(in);
    return false;
  }
  if (request.withPipes) {
    close(out[1]);
    close(in[0]);
    result.readFd = out[0];
    result.writeFd = in[1];
  }
  if (request.wait && !request.withPipes) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    Reap(pid);
  }
  return true;
}

int CreateWakeFd() {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) KeepErrno();
  return fd;
}

void SignalWakeFd(int fd) {
  if (fd < 0) return;
  std::uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void CloseFd(int fd) {
  if (fd >= 0) close(fd);
}

WaitResult WaitReadable(int fd, int wakeFd) {
  struct pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    int n = poll(p, wakeFd >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      KeepErrno();
      return WaitResult::kFailed;
    }
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return WaitResult::kWoken;
    // A hang-up or an error still has a read to tell the end or the failure.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) return WaitResult::kReadable;
    if (p[0].revents & POLLNVAL) {
      SetLastError(EBADF);
      return WaitResult::kFailed;
    }
  }
}

std::int64_t ReadSome(int fd, void* buffer, std::uint64_t n) {
  for (;;) {
    ssize_t r = read(fd, buffer, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    KeepErrno();
    return -1;
  }
}

bool WriteFully(int fd, const void* data, std::uint64_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      KeepErrno();
      ok = false;
      break;
    }
    p += w;
    n -= static_cast<std::uint64_t>(w);
  }
  if (!ok && LastError() == EPIPE) {
    // Take the SIGPIPE this write raised before unblocking again.
    struct timespec zero = {0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace mvos
