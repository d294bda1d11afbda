// The run's scratch memory: 64-byte aligned blocks, null when the system has
// none to give (a run then fails without touching its destination).
#pragma once

#include <cstddef>

namespace Tinctor {

class CMvSharedObject;

void* ShaderRunAllocate(std::size_t bytes);
void ShaderRunFree(void* block);
// Drops the caller's reference to a block it made.
void ReleaseRunBlock(CMvSharedObject* block);

}  // namespace Tinctor
