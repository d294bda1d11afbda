#pragma once
// Random-access MXF reader over a seekable input stream.

#include <cstdint>
#include <istream>
#include <memory>

#include "smdk/handlers.h"

namespace smdk {

enum SMDKValidationMode : int32_t { SMDKValidationLenient = 0, SMDKValidationStrict = 1 };

struct SMDKRandomReader {
  virtual ~SMDKRandomReader() = default;

  virtual void RegisterMetadataHandler(std::shared_ptr<SMDKMetadataHandler> handler) = 0;
  virtual void RegisterEssenceHandler(std::shared_ptr<MXFGCEssenceHandler> handler) = 0;
  virtual void RegisterStructureHandler(std::shared_ptr<MXFStructureHandler> handler) = 0;
  virtual void RegisterIndexHandler(std::shared_ptr<MXFIndexHandler> handler) = 0;

  // 0 = header partition, the only value served.
  virtual void ReadHeaderMetadata(uint32_t partition) = 0;
  // indexSID 0 = every SID; withEntries 0 = segments without their index entries.
  virtual void ReadIndexTables(uint32_t indexSID, uint32_t withEntries) = 0;
  virtual void ReadPartitions() = 0;
  // bodySID 0 = the first essence container.
  virtual void ReadEditUnit(int64_t position, uint32_t bodySID) = 0;
};

// Keeps a reference to the stream, which must outlive the reader.
std::shared_ptr<SMDKRandomReader> createSMDKRandomReader(std::istream& stream,
                                                         SMDKValidationMode mode);

}  // namespace smdk
