/*
 * Encodes lengths, text and identifiers as bytes. ber picks the shortest length form, while klv
 * uses a fixed four-byte length field.
 */
#include "clipgen/Bytes.h"

#include <stdexcept>

namespace clipgen {

// A field of 8 bytes skips the shift test, since shifting a 64-bit value by 64 is undefined.
ByteWriter& ByteWriter::berLong(uint64_t length, int n) {
  if (n < 1 || n > 8 || (n < 8 && (length >> (8 * n)) != 0))
    throw std::runtime_error("BER length does not fit its field");
  u8(uint8_t(0x80 | n));
  for (int i = n - 1; i >= 0; --i) u8(uint8_t(length >> (8 * i)));
  return *this;
}

// Counts the leading byte too: 127 takes 1 byte, 128 takes 2 and 256 takes 3.
int BerSize(uint64_t length) {
  if (length < 0x80) return 1;
  int n = 1;
  while (n < 8 && (length >> (8 * n)) != 0) ++n;
  return 1 + n;
}

ByteWriter& ByteWriter::ber(uint64_t length) {
  if (length < 0x80) return u8(uint8_t(length));
  return berLong(length, BerSize(length) - 1);
}

ByteWriter& ByteWriter::klv(const UL& key, const Bytes& value) {
  ul(key).berLong(value.size(), 3);
  return put(value);
}

Bytes Utf16Be(const std::string& ascii) {
  Bytes out;
  for (unsigned char c : ascii) {
    out.push_back(0);
    out.push_back(c);
  }
  return out;
}

// Draws two values per UID, so the order of calls decides which set gets which UID.
UL SplitMix64::NextUid() {
  UL u{};
  uint64_t a = Next(), b = Next();
  for (int i = 0; i < 8; ++i) {
    u[i] = uint8_t(a >> (56 - 8 * i));
    u[8 + i] = uint8_t(b >> (56 - 8 * i));
  }
  // RFC 4122 version 4 / variant bits, so the values read as UUIDs.
  u[6] = uint8_t((u[6] & 0x0F) | 0x40);
  u[8] = uint8_t((u[8] & 0x3F) | 0x80);
  return u;
}

}  // namespace clipgen
