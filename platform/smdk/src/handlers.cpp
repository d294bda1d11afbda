/*
 * Supplies the empty default bodies, so a handler overrides just the callbacks it wants; elements
 * are declined until a subclass overrides AcceptElement.
 */
#include "smdk/handlers.h"

namespace smdk {

void MXFStructureHandler::OnPartitionPack(const UL&, const PartitionPack&, uint64_t) {}
void MXFStructureHandler::OnRunIn(uint64_t) {}
void MXFIndexHandler::OnIndexTableSegment(const IndexTableSegment&) {}
bool MXFGCEssenceHandler::AcceptElement(const UL&) { return false; }
void MXFGCEssenceHandler::OnElement(const UL&, const uint8_t*, uint64_t) {}
void MXFMetadataModelHandler::OnHeaderMetadata(std::shared_ptr<MetadataRoot>) {}

}  // namespace smdk
