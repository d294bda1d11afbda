#include "Preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ColorSpacePreference.h"
#include "HostSuites.h"
#include "ModuleInit.h"

namespace {

// Built once and reused; empty until then. PATH_MAX includes the terminator.
char gPath[PATH_MAX] = {};

constexpr uint32_t kMaxPreference = 2;
// A valid file is a few bytes; anything longer is not a preferences file.
constexpr size_t kMaxContent = 64;

bool IsAbsolute(const char* dir) { return dir != nullptr && dir[0] == '/'; }

// The user's application-data folder: $XDG_CONFIG_HOME when set and absolute, else
// $HOME/.config, else the password entry's home + /.config. Empty when there is none.
std::string AppDataFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) return xdg;
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return std::string(home) + "/.config";
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir))
        return std::string(found->pw_dir) + "/.config";
    return {};
}

// "major.minor": digits, one point, digits. Anything else (an unreadable, cut or odd
// version) must not name a folder.
bool IsVersionText(const char* text) {
    const char* p = text;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p++ != '.') return false;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    return *p == '\0';
}

// One decimal integer from 0 to 2, optionally between ASCII white space; false for
// anything else (letters, signs, several numbers, out of range, nothing).
bool ParsePreference(const char* text, size_t length, uint32_t& value) {
    size_t i = 0;
    auto space = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (i < length && space(text[i])) ++i;
    if (i == length || text[i] < '0' || text[i] > '9') return false;
    uint64_t v = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + uint64_t(text[i] - '0');
        if (v > kMaxPreference) return false;
        ++i;
    }
    while (i < length && space(text[i])) ++i;
    if (i != length) return false;
    value = uint32_t(v);
    return true;
}

enum class ReadResult { kValue, kMissing, kUnusable };

ReadResult ReadFile(const char* path, uint32_t& value) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kUnusable;
    char content[kMaxContent + 1];
    size_t length = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, content + length, sizeof content - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        length += size_t(n);
        if (length == sizeof content) {  // longer than any valid file
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok || !ParsePreference(content, length, value)) return ReadResult::kUnusable;
    return ReadResult::kValue;
}

void WriteFile(const char* path, uint32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", value);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    size_t done = 0;
    while (done < size_t(length)) {
        const ssize_t n = ::write(fd, text + done, size_t(length) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

const bool gHooked = [] {
    ModuleLifecycleHooks().readPreferences = [] { ReadPreferences(); };
    return true;
}();

}  // namespace

bool BuildPreferencesPath() {
    char version[HostSuites::kVersionTextSize] = {};
    if (HostSuites::GetHostVersionString(version, sizeof version) != 0) return false;
    // A version cut to the buffer, or not of the form the host gives, names no folder.
    if (std::strlen(version) + 1 >= sizeof version || !IsVersionText(version)) return false;
    const std::string folder = AppDataFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "/Quorvel/Velmont/" + version + "/SonyRaw.pref";
    if (path.size() >= sizeof gPath) return false;
    std::memcpy(gPath, path.c_str(), path.size() + 1);
    return true;
}

uint32_t ReadPreferences() {
    // Built afresh at every imInit from the host's version at that time: a module that
    // stays loaded across hosts must not keep an earlier host's folder.
    gPath[0] = '\0';
    BuildPreferencesPath();
    // Without a path there is no file to read and none may be written: the default stays.
    if (gPath[0] == '\0') return ColorSpacePreference;
    uint32_t value = 0;
    switch (ReadFile(gPath, value)) {
        case ReadResult::kValue:
            ColorSpacePreference = value;
            break;
        case ReadResult::kMissing:
            WritePreferences(ColorSpacePreference);
            break;
        case ReadResult::kUnusable:
            break;  // kept as it is, for the user to mend
    }
    return ColorSpacePreference;
}

void WritePreferences(uint32_t value) {
    if (gPath[0] == '\0') BuildPreferencesPath();
    ColorSpacePreference = value;
    if (gPath[0] != '\0') WriteFile(gPath, value);
}

const char* PreferencesPath() noexcept { return gPath; }
