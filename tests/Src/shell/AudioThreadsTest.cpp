// Every channel of a clip asked for at the same time from several host threads, each on its
// own private record, as the host does for a clip's audio streams.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ClipFixture.h"
#include "F65AudioBlockCache.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;
using namespace analysis_test;

namespace {

int32_t ImportAudio(F65ImporterFileRecord* file, int64_t start, uint32_t count, float* out) {
    uint8_t record[rec::Audio::kMinSize] = {};
    float* buffers[1] = {out};
    Write(record, rec::Audio::kStart, start);
    Write(record, rec::Audio::kCount, count);
    Write(record, rec::Audio::kBuffers, static_cast<float**>(buffers));
    Write(record, rec::Audio::kPrivate, static_cast<void*>(file));
    return HandleImportAudio7(nullptr, nullptr, record);
}

TEST(AudioThreads, ChannelsReadTogetherEqualFfmpegsDecodeAndLeaveNoBlock) {
    OpenedClip clip("f65-2398");
    ASSERT_TRUE(clip.Validated());
    const uint32_t channels = clip.Parser().GetSoundElementCount();
    const uint64_t total = uint64_t(clip.Parser().GetAudioSampleCount());
    std::vector<std::vector<float>> expected(channels);
    for (uint32_t k = 0; k < channels; ++k) {
        const std::string raw =
            Output("ffmpeg -v error -i '" + clip.Path() + "' -map 0:a:" + std::to_string(k) + " -f f32le -");
        expected[k].resize(raw.size() / 4);
        std::memcpy(expected[k].data(), raw.data(), raw.size());
        ASSERT_EQ(expected[k].size(), total);
    }
    std::vector<F65ImporterFileRecord*> records;
    for (uint32_t k = 0; k < channels; ++k) records.push_back(clip.Record(k + 1));
    const size_t blocksBefore = F65AudioBlockCache::Instance().BlockCount();

    // Frame-sized requests (2002 samples at 24000/1001) each start a block of their own, which
    // goes once every channel has it. Requests of other sizes can share a start frame with the
    // previous one; running ahead, a thread may then leave a block behind (the cache bounds
    // them), but never wrong samples.
    for (uint32_t chunk : {2002u, 1234u}) {
        std::vector<std::vector<float>> got(channels, std::vector<float>(total));
        std::vector<int> failures(channels, 0);
        std::vector<std::thread> threads;
        for (uint32_t k = 0; k < channels; ++k) {
            threads.emplace_back([&, k] {
                for (uint64_t at = 0; at < total; at += chunk) {
                    const uint32_t n = uint32_t(std::min<uint64_t>(chunk, total - at));
                    if (ImportAudio(records[k], int64_t(at), n, got[k].data() + at) != kOk) ++failures[k];
                }
            });
        }
        for (std::thread& t : threads) t.join();
        for (uint32_t k = 0; k < channels; ++k) {
            EXPECT_EQ(failures[k], 0) << "chunk " << chunk << " channel " << k;
            EXPECT_EQ(std::memcmp(got[k].data(), expected[k].data(), total * 4), 0) << "chunk " << chunk << " channel " << k;
        }
        if (chunk == 2002) {
            EXPECT_EQ(F65AudioBlockCache::Instance().BlockCount(), blocksBefore);
        }
        EXPECT_LE(F65AudioBlockCache::Instance().BlockCount(), size_t(F65AudioBlockCache::kMaxBlocks));
    }
}

}  // namespace
