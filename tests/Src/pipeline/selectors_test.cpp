// The clip selectors and the asynchronous path through the host simulator, on clips of
// the clip writer: record offsets (poisoned records), stream answers, sizes, timecode
// texts, developed frames against the synthetic scene, and the request life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "PipelineHost.h"
#include "sonyrawdev/SonyRawDevTesting.h"

using namespace pipeline_test;
namespace rawtest = sonyrawdev::testing;

namespace {

// Every test gets a new fixture and so a freshly loaded module. The development hooks in rawtest
// are not part of the session, so they are reset on both sides of the test. An Async local to a
// test body is destroyed before TearDown, while the module is still loaded.
class Selectors : public ::testing::Test {
protected:
    void SetUp() override {
        rawtest::ClearFailures();
        rawtest::HoldProcess(false);
        // If this fails the test body is skipped, but TearDown still runs; Shutdown then leaves
        // out imShutdown.
        ASSERT_TRUE(s.Init());
    }
    void TearDown() override {
        // Comes before Shutdown, so that no worker is still held inside a development when the
        // clips are closed and the module is unloaded.
        rawtest::HoldProcess(false);
        rawtest::ClearFailures();
        const hostsim::LeakReport leaks = s.Shutdown();
        EXPECT_TRUE(leaks.Clean()) << leaks.Describe();
        const auto faults = s.host.GetCounters().faults;
        // The streamed text is evaluated when the check fails, that is, when faults has a first
        // element.
        EXPECT_TRUE(faults.empty()) << faults.front();
    }

    hostsim::OpenFile& OpenVideo(const std::string& path) {
        hostsim::OpenFile* f = s.Open(path);
        EXPECT_NE(f, nullptr) << path;
        // A reference cannot express failure, and a fatal assertion needs a function returning
        // void. The exception ends the test instead, and the test framework reports it.
        if (f == nullptr) throw std::runtime_error("cannot open " + path);
        return *f;
    }

