// Memory of the machine, for reports such as the log header (the process's
// own working set is GetProcessWorkingSetSize of MvHeap.h).
#pragma once

#include "tinctor/foundation/MvTypes.h"

// Installed physical memory in bytes; 0 when unknown.
u64 GetInstalledMemoryBytes();
// Physical memory still available to processes in bytes; 0 when unknown.
u64 GetAvailableMemoryBytes();
