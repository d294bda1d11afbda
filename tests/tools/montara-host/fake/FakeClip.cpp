// A fake importer that describes one small clip, so that montara-host can be run end to end
// without the real module: 64 x 32 at 24 fps, 6 frames, two mono audio streams. The
// environment variable FAKE_CLIP_FAULT makes it misbehave in one chosen way.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "hostapi/importer.h"
#include "hostapi/suites.h"
#include "zelcore/HostError.h"
#include "zelcore/config.h"
#include "zelui/host.h"

using namespace hostapi;

namespace {

constexpr uint32_t kWidth = 64, kHeight = 32, kRate = 24, kFrames = 6;
constexpr uint64_t kSamples = 120000;

// Stored at imInit and read by each suite lookup, so imInit has to come before any selector that
// uses a suite.
const void* gSuites = nullptr;

// Per-open state, allocated in imOpenFile8, handed to the host through the open record and deleted
// in imCloseFile. The stream number later selects the sign of the audio samples.
struct PrivateRecord {
    uint32_t clipId;
    uint32_t stream;
};

// State of one asynchronous importer, from imCreateAsyncImporter to kAsyncClose. It borrows file,
// which imCloseFile deletes, and polls counts frame requests over the importer's whole life, not
// per frame.
struct Importer {
    PrivateRecord* file;
    int polls;
};

// Reads the environment on each call. An unset variable gives an empty string, which matches none
// of the fault names.
std::string Fault() {
    const char* f = std::getenv("FAKE_CLIP_FAULT");
    return f ? f : "";
}

const void* BasicSuite() {
    const void* utility = Read(gSuites, rec::SuitesRecord::kUtility);
    return SlotOf<GetBasicSuiteFn>(utility, kUtilityGetBasicSuite)();
}

// A suite held for one operation and released again, as the real module does.
class Held {
public:
    // A failed acquire resets table_ to null, so the object tests false and the destructor
    // releases nothing.
    explicit Held(SuiteId id) : id_(id), basic_(BasicSuite()) {
        if (basic_ && SlotOf<AcquireSuiteFn>(basic_, kBasicAcquire)(id.name, id.version, &table_) != 0)
            table_ = nullptr;
    }
    ~Held() {
        if (table_) SlotOf<ReleaseSuiteFn>(basic_, kBasicRelease)(id_.name, id_.version);
    }
    // A copy would release the same acquisition a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // The caller tests the object first, since a slot cannot be looked up in a null table.
    template <class Fn>
    Fn Slot(uint32_t slot) const {
        return SlotOf<Fn>(table_, slot);
    }
    explicit operator bool() const { return table_ != nullptr; }

private:
    SuiteId id_;
    const void* basic_;
    const void* table_ = nullptr;
};

// Converts the host's clock to frames: a host with 240 ticks a second would give 10, and time 25
// would then be frame 25 / 10 = 2. Without the time suite the result is 0, and callers divide by
// it, so they depend on that suite being there.
int64_t TicksPerFrame() {
    int64_t ticks = 0;
    Held time(kTimeSuite);
    if (time) time.Slot<TicksPerSecondFn>(kTicksPerSecond)(&ticks);
    return ticks / kRate;
}

// Pixel (x, y) of frame f: blue x, green y, red f; the float form puts values outside
// [0, 1] and a NaN into the first row so that clamping shows.
int32_t MakeFrame(uint32_t frame, const void* format, const uint32_t* colour, uint64_t* handle) {
    const uint32_t w = Read(format, rec::FrameFormat::kWidth), h = Read(format, rec::FrameFormat::kHeight);
    const uint32_t pf = Read(format, rec::FrameFormat::kPixelFormat);
    HostRect r{0, 0, int32_t(w), int32_t(h)};
    FrameHandle fh = 0;
    Held creator(kMPixCreatorSuite), mpix(kMPixSuite);
    // On this failure the caller's handle is left untouched. On success ownership of the frame
    // passes out through *handle, and nothing here disposes of it.
    if (!creator || !mpix || creator.Slot<MPixCreateFn>(kMPixCreate)(&fh, 0, pf, &r) != 0) return kFailed;
    void* pixels = nullptr;
    int32_t rowBytes = 0;
    mpix.Slot<MPixPixelsFn>(kMPixPixels)(fh, 0, &pixels);
    mpix.Slot<MPixRowBytesFn>(kMPixRowBytes)(fh, &rowBytes);
    // The colour space is added to red so that the host's choice can be seen in the pixels: frame
    // 3 with colour space 1 gives 31 in the 8-bit form and 1.3 in the float form.
    const uint32_t cs = colour ? *colour : 0;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stepped by the host's stride, which may be larger than the width times the
        // pixel size.
        auto* row = static_cast<uint8_t*>(pixels) + size_t(y) * size_t(rowBytes);
        for (uint32_t x = 0; x < w; ++x) {
            if (pf == kBgrx8) {
                const uint8_t px[4] = {uint8_t(x), uint8_t(y), uint8_t(frame * 10 + cs), 255};
                std::memcpy(row + x * 4, px, 4);
            } else {
                // Any format other than kBgrx8 is written as four floats, 16 bytes a pixel. The
                // divisors are the full width and height less one, so at 64 x 32 the last column
                // and row reach exactly 1.0, and smaller frames stop short of it.
                float px[4] = {x / 63.0f, y / 31.0f, frame / 10.0f + cs, 1.0f};
                if (y == 0 && x == 0) px[2] = -0.5f;
                if (y == 0 && x == 1) px[2] = 1.5f;
                if (y == 0 && x == 2) px[2] = std::nanf("");
                std::memcpy(row + x * 16, px, 16);
            }
        }
    }
    *handle = fh;
    // Makes a second frame and forgets its handle, so the host is left with one that is never
    // disposed of. Limited to frame 0, it happens once for each delivery of that frame.
    if (Fault() == "leak" && frame == 0) {
        FrameHandle extra = 0;
        creator.Slot<MPixCreateFn>(kMPixCreate)(&extra, 0, kBgrx8, &r);
    }
    return kOk;
}

