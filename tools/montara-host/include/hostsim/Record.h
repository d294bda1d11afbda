// Poisoned host records: every byte starts as 0xA5, the host sets its in fields, and after a
// call the record reports what the module changed outside its out and io fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hostapi/importer.h"
#include "hostapi/record.h"

namespace hostsim {

inline constexpr uint32_t kGuardBytes = 64;
inline constexpr uint8_t kPoison = 0xA5;
// What a pointer the module must not follow holds (non-canonical: following it faults).
inline void* const kPoisonPointer = reinterpret_cast<void*>(uintptr_t(0xA5A5A5A5A5A5A5A5ull));

// A run of bytes [first, last] that differs from what the host left there.
struct ByteRange {
    uint32_t first;
    uint32_t last;
    bool operator==(const ByteRange&) const = default;
};

struct RecordDiff {
    std::string label;
    std::vector<ByteRange> outside;       // changed bytes outside the out and io fields
    std::vector<std::string> changedOut;  // out and io fields whose bytes changed
    std::vector<std::vector<uint8_t>> outBytes;  // what each of them holds now
    std::vector<std::string> changedIn;   // in fields the module overwrote

    bool Clean() const { return outside.empty() && changedIn.empty(); }
    bool Untouched() const { return Clean() && changedOut.empty(); }
    bool Changed(std::string_view field) const;
    // "imGetInfo8 wrote bytes 220..223 outside its fields"; empty when clean.
    std::string Describe() const;
};

// Byte buffer of a given size followed by guard bytes, all poisoned; the baseline is what
// the host last wrote (through Set/Fill/Accept), the diff compares against it.
class PoisonBuffer {
public:
    explicit PoisonBuffer(size_t size, uint32_t guard = kGuardBytes);
    PoisonBuffer(const PoisonBuffer&) = delete;
    PoisonBuffer& operator=(const PoisonBuffer&) = delete;

    uint8_t* data() { return mBytes.data(); }
    const uint8_t* data() const { return mBytes.data(); }
    size_t size() const { return mSize; }

    // Host-side write: changes the bytes and the baseline.
    void HostWrite(uint32_t offset, const void* src, size_t n);
    // The current bytes become the baseline.
    void Accept() { mBaseline = mBytes; }
    // The baseline becomes the current bytes again.
    void Restore();
    // Byte ranges that differ from the baseline, guard included.
    std::vector<ByteRange> ChangedRanges() const;
    // True when some guard byte changed.
    bool GuardDamaged() const;

protected:
    size_t mSize;
    std::vector<uint8_t> mBytes;
    std::vector<uint8_t> mBaseline;
};

// A record described by its field table (one of the hostapi::rec namespaces).
class RecordBase : public PoisonBuffer {
public:
    RecordBase(std::string label, std::span<const hostapi::FieldSpec> fields, uint32_t minSize);

    operator void*() { return data(); }

    template <class T>
    void Set(hostapi::Field<T> f, T v) {
        HostWrite(f.offset, &v, sizeof v);
    }
    void SetBytes(uint32_t offset, const void* src, size_t n) { HostWrite(offset, src, n); }
    template <class T>
    T Get(hostapi::Field<T> f) const {
        return hostapi::Read(data(), f);
    }
    std::vector<uint8_t> GetBytes(uint32_t offset, uint32_t n) const;

    const std::string& label() const { return mLabel; }
    void SetLabel(std::string label) { mLabel = std::move(label); }
    std::span<const hostapi::FieldSpec> fields() const { return mFields; }

    // What the module changed since the host last wrote the record.
    RecordDiff Diff() const;

private:
    std::string mLabel;
    std::span<const hostapi::FieldSpec> mFields;
};

// Record<Layout>: Layout names the label, field table and minimum size (see hostsim::layout below).
template <class Layout>
class Record : public RecordBase {
public:
    explicit Record(std::string label = Layout::kLabel)
        : RecordBase(std::move(label), Layout::Fields(), Layout::kMinSize) {}
};

#define HOSTSIM_RECORD_LAYOUT(Name, Label)                                                       \
    struct Name {                                                                              \
        static constexpr const char* kLabel = Label;                                           \
        static constexpr uint32_t kMinSize = ::hostapi::rec::Name::kMinSize;                   \
        static std::span<const ::hostapi::FieldSpec> Fields() { return ::hostapi::rec::Name::kFields; } \
    }

namespace layout {
HOSTSIM_RECORD_LAYOUT(StdParams, "StdParams");
HOSTSIM_RECORD_LAYOUT(ImporterInfo, "imInit");
HOSTSIM_RECORD_LAYOUT(PixelFormat, "imGetIndPixelFormat");
HOSTSIM_RECORD_LAYOUT(FileType, "imGetIndFormat");
HOSTSIM_RECORD_LAYOUT(Open, "imOpenFile8");
HOSTSIM_RECORD_LAYOUT(FileInfo, "imGetInfo8");
HOSTSIM_RECORD_LAYOUT(TimeInfo, "imGetTimeInfo8");
HOSTSIM_RECORD_LAYOUT(FrameSize, "imGetPreferredFrameSize");
HOSTSIM_RECORD_LAYOUT(CreateAsync, "imCreateAsyncImporter");
HOSTSIM_RECORD_LAYOUT(FrameFormat, "frame format");
HOSTSIM_RECORD_LAYOUT(SourceVideo, "imGetSourceVideo");
HOSTSIM_RECORD_LAYOUT(Analysis, "imAnalysis");
HOSTSIM_RECORD_LAYOUT(Audio, "imImportAudio7");
HOSTSIM_RECORD_LAYOUT(Settings, "imGetPrefs8");
HOSTSIM_RECORD_LAYOUT(FileAccess, "imGetPrefs8 file access");
HOSTSIM_RECORD_LAYOUT(Save, "imSaveFile8");
HOSTSIM_RECORD_LAYOUT(Delete, "imDeleteFile8");
HOSTSIM_RECORD_LAYOUT(AsyncRequest, "async request");
HOSTSIM_RECORD_LAYOUT(AsyncGetFrame, "async get frame");
}  // namespace layout

// An out buffer (text, audio samples) of a given size: the module may write inside it,
// never into the guard behind it.
class OutBuffer : public PoisonBuffer {
public:
    OutBuffer(std::string label, size_t size) : PoisonBuffer(size), mLabel(std::move(label)) {}
    // Empty when the guard is intact, else "imAnalysis text wrote bytes 4096..4099 beyond its 4096 bytes".
    std::string OverrunReport() const;

private:
    std::string mLabel;
};

}  // namespace hostsim
