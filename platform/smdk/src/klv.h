#pragma once
// Bounds-checked byte access over the input stream, and KLV primitives.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "smdk/types.h"

namespace smdk::detail {

[[noreturn]] void Fail(uint64_t offset, const std::string& reason);

// Reads through a small cache; every read is checked against the file size.
class ByteSource {
 public:
  explicit ByteSource(std::istream& stream) : stream_(stream) {}

  uint64_t Size();
  void Read(uint64_t offset, void* dst, uint64_t n);
  Bytes ReadBytes(uint64_t offset, uint64_t n);
  // Drops cached bytes so the next read touches the stream again.
  void Reset() {
    cache_.clear();
    sized_ = false;
  }

 private:
  void CheckOpen() const;
  void Fill(uint64_t offset, uint64_t n, uint8_t* dst);

  std::istream& stream_;
  bool sized_ = false;
  uint64_t size_ = 0;
  std::vector<uint8_t> cache_;
  uint64_t cacheStart_ = 0;
};

struct Klv {
  UL key{};
  uint64_t keyOffset = 0;    // absolute
  uint64_t lengthSize = 0;   // bytes of the BER length field
  uint64_t valueOffset = 0;  // absolute
  uint64_t length = 0;
  uint64_t End() const { return valueOffset + length; }
  uint64_t TripletSize() const { return 16 + lengthSize + length; }
};

// Decodes a BER length from memory; returns bytes used. Throws on the
// indefinite form, more than 8 length bytes or running past `avail`.
uint64_t DecodeBer(const uint8_t* p, uint64_t avail, uint64_t& length, uint64_t offset);

// Reads the key and length at `offset`; the value must end at or before `limit`.
Klv ReadKlv(ByteSource& src, uint64_t offset, uint64_t limit);

// Same over an in-memory buffer (offsets relative to `base` for messages).
// anyKey: the key need not be a SMPTE label (dark property keys are not).
Klv ParseKlv(const uint8_t* data, uint64_t size, uint64_t pos, uint64_t base, bool anyKey = false);

// Key classes, compared on every byte but byte 7.
bool MatchPrefix(const UL& key, const uint8_t* prefix, size_t n);
bool IsFill(const UL& key);
bool IsPartitionPack(const UL& key);  // header, body or footer
bool IsHeaderPartitionPack(const UL& key);
bool IsPrimerPack(const UL& key);
bool IsIndexSegment(const UL& key);
bool IsHeaderSet(const UL& key, uint8_t& kind);

// Big-endian readers over a checked span.
class Span {
 public:
  Span(const uint8_t* p, uint64_t n, uint64_t base) : p_(p), n_(n), base_(base) {}
  uint64_t Left() const { return n_ - pos_; }
  uint64_t Pos() const { return pos_; }
  uint64_t Offset() const { return base_ + pos_; }
  const uint8_t* Here() const { return p_ + pos_; }
  void Need(uint64_t k, const char* what) const;
  uint8_t U8(const char* what = "value");
  uint16_t U16(const char* what = "value");
  uint32_t U32(const char* what = "value");
  uint64_t U64(const char* what = "value");
  UL Key(const char* what = "label");
  void Skip(uint64_t k, const char* what = "value");

 private:
  const uint8_t* p_;
  uint64_t n_;
  uint64_t base_;
  uint64_t pos_ = 0;
};

std::string Hex(const UL& key);

}  // namespace smdk::detail
