/*
 * Opens files through Linux calls, finds the alignment that direct I/O needs, and reads at given
 * positions. OpenForRead reports whether the descriptor is direct; for a direct one
 * QueryDirectAlignment gives the sector size, and where it returns false SwitchToBuffered makes
 * the same descriptor usable without alignment. Nothing is remembered between calls, so the caller
 * owns the descriptor until CloseDescriptor.
 */
#include "OsReader.h"

#include "ModuleSeams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace osreader {

namespace {

bool Statx(int fd, unsigned mask, struct statx& out) {
    std::memset(&out, 0, sizeof out);
    return syscall(SYS_statx, fd, "", AT_EMPTY_PATH, mask, &out) == 0;
}

bool ReadSysNumber(const char* path, uint32_t& value) {
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) return false;
    unsigned long v = 0;
    // Zero and values above 1 MiB are refused, so the caller moves on to its next source; value is
    // left untouched then.
    const bool ok = std::fscanf(file, "%lu", &v) == 1 && v > 0 && v <= 0x100000;
    std::fclose(file);
    if (ok) value = static_cast<uint32_t>(v);
    return ok;
}

// Logical block size of the device that holds the file (the parent device's for a partition).
uint32_t DeviceLogicalBlockSize(unsigned major, unsigned minor) {
    char path[128];
    uint32_t size = 0;
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/queue/logical_block_size", major, minor);
    if (ReadSysNumber(path, size)) return size;
    // A partition's directory has no queue of its own, but its parent is the whole disk, which has
    // one.
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/../queue/logical_block_size", major, minor);
    if (ReadSysNumber(path, size)) return size;
    return 512;
}

}  // namespace

int OpenForRead(const char* path, bool& direct) {
    direct = false;
    if (path == nullptr) return -1;
    if (!seam::ForceBuffered()) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_DIRECT);
        if (fd >= 0) {
            direct = true;
            return fd;
        }
        // EINVAL is how open refuses O_DIRECT. Another error, such as ENOENT, would meet a
        // buffered open too, so it ends here with direct still false.
        if (errno != EINVAL) return -1;
    }
    return ::open(path, O_RDONLY | O_CLOEXEC);
}

bool QueryDirectAlignment(int fd, uint32_t& sectorSize) {
    struct statx info;
    if (Statx(fd, STATX_DIOALIGN, info) && (info.stx_mask & STATX_DIOALIGN)) {
        // Both alignments 0 is the kernel's answer that this file takes no direct I/O.
        if (info.stx_dio_offset_align == 0 && info.stx_dio_mem_align == 0) return false;
        // One number has to serve both file offset and memory address, so the larger wins: offset
        // 512 and memory 4 give 512.
        sectorSize = info.stx_dio_offset_align > info.stx_dio_mem_align ? info.stx_dio_offset_align
                                                                        : info.stx_dio_mem_align;
        return true;
    }
    if (Statx(fd, STATX_BASIC_STATS, info)) {
        sectorSize = DeviceLogicalBlockSize(info.stx_dev_major, info.stx_dev_minor);
        return true;
    }
    sectorSize = 512;
    return true;
}

bool SwitchToBuffered(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, flags & ~O_DIRECT) == 0;
}

bool ReadAt(int fd, void* destination, uint64_t count, uint64_t offset, uint64_t& got,
            int& errorCode) {
    got = 0;
    errorCode = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (got < count) {
        // One call asks for at most 1 GiB, so 2.5 GiB takes at least three calls.
        const uint64_t chunk = count - got < 0x40000000u ? count - got : 0x40000000u;
        const ssize_t n = ::pread(fd, out + got, chunk, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            errorCode = errno;
            return false;
        }
        // Still a success: the caller must compare got with count to notice a short read.
        if (n == 0) break;  // end of file
        got += static_cast<uint64_t>(n);
    }
    return true;
}

bool FileSize(int fd, uint64_t& size) {
    struct statx info;
    if (!Statx(fd, STATX_SIZE, info) || !(info.stx_mask & STATX_SIZE)) return false;
    size = info.stx_size;
    return true;
}

void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    // Reset to -1 so that a second call does not close a number the system may have reused.
    fd = -1;
}

}  // namespace osreader
