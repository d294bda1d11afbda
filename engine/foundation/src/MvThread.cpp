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
  // A thread left running would touch freed memory: after the grace period
  // wait without limit.
  if (!Wait(500)) Wait(0xFFFFFFFFu);
  std::lock_guard<std::mutex> lock(m_stateMutex);
  JoinIfDone();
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
  std::unique_lock<std::mutex> lock(m_stateMutex);
  if (m_running.load()) return true;
  JoinIfDone();  // the previous run ended; join it before starting anew
  m_running = true;
  m_stopRequested = false;
  // Cleared here rather than at the top of each run, so that a Restart made
  // between Start and the first run is not lost.
  m_restartRequested = false;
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
  return true;
}

void CMvThread::ThreadMain(void* p) {
  auto* self = static_cast<CMvThread*>(p);
  if (self->m_name) mvos::NameCurrentThread(self->m_name);
  // Bound before the first run, so no run ever sees the unbound thread.
  if (self->m_cpu != 0) mvos::BindCurrentThreadToProcessor((self->m_cpu - 1) % 32);
  {
    std::lock_guard<std::mutex> lock(self->m_stateMutex);
    self->m_threadId = mvos::CurrentThreadId();
    self->m_started = true;
  }
  self->m_stateChanged.notify_all();
  for (;;) {
    self->Run();
    std::lock_guard<std::mutex> lock(self->m_stateMutex);
    self->m_stopRequested = false;
    // Decided under the lock that Restart takes, so a restart is either seen
    // here or finds the thread no longer running and starts it.
    if (self->m_restartRequested.exchange(false)) continue;
    self->m_running = false;
    self->m_done = true;
    self->m_stateChanged.notify_all();
    return;
  }
}

bool CMvThread::Wait(u32 timeoutMs) {
  if (IsCurrentThread()) return true;
  std::unique_lock<std::mutex> lock(m_stateMutex);
  auto done = [this] { return m_done || !m_running.load(); };
  if (timeoutMs == 0xFFFFFFFFu) {
    m_stateChanged.wait(lock, done);
  } else {
    m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  }
  if (!done()) return false;
  // A run that ended is joined by the first Wait that sees it.
  JoinIfDone();
  return true;
}

void CMvThread::RequestStop() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_stopRequested = true;
  m_restartRequested = false;
}

void CMvThread::Restart() {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_restartRequested = true;
    if (m_running.load()) return;
  }
  Start();
}
