#include "tinctor/foundation/MvPipe.h"

#include <cstdlib>
#include <cstring>

#include "os/os_process.h"

CMvThreadSafeByteFifo::CMvThreadSafeByteFifo()
    : m_buffer(static_cast<u8*>(std::malloc(4096))), m_capacity(m_buffer ? 4096 : 0), m_size(0) {}

CMvThreadSafeByteFifo::~CMvThreadSafeByteFifo() {
  CMvMutexLocker locker(&m_mutex);
  std::free(m_buffer);
  m_buffer = nullptr;
}

bool CMvThreadSafeByteFifo::Append(const u8* bytes, u32 count) {
  if (count == 0) return true;
  if (static_cast<u64>(m_size) + count > m_capacity) {
    u64 grown = static_cast<u64>(m_size) + ((static_cast<u64>(count) + 511) & ~u64{511});
    if (grown > 0xFFFFFFFFu) return false;
    u8* p = static_cast<u8*>(std::realloc(m_buffer, static_cast<size_t>(grown)));
    if (!p) return false;
    m_buffer = p;
    m_capacity = static_cast<u32>(grown);
  }
  std::memcpy(m_buffer + m_size, bytes, count);
  m_size += count;
  m_hasData.store(true);
  return true;
}

bool CMvThreadSafeByteFifo::AppendLocked(const u8* bytes, u32 count) {
  CMvMutexLocker locker(&m_mutex);
  return Append(bytes, count);
}

void CMvThreadSafeByteFifo::Consume(u32 n) {
  if (n == 0) return;
  if (n >= m_size) {
    m_size = 0;
    return;
  }
  std::memmove(m_buffer, m_buffer + n, m_size - n);
  m_size -= n;
}

u8 CMvThreadSafeByteFifo::ReadU8(u32 offset) const { return offset < m_size ? m_buffer[offset] : 0; }

u16 CMvThreadSafeByteFifo::ReadU16(u32 offset) const {
  if (static_cast<u64>(offset) + 2 > m_size) return 0;
  return static_cast<u16>(m_buffer[offset] | (m_buffer[offset + 1] << 8));
}

u32 CMvThreadSafeByteFifo::ReadU32(u32 offset) const {
  if (static_cast<u64>(offset) + 4 > m_size) return 0;
  const u8* p = m_buffer + offset;
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

CMvPipe::CMvPipe(int readFd, int writeFd, bool startNow)
    : CMvThread("Pipe", 0), m_readFd(readFd), m_writeFd(writeFd), m_wakeFd(mvos::CreateWakeFd()) {
  if (startNow && m_readFd >= 0) Start();
}

CMvPipe::~CMvPipe() {
  RequestStop();
  mvos::SignalWakeFd(m_wakeFd);
  Wait(kMvInfinite);
  if (m_readFd > 1) mvos::CloseFd(m_readFd);
  if (m_writeFd > 1) mvos::CloseFd(m_writeFd);
  mvos::CloseFd(m_wakeFd);
}

bool CMvPipe::Write(const u8* bytes, u64 count) {
  if (m_writeFd < 0) return false;
  if (!mvos::WriteFully(m_writeFd, bytes, count)) {
    m_ok.store(false);
    return false;
  }
  return true;
}

CMvThreadSafeByteFifo* CMvPipe::GetFifo() {
  if (m_readFd < 0) return nullptr;
  if (!IsRunning() && m_ok.load()) Start();
  return &m_fifo;
}

CMvPipe* CMvPipe::CreateStdPipe(bool startNow) { return new CMvPipe(0, 1, startNow); }

void CMvPipe::Run() {
  u8 chunk[256];
  while (!IsStopRequested() && !IsRestartRequested() && m_ok.load()) {
    mvos::WaitResult w = mvos::WaitReadable(m_readFd, m_wakeFd);
    if (w == mvos::WaitResult::kWoken) break;
    if (w == mvos::WaitResult::kFailed) {
      m_ok.store(false);
      break;
    }
    std::int64_t n = mvos::ReadSome(m_readFd, chunk, sizeof chunk);
    if (n <= 0) {
      // The end of the data, like a failure: repeating the read would spin.
      m_ok.store(false);
      break;
    }
    m_fifo.AppendLocked(chunk, static_cast<u32>(n));
  }
}
