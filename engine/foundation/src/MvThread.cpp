#include "tinctor/foundation/MvThread.h"

#include <chrono>

#include "../os/os_sync.h"

namespace {
std::atomic<u64> g_mainThread{~u64{0}};
}

void SetMainThread() {
  u64 none = ~u64{0};
  g_mainThread.compare_exchange_strong(none, mvos::CurrentThreadId());
}

bool IsMainThread() { return g_mainThread.load() == mvos::CurrentThreadId(); }

CMvThread::CMvThread(const char* name, u32 cpu) : m_cpu(cpu), m_name(name) {}

CMvThread::~CMvThread() {
  RequestStop();
  if (!Wait(500)) Wait(0xFFFFFFFFu);
  std::lock_guard<std::mutex> lock(m_stateMutex);
  if (m_handle) {
    mvos::JoinThread(m_handle);
    m_handle = nullptr;
  }
}

u32 CMvThread::GetCurrentThreadId() { return mvos::CurrentThreadId(); }

bool CMvThread::IsCurrentThread() const { return m_threadId.load() == mvos::CurrentThreadId(); }

void CMvThread::JoinIfDone() {
  // Caller holds m_stateMutex.
  if (m_handle && m_done) {
    mvos::JoinThread(m_handle);
    m_handle = nullptr;
  }
}

bool CMvThread::Start() {
  if (m_running.load()) return true;
  std::unique_lock<std::mutex> lock(m_stateMutex);
  JoinIfDone();  // the previous run ended; join it before starting anew
  m_running = true;
  m_stopRequested = false;
  m_done = false;
  m_started = false;
  m_handle = mvos::StartThread(&CMvThread::ThreadMain, this);
  if (!m_handle) {
    m_running = false;
    m_done = true;
    return false;
  }
  // The id is the new thread's own; wait until it has published it.
  m_stateChanged.wait(lock, [this] { return m_started; });
  if (m_cpu != 0) mvos::BindThreadToProcessor(m_handle, (m_cpu - 1) % 32);
  return true;
}

void CMvThread::ThreadMain(void* p) {
  auto* self = static_cast<CMvThread*>(p);
  if (self->m_name) mvos::NameCurrentThread(self->m_name);
  {
    std::lock_guard<std::mutex> lock(self->m_stateMutex);
    self->m_threadId = mvos::CurrentThreadId();
    self->m_started = true;
  }
  self->m_stateChanged.notify_all();
  do {
    self->m_restartRequested = false;
    self->Run();
    self->m_stopRequested = false;
  } while (self->m_restartRequested.load());
  std::lock_guard<std::mutex> lock(self->m_stateMutex);
  self->m_running = false;
  self->m_done = true;
  self->m_stateChanged.notify_all();
}

bool CMvThread::Wait(u32 timeoutMs) {
  if (!m_running.load() || IsCurrentThread()) {
    // A run that ended on its own is joined by the first Wait that sees it.
    if (!IsCurrentThread()) {
      std::lock_guard<std::mutex> lock(m_stateMutex);
      JoinIfDone();
    }
    return true;
  }
  std::unique_lock<std::mutex> lock(m_stateMutex);
  auto done = [this] { return m_done; };
  if (timeoutMs == 0xFFFFFFFFu) {
    m_stateChanged.wait(lock, done);
  } else {
    m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  }
  if (m_done) {
    JoinIfDone();
    return true;
  }
  return !m_running.load();
}

void CMvThread::RequestStop() {
  m_stopRequested = true;
  m_restartRequested = false;
}

void CMvThread::Restart() {
  m_restartRequested = true;
  if (!m_running.load()) Start();
}
