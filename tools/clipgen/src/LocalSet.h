// A header metadata set under construction: instance UID and its local items in order.
#pragma once

#include <vector>

#include "clipgen/Bytes.h"
#include "clipgen/Labels.h"
#include "clipgen/Options.h"

namespace clipgen {

// LocalSet::timestamp writes this as eight bytes: a two-byte year, then the six single-byte fields
// in declaration order.
struct Timestamp {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, quarterMs = 0;
};

// The typed setters encode a value and store it through item, returning the set so that calls can
// be chained. Items are written in the order they were added, and a repeated tag is written twice.
class LocalSet {
 public:
  LocalSet(uint8_t kind, const UL& instance) : kind_(kind), instance_(instance) {
    // Done in the constructor so that the instance UID is the first item of every set.
    ul(tags::kInstanceUid, instance);
  }
  const UL& instance() const { return instance_; }
  LocalSet& item(uint16_t tag, const Bytes& v) { items_.emplace_back(tag, v); return *this; }
  LocalSet& u8(uint16_t tag, uint8_t v) { return item(tag, Bytes{v}); }
  LocalSet& u16(uint16_t tag, uint16_t v) { ByteWriter w; w.u16(v); return item(tag, w.data()); }
  LocalSet& u32(uint16_t tag, uint32_t v) { ByteWriter w; w.u32(v); return item(tag, w.data()); }
  LocalSet& u64(uint16_t tag, uint64_t v) { ByteWriter w; w.u64(v); return item(tag, w.data()); }
  LocalSet& ul(uint16_t tag, const UL& v) { return item(tag, Bytes(v.begin(), v.end())); }
  LocalSet& rational(uint16_t tag, Rate r) {
    ByteWriter w;
    w.u32(uint32_t(r.numerator)).u32(uint32_t(r.denominator));
    return item(tag, w.data());
  }
  LocalSet& timestamp(uint16_t tag, const Timestamp& t) {
    ByteWriter w;
    w.u16(t.year).u8(t.month).u8(t.day).u8(t.hour).u8(t.minute).u8(t.second).u8(t.quarterMs);
    return item(tag, w.data());
  }
  // Batch or array of ULs / references: u32 count, u32 item size 16, items.
  LocalSet& batch(uint16_t tag, const std::vector<UL>& v) {
    // An empty list still writes its eight-byte header, with count 0 and item size 16.
    ByteWriter w;
    w.u32(uint32_t(v.size())).u32(16);
    for (const auto& u : v) w.ul(u);
    return item(tag, w.data());
  }
  LocalSet& umid(uint16_t tag, const std::array<uint8_t, 32>& u) { return item(tag, Bytes(u.begin(), u.end())); }

  // Leaves the set unchanged, so it can be written more than once. The 16-bit length limits an
  // item to 65535 bytes.
  void AppendTo(ByteWriter& out) const {
    ByteWriter v;
    for (const auto& [tag, bytes] : items_) v.u16(tag).u16(uint16_t(bytes.size())).put(bytes);
    UL key = keys::kSetTemplate;
    // Only byte 14 of the key tells one kind of set from another; it is patched in a copy of the
    // template.
    key[14] = kind_;
    out.klv(key, v.data());
  }

 private:
  uint8_t kind_;
  UL instance_;
  std::vector<std::pair<uint16_t, Bytes>> items_;
};

}  // namespace clipgen
