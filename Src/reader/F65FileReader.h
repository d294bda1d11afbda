// Unbuffered reader of one open clip file: every element read is aligned to the
// file system's sector size. One reader per reading thread.
#pragma once

#include <cstdint>

#include "F65EssenceBuffer.h"

class F65FileReader {
public:
    F65FileReader();
    // Closes a descriptor the owner left open and frees the path copy.
    ~F65FileReader();
    F65FileReader(const F65FileReader&) = delete;
    F65FileReader& operator=(const F65FileReader&) = delete;

    // mode 0: synchronous reads, the only mode built (1 is refused).
    bool Open(const char* path, uint8_t mode);
    // True when direct reads are in use and their sector size is known.
    bool QuerySectorSize();
    // Reads size bytes at offset into buffer; the buffer's view starts at offset.
    bool Read(F65EssenceBuffer& buffer, uint64_t offset, uint32_t size, void* overlapped = nullptr);
    // Safe to call more than once.
    void Close();

    // Operations kept for completeness; nothing in the module calls them.
    uint64_t ReadSequential(void* destination, uint32_t elementSize, uint32_t count);
    bool Seek(int64_t distance, int origin);
    uint64_t Tell() const;
    bool IsHandleValid() const;

    uint32_t SectorSize() const { return sectorSize_; }
    bool IsDirect() const { return direct_; }
    const char* Path() const { return path_; }

private:
    int handle_ = -1;
    char* path_ = nullptr;
    uint32_t sectorSize_ = 1;
    uint8_t overlapped_ = 0;
    bool direct_ = false;
};
