// Machine identification for the log header: names, the display device and
// its driver, network adapters.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mvos {

// "" when unknown (the callers put their own fallback text).
std::string HostName();
// "" for "(none)" or when unknown.
std::string DomainName();
// getpwuid_r(geteuid()), else $USER, else "".
std::string UserName();
// The lowest /sys/class/drm card with a connected connector as
// "PCI\VEN_vvvv&DEV_dddd"; "" when there is none (headless). The root holds
// the drm class folder (tests point it elsewhere).
std::string DisplayDevice(const std::string& drmRoot = "/sys/class/drm");
// That card's driver module, with ", Version: " and its version when known;
// "" when there is no card.
std::string DisplayDriver(const std::string& drmRoot = "/sys/class/drm");
// (MAC "AA:BB:...", interface name) of every adapter with a 6-byte hardware
// address, loopback skipped, in the system's order.
std::vector<std::pair<std::string, std::string>> NetworkAdapters();

}  // namespace mvos
