/*
 * Reads an MXF stream and passes what it finds to registered handlers. Locate finds where the file
 * proper starts, and Walk then steps through the top-level items once, caching partition packs and
 * index segments. Index, partition and edit unit requests are answered from that cache, while
 * header metadata needs only Locate and is parsed anew on each call. Handlers are optional:
 * without one the work and its error checks still run, but nothing is delivered. They must be
 * registered before the read call that should reach them.
 */
#include "smdk/reader.h"

#include <algorithm>
#include <cstring>

#include "header.h"
#include "klv.h"
#include "packs.h"
#include "smdk/inspect.h"

namespace smdk {
namespace {

using namespace detail;

constexpr uint64_t kRunInLimit = 65536;
// The last two bytes of the 16-byte key are left out, so header packs that differ only there all
// match.
constexpr uint8_t kHeaderPackPrefix[14] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01,
                                           0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02};

// What Walk keeps of a partition. The offset includes the run-in, whereas ThisPartition inside the
// pack is counted from the end of the run-in, so the two differ by runIn_.
struct PackRecord {
  UL key;
  uint64_t offset;     // absolute
  uint64_t triplet;    // key + length field + value
  uint64_t fillAfter;  // one fill item directly after the pack
  PartitionPack pack;
};

class Reader final : public SMDKRandomReader {
 public:
  Reader(std::istream& stream, SMDKValidationMode mode) : src_(stream), mode_(mode) {}

  void RegisterMetadataHandler(std::shared_ptr<SMDKMetadataHandler> h) override { metadata_ = std::move(h); }
  void RegisterEssenceHandler(std::shared_ptr<MXFGCEssenceHandler> h) override { essence_ = std::move(h); }
  void RegisterStructureHandler(std::shared_ptr<MXFStructureHandler> h) override { structure_ = std::move(h); }
  void RegisterIndexHandler(std::shared_ptr<MXFIndexHandler> h) override { index_ = std::move(h); }

  void ReadHeaderMetadata(uint32_t partition) override;
  void ReadIndexTables(uint32_t indexSID, uint32_t withEntries) override;
  void ReadPartitions() override;
  void ReadEditUnit(int64_t position, uint32_t bodySID) override;

  std::vector<Klv> EditUnitElements(int64_t position, uint32_t bodySID);

 private:
  void Locate();
  void Walk();
  uint64_t FillAfter(uint64_t offset);

  ByteSource src_;
  SMDKValidationMode mode_;
  std::shared_ptr<SMDKMetadataHandler> metadata_;
  std::shared_ptr<MXFGCEssenceHandler> essence_;
  std::shared_ptr<MXFStructureHandler> structure_;
  std::shared_ptr<MXFIndexHandler> index_;

