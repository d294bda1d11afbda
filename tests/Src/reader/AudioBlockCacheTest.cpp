/*
 * Checks the audio block cache and the conversion of PCM bytes to float. Record fills buffers with
 * a byte made from frame and channel, so a lookup shows whose samples it returned. A block is
 * found by clip and start frame; the first test takes one through its life of inserting, looking
 * up, marking as delivered, completing and removing. The other cache tests cover repeated inserts,
 * eviction within a block, the bound on the number of blocks, and calls for blocks that do not
 * exist.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "F65AudioBlockCache.h"
#include "PcmConvert.h"

namespace {

F65AudioFrameRecord Record(uint64_t frame, uint32_t channels) {
    F65AudioFrameRecord record;
    record.frame = frame;
    for (uint32_t c = 0; c < channels; ++c) {
        F65EssenceBuffer buffer(16);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(buffer.Reserve(8));
        // Frame 11, channel 1 gives 11 * 16 + 1 = 177. memset keeps the low 8 bits, so the values
        // are distinct only for frames below 16 with at most 16 channels.
        std::memset(buffer.RawData(), static_cast<int>(frame * 16 + c), 8);
        record.channels.push_back(buffer);
    }
    return record;
}

uint8_t FirstByte(F65EssenceBuffer& buffer) { return buffer.RawData()[0]; }

TEST(AudioBlockCache, InsertLookupDeliverAndComplete) {
    F65AudioBlockCache cache;
    const uint32_t clip = 7;
    EXPECT_FALSE(cache.HasBlock(clip, 10));
    EXPECT_FALSE(cache.IsComplete(clip, 10)) << "absent block";
    // The arguments are the clip, the frame, the block's start frame, the samples, and then the
    // block's size: 2 frames by 2 channels.
    ASSERT_TRUE(cache.Insert(clip, 10, 10, Record(10, 2), 2, 2));
    ASSERT_TRUE(cache.Insert(clip, 11, 10, Record(11, 2), 2, 2));
    EXPECT_TRUE(cache.HasBlock(clip, 10));

    struct LookupCase {
        uint64_t frame;
        uint32_t channel;
        bool found;
        uint8_t firstByte;
    };
    // The two misses are a channel beyond the record's two and a frame that was not inserted.
    const LookupCase lookups[] = {{10, 0, true, 160}, {10, 1, true, 161}, {11, 1, true, 177},
                                  {10, 2, false, 0}, {12, 0, false, 0}};
    for (const LookupCase& c : lookups) {
        F65EssenceBuffer out(16);
        EXPECT_EQ(cache.Lookup(clip, c.frame, 10, c.channel, out), c.found) << c.frame << "/" << c.channel;
        if (c.found) {
            EXPECT_EQ(FirstByte(out), c.firstByte);
        }
    }
    F65EssenceBuffer other(16);
    EXPECT_FALSE(cache.Lookup(clip, 10, 11, 0, other)) << "another start frame is another block";
    EXPECT_FALSE(cache.Lookup(clip + 1, 10, 10, 0, other)) << "another clip";

    // Marks name the row within the block, not the absolute frame: row 1 is frame 11. (5, 0) and
    // (1, 9) lie outside the 2 by 2 block and must not count; a plain count of calls would reach
    // four with (5, 0) and report the block complete too early.
    const uint64_t marks[][2] = {{0, 0}, {0, 1}, {1, 0}, {5, 0}, {1, 9}};
    for (const auto& m : marks) {
        EXPECT_FALSE(cache.IsComplete(clip, 10));
        cache.MarkDelivered(clip, 10, m[0], static_cast<uint32_t>(m[1]));
    }
    EXPECT_FALSE(cache.IsComplete(clip, 10)) << "(1, 1) is still missing";
    cache.MarkDelivered(clip, 10, 1, 1);
    EXPECT_TRUE(cache.IsComplete(clip, 10));
    cache.RemoveBlock(clip, 10);
    EXPECT_FALSE(cache.HasBlock(clip, 10));
    EXPECT_EQ(cache.BlockCount(), 0u);
}

TEST(AudioBlockCache, InsertingACachedFrameChangesNothing) {
    F65AudioBlockCache cache;
    ASSERT_TRUE(cache.Insert(1, 0, 0, Record(0, 1), 3, 1));
    // The second record would read 9 * 16 = 144. Insert still returns true, so success does not
    // tell the caller whether its samples were stored.
    ASSERT_TRUE(cache.Insert(1, 0, 0, Record(9, 1), 3, 1));
    F65EssenceBuffer out(16);
    ASSERT_TRUE(cache.Lookup(1, 0, 0, 0, out));
    EXPECT_EQ(FirstByte(out), 0) << "the first insert's samples stay";
}

TEST(AudioBlockCache, AFullBlockEvictsItsOldestFrame) {
    F65AudioBlockCache cache;
    // The block has room for 2 frames, so inserting frame 2 pushes out frame 0.
    for (uint64_t f = 0; f < 3; ++f) ASSERT_TRUE(cache.Insert(1, f, 0, Record(f, 1), 2, 1));
    F65EssenceBuffer out(16);
    EXPECT_FALSE(cache.Lookup(1, 0, 0, 0, out)) << "frame 0 was evicted";
    EXPECT_TRUE(cache.Lookup(1, 1, 0, 0, out));
    EXPECT_TRUE(cache.Lookup(1, 2, 0, 0, out));
}

TEST(AudioBlockCache, HandedOutBuffersOutliveTheirBlock) {
    F65AudioBlockCache cache;
    ASSERT_TRUE(cache.Insert(1, 4, 4, Record(4, 1), 1, 1));
    F65EssenceBuffer out(16);
    ASSERT_TRUE(cache.Lookup(1, 4, 4, 0, out));
    // The buffer must keep its samples alive without the block; 4 * 16 = 64 is read after the
    // removal.
    cache.RemoveBlock(1, 4);
    EXPECT_EQ(FirstByte(out), 64);
}

TEST(AudioBlockCache, ABlockWithoutRowsIsComplete) {
    F65AudioBlockCache cache;
    // With 0 rows there is no cell left to deliver, so the block counts as complete at once,
    // unlike an absent block.
    ASSERT_TRUE(cache.Insert(1, 0, 0, Record(0, 2), 0, 2));
    EXPECT_TRUE(cache.HasBlock(1, 0));
    EXPECT_TRUE(cache.IsComplete(1, 0));
}

TEST(AudioBlockCache, BlocksThatNeverCompleteAreBounded) {
    F65AudioBlockCache cache;
    // A host that asks for channel 0 only: every request leaves an incomplete block.
    const uint32_t requests = F65AudioBlockCache::kMaxBlocks * 3;
    for (uint32_t r = 0; r < requests; ++r) {
        // The clips alternate between 1 and 2, so the bound holds for the cache as a whole and not
        // per clip. Blocks have two channels and only channel 0 is marked, so none completes.
        ASSERT_TRUE(cache.Insert(r % 2 + 1, r, r, Record(r, 2), 1, 2));
        cache.MarkDelivered(r % 2 + 1, r, 0, 0);
        ASSERT_LE(cache.BlockCount(), F65AudioBlockCache::kMaxBlocks);
    }
    // The oldest went first; the newest are still served.
    EXPECT_FALSE(cache.HasBlock(1, 0));
    const uint32_t last = requests - 1;
    EXPECT_TRUE(cache.HasBlock(last % 2 + 1, last));
    F65EssenceBuffer out(16);
    EXPECT_TRUE(cache.Lookup(last % 2 + 1, last, last, 1, out));
    EXPECT_EQ(cache.BlockCount(), F65AudioBlockCache::kMaxBlocks);
}

TEST(AudioBlockCache, QueriesCreateNothing) {
    F65AudioBlockCache cache;
    F65EssenceBuffer out(16);
    // The results are ignored on purpose: only the block count afterwards matters, as a query that
    // added an empty block would use up room.
    cache.Lookup(3, 0, 0, 0, out);
    cache.HasBlock(3, 0);
    cache.MarkDelivered(3, 0, 0, 0);
    cache.IsComplete(3, 0);
    cache.RemoveBlock(3, 0);
    EXPECT_EQ(cache.BlockCount(), 0u);
}

struct PcmCase {
    std::vector<uint8_t> bytes;
    uint32_t bytesPerSample;
    float expected;
    const char* why;
};

TEST(PcmConvert, PolarityAndScale) {
    const PcmCase cases[] = {
        {{0xFF, 0x7F}, 2, 32767.0f / 32768.0f, "positive 16-bit stays positive"},
        {{0x00, 0x80}, 2, -1.0f, "full-scale negative is -1"},
        {{0x01, 0x00}, 2, 1.0f / 32768.0f, "one step"},
        {{0xFF, 0xFF}, 2, -1.0f / 32768.0f, "minus one step"},
        {{0x00, 0x00, 0x80}, 3, -1.0f, "24-bit full-scale negative"},
        {{0xFF, 0xFF, 0x7F}, 3, 8388607.0f / 8388608.0f, "24-bit full-scale positive"},
        {{0x00, 0x00, 0x40}, 3, 0.5f, "24-bit half scale"},
        {{0x80}, 1, -1.0f, "8-bit"},
        {{0x00, 0x00, 0x00, 0x40}, 4, 0.5f, "32-bit"},
    };
    for (const PcmCase& c : cases) {
        float out = 0;
        // The bytes are little-endian: 00 00 40 is 0x400000, and divided by 2^23 that is 0.5. The
        // comparison is exact because these values fit a float without rounding.
        ASSERT_TRUE(ConvertPcmToFloat(1, c.bytes.data(), c.bytesPerSample, &out)) << c.why;
        EXPECT_EQ(out, c.expected) << c.why;
    }
    // A 16-bit sample of 1 moved to the top of 32 bits is 65536, and 65536 * 2^-31 = 1/32768, the
    // "one step" row above.
    EXPECT_EQ(kPcmToFloatFactor, std::ldexp(1.0f, -31));
}

TEST(PcmConvert, RunsAndRefusals) {
    // Three 16-bit samples: 0x4000 is 0.5, 0xC000 is -0.5 and 0x7FFF is just below 1.
    const uint8_t bytes[] = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F};
    float out[3] = {};
    ASSERT_TRUE(ConvertPcmToFloat(3, bytes, 2, out));
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_GT(out[2], 0.99f);
    // A count of 0 succeeds even with null pointers. Sample widths of 0 and 5 bytes are refused.
    EXPECT_TRUE(ConvertPcmToFloat(0, nullptr, 2, nullptr)) << "nothing to convert";
    EXPECT_FALSE(ConvertPcmToFloat(1, bytes, 0, out));
    EXPECT_FALSE(ConvertPcmToFloat(1, bytes, 5, out));
}

}  // namespace