int32_t Async(uint32_t selector, void* record) noexcept {
    switch (selector) {
        case kAsyncQueue:
            return kOk;
        case kAsyncCancel:
        case kAsyncFlush:
            return kOk;
        case kAsyncGetFrame: {
            auto* imp = static_cast<Importer*>(Read(record, rec::AsyncGetFrame::kImporter));
            // Odd polls are refused and even ones served: 1 is not ready, 2 delivers, 3 is not
            // ready again. The counter belongs to the importer, so this pairing assumes that the
            // host retries a frame before asking for the next.
            if (++imp->polls % 2 == 1) return kNotReady;  // every frame needs a second poll
            const int64_t t = Read(record, rec::AsyncGetFrame::kTime);
            uint64_t* slot = Read(record, rec::AsyncGetFrame::kFrameSlot);
            return MakeFrame(uint32_t(t / TicksPerFrame()), Read(record, rec::AsyncGetFrame::kFormat),
                             Read(record, rec::AsyncGetFrame::kColourSpace), slot);
        }
        // Here record is the Importer itself, not a record that holds a pointer to one as in
        // kAsyncGetFrame.
        case kAsyncClose:
            delete static_cast<Importer*>(record);
            return kOk;
        default:
            return kAsyncUnhandled;
    }
}

// Copies the terminating zero too, so "mxf" takes 4 bytes of the field.
void WriteText(void* rec, uint32_t offset, const char* text) { WriteBytes(rec, offset, text, std::strlen(text) + 1); }

}  // namespace

