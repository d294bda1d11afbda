// CMvThread: base of the engine's worker threads; the main-thread record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tinctor/foundation/MvTypes.h"

namespace mvos {
struct Thread;
}

class CMvThread {
 public:
  // cpu: 1-based processor to bind to, 0 for none; name is kept as a pointer.
  explicit CMvThread(const char* name = nullptr, u32 cpu = 0);
  // Asks the run to stop and waits for it (without limit after 500 ms, since
  // the thread must not outlive the object). Derived classes stop and wait in
  // their own destructors, before their members go.
  virtual ~CMvThread();
  CMvThread(const CMvThread&) = delete;
  CMvThread& operator=(const CMvThread&) = delete;

  // True when the thread runs (already or newly started).
  bool Start();
  // True when the thread has ended (or is not running, or when called from
  // the thread itself); false on time-out.
  bool Wait(u32 timeoutMs);
  // Clears a pending restart.
  void RequestStop();
  // Running: Run is called once more after the current call returns (also
  // when asked before the first call began). Idle: starts the thread.
  void Restart();
  bool IsRunning() const { return m_running.load(); }
  bool IsCurrentThread() const;
  u32 GetThreadId() const { return m_threadId.load(); }
  const char* GetName() const { return m_name; }
  static u32 GetCurrentThreadId();

 protected:
  // The body: loops until IsStopRequested() or IsRestartRequested().
  virtual void Run() = 0;
  bool IsStopRequested() const { return m_stopRequested.load(); }
  bool IsRestartRequested() const { return m_restartRequested.load(); }

 private:
  static void ThreadMain(void* self);
  void JoinIfDone();

  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_restartRequested{false};
  mvos::Thread* m_handle = nullptr;
  std::atomic<bool> m_running{false};
  u32 m_cpu;
  const char* m_name;
  std::atomic<u32> m_threadId{0xFFFFFFFFu};

  std::mutex m_stateMutex;  // guards m_handle, m_done, m_started and the end-or-rerun decision
  std::condition_variable m_stateChanged;
  bool m_done = false;
  bool m_started = false;
};

// Records the calling thread when none is recorded yet.
void SetMainThread();
bool IsMainThread();
