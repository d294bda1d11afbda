/*
 * Reads and writes files through one descriptor that can be switched between buffered and direct
 * I/O. CMvFile keeps its own position and passes it with each transfer, so Seek only changes a
 * number. A read goes direct only when address, length and position are all aligned, and falls
 * back to buffered otherwise. CMvPosixFile wraps a C stream, and CMvFileHandlePool lends out
 * read-only files on one path so that several users can each have their own position.
 */
#include "tinctor/foundation/MvFile.h"

#include <errno.h>

#include "os/os_error.h"
#include "os/os_fileio.h"

namespace {

// Lock violations (EAGAIN) are retried this often, this far apart.
constexpr u32 kLockRetries = 5;
constexpr u32 kLockRetryMs = 5000;

bool IsAligned(u64 v, u64 a) { return v % a == 0; }

}  // namespace

CMvFile::CMvFile() : m_creationTime(i64{-1}), m_modificationTime(i64{-1}) {
  AddTypeId(ClassTypeId());
}

CMvFile::~CMvFile() { Close(); }

// Closes what was open first. Any access other than 1 means reading and any disposition other than
// 1 means not creating. For a writable file the unbuffered request turns into write-through.
bool CMvFile::Open(const CMvString& path, u32 access, u32 disposition, bool unbuffered) {
  Close();
  m_path = path;
  m_access = access == 1 ? 1 : 0;
  m_disposition = disposition == 1 ? 1 : 0;
  m_unbuffered = false;
  m_writeThrough = false;
  if (unbuffered) {
    if (m_access == 1)
      m_writeThrough = true;  // such a file never reads unbuffered
    else
      m_unbuffered = true;
  }
  // A refused direct open is tried once more as a buffered one, so asking for unbuffered access
  // does not by itself make the open fail.
  if (!OpenHandle(!m_unbuffered) && m_unbuffered) {
    m_unbuffered = false;
    OpenHandle(true);
  }
  if (!IsOpen()) return false;
  if (m_unbuffered) {
    // A file system without direct I/O (alignments of 0) reads buffered.
    mvos::DirectAlignment a = mvos::QueryDirectAlignment(m_fd, nullptr);
    m_sectorSize = a.alignment;
    m_sectorSizeKnown = true;
    if (!a.supported) {
      m_unbuffered = false;
      OpenHandle(true);
    }
  }
  // An existing file opened for writing starts at its end, so the first write appends.
  if (m_access == 1 && m_disposition == 0) Seek(0, 2);
  return IsOpen();
}

// Makes the descriptor match the wanted mode: it opens the file if needed, otherwise it flips the
// mode and keeps the descriptor. Read and Write call it each time they need a particular mode.
bool CMvFile::OpenHandle(bool buffered) {
  if (IsOpen()) {
    if (m_handleBuffered == buffered) return true;
    // One descriptor: the mode is a toggle of O_DIRECT.
    if (!mvos::SetDirect(m_fd, !buffered)) return false;
    m_handleBuffered = buffered;
    return true;
  }
  m_seekPending = m_position != 0;
  m_handleBuffered = buffered;
  CMvString normal(m_path);
  normal.NormalizePath();
  if (normal.IsEmpty()) {
    mvos::SetLastError(ENOENT);
    return false;
  }
  mvos::OpenRequest request;
  request.readWrite = m_access == 1;
  request.create = m_disposition == 1;
  request.direct = !buffered;
  request.writeThrough = m_writeThrough;
  m_fd = mvos::OpenFile(normal.GetText(), request);
  return m_fd >= 0;
}

void CMvFile::Close() {
  if (m_fd >= 0) mvos::CloseFile(m_fd);
  m_fd = -1;
  m_position = 0;
  m_seekPending = false;
  m_sizeKnown = false;
  m_size = 0;
  m_sectorSizeKnown = false;
  m_sectorSize = 0;
}

