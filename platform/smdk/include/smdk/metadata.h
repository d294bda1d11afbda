/*
 * Gives typed access to decoded header sets. The header parser creates an object of the class that
 * matches a set's key, fills the SetData it owns and links children through strong references; the
 * derived classes add getters over that data and no fields of their own. Navigation runs downward
 * from Preface through ContentStorage to packages, tracks and segments, and no class offers a way
 * back to its parent. Several getters return a base type, which the caller narrows with a cast.
 */
#pragma once
// Header-metadata object model. Objects are told apart with
// std::dynamic_pointer_cast. Getters of absent properties answer 0, an empty
// list or null.

#include <memory>
#include <string>
#include <vector>

#include "smdk/types.h"

namespace smdk {

namespace detail {
// Left incomplete here so that users of the model don't depend on how sets are stored.
struct SetData;
}

class MetadataRoot {
 public:
  // Constructor and destructor are defined out of line because unique_ptr needs the complete
  // SetData to delete it. That member also makes objects non-copyable, so they are passed around
  // by shared_ptr.
  MetadataRoot();
  virtual ~MetadataRoot();

  UL GetInstanceUID() const;
  // Local items that were not decoded, keyed by their primer UL.
  bool HasDarkProperty(const UL& key) const;
  bool GetDarkProperty(const UL& key, Bytes& value) const;

  // The set's own key.
  UL GetSetKey() const;

  // Library use: the decoded set behind the object.
  detail::SetData& Data() const { return *data_; }

 private:
  std::unique_ptr<detail::SetData> data_;
};

class Identification : public MetadataRoot {
 public:
  std::u16string GetCompanyName() const;
  std::u16string GetProductName() const;
  Timestamp GetModificationDate() const;
};

class ContentStorage;
class GenericPackage;
class Track;
class Component;
class Segment;
class GenericDescriptor;

class Preface : public MetadataRoot {
 public:
  std::shared_ptr<ContentStorage> GetContentStorage() const;
  Timestamp GetLastModifiedDate() const;
  uint16_t GetVersion() const;
  UL GetOperationalPattern() const;
  std::vector<UL> GetEssenceContainers() const;
  std::vector<std::shared_ptr<Identification>> GetIdentifications() const;
};

class EssenceContainerData : public MetadataRoot {
 public:
  // A UID value and not an object: find the package by comparing it with GetPackageUID.
  UMID GetLinkedPackageUID() const;
  uint32_t GetIndexSID() const;
  uint32_t GetBodySID() const;
};

class ContentStorage : public MetadataRoot {
 public:
  std::vector<std::shared_ptr<GenericPackage>> GetPackages() const;
  std::vector<std::shared_ptr<EssenceContainerData>> GetEssenceContainerData() const;
};

class GenericPackage : public MetadataRoot {
 public:
  UMID GetPackageUID() const;
  std::u16string GetName() const;
  Timestamp GetPackageCreationDate() const;
  Timestamp GetPackageModifiedDate() const;
  std::vector<std::shared_ptr<Track>> GetTracks() const;
};

// Adds no getters; the distinct type is what tells it from a SourcePackage in GetPackages.
class MaterialPackage : public GenericPackage {};

class SourcePackage : public GenericPackage {
 public:
  std::shared_ptr<GenericDescriptor> GetDescriptor() const;
};

class Track : public MetadataRoot {
 public:
  uint32_t GetTrackID() const;
  uint32_t GetTrackNumber() const;
  // May be a Sequence, SourceClip or TimecodeComponent; cast to find out.
  std::shared_ptr<Segment> GetSegment() const;
};

class TimelineTrack : public Track {
 public:
  Rational GetEditRate() const;
  int64_t GetOrigin() const;
};

class Component : public MetadataRoot {
 public:
  UL GetDataDefinition() const;
  int64_t GetDuration() const;
};

class Segment : public Component {};

class Sequence : public Segment {
 public:
  std::vector<std::shared_ptr<Component>> GetComponents() const;
};

class SourceClip : public Segment {
 public:
  int64_t GetStartPosition() const;
  UMID GetSourcePackageID() const;
  uint32_t GetSourceTrackID() const;
};

class TimecodeComponent : public Segment {
 public:
  int64_t GetStartTimecode() const;
  // A whole number, such as 30 for a rate of 30000/1001, so the exact rate has to come from the
  // track's edit rate.
  uint16_t GetRoundedTimecodeBase() const;
  bool GetDropFrame() const;
};

class GenericDescriptor : public MetadataRoot {};

class FileDescriptor : public GenericDescriptor {
 public:
  Rational GetSampleRate() const;
  // Needed because GetLinkedTrackID answers 0 both for an absent property and for a stored 0.
  bool HasLinkedTrackID() const;
  uint32_t GetLinkedTrackID() const;
  int64_t GetContainerDuration() const;
  UL GetEssenceContainer() const;
};

class MultipleDescriptor : public FileDescriptor {
 public:
  // An entry can itself be a MultipleDescriptor, so a full walk has to recurse; the parser caps
  // nesting at 64 sets.
  std::vector<std::shared_ptr<GenericDescriptor>> GetSubDescriptors() const;
};

class PictureDescriptor : public FileDescriptor {
 public:
  UL GetPictureEssenceCoding() const;
  Rational GetAspectRatio() const;
  uint8_t GetFrameLayout() const;
  uint32_t GetStoredWidth() const;
  uint32_t GetStoredHeight() const;
  uint32_t GetSampledWidth() const;   // falls back to the stored size
  uint32_t GetSampledHeight() const;
  uint32_t GetDisplayWidth() const;   // falls back to sampled, then stored
  uint32_t GetDisplayHeight() const;
  uint32_t GetComponentDepth() const;
};

class CDCIPictureDescriptor : public PictureDescriptor {};
class RGBAPictureDescriptor : public PictureDescriptor {};

class SoundDescriptor : public FileDescriptor {
 public:
  Rational GetAudioSamplingRate() const;
  uint32_t GetChannelCount() const;
  uint32_t GetQuantizationBits() const;
  bool GetLocked() const;
  uint16_t GetBlockAlign() const;            // WAVE and AES3 descriptors
  uint32_t GetAverageBytesPerSecond() const;  // WAVE and AES3 descriptors
};

class WaveAudioDescriptor : public SoundDescriptor {};
class AES3AudioDescriptor : public SoundDescriptor {};

class DataDescriptor : public FileDescriptor {};

}  // namespace smdk
