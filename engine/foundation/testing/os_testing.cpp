// The os layer's seams for test programs: each consults what a test set
// through os_testing.h or os_atomic_testing.h, and otherwise answers as the
// shipped os_seams.cpp does.
#include <atomic>

#include "os/os_atomic_testing.h"
#include "os/os_seams.h"
#include "os/os_testing.h"

namespace mvos {

namespace {

std::atomic<FileSizeHook> g_sizeHook{nullptr};
std::atomic<bool> g_refuseDirect{false};
std::atomic<std::uint32_t> g_sectorSize{0};
std::atomic<DirectReadObserver> g_directObserver{nullptr};
std::atomic<int> g_writeError{0};
std::atomic<std::uint32_t> g_writeErrorCount{0};
std::atomic<int> g_syncError{0};
std::atomic<std::uint32_t> g_syncErrorCount{0};
std::atomic<SleepHook> g_sleepHook{nullptr};
std::atomic<WorkingSetHook> g_workingSetHook{nullptr};
std::atomic<VerifyReadHook> g_verifyHook{nullptr};
std::atomic<CounterHook> g_counterHook{nullptr};

// Takes one of count pending failures, when any is left.
bool TakeOne(std::atomic<std::uint32_t>& count, const std::atomic<int>& value, int& error) {
  std::uint32_t n = count.load();
  while (n > 0) {
    if (count.compare_exchange_weak(n, n - 1)) {
      error = value.load();
      return true;
    }
  }
  return false;
}

}  // namespace

void SetFileSizeHookForTesting(FileSizeHook hook) { g_sizeHook.store(hook); }
void SetRefuseDirectIoForTesting(bool refuse) { g_refuseDirect.store(refuse); }
void SetSectorSizeForTesting(std::uint32_t bytes) { g_sectorSize.store(bytes); }
void SetDirectReadObserverForTesting(DirectReadObserver observer) { g_directObserver.store(observer); }
void InjectWriteErrorForTesting(int error, std::uint32_t count) {
  g_writeError.store(error);
  g_writeErrorCount.store(count);
}
void SetSleepHookForTesting(SleepHook hook) { g_sleepHook.store(hook); }
void SetWorkingSetHookForTesting(WorkingSetHook hook) { g_workingSetHook.store(hook); }
void SetVerifyReadHookForTesting(VerifyReadHook hook) { g_verifyHook.store(hook); }
void SetMonotonicCounterHookForTesting(CounterHook hook) { g_counterHook.store(hook); }
void InjectSyncFailureForTesting(int errorNumber, std::uint32_t count) {
  g_syncError.store(errorNumber);
  g_syncErrorCount.store(errorNumber ? count : 0);
}

namespace seam {

bool RefuseDirectIo() { return g_refuseDirect.load(); }
std::uint32_t ForcedSectorSize() { return g_sectorSize.load(); }
void DirectRead(std::uint64_t offset, std::uint64_t length) {
  if (DirectReadObserver observer = g_directObserver.load()) observer(offset, length);
}
bool TakeWriteError(int& error) { return TakeOne(g_writeErrorCount, g_writeError, error); }
bool TakeSyncError(int& error) { return TakeOne(g_syncErrorCount, g_syncError, error); }
bool Sleep(std::uint32_t ms) {
  SleepHook hook = g_sleepHook.load();
  if (hook) hook(ms);
  return hook != nullptr;
}
bool FileSize(int fd, std::uint64_t& size, bool& ok) {
  FileSizeHook hook = g_sizeHook.load();
  if (hook) ok = hook(fd, size);
  return hook != nullptr;
}
bool WorkingSet(std::uint64_t& bytes) {
  WorkingSetHook hook = g_workingSetHook.load();
  if (hook) bytes = hook();
  return hook != nullptr;
}
bool MonotonicCounter(std::uint64_t& ticks) {
  CounterHook hook = g_counterHook.load(std::memory_order_relaxed);
  if (hook) ticks = hook();
  return hook != nullptr;
}
void BeforeVerifyRead(const char* target) {
  if (VerifyReadHook hook = g_verifyHook.load()) hook(target);
}

}  // namespace seam

}  // namespace mvos
