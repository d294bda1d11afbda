#include "os/os_folders.h"
#include "os/os_error.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mvos {

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Home() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  std::vector<char> buffer(16384);
  struct passwd pw, *result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/')
    return WithoutTrailingSlash(result->pw_dir);
  return std::string();
}

std::string Config() {
  std::string c = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!c.empty()) return WithoutTrailingSlash(c);
  std::string home = Home();
  return home.empty() ? std::string() : home + "/.config";
}

// XDG_DESKTOP_DIR="$HOME/Desktop" in <config>/user-dirs.dirs.
std::string Desktop() {
  std::string home = Home();
  std::string config = Config();
  if (!config.empty()) {
    if (std::FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "re")) {
      char line[4096];
      std::string found;
      while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        std::size_t at = s.find("XDG_DESKTOP_DIR=");
        if (at == std::string::npos || s.find_first_not_of(" \t") != at) continue;
        std::string v = s.substr(at + 16);
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        found = v;
      }
      std::fclose(f);
      if (!found.empty() && found[0] == '/') return WithoutTrailingSlash(found);
    }
  }
  return home.empty() ? std::string() : home + "/Desktop";
}

std::string ExePath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      KeepErrno();
      return std::string();
    }
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string SpecialFolder(std::uint32_t id) {
  switch (id) {
    case 5: return Home();
    case 26: return Config();
    case 0: return Desktop();
    default: return std::string();
  }
}

std::string ExecutableFolder() {
  std::string over = AbsoluteEnv("TINCTOR_APP_FOLDER");
  if (!over.empty()) return over.back() == '/' ? over : over + "/";
  std::string exe = ExePath();
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string ExecutableName() {
  std::string exe = ExePath();
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

std::string UserFolderOverride() {
  std::string over = AbsoluteEnv("TINCTOR_USER_FOLDER");
  if (!over.empty() && over.back() != '/') over += '/';
  return over;
}

std::string CurrentFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    if (errno != ERANGE) {
      KeepErrno();
      return std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string Environment(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  return v ? std::string(v) : std::string();
}

}  // namespace mvos
