#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "F65EssenceLocator.h"
#include "F65MXFIndexHandler.h"
#include "F65MXFStructureHandler.h"

namespace {

struct Partition {
    uint64_t thisPartition, packLength, headerBytes, indexBytes, bodyOffset;
    uint32_t bodySID;
};

smdk::IndexTableSegment Segment(uint32_t editUnitByteCount, const std::vector<uint32_t>& deltas) {
    smdk::IndexTableSegment s;
    s.EditUnitByteCount = editUnitByteCount;
    for (uint32_t d : deltas) s.DeltaEntries.push_back({0, 0, d});
    return s;
}

struct Clip {
    std::shared_ptr<F65MXFIndexHandler> index = std::make_shared<F65MXFIndexHandler>();
    std::shared_ptr<F65MXFStructureHandler> structure = std::make_shared<F65MXFStructureHandler>();
    F65EssenceLocator locator;

    Clip(const std::vector<smdk::IndexTableSegment>& segments, const std::vector<Partition>& partitions) {
        for (const auto& s : segments) index->OnIndexTableSegment(s);
        for (const Partition& p : partitions) {
            smdk::PartitionPack pack;
            pack.ThisPartition = p.thisPartition;
            pack.HeaderByteCount = p.headerBytes;
            pack.IndexByteCount = p.indexBytes;
            pack.BodyOffset = p.bodyOffset;
            pack.BodySID = p.bodySID;
            structure->OnPartitionPack(smdk::UL{}, pack, p.packLength);
        }
        locator.SetIndexHandler(index);
        locator.SetStructureHandler(structure);
    }
};

// One segment of 2,000,000-byte edit units; header, one body partition at 65,536, footer.
Clip Example() {
    return Clip({Segment(2000000, {0, 512, 1900000, 1950000})},
                {{0, 124, 4096, 0, 0, 0}, {65536, 124, 0, 0, 0, 1}, {90000000, 124, 0, 300, 0, 0}});
}

struct LocateCase {
    uint64_t frame;
    int32_t element;
    bool ok;
    uint64_t offset;
    uint32_t size;
};

TEST(EssenceLocator, ExampleClip) {
    Clip clip = Example();
    const LocateCase cases[] = {
        {10, 1, true, 20066172, 1899488},  // 65,536 + 124 + 20,000,512
        {10, 3, true, 65536 + 124 + 20000000 + 1950000, 50000},
        {0, 0, true, 65660, 512},
        {0, 2, true, 65660 + 1900000, 50000},
        {1, 1, true, 65660 + 2000512, 1899488},
        {0, 4, false, 0, 0},
        {0, -1, false, 0, 0},
    };
    for (const LocateCase& c : cases) {
        uint64_t offset = 7;
        uint32_t size = 7;
        EXPECT_EQ(clip.locator.GetElementOffset(c.frame, c.element, offset), c.ok) << c.frame << "/" << c.element;
        EXPECT_EQ(clip.locator.GetElementSize(c.frame, c.element, size), c.ok) << c.frame << "/" << c.element;
        EXPECT_EQ(offset, c.ok ? c.offset : 7) << "untouched on failure";
        EXPECT_EQ(size, c.ok ? c.size : 7u);
    }
}

TEST(EssenceLocator, PartitionChoiceByBodyOffset) {
    Clip clip({Segment(1000000, {0, 100})},
              {{0, 124, 0, 0, 0, 0}, {4096, 124, 0, 0, 0, 1}, {20000000, 124, 0, 0, 10000000, 1},
               {40000000, 124, 0, 0, 0, 0}});
    struct Case {
        uint64_t streamOffset;
        bool ok;
        uint64_t index;
    };
    for (const Case& c : {Case{0, true, 1}, Case{9999999, true, 1}, Case{10000000, true, 2},
                          Case{UINT64_MAX, true, 2}}) {
        uint64_t index = 99;
        EXPECT_EQ(clip.locator.FindPartition(c.streamOffset, index), c.ok) << c.streamOffset;
        EXPECT_EQ(index, c.index) << c.streamOffset;
    }
    uint64_t offset = 0;
    ASSERT_TRUE(clip.locator.GetElementOffset(10, 0, offset));
    EXPECT_EQ(offset, 20000000u + 124u - 10000000u + 10000000u) << "frame 10 lies in the second body";
    ASSERT_TRUE(clip.locator.GetElementOffset(9, 1, offset));
    EXPECT_EQ(offset, 4096u + 124u + 9000100u);
}

TEST(EssenceLocator, Refusals) {
    struct Case {
        const char* why;
        Clip clip;
    };
    Case cases[] = {
        {"two segments", Clip({Segment(1000, {0, 10}), Segment(1000, {0, 10})}, {{0, 124, 0, 0, 0, 1}})},
        {"variable bit rate", Clip({Segment(0, {0, 10})}, {{0, 124, 0, 0, 0, 1}})},
        {"no segment", Clip({}, {{0, 124, 0, 0, 0, 1}})},
        {"no partition", Clip({Segment(1000, {0, 10})}, {})},
        {"no body partition", Clip({Segment(1000, {0, 10})}, {{0, 124, 0, 0, 0, 0}})},
        {"offsets below the first body", Clip({Segment(1000, {0, 10})}, {{0, 124, 0, 0, 5000, 1}})},
        {"deltas out of order", Clip({Segment(1000, {0, 900, 10})}, {{0, 124, 0, 0, 0, 1}})},
    };
    for (Case& c : cases) {
        uint64_t offset = 0;
        uint32_t size = 0;
        const bool located = c.clip.locator.GetElementOffset(0, 1, offset) && c.clip.locator.GetElementSize(0, 1, size);
        EXPECT_FALSE(located) << c.why;
    }
}

TEST(EssenceLocator, FrameNumbersThatWouldWrapAreRefused) {
    Clip clip = Example();
    uint64_t offset = 0;
    EXPECT_FALSE(clip.locator.GetElementOffset(UINT64_MAX / 1000, 1, offset));
    EXPECT_TRUE(clip.locator.GetElementOffset(1000000, 1, offset));
}

TEST(StructureHandler, KeepsEveryPackField) {
    F65MXFStructureHandler handler;
    smdk::PartitionPack pack;
    pack.MajorVersion = 1;
    pack.MinorVersion = 3;
    pack.KAGSize = 512;
    pack.ThisPartition = 11;
    pack.PreviousPartition = 12;
    pack.FooterPartition = 13;
    pack.HeaderByteCount = 14;
    pack.IndexByteCount = 15;
    pack.IndexSID = 16;
    pack.BodyOffset = 17;
    pack.BodySID = 18;
    pack.OperationalPattern[3] = 0x34;
    pack.EssenceContainers.push_back(smdk::UL{1});
    pack.EssenceContainers.push_back(smdk::UL{2});
    smdk::UL key{};
    key[13] = 0x03;
    handler.OnPartitionPack(key, pack, 124);
    handler.OnRunIn(5);
    ASSERT_EQ(handler.Partitions().size(), 1u);
    const F65PartitionRecord& r = handler.Partitions()[0];
    EXPECT_EQ(r.partitionKey, key);
    EXPECT_EQ(r.packLength, 124u);
    EXPECT_EQ(r.majorVersion, 1);
    EXPECT_EQ(r.minorVersion, 3);
    EXPECT_EQ(r.kagSize, 512u);
    EXPECT_EQ(r.thisPartition, 11u);
    EXPECT_EQ(r.previousPartition, 12u);
    EXPECT_EQ(r.footerPartition, 13u);
    EXPECT_EQ(r.headerByteCount, 14u);
    EXPECT_EQ(r.indexByteCount, 15u);
    EXPECT_EQ(r.indexSID, 16u);
    EXPECT_EQ(r.bodyOffset, 17u);
    EXPECT_EQ(r.bodySID, 18u);
    EXPECT_EQ(r.operationalPattern, pack.OperationalPattern);
    EXPECT_EQ(r.essenceContainers, pack.EssenceContainers);
}

}  // namespace
