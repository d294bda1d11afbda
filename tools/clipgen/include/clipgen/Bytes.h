// Big-endian byte building for KLV, local sets and batches; SplitMix64 for UIDs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clipgen/Labels.h"

namespace clipgen {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
 public:
  Bytes& data() { return bytes_; }
  const Bytes& data() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  ByteWriter& u8(uint8_t v) { bytes_.push_back(v); return *this; }
  ByteWriter& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  ByteWriter& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
  ByteWriter& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
  ByteWriter& put(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); return *this; }
  ByteWriter& put(const Bytes& b) { return put(b.data(), b.size()); }
  ByteWriter& ul(const UL& u) { return put(u.data(), u.size()); }
  // BER length in the long form with n following bytes (0x80 | n).
  ByteWriter& berLong(uint64_t length, int n);
  // Shortest BER length.
  ByteWriter& ber(uint64_t length);
  // key + 4-byte BER (0x83) + value.
  ByteWriter& klv(const UL& key, const Bytes& value);

 private:
  Bytes bytes_;
};

// Size of the shortest BER length field for a value length.
int BerSize(uint64_t length);

Bytes Utf16Be(const std::string& ascii);

class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  UL NextUid();

 private:
  uint64_t state_;
};

}  // namespace clipgen
