// CMvProfilingManager: collects timing records in 64 KiB blocks and writes
// them on its own thread ("Profiler") to <base path>.intervals.
#pragma once

#include <atomic>

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvSparseArray.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvThread.h"

class CMvFile;

struct CMvCodeLocation {
  u32 number;
  u64 a;
  u64 b;
  u32 c;
};

class CMvProfilingManager : public CMvThread {
 public:
  static constexpr u32 kBlockSize = 65536;
  static constexpr u32 kHighWater = 10u * 1024 * 1024;
  static constexpr u32 kHeadSize = 28;
  static constexpr u32 kEntrySize = 12;

  struct SDataBlock {
    u8* buffer;
    u32 used;
  };

  static CMvProfilingManager& GetInstance();

  CMvProfilingManager();
  // Stops the writer, writes every queued block, closes the file.
  ~CMvProfilingManager() override;

  bool IsAvailable() const { return m_available.load(); }
  // record: a 28-byte head whose byte 1 is n, then n 12-byte entries.
  void AddRecord(const u8* record, bool beep);
  void RegisterThread(const char* name);
  u32 GetThreadIndex();
  // "" for a thread without a name.
  const char* GetThreadName();
  CMvCodeLocation* RegisterCodeLocation(u64 a, u64 b, u32 c);
  void Stop();

  // Before the first block is written.
  void SetBasePath(const CMvString& path);
  // Records dropped because the queue was full while no writer ran.
  u32 GetDroppedRecords() const { return m_dropped.load(); }
  u32 GetPending() const { return m_pending.load(); }
  // Whether a record asked for the beep at exit.
  bool GetBeepAtExit() const { return m_beepAtExit.load(); }

 protected:
  void Run() override;

 private:
  bool WriteFirstBlock();  // false when the queue is empty

  CMvString m_basePath;
  CMvList<CMvCodeLocation> m_codeLocations;
  CMvMutex* m_codeLocationLock;
  CMvSparseArray<void> m_threadIndexes;  // thread id -> index + 1
  CMvCompactArray<CMvString> m_threadNames;
  CMvIndex<void, 1> m_nameCounts;
  CMvMutex* m_threadLock;
  CMvMutex* m_blockLock;
  CMvList<SDataBlock> m_blocks;
  std::atomic<u32> m_pending;
  CMvFile* m_output;
  std::atomic<bool> m_beepAtExit;  // set by any recorder
  std::atomic<bool> m_available;
  std::atomic<u32> m_dropped;
  u32 m_nextCodeLocation;
};
