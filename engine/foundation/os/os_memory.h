// Process and machine memory figures.
#pragma once

#include <cstdint>

namespace mvos {

// Resident pages of the process times the page size (/proc/self/statm).
std::uint64_t ProcessWorkingSetBytes();
// Installed memory (sysinfo) and available memory (MemAvailable, else free).
std::uint64_t InstalledMemoryBytes();
std::uint64_t AvailableMemoryBytes();

}  // namespace mvos
