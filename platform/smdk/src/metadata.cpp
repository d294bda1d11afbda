/*
 * Implements the typed getters of the header-metadata objects on top of the SetData that each
 * object owns. A getter passes its local tag to one of a few helpers: Get, GetU, GetI and GetOr
 * look up plain values, and Refs and Ref look up resolved references and cast them to the wanted
 * class. Nothing here fills the SetData, so references must be resolved before the getters that
 * follow them return anything. Missing or differently typed values come back as a default, empty
 * or null instead of raising an error.
 */
#include "smdk/metadata.h"

#include "model.h"
#include "properties.h"

namespace smdk {
namespace {

using detail::SetData;

// Returns null both when the tag is absent and when the variant holds another type than V. The
// pointer leads into the map, so it is valid only while that entry exists unchanged.
template <class V>
const V* Get(const SetData& d, uint16_t t) {
  auto it = d.values.find(t);
  if (it == d.values.end()) return nullptr;
  return std::get_if<V>(&it->second);
}

// Only the uint64_t alternative is read: a property stored as int64_t gives 0 here, so the choice
// between GetU and GetI must match how the value was decoded.
uint64_t GetU(const SetData& d, uint16_t t) {
  const uint64_t* v = Get<uint64_t>(d, t);
  return v ? *v : 0;
}
int64_t GetI(const SetData& d, uint16_t t) {
  const int64_t* v = Get<int64_t>(d, t);
  return v ? *v : 0;
}
// Returns a copy, so the caller's value does not depend on the SetData. For an absent string or
// list, V{} is an empty one.
template <class V>
V GetOr(const SetData& d, uint16_t t) {
  const V* v = Get<V>(d, t);
  return v ? *v : V{};
}

// Keeps the stored order and drops null references and objects that are not a C, so the result can
// be shorter than the stored list and its entries are never null.
template <class C>
std::vector<std::shared_ptr<C>> Refs(const SetData& d, uint16_t t) {
  std::vector<std::shared_ptr<C>> out;
  auto it = d.refs.find(t);
  if (it == d.refs.end()) return out;
  for (const auto& r : it->second)
    if (auto c = std::dynamic_pointer_cast<C>(r)) out.push_back(c);
  return out;
}

// Picks the first reference of the right class, not simply the first reference: if the list holds
// two objects and only the second is a C, the second is returned.
template <class C>
std::shared_ptr<C> Ref(const SetData& d, uint16_t t) {
  auto v = Refs<C>(d, t);
  return v.empty() ? nullptr : v.front();
}

}  // namespace

namespace tag = detail::tag;

MetadataRoot::MetadataRoot() : data_(std::make_unique<SetData>()) {}
// unique_ptr needs the complete SetData to delete it, and model.h supplies that here.
MetadataRoot::~MetadataRoot() = default;

UL MetadataRoot::GetInstanceUID() const { return data_->instanceUID; }
UL MetadataRoot::GetSetKey() const { return data_->key; }

bool MetadataRoot::HasDarkProperty(const UL& key) const {
  for (const auto& [k, v] : data_->dark)
    if (UlEqual(k, key)) return true;
  return false;
}

// value is left untouched when the key is not found, so callers must look at the result before
// using it.
bool MetadataRoot::GetDarkProperty(const UL& key, Bytes& value) const {
  // Of two items under the same key the last wins.
  for (auto it = data_->dark.rbegin(); it != data_->dark.rend(); ++it)
    if (UlEqual(it->first, key)) {
      value = it->second;
      return true;
    }
  return false;
}

std::u16string Identification::GetCompanyName() const { return GetOr<std::u16string>(Data(), tag::CompanyName); }
std::u16string Identification::GetProductName() const { return GetOr<std::u16string>(Data(), tag::ProductName); }
Timestamp Identification::GetModificationDate() const { return GetOr<Timestamp>(Data(), tag::ModificationDate); }

std::shared_ptr<ContentStorage> Preface::GetContentStorage() const {
  return Ref<ContentStorage>(Data(), tag::ContentStorage);
}
Timestamp Preface::GetLastModifiedDate() const { return GetOr<Timestamp>(Data(), tag::LastModifiedDate); }
uint16_t Preface::GetVersion() const { return static_cast<uint16_t>(GetU(Data(), tag::Version)); }
UL Preface::GetOperationalPattern() const { return GetOr<UL>(Data(), tag::OperationalPattern); }
std::vector<UL> Preface::GetEssenceContainers() const {
  return GetOr<std::vector<UL>>(Data(), tag::EssenceContainers);
}
std::vector<std::shared_ptr<Identification>> Preface::GetIdentifications() const {
  return Refs<Identification>(Data(), tag::Identifications);
}

UMID EssenceContainerData::GetLinkedPackageUID() const { return GetOr<UMID>(Data(), tag::LinkedPackageUID); }
uint32_t EssenceContainerData::GetIndexSID() const { return static_cast<uint32_t>(GetU(Data(), tag::IndexSID)); }
uint32_t EssenceContainerData::GetBodySID() const { return static_cast<uint32_t>(GetU(Data(), tag::BodySID)); }

std::vector<std::shared_ptr<GenericPackage>> ContentStorage::GetPackages() const {
  return Refs<GenericPackage>(Data(), tag::Packages);
}
std::vector<std::shared_ptr<EssenceContainerData>> ContentStorage::GetEssenceContainerData() const {
  return Refs<EssenceContainerData>(Data(), tag::EssenceContainerData);
}

UMID GenericPackage::GetPackageUID() const { return GetOr<UMID>(Data(), tag::PackageUID); }
std::u16string GenericPackage::GetName() const { return GetOr<std::u16string>(Data(), tag::Name); }
Timestamp GenericPackage::GetPackageCreationDate() const {
  return GetOr<Timestamp>(Data(), tag::PackageCreationDate);
}
Timestamp GenericPackage::GetPackageModifiedDate() const {
  return GetOr<Timestamp>(Data(), tag::PackageModifiedDate);
}
std::vector<std::shared_ptr<Track>> GenericPackage::GetTracks() const {
  return Refs<Track>(Data(), tag::Tracks);
}

std::shared_ptr<GenericDescriptor> SourcePackage::GetDescriptor() const {
  return Ref<GenericDescriptor>(Data(), tag::Descriptor);
}

uint32_t Track::GetTrackID() const { return static_cast<uint32_t>(GetU(Data(), tag::TrackID)); }
uint32_t Track::GetTrackNumber() const { return static_cast<uint32_t>(GetU(Data(), tag::TrackNumber)); }
// The tag is named for a sequence, but any Segment passes, such as a TimecodeComponent attached
// directly to the track.
std::shared_ptr<Segment> Track::GetSegment() const { return Ref<Segment>(Data(), tag::Sequence); }

Rational TimelineTrack::GetEditRate() const { return GetOr<Rational>(Data(), tag::EditRate); }
int64_t TimelineTrack::GetOrigin() const { return GetI(Data(), tag::Origin); }

UL Component::GetDataDefinition() const { return GetOr<UL>(Data(), tag::DataDefinition); }
int64_t Component::GetDuration() const {
  // A stored duration wins even if it is zero or negative; the components are summed only when
  // there is none.
  if (const int64_t* d = Get<int64_t>(Data(), tag::Duration)) return *d;
  // A sequence without its own duration lasts as long as its components.
  // Hostile durations wrap instead of overflowing.
  if (auto seq = dynamic_cast<const Sequence*>(this)) {
    // Two components of 100 and 50 give 150. A nested sequence without a duration of its own is
    // summed the same way through the recursive call.
    uint64_t sum = 0;
    for (const auto& c : seq->GetComponents()) sum += static_cast<uint64_t>(c->GetDuration());
    return static_cast<int64_t>(sum);
  }
  return 0;
}

std::vector<std::shared_ptr<Component>> Sequence::GetComponents() const {
  return Refs<Component>(Data(), tag::StructuralComponents);
}

int64_t SourceClip::GetStartPosition() const { return GetI(Data(), tag::StartPosition); }
UMID SourceClip::GetSourcePackageID() const { return GetOr<UMID>(Data(), tag::SourcePackageID); }
uint32_t SourceClip::GetSourceTrackID() const { return static_cast<uint32_t>(GetU(Data(), tag::SourceTrackID)); }

int64_t TimecodeComponent::GetStartTimecode() const { return GetI(Data(), tag::StartTimecode); }
uint16_t TimecodeComponent::GetRoundedTimecodeBase() const {
  return static_cast<uint16_t>(GetU(Data(), tag::RoundedTimecodeBase));
}
bool TimecodeComponent::GetDropFrame() const { return GetU(Data(), tag::DropFrame) != 0; }

Rational FileDescriptor::GetSampleRate() const { return GetOr<Rational>(Data(), tag::SampleRate); }
// GetLinkedTrackID returns 0 both for a missing tag and for a stored 0; this tells the two cases
// apart.
bool FileDescriptor::HasLinkedTrackID() const { return Get<uint64_t>(Data(), tag::LinkedTrackID) != nullptr; }
uint32_t FileDescriptor::GetLinkedTrackID() const { return static_cast<uint32_t>(GetU(Data(), tag::LinkedTrackID)); }
int64_t FileDescriptor::GetContainerDuration() const { return GetI(Data(), tag::ContainerDuration); }
UL FileDescriptor::GetEssenceContainer() const { return GetOr<UL>(Data(), tag::EssenceContainer); }

std::vector<std::shared_ptr<GenericDescriptor>> MultipleDescriptor::GetSubDescriptors() const {
  return Refs<GenericDescriptor>(Data(), tag::SubDescriptors);
}

namespace {
// Takes the first tag that is present, whatever its value, so a stored 0 is returned and does not
// fall through to the next tag.
uint32_t Size3(const SetData& d, uint16_t first, uint16_t second, uint16_t third) {
  for (uint16_t t : {first, second, third})
    if (const uint64_t* v = Get<uint64_t>(d, t)) return static_cast<uint32_t>(*v);
  return 0;
}
}  // namespace

UL PictureDescriptor::GetPictureEssenceCoding() const { return GetOr<UL>(Data(), tag::PictureEssenceCoding); }
Rational PictureDescriptor::GetAspectRatio() const { return GetOr<Rational>(Data(), tag::AspectRatio); }
uint8_t PictureDescriptor::GetFrameLayout() const { return static_cast<uint8_t>(GetU(Data(), tag::FrameLayout)); }
uint32_t PictureDescriptor::GetStoredWidth() const { return static_cast<uint32_t>(GetU(Data(), tag::StoredWidth)); }
uint32_t PictureDescriptor::GetStoredHeight() const { return static_cast<uint32_t>(GetU(Data(), tag::StoredHeight)); }
// There is only one fallback here, so the stored width is passed twice to fill the third place.
uint32_t PictureDescriptor::GetSampledWidth() const {
  return Size3(Data(), tag::SampledWidth, tag::StoredWidth, tag::StoredWidth);
}
uint32_t PictureDescriptor::GetSampledHeight() const {
  return Size3(Data(), tag::SampledHeight, tag::StoredHeight, tag::StoredHeight);
}
// Falls back from display to sampled to stored width: with no DisplayWidth, a SampledWidth of 1440
// and a StoredWidth of 1920, the result is 1440.
uint32_t PictureDescriptor::GetDisplayWidth() const {
  return Size3(Data(), tag::DisplayWidth, tag::SampledWidth, tag::StoredWidth);
}
uint32_t PictureDescriptor::GetDisplayHeight() const {
  return Size3(Data(), tag::DisplayHeight, tag::SampledHeight, tag::StoredHeight);
}
uint32_t PictureDescriptor::GetComponentDepth() const {
  return static_cast<uint32_t>(GetU(Data(), tag::ComponentDepth));
}

Rational SoundDescriptor::GetAudioSamplingRate() const { return GetOr<Rational>(Data(), tag::AudioSamplingRate); }
uint32_t SoundDescriptor::GetChannelCount() const { return static_cast<uint32_t>(GetU(Data(), tag::ChannelCount)); }
uint32_t SoundDescriptor::GetQuantizationBits() const {
  return static_cast<uint32_t>(GetU(Data(), tag::QuantizationBits));
}
// Any non-zero stored value counts as locked.
bool SoundDescriptor::GetLocked() const { return GetU(Data(), tag::Locked) != 0; }
uint16_t SoundDescriptor::GetBlockAlign() const { return static_cast<uint16_t>(GetU(Data(), tag::BlockAlign)); }
uint32_t SoundDescriptor::GetAverageBytesPerSecond() const {
  return static_cast<uint32_t>(GetU(Data(), tag::AverageBytesPerSecond));
}

}  // namespace smdk