    // Waits until the host holds no frame the module made.
    bool NoLiveFrames(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Polled because a worker may finish a development, and dispose its frame, after the call
        // that cancelled it has returned.
        while (s.host.GetCounters().LiveFrames() != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    Session s;
};

// Reads up to the first zero byte, or the whole field when it holds none.
std::string FieldText(const hostsim::RecordBase& r, hostapi::Bytes b) {
    const std::vector<uint8_t> bytes = r.GetBytes(b.offset, b.width);
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

// The synthetic scene (bars, ramp, frame-number cells) in a developed frame.
void ExpectScene(const Pixels& p, uint32_t frame) {
    const uint32_t w = p.width, h = p.height;
    // Keeps the sixteen cells more than four pixels wide, so the samples below fall well inside
    // them.
    ASSERT_GT(w, 64u);
    // Bars: white, yellow, cyan, green, magenta, red, blue, black (r, g, b on or off).
    const bool bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    const uint32_t barY = h / 4;
    // Samples the middle of bar k: at width 256 bar 0 is read at x = 16 and bar 7 at x = 240. The
    // callers count r, g, b while At counts b, g, r, hence 2 - rgb.
    auto bar = [&](int k, int rgb) { return p.At((2 * k + 1) * w / 16, barY, 2 - rgb); };
    for (int c = 0; c < 3; ++c) {
        // White and black are measured in the frame itself, so the threshold halfway between them
        // suits whichever tone curve and pixel format produced it. The 0.2 gap rejects a flat
        // frame, where a midpoint would mean nothing.
        const double on = bar(0, c), off = bar(7, c);
        ASSERT_GT(on, off + 0.2) << "channel " << c;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(bar(k, c) > (on + off) / 2, bars[k][c]) << "bar " << k << " channel " << c;
    }
    // The neutral ramp rises from left to right.
    const uint32_t rampY = 17 * h / 24;
    EXPECT_LT(p.At(w / 8, rampY, 1), p.At(w / 2, rampY, 1));
    EXPECT_LT(p.At(w / 2, rampY, 1), p.At(7 * w / 8, rampY, 1));
    // Sixteen cells: white where bit 15 - j of the frame number is set.
    const uint32_t cellY = 11 * h / 12;
    const double hi = bar(0, 1), lo = bar(7, 1);
    // Frame 5 has bits 0 and 2 set, so cells 15 and 13 are white and the rest black. This is what
    // catches a correct picture delivered for the wrong frame. Sixteen cells show the low 16 bits
    // of the number.
    for (uint32_t j = 0; j < 16; ++j) {
        const bool set = ((frame >> (15 - j)) & 1) != 0;
        EXPECT_EQ(p.At((2 * j + 1) * w / 32, cellY, 1) > (hi + lo) / 2, set) << "frame " << frame << " cell " << j;
    }
}

}  // namespace

TEST_F(Selectors, IndFormatWritesTheFileTypeRecordAndRefusesOtherIndices) {
    hostsim::Record<layout::FileType> type;
    // The index travels as an integer in the pointer argument, so index 0 arrives as a null
    // pointer.
    ASSERT_EQ(s.host.Call(imGetIndFormat, reinterpret_cast<void*>(intptr_t(0)), type), kOk);
    EXPECT_TRUE(type.Diff().Clean()) << type.Diff().Describe();
    EXPECT_EQ(type.Get(rec::FileType::kType), kFileTypeSraw);
    EXPECT_EQ(type.Get(rec::FileType::kFlags), 0xC008u);
    EXPECT_EQ(type.Get(rec::FileType::kFlagsHigh), 0u);
    EXPECT_EQ(FieldText(type, rec::FileType::kFormatName), "SonyRAW Format");
    EXPECT_EQ(FieldText(type, rec::FileType::kShortName), "SonyRAW File");
    const std::vector<uint8_t> ext = type.GetBytes(rec::FileType::kExtensions.offset, 256);
    EXPECT_EQ(std::string(ext.begin(), ext.begin() + 3), "mxf");
    // The record starts out poisoned, so zeros up to the end of the 256 bytes show that the module
    // cleared the whole field and did not stop after the name.
    EXPECT_TRUE(std::all_of(ext.begin() + 3, ext.end(), [](uint8_t b) { return b == 0; }));

    for (intptr_t index : {1, 2, -1}) {
        hostsim::Record<layout::FileType> other;
        EXPECT_EQ(s.host.Call(imGetIndFormat, reinterpret_cast<void*>(index), other), kNoMoreFormats);
        // A refused index must not leave a half-written record behind.
        EXPECT_TRUE(other.Diff().Untouched()) << index;
    }
}

TEST_F(Selectors, OpenWritesItsFieldsAndAReopenWritesNothing) {
    hostsim::RecordDiff diff;
    // Starts at a value other than kOk, so that the check below depends on Open having stored its
    // answer.
    int32_t result = -1;
    hostsim::OpenFile* video = s.Open(Fixture("f55-2997df"), 0, &result, &diff);
    ASSERT_EQ(result, kOk);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(diff.Clean()) << diff.Describe();
    for (const char* field : {"fileType", "at20", "private"}) EXPECT_TRUE(diff.Changed(field)) << field;
    EXPECT_EQ(video->fileType, kFileTypeSrm);

    // A second record of the clip shares its parser; a reopen after imQuietFile writes nothing.
    hostsim::OpenFile* audio = s.Open(Fixture("f55-2997df"), 1);
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(s.host.Quiet(*video), kOk);
    // A named string, because the record keeps just the pointer and the text has to outlive the
    // call.
    const std::u16string path = hostsim::ToUtf16(video->path);
    hostsim::Record<layout::Open> reopen;
    reopen.Set(rec::Open::kPath, static_cast<const char16_t*>(path.c_str()));
    // Passing the existing private record is what tells this call from a first open.
    reopen.Set(rec::Open::kPrivate, video->record);
    reopen.Set(rec::Open::kClipId, video->clipId);
    reopen.Set(rec::Open::kStreamIndex, 0u);
    // Stands where a first open would receive something; its poison bytes must come back
    // unchanged.
    hostsim::PoisonBuffer slot(8);
    ASSERT_EQ(s.host.Call(imOpenFile8, slot.data(), reopen), kOk);
    EXPECT_TRUE(reopen.Diff().Untouched()) << reopen.Diff().Describe();
    EXPECT_TRUE(slot.ChangedRanges().empty());
    // The reopened reader reads frames again.
    Pixels p;
    // 128 x 67 is the 2048 x 1080 clip halved four times, with 67.5 rounded down.
    EXPECT_EQ(s.SourceVideo(*video, 1, s.VideoRate(*video), 128, 67, kBgrx8, nullptr, &p), kOk);
}

TEST_F(Selectors, RefusedClipsLeaveTheRecordAlone) {
    for (const char* name : {"non-raw", "truncated", "two-index"}) {
        hostsim::RecordDiff diff;
        // Set to neither answer, so kFailed below has to come from the call.
        int32_t result = -1;
        EXPECT_EQ(s.Open(Fixture(name), 0, &result, &diff), nullptr);
        EXPECT_EQ(result, kFailed) << name;
        EXPECT_TRUE(diff.Untouched()) << name << ": " << diff.Describe();
    }
    // A path the string suite cannot convert: its code comes back unchanged.
    s.host.Fail(kStringSuite, kStringFromUTF16, hostsim::FailWhen::always, 1, kHostBadArgument);
    int32_t result = -1;
    EXPECT_EQ(s.Open(Fixture("f55-2997df"), 0, &result), nullptr);
    EXPECT_EQ(result, kHostBadArgument);
    // Lets the string suite work again before TearDown closes the session.
    s.host.ClearFailures();
}

TEST_F(Selectors, StreamsAnswer18Then19AndDescribeTheirAudio) {
    // The audio lengths are sums over the frames. At 48000 Hz and 30000/1001 a frame holds 1601.6
    // samples, so the counts alternate between 1602 and 1601 and six frames give 9610. At
    // 24000/1001 a frame is exactly 2002, so six give 12012.
    const struct {
        std::string path;
        uint32_t streams;
        uint32_t sampleType;
        uint64_t samples;
    } clips[] = {
        {Fixture("silent"), 0, 0, 0},
        {Fixture("f55-2997df"), 2, 8, 1602 + 1601 + 1602 + 1601 + 1602 + 1602},
        {OwnClip("eight-channels"), 8, 8, 3 * 2002},
        {Fixture("f65-2398"), 4, 9, 6 * 2002},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.path);
        // Runs one index past the last audio stream. For a clip with two that means 0 for video, 1
        // and 2 for audio, and 3 for a stream that does not exist.
        for (uint32_t stream = 0; stream <= c.streams + 1; ++stream) {
            hostsim::OpenFile* f = s.Open(c.path, stream);
            ASSERT_NE(f, nullptr);
            hostsim::Record<layout::FileInfo> info;
            const int32_t r = s.host.GetInfo(*f, info);
            const hostsim::RecordDiff d = info.Diff();
            EXPECT_TRUE(d.Clean()) << d.Describe();
            EXPECT_EQ(Session::MatchNameOf(info), "Jq.QRVL SonyRawF65.SourceSettings");
            if (stream == 0) {
                // The answer tells the host whether to ask for another stream: a clip without
                // sound ends at stream 0, otherwise the last audio stream gives kNoMoreStreams.
                EXPECT_EQ(r, c.streams > 0 ? kMoreStreams : kNoMoreStreams);
                EXPECT_EQ(info.Get(rec::FileInfo::kHasVideo), 1);
                EXPECT_EQ(info.Get(rec::FileInfo::kDepth), 32);
                EXPECT_EQ(info.Get(rec::FileInfo::kSubtype), kSubtypeRaw);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt18), 0);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt22), 7);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt50), 1u);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt54), 1u);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt194), 4u);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt214), 1);
                // A stream writes its own kind of fields only; the audio branch makes the opposite
                // check.
                EXPECT_FALSE(d.Changed("hasAudio"));
                EXPECT_FALSE(d.Changed("channels"));
                // The per-clip settings buffer holds the preference.
                void* settings = s.host.SettingsBuffer(f->clipId);
                ASSERT_NE(settings, nullptr);
                // Neither 0 nor a preference used in these tests, so the 0 below has to come from
                // the buffer.
                uint32_t value = 99;
                std::memcpy(&value, settings, 4);
                EXPECT_EQ(value, 0u);
            } else if (stream <= c.streams) {
                EXPECT_EQ(r, stream == c.streams ? kNoMoreStreams : kMoreStreams) << stream;
                EXPECT_EQ(info.Get(rec::FileInfo::kHasAudio), 1);
                EXPECT_EQ(info.Get(rec::FileInfo::kAt219), 0);
                EXPECT_EQ(info.Get(rec::FileInfo::kChannels), 1u);
                EXPECT_EQ(info.Get(rec::FileInfo::kSampleRate), 48000.0f);
                EXPECT_EQ(info.Get(rec::FileInfo::kSampleType), c.sampleType);
                EXPECT_EQ(info.Get(rec::FileInfo::kSamples), c.samples);
                for (const char* video : {"hasVideo", "width", "rateNum", "duration", "at194", "settings"})
                    EXPECT_FALSE(d.Changed(video)) << video;
            } else {
                EXPECT_EQ(r, kNoMoreStreams);
                // Opening a stream past the end succeeds, and its description then carries nothing
                // but the match name.
                EXPECT_EQ(d.changedOut, std::vector<std::string>{"matchName"}) << "only the match name";
            }
            // Closed here so that records do not pile up over the loop; Shutdown passes over the
            // emptied entry.
            s.CloseFile(f);
        }
    }
}

