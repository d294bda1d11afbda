// The module loaded into the host simulator, with the few host-side sequences the
// pipeline tests repeat: open, info, synchronous and asynchronous frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/importer.h"
#include "hostsim/Host.h"

namespace pipeline_test {

using namespace hostapi;
namespace layout = hostsim::layout;

// The directory comes from a build macro and the name carries no extension: Fixture("f5") gives a
// path ending in /f5.mxf.
inline std::string Fixture(const std::string& name) { return std::string(PIPELINE_FIXTURES_DIR) + "/" + name + ".mxf"; }
inline std::string OwnClip(const std::string& name) { return std::string(PIPELINE_CLIPS_DIR) + "/" + name + ".mxf"; }

// Frames per second as a fraction: 30000 over 1001 is 29.97, 25 over 1 is 25.
struct Rate {
    uint32_t num = 0, den = 0;
};

// A frame the host holds: its pixel rows without padding.
struct Pixels {
    uint32_t width = 0, height = 0, format = 0;
    std::vector<uint8_t> bytes;
    // Four channels a pixel, so 4, 8 or 16 bytes; a format that is neither of the two named counts
    // as 16.
    uint32_t BytesPerPixel() const { return format == kBgrx8 ? 4 : format == kBgrx16 ? 8 : 16; }
    // Channel c (0 b, 1 g, 2 r) of pixel (x, y) on a 0..1 scale.
    double At(uint32_t x, uint32_t y, int c) const {
        // Rows are packed, so the width alone gives the stride. Pixel (2, 1) of a 256 wide kBgrx8
        // frame starts at (256 + 2) * 4 = 1032, and its green is byte 1033. The size_t cast keeps
        // y * width out of 32-bit arithmetic.
        const uint8_t* p = bytes.data() + (size_t(y) * width + x) * BytesPerPixel();
        if (format == kBgrx8) return p[c] / 255.0;
        float f;
        // Copied, not cast: a float must not be read through a pointer into a byte buffer. The
        // value is returned unclamped.
        std::memcpy(&f, p + 4 * c, 4);
        return f;
    }
};

// Loads the module in the constructor and owns what is opened through Open until Shutdown. An
// Async built on the session has to be closed before Shutdown, because closing it calls into the
// module that Shutdown unloads.
class Session {
public:
    Session() {
        std::string error;
        loaded_ = host.Load(BRINDLE_MODULE_PATH, &error);
        EXPECT_TRUE(loaded_) << error;
    }
    ~Session() { Shutdown(); }

    bool Init() {
        hostsim::Record<layout::ImporterInfo> info;
        initialised_ = host.Call(imInit, info, nullptr) == kInitOk;
        return initialised_;
    }

    // Quiet and close every record, imShutdown, unload; the leak report afterwards.
    hostsim::LeakReport Shutdown() {
        // A file already ended by CloseFile has a null record and is passed over, so no record is
        // closed twice.
        for (auto& f : files_)
            if (f->record != nullptr) {
                host.Quiet(*f);
                host.Close(*f);
                f->record = nullptr;
            }
        files_.clear();
        // Sent after a successful Init and before the unload. Clearing both flags makes a second
        // Shutdown, such as the destructor's after an explicit one, do no more than report the
        // leaks again.
        if (initialised_) host.Call(imShutdown, hostsim::kPoisonPointer, hostsim::kPoisonPointer);
        initialised_ = false;
        if (loaded_) host.Unload();
        loaded_ = false;
        return host.Leaks();
    }

    // The returned pointer is borrowed from files_ and survives later opens, since every file has
    // its own heap allocation. *result receives the answer on failure too; an answer other than
    // kOk gives null and keeps nothing.
    hostsim::OpenFile* Open(const std::string& path, uint32_t stream = 0, int32_t* result = nullptr,
                            hostsim::RecordDiff* diff = nullptr) {
        auto f = std::make_unique<hostsim::OpenFile>();
        const int32_t r = host.Open(path, stream, f.get(), diff);
        if (result != nullptr) *result = r;
        if (r != kOk) return nullptr;
        files_.push_back(std::move(f));
        return files_.back().get();
    }

    // Ends the record but leaves the OpenFile in files_, so the pointer still names an object,
    // with a null record, until Shutdown. The file must be open: neither pointer is tested here.
    void CloseFile(hostsim::OpenFile* file) {
        host.Quiet(*file);
        host.Close(*file);
        file->record = nullptr;
    }

