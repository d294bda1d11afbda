/*
 * Condenses a preface and the packages under it into four read-only values: creation time,
 * recording mode, drop-frame flag and start timecode. The constructor does all the work by walking
 * from the preface to its content storage, the packages and their tracks and descriptors, and the
 * getters return what it stored. Values that are not found stay zero or false, as they do for a
 * null preface.
 */
#include "smdk/master.h"

#include "model.h"
#include "properties.h"

namespace smdk {
namespace {

namespace tag = detail::tag;

// Sony's private RecordingMode property on the picture descriptor.
constexpr UL kRecordingMode = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x0E,
                               0x0F, 0x42, 0x52, 0x44, 0x01, 0x01, 0x00, 0x00};

// Getters return a default value for a missing tag, so choosing a fallback date needs this test
// for presence.
bool Has(const MetadataRoot& o, uint16_t t) { return o.Data().values.count(t) != 0; }

// Tracks are tried in order. A timecode counts when it is the track's segment itself or the first
// component of its sequence; later components are not examined.
std::shared_ptr<TimecodeComponent> FirstTimecode(const std::shared_ptr<GenericPackage>& package) {
  if (!package) return nullptr;
  for (const auto& track : package->GetTracks()) {
    auto segment = track->GetSegment();
    if (auto tc = std::dynamic_pointer_cast<TimecodeComponent>(segment)) return tc;
    if (auto seq = std::dynamic_pointer_cast<Sequence>(segment)) {
      auto components = seq->GetComponents();
      if (!components.empty())
        if (auto tc = std::dynamic_pointer_cast<TimecodeComponent>(components.front())) return tc;
    }
  }
  return nullptr;
}

class Master final : public SMDKMasterMetadata {
 public:
  explicit Master(const std::shared_ptr<Preface>& preface) {
    if (!preface) return;
    std::shared_ptr<MaterialPackage> material;
    std::shared_ptr<SourcePackage> source;
    if (auto storage = preface->GetContentStorage())
      for (const auto& p : storage->GetPackages()) {
        if (!material) material = std::dynamic_pointer_cast<MaterialPackage>(p);
        if (!source) source = std::dynamic_pointer_cast<SourcePackage>(p);
      }

    if (source && Has(*source, tag::PackageCreationDate))
      created_ = source->GetPackageCreationDate();
    else if (Has(*preface, tag::LastModifiedDate))
      created_ = preface->GetLastModifiedDate();

    auto tc = FirstTimecode(material);
    // The material package's timecode takes precedence; the source package is searched only if the
    // material package gave none.
    if (!tc) tc = FirstTimecode(source);
    if (tc) {
      start_ = static_cast<uint64_t>(tc->GetStartTimecode());
      drop_ = tc->GetDropFrame();
    }

    if (source) {
      std::shared_ptr<PictureDescriptor> picture;
      auto descriptor = source->GetDescriptor();
      if (auto multiple = std::dynamic_pointer_cast<MultipleDescriptor>(descriptor)) {
        for (const auto& sub : multiple->GetSubDescriptors())
          if ((picture = std::dynamic_pointer_cast<PictureDescriptor>(sub))) break;
      } else {
        picture = std::dynamic_pointer_cast<PictureDescriptor>(descriptor);
      }
      Bytes value;
      if (picture && picture->GetDarkProperty(kRecordingMode, value)) {
        // An absent property leaves mode_ at 0, while one of the wrong length throws out of the
        // constructor. Bytes 01 2C give 300.
        if (value.size() != 2) throw Error("RecordingMode has the wrong length " + std::to_string(value.size()));
        mode_ = static_cast<uint16_t>((value[0] << 8) | value[1]);
      }
    }
  }

  Timestamp GetCreationTimestamp() const override { return created_; }
  uint16_t GetRecordingMode() const override { return mode_; }
  bool GetDropFrame() const override { return drop_; }
  uint64_t GetStartTimecode() const override { return start_; }

 private:
  Timestamp created_{0, 0, 0, 0, 0, 0, 0};
  uint16_t mode_ = 0;
  bool drop_ = false;
  uint64_t start_ = 0;
};

}  // namespace

std::shared_ptr<SMDKMasterMetadata> createSMDKMasterMetadata(std::shared_ptr<Preface> preface) {
  return std::make_shared<Master>(preface);
}

}  // namespace smdk
