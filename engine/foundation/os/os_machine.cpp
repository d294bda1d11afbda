#include "os/os_machine.h"

#include <dirent.h>
#include <ifaddrs.h>
#include <limits.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mvos {

namespace {

std::string ReadFirstLine(const std::string& path) {
  std::string line;
  if (std::FILE* f = std::fopen(path.c_str(), "re")) {
    char buffer[512];
    if (std::fgets(buffer, sizeof buffer, f)) line = buffer;
    std::fclose(f);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

// The lowest card number with a connector whose status is "connected"; -1.
int ConnectedCard(const std::string& root) {
  DIR* d = opendir(root.c_str());
  if (!d) return -1;
  int best = -1;
  while (dirent* e = readdir(d)) {
    int card = -1, used = 0;
    // Connector folders are named card<N>-<connector>.
    if (std::sscanf(e->d_name, "card%d-%n", &card, &used) != 1 || used == 0) continue;
    if (ReadFirstLine(root + "/" + e->d_name + "/status") != "connected") continue;
    if (best < 0 || card < best) best = card;
  }
  closedir(d);
  return best;
}

std::string Hex4(const std::string& text) {
  std::string s = text;
  if (s.rfind("0x", 0) == 0) s = s.substr(2);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  while (s.size() < 4) s = "0" + s;
  return s;
}

}  // namespace

std::string HostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return buffer;
}

std::string DomainName() {
  char buffer[256] = {};
  if (getdomainname(buffer, sizeof buffer - 1) != 0) return std::string();
  std::string s(buffer);
  return s == "(none)" ? std::string() : s;
}

std::string UserName() {
  char buffer[16384];
  struct passwd pw, *result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name &&
      result->pw_name[0])
    return result->pw_name;
  const char* user = std::getenv("USER");
  return user ? std::string(user) : std::string();
}

std::string DisplayDevice(const std::string& drmRoot) {
  const int card = ConnectedCard(drmRoot);
  if (card < 0) return std::string();
  const std::string device = drmRoot + "/card" + std::to_string(card) + "/device/";
  const std::string vendor = ReadFirstLine(device + "vendor");
  const std::string id = ReadFirstLine(device + "device");
  if (vendor.empty() || id.empty()) return std::string();
  return "PCI\\VEN_" + Hex4(vendor) + "&DEV_" + Hex4(id);
}

std::string DisplayDriver(const std::string& drmRoot) {
  const int card = ConnectedCard(drmRoot);
  if (card < 0) return std::string();
  char target[PATH_MAX];
  const std::string link = drmRoot + "/card" + std::to_string(card) + "/device/driver";
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  target[n] = 0;
  std::string name(target);
  name = name.substr(name.find_last_of('/') + 1);
  const std::string version = ReadFirstLine("/sys/module/" + name + "/version");
  return version.empty() ? name : name + ", Version: " + version;
}

std::vector<std::pair<std::string, std::string>> NetworkAdapters() {
  std::vector<std::pair<std::string, std::string>> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
    if (a->ifa_flags & IFF_LOOPBACK) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (ll->sll_halen != 6) continue;
    char mac[32];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0], ll->sll_addr[1],
                  ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    out.emplace_back(mac, a->ifa_name ? a->ifa_name : "");
  }
  freeifaddrs(list);
  return out;
}

}  // namespace mvos
