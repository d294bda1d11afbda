/*
 * Offers clip-level values through an abstract interface that a factory builds from a shared
 * Preface, so callers need not walk the metadata graph themselves.
 */
#pragma once
// Clip-level values gathered from the header metadata.

#include <memory>

#include "smdk/metadata.h"

namespace smdk {

struct SMDKMasterMetadata {
  virtual ~SMDKMasterMetadata() = default;
  virtual Timestamp GetCreationTimestamp() const = 0;
  virtual uint16_t GetRecordingMode() const = 0;
  virtual bool GetDropFrame() const = 0;
  virtual uint64_t GetStartTimecode() const = 0;
};

std::shared_ptr<SMDKMasterMetadata> createSMDKMasterMetadata(std::shared_ptr<Preface> preface);

}  // namespace smdk
