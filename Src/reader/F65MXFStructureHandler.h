// Collects every partition pack the MXF library reports.
#pragma once

#include <cstdint>
#include <vector>

#include <smdk/handlers.h>

// One partition pack as reported, plus the length of the pack itself. F65EssenceLocator sums
// thisPartition, packLength, headerByteCount and indexByteCount to find where the essence of the
// partition begins.
struct F65PartitionRecord {
    smdk::UL partitionKey{};
    uint64_t packLength = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint32_t kagSize = 0;
    uint64_t thisPartition = 0;
    uint64_t previousPartition = 0;
    uint64_t footerPartition = 0;
    uint64_t headerByteCount = 0;
    uint64_t indexByteCount = 0;
    uint32_t indexSID = 0;
    // A position in the essence stream, not in the file: where this partition's first essence byte
    // stands in that stream.
    uint64_t bodyOffset = 0;
    // 0 means that the partition carries no essence, and the locator's search skips it.
    uint32_t bodySID = 0;
    smdk::UL operationalPattern{};
    std::vector<smdk::UL> essenceContainers;
};

class F65MXFStructureHandler : public smdk::MXFStructureHandler {
public:
    ~F65MXFStructureHandler() override;
    void OnPartitionPack(const smdk::UL& key, const smdk::PartitionPack& pack,
                         uint64_t packLength) override;
    void OnRunIn(uint64_t runInBytes) override;

    // This is the live list: another OnPartitionPack may reallocate it and invalidate references
    // to its records.
    const std::vector<F65PartitionRecord>& Partitions() const { return partitions_; }

private:
    std::vector<F65PartitionRecord> partitions_;
    uint64_t runIn_ = 0;  // kept, not used
};
