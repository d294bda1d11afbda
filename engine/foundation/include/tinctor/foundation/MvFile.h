// CMvFile: a file that reads without system buffering where buffer, length
// and position are sector-aligned, and writes through; CMvPosixFile: a stdio
// stream holder; CMvFileHandlePool: read handles on one file lent to readers.
#pragma once

#include <cstdio>

#include "tinctor/foundation/MvByteSink.h"
#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvDateTime.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvSparseArray.h"

class CMvFile : public CMvByteSink {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  // Unbuffered reads go in pieces of this size.
  static constexpr u64 kDirectPiece = 0x1000000;

  CMvFile();
  ~CMvFile() override;
  CMvFile(const CMvFile&) = delete;
  CMvFile& operator=(const CMvFile&) = delete;

  // access 1: read and write, else read; disposition 1: create or truncate,
  // else open existing. unbuffered: a read-only file reads unbuffered where
  // it can (falling back to buffered when refused), a read-write one writes
  // through. A read-write open of an existing file is positioned at its end.
  bool Open(const CMvString& path, u32 access = 0, u32 disposition = 0, bool unbuffered = false);
  bool Create(const CMvString& path, bool unbuffered) { return Open(path, 1, 1, unbuffered); }
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  u64 Read(void* buffer, u64 length);
  bool ReadAll(void* buffer, u64 length) { return Read(buffer, length) == length; }
  // One line; "\r" is skipped, "\n" ends it (kept unless dropLineEnd). False
  // only when not even one byte could be read.
  bool ReadLine(CMvString& line, bool dropLineEnd);

  u64 Write(const void* data, u64 length) override;
  // On an unbuffered file an offset that is not sector-aligned changes
  // nothing; an unknown origin returns the position.
  u64 Seek(u64 offset, u32 origin) override;
  u64 Tell() override { return m_position; }
  u64 GetSize() override;
  CMvString GetName() override { return m_path; }

  // Reads the size once per open; writes through the object do not refresh it.
  void UpdateFileInfo();
  // Creation (birth, else change) and modification times of the path; false
  // and both invalid on failure.
  bool UpdateTimes();
  const CMvDateTime& GetCreationTime() const { return m_creationTime; }
  const CMvDateTime& GetModificationTime() const { return m_modificationTime; }

  // Alignment unbuffered access needs; never 0.
  u32 GetSectorSize();
  u32 GetSectorSize() const { return const_cast<CMvFile*>(this)->GetSectorSize(); }
  bool IsUnbuffered() const { return m_unbuffered; }
  const CMvString& GetPath() const { return m_path; }
  u64 AlignToSector(u64 n);
  u64 GetBufferSizeFor(u64 n);
  // Appends zeros up to a multiple of max(sector size, 8192).
  bool PadToBlockSize();
  static u64 RoundUpToMultiple(u64 n, u64 m) { return (n + m - 1) - ((n + m - 1) % m); }

 private:
  bool OpenHandle(bool buffered);
  u64 ReadBuffered(u8* buffer, u64 length);

  bool m_unbuffered = false;
  u64 m_position = 0;
  bool m_seekPending = false;
  CMvString m_path;
  bool m_handleBuffered = true;
  CMvDateTime m_creationTime;  // invalid until UpdateTimes
  CMvDateTime m_modificationTime;
  int m_fd = -1;
  u32 m_access = 0;
  u32 m_disposition = 0;
  bool m_writeThrough = false;
  u64 m_size = 0;
  bool m_sizeKnown = false;
  u32 m_sectorSize = 0;
  bool m_sectorSizeKnown = false;
};

class CMvPosixFile {
 public:
  CMvPosixFile() = default;
  virtual ~CMvPosixFile() { Close(); }
  CMvPosixFile(const CMvPosixFile&) = delete;
  CMvPosixFile& operator=(const CMvPosixFile&) = delete;

  // Closes any open stream, then fopen (UTF-8 path; "t" is dropped).
  bool Open(const CMvString& path, const char* mode);
  // false when fclose reported an error (the stream is gone either way).
  bool Close();
  bool IsOpen() const { return stream != nullptr; }
  std::FILE* GetStream() const { return stream; }

  std::FILE* stream = nullptr;
};

class CMvFileHandlePool {
 public:
  CMvFileHandlePool(const CMvString& path, bool unbuffered);
  ~CMvFileHandlePool();
  CMvFileHandlePool(const CMvFileHandlePool&) = delete;
  CMvFileHandlePool& operator=(const CMvFileHandlePool&) = delete;

  // A read handle not lent to anyone else, opened on first need; null when
  // the file cannot be opened.
  CMvFile* AcquireFile();
  void ReleaseFile(CMvFile* file);
  u32 GetFileCount();

 private:
  CMvMutex m_mutex;
  CMvCompactArray<CMvFile> m_files;
  CMvSparseArray<void> m_inUse;  // slot index -> non-null while lent
  CMvString m_path;
  bool m_unbuffered;
};
