/*
 * Turns the reader's callbacks into plain vectors, so that a test can run a parse and afterwards
 * look at what was delivered. MemoryClip builds a reader over its own stream and registers four
 * handlers that share one Recorder by reference. Each vector keeps the order of its own calls, but
 * the order between different kinds of callback is not kept.
 */
#pragma once
// Handlers that record every callback, and a reader over bytes in memory.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "smdk/smdk.h"

namespace mxftest {

struct Recorder {
  struct Pack {
    smdk::UL key;
    smdk::PartitionPack pack;
    uint64_t length;
  };
  struct Element {
    smdk::UL key;
    smdk::Bytes value;
  };
  std::vector<std::shared_ptr<smdk::MetadataRoot>> roots;
  std::vector<Pack> packs;
  std::vector<uint64_t> runIns;
  std::vector<smdk::IndexTableSegment> segments;
  // Keys are noted here before the answer is given, so refused elements appear too, while elements
  // holds what was then delivered.
  std::vector<smdk::UL> offered;
  std::vector<Element> elements;
  bool acceptAll = true;
};

struct RecStructure : smdk::MXFStructureHandler {
  explicit RecStructure(Recorder& r) : r(r) {}
  void OnPartitionPack(const smdk::UL& k, const smdk::PartitionPack& p, uint64_t n) override {
    r.packs.push_back({k, p, n});
  }
  void OnRunIn(uint64_t n) override { r.runIns.push_back(n); }
  Recorder& r;
};
struct RecIndex : smdk::MXFIndexHandler {
  explicit RecIndex(Recorder& r) : r(r) {}
  void OnIndexTableSegment(const smdk::IndexTableSegment& s) override { r.segments.push_back(s); }
  Recorder& r;
};
struct RecEssence : smdk::MXFGCEssenceHandler {
  explicit RecEssence(Recorder& r) : r(r) {}
  bool AcceptElement(const smdk::UL& k) override {
    r.offered.push_back(k);
    return r.acceptAll;
  }
  void OnElement(const smdk::UL& k, const uint8_t* v, uint64_t n) override {
    // Copies the n bytes, so the recorded value does not depend on the reader's buffer after the
    // callback returns.
    r.elements.push_back({k, smdk::Bytes(v, v + n)});
  }
  Recorder& r;
};
struct RecMetadata : smdk::SMDKMetadataHandler {
  explicit RecMetadata(Recorder& r) : r(r) {}
  void OnHeaderMetadata(std::shared_ptr<smdk::MetadataRoot> root) override { r.roots.push_back(root); }
  Recorder& r;
};

// A reader with all four recording handlers over a copy of the bytes.
struct MemoryClip {
  explicit MemoryClip(const smdk::Bytes& bytes, smdk::SMDKValidationMode mode = smdk::SMDKValidationStrict)
      : stream(std::string(bytes.begin(), bytes.end())), reader(smdk::createSMDKRandomReader(stream, mode)) {
    reader->RegisterMetadataHandler(std::make_shared<RecMetadata>(rec));
    reader->RegisterEssenceHandler(std::make_shared<RecEssence>(rec));
    reader->RegisterStructureHandler(std::make_shared<RecStructure>(rec));
    reader->RegisterIndexHandler(std::make_shared<RecIndex>(rec));
  }
  // Members are built in this order, so the stream exists before the reader is created on it, and
  // the reader is destroyed first. The handlers refer to this rec, so a clip must stay where it
  // was built.
  Recorder rec;
  std::istringstream stream;
  std::shared_ptr<smdk::SMDKRandomReader> reader;
};

}  // namespace mxftest
