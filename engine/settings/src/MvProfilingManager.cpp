#include "tinctor/settings/MvProfilingManager.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sched.h>

#include "tinctor/foundation/MvFile.h"

namespace {
void* AsPointer(u32 v) { return reinterpret_cast<void*>(std::uintptr_t(v)); }
u32 AsNumber(const void* p) { return u32(reinterpret_cast<std::uintptr_t>(p)); }
}  // namespace

CMvProfilingManager& CMvProfilingManager::GetInstance() {
  static CMvProfilingManager instance;
  return instance;
}

CMvProfilingManager::CMvProfilingManager()
    : CMvThread("Profiler", 0),
      m_codeLocationLock(new CMvMutex()),
      m_threadIndexes(128, 128),
      m_threadNames(128, 128),
      m_nameCounts(128, 128),
      m_threadLock(new CMvMutex()),
      m_blockLock(new CMvMutex()),
      m_pending(0),
      m_output(nullptr),
      m_beepAtExit(false),
      m_available(false),
      m_dropped(0),
      m_nextCodeLocation(0) {
  m_available.store(true);
}

CMvProfilingManager::~CMvProfilingManager() {
  m_available.store(false);
  Stop();
  while (m_pending.load() != 0 && WriteFirstBlock()) {
  }
  // No system beep here: m_beepAtExit is only recorded.
  for (CMvListNode* n = m_codeLocations.GetHeadPosition(); n; n = n->next)
    delete CMvList<CMvCodeLocation>::ItemOf(n);
  m_codeLocations.Clear();
  for (u32 i = 0; i < m_threadNames.GetCount(); ++i) delete m_threadNames.GetAt(i);
  while (SDataBlock* b = m_blocks.RemoveHead()) {
    delete[] b->buffer;
    delete b;
  }
  delete m_codeLocationLock;
  delete m_threadLock;
  delete m_blockLock;
  delete m_output;
}

void CMvProfilingManager::SetBasePath(const CMvString& path) { m_basePath = path; }

void CMvProfilingManager::AddRecord(const u8* record, bool beep) {
  if (beep) m_beepAtExit.store(true);
  const u32 size = kHeadSize + kEntrySize * record[1];
  {
    CMvMutexLocker hold(m_blockLock);
    if (!IsRunning() && m_pending.load() + size >= kHighWater) {
      // Nobody drains the queue: waiting would hang the recorder.
      m_dropped.fetch_add(1);
      return;
    }
    SDataBlock* current = m_blocks.GetTail();
    if (!current || current->used + size > kBlockSize) {
      u8* buffer = new (std::nothrow) u8[kBlockSize];
      SDataBlock* block = buffer ? new (std::nothrow) SDataBlock{buffer, 0} : nullptr;
      if (!block || !m_blocks.AddTail(block)) {
        delete[] buffer;
        delete block;
        m_dropped.fetch_add(1);
        return;
      }
      current = block;
    }
    std::memcpy(current->buffer + current->used, record, size);
    current->used += size;
    m_pending.fetch_add(size);
  }
  // Held back while the writer brings the queue below the mark.
  while (m_pending.load() >= kHighWater && IsRunning()) sched_yield();
}

bool CMvProfilingManager::WriteFirstBlock() {
  SDataBlock* block;
  {
    CMvMutexLocker hold(m_blockLock);
    block = m_blocks.RemoveHead();
    if (!block) return false;
    m_pending.fetch_sub(block->used);
  }
  if (!m_output) {
    m_output = new CMvFile();
    if (!m_output->Open(m_basePath + ".intervals", 1, 1, false)) {
      delete m_output;
      m_output = nullptr;
    }
  }
  if (m_output) m_output->Write(block->buffer, block->used);
  delete[] block->buffer;
  delete block;
  return true;
}

void CMvProfilingManager::Run() {
  for (;;) {
    while (m_pending.load() < kHighWater && !IsStopRequested() && !IsRestartRequested()) {
      timespec t{0, 1000000};
      nanosleep(&t, nullptr);
    }
    if (!WriteFirstBlock()) return;
  }
}

void CMvProfilingManager::Stop() {
  RequestStop();
  Wait(0xFFFFFFFFu);
}

void CMvProfilingManager::RegisterThread(const char* name) {
  CMvMutexLocker hold(m_threadLock);
  const u32 id = CMvThread::GetCurrentThreadId();
  const u32 index = m_threadIndexes.GetCount();
  m_threadIndexes.Set(i64(id), AsPointer(index + 1));
  const CMvString base(name ? name : "");
  const u32 count = AsNumber(m_nameCounts.Find(base)) + 1;
  m_nameCounts.Set(base, AsPointer(count));
  CMvString* display = new CMvString();
  display->Format("%s (%u)", base.GetText(), count);
  if (!m_threadNames.SetAt(index, display)) delete display;
}

u32 CMvProfilingManager::GetThreadIndex() {
  CMvMutexLocker hold(m_threadLock);
  const u32 v = AsNumber(m_threadIndexes.Get(i64(CMvThread::GetCurrentThreadId())));
  return v ? v - 1 : 0;
}

const char* CMvProfilingManager::GetThreadName() {
  const u32 index = GetThreadIndex();
  CMvMutexLocker hold(m_threadLock);
  const CMvString* name = m_threadNames.GetAt(index);
  return name ? name->GetText() : "";
}

CMvCodeLocation* CMvProfilingManager::RegisterCodeLocation(u64 a, u64 b, u32 c) {
  CMvMutexLocker hold(m_codeLocationLock);
  CMvCodeLocation* location = new CMvCodeLocation{m_nextCodeLocation++, a, b, c};
  m_codeLocations.AddTail(location);
  return location;
}
