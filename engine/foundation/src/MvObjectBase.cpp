#include "tinctor/foundation/MvObjectBase.h"

namespace {
std::atomic<u32> g_nextTypeId{1};
std::atomic<u32> g_nextUniqueId{1};
}  // namespace

u32 CMvRunTimeTypeInfo::NewTypeId() { return AtomicFetchAdd32(g_nextTypeId, 1); }

u32 CMvUniqueObject::NextUniqueId() { return AtomicFetchAdd32(g_nextUniqueId, 1); }