TEST_F(Selectors, VideoInfoGivesSizeAspectRateAndDuration) {
    // For the 17:9 clip the pixel aspect is 4096 x 9 to 2160 x 17, or 36864 to 36720, which
    // divided by 144 gives 256 to 255. A duration is the frame count times the rate's denominator:
    // six frames at 24000/1001 make 6006.
    const struct {
        std::string path;
        uint32_t width, height, aspect1, aspect2, num, den, duration;
    } clips[] = {
        {Fixture("f65-2398"), 4096, 2160, 1, 1, 24000, 1001, 6 * 1001},
        {OwnClip("aspect-17-9"), 4096, 2160, 256, 255, 24000, 1001, 2 * 1001},
        {OwnClip("pal-2k"), 2048, 1080, 1, 1, 25, 1, 8},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.path);
        hostsim::OpenFile& f = OpenVideo(c.path);
        hostsim::Record<layout::FileInfo> info;
        s.host.GetInfo(f, info);
        EXPECT_EQ(info.Get(rec::FileInfo::kWidth), c.width);
        EXPECT_EQ(info.Get(rec::FileInfo::kHeight), c.height);
        EXPECT_EQ(info.Get(rec::FileInfo::kPixelAspectNum), c.aspect1);
        EXPECT_EQ(info.Get(rec::FileInfo::kPixelAspectDen), c.aspect2);
        EXPECT_EQ(info.Get(rec::FileInfo::kRateNum), c.num);
        EXPECT_EQ(info.Get(rec::FileInfo::kRateDen), c.den);
        EXPECT_EQ(info.Get(rec::FileInfo::kDuration), c.duration);
    }
    hostsim::Record<layout::FileInfo> none;
    // A record without the module's private data has to be refused before it is used.
    none.Set(rec::FileInfo::kPrivate, static_cast<void*>(nullptr));
    EXPECT_EQ(s.host.Call(imGetInfo8, hostsim::kPoisonPointer, none), kFailed);
}

