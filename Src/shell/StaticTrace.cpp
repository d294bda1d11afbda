/*
 * Appends one line per event to the file the environment names, opening it afresh each time so
 * that no descriptor is held between events; failures are ignored.
 */
#include "StaticTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void Append(char sign, const char* name) noexcept {
    const char* path = std::getenv("BRINDLE_STATIC_TRACE");
    if (path == nullptr || *path == '\0') return;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[128];
    size_t n = std::strlen(name);
    // Leaves room for sign and newline: 125 name bytes at most, 127 written.
    if (n > sizeof line - 3) n = sizeof line - 3;
    line[0] = sign;
    std::memcpy(line + 1, name, n);
    line[n + 1] = '\n';
    ssize_t ignored = ::write(fd, line, n + 2);
    (void)ignored;
    ::close(fd);
}

}  // namespace

StaticTrace::StaticTrace(const char* name) noexcept : name_(name) {
    Append('+', name_);
}

StaticTrace::~StaticTrace() {
    Append('-', name_);
}
