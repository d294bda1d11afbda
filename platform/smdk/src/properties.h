#pragma once
// The table of header-metadata sets and local tags the reader decodes.

#include <cstdint>
#include <memory>

#include "smdk/metadata.h"

namespace smdk::detail {

enum class PropType : uint8_t {
  U8, U16, U32, I64, Rational, Timestamp, UL, UMID, String, ULBatch, I32Array, Ref, RefBatch
};

// Static local tags (SMPTE 377M, 382M).
namespace tag {
constexpr uint16_t InstanceUID = 0x3C0A;
constexpr uint16_t LastModifiedDate = 0x3B02, Version = 0x3B05, Identifications = 0x3B06,
                   ContentStorage = 0x3B03, OperationalPattern = 0x3B09,
                   EssenceContainers = 0x3B0A, DMSchemes = 0x3B0B;
constexpr uint16_t ThisGenerationUID = 0x3C09, CompanyName = 0x3C01, ProductName = 0x3C02,
                   VersionString = 0x3C04, ProductUID = 0x3C05, ModificationDate = 0x3C06;
constexpr uint16_t Packages = 0x1901, EssenceContainerData = 0x1902;
constexpr uint16_t LinkedPackageUID = 0x2701, IndexSID = 0x3F06, BodySID = 0x3F07;
constexpr uint16_t PackageUID = 0x4401, Name = 0x4402, PackageCreationDate = 0x4405,
                   PackageModifiedDate = 0x4404, Tracks = 0x4403, Descriptor = 0x4701;
constexpr uint16_t TrackID = 0x4801, TrackName = 0x4802, TrackNumber = 0x4804, EditRate = 0x4B01,
                   Origin = 0x4B02, Sequence = 0x4803;
constexpr uint16_t DataDefinition = 0x0201, Duration = 0x0202, StructuralComponents = 0x1001,
                   StartPosition = 0x1201, SourcePackageID = 0x1101, SourceTrackID = 0x1102,
                   StartTimecode = 0x1501, RoundedTimecodeBase = 0x1502, DropFrame = 0x1503;
constexpr uint16_t SubDescriptors = 0x3F01, LinkedTrackID = 0x3006, SampleRate = 0x3001,
                   ContainerDuration = 0x3002, EssenceContainer = 0x3004;
constexpr uint16_t FrameLayout = 0x320C, VideoLineMap = 0x320D, StoredWidth = 0x3203,
                   StoredHeight = 0x3202, SampledWidth = 0x3205, SampledHeight = 0x3204,
                   DisplayWidth = 0x3209, DisplayHeight = 0x3208, AspectRatio = 0x320E,
                   PictureEssenceCoding = 0x3201, ComponentDepth = 0x3301,
                   HorizontalSubsampling = 0x3302, VerticalSubsampling = 0x3308;
constexpr uint16_t AudioSamplingRate = 0x3D03, Locked = 0x3D02, ChannelCount = 0x3D07,
                   QuantizationBits = 0x3D01, SoundEssenceCompression = 0x3D06,
                   BlockAlign = 0x3D0A, AverageBytesPerSecond = 0x3D09;
}  // namespace tag

struct PropertyDef {
  uint16_t tag;
  PropType type;
};

// nullptr when the tag is not one the reader decodes.
const PropertyDef* FindProperty(uint16_t localTag);

// Object for a header-set kind (byte 14 of the set key); plain MetadataRoot
// for kinds the reader does not know.
std::shared_ptr<MetadataRoot> MakeSetObject(uint8_t kind);

}  // namespace smdk::detail