TEST_F(Selectors, TimecodeTextIsTheModulesOwnWhateverTheHostLeftInTheField) {
    // The semicolon before the frame number marks drop-frame timecode, which the 29.97 clip uses.
    const struct {
        std::string path;
        const char* text;
        uint32_t num, den;
    } clips[] = {
        {Fixture("f55-2997df"), "01:00:00;00", 30000, 1001},
        {OwnClip("pal-2k"), "10:11:12:13", 25, 1},
        {Fixture("f65-2398"), "01:00:00:00", 24000, 1001},
    };
    for (const auto& c : clips) {
        hostsim::OpenFile& f = OpenVideo(c.path);
        // With a zeroed field a missing terminator would go unnoticed. The second round leaves the
        // poison in place, so the text ends correctly only if the module writes the zeros itself.
        for (bool hostZeroed : {true, false}) {
            hostsim::Record<layout::TimeInfo> t;
            t.Set(rec::TimeInfo::kPrivate, f.record);
            if (hostZeroed) {
                const uint8_t zeros[18] = {};
                t.SetBytes(rec::TimeInfo::kTimecode.offset, zeros, sizeof zeros);
            }  // else the field keeps the poison bytes, 0xA5 up to offset 33
            ASSERT_EQ(s.host.Call(imGetTimeInfo8, hostsim::kPoisonPointer, t), kOk) << c.text;
            EXPECT_TRUE(t.Diff().Clean()) << t.Diff().Describe();
            // Byte offsets 16 to 33, the whole timecode field.
            const std::vector<uint8_t> field = t.GetBytes(16, 18);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data())), c.text);
            // The text takes 11 characters, and the remaining 7 bytes must be zero.
            EXPECT_TRUE(std::all_of(field.begin() + 11, field.end(), [](uint8_t b) { return b == 0; }));
            EXPECT_EQ(t.Get(rec::TimeInfo::kRateNum), c.num);
            EXPECT_EQ(t.Get(rec::TimeInfo::kRateDen), c.den);
        }
    }
}

TEST_F(Selectors, PreferredFrameSizesAndRefusals) {
    // The sizes of the clip the host described last: 4K, then 2K, then 4K again.
    const struct {
        std::string clip;
        uint32_t width, height;
    } clips[] = {{Fixture("f65-2398"), 4096, 2160}, {Fixture("f55-2997df"), 2048, 1080}, {Fixture("f65-hfr"), 4096, 2160}};
    for (const auto& c : clips) {
        SCOPED_TRACE(c.clip);
        hostsim::OpenFile& f = OpenVideo(c.clip);
        s.VideoRate(f);  // imGetInfo8 on the video stream
        // Each index halves the size once more, rounding down: 4096 x 2160, 2048 x 1080, 1024 x
        // 540, 512 x 270, 256 x 135. The fifth answers kOk to end the list and the ones before it
        // kMoreSizes.
        for (int32_t i = 0; i < 5; ++i) {
            hostsim::Record<layout::FrameSize> fs;
            // The request carries an index and no clip, so the sizes can come only from the clip
            // described last. Going from 4K to 2K and back shows that the module follows each
            // change.
            fs.Set(rec::FrameSize::kIndex, i);
            EXPECT_EQ(s.host.Call(imGetPreferredFrameSize, fs, hostsim::kPoisonPointer), i == 4 ? kOk : kMoreSizes);
            EXPECT_TRUE(fs.Diff().Clean()) << fs.Diff().Describe();
            EXPECT_EQ(fs.Get(rec::FrameSize::kWidth), c.width >> i) << i;
            EXPECT_EQ(fs.Get(rec::FrameSize::kHeight), c.height >> i) << i;
        }
    }
    // The first index past the end, a negative one and a far one; none may shift the size by its
    // value.
    for (int32_t i : {5, -1, 1000}) {
        hostsim::Record<layout::FrameSize> fs;
        fs.Set(rec::FrameSize::kIndex, i);
        EXPECT_EQ(s.host.Call(imGetPreferredFrameSize, fs, hostsim::kPoisonPointer), kOutOfRange);
        EXPECT_TRUE(fs.Diff().Untouched()) << i;
    }
}

