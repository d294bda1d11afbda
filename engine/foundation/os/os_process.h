// Child processes without a shell, and the descriptor work of pipes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvos {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the program
  std::string workingFolder;      // "" keeps the caller's
  bool withPipes = false;         // child stdout+stderr and stdin on pipes
  bool wait = false;              // wait for the child (without pipes only)
};

struct SpawnResult {
  int readFd = -1;   // parent's end of the child's output
  int writeFd = -1;  // parent's end of the child's input
};

// posix_spawn (a program with '/') or posix_spawnp; true when the child
// started. Children not waited for are reaped by a detached thread.
bool Spawn(const SpawnRequest& request, SpawnResult& result);

// A wake-up descriptor for a blocked reader (eventfd); -1 on failure.
int CreateWakeFd();
void SignalWakeFd(int fd);
void CloseFd(int fd);

enum class WaitResult { kReadable, kWoken, kFailed };
// Waits until fd can be read or wakeFd is signalled.
WaitResult WaitReadable(int fd, int wakeFd);
// One read of up to n bytes: the count, 0 at the end of the data, -1 on failure.
std::int64_t ReadSome(int fd, void* buffer, std::uint64_t n);
// Writes all bytes with SIGPIPE held off this thread; false on failure (a
// closed reader gives EPIPE).
bool WriteFully(int fd, const void* data, std::uint64_t n);

}  // namespace mvos
