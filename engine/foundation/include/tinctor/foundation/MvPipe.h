// CMvThreadSafeByteFifo: a growable byte queue with the mutex its users
// take; CMvPipe: a reader thread that queues everything arriving on a
// descriptor, and writes to another on request.
#pragma once

#include <atomic>

#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvThread.h"
#include "tinctor/foundation/MvTypes.h"

class CMvThreadSafeByteFifo {
 public:
  CMvThreadSafeByteFifo();
  virtual ~CMvThreadSafeByteFifo();
  CMvThreadSafeByteFifo(const CMvThreadSafeByteFifo&) = delete;
  CMvThreadSafeByteFifo& operator=(const CMvThreadSafeByteFifo&) = delete;

  // The caller holds the mutex. Grows to size + count rounded up by 512 for
  // the count part; a queue that cannot grow drops the bytes (false).
  bool Append(const u8* bytes, u32 count);
  // Takes the mutex around Append.
  bool AppendLocked(const u8* bytes, u32 count);
  // Removes min(n, size) bytes from the front.
  void Consume(u32 n);
  u8 ReadU8(u32 offset) const;
  // Little-endian; 0 unless the whole value lies below size.
  u16 ReadU16(u32 offset) const;
  u32 ReadU32(u32 offset) const;
  u8 ReadU8At(u32 offset) const { return ReadU8(offset); }
  u16 ReadU16At(u32 offset) const { return ReadU16(offset); }
  u32 ReadU32At(u32 offset) const { return ReadU32(offset); }

  CMvMutex& GetMutex() { return m_mutex; }
  // Set by every append, never cleared by the queue.
  bool HasData() const { return m_hasData.load(); }
  const u8* GetData() const { return m_buffer; }
  u32 GetSize() const { return m_size; }
  u32 GetCapacity() const { return m_capacity; }

 private:
  std::atomic<bool> m_hasData{false};
  CMvMutex m_mutex;
  u8* m_buffer;
  u32 m_capacity;
  u32 m_size;
};

class CMvPipe : private CMvThread {
 public:
  // Descriptors may be -1 (none). The reader starts now when asked and there
  // is a read descriptor.
  CMvPipe(int readFd, int writeFd, bool startNow);
  // Wakes the reader, waits for it, then closes the descriptors (never 0 or 1)
  // and frees the queue.
  ~CMvPipe() override;

  // One write of every byte; false without a write descriptor or when the
  // write fails (which also clears IsOk).
  bool Write(const u8* bytes, u64 count);
  // Null without a read descriptor; otherwise starts the reader when it is
  // not running.
  CMvThreadSafeByteFifo* GetFifo();
  // True until a read or a write failed; the end of the data counts as a
  // failed read.
  bool IsOk() const { return m_ok.load(); }
  // Waits for the reader to end (the end of the data, a failure or a stop).
  bool WaitForReader(u32 timeoutMs = kMvInfinite) { return Wait(timeoutMs); }
  bool IsReading() const { return IsRunning(); }

  // Over the process's standard input and output.
  static CMvPipe* CreateStdPipe(bool startNow);

 private:
  void Run() override;

  int m_readFd;
  int m_writeFd;
  std::atomic<bool> m_ok{true};
  CMvThreadSafeByteFifo m_fifo;
  int m_wakeFd;
};
