// The simulated host editor: loads a module, owns the suites record and every suite the
// module may acquire, counts what the module does with them and injects failures.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/importer.h"
#include "hostapi/suites.h"
#include "hostsim/Record.h"
#include "zelcore/HostError.h"

namespace hostsim {

// Pseudo-suites for the tables that are not acquired: injection and counters use them too.
inline constexpr hostapi::SuiteId kMemoryTable{"<memory table>", 0};
inline constexpr hostapi::SuiteId kUtilityTable{"<utility table>", 0};
inline constexpr hostapi::SuiteId kBasicSuite{"<basic suite>", 0};

inline constexpr int64_t kDefaultTicksPerSecond = 254016000000;
inline constexpr uint32_t kFirstClipId = 1001;
// Released frame buffers the host keeps for reuse (whichever bound is reached first).
inline constexpr size_t kDefaultFrameCacheBuffers = 16;
inline constexpr uint64_t kDefaultFrameCacheBytes = uint64_t(1) << 30;

struct SuiteKey {
    std::string name;
    int32_t version = 0;
    auto operator<=>(const SuiteKey&) const = default;
};

struct SlotKey {
    std::string suite;
    int32_t version = 0;
    uint32_t slot = 0;
    auto operator<=>(const SlotKey&) const = default;
};

// k counts every call of the slot since the host was made (Counters::calls), not since the
// rule was set: to fail the next call, pass Calls(suite, slot) + 1.
enum class FailWhen {
    kth,     // only the k-th call (counting from 1)
    fromKth, // the k-th call and every later one
    always,  // every call
};

struct FrameCounts {
    uint64_t created = 0;
    uint64_t disposed = 0;
    uint64_t largestBytes = 0;  // pixel bytes of the largest frame created
    uint64_t live() const { return created - disposed; }
};

struct Counters {
    std::map<SuiteKey, uint64_t> acquires;  // successful acquires
    std::map<SuiteKey, uint64_t> releases;
    std::map<SlotKey, uint64_t> calls;      // every call of a slot, failed or not
    std::map<uint32_t, FrameCounts> frames; // per pixel format
    uint64_t frameBuffersAllocated = 0;     // fresh buffers behind created frames
    uint64_t frameBuffersReused = 0;        // created frames that got a released buffer
    uint64_t blocksAllocated = 0;           // memory-table blocks
    uint64_t blocksDisposed = 0;
    uint64_t blocksAdopted = 0;             // settings buffers the host took over
    uint64_t stringsCreated = 0;
    uint64_t stringsDisposed = 0;
    std::vector<uint64_t> refreshes;        // file values, in call order
    uint64_t hostErrors = 0;                // errors the module raised through zelcore
    std::vector<std::string> faults;        // misuse the host noticed
    uint64_t frameSuiteCpuNanoseconds = 0;  // processor time inside frame creation and disposal, all threads

    uint64_t Acquires(hostapi::SuiteId s) const;
    uint64_t Releases(hostapi::SuiteId s) const;
    uint64_t Calls(hostapi::SuiteId s, uint32_t slot) const;
    uint64_t FramesCreated(uint32_t format) const;
    uint64_t LiveFrames() const;
    uint64_t LiveBlocks() const { return blocksAllocated - blocksDisposed - blocksAdopted; }
    uint64_t LiveStrings() const { return stringsCreated - stringsDisposed; }
};

struct LeakReport {
    std::vector<std::string> frames;
    std::vector<std::string> blocks;
    std::vector<std::string> strings;
    std::vector<std::string> suites;  // acquired more often than released

    // Every suite acquired must be released again; countSuites false looks only at
    // frames, blocks and strings.
    bool Clean(bool countSuites = true) const;
    std::string Describe() const;
};

// A host frame as the host sees it.
struct HostFrame {
    uint64_t handle = 0;
    uint32_t format = 0;
    hostapi::HostRect bounds{};
    int32_t rowBytes = 0;
    uint8_t* pixels = nullptr;
    uint64_t size = 0;  // rowBytes x height
    uint32_t width() const { return uint32_t(bounds.right - bounds.left); }
    uint32_t height() const { return uint32_t(bounds.bottom - bounds.top); }
};

// One open file record of a clip, as the host keeps it.
struct OpenFile {
    std::string path;
    uint32_t clipId = 0;
    uint32_t stream = 0;
    uint64_t fileValue = 0;
    void* record = nullptr;  // the module's private record
    uint32_t fileType = 0;   // what imOpenFile8 wrote at offset 8 on the first open
};

class Host {
public:
    // One host per process at a time: the suites are plain C functions without context.
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* Current();

