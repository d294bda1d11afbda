#include "tinctor/foundation/MvSystemMemory.h"

#include "os/os_memory.h"

u64 GetInstalledMemoryBytes() { return mvos::InstalledMemoryBytes(); }
u64 GetAvailableMemoryBytes() { return mvos::AvailableMemoryBytes(); }