    // As a side effect this makes the clip the one the host described last, which is all the
    // preferred size test wants from it.
    Rate VideoRate(hostsim::OpenFile& video) {
        hostsim::Record<layout::FileInfo> info;
        host.GetInfo(video, info);
        return Rate{info.Get(rec::FileInfo::kRateNum), info.Get(rec::FileInfo::kRateDen)};
    }

    // imGetSourceVideo; the frame's pixels when it answers 0 (the host frame is disposed).
    int32_t SourceVideo(hostsim::OpenFile& video, uint64_t frame, Rate rate, uint32_t width, uint32_t height,
                        uint32_t format, const uint32_t* colour, Pixels* out) {
        hostsim::Record<layout::FrameFormat> ff;
        ff.Set(rec::FrameFormat::kWidth, width);
        ff.Set(rec::FrameFormat::kHeight, height);
        ff.Set(rec::FrameFormat::kPixelFormat, format);
        hostsim::Record<layout::SourceVideo> sv;
        // A pattern instead of 0, so that the check after a failure proves the module wrote the 0
        // itself.
        uint64_t slot = 0xA5A5A5A5A5A5A5A5ull;
        sv.Set(rec::SourceVideo::kPrivate, video.record);
        sv.Set(rec::SourceVideo::kTime, host.FrameTime(frame, rate.num, rate.den));
        // The record stores the address of ff, which therefore has to live until the call returns.
        sv.Set(rec::SourceVideo::kFormat, static_cast<const void*>(ff.data()));
        sv.Set(rec::SourceVideo::kFrameSlot, &slot);
        sv.Set(rec::SourceVideo::kColourSpace, colour);
        const int32_t r = host.Call(imGetSourceVideo, hostsim::kPoisonPointer, sv);
        EXPECT_TRUE(sv.Diff().Clean()) << sv.Diff().Describe();
        EXPECT_TRUE(ff.Diff().Untouched()) << ff.Diff().Describe();
        if (r != kOk) {
            EXPECT_EQ(slot, 0u) << "a failed imGetSourceVideo leaves the slot 0";
            return r;
        }
        Take(slot, out);
        return r;
    }

    // Copies a host frame's pixels and disposes it.
    bool Take(uint64_t handle, Pixels* out) {
        std::optional<hostsim::HostFrame> f = host.Frame(handle);
        if (!f) {
            ADD_FAILURE() << "unknown host frame " << handle;
            return false;
        }
        // A null out still disposes the frame, for callers that do not need the pixels.
        if (out != nullptr) {
            out->width = f->width();
            out->height = f->height();
            out->format = f->format;
            // The host's rows may be wider than the picture, so they are copied one at a time. A
            // 512 x 270 kBgrx8 frame takes 2048 bytes a row and 552960 in all.
            const size_t row = size_t(out->width) * out->BytesPerPixel();
            out->bytes.resize(row * out->height);
            for (uint32_t y = 0; y < out->height; ++y)
                std::memcpy(out->bytes.data() + y * row, f->pixels + size_t(y) * f->rowBytes, row);
        }
        // Comes last, because the copy above reads the frame's own memory.
        host.DisposeFrame(handle);
        return true;
    }

    // Joins byte pairs low byte first, 4A 00 giving 0x004A, and stops at the first zero unit or at
    // the end of the field, so a text that fills the field needs no terminator.
    static std::string MatchNameOf(const hostsim::RecordBase& info) {
        const std::vector<uint8_t> b = info.GetBytes(rec::FileInfo::kMatchName.offset, rec::FileInfo::kMatchName.width);
        std::u16string text;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            const char16_t c = char16_t(b[i] | b[i + 1] << 8);
            if (c == 0) break;
            text += c;
        }
        return hostsim::ToUtf8(text);
    }

    hostsim::Host host;

private:
    bool loaded_ = false;
    bool initialised_ = false;
    std::vector<std::unique_ptr<hostsim::OpenFile>> files_;
};

// One asynchronous importer, driven as the host drives it.
class Async {
public:
    // Creates the importer at once. Entry and importer are read back whatever the answer was, so
    // check result before using them. The session is held by reference and must outlive this
    // object.
    Async(Session& s, hostsim::OpenFile& video, Rate rate) : s_(s), rate_(rate) {
        hostsim::Record<layout::CreateAsync> create;
        create.Set(rec::CreateAsync::kPrivate, video.record);
        result = s.host.Call(imCreateAsyncImporter, create, hostsim::kPoisonPointer);
        EXPECT_TRUE(create.Diff().Clean()) << create.Diff().Describe();
        entry = create.Get(rec::CreateAsync::kEntry);
        importer = create.Get(rec::CreateAsync::kImporter);
    }
    ~Async() { Close(); }

