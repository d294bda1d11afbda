/*
 * Turns a seekable stream into bounds-checked bytes and cuts those bytes into key, length and
 * value. ByteSource serves small reads from one cached window and calls Fill for the rest. ReadKlv
 * works on a ByteSource and ParseKlv on memory; both leave the length to DecodeBer and check that
 * the value ends inside its container. The key predicates classify what was found, and Span reads
 * the fields of a value in order. Failed bounds and format checks end in Fail, which throws Error.
 */
#include "klv.h"

#include <boost/iostreams/stream_buffer.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "smdk/fam_source.h"

namespace smdk::detail {
namespace {

constexpr uint64_t kCacheSize = 64 * 1024;
// Partition packs and the primer pack share these 13 bytes; byte 13 tells them apart, 0x02 to 0x04
// for partitions and 0x05 for the primer.
constexpr uint8_t kPartitionPrefix[13] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01,
                                          0x0D, 0x01, 0x02, 0x01, 0x01};
constexpr uint8_t kFill[16] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01,
                               0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
constexpr uint8_t kIndexSegment[16] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                       0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
constexpr uint8_t kHeaderSet[14] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01,
                                    0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01};

}  // namespace

void Fail(uint64_t offset, const std::string& reason) {
  std::ostringstream s;
  s << "MXF error at offset " << offset << ": " << reason;
  throw Error(s.str());
}

std::string Hex(const UL& key) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < key.size(); ++i) {
    if (i) s += '.';
    s += d[key[i] >> 4];
    s += d[key[i] & 15];
  }
  return s;
}

// Boost asserts rather than fails on a closed device, so look first.
void ByteSource::CheckOpen() const {
  using Buffer = boost::iostreams::stream_buffer<xdcam::fam_source>;
  if (auto* b = dynamic_cast<Buffer*>(stream_.rdbuf()); b && !b->is_open())
    Fail(0, "the stream is closed");
  if (!stream_.rdbuf()) Fail(0, "the stream has no buffer");
}

uint64_t ByteSource::Size() {
  if (!sized_) {
    CheckOpen();
    try {
      // A failbit left by an earlier short read would make seekg do nothing, so the state is
      // cleared before seeking.
      stream_.clear();
      stream_.seekg(0, std::ios_base::end);
      std::streamoff end = stream_.tellg();
      if (!stream_ || end < 0) Fail(0, "cannot determine the stream size");
      size_ = static_cast<uint64_t>(end);
    } catch (const Error&) {
      throw;
    } catch (const std::exception& e) {
      Fail(0, std::string("stream failure: ") + e.what());
    }
    sized_ = true;
  }
  return size_;
}

void ByteSource::Fill(uint64_t offset, uint64_t n, uint8_t* dst) {
  CheckOpen();
  try {
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset), std::ios_base::beg);
    if (!stream_) Fail(offset, "seek failed (stream closed?)");
    stream_.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
    if (static_cast<uint64_t>(stream_.gcount()) != n) Fail(offset, "read failed (stream closed?)");
  } catch (const Error&) {
    // On the cached path Read has already resized the cache and moved cacheStart_, so the
    // half-filled window must go or a later read would be served bytes that never came from the
    // stream.
    cache_.clear();
    throw;
  } catch (const std::exception& e) {
    cache_.clear();
    Fail(offset, std::string("stream failure: ") + e.what());
  }
}

void ByteSource::Read(uint64_t offset, void* dst, uint64_t n) {
  const uint64_t size = Size();
  // The test subtracts from size rather than adding offset and n, so a huge n cannot wrap past it.
  // With size 100 and offset 90, n may be at most 10.
  if (offset > size || n > size - offset) Fail(offset, "read past the end of the file");
  if (n == 0) return;
  if (!cache_.empty() && offset >= cacheStart_ && offset + n <= cacheStart_ + cache_.size()) {
    std::memcpy(dst, cache_.data() + (offset - cacheStart_), n);
    return;
  }
  if (n >= kCacheSize) {
    Fill(offset, n, static_cast<uint8_t*>(dst));
    return;
  }
  // The window starts at the requested offset and is cut short at the end of the file, because
  // Fill treats fewer bytes than asked for as a failure. Since n is below kCacheSize and fits the
  // file, chunk covers it.
  const uint64_t chunk = std::min<uint64_t>(kCacheSize, size - offset);
  cache_.resize(chunk);
  cacheStart_ = offset;
  Fill(offset, chunk, cache_.data());
  std::memcpy(dst, cache_.data(), n);
}

Bytes ByteSource::ReadBytes(uint64_t offset, uint64_t n) {
  const uint64_t size = Size();
  // Checked before the allocation, so a corrupt length cannot ask for more memory than the file
  // has bytes.
  if (offset > size || n > size - offset) Fail(offset, "read past the end of the file");
  Bytes b(n);
  Read(offset, b.data(), n);
  return b;
}