TEST_F(Selectors, SourceVideoMatchesTheSceneAt2kAnd4k) {
    // Covers a full-size development and reduced ones, from 2K and 4K clips, in both the 8-bit and
    // the float format.
    const struct {
        std::string path;
        uint32_t width, height, frame, format;
    } cases[] = {
        {Fixture("f55-2997df"), 512, 270, 5, kBgrx8},
        {Fixture("f55-2997df"), 2048, 1080, 3, kBgrx32f},
        {Fixture("f65-2398"), 512, 270, 3, kBgrx8},
        {Fixture("fs700-2k"), 256, 135, 2, kBgrx32f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " frame " + std::to_string(c.frame));
        hostsim::OpenFile& f = OpenVideo(c.path);
        Pixels p;
        ASSERT_EQ(s.SourceVideo(f, c.frame, s.VideoRate(f), c.width, c.height, c.format, nullptr, &p), kOk);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.format, c.format);
        // The pixels are compared with the frame asked for, so an error in turning host time into
        // a frame number fails here.
        ExpectScene(p, c.frame);
    }
}

TEST_F(Selectors, AsyncFramesEqualSyncFramesBitForBit) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    const Rate rate = s.VideoRate(f);
    // Requests carry the address of this value, so it must stay alive while they are in use.
    const uint32_t slog2 = 1;
    const Async::Format formats[] = {
        {512, 270, kBgrx8, nullptr}, {512, 270, kBgrx32f, nullptr}, {512, 270, kBgrx8, &slog2}};
    Async a(s, f, rate);
    ASSERT_EQ(a.result, kOk);
    EXPECT_EQ(a.entry, s.host.ExportedAsyncEntry()) << "the entry point handed out is the exported one";
    // Keeps frame 0 of the first format. The float format is passed over, and the third, equal to
    // the first but for the colour space, must then give different bytes.
    std::vector<uint8_t> first;
    for (const auto& fmt : formats) {
        // All six are queued before the first is fetched, so the workers have several requests to
        // choose from.
        for (uint32_t frame = 0; frame < 6; ++frame) ASSERT_EQ(a.Queue(frame, fmt), kOk);
        for (uint32_t frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            uint64_t h = 0;
            ASSERT_EQ(a.Get(frame, fmt, &h), kOk);
            Pixels async, sync;
            ASSERT_TRUE(s.Take(h, &async));
            // Developed on the calling thread, while the workers may be busy with the frames still
            // queued.
            ASSERT_EQ(s.SourceVideo(f, frame, rate, fmt.width, fmt.height, fmt.format, fmt.colour, &sync), kOk);
            EXPECT_EQ(async.format, fmt.format);
            EXPECT_TRUE(async.bytes == sync.bytes);
            ExpectScene(async, frame);
            if (frame == 0 && fmt.format == kBgrx8) {
                if (first.empty())
                    first = async.bytes;
                else
                    EXPECT_FALSE(first == async.bytes) << "S-Log2 develops differently from Rec 709";
            }
        }
    }
}

TEST_F(Selectors, RequestsThatDifferOnlyInPixelFormatStayApart) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    Async a(s, f, s.VideoRate(f));
    const Async::Format bgrx{256, 135, kBgrx8}, floats{256, 135, kBgrx32f};
    ASSERT_EQ(a.Queue(2, bgrx), kOk);
    ASSERT_EQ(a.Queue(2, floats), kOk);
    ASSERT_EQ(a.Queue(3, bgrx), kOk);
    ASSERT_EQ(a.Queue(3, floats), kOk);
    // Cancelling one format leaves the other.
    ASSERT_EQ(a.Cancel(3, bgrx), kOk);
    uint64_t h = 0;
    Pixels p;
    // Fetched in the opposite order to the queueing, so an answer that ignored the pixel format
    // would hand out the 8-bit frame here.
    ASSERT_EQ(a.Get(2, floats, &h), kOk);
    ASSERT_TRUE(s.Take(h, &p));
    EXPECT_EQ(p.format, kBgrx32f);
    ASSERT_EQ(a.Get(2, bgrx, &h), kOk);
    ASSERT_TRUE(s.Take(h, &p));
    EXPECT_EQ(p.format, kBgrx8);
    ASSERT_EQ(a.Get(3, floats, &h), kOk);
    ASSERT_TRUE(s.Take(h, &p));
    EXPECT_EQ(p.format, kBgrx32f);
    // A request that is gone looks the same as one still waiting, so the test lets 100 ms pass
    // without a frame.
    EXPECT_EQ(a.Get(3, bgrx, &h, std::chrono::milliseconds(100)), kNotReady);
    // A frame never queued stays not ready.
    EXPECT_EQ(a.GetOnce(4, bgrx, &h), kNotReady);
    // A colour-space override is part of the key: without it the frame is another one.
    const uint32_t slog2 = 1;
    const Async::Format overridden{256, 135, kBgrx8, &slog2};
    ASSERT_EQ(a.Queue(5, overridden), kOk);
    // The request with the override exists and may even be finished by now, but a lookup without
    // the override must not find it.
    EXPECT_EQ(a.Get(5, bgrx, &h, std::chrono::milliseconds(200)), kNotReady);
    ASSERT_EQ(a.Get(5, overridden, &h), kOk);
    // The pixels do not matter; the call returns the frame so that no leak is reported.
    s.Take(h, nullptr);
}