    void Close() {
        // The null importer left behind turns a later Close, the destructor's included, into
        // nothing; after a failed creation there is nothing to close.
        if (result == kOk && importer != nullptr) {
            EXPECT_EQ(s_.host.CallAsync(kAsyncClose, importer, entry), kOk);
        }
        importer = nullptr;
    }

    struct Format {
        uint32_t width, height, format;
        // Null asks for no override. The pointer is borrowed, so the value must outlive the
        // requests made with this format.
        const uint32_t* colour = nullptr;
    };

    // Queue and Cancel build the same record and differ in the selector alone, so a cancel names
    // its request by importer, time, format and colour space.
    int32_t Request(uint32_t selector, uint64_t frame, const Format& f) {
        hostsim::Record<layout::FrameFormat> ff;
        SetFormat(ff, f);
        hostsim::Record<layout::AsyncRequest> r;
        r.Set(rec::AsyncRequest::kImporter, importer);
        r.Set(rec::AsyncRequest::kTime, Time(frame));
        r.Set(rec::AsyncRequest::kFormat, static_cast<const void*>(ff.data()));
        r.Set(rec::AsyncRequest::kColourSpace, f.colour);
        const int32_t answer = s_.host.CallAsync(selector, r, entry);
        EXPECT_TRUE(r.Diff().Untouched()) << r.Diff().Describe();
        return answer;
    }
    int32_t Queue(uint64_t frame, const Format& f) { return Request(kAsyncQueue, frame, f); }
    int32_t Cancel(uint64_t frame, const Format& f) { return Request(kAsyncCancel, frame, f); }
    int32_t Flush() { return s_.host.CallAsync(kAsyncFlush, importer, entry); }

    // One get-frame call; the handle in *handle.
    int32_t GetOnce(uint64_t frame, const Format& f, uint64_t* handle) {
        hostsim::Record<layout::FrameFormat> ff;
        SetFormat(ff, f);
        hostsim::Record<layout::AsyncGetFrame> g;
        uint64_t slot = 0xA5A5A5A5A5A5A5A5ull;
        g.Set(rec::AsyncGetFrame::kImporter, importer);
        g.Set(rec::AsyncGetFrame::kTime, Time(frame));
        g.Set(rec::AsyncGetFrame::kFormat, static_cast<const void*>(ff.data()));
        g.Set(rec::AsyncGetFrame::kFrameSlot, &slot);
        g.Set(rec::AsyncGetFrame::kColourSpace, f.colour);
        const int32_t r = s_.host.CallAsync(kAsyncGetFrame, g, entry);
        EXPECT_TRUE(g.Diff().Untouched()) << g.Diff().Describe();
        // Covers kNotReady as well as failure, so the caller's handle is then 0. After kOk the
        // caller holds a host frame and has to pass it to Take.
        if (r != kOk) {
            EXPECT_EQ(slot, 0u);
        }
        *handle = slot;
        return r;
    }

    // Polls until the answer is not 3 (or the limit passes); the answer.
    int32_t Get(uint64_t frame, const Format& f, uint64_t* handle,
                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const int32_t r = GetOnce(frame, f, handle);
            // One call is made even with a limit of 0. Once the limit has passed the answer is
            // kNotReady, which tests with a short limit use to show that a frame does not arrive.
            if (r != kNotReady || std::chrono::steady_clock::now() > deadline) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int64_t Time(uint64_t frame) const { return s_.host.FrameTime(frame, rate_.num, rate_.den); }

    int32_t result = kFailed;
    AsyncImportEntryFn entry = nullptr;
    void* importer = nullptr;

private:
    static void SetFormat(hostsim::Record<layout::FrameFormat>& ff, const Format& f) {
        ff.Set(rec::FrameFormat::kWidth, f.width);
        ff.Set(rec::FrameFormat::kHeight, f.height);
        ff.Set(rec::FrameFormat::kPixelFormat, f.format);
    }

    Session& s_;
    Rate rate_;
};

}  // namespace pipeline_test
