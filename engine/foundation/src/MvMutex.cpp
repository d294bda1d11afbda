#include "tinctor/foundation/MvMutex.h"

#include "../os/os_sync.h"

CMvMutex::CMvMutex() : m_handle(mvos::CreateRecursiveMutex()) {}

CMvMutex::~CMvMutex() { mvos::DestroyMutex(m_handle); }

bool CMvMutex::Lock(u32 timeoutMs) { return mvos::LockMutex(m_handle, timeoutMs); }

void CMvMutex::Unlock() { mvos::UnlockMutex(m_handle); }
