// Process and machine memory figures.
#pragma once

#include <cstdint>

namespace mvos {

// Resident pages of the process times the page size (/proc/self/statm).
std::uint64_t ProcessWorkingSetBytes();
// Installed memory (sysinfo) and available memory (MemAvailable, else free).
std::uint64_t InstalledMemoryBytes();
std::uint64_t AvailableMemoryBytes();
// Asks for 2 MiB pages over the whole such pages inside [p, p + bytes): a
// large block then takes a fault for each 2 MiB rather than each 4 KiB. Only
// advice; nothing changes when the kernel declines.
void AdviseLargePages(void* p, std::uint64_t bytes);

}  // namespace mvos