u64 CMvFile::Read(void* buffer, u64 length) {
  if (length == 0 || !IsOpen()) return 0;
  u8* out = static_cast<u8*>(buffer);
  bool direct = false;
  if (m_unbuffered) {
    u64 sector = GetSectorSize();
    // Direct I/O needs all three aligned. With a sector of 4096, reading 4096 bytes at position 0
    // into an aligned buffer goes direct; after a read of 100 bytes the position is 100 and
    // further reads are buffered until it is aligned again.
    direct = IsAligned(reinterpret_cast<uintptr_t>(out), sector) && IsAligned(length, sector) &&
             IsAligned(m_position, sector);
  }
  // A refused switch to direct reads reads buffered.
  if (direct && !OpenHandle(false)) direct = false;
  if (!direct) {
    if (!OpenHandle(true)) return 0;
    return ReadBuffered(out, length);
  }
  m_seekPending = false;
  u64 total = 0;
  while (total < length) {
    u64 piece = length - total < kDirectPiece ? length - total : kDirectPiece;
    std::int64_t n = mvos::ReadAt(m_fd, out + total, piece, m_position + total, true);
    if (n < 0) {
      // Only a refusal before any byte has arrived may restart the request as a buffered read.
      // After that, an error ends the loop and the bytes already read are returned.
      if (mvos::LastError() == EINVAL && total == 0) {
        // The file system refuses direct reads after all: buffered for good.
        m_unbuffered = false;
        if (!OpenHandle(true)) return 0;
        return ReadBuffered(out, length);
      }
      break;
    }
    total += static_cast<u64>(n);
    // A short piece means the end of the file was reached.
    if (static_cast<u64>(n) < piece) break;
  }
  m_position += total;
  return total;
}

// An error and the end of the file both return 0, and the position moves only by the bytes that
// arrived.
u64 CMvFile::ReadBuffered(u8* buffer, u64 length) {
  m_seekPending = false;
  std::int64_t n = mvos::ReadAt(m_fd, buffer, length, m_position, false);
  if (n <= 0) return 0;
  m_position += static_cast<u64>(n);
  return static_cast<u64>(n);
}

// Reads byte by byte and drops each carriage return, wherever it stands. The final line counts
// even without a line feed; false means that nothing was left to read.
bool CMvFile::ReadLine(CMvString& line, bool dropLineEnd) {
  line.Empty();
  bool any = false;
  for (;;) {
    u8 c;
    if (Read(&c, 1) != 1) return any;
    any = true;
    if (c == '\r') continue;
    if (c == '\n') {
      if (!dropLineEnd) line.AppendChar('\n');
      return true;
    }
    line.AppendChar(static_cast<char>(c));
  }
}

u64 CMvFile::Write(const void* data, u64 length) {
  if (!IsOpen() || length == 0) return 0;
  // Lengths and positions of writes are arbitrary, which a direct descriptor would not accept.
  if (!m_handleBuffered && !OpenHandle(true)) return 0;
  m_seekPending = false;
  const u8* in = static_cast<const u8*>(data);
  u64 done = mvos::WriteAt(m_fd, in, length, m_position);
  // Each retry continues after the bytes already written. With 5 retries of 5000 ms a locked
  // region can hold the caller for 25 seconds.
  for (u32 retry = 0; done < length && mvos::LastError() == EAGAIN && retry < kLockRetries;
       ++retry) {
    mvos::SleepMilliseconds(kLockRetryMs);
    u64 more = mvos::WriteAt(m_fd, in + done, length - done, m_position + done);
    done += more;
    if (more > 0 && done == length) break;
  }
  m_position += done;
  return done;
}

// An unaligned offset on an unbuffered file, or an unknown origin, leaves the position alone, so
// callers can compare the result. The offset is unsigned, but a backward step works through
// wraparound: from 100, u64(-10) leads to 90. The target is not checked against the size.
u64 CMvFile::Seek(u64 offset, u32 origin) {
  if (m_unbuffered && !IsAligned(offset, GetSectorSize())) return m_position;
  u64 target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = m_position + offset; break;
    case 2: target = GetSize() + offset; break;
    default: return m_position;
  }
  if (target != m_position) {
    m_position = target;
    m_seekPending = true;
  }
  return m_position;
}

u64 CMvFile::GetSize() {
  UpdateFileInfo();
  return m_size;
}

void CMvFile::UpdateFileInfo() {
  // A successful answer is kept until Close; a failed query is repeated at the next call.
  if (m_sizeKnown || !IsOpen()) return;
  u64 size;
  if (mvos::FileSize(m_fd, size)) {
    m_size = size;
    m_sizeKnown = true;
  }
}