uint64_t DecodeBer(const uint8_t* p, uint64_t avail, uint64_t& length, uint64_t offset) {
  if (avail < 1) Fail(offset, "truncated BER length");
  const uint8_t first = p[0];
  if (first < 0x80) {
    length = first;
    return 1;
  }
  if (first == 0x80) Fail(offset, "indefinite BER length");
  // The low seven bits count the length bytes that follow: 83 00 01 00 gives n = 3, a length of
  // 256 and a return value of 4.
  const uint64_t n = first & 0x7F;
  if (n > 8) Fail(offset, "BER length of more than 8 bytes");
  if (avail < 1 + n) Fail(offset, "truncated BER length");
  uint64_t v = 0;
  for (uint64_t i = 0; i < n; ++i) v = (v << 8) | p[1 + i];
  length = v;
  return 1 + n;
}

static void CheckKeyStart(const UL& key, uint64_t offset) {
  if (key[0] != 0x06 || key[1] != 0x0E || key[2] != 0x2B || key[3] != 0x34)
    Fail(offset, "not a KLV key (" + Hex(key) + ")");
}

Klv ReadKlv(ByteSource& src, uint64_t offset, uint64_t limit) {
  Klv k;
  k.keyOffset = offset;
  const uint64_t size = src.Size();
  limit = std::min(limit, size);
  if (offset > limit || limit - offset < 17) Fail(offset, "truncated KLV");
  src.Read(offset, k.key.data(), 16);
  CheckKeyStart(k.key, offset);
  uint8_t ber[9] = {};
  // A length field takes at most 1 + 8 bytes; fewer are fetched when the container ends sooner,
  // and DecodeBer then reports a field that is cut off.
  const uint64_t avail = std::min<uint64_t>(9, limit - offset - 16);
  src.Read(offset + 16, ber, avail);
  k.lengthSize = DecodeBer(ber, avail, k.length, offset + 16);
  k.valueOffset = offset + 16 + k.lengthSize;
  // DecodeBer used no more than avail bytes, so valueOffset is at most limit and the subtraction
  // cannot wrap.
  if (k.length > limit - k.valueOffset)
    Fail(offset, "KLV length " + std::to_string(k.length) + " runs past the end of its container");
  return k;
}

// The offsets in the result count from data, and base is added only for error messages.
Klv ParseKlv(const uint8_t* data, uint64_t size, uint64_t pos, uint64_t base, bool anyKey) {
  Klv k;
  k.keyOffset = pos;
  if (pos > size || size - pos < 17) Fail(base + pos, "truncated KLV");
  std::memcpy(k.key.data(), data + pos, 16);
  if (!anyKey) CheckKeyStart(k.key, base + pos);
  k.lengthSize = DecodeBer(data + pos + 16, size - pos - 16, k.length, base + pos + 16);
  k.valueOffset = pos + 16 + k.lengthSize;
  if (k.length > size - k.valueOffset)
    Fail(base + pos, "KLV length " + std::to_string(k.length) + " runs past the end of its container");
  return k;
}

bool MatchPrefix(const UL& key, const uint8_t* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (i != 7 && key[i] != prefix[i]) return false;
  return true;
}

bool IsFill(const UL& key) { return MatchPrefix(key, kFill, 16); }

bool IsPartitionPack(const UL& key) {
  return MatchPrefix(key, kPartitionPrefix, 13) && key[13] >= 0x02 && key[13] <= 0x04 &&
         key[15] == 0x00;
}

bool IsHeaderPartitionPack(const UL& key) { return IsPartitionPack(key) && key[13] == 0x02; }

bool IsPrimerPack(const UL& key) {
  return MatchPrefix(key, kPartitionPrefix, 13) && key[13] == 0x05 && key[14] == 0x01 &&
         key[15] == 0x00;
}

bool IsIndexSegment(const UL& key) { return MatchPrefix(key, kIndexSegment, 16); }

// kind is written only on a match; byte 15 is not looked at.
bool IsHeaderSet(const UL& key, uint8_t& kind) {
  if (!MatchPrefix(key, kHeaderSet, 14)) return false;
  kind = key[14];
  return true;
}

// Comparing with Left() keeps pos_ at or below n_ and avoids computing pos_ + k, which could wrap
// for a large k.
void Span::Need(uint64_t k, const char* what) const {
  if (k > Left()) Fail(Offset(), std::string("truncated ") + what);
}
uint8_t Span::U8(const char* what) {
  Need(1, what);
  return p_[pos_++];
}
uint16_t Span::U16(const char* what) {
  Need(2, what);
  uint16_t v = static_cast<uint16_t>((p_[pos_] << 8) | p_[pos_ + 1]);
  pos_ += 2;
  return v;
}
uint32_t Span::U32(const char* what) {
  Need(4, what);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | p_[pos_ + i];
  pos_ += 4;
  return v;
}
uint64_t Span::U64(const char* what) {
  Need(8, what);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p_[pos_ + i];
  pos_ += 8;
  return v;
}
UL Span::Key(const char* what) {
  Need(16, what);
  UL k;
  std::memcpy(k.data(), p_ + pos_, 16);
  pos_ += 16;
  return k;
}
void Span::Skip(uint64_t k, const char* what) {
  Need(k, what);
  pos_ += k;
}

}  // namespace smdk::detail
