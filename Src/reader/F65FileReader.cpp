/*
 * Reads byte ranges of one file through a descriptor, using direct I/O where it is available and
 * buffered reads otherwise. Open sets the descriptor, the path copy and the direct flag and then
 * asks for the sector size, on which Read depends to widen a request to whole sectors. When a
 * direct read is refused with EINVAL, the reader stays buffered until the next Open.
 * ReadSequential, Seek and Tell work on the descriptor's own file position instead of an explicit
 * offset.
 */
#include "F65FileReader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "ModuleSeams.h"
#include "OsReader.h"
#include "ReaderUtil.h"
#include "ReaderMemory.h"

F65FileReader::F65FileReader() = default;

F65FileReader::~F65FileReader() {
    // An owner that never closed (imCloseFile without imQuietFile) must not leak the descriptor.
    Close();
    HostSuites::Free(path_);
    path_ = nullptr;
}

bool F65FileReader::Open(const char* path, uint8_t mode) {
    overlapped_ = mode;
    if (mode == 1) return false;  // overlapped reads are not built
    // From here on the earlier file is closed even if the new one fails to open; its path copy
    // stays until a new copy replaces it.
    Close();
    bool direct = false;
    const int fd = osreader::OpenForRead(path, direct);
    if (fd < 0) return false;
    char* copy = nullptr;
    if (!CopyStringToHostMemory(path, copy)) {
        // The object does not own the new descriptor yet, so this failure path has to close it or
        // it would leak.
        int doomed = fd;
        osreader::CloseDescriptor(doomed);
        return false;
    }
    // The old path is freed only after the copy succeeded, so the argument may even be this
    // reader's own Path().
    HostSuites::Free(path_);
    path_ = copy;
    handle_ = fd;
    direct_ = direct;
    QuerySectorSize();
    return true;
}

bool F65FileReader::QuerySectorSize() {
    // A sector size of 1 turns the rounding in Read into a no-op, which suits a buffered
    // descriptor.
    sectorSize_ = 1;
    bool known = false;
    if (handle_ >= 0 && direct_) {
        uint32_t size = 1;
        if (osreader::QueryDirectAlignment(handle_, size)) {
            sectorSize_ = size;
            known = true;
        } else if (osreader::SwitchToBuffered(handle_)) {
            direct_ = false;
        }
    }
    // A nonzero forced size overrides the result above, for buffered descriptors too, while the
    // return value still reports the query alone.
    if (const uint32_t forced = osreader::seam::ForcedSectorSize(); forced != 0) sectorSize_ = forced;
    return known;
}

bool F65FileReader::Read(F65EssenceBuffer& buffer, uint64_t offset, uint32_t size, void* overlapped) {
    if (handle_ < 0 || overlapped != nullptr) return false;
    const uint64_t s = sectorSize_;
    // Example with sector size 512, offset 1000 and size 100: lead is 488, start is 512 and count
    // is 1024, so the bytes 512 to 1535 are read to cover 1000 to 1099.
    const uint64_t lead = offset % s;
    const uint64_t start = offset - lead;
    const uint64_t count = (static_cast<uint64_t>(size) + lead + s - 1) / s * s;
    // Sizes come from the clip: refuse what cannot be held rather than wrap.
    if (count > UINT32_MAX) return false;
    // A range past the end of the file cannot be read in full; refuse it before allocating.
    uint64_t fileSize = 0;
    if (osreader::FileSize(handle_, fileSize) && (offset > fileSize || size > fileSize - offset))
        return false;

    buffer.SetAlignment(sectorSize_);
    if (!buffer.Reserve(static_cast<uint32_t>(count))) return false;
    // The address is taken before the prefix is skipped, because the read must fill the buffer
    // from the aligned start and not from the requested offset.
    uint8_t* area = buffer.RawData();
    buffer.SkipPrefix(static_cast<uint32_t>(lead));

    uint64_t got = 0;
    int error = 0;
    bool ok = osreader::ReadAt(handle_, area, count, start, got, error);
    if (!ok && error == EINVAL && direct_) {
        // The file system refuses this direct read: read buffered from now on.
        if (!osreader::SwitchToBuffered(handle_)) return false;
        direct_ = false;
        sectorSize_ = 1;
        // The same widened range is read again, since the buffer and its skipped prefix are
        // already laid out for it.
        ok = osreader::ReadAt(handle_, area, count, start, got, error);
    }
    if (!ok) return false;
    // A short read still counts if it reaches the end of the request. In the example above a file
    // of 1200 bytes yields 688 bytes, and 512 + 688 covers 1100.
    return start + got >= offset + size;
}

void F65FileReader::Close() { osreader::CloseDescriptor(handle_); }

uint64_t F65FileReader::ReadSequential(void* destination, uint32_t elementSize, uint32_t count) {
    if (handle_ < 0 || overlapped_ == 1) return 0;
    const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
    uint64_t got = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (got < bytes) {
        const ssize_t n = ::read(handle_, out + got, bytes - got);
        // An interrupted call is simply repeated. End of file or another error ends the loop, so
        // the result can be less than the bytes asked for.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL && direct_ && osreader::SwitchToBuffered(handle_)) {
            direct_ = false;
            sectorSize_ = 1;
            continue;
        }
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    return got;
}

bool F65FileReader::Seek(int64_t distance, int origin) {
    // The origin indexes the table below: 0 is the start of the file, 1 the current position and 2
    // the end.
    if (handle_ < 0 || origin < 0 || origin > 2) return false;
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(handle_, static_cast<off_t>(distance), kWhence[origin]) >= 0;
}

uint64_t F65FileReader::Tell() const {
    // UINT64_MAX is the failure value, as 0 is a valid position.
    if (handle_ < 0) return UINT64_MAX;
    const off_t position = ::lseek(handle_, 0, SEEK_CUR);
    return position < 0 ? UINT64_MAX : static_cast<uint64_t>(position);
}

bool F65FileReader::IsHandleValid() const {
    uint64_t size = 0;
    return handle_ >= 0 && osreader::FileSize(handle_, size);
}
