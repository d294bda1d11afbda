// A minimal KLV walker for the tests, written apart from the writer so that it checks it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mxfwalk {

using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 16>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline uint64_t Be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

struct Klv {
  Key key{};
  uint64_t offset = 0;       // of the key
  uint64_t valueOffset = 0;
  uint64_t length = 0;
  uint8_t berFirst = 0;      // first byte of the length field
};

// One KLV at offset, or nullopt when it does not fit in the bytes.
inline std::optional<Klv> ReadKlv(const Bytes& b, uint64_t at) {
  if (at + 17 > b.size()) return std::nullopt;
  Klv k;
  k.offset = at;
  for (int i = 0; i < 16; ++i) k.key[i] = b[at + i];
  const uint8_t first = b[at + 16];
  k.berFirst = first;
  uint64_t pos = at + 17;
  if (first < 0x80) {
    k.length = first;
  } else {
    const int n = first & 0x7F;
    if (n == 0 || n > 8 || pos + n > b.size()) return std::nullopt;
    k.length = Be(&b[pos], n);
    pos += n;
  }
  k.valueOffset = pos;
  if (pos + k.length > b.size()) return std::nullopt;
  return k;
}

// Every top-level KLV from the start; stops at the first that does not fit.
inline std::vector<Klv> Walk(const Bytes& b, bool* complete = nullptr) {
  std::vector<Klv> out;
  uint64_t at = 0;
  while (at < b.size()) {
    auto k = ReadKlv(b, at);
    if (!k) break;
    out.push_back(*k);
    at = k->valueOffset + k->length;
  }
  if (complete) *complete = at == b.size();
  return out;
}

inline bool KeyIs(const Key& k, std::initializer_list<int> prefix) {
  size_t i = 0;
  for (int v : prefix) {
    if (i != 7 && k[i] != uint8_t(v)) return false;  // byte 7 is the version byte
    ++i;
  }
  return true;
}

inline bool IsPartition(const Key& k) {
  return KeyIs(k, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01}) &&
         (k[13] == 0x02 || k[13] == 0x03 || k[13] == 0x04);
}
inline bool IsSet(const Key& k) {
  return KeyIs(k, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01});
}
inline bool IsIndexSegment(const Key& k) {
  return KeyIs(k, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00});
}

struct Item {
  uint16_t tag;
  Bytes value;
};
// Local items {u16 tag, u16 length, value} of a set or segment value.
inline std::vector<Item> Items(const Bytes& b, const Klv& k) {
  std::vector<Item> out;
  uint64_t at = k.valueOffset, end = k.valueOffset + k.length;
  while (at + 4 <= end) {
    const uint16_t tag = uint16_t(Be(&b[at], 2)), len = uint16_t(Be(&b[at + 2], 2));
    if (at + 4 + len > end) throw std::runtime_error("local item past the end of its set");
    out.push_back({tag, Bytes(b.begin() + long(at + 4), b.begin() + long(at + 4 + len))});
    at += 4 + len;
  }
  return out;
}
inline const Bytes* Find(const std::vector<Item>& items, uint16_t tag) {
  for (const auto& i : items)
    if (i.tag == tag) return &i.value;
  return nullptr;
}

struct Pack {
  uint16_t major, minor;
  uint32_t kag;
  uint64_t thisPartition, previous, footer, headerByteCount, indexByteCount;
  uint32_t indexSid;
  uint64_t bodyOffset;
  uint32_t bodySid;
};
inline Pack ParsePack(const Bytes& b, const Klv& k) {
  const uint8_t* p = &b[k.valueOffset];
  return Pack{uint16_t(Be(p, 2)),  uint16_t(Be(p + 2, 2)), uint32_t(Be(p + 4, 4)),  Be(p + 8, 8),
              Be(p + 16, 8),       Be(p + 24, 8),          Be(p + 32, 8),           Be(p + 40, 8),
              uint32_t(Be(p + 48, 4)), Be(p + 52, 8),      uint32_t(Be(p + 60, 4))};
}

// SMPTE 436M ANC element, parsed strictly.
struct AncPacket {
  uint16_t line;
  uint8_t wrapping, coding;
  uint16_t sampleCount;
  uint32_t count, size;
  Bytes array;
};
// Returns false when the element does not parse completely.
inline bool ParseAnc(const uint8_t* p, size_t n, std::vector<AncPacket>& out, uint16_t* declared = nullptr) {
  out.clear();
  if (n < 2) return false;
  const uint16_t packets = uint16_t(Be(p, 2));
  if (declared) *declared = packets;
  size_t at = 2;
  for (uint16_t i = 0; i < packets; ++i) {
    if (at + 14 > n) return false;
    AncPacket a;
    a.line = uint16_t(Be(p + at, 2));
    a.wrapping = p[at + 2];
    a.coding = p[at + 3];
    a.sampleCount = uint16_t(Be(p + at + 4, 2));
    a.count = uint32_t(Be(p + at + 6, 4));
    a.size = uint32_t(Be(p + at + 10, 4));
    at += 14;
    const uint64_t bytes = uint64_t(a.count) * (a.size ? a.size : 1);
    if (at + bytes > n) return false;
    a.array.assign(p + at, p + at + bytes);
    at += bytes;
    out.push_back(a);
  }
  return at == n;
}

// The data bytes of the 8-bit DID 0x43 / SDID 0x05 packets, joined.
inline Bytes JoinAcquisition(const std::vector<AncPacket>& packets) {
  Bytes out;
  for (const auto& a : packets) {
    if (a.coding != 4 || a.array.size() < 4 || a.array[0] != 0x43 || a.array[1] != 0x05) continue;
    const uint8_t dc = a.array[2];
    out.insert(out.end(), a.array.begin() + 4, a.array.begin() + 3 + dc);
  }
  return out;
}

}  // namespace mxfwalk