bool CMvFile::UpdateTimes() {
  m_creationTime.SetInvalid();
  m_modificationTime.SetInvalid();
  CMvString normal(m_path);
  normal.NormalizePath();
  std::int64_t created, modified;
  if (normal.IsEmpty() || !mvos::FileTimes(normal.GetText(), created, modified)) return false;
  timespec c{static_cast<time_t>(created), 0};
  timespec m{static_cast<time_t>(modified), 0};
  m_creationTime = CMvDateTime::FromFileTime(c);
  m_modificationTime = CMvDateTime::FromFileTime(m);
  // The times are valid together or not at all.
  if (!m_creationTime.IsValid() || !m_modificationTime.IsValid()) {
    m_creationTime.SetInvalid();
    m_modificationTime.SetInvalid();
  }
  return m_creationTime.IsValid() && m_modificationTime.IsValid();
}

u32 CMvFile::GetSectorSize() {
  if (!m_sectorSizeKnown) {
    CMvString normal(m_path);
    normal.NormalizePath();
    m_sectorSize = mvos::QueryDirectAlignment(m_fd, normal.GetText()).alignment;
    // Without a reported alignment 512 is used, as callers take remainders by this number and zero
    // would break them.
    if (m_sectorSize == 0) m_sectorSize = 512;
    m_sectorSizeKnown = true;
  }
  return m_sectorSize;
}

u64 CMvFile::AlignToSector(u64 n) { return m_unbuffered ? RoundUpToMultiple(n, GetSectorSize()) : n; }

// Two spare sectors leave room to move the start of the data up to a sector boundary.
u64 CMvFile::GetBufferSizeFor(u64 n) { return m_unbuffered ? n + 2ull * GetSectorSize() : n; }

bool CMvFile::PadToBlockSize() {
  u64 unit = GetSectorSize();
  if (unit < 8192) unit = 8192;
  u64 size = Seek(0, 2);
  // For a size of 10000 and a unit of 8192 this is 8192 - 1808 = 6384, giving 16384. The outer
  // remainder turns a full unit into 0 when the size already fits.
  u64 missing = (unit - size % unit) % unit;
  if (missing == 0) return true;
  static const u8 zeros[8192] = {};
  while (missing > 0) {
    u64 n = missing < sizeof zeros ? missing : sizeof zeros;
    if (Write(zeros, n) != n) return false;
    missing -= n;
  }
  return true;
}

bool CMvPosixFile::Open(const CMvString& path, const char* mode) {
  Close();
  stream = mvos::OpenStream(path.GetText(), mode ? mode : "rb");
  return stream != nullptr;
}

bool CMvPosixFile::Close() {
  if (!stream) return true;
  bool ok = mvos::CloseStream(stream);
  // Cleared even when closing failed, so that the stream is not closed a second time.
  stream = nullptr;
  return ok;
}

CMvFileHandlePool::CMvFileHandlePool(const CMvString& path, bool unbuffered)
    : m_path(path), m_unbuffered(unbuffered) {}

// Deletes lent files as well, so the pool has to outlive those who borrowed from it.
CMvFileHandlePool::~CMvFileHandlePool() {
  for (u32 i = 0; i < m_files.GetCount(); ++i) delete m_files.GetAt(i);
}

// The same index stands for a file in m_files and for its mark in m_inUse. The lowest unmarked
// index is taken, and a file is opened only if none is stored there. A reused file keeps the
// position its last borrower left. A failed open leaves the index unmarked for the next call.
CMvFile* CMvFileHandlePool::AcquireFile() {
  CMvMutexLocker locker(&m_mutex);
  u32 index = 0;
  while (m_inUse.Get(index) != nullptr) ++index;
  CMvFile* file = m_files.GetAt(index);
  if (!file) {
    file = new CMvFile;
    if (!file->Open(m_path, 0, 0, m_unbuffered)) {
      delete file;
      return nullptr;
    }
    bool stored = index < m_files.GetCount() ? m_files.SetAt(index, file)
                                             : m_files.Add(file) != kMvNotFound;
    if (!stored) {
      delete file;
      return nullptr;
    }
  }
  // Only the address counts: any non-null pointer marks the index as taken.
  static char lent;
  m_inUse.Set(index, &lent);
  return file;
}

void CMvFileHandlePool::ReleaseFile(CMvFile* file) {
  if (!file) return;
  CMvMutexLocker locker(&m_mutex);
  u32 index = m_files.IndexOf(file);
  // The file stays open for the next borrower; a file that is not from this pool is ignored.
  if (index != kMvNotFound) m_inUse.Set(index, nullptr);
}

u32 CMvFileHandlePool::GetFileCount() {
  CMvMutexLocker locker(&m_mutex);
  return m_files.GetCount();
}
