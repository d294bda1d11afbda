/*
 * Turns camera settings into the value of the ancillary-data element. AcquisitionFromOptions
 * gathers the numbers, BuildAcquisitionStream encodes them as one byte stream of keyed sets, and
 * BuildAncElement cuts a finished stream into numbered packets and flattens these behind a packet
 * count. Faults in the metadata itself are made while the stream is built. Faults in the packet
 * layer are made in BuildAncElement, by altering packet structs before they are serialised or the
 * bytes afterwards.
 */
#include "clipgen/Acquisition.h"

#include <cmath>
#include <cstring>

#include "clipgen/Labels.h"

namespace clipgen {

namespace ac = acquisition;

// Converts to a 16-bit half float by way of float, rounding ties to even. 1.0 gives 0x3C00 and
// 0.0625 gives 0x2C00.
uint16_t HalfFromDouble(double v) {
  float f = float(v);
  uint32_t x;
  std::memcpy(&x, &f, 4);
  const uint16_t sign = uint16_t((x >> 16) & 0x8000);
  const int32_t exp = int32_t((x >> 23) & 0xFF);
  uint32_t mant = x & 0x7FFFFF;
  // Infinity keeps an empty mantissa; a NaN becomes the quiet NaN 0x200 with its payload dropped.
  if (exp == 0xFF) return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
  int32_t e = exp - 127 + 15;
  if (e >= 31) return uint16_t(sign | 0x7C00);
  if (e <= 0) {
    // Values below 2^-25, half the smallest subnormal, become a signed zero. At e == -10 rounding
    // can still reach 1, so that case must go on.
    if (e < -10) return sign;
    // Subnormals have no implied leading 1, so it is made explicit before shifting. The shift runs
    // from 14 at e == 0 to 24 at e == -10, which keeps it below the word size.
    mant |= 0x800000;
    const uint32_t shift = uint32_t(14 - e);
    uint32_t half = mant >> shift;
    const uint32_t rem = mant & ((1u << shift) - 1), mid = 1u << (shift - 1);
    if (rem > mid || (rem == mid && (half & 1))) ++half;
    return uint16_t(sign | half);
  }
  // Exponent and mantissa sit side by side, so a rounding carry is right by itself: 0x3FFF becomes
  // 0x4000, which is 2.0, and 0x7BFF becomes 0x7C00, which is infinity.
  uint32_t half = (uint32_t(e) << 10) | (mant >> 13);
  const uint32_t rem = mant & 0x1FFF;
  if (rem > 0x1000 || (rem == 0x1000 && (half & 1))) ++half;  // may carry into the exponent
  return uint16_t(sign | half);
}

AcquisitionValues AcquisitionFromOptions(const Options& o) {
  AcquisitionValues v;
  v.iso = o.iso;
  v.ei = o.ei;
  v.wb = o.wb;
  v.gamma = o.gamma;
  v.awb = o.awb;
  for (size_t i = 0; i < 10; ++i) v.cdl[i] = HalfFromDouble(o.cdl[i]);
  v.attributes = o.attributes;
  // Resolved here, so later code sees either a set number or a negative value for no set.
  v.udam = o.EffectiveUdam();
  v.black = o.black;
  v.white = o.white;
  return v;
}

namespace {

// Two-byte tag, two-byte length, value. The length field limits a value to 65535 bytes.
void Item(ByteWriter& w, uint16_t tag, const Bytes& value) {
  w.u16(tag).u16(uint16_t(value.size())).put(value);
}

// The low n bytes of v, most significant first: Be(512, 2) gives 02 00. Higher bits are dropped.
Bytes Be(uint64_t v, int n) {
  Bytes b;
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

void Set(ByteWriter& out, const UL& key, const Bytes& items) {
  out.ul(key).ber(items.size()).put(items);
}

// Unlike Item, each property carries a full 16-byte key and a BER length. The number is patched
// into a copy of the template.
void Dark(ByteWriter& w, uint8_t number, const Bytes& value) {
  UL key = ac::kDarkTemplate;
  key[ac::kDarkNumberByte] = number;
  w.ul(key).ber(value.size()).put(value);
}

}  // namespace

// Contents are collected in inner writers first, because each length precedes the bytes it counts.
Bytes BuildAcquisitionStream(const AcquisitionValues& v, Broken broken) {
  ByteWriter out;
  {
    ByteWriter items;
    Item(items, ac::kTagIso, Be(v.iso, 2));
    Item(items, ac::kTagExposureIndex, Be(v.ei, 2));
    Item(items, ac::kTagWhiteBalance, Be(v.wb, 2));
    Item(items, ac::kTagGamma, Be(v.gamma, 1));
    Bytes cdl;
    for (uint16_t h : v.cdl) {
      cdl.push_back(uint8_t(h >> 8));
      cdl.push_back(uint8_t(h));
    }
    Item(items, ac::kTagAscCdl, cdl);
    Item(items, ac::kTagAttributes, Bytes(v.attributes.begin(), v.attributes.end()));
    Item(items, ac::kTagAwb, Be(v.awb, 1));
    Set(out, ac::kCameraUnitSet, items.data());
  }
  // A negative number leaves out the whole user-defined set, raw black and white included.
  if (v.udam >= 0) {
    ByteWriter dark;
    Dark(dark, ac::kDarkVendorA, Be((uint64_t(v.vendorA[0]) << 32) | v.vendorA[1], 8));
    Dark(dark, ac::kDarkVendorB, Be((uint64_t(v.vendorB[0]) << 32) | v.vendorB[1], 8));
    Dark(dark, ac::kDarkVendorC, Be(v.vendorC, 1));
    // The length written by Dark follows the altered value, so only the size of the property is
    // unusual. Black 512 is written as 02 00 00, as 02 alone, or normally as 02 00.
    if (broken == Broken::DarkBlack3)
      Dark(dark, ac::kDarkRawBlack, Bytes{uint8_t(v.black >> 8), uint8_t(v.black), 0x00});
    else if (broken == Broken::DarkBlack1)
      Dark(dark, ac::kDarkRawBlack, Bytes{uint8_t(v.black >> 8)});
    else
      Dark(dark, ac::kDarkRawBlack, Be(v.black, 2));
    Dark(dark, ac::kDarkVendorD, Be(v.vendorD, 2));
    Dark(dark, ac::kDarkRawWhite, Be(v.white, 2));
    ByteWriter items;
    UL id = ac::kUdamTemplate;
    id[ac::kUdamNumberByte] = uint8_t(v.udam);
    Item(items, ac::kTagSetIdentifier, Bytes(id.begin(), id.end()));
    Item(items, ac::kTagDarkProperties, dark.data());
    Set(out, ac::kUserDefinedSet, items.data());
  }
  if (broken == Broken::StreamGarbage) {
    // A camera-unit set that announces 40 bytes and holds 8.
    out.ul(ac::kCameraUnitSet).ber(40);
    for (uint8_t i = 0; i < 8; ++i) out.u8(i);
  }
  return out.data();
}

// The data count includes the sequence byte, so n may be at most 254 to fit it. Three data bytes
// give a count of 4, a sampleCount of 7 and, after padding to a multiple of four, an elementCount
// of 8.
AncPacket MakeAncPacket(uint8_t did, uint8_t sdid, uint8_t sequence, const uint8_t* data, size_t n,
                        uint8_t coding) {
  AncPacket p;
  p.lineNumber = ac::kLineNumber;
  p.wrappingType = ac::kWrappingType;
  p.coding = coding;
  const uint8_t dc = uint8_t(n + 1);
  p.array = {did, sdid, dc, sequence};
  p.array.insert(p.array.end(), data, data + n);
  // Must be taken before the padding, which elementCount includes and sampleCount does not.
  p.sampleCount = uint16_t(p.array.size());
  while (p.array.size() % 4) p.array.push_back(0);
  p.elementSize = 1;
  p.elementCount = uint32_t(p.array.size());
  return p;
}

// Sequence numbers start at 1, and an empty stream gives no packets. maxData must not be zero, or
// the loop would not advance.
std::vector<AncPacket> PacketiseStream(const Bytes& stream, size_t maxData) {
  std::vector<AncPacket> out;
  uint8_t seq = 0;
  for (size_t pos = 0; pos < stream.size(); pos += maxData) {
    const size_t n = std::min(maxData, stream.size() - pos);
    out.push_back(MakeAncPacket(ac::kDid, ac::kSdid, ++seq, stream.data() + pos, n));
  }
  return out;
}

// Writes the fields as they stand without checking them against the array, which lets altered
// packets through unchanged.
Bytes SerializeAncPackets(const std::vector<AncPacket>& packets) {
  ByteWriter w;
  w.u16(uint16_t(packets.size()));
  for (const auto& p : packets) {
    w.u16(p.lineNumber).u8(p.wrappingType).u8(p.coding).u16(p.sampleCount);
    w.u32(p.elementCount).u32(p.elementSize).put(p.array);
  }
  return w.data();
}

Bytes BuildAncElement(const Options& o, const Bytes& stream) {
  // A packet count of zero and nothing after it.
  if (!o.metadata) return Bytes{0x00, 0x00};
  // When lowered for a short stream, the half is rounded up so that no third packet appears: 41
  // bytes split into 21 and 20.
  size_t maxData = ac::kMaxDataPerPacket;
  // The sequence fault needs two packets.
  if (o.broken == Broken::AncSeq && stream.size() <= maxData) maxData = (stream.size() + 1) / 2;
  std::vector<AncPacket> packets;
  switch (o.broken) {
    case Broken::AncDc: {
      // Data count 10 announces 13 payload bytes; the array holds 12.
      AncPacket p = MakeAncPacket(ac::kDid, ac::kSdid, 1, stream.data(), 8);
      // Byte 2 is the data count. Eight data bytes and the sequence byte would make it 9.
      p.array[2] = 10;
      p.array.resize(12);
      p.sampleCount = 12;
      p.elementCount = 12;
      packets.push_back(p);
      // Needs a stream of at least 8 bytes, which the 16-byte key of its first set already
      // ensures.
      Bytes rest(stream.begin() + 8, stream.end());
      auto tail = PacketiseStream(rest, maxData);
      for (size_t i = 0; i < tail.size(); ++i) {
        // PacketiseStream starts again at 1, but the first packet has used that number, so the
        // tail is renumbered from 2.
        tail[i].array[3] = uint8_t(i + 2);
        packets.push_back(tail[i]);
      }
      break;
    }
    case Broken::Anc10Bit:
    case Broken::AncDid: {
      // An extra packet first that looks like the start of the stream; readers must skip it.
      const uint8_t junk[3] = {0xAA, 0xBB, 0xCC};
      if (o.broken == Broken::Anc10Bit)
        packets.push_back(MakeAncPacket(ac::kDid, ac::kSdid, 1, junk, 3, ac::kCoding10Bit));
      else
        packets.push_back(MakeAncPacket(0x45, ac::kSdid, 1, junk, 3));
      for (auto& p : PacketiseStream(stream, maxData)) packets.push_back(p);
      break;
    }
    default:
      packets = PacketiseStream(stream, maxData);
  }
  // Relies on the halved maxData above; a short stream would otherwise have no packets[1].
  if (o.broken == Broken::AncSeq) packets[1].array[3] = 3;
  if (o.broken == Broken::AncCoding) packets[0].coding = 1;
  if (o.broken == Broken::AncElemSize0) packets[0].elementSize = 0;
  Bytes value = SerializeAncPackets(packets);
  // The first two bytes are the packet count; the packets behind it stay in place.
  if (o.broken == Broken::AncExtra) {
    value[0] = 0;
    value[1] = 0;
  }
  if (o.broken == Broken::AncShort) {
    // Cut inside the last packet's payload array.
    value.resize(value.size() - packets.back().array.size() / 2);
  }
  return value;
}

}  // namespace clipgen
