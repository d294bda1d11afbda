/*
 * Copies the fields of each reported partition pack into a record of its own, so that the list
 * does not depend on the library's pack once the callback returns. Records stay in the order of
 * the callbacks, which matters to a search that keeps the last match.
 */
#include "F65MXFStructureHandler.h"

F65MXFStructureHandler::~F65MXFStructureHandler() = default;

void F65MXFStructureHandler::OnPartitionPack(const smdk::UL& key, const smdk::PartitionPack& pack,
                                             uint64_t packLength) {
    F65PartitionRecord record;
    record.partitionKey = key;
    record.packLength = packLength;
    record.majorVersion = pack.MajorVersion;
    record.minorVersion = pack.MinorVersion;
    record.kagSize = pack.KAGSize;
    record.thisPartition = pack.ThisPartition;
    record.previousPartition = pack.PreviousPartition;
    record.footerPartition = pack.FooterPartition;
    record.headerByteCount = pack.HeaderByteCount;
    record.indexByteCount = pack.IndexByteCount;
    record.indexSID = pack.IndexSID;
    record.bodyOffset = pack.BodyOffset;
    record.bodySID = pack.BodySID;
    record.operationalPattern = pack.OperationalPattern;
    record.essenceContainers = pack.EssenceContainers;
    // Moving hands over the essenceContainers vector without a second copy; record must not be
    // read after this.
    partitions_.push_back(std::move(record));
}

void F65MXFStructureHandler::OnRunIn(uint64_t runInBytes) { runIn_ = runInBytes; }