// The meaning of p1 and p2 changes with the selector; either may be a record, a plain number or a
// private pointer. No exception may leave this function, because noexcept would end the process.
extern "C" __attribute__((visibility("default"))) int32_t xImportEntry(uint32_t selector, void* stdParams, void* p1,
                                                                        void* p2) noexcept {
    const std::string fault = Fault();
    switch (selector) {
        case imInit:
            gSuites = Read(stdParams, rec::StdParams::kSuites);
            return kInitOk;
        case imShutdown:
            // Acquires the time suite at shutdown without a matching release, so the host ends
            // with an unbalanced count.
            if (fault == "suite") {
                const void* kept = nullptr;
                SlotOf<AcquireSuiteFn>(BasicSuite(), kBasicAcquire)(kTimeSuite.name, kTimeSuite.version, &kept);
            }
            return kOk;
        case imGetIndFormat: {
            // p1 carries the format index as a number, not an address. Index 0 is the one format
            // described, and higher indexes end the enumeration.
            if (reinterpret_cast<uintptr_t>(p1) != 0) return kNoMoreFormats;
            // The text fields are cleared in full before the short strings go in, so no earlier
            // bytes remain after their terminators.
            char zeros[256] = {};
            Write(p2, rec::FileType::kType, kFileTypeSraw);
            Write(p2, rec::FileType::kFlags, 0xC008u);
            Write(p2, rec::FileType::kFlagsHigh, 0u);
            WriteBytes(p2, rec::FileType::kFormatName.offset, zeros, 256);
            WriteBytes(p2, rec::FileType::kShortName.offset, zeros, 32);
            WriteBytes(p2, rec::FileType::kExtensions.offset, zeros, 256);
            WriteText(p2, rec::FileType::kFormatName.offset, "SonyRAW Format");
            WriteText(p2, rec::FileType::kShortName.offset, "SonyRAW File");
            WriteText(p2, rec::FileType::kExtensions.offset, "mxf");
            return kOk;
        }
        case imOpenFile8: {
            // A reopen keeps the existing record; allocating another would lose the first.
            if (Read(p2, rec::Open::kPrivate)) return kOk;
            auto* r = new PrivateRecord{Read(p2, rec::Open::kClipId), Read(p2, rec::Open::kStreamIndex)};
            Write(p2, rec::Open::kPrivate, r);
            Write(p2, rec::Open::kFileType, kFileTypeSrm);
            Write(p2, rec::Open::kAt20, 0);
            std::memset(p1, 0, 8);
            return kOk;
        }
        case imQuietFile:
            return kOk;
        case imCloseFile:
            // p2 is the private record itself, and deleting null does nothing.
            delete static_cast<PrivateRecord*>(p2);
            return kOk;
        case imGetInfo8: {
            auto* r = static_cast<PrivateRecord*>(Read(p2, rec::FileInfo::kPrivate));
            if (!r) return kFailed;
            const char16_t match[] = u"Jq.QRVL SonyRawF65.SourceSettings";
            // sizeof counts bytes, so the two-byte terminator is copied as well.
            WriteBytes(p2, rec::FileInfo::kMatchName.offset, match, sizeof match);
            // Writes one byte at a raw offset, past the field definitions that the other writes go
            // through.
            if (fault == "outside") WriteBytes(p2, 220, "\0", 1);
            // Stream 0 is the picture and streams 1 and 2 are mono audio. Stream 2 is filled in
            // and also returns kNoMoreStreams, so that code can accompany a valid last stream;
            // from 3 on nothing more is described.
            const uint32_t s = Read(p2, rec::FileInfo::kStreamIndex);
            if (s == 0) {
                Write(p2, rec::FileInfo::kHasVideo, 1);
                Write(p2, rec::FileInfo::kWidth, kWidth);
                Write(p2, rec::FileInfo::kHeight, kHeight);
                Write(p2, rec::FileInfo::kPixelAspectNum, 1u);
                Write(p2, rec::FileInfo::kPixelAspectDen, 1u);
                Write(p2, rec::FileInfo::kRateNum, kRate);
                Write(p2, rec::FileInfo::kRateDen, 1u);
                Write(p2, rec::FileInfo::kDuration, kFrames);
                // Allocated with the host's allocator and only when no settings exist yet, so a
                // choice stored earlier by imGetPrefs8 survives. The zeroed value equals the one
                // stored there when S-Log2 is not chosen.
                if (!Read(p2, rec::FileInfo::kSettings)) {
                    void* buf =
                        SlotOf<MemoryAllocateFn>(Read(gSuites, rec::SuitesRecord::kMemory), kMemoryAllocate)(4);
                    std::memset(buf, 0, 4);
                    Write(p2, rec::FileInfo::kSettings, buf);
                }
                return kMoreStreams;
            }
            if (s > 2) return kNoMoreStreams;
            Write(p2, rec::FileInfo::kHasAudio, 1);
            Write(p2, rec::FileInfo::kChannels, 1u);
            Write(p2, rec::FileInfo::kSampleRate, 48000.0f);
            Write(p2, rec::FileInfo::kSampleType, 9u);
            Write(p2, rec::FileInfo::kSamples, kSamples);
            return s == 2 ? kNoMoreStreams : kMoreStreams;
        }
        case imGetTimeInfo8:
            if (fault == "unhandled-time") return kUnhandled;
            WriteText(p2, rec::TimeInfo::kTimecode.offset, "01:00:00:00");
            Write(p2, rec::TimeInfo::kRateNum, kRate);
            Write(p2, rec::TimeInfo::kRateDen, 1u);
            return kOk;
        case imGetPreferredFrameSize: {
            if (fault == "unhandled-time") return kUnhandled;
            const int32_t i = Read(p1, rec::FrameSize::kIndex);
            // Each index halves the size: 64 x 32, 32 x 16, 16 x 8, 8 x 4, then 4 x 2. The last
            // returns kOk instead of kMoreSizes to end the list.
            if (i < 0 || i > 4) return kOutOfRange;
            Write(p1, rec::FrameSize::kWidth, kWidth >> i);
            Write(p1, rec::FrameSize::kHeight, kHeight >> i);
            return i == 4 ? kOk : kMoreSizes;
        }
        case imAnalysis: {
            if (fault == "unhandled-analysis") return kUnhandled;
            if (fault == "raise") {
                // The error is raised and caught within the module, so the host sees just a
                // failure code from the call.
                try {
                    zelcore::config::ThrowError(u"$$$/fake/Error/Analysis=No analysis today.", 1, 3, 4);
                } catch (const zelcore::HostError&) {
                    return kFailed;
                }
            }
            const std::string text = "Creation Date: 2026-01-02 03:04:05 UTC\n\nfake analysis\n";
            const uint32_t size = Read(p2, rec::Analysis::kSize);
            char* buf = Read(p2, rec::Analysis::kBuffer);
            // Leaves one byte for the terminator: a size of 10 takes 9 characters and a zero. The
            // size must be at least 1, since 0 - 1 would wrap to a huge count.
            const size_t n = std::min<size_t>(text.size(), size - 1);
            std::memcpy(buf, text.data(), n);
            buf[n] = 0;
            // buf[size] is the first byte after the buffer the host described.
            if (fault == "overrun") buf[size] = 'x';
            return kOk;
        }
        case imGetSourceVideo: {
            const int64_t t = Read(p2, rec::SourceVideo::kTime);
            // Cleared first because MakeFrame writes the handle only on success; a failed request
            // then leaves 0.
            uint64_t* slot = Read(p2, rec::SourceVideo::kFrameSlot);
            *slot = 0;
            return MakeFrame(uint32_t(t / TicksPerFrame()), Read(p2, rec::SourceVideo::kFormat),
                             Read(p2, rec::SourceVideo::kColourSpace), slot);
        }
        case imImportAudio7: {
            auto* r = static_cast<PrivateRecord*>(Read(p2, rec::Audio::kPrivate));
            const int64_t start = Read(p2, rec::Audio::kStart);
            const uint32_t count = Read(p2, rec::Audio::kCount);
            float* out = Read(p2, rec::Audio::kBuffers)[0];
            // The ramp depends on the absolute sample position, so reads in pieces join up with
            // one long read: start 1998 gives 0.998, 0.999, 0.0 in magnitude. Stream 1 is positive
            // and the other negated, which makes swapped streams visible.
            for (uint32_t i = 0; i < count; ++i)
                out[i] = float((uint64_t(start) + i) % 1000) / 1000.0f * (r->stream == 1 ? 1.0f : -1.0f);
            return kOk;
        }
        case imCreateAsyncImporter:
            Write(p1, rec::CreateAsync::kEntry, &Async);
            // The new Importer belongs to the asynchronous side from here on and is deleted by
            // kAsyncClose.
            Write(p1, rec::CreateAsync::kImporter,
                  static_cast<void*>(new Importer{static_cast<PrivateRecord*>(Read(p1, rec::CreateAsync::kPrivate)), 0}));
            return kOk;
        case imGetPrefs8: {
            uint32_t* buf = static_cast<uint32_t*>(Read(p2, rec::Settings::kBuffer));
            // The host calls twice: a null buffer asks for the size, 4 bytes, and a second call
            // with a buffer edits the settings.
            if (!buf) {
                Write(p2, rec::Settings::kSize, 4u);
                return kOk;
            }
            // Stands in for the dialog: "select ColorSpace 'S-Log2'" then "press okButton".
            auto provider = zelui::host::GetResponseProvider();
            bool chose = false, ok = false;
            // Reads steps until the provider runs out. With no provider, ok stays false and the
            // call ends like a cancelled dialog.
            while (provider) {
                std::optional<std::string> step = provider->NextStep();
                if (!step) break;
                // A later selection overrides an earlier one, and choosing any other colour space
                // sets chose back to false.
                if (step->find("select ColorSpace") == 0) chose = step->find("S-Log2") != std::string::npos;
                if (*step == "press okButton") ok = true;
            }
            // Without the OK step the buffer keeps its previous value and no refresh is requested.
            if (!ok) return kOk;
            *buf = chose ? 1 : 0;
            // The refresh comes after the new value is stored, so a host that reacts at once finds
            // the changed settings.
            Held files(kFileManagerSuite);
            if (files) files.Slot<RefreshFileFn>(kRefreshFile)(Read(p1, rec::FileAccess::kFileValue));
            return kOk;
        }
        default:
            return kUnhandled;
    }
}

// Shares its handling with the Async pointer given out by imCreateAsyncImporter, so both routes
// behave alike.
extern "C" __attribute__((visibility("default"))) int32_t xAsyncImportEntry(uint32_t selector, void* record) noexcept {
    return Async(selector, record);
}