TEST_F(Selectors, CancelFlushAndCloseWhileAFrameDevelops) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    const Rate rate = s.VideoRate(f);
    const Async::Format fmt{256, 135, kBgrx8};
    uint64_t h = 0;
    enum class Stop { cancel, flush, close };
    for (Stop stop : {Stop::cancel, Stop::flush, Stop::close}) {
        SCOPED_TRACE(int(stop));
        // Made anew in each round, and closed by its destructor at the end of the round at the
        // latest.
        Async a(s, f, rate);
        // Stops developments part way, so that the cancel, flush or close below is sure to meet
        // one in progress.
        rawtest::HoldProcess(true);
        for (uint32_t frame = 0; frame < 4; ++frame) ASSERT_EQ(a.Queue(frame, fmt), kOk);
        // Ask until the frame is staged and moved to the workers, who then block in development.
        for (int i = 0; i < 5000 && !rawtest::WaitForHeld(1, 1); ++i) a.GetOnce(0, fmt, &h);
        ASSERT_TRUE(rawtest::WaitForHeld(1, 5000));
        // All three calls are made while the worker is still held, so they must return without
        // waiting for the development to end.
        if (stop == Stop::cancel) {
            EXPECT_EQ(a.Cancel(0, fmt), kOk);
        }
        if (stop == Stop::flush) {
            EXPECT_EQ(a.Flush(), kOk);
        }
        if (stop == Stop::close) a.Close();
        // The worker now finishes a frame that nobody wants any more and has to dispose it.
        rawtest::HoldProcess(false);
        if (stop == Stop::cancel) {
            EXPECT_EQ(a.Get(0, fmt, &h, std::chrono::milliseconds(100)), kNotReady);
            // The other requests are still served (idle workers develop them ahead).
            for (uint32_t frame = 1; frame < 4; ++frame) {
                ASSERT_EQ(a.Get(frame, fmt, &h), kOk);
                s.Take(h, nullptr);
            }
        } else if (stop == Stop::flush) {
            // A flush drops every request of the importer: frame 0 in development and frame 1
            // behind it.
            EXPECT_EQ(a.Get(0, fmt, &h, std::chrono::milliseconds(100)), kNotReady);
            EXPECT_EQ(a.Get(1, fmt, &h, std::chrono::milliseconds(100)), kNotReady);
        }
        EXPECT_TRUE(NoLiveFrames()) << "late results are disposed";
    }
}

TEST_F(Selectors, AFrameThatKeepsFailingEndsIn2Once) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    const Rate rate = s.VideoRate(f);
    const Async::Format fmt{256, 135, kBgrx8};
    Async a(s, f, rate);
    uint64_t h = 0;

    // Development fails every time.
    rawtest::FailAlways(rawtest::Op::process, 4);
    ASSERT_EQ(a.Queue(1, fmt), kOk);
    // The limit exceeds the time the bounded retries take, so kFailed and not kNotReady is
    // expected.
    EXPECT_EQ(a.Get(1, fmt, &h, std::chrono::seconds(10)), kFailed);
    EXPECT_EQ(a.GetOnce(1, fmt, &h), kNotReady) << "the failure is answered once";
    Pixels p;
    // The synchronous call reports the same failure directly.
    EXPECT_EQ(s.SourceVideo(f, 1, rate, 256, 135, kBgrx8, nullptr, &p), kFailed);
    // The hook would otherwise also break the developments that follow.
    rawtest::ClearFailures();

    // One failure alone is retried and the frame arrives.
    rawtest::FailNext(rawtest::Op::process, 1, 4);
    ASSERT_EQ(a.Queue(2, fmt), kOk);
    ASSERT_EQ(a.Get(2, fmt, &h), kOk);
    s.Take(h, nullptr);

    // A frame beyond the clip cannot be read.
    ASSERT_EQ(a.Queue(100, fmt), kOk);
    EXPECT_EQ(a.Get(100, fmt, &h, std::chrono::seconds(10)), kFailed);
    EXPECT_EQ(s.SourceVideo(f, 100, rate, 256, 135, kBgrx8, nullptr, &p), kFailed);

    // A size that is none of the five modes fails to develop.
    const Async::Format odd{300, 200, kBgrx8};
    ASSERT_EQ(a.Queue(0, odd), kOk);
    EXPECT_EQ(a.Get(0, odd, &h, std::chrono::seconds(10)), kFailed);
    EXPECT_TRUE(NoLiveFrames());
}

