/*
 * Holds the two lookup tables behind header metadata decoding and the functions that search them.
 * FindProperty turns a local tag into the value type to decode, and MakeSetObject turns a set kind
 * into a new, empty metadata object. Both scan their table from the top and keep no state. To
 * decode a further property, its tag constant goes into the header and a row goes in here.
 */
#include "properties.h"

#include <array>

namespace smdk::detail {
namespace {

using T = PropType;

// Row order is free, since lookup compares tags one by one and the first match wins. A tag has one
// type whichever set it turns up in, so a row must suit every set that carries the tag. Duration,
// for example, is read as I64 everywhere.
constexpr PropertyDef kProperties[] = {
    {tag::InstanceUID, T::UL},
    {tag::LastModifiedDate, T::Timestamp},
    {tag::Version, T::U16},
    {tag::Identifications, T::RefBatch},
    {tag::ContentStorage, T::Ref},
    {tag::OperationalPattern, T::UL},
    {tag::EssenceContainers, T::ULBatch},
    {tag::DMSchemes, T::ULBatch},
    {tag::ThisGenerationUID, T::UL},
    {tag::CompanyName, T::String},
    {tag::ProductName, T::String},
    {tag::VersionString, T::String},
    {tag::ProductUID, T::UL},
    {tag::ModificationDate, T::Timestamp},
    {tag::Packages, T::RefBatch},
    {tag::EssenceContainerData, T::RefBatch},
    {tag::LinkedPackageUID, T::UMID},
    {tag::IndexSID, T::U32},
    {tag::BodySID, T::U32},
    {tag::PackageUID, T::UMID},
    {tag::Name, T::String},
    {tag::PackageCreationDate, T::Timestamp},
    {tag::PackageModifiedDate, T::Timestamp},
    {tag::Tracks, T::RefBatch},
    {tag::Descriptor, T::Ref},
    {tag::TrackID, T::U32},
    {tag::TrackName, T::String},
    {tag::TrackNumber, T::U32},
    {tag::EditRate, T::Rational},
    {tag::Origin, T::I64},
    {tag::Sequence, T::Ref},
    {tag::DataDefinition, T::UL},
    {tag::Duration, T::I64},
    {tag::StructuralComponents, T::RefBatch},
    {tag::StartPosition, T::I64},
    {tag::SourcePackageID, T::UMID},
    {tag::SourceTrackID, T::U32},
    {tag::StartTimecode, T::I64},
    {tag::RoundedTimecodeBase, T::U16},
    {tag::DropFrame, T::U8},
    {tag::SubDescriptors, T::RefBatch},
    {tag::LinkedTrackID, T::U32},
    {tag::SampleRate, T::Rational},
    {tag::ContainerDuration, T::I64},
    {tag::EssenceContainer, T::UL},
    {tag::FrameLayout, T::U8},
    {tag::VideoLineMap, T::I32Array},
    {tag::StoredWidth, T::U32},
    {tag::StoredHeight, T::U32},
    {tag::SampledWidth, T::U32},
    {tag::SampledHeight, T::U32},
    {tag::DisplayWidth, T::U32},
    {tag::DisplayHeight, T::U32},
    {tag::AspectRatio, T::Rational},
    {tag::PictureEssenceCoding, T::UL},
    {tag::ComponentDepth, T::U32},
    {tag::HorizontalSubsampling, T::U32},
    {tag::VerticalSubsampling, T::U32},
    {tag::AudioSamplingRate, T::Rational},
    {tag::Locked, T::U8},
    {tag::ChannelCount, T::U32},
    {tag::QuantizationBits, T::U32},
    {tag::SoundEssenceCompression, T::UL},
    {tag::BlockAlign, T::U16},
    {tag::AverageBytesPerSecond, T::U32},
};

// Gives every class the same function signature, so that kSets can store plain function pointers.
// C must derive from MetadataRoot and be default constructible.
template <class C>
std::shared_ptr<MetadataRoot> Make() {
  return std::make_shared<C>();
}

struct SetKind {
  uint8_t kind;
  std::shared_ptr<MetadataRoot> (*make)();
};

// Several kinds may share a class: 0x39 and 0x3A both make a plain Track, while 0x3B makes a
// TimelineTrack. The object returned does not record which kind it was made for.
constexpr SetKind kSets[] = {
    {0x2F, Make<Preface>},
    {0x30, Make<Identification>},
    {0x18, Make<ContentStorage>},
    {0x23, Make<EssenceContainerData>},
    {0x36, Make<MaterialPackage>},
    {0x37, Make<SourcePackage>},
    {0x3B, Make<TimelineTrack>},
    {0x39, Make<Track>},  // event track
    {0x3A, Make<Track>},  // static track
    {0x0F, Make<Sequence>},
    {0x11, Make<SourceClip>},
    {0x14, Make<TimecodeComponent>},
    {0x25, Make<FileDescriptor>},
    {0x44, Make<MultipleDescriptor>},
    {0x27, Make<PictureDescriptor>},
    {0x28, Make<CDCIPictureDescriptor>},
    {0x29, Make<RGBAPictureDescriptor>},
    {0x51, Make<CDCIPictureDescriptor>},  // MPEG video descriptor
    {0x42, Make<SoundDescriptor>},
    {0x47, Make<AES3AudioDescriptor>},
    {0x48, Make<WaveAudioDescriptor>},
    {0x43, Make<DataDescriptor>},
    {0x5B, Make<DataDescriptor>},  // VBI data
    {0x5C, Make<DataDescriptor>},  // ANC data
};

}  // namespace

// The result points into the static table, so it stays valid and must not be freed.
const PropertyDef* FindProperty(uint16_t localTag) {
  for (const PropertyDef& p : kProperties)
    if (p.tag == localTag) return &p;
  return nullptr;
}

// Each call makes a fresh object, and the fallback means the result is never null.
std::shared_ptr<MetadataRoot> MakeSetObject(uint8_t kind) {
  for (const SetKind& s : kSets)
    if (s.kind == kind) return s.make();
  return std::make_shared<MetadataRoot>();
}

}  // namespace smdk::detail
