/*
 * Manages one reference-counted block and describes the visible bytes by offsets into it: pad_
 * reaches the aligned start, lead_ hides a prefix, and header_ covers a KLV key and length.
 * Reserve opens a fresh view for the caller to fill, and SkipPrefix must come before narrowing.
 * The first Data or Size call that finds a complete KLV element moves the view to its value, while
 * the raw accessors still reach the header.
 */
#include "F65EssenceBuffer.h"

#include <cstring>

#include "ReaderMemory.h"

// The caller must make sure that the entire length field is readable. The bytes 83 00 17 76 give
// consumed = 4 and a length of 6006.
uint64_t DecodeBerLength(const uint8_t* bytes, uint16_t& consumed) {
    const uint8_t first = bytes[0];
    if (first < 0x80) {
        consumed = 1;
        return first;
    }
    consumed = static_cast<uint16_t>((first & 0x0F) + 1);
    // consumed is already set here, so a zero result still reports a field size, which may exceed
    // 9.
    if (consumed > 9 || (first & 0x0F) == 0) return 0;
    uint64_t length = 0;
    for (uint16_t i = 1; i < consumed; ++i) length = (length << 8) | bytes[i];
    return length;
}

F65EssenceBuffer::F65EssenceBuffer(uint32_t alignment) : alignment_(alignment ? alignment : 1) {}

// The contents are replaced, but alignment_ stays this buffer's own.
F65EssenceBuffer& F65EssenceBuffer::operator=(const F65EssenceBuffer& other) {
    if (this == &other) return *this;
    Reset();
    AssignFrom(other);
    return *this;
}

void F65EssenceBuffer::AssignFrom(const F65EssenceBuffer& source) {
    if (this == &source) return;
    if (alignment_ % source.alignment_ == 0) {
        storage_ = source.storage_;
        pad_ = source.pad_;
        lead_ = source.lead_;
        header_ = source.header_;
        capacity_ = source.capacity_;
        length_ = source.length_;
        return;
    }
    const uint32_t n = source.length_;
    if (!Reserve(n)) {
        Reset();
        return;
    }
    // Only the source's visible bytes are copied; Reserve has zeroed lead_ and header_, so they
    // start at the aligned area.
    if (n != 0) std::memcpy(Aligned(), source.Aligned() + source.lead_ + source.header_, n);
}

void F65EssenceBuffer::Reset() {
    storage_.reset();
    pad_ = lead_ = header_ = capacity_ = length_ = 0;
}

bool F65EssenceBuffer::Reserve(uint32_t n) {
    // 64-bit: a size from the clip near 4 GiB must not wrap into a small block.
    const uint64_t needed = static_cast<uint64_t>(alignment_) + n;
    if (needed > UINT32_MAX) {
        Reset();
        return false;
    }
    // Storage that a copy still shares keeps that copy's bytes: take a new block.
    if (capacity_ < needed || !storage_ || storage_.use_count() > 1) {
        Reset();
        uint8_t* block = static_cast<uint8_t*>(HostSuites::Allocate(static_cast<uint32_t>(needed)));
        if (block == nullptr) return false;
        try {
            storage_.reset(block, HostBytesDeleter());
        } catch (...) {
            HostSuites::Free(block);
            return false;
        }
    }
    lead_ = header_ = 0;
    capacity_ = static_cast<uint32_t>(needed);
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage_.get());
    // An address 4 past a 16-byte boundary gets a pad of 12; the outer modulo turns 16 into 0 for
    // an aligned one. The pad is below alignment_, so the n bytes still fit.
    pad_ = static_cast<uint32_t>((alignment_ - address % alignment_) % alignment_);
    length_ = n;
    // Keeps NarrowToKlvValue from mistaking leftovers in a reused block for a key.
    if (n >= 5) std::memset(Aligned(), 0, 4);
    return true;
}

void F65EssenceBuffer::SetAlignment(uint32_t alignment) {
    if (alignment == 0) alignment = 1;
    // Keep the storage only when its aligned area already satisfies the new alignment.
    if (!storage_ || reinterpret_cast<uintptr_t>(Aligned()) % alignment != 0) Reset();
    alignment_ = alignment;
}

void F65EssenceBuffer::SkipPrefix(uint32_t k) {
    // A second call, or a prefix that would leave nothing visible, has no effect.
    if (lead_ == 0 && header_ == 0 && length_ > k) {
        lead_ = k;
        length_ -= k;
    }
}

uint8_t* F65EssenceBuffer::Data() {
    NarrowToKlvValue();
    return storage_ ? Aligned() + lead_ + header_ : nullptr;
}

uint32_t F65EssenceBuffer::Size() {
    NarrowToKlvValue();
    return length_;
}

uint8_t* F65EssenceBuffer::RawData() const { return storage_ ? Aligned() + lead_ : nullptr; }

uint32_t F65EssenceBuffer::SizeWithKlvHeader() const { return length_ + header_; }

void F65EssenceBuffer::NarrowToKlvValue() {
    // A nonzero header_ marks a view already narrowed, so a value that itself begins with a key is
    // not unwrapped again.
    if (!storage_ || header_ != 0 || length_ < 20) return;
    const uint8_t* view = Aligned() + lead_;
    if (view[0] != 0x06 || view[1] != 0x0E || view[2] != 0x2B || view[3] != 0x34) return;
    // The length field must lie inside the view as well.
    const uint8_t first = view[16];
    const uint32_t fieldBytes = first < 0x80 ? 1u : (first & 0x0Fu) + 1u;
    if (16u + fieldBytes > length_) return;
    uint16_t consumed = 0;
    const uint64_t value = DecodeBerLength(view + 16, consumed);
    if (value < 1 || value > UINT32_MAX) return;
    // A truncated element keeps its full view. If it fits, trailing bytes are cut: a 6030-byte
    // view with a 4-byte length field stating 6006 ends with header_ 20 and length_ 6006.
    if (16u + consumed + value > length_) return;
    length_ = static_cast<uint32_t>(value);
    header_ = 16u + consumed;
}
