// Aligned byte buffer with shared storage that holds one element read from a clip.
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>

// The KLV length field (SMPTE 336M BER) at bytes; 0 for the indefinite form and
// for more than eight length bytes.
uint64_t DecodeBerLength(const uint8_t* bytes, uint16_t& consumed);

class F65EssenceBuffer {
public:
    explicit F65EssenceBuffer(uint32_t alignment = 16);
    F65EssenceBuffer(const F65EssenceBuffer& other) = default;
    F65EssenceBuffer& operator=(const F65EssenceBuffer& other);

    // Shares the source's storage when the alignments allow it, else copies its view.
    void AssignFrom(const F65EssenceBuffer& source);

    void Reset();
    // Room for n bytes at the alignment; the view then spans them.
    bool Reserve(uint32_t n);
    void SetAlignment(uint32_t alignment);
    // Hides k leading bytes of a fresh reservation.
    void SkipPrefix(uint32_t k);

    // The view, narrowed to the KLV value on first use.
    uint8_t* Data();
    uint32_t Size();
    // The view with the KLV key and length; never narrows.
    uint8_t* RawData() const;
    uint32_t SizeWithKlvHeader() const;

    void NarrowToKlvValue();

    uint32_t Alignment() const { return alignment_; }
    uint32_t HeaderSize() const { return header_; }
    uint32_t LeadSize() const { return lead_; }
    bool IsEmpty() const { return !storage_; }
    // True when both buffers refer to the same storage block.
    bool SharesStorageWith(const F65EssenceBuffer& other) const {
        return storage_ && storage_ == other.storage_;
    }

private:
    uint8_t* Aligned() const { return storage_.get() + pad_; }

    uint32_t alignment_;
    boost::shared_ptr<uint8_t> storage_;
    uint32_t pad_ = 0;
    uint32_t lead_ = 0;
    uint32_t header_ = 0;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
};
