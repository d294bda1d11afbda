// libFuzzer target: the four reads, the object graph, master metadata and the
// acquisition parser over arbitrary bytes. Only smdk::Error may leave a read.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "smdk/inspect.h"
#include "smdk/smdk.h"

namespace {

using namespace smdk;

struct Essence : MXFGCEssenceHandler {
  // Byte 12 alone decides. The builder's kDataElement has 0x17 there, while its picture (0x15) and
  // sound (0x16) elements are turned down and so do not reach OnElement.
  bool AcceptElement(const UL& key) override { return key[12] == 0x17 || key[12] == 0x07; }
  void OnElement(const UL&, const uint8_t* value, uint64_t length) override {
    // The element value as an acquisition stream exercises the model parser.
    auto parser = createMXFAcquisitionMetadataModelParser();
    // An Error has to stop here: the reader passes handler exceptions on unchanged, so it would
    // otherwise end ReadEditUnit before the remaining elements are offered.
    try {
      parser->Parse({{136, Bytes(value, value + length)}});
    } catch (const Error&) {
    }
  }
};

void Visit(const std::shared_ptr<MetadataRoot>& o, int depth);

void VisitComponent(const std::shared_ptr<Component>& c, int depth) {
  // Callers pass GetSegment() and GetComponents() results unchecked, so a null ends the walk here.
  // The getters below are called for their work alone; GetDuration, for one, sums the components
  // of a sequence that has no duration.
  if (!c) return;
  (void)c->GetDuration();
  (void)c->GetDataDefinition();
  if (auto s = std::dynamic_pointer_cast<Sequence>(c))
    for (const auto& x : s->GetComponents()) VisitComponent(x, depth + 1);
}

void VisitDescriptor(const std::shared_ptr<GenericDescriptor>& d, int depth) {
  if (!d || depth > 64) return;
  if (auto p = std::dynamic_pointer_cast<PictureDescriptor>(d)) {
    (void)p->GetDisplayWidth();
    (void)p->GetDisplayHeight();
    (void)p->GetPictureEssenceCoding();
  }
  if (auto s = std::dynamic_pointer_cast<SoundDescriptor>(d)) (void)s->GetAudioSamplingRate();
  if (auto m = std::dynamic_pointer_cast<MultipleDescriptor>(d))
    for (const auto& x : m->GetSubDescriptors()) VisitDescriptor(x, depth + 1);
}

void Visit(const std::shared_ptr<MetadataRoot>& root, int) {
  auto preface = std::dynamic_pointer_cast<Preface>(root);
  if (!preface) return;
  // A try of its own lets the package walk below run even when the master metadata cannot be
  // derived. An Error from that walk leaves through ReadHeaderMetadata and is caught in RunAll.
  try {
    auto master = createSMDKMasterMetadata(preface);
    (void)master->GetStartTimecode();
    (void)master->GetRecordingMode();
  } catch (const Error&) {
  }
  auto storage = preface->GetContentStorage();
  if (!storage) return;
  for (const auto& p : storage->GetPackages()) {
    for (const auto& t : p->GetTracks()) VisitComponent(t->GetSegment(), 0);
    if (auto s = std::dynamic_pointer_cast<SourcePackage>(p)) VisitDescriptor(s->GetDescriptor(), 0);
  }
}

struct Metadata : SMDKMetadataHandler {
  void OnHeaderMetadata(std::shared_ptr<MetadataRoot> root) override { Visit(root, 0); }
};

void RunAll(const std::string& bytes, SMDKValidationMode mode) {
  std::istringstream in(bytes);
  auto reader = createSMDKRandomReader(in, mode);
  reader->RegisterMetadataHandler(std::make_shared<Metadata>());
  reader->RegisterEssenceHandler(std::make_shared<Essence>());
  reader->RegisterStructureHandler(std::make_shared<MXFStructureHandler>());
  reader->RegisterIndexHandler(std::make_shared<MXFIndexHandler>());
  // The header read is guarded separately, so bytes that fail here still reach the index,
  // partition and edit unit code.
  try {
    reader->ReadHeaderMetadata(0);
  } catch (const Error&) {
  }
  try {
    reader->ReadIndexTables(0, 1);
    reader->ReadPartitions();
  } catch (const Error&) {
  }
  for (int64_t position : {int64_t(0), int64_t(1)}) {
    try {
      reader->ReadEditUnit(position, 0);
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Strict mode refuses partition positions that lenient mode accepts, so the lenient run can get
  // further into the same damaged bytes.
  RunAll(bytes, SMDKValidationLenient);
  RunAll(bytes, SMDKValidationStrict);
  return 0;
}