    // Settings. The host version also sets zelcore's client version ("M.m.0").
    void SetHostVersion(uint32_t major, uint32_t minor);
    void SetTicksPerSecond(int64_t ticks);
    void SetInterfaceVersion(int32_t version);
    void SetRowPadding(uint32_t bytes);  // 'bgrx' and 'BGrx' rows only
    // Bounds of the cache of released frame buffers (0 buffers: every frame fresh); buffers
    // beyond them are freed at once, oldest first.
    void SetFrameCache(size_t maxBuffers, uint64_t maxBytes);
    // Whether a created frame's pixels start as poison (the default, so that pixels the
    // module never writes show); off, an editor's frames: only the guard after them is
    // set, and a fresh buffer's pages are not touched.
    void SetFramePoison(bool on);
    void SetMainWindow(bool present);
    uint32_t hostMajor() const;
    uint32_t hostMinor() const;
    int64_t ticksPerSecond() const;
    bool mainWindow() const;

    // The module.
    bool Load(const std::string& path, std::string* error = nullptr);
    bool Loaded() const { return mModule != nullptr; }
    void Unload();  // dlclose
    void* ModuleHandle() const { return mModule; }
    hostapi::AsyncImportEntryFn ExportedAsyncEntry() const { return mAsyncEntry; }

    // xImportEntry with the host's StdParams. Afterwards the StdParams and the suites record
    // are checked (a change is a fault) and a host error the module raised is collected.
    int32_t Call(uint32_t selector, void* param1, void* param2);
    // An asynchronous selector through the entry point the module handed out (or the export).
    int32_t CallAsync(uint32_t selector, void* record, hostapi::AsyncImportEntryFn entry = nullptr);
    // The last host error a call returned with (and forgets it).
    std::optional<zelcore::HostError> TakeHostError();

    RecordBase& StdParams() { return *mStdParams; }
    const void* SuitesRecord() const;
    const void* RealBasicSuite() const;  // whatever is injected

    // Clips: ids from 1001, one per path, shared by its streams; a file value per path.
    uint32_t ClipId(const std::string& path);
    uint64_t FileValue(const std::string& path);
    bool IssuedFileValue(uint64_t value) const;
    // Time of frame f at edit rate n/d: f x (d x ticksPerSecond / n), 64-bit integers.
    static int64_t FrameTime(uint64_t frame, uint32_t num, uint32_t den, int64_t ticksPerSecond);
    int64_t FrameTime(uint64_t frame, uint32_t num, uint32_t den) const;

    // The editor's file sequence. Open adds the record to its clip; Close (imCloseFile)
    // frees the clip's settings buffer when it was the clip's last record.
    int32_t Open(const std::string& path, uint32_t stream, OpenFile* file, RecordDiff* diff = nullptr);
    int32_t Reopen(OpenFile& file);
    int32_t Quiet(OpenFile& file);
    int32_t Close(OpenFile& file);
    // imGetInfo8 for the file's stream: the host sets the private record, stream index and
    // the clip's kept settings buffer (or null) and takes over a buffer the module allocated.
    int32_t GetInfo(OpenFile& file, Record<layout::FileInfo>& info);
    void* SettingsBuffer(uint32_t clipId) const;
    // The host takes over a block of its memory table (the module allocated it for the clip).
    bool AdoptSettingsBuffer(uint32_t clipId, void* block);

    // Host frames handed to the host.
    std::optional<HostFrame> Frame(uint64_t handle) const;
    bool DisposeFrame(uint64_t handle);

    // Failure injection.
    void Fail(hostapi::SuiteId suite, uint32_t slot, FailWhen when, uint64_t k = 1,
              int32_t code = hostapi::kHostFailure);
    void FailAcquire(const std::string& name, int32_t code = hostapi::kHostFailure);
    void NullBasicSuite(FailWhen when = FailWhen::always, uint64_t k = 1);
    void NullAllocate(FailWhen when = FailWhen::always, uint64_t k = 1);
    void ClearFailures();

    Counters GetCounters() const;
    void AddFault(std::string text);
    // Live frames, memory blocks, strings and unreleased suites (after imShutdown and Unload).
    LeakReport Leaks() const;

    // Every selector call with its result, when set.
    void SetTrace(std::function<void(const std::string&)> trace);

    struct State;  // shared with the suite functions

private:
    void CheckHostRecords(const char* what);

    std::unique_ptr<State> mState;
    std::unique_ptr<Record<layout::StdParams>> mStdParams;
    void* mModule = nullptr;
    hostapi::ImportEntryFn mEntry = nullptr;
    hostapi::AsyncImportEntryFn mAsyncEntry = nullptr;
};

// UTF-8 to UTF-16 and back for paths (the host's own conversions).
std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& utf16);

}  // namespace hostsim