  // These caches are filled once and never refreshed, so the stream's content must not change
  // during the reader's life. Both vectors are in file order and mean nothing until walked_ is
  // set.
  bool located_ = false;
  uint64_t runIn_ = 0;
  bool walked_ = false;
  std::vector<PackRecord> packs_;
  std::vector<IndexTableSegment> segments_;
};

// Tries each offset below 65536 as the start of the header pack. The stream is reset and its size
// taken even when the answer is already cached.
void Reader::Locate() {
  src_.Reset();
  const uint64_t size = src_.Size();  // touches the stream, so a closed one fails here
  if (located_) return;
  // The extra 14 bytes let a key that starts at the last allowed offset, 65535, be compared in
  // full.
  const uint64_t n = std::min<uint64_t>(size, kRunInLimit + sizeof kHeaderPackPrefix);
  const Bytes head = src_.ReadBytes(0, n);
  for (uint64_t i = 0; i + sizeof kHeaderPackPrefix <= n && i < kRunInLimit; ++i) {
    bool match = true;
    // Byte 7 is the registry version of the label and may vary between files.
    for (size_t j = 0; j < sizeof kHeaderPackPrefix && match; ++j)
      if (j != 7 && head[i + j] != kHeaderPackPrefix[j]) match = false;
    if (match) {
      runIn_ = i;
      located_ = true;
      return;
    }
  }
  Fail(0, "no header partition pack in the first 65536 bytes");
}

uint64_t Reader::FillAfter(uint64_t offset) {
  const uint64_t size = src_.Size();
  // An item needs at least 17 bytes: a 16-byte key and one length byte.
  if (size - offset < 17) return 0;
  UL key;
  src_.Read(offset, key.data(), 16);
  if (!IsFill(key)) return 0;
  return ReadKlv(src_, offset, size).TripletSize();
}

void Reader::ReadHeaderMetadata(uint32_t partition) {
  Locate();
  if (partition != 0) Fail(0, "only the header partition's metadata is read");
  const uint64_t size = src_.Size();
  const Klv pack = ReadKlv(src_, runIn_, size);
  const PartitionPack pp = DecodePartitionPack(src_.ReadBytes(pack.valueOffset, pack.length), pack.valueOffset);
  // Partition positions are counted from the end of the run-in, so the header's own position is 0
  // and it has no predecessor.
  if (mode_ == SMDKValidationStrict && (pp.ThisPartition != 0 || pp.PreviousPartition != 0))
    Fail(runIn_, "header partition pack does not describe its own position");
  uint64_t pos = pack.End();
  pos += FillAfter(pos);
  if (size - pos < 17) Fail(pos, "no primer pack after the header partition pack");
  const Klv primerKlv = ReadKlv(src_, pos, size);
  if (!IsPrimerPack(primerKlv.key)) Fail(pos, "primer pack expected after the header partition pack");
  // This check must come before the next one: it keeps pos + HeaderByteCount from overflowing and
  // the region inside the file.
  if (pp.HeaderByteCount > size - pos) Fail(pos, "HeaderByteCount runs past the end of the file");
  if (primerKlv.End() > pos + pp.HeaderByteCount) Fail(pos, "primer pack runs past HeaderByteCount");
  const Bytes region = src_.ReadBytes(pos, pp.HeaderByteCount);
  // The item's offsets are absolute, so pos is taken off to index into region.
  const uint64_t primerValue = primerKlv.valueOffset - pos;
  const Bytes primerBytes(region.begin() + static_cast<std::ptrdiff_t>(primerValue),
                          region.begin() + static_cast<std::ptrdiff_t>(primerValue + primerKlv.length));
  const Primer primer = DecodePrimer(primerBytes, primerKlv.valueOffset);
  std::shared_ptr<MetadataRoot> root = ParseHeaderSets(region, pos, primerKlv.End() - pos, primer);
  if (metadata_) metadata_->OnHeaderMetadata(root);
}

void Reader::Walk() {
  Locate();
  if (walked_) return;
  const uint64_t size = src_.Size();
  // Results are gathered in locals and stored only at the end, so a failure midway leaves the
  // cache unset and the next call starts over.
  std::vector<PackRecord> packs;
  std::vector<IndexTableSegment> segments;
  uint64_t pos = runIn_;
  while (pos < size) {
    const Klv k = ReadKlv(src_, pos, size);
    if (IsPartitionPack(k.key)) {
      PackRecord r;
      r.key = k.key;
      r.offset = pos;
      r.triplet = k.TripletSize();
      r.pack = DecodePartitionPack(src_.ReadBytes(k.valueOffset, k.length), k.valueOffset);
      r.fillAfter = FillAfter(k.End());
      if (mode_ == SMDKValidationStrict) {
        const uint64_t here = pos - runIn_;
        // The first pack has no predecessor and must name 0.
        const uint64_t previous = packs.empty() ? 0 : packs.back().offset - runIn_;
        if (r.pack.ThisPartition != here)
          Fail(pos, "ThisPartition " + std::to_string(r.pack.ThisPartition) + " is not the pack's position");
        if (r.pack.PreviousPartition != previous)
          Fail(pos, "PreviousPartition " + std::to_string(r.pack.PreviousPartition) +
                        " does not name the previous partition");
      }
      packs.push_back(std::move(r));
    } else if (IsIndexSegment(k.key)) {
      segments.push_back(DecodeIndexSegment(src_.ReadBytes(k.valueOffset, k.length), k.valueOffset));
    }
    pos = k.End();
  }
  packs_ = std::move(packs);
  segments_ = std::move(segments);
  walked_ = true;
}

// An indexSID of 0 selects all segments.
void Reader::ReadIndexTables(uint32_t indexSID, uint32_t withEntries) {
  Walk();
  if (!index_) return;
  for (const IndexTableSegment& seg : segments_) {
    if (indexSID != 0 && seg.IndexSID != indexSID) continue;
    if (withEntries) {
      index_->OnIndexTableSegment(seg);
    } else {
      // Entries are cleared on a copy because the cached segment still needs them for edit unit
      // lookups.
      IndexTableSegment copy = seg;
      copy.IndexEntries.clear();
      index_->OnIndexTableSegment(copy);
    }
  }
}

void Reader::ReadPartitions() {
  Walk();
  if (!structure_) return;
  structure_->OnRunIn(runIn_);
  for (const PackRecord& r : packs_) structure_->OnPartitionPack(r.key, r.pack, r.triplet);
}

// Turns an edit unit into a stream offset through the index, then into a file offset through the
// partitions, and lists the items found there. A bodySID of 0 means the first partition with a
// nonzero BodySID. Only keys and positions are returned, not values.
std::vector<Klv> Reader::EditUnitElements(int64_t position, uint32_t bodySID) {
  Walk();
  if (segments_.empty()) Fail(0, "no index table");
  if (bodySID == 0) {
    for (const PackRecord& r : packs_)
      if (r.pack.BodySID != 0) {
        bodySID = r.pack.BodySID;
        break;
      }
    if (bodySID == 0) bodySID = segments_.front().BodySID;
  }
  // With a fixed EditUnitByteCount, a duration of 0 means the segment is open-ended. Otherwise the
  // position also needs an entry of its own.
  auto covers = [&](const IndexTableSegment& s, int64_t p) {
    if (s.BodySID != bodySID || p < s.IndexStartPosition) return false;
    const uint64_t rel = static_cast<uint64_t>(p) - static_cast<uint64_t>(s.IndexStartPosition);
    if (s.EditUnitByteCount != 0) return s.IndexDuration == 0 || rel < static_cast<uint64_t>(s.IndexDuration);
    return rel < static_cast<uint64_t>(std::max<int64_t>(s.IndexDuration, 0)) && rel < s.IndexEntries.size();
  };
  const IndexTableSegment* seg = nullptr;
  for (const IndexTableSegment& s : segments_)
    if (covers(s, position)) {
      seg = &s;
      break;
    }
  if (!seg) Fail(0, "no index segment covers edit unit " + std::to_string(position));

  const uint64_t size = src_.Size();
  uint64_t s = 0, length = UINT64_MAX;  // stream offset and content package length
  if (seg->EditUnitByteCount != 0) {
    // Counted from edit unit 0, not from the segment's start: with 1000 bytes per unit, position 5
    // gives stream offset 5000.
    s = uint64_t(seg->EditUnitByteCount) * static_cast<uint64_t>(position);
    length = seg->EditUnitByteCount;
  } else {
    // Unsigned differences: hostile start positions must not overflow.
    auto rel = [](int64_t p, const IndexTableSegment& n) {
      return static_cast<uint64_t>(p) - static_cast<uint64_t>(n.IndexStartPosition);
    };
    s = seg->IndexEntries[rel(position, *seg)].StreamOffset;
    // The unit ends where the next one begins: offsets 5000 and 7500 give 2500 bytes. The next
    // entry may be in another segment. If there is none, length stays at its maximum and the
    // listing stops at a partition pack or the end of the file.
    if (position < INT64_MAX)
      for (const IndexTableSegment& n : segments_)
        if (covers(n, position + 1) && n.EditUnitByteCount == 0) {
          const uint64_t next = n.IndexEntries[rel(position + 1, n)].StreamOffset;
          if (next >= s) length = next - s;
          break;
        }
  }

  const PackRecord* part = nullptr;
  // There is no break because the last match is wanted: with BodyOffsets 0 and 8000, stream offset
  // 9000 belongs to the second partition.
  for (const PackRecord& r : packs_)
    if (r.pack.BodySID == bodySID && r.pack.BodyOffset <= s) part = &r;
  if (!part) Fail(0, "no partition holds stream offset " + std::to_string(s));
  // The stream data follows the pack, its fill, the header metadata and the index bytes. With no
  // run-in, ThisPartition 1000, triplet 124, fill 76, no header bytes, 200 index bytes, BodyOffset
  // 8000 and s 9000, start is 1400 + 1000 = 2400.
  const PartitionPack& p = part->pack;
  // Wrapping arithmetic on hostile values only ever lands outside the file.
  const uint64_t start = runIn_ + p.ThisPartition + part->triplet + part->fillAfter + p.HeaderByteCount +
                         p.IndexByteCount - p.BodyOffset + s;
  if (start >= size) Fail(start, "edit unit starts past the end of the file");
  // Comparing with the remaining size avoids an overflow in start + length.
  const uint64_t end = length > size - start ? size : start + length;

  std::vector<Klv> out;
  uint64_t pos = start;
  // Only an item's start is tested against end, so one that begins inside the unit is listed
  // whole.
  while (pos < end) {
    Klv k = ReadKlv(src_, pos, size);
    if (IsPartitionPack(k.key)) break;
    pos = k.End();
    if (!IsFill(k.key)) out.push_back(k);
  }
  return out;
}

void Reader::ReadEditUnit(int64_t position, uint32_t bodySID) {
  const std::vector<Klv> elements = EditUnitElements(position, bodySID);
  if (!essence_) return;
  for (const Klv& k : elements) {
    if (!essence_->AcceptElement(k.key)) continue;
    // Values are read only for accepted elements. The buffer lasts for one pass of the loop, so a
    // handler that keeps the data must copy it.
    const Bytes value = src_.ReadBytes(k.valueOffset, k.length);
    essence_->OnElement(k.key, value.data(), k.length);
  }
}

}  // namespace

// The reader goes on using the stream, which must outlive it.
std::shared_ptr<SMDKRandomReader> createSMDKRandomReader(std::istream& stream, SMDKValidationMode mode) {
  return std::make_shared<Reader>(stream, mode);
}

namespace inspect {

std::vector<ElementInfo> ListEditUnitElements(SMDKRandomReader& reader, int64_t position, uint32_t bodySID) {
  // EditUnitElements is not part of the public interface, so the concrete class is needed here.
  auto* r = dynamic_cast<Reader*>(&reader);
  if (!r) throw Error("not a reader of this library");
  std::vector<ElementInfo> out;
  for (const Klv& k : r->EditUnitElements(position, bodySID)) out.push_back({k.key, k.keyOffset, k.length});
  return out;
}

}  // namespace inspect
}  // namespace smdk