// Development that throws (the library's own allocation failing) gives the borrowed
// instance back on every path: after more throws than the pool has instances, frames
// still develop, asynchronously and on the calling thread, and no host frame is left.
TEST_F(Selectors, AnExceptionInDevelopmentGivesTheInstanceBackToThePool) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    const Rate rate = s.VideoRate(f);
    const Async::Format fmt{256, 135, kBgrx8};
    Async a(s, f, rate);
    uint64_t h = 0;

    // Every development throws: each of the bounded attempts ends, none waits for ever.
    rawtest::FailAlways(rawtest::Op::process, rawtest::kThrowBadAlloc);
    // One request is enough to throw several times, because each retry borrows an instance again.
    ASSERT_EQ(a.Queue(1, fmt), kOk);
    EXPECT_EQ(a.Get(1, fmt, &h, std::chrono::seconds(20)), kFailed);
    Pixels p;
    // The synchronous path borrows on the calling thread and has to give back in the same way.
    EXPECT_EQ(s.SourceVideo(f, 1, rate, 256, 135, kBgrx8, nullptr, &p), kFailed);
    rawtest::ClearFailures();

    // Both instances are still there: two frames at once, then one on the calling thread.
    rawtest::HoldProcess(true);
    ASSERT_EQ(a.Queue(2, fmt), kOk);
    ASSERT_EQ(a.Queue(3, fmt), kOk);
    uint64_t unused = 0;
    // The answers are ignored; the calls are there to move both requests to the workers.
    a.GetOnce(2, fmt, &unused);
    a.GetOnce(3, fmt, &unused);
    EXPECT_TRUE(rawtest::WaitForHeld(2, 20000)) << "two instances develop at once";
    // Must come before the waits below, which would otherwise run out with both workers held.
    rawtest::HoldProcess(false);
    ASSERT_EQ(a.Get(2, fmt, &h, std::chrono::seconds(20)), kOk);
    s.Take(h, nullptr);
    ASSERT_EQ(a.Get(3, fmt, &h, std::chrono::seconds(20)), kOk);
    s.Take(h, nullptr);
    EXPECT_EQ(s.SourceVideo(f, 4, rate, 256, 135, kBgrx8, nullptr, &p), kOk);
    EXPECT_TRUE(NoLiveFrames());
}

// A colour-space override of 3 names no tone table: the synchronous selector answers 2,
// the asynchronous path fails after its bounded attempts and answers 2 once; 0 to 2 develop.
TEST_F(Selectors, AColourSpaceOverrideOfThreeFails) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f55-2997df"));
    const Rate rate = s.VideoRate(f);
    const uint32_t three = 3, two = 2;
    Pixels p;
    // The same call with override 2 succeeds on the next line, so the refusal is due to the value
    // alone.
    EXPECT_EQ(s.SourceVideo(f, 1, rate, 256, 135, kBgrx8, &three, &p), kFailed);
    EXPECT_EQ(s.SourceVideo(f, 1, rate, 256, 135, kBgrx8, &two, &p), kOk);
    Async a(s, f, rate);
    const Async::Format bad{256, 135, kBgrx8, &three}, good{256, 135, kBgrx8, &two};
    uint64_t h = 0;
    // Read after the synchronous calls, so their developments do not count in the comparison
    // below.
    const uint32_t processed = rawtest::Calls(rawtest::Op::process);
    ASSERT_EQ(a.Queue(2, bad), kOk);
    EXPECT_EQ(a.Get(2, bad, &h, std::chrono::seconds(20)), kFailed);
    EXPECT_EQ(a.GetOnce(2, bad, &h), kNotReady) << "the failure is answered once";
    // The bad value is refused before the library's development call on each of the attempts.
    EXPECT_EQ(rawtest::Calls(rawtest::Op::process), processed) << "nothing was developed";
    // The same frame and format with a valid override is a different request, so the earlier
    // failure does not cling to it.
    ASSERT_EQ(a.Queue(2, good), kOk);
    ASSERT_EQ(a.Get(2, good, &h, std::chrono::seconds(20)), kOk);
    s.Take(h, nullptr);
    EXPECT_TRUE(NoLiveFrames());
}

