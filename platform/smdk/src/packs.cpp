/*
 * Decodes three kinds of big-endian value, the partition pack, the primer and the index table
 * segment, from bytes already in memory. Each decoder reads its value through a Span, so a field
 * that runs past the end throws instead of reading on, and offset serves only to place the error
 * messages. The partition pack and the primer have a fixed field order, while the index segment is
 * a list of tagged items that may come in any order.
 */
#include "packs.h"

#include <string>

namespace smdk::detail {
namespace {

void CheckLength(uint16_t localTag, uint16_t len, uint16_t want, uint64_t offset) {
  if (len != want)
    Fail(offset, "index property " + std::to_string(localTag) + " has length " + std::to_string(len) +
                     ", expected " + std::to_string(want));
}

Rational ReadRational(Span& s) {
  Rational r;
  r.numerator = s.U32("rational");
  r.denominator = s.U32("rational");
  return r;
}

}  // namespace

PartitionPack DecodePartitionPack(const Bytes& value, uint64_t offset) {
  Span s(value.data(), value.size(), offset);
  PartitionPack p;
  // The calls consume the bytes in sequence, so their order is the layout and must not change. The
  // fields up to and including the two batch numbers take 88 bytes.
  p.MajorVersion = s.U16("partition pack");
  p.MinorVersion = s.U16("partition pack");
  p.KAGSize = s.U32("partition pack");
  p.ThisPartition = s.U64("partition pack");
  p.PreviousPartition = s.U64("partition pack");
  p.FooterPartition = s.U64("partition pack");
  p.HeaderByteCount = s.U64("partition pack");
  p.IndexByteCount = s.U64("partition pack");
  p.IndexSID = s.U32("partition pack");
  p.BodyOffset = s.U64("partition pack");
  p.BodySID = s.U32("partition pack");
  p.OperationalPattern = s.Key("partition pack");
  const uint32_t count = s.U32("essence container batch");
  const uint32_t size = s.U32("essence container batch");
  if (count != 0 && size != 16) Fail(s.Offset(), "essence container batch item size is not 16");
  // Widened to 64 bits because a count of 0x10000000 times 16 would wrap to 0 in 32 bits. Bytes
  // left over after the batch are accepted.
  if (uint64_t(count) * 16 > s.Left()) Fail(s.Offset(), "essence container batch runs past the pack");
  for (uint32_t i = 0; i < count; ++i) p.EssenceContainers.push_back(s.Key("essence container"));
  return p;
}

Primer DecodePrimer(const Bytes& value, uint64_t offset) {
  Span s(value.data(), value.size(), offset);
  const uint32_t count = s.U32("primer");
  const uint32_t size = s.U32("primer");
  if (size != 18) Fail(offset, "primer item size is not 18");
  // The fit must be exact here: two entries need 36 bytes after the 8 already read.
  if (uint64_t(count) * 18 != s.Left()) Fail(offset, "primer item count does not match its length");
  Primer primer;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t t = s.U16("primer entry");
    // A tag listed twice keeps its last key.
    primer[t] = s.Key("primer entry");
  }
  return primer;
}

