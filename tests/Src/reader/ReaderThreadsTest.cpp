// The reader from several threads at once: the registry's lock, readers owned per thread
// over one shared parser, and the audio block cache's one mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "F65AudioBlockCache.h"
#include "F65EssenceBuffer.h"
#include "F65FileReader.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"

namespace {

// With six threads, t % 2 below puts three threads on each neighbouring clip id, and t % 3 puts
// two on each cached clip.
constexpr int kThreads = 6;

std::string OwnClip(const char* name) { return std::string(READER_OWN_CLIPS_DIR) + "/" + name + ".mxf"; }

// The top byte is widened before its shift, because a promoted int shifted by 24 would reach the
// sign bit for values from 0x80 up. The caller must have checked that four bytes are there.
uint32_t LittleU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

TEST(ReaderThreads, SharedParserOwnReadersAndRegistryCounts) {
    const uint32_t clip = 0x7EAD;
    const std::string path = OwnClip("ntsc-7");
    SMDKParserRegistry::Slot* slot = nullptr;
    // This reference is held until the end of the test, so the threads' releases never bring the
    // count to zero. The slot must also be filled before they start, as they only look at it.
    ASSERT_TRUE(SMDKParserRegistry::Acquire(clip, slot));
    *slot = SMDKParser::Create(path.c_str());
    ASSERT_TRUE(*slot && OpenClipReader(**slot, path.c_str(), clip));
    // The count is the divisor when a thread picks its frame, so the clip must hold at least one
    // frame.
    const uint64_t frames = static_cast<uint64_t>((*slot)->GetDuration());

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            F65FileReader reader;  // each reading thread owns its reader
            if (!reader.Open(path.c_str(), 0)) {
                ++failures;
                // Leaving here keeps the registry balanced, since this thread has acquired nothing
                // yet.
                return;
            }
            for (int i = 0; i < 40; ++i) {
                SMDKParserRegistry::Slot* mine = nullptr;
                if (!SMDKParserRegistry::Acquire(clip, mine) || mine == nullptr || !*mine) ++failures;
                // The offset t spreads the threads over different frames in the same round: at i =
                // 3, thread 0 asks for frame 3 and thread 5 for frame 8, each modulo the clip
                // length.
                const uint64_t frame = static_cast<uint64_t>(t + i) % frames;
                F65EssenceBuffer picture(16);
                // The size test comes first, so the tag and bytes 20 to 23 are read only when they
                // exist. Those bytes carry the frame number, which shows up a picture that belongs
                // to another thread's request.
                if (!ReadFramePictureElement(frame, picture, clip, &reader) || picture.Size() < 32 ||
                    std::memcmp(picture.Data(), "MOSA", 4) != 0 || LittleU32(picture.Data() + 20) != frame)
                    ++failures;
                F65EssenceBuffer sound(16);
                if (!ReadFrameSoundElements(frame, sound, clip, &reader)) ++failures;
                // Another clip id comes and goes meanwhile.
                SMDKParserRegistry::Slot* other = nullptr;
                // Nothing holds a lasting reference to these two ids, so their entries can be
                // created and removed many times while the main clip's entry is in use.
                if (!SMDKParserRegistry::Acquire(clip + 1 + t % 2, other)) ++failures;
                SMDKParserRegistry::Release(clip + 1 + t % 2);
                SMDKParserRegistry::Release(clip);
            }
            reader.Close();
        });
    }
    // The threads use this function's locals by reference, so all must end before the results are
    // read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // The one reference left is the one this function took before the threads started.
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(clip), 1u) << "every acquire was released";
    EXPECT_EQ(SMDKParserRegistry::Get(clip + 1), nullptr);
    EXPECT_EQ(SMDKParserRegistry::Get(clip + 2), nullptr);
    SMDKParserRegistry::Release(clip);
    EXPECT_EQ(SMDKParserRegistry::Get(clip), nullptr);
}

TEST(ReaderThreads, AudioBlockCacheUnderOneMutex) {
    F65AudioBlockCache cache;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const uint32_t clip = static_cast<uint32_t>(t % 3);  // threads share clips and blocks
            std::vector<F65EssenceBuffer> kept;
            for (uint64_t request = 0; request < 60; ++request) {
                // Each request is a block of four frames: request 2 starts at 8 and covers frames
                // 8 to 11.
                const uint64_t start = request * 4;
                for (uint64_t frame = start; frame < start + 4; ++frame) {
                    F65AudioFrameRecord record;
                    record.frame = frame;
                    for (uint32_t c = 0; c < 2; ++c) {
                        F65EssenceBuffer buffer(16);
                        if (!buffer.Reserve(64)) ++failures;
                        // The fill depends only on frame and channel, so frame 9, channel 1 is
                        // filled with 10. Two threads inserting the same block write equal bytes,
                        // and it doesn't matter whose copy a lookup finds.
                        std::memset(buffer.RawData(), static_cast<int>((frame + c) & 0xFF), 64);
                        record.channels.push_back(buffer);
                    }
                    if (!cache.Insert(clip, frame, start, record, 4, 2)) ++failures;
                }
                for (uint64_t frame = start; frame < start + 4; ++frame) {
                    for (uint32_t c = 0; c < 2; ++c) {
                        F65EssenceBuffer out(16);
                        // The block may have been evicted by other threads' requests meanwhile.
                        if (cache.Lookup(clip, frame, start, c, out)) {
                            if (out.RawData()[63] != static_cast<uint8_t>((frame + c) & 0xFF)) ++failures;
                            if (request % 7 == 0) kept.push_back(out);
                        }
                        // Marked even when the lookup missed, with the frame given as its index in
                        // the block, 0 to 3.
                        cache.MarkDelivered(clip, start, frame - start, c);
                    }
                }
                // These are two calls, so the other thread on this clip can act between them;
                // nothing is expected of the block afterwards.
                if (cache.IsComplete(clip, start)) cache.RemoveBlock(clip, start);
                // The limit must hold at every moment, not only once the threads are done.
                if (cache.BlockCount() > F65AudioBlockCache::kMaxBlocks) ++failures;
            }
            // Buffers handed out stay valid after their blocks went.
            for (F65EssenceBuffer& b : kept)
                if (b.IsEmpty() || b.SizeWithKlvHeader() != 64) ++failures;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(cache.BlockCount(), F65AudioBlockCache::kMaxBlocks);
}

}  // namespace