TEST_F(Selectors, ClosingOneOfTwoImportersOfAClipKeepsItServed) {
    hostsim::OpenFile& f = OpenVideo(Fixture("f5"));
    const Rate rate = s.VideoRate(f);
    const Async::Format fmt{256, 135, kBgrx8};
    // Both are built on one open file, so they share the clip and differ in their importer.
    Async first(s, f, rate), second(s, f, rate);
    ASSERT_EQ(first.result, kOk);
    ASSERT_EQ(second.result, kOk);
    ASSERT_EQ(first.Queue(0, fmt), kOk);
    // Closes with its own request still pending. That must drop the first importer's work without
    // ending the clip's registration, which the second still needs.
    first.Close();
    ASSERT_EQ(second.Queue(1, fmt), kOk);
    uint64_t h = 0;
    ASSERT_EQ(second.Get(1, fmt, &h), kOk);
    Pixels p;
    ASSERT_TRUE(s.Take(h, &p));
    // The frame is checked, not just the answer, because the clip has to remain readable after the
    // first importer has left.
    ExpectScene(p, 1);
}

TEST_F(Selectors, SettingsBufferIsKeptWhenTheHostGivesOne) {
    hostsim::OpenFile& f = OpenVideo(Fixture("silent"));
    // A value the module does not write by itself, so a buffer that was overwritten would show.
    uint32_t buffer = 77;
    hostsim::Record<layout::FileInfo> info;
    info.Set(rec::FileInfo::kPrivate, f.record);
    info.Set(rec::FileInfo::kStreamIndex, 0u);
    // The record is filled by hand to supply a settings pointer before the call; the module must
    // then keep both the pointer and the contents.
    info.Set(rec::FileInfo::kSettings, static_cast<void*>(&buffer));
    // The clip has no sound, so the video stream is also the last one.
    EXPECT_EQ(s.host.Call(imGetInfo8, hostsim::kPoisonPointer, info), kNoMoreStreams);
    EXPECT_FALSE(info.Diff().Changed("settings"));
    EXPECT_EQ(buffer, 77u);
}

TEST_F(Selectors, IdleWorkersDevelopAheadOfTheHostWithinABound) {
    hostsim::OpenFile& f = OpenVideo(OwnClip("pal-2k"));
    Async a(s, f, s.VideoRate(f));
    const Async::Format fmt{256, 135, kBgrx8};
    // The counter is not reset between tests, so the test works with the difference.
    const uint32_t developed = rawtest::Calls(rawtest::Op::process);
    for (uint32_t frame = 0; frame < 8; ++frame) ASSERT_EQ(a.Queue(frame, fmt), kOk);
    // Without a single get-frame, frames get developed, but no more than the bound. Four
    // developments started and four host frames alive means all four are done (one in
    // development holds two or three frames), however slowly the machine runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both conditions are needed: four started developments may still be running, and four live
    // frames may belong to fewer developments. The deadline keeps a failure from looping without
    // end.
    while ((rawtest::Calls(rawtest::Op::process) < developed + 4 || s.host.GetCounters().LiveFrames() != 4) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(s.host.GetCounters().LiveFrames(), 4u);
    // A fifth development, were the bound broken, would start meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Four of the eight requests stay undeveloped until the host asks for frames.
    EXPECT_EQ(rawtest::Calls(rawtest::Op::process), developed + 4);
    EXPECT_EQ(s.host.GetCounters().LiveFrames(), 4u);
    // Taking a frame disposes it and so makes room under the bound; all eight must arrive in the
    // end, including those that were held back.
    for (uint32_t frame = 0; frame < 8; ++frame) {
        uint64_t h = 0;
        ASSERT_EQ(a.Get(frame, fmt, &h), kOk) << frame;
        Pixels p;
        ASSERT_TRUE(s.Take(h, &p));
        ExpectScene(p, frame);
    }
}

TEST_F(Selectors, CraftedClipsFailCleanly) {
    // 20-bit sound opens, but its audio stream cannot be described.
    hostsim::OpenFile* audio = s.Open(Fixture("bits20"), 1);
    ASSERT_NE(audio, nullptr);
    hostsim::Record<layout::FileInfo> info;
    EXPECT_EQ(s.host.GetInfo(*audio, info), kFailed);
    // Even a refusal may not write outside the fields meant for output.
    EXPECT_TRUE(info.Diff().Clean()) << info.Diff().Describe();
    // An element larger than the file: every frame read fails, synchronously and not.
    hostsim::OpenFile& huge = OpenVideo(Fixture("huge-element"));
    // The description still works for this clip, because the fault lies in the frame data.
    const Rate rate = s.VideoRate(huge);
    Pixels p;
    EXPECT_EQ(s.SourceVideo(huge, 0, rate, 64, 32, kBgrx8, nullptr, &p), kFailed);
    Async a(s, huge, rate);
    const Async::Format fmt{64, 32, kBgrx8};
    ASSERT_EQ(a.Queue(0, fmt), kOk);
    uint64_t h = 0;
    // The worker's read fails on every attempt, so the request ends as a failure instead of
    // staying not ready.
    EXPECT_EQ(a.Get(0, fmt, &h, std::chrono::seconds(10)), kFailed);
}