IndexTableSegment DecodeIndexSegment(const Bytes& value, uint64_t offset) {
  IndexTableSegment seg;
  Span s(value.data(), value.size(), offset);
  // Entries are decoded after the loop, since their layout depends on SliceCount and
  // PosTableCount, which may come later in the segment. Until then this points into value without
  // copying.
  const uint8_t* entries = nullptr;
  uint32_t entryCount = 0, entrySize = 0;
  uint64_t entriesOffset = 0;
  while (s.Left() > 0) {
    const uint64_t itemOffset = s.Offset();
    const uint16_t t = s.U16("index segment item");
    const uint16_t len = s.U16("index segment item");
    // Checked before v is built, so that v lies wholly inside the segment and reads through it
    // cannot reach the next item.
    s.Need(len, "index segment item");
    Span v(s.Here(), len, s.Offset());
    switch (t) {
      case 0x3C0A: CheckLength(t, len, 16, itemOffset); seg.InstanceUID = v.Key(); break;
      case 0x3F0B: CheckLength(t, len, 8, itemOffset); seg.IndexEditRate = ReadRational(v); break;
      case 0x3F0C: CheckLength(t, len, 8, itemOffset); seg.IndexStartPosition = static_cast<int64_t>(v.U64()); break;
      case 0x3F0D: CheckLength(t, len, 8, itemOffset); seg.IndexDuration = static_cast<int64_t>(v.U64()); break;
      case 0x3F05: CheckLength(t, len, 4, itemOffset); seg.EditUnitByteCount = v.U32(); break;
      case 0x3F06: CheckLength(t, len, 4, itemOffset); seg.IndexSID = v.U32(); break;
      case 0x3F07: CheckLength(t, len, 4, itemOffset); seg.BodySID = v.U32(); break;
      case 0x3F08: CheckLength(t, len, 1, itemOffset); seg.SliceCount = v.U8(); break;
      case 0x3F0E: CheckLength(t, len, 1, itemOffset); seg.PosTableCount = v.U8(); break;
      case 0x3F11: CheckLength(t, len, 1, itemOffset); seg.SingleIndexLocation = v.U8(); break;
      case 0x3F12: CheckLength(t, len, 1, itemOffset); seg.SingleEssenceLocation = v.U8(); break;
      case 0x3F13: CheckLength(t, len, 1, itemOffset); seg.ForwardIndexDirection = v.U8(); break;
      case 0x3F09: {
        const uint32_t count = v.U32("delta entry array");
        const uint32_t size = v.U32("delta entry array");
        if (count != 0 && size != 6) Fail(itemOffset, "delta entry size is not 6");
        if (uint64_t(count) * 6 != v.Left()) Fail(itemOffset, "delta entry array length mismatch");
        seg.DeltaEntries.clear();
        for (uint32_t i = 0; i < count; ++i) {
          DeltaEntry d;
          d.PosTableIndex = static_cast<int8_t>(v.U8());
          d.Slice = v.U8();
          d.ElementDelta = v.U32();
          seg.DeltaEntries.push_back(d);
        }
        break;
      }
      case 0x3F0A: {
        entryCount = v.U32("index entry array");
        entrySize = v.U32("index entry array");
        // The fixed part of an entry is 1 + 1 + 1 + 8 = 11 bytes.
        if (entryCount != 0 && entrySize < 11) Fail(itemOffset, "index entry size below 11");
        if (uint64_t(entryCount) * entrySize != v.Left())
          Fail(itemOffset, "index entry array length mismatch");
        entries = v.Here();
        entriesOffset = v.Offset();
        break;
      }
      default:
        break;  // unknown or unused items are skipped
    }
    // Reading through v does not move s, so the next item is found by the declared length, also
    // for skipped tags.
    s.Skip(len);
  }
  if (entries && entryCount) {
    // One slice and two pos table entries need 11 + 4 + 16 = 31 bytes. A larger entrySize is
    // accepted, and its extra bytes are passed over because the loop steps by entrySize.
    const uint64_t need = 11 + 4ull * seg.SliceCount + 8ull * seg.PosTableCount;
    if (entrySize < need) Fail(entriesOffset, "index entry too short for its slices and pos table");
    seg.IndexEntries.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
      Span e(entries + uint64_t(i) * entrySize, entrySize, entriesOffset + uint64_t(i) * entrySize);
      IndexEntry ie;
      ie.TemporalOffset = static_cast<int8_t>(e.U8());
      ie.KeyFrameOffset = static_cast<int8_t>(e.U8());
      ie.Flags = e.U8();
      ie.StreamOffset = e.U64();
      for (uint8_t k = 0; k < seg.SliceCount; ++k) ie.SliceOffsets.push_back(e.U32());
      for (uint8_t k = 0; k < seg.PosTableCount; ++k) ie.PosTable.push_back(ReadRational(e));
      seg.IndexEntries.push_back(std::move(ie));
    }
  }
  return seg;
}

}  // namespace smdk::detail
