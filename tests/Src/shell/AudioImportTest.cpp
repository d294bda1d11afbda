// imImportAudio7 in process over the clip writer's fixtures, against FFmpeg's own float
// decode of the same clips.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioImport.h"
#include "ClipFixture.h"
#include "F65AudioBlockCache.h"
#include "F65SMDKMetadataHandler.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;
using namespace analysis_test;

namespace {

// Calls the audio handler and the sound unpacker directly and compares what they write, bit for
// bit, with a reference decode. OpenedClip supplies one private record per stream, where stream 0
// is the video and stream k + 1 carries sound channel k. Output buffers are filled with kPoison
// beforehand, so a sample that was not written can be told from one that was. The block cache is
// one instance shared by the whole process, so the tests compare its block count with a count
// taken before their own requests. The last test skips the handler and feeds altered copies of one
// frame's sound to UnpackSoundElements.
constexpr float kPoison = -12345.0f;

// imImportAudio7 with the host's record: start (negative: continue), count, one buffer.
int32_t ImportAudio(F65ImporterFileRecord* file, int64_t start, uint32_t count, float* out) {
    // The record starts as 0xA5 bytes instead of zeros, so a handler that used a field not set
    // below would get garbage, not a convenient zero.
    uint8_t record[rec::Audio::kMinSize];
    std::memset(record, 0xA5, sizeof record);
    // A stream's record stands for one channel, so the list holds a single pointer. The list and
    // the record live on this stack frame and are valid only during the call.
    float* buffers[1] = {out};
    Write(record, rec::Audio::kStart, start);
    Write(record, rec::Audio::kCount, count);
    Write(record, rec::Audio::kBuffers, static_cast<float**>(buffers));
    Write(record, rec::Audio::kPrivate, static_cast<void*>(file));
    return HandleImportAudio7(nullptr, nullptr, record);
}

// Channel k of the clip as FFmpeg decodes it into 32-bit floats.
std::vector<float> FfmpegChannel(const std::string& path, uint32_t k) {
    // Every channel is an audio stream of its own in the clip, so 0:a:k selects channel k. Both
    // 16-bit and 24-bit integers fit a float's 24-bit significand exactly, which is why the tests
    // can demand equal bits instead of a tolerance.
    const std::string raw =
        Output("ffmpeg -v error -i '" + path + "' -map 0:a:" + std::to_string(k) + " -f f32le -c:a pcm_f32le -");
    // A command that yields no output gives an empty vector.
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// bits is checked against the clip's sound descriptor first and then sets the range and scale of
// the expected sample values.
struct AudioClip {
    const char* name;
    uint32_t bits;
};

TEST(AudioImport, EveryChannelInEveryChunkSizeEqualsFfmpegsDecode) {
    for (const AudioClip& c : {AudioClip{"f65-2398", 24}, AudioClip{"f55-2997df", 16}}) {
        OpenedClip clip(c.name);
        ASSERT_TRUE(clip.Validated()) << c.name;
        const uint32_t channels = clip.Parser().GetSoundElementCount();
        std::shared_ptr<smdk::SoundDescriptor> descriptor;
        ASSERT_TRUE(clip.Parser().GetMetadataHandler()->GetSoundDescriptor(0, descriptor));
        ASSERT_EQ(descriptor->GetQuantizationBits(), c.bits);
        const uint64_t total = uint64_t(clip.Parser().GetAudioSampleCount());
        ASSERT_GT(total, 0u);
        std::vector<std::vector<float>> expected;
        for (uint32_t k = 0; k < channels; ++k) {
            expected.push_back(FfmpegChannel(clip.Path(), k));
            // The comparisons below index expected up to total, so a short decode has to stop the
            // test here.
            ASSERT_EQ(expected[k].size(), total) << c.name << " channel " << k;
        }
        // The same records serve all chunk sizes, so each pass begins with the position the
        // previous pass left at the end of the clip.
        std::vector<F65ImporterFileRecord*> records;
        for (uint32_t k = 0; k < channels; ++k) records.push_back(clip.Record(k + 1));

        const size_t blocksBefore = F65AudioBlockCache::Instance().BlockCount();
        // Whole clip at once, frame-sized, and sizes that cross frame boundaries anywhere.
        for (uint32_t chunk : {48000u, 2002u, 1601u, 1000u, 333u}) {
            // The last request of a pass asks for a full chunk even where fewer samples remain.
            // The 16 spare samples show whether anything was written beyond the end.
            std::vector<std::vector<float>> got(channels, std::vector<float>(total + 16, kPoison));
            for (uint64_t at = 0, round = 0; at < total; at += chunk, ++round) {
                // Channels in a different order each round; every other round continues.
                for (uint32_t i = 0; i < channels; ++i) {
                    // With two channels, round 0 asks for 0 then 1 and round 1 for 1 then 0, so no
                    // channel is always the one that has to fill the cache.
                    const uint32_t k = (i + round) % channels;
                    // Round 0 is even and passes an explicit 0, which rewinds the record after the
                    // previous pass. Odd rounds pass -1 and so depend on the audioPosition left by
                    // the round before.
                    const int64_t start = round % 2 == 1 ? -1 : int64_t(at);
                    ASSERT_EQ(ImportAudio(records[k], start, chunk, got[k].data() + at), kOk)
                        << c.name << " chunk " << chunk << " at " << at << " channel " << k;
                    // The position stops at total even when at + chunk lies beyond it.
                    EXPECT_EQ(records[k]->audioPosition, std::min<uint64_t>(at + chunk, total));
                }
            }
            for (uint32_t k = 0; k < channels; ++k) {
                size_t mismatches = 0, firstMismatch = 0;
                // Comparing bytes also tells 0.0 from -0.0. The counter is only incremented on a
                // mismatch, and its old value of 0 marks the first one.
                for (uint64_t i = 0; i < total; ++i)
                    if (std::memcmp(&got[k][i], &expected[k][i], 4) != 0 && mismatches++ == 0) firstMismatch = i;
                EXPECT_EQ(mismatches, 0u) << c.name << " chunk " << chunk << " channel " << k << " first at "
                                          << firstMismatch << ": " << got[k][firstMismatch] << " vs "
                                          << expected[k][firstMismatch];
                for (uint64_t i = total; i < total + 16; ++i) EXPECT_EQ(got[k][i], kPoison) << "nothing past the end";
            }
            EXPECT_EQ(F65AudioBlockCache::Instance().BlockCount(), blocksBefore)
                << c.name << " chunk " << chunk << ": every block goes once all channels have it";
        }
        // Polarity as stored: the writer's sample t of channel k, scaled by 2^-(bits-1).
        for (uint32_t k = 0; k < channels; ++k) {
            size_t wrong = 0;
            for (uint64_t t = 0; t < total; ++t) {
                // For 16 bits, channel 1 at t = 0 gives 4099 - 32768 = -28669, which is about
                // -0.8749 after scaling; channel 0 starts at -32768, which is exactly -1.0. The
                // remainder is converted to a signed type before the subtraction so that the
                // result can be negative.
                const int64_t v = int64_t((t * (k + 1) * 131 + k * 4099) % (1ull << c.bits)) - (1ll << (c.bits - 1));
                wrong += expected[k][t] != float(double(v) / double(1ll << (c.bits - 1)));
            }
            EXPECT_EQ(wrong, 0u) << c.name << " channel " << k;
        }
    }
}

TEST(AudioImport, TheOtherChannelOfARangeComesFromTheCache) {
    // 30000/1001: 1602, 1601, 1602 samples in frames 0 to 2.
    OpenedClip clip("f55-2997df");
    ASSERT_TRUE(clip.Validated());
    // Samples 1600 to 3599 take the last 2 of frame 0, all 1601 of frame 1 and the first 397 of
    // frame 2, so the request joins three frames.
    const std::vector<float> right = FfmpegChannel(clip.Path(), 1), left = FfmpegChannel(clip.Path(), 0);
    const size_t blocksBefore = F65AudioBlockCache::Instance().BlockCount();
    std::vector<float> out(2000, kPoison);
    ASSERT_EQ(ImportAudio(clip.Record(2), 1600, 2000, out.data()), kOk);
    EXPECT_EQ(std::memcmp(out.data(), right.data() + 1600, 2000 * 4), 0);
    // The block stays because channel 0 has not collected this range yet.
    EXPECT_EQ(F65AudioBlockCache::Instance().BlockCount(), blocksBefore + 1);
    // A record whose reader was never opened: any file read would fail.
    F65ImporterFileRecord* unopened = clip.Record(1, false);
    // Poisoning the buffer again makes sure the comparison sees samples written by this second
    // request.
    std::fill(out.begin(), out.end(), kPoison);
    ASSERT_EQ(ImportAudio(unopened, 1600, 2000, out.data()), kOk);
    EXPECT_EQ(std::memcmp(out.data(), left.data() + 1600, 2000 * 4), 0);
    EXPECT_EQ(F65AudioBlockCache::Instance().BlockCount(), blocksBefore) << "complete: removed";
    // The block is gone, so the same request now has to read the file and fails.
    EXPECT_EQ(ImportAudio(unopened, 1600, 2000, out.data()), kFailed);
    // The successful request had moved the position on, so 1600 here shows that an explicit start
    // is stored even when the read then fails.
    EXPECT_EQ(unopened->audioPosition, 1600u) << "left as the request set it";
}

TEST(AudioImport, RangesAtAndPastTheEnd) {
    OpenedClip clip("f55-2997df");
    ASSERT_TRUE(clip.Validated());
    const uint64_t total = uint64_t(clip.Parser().GetAudioSampleCount());
    const std::vector<float> left = FfmpegChannel(clip.Path(), 0);
    F65ImporterFileRecord* file = clip.Record(1);
    std::vector<float> out(100, kPoison);
    const size_t blocksBefore = F65AudioBlockCache::Instance().BlockCount();

    // Ending exactly at the last sample: T - p samples, the rest of the buffer untouched.
    ASSERT_EQ(ImportAudio(file, int64_t(total) - 10, 100, out.data()), kOk);
    // Ten samples of 4 bytes are 40 bytes.
    EXPECT_EQ(std::memcmp(out.data(), left.data() + total - 10, 40), 0);
    for (size_t i = 10; i < out.size(); ++i) EXPECT_EQ(out[i], kPoison) << i;
    EXPECT_EQ(file->audioPosition, total);
    // Continuing at the end delivers nothing.
    EXPECT_EQ(ImportAudio(file, -1, 100, out.data() + 10), kOk);
    EXPECT_EQ(out[10], kPoison);
    // A start exactly at the end: nothing; past it: no frame holds it.
    EXPECT_EQ(ImportAudio(file, int64_t(total), 5, out.data() + 10), kOk);
    EXPECT_EQ(out[10], kPoison);
    EXPECT_EQ(ImportAudio(file, int64_t(total) + 1, 5, out.data() + 10), kFailed);
    EXPECT_EQ(out[10], kPoison);
    // No samples asked for: nothing read, nothing cached.
    F65ImporterFileRecord* unopened = clip.Record(1, false);
    // This reader is not open, so success means the handler answered before it needed the file.
    EXPECT_EQ(ImportAudio(unopened, 0, 0, out.data() + 10), kOk);
    EXPECT_EQ(out[10], kPoison);
    // Only channel 0 asked for the last ten samples, so their block still waits for channel 1. The
    // requests after it added none.
    EXPECT_EQ(F65AudioBlockCache::Instance().BlockCount(), blocksBefore + 1)
        << "only the one-channel block of the end request";
}

TEST(AudioImport, StreamsWithoutSoundAndUnreadableSamplesAnswer2) {
    OpenedClip clip("f55-2997df");
    ASSERT_TRUE(clip.Validated());
    std::vector<float> out(10, kPoison);
    EXPECT_EQ(ImportAudio(clip.Record(0), 0, 10, out.data()), kFailed) << "the video stream";
    EXPECT_EQ(ImportAudio(clip.Record(3), 0, 10, out.data()), kFailed) << "no third channel";
    EXPECT_EQ(ImportAudio(nullptr, 0, 10, out.data()), kFailed) << "no private record";
    EXPECT_EQ(HandleImportAudio7(nullptr, nullptr, nullptr), kFailed);

    OpenedClip silent("silent");
    ASSERT_TRUE(silent.Validated());
    // The clip itself validates, so the refusal comes from the audio request and not from a failed
    // open.
    EXPECT_EQ(ImportAudio(silent.Record(1), 0, 10, out.data()), kFailed);

    // 20-bit samples are stored in 3 bytes: never read as 2-byte ones.
    OpenedClip bits20("bits20");
    ASSERT_TRUE(bits20.Validated());
    EXPECT_EQ(ImportAudio(bits20.Record(1), 0, 10, out.data()), kFailed);
    // The buffer is not refilled in this test, so this covers all the refused requests above as
    // well.
    for (float v : out) EXPECT_EQ(v, kPoison);
}

// A copy of the first size bytes of a frame's sound read, with byte at changed.
F65EssenceBuffer Altered(const F65EssenceBuffer& sound, uint32_t size, int64_t at = -1, uint8_t value = 0) {
    // size may not exceed what sound holds, and at must lie below size. The default at of -1
    // leaves the bytes unchanged.
    F65EssenceBuffer copy(16);
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // this is an EXPECT.
    EXPECT_TRUE(copy.Reserve(size));
    std::memcpy(copy.RawData(), sound.RawData(), size);
    if (at >= 0) copy.RawData()[at] = value;
    return copy;
}

TEST(AudioImport, UnpackRefusesBrokenElements) {
    OpenedClip clip("f55-2997df");
    ASSERT_TRUE(clip.Validated());
    F65ImporterFileRecord* file = clip.Record(1);
    F65EssenceBuffer sound(16);
    ASSERT_TRUE(ReadSoundElementsOf(clip.Parser(), 1, sound, file->reader));
    const uint32_t size = sound.SizeWithKlvHeader();
    const F65EssenceLocator* locator = clip.Parser().GetEssenceLocator();
    uint64_t first = 0, second = 0;
    ASSERT_TRUE(locator->GetElementOffset(1, 2, first));
    ASSERT_TRUE(locator->GetElementOffset(1, 3, second));
    // The sound read begins at the first sound element, so the distance between the two file
    // offsets is the index of the second element's key in the buffer.
    const uint32_t secondAt = uint32_t(second - first);

    F65AudioFrameRecord good;
    // The unaltered copy has to unpack first; otherwise the refusals below would not prove that
    // the alteration caused them.
    ASSERT_EQ(UnpackSoundElements(Altered(sound, size), 1, 2, 2, locator, &good), kOk);
    ASSERT_EQ(good.channels.size(), 2u);
    // Frame 1 has 1601 samples, each unpacked to a 4-byte float.
    EXPECT_EQ(good.channels[0].SizeWithKlvHeader(), 1601u * 4);

    struct Case {
        F65EssenceBuffer bytes;
        uint8_t bytesPerSample;
        int32_t result;
        const char* why;
    };
    // A key takes 16 bytes, so secondAt + 16 is the first byte of the second element's length.
    // With its top bit set, the low seven bits give the number of length bytes that follow: 0x84
    // announces four, but a copy of secondAt + 18 bytes holds just one of them.
    const Case cases[] = {
        {Altered(sound, size, 0, 0x07), 2, kFailed, "first key does not start with 0x06"},
        {Altered(sound, size, secondAt, 0x00), 2, kFailed, "second key does not start with 0x06"},
        {Altered(sound, secondAt + 100), 2, kFailed, "second element runs past the bytes read"},
        {Altered(sound, secondAt + 10), 2, kFailed, "second key cut short"},
        {Altered(sound, secondAt + 18, secondAt + 16, 0x84), 2, kFailed, "length field longer than the bytes read"},
        {Altered(sound, size, secondAt + 16, 0x89), 2, kFailed, "more than eight length bytes"},
        {Altered(sound, size, secondAt + 16, 0x80), 2, kFailed, "indefinite length"},
        {Altered(sound, size), 0, kFailed, "0-byte samples"},
    };
    for (const Case& c : cases) {
        F65AudioFrameRecord record;
        EXPECT_EQ(UnpackSoundElements(c.bytes, 1, c.bytesPerSample, 2, locator, &record), c.result) << c.why;
    }
    F65AudioFrameRecord none;
    // Zero channels is a valid request that succeeds with an empty result, while a missing locator
    // is refused.
    EXPECT_EQ(UnpackSoundElements(Altered(sound, size), 1, 2, 0, locator, &none), kOk);
    EXPECT_TRUE(none.channels.empty());
    EXPECT_EQ(UnpackSoundElements(Altered(sound, size), 1, 2, 2, nullptr, &none), kFailed);
}

}  // namespace
