/*
 * Defines the value records and callback bases through which the reader's results reach a caller.
 * A caller derives from a handler, overrides the callbacks it wants and registers it with
 * SMDKRandomReader as a shared_ptr. The records are plain data with defaults, so a fresh one holds
 * no stray values.
 */
#pragma once
// Handler bases. Every callback does nothing by default; an exception thrown
// by a callback leaves the read that called it unchanged.

#include <memory>
#include <optional>
#include <vector>

#include "smdk/metadata.h"
#include "smdk/types.h"

namespace smdk {

struct PartitionPack {
  uint16_t MajorVersion = 0;
  uint16_t MinorVersion = 0;
  uint32_t KAGSize = 0;
  uint64_t ThisPartition = 0;
  uint64_t PreviousPartition = 0;
  uint64_t FooterPartition = 0;
  uint64_t HeaderByteCount = 0;
  uint64_t IndexByteCount = 0;
  uint32_t IndexSID = 0;
  uint64_t BodyOffset = 0;
  uint32_t BodySID = 0;
  UL OperationalPattern{};
  std::vector<UL> EssenceContainers;
};

struct DeltaEntry {
  int8_t PosTableIndex = 0;
  uint8_t Slice = 0;
  uint32_t ElementDelta = 0;
};

struct IndexEntry {
  int8_t TemporalOffset = 0;
  int8_t KeyFrameOffset = 0;
  uint8_t Flags = 0;
  uint64_t StreamOffset = 0;
  std::vector<uint32_t> SliceOffsets;
  std::vector<Rational> PosTable;
};

struct IndexTableSegment {
  UL InstanceUID{};
  // Starts as 0/0, so test the denominator before dividing by it.
  Rational IndexEditRate{0, 0};
  int64_t IndexStartPosition = 0;
  int64_t IndexDuration = 0;
  uint32_t EditUnitByteCount = 0;
  uint32_t IndexSID = 0;
  uint32_t BodySID = 0;
  uint8_t SliceCount = 0;
  uint8_t PosTableCount = 0;
  std::vector<DeltaEntry> DeltaEntries;
  std::vector<IndexEntry> IndexEntries;
  // Optional keeps an absent property apart from a stored zero.
  std::optional<uint8_t> SingleIndexLocation;
  std::optional<uint8_t> SingleEssenceLocation;
  std::optional<uint8_t> ForwardIndexDirection;
};

struct MXFStructureHandler {
  virtual ~MXFStructureHandler() = default;
  // packLength: the pack's own triplet (key, length field, value), no fill.
  virtual void OnPartitionPack(const UL& key, const PartitionPack& pack, uint64_t packLength);
  virtual void OnRunIn(uint64_t runInBytes);
};

struct MXFIndexHandler {
  virtual ~MXFIndexHandler() = default;
  virtual void OnIndexTableSegment(const IndexTableSegment& segment);
};

struct MXFGCEssenceHandler {
  virtual ~MXFGCEssenceHandler() = default;
  // Override this together with OnElement; the base refuses every key.
  virtual bool AcceptElement(const UL& key);  // default false
  // The value is a bare pointer and length with no ownership, so copy bytes that must outlive the
  // call.
  virtual void OnElement(const UL& key, const uint8_t* value, uint64_t length);
};

struct MXFMetadataModelHandler {
  virtual ~MXFMetadataModelHandler() = default;
  virtual void OnHeaderMetadata(std::shared_ptr<MetadataRoot> root);
};

// Adds nothing, but it is the type RegisterMetadataHandler takes, so derive from it and not from
// the base alone.
struct SMDKMetadataHandler : MXFMetadataModelHandler {};

}  // namespace smdk
