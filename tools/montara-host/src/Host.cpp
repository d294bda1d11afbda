/*
 * Plays the editor's side for an import module: loads it with dlopen, hands it records through its
 * entry points and keeps account of what it creates, releases and overwrites. A test drives a Host
 * object, while the module's calls into the suite tables come back as free functions that find the
 * same data through a global state pointer, which is why a second Host cannot exist beside the
 * first. Synchronous calls go through Call, which also collects a pending error, verifies the
 * shared host records and traces the result. One non-recursive mutex guards the shared state, so
 * code here releases it before calling the module, the trace callback or the window functions.
 */
#include "hostsim/Host.h"

#include <dlfcn.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "State.h"
#include "zelcore/host.h"
#if HOSTSIM_WITH_ZELUI
#include "zelworkspace/workspace/WorkspaceUtils.h"
#endif

namespace hostsim {

using namespace hostapi;

namespace {

// gHost reserves the single host slot, while gState is what the suite functions use. They are
// separate so that the slot can be taken first and the state shown only once its tables are
// filled.
std::atomic<Host*> gHost{nullptr};
std::atomic<Host::State*> gState{nullptr};

std::string Hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
    return buf;
}

// The lowest byte comes first: 0x34333231 gives '1234'. Bytes are copied as they are, printable or
// not.
std::string FourCCText(uint32_t format) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = char((format >> (8 * i)) & 0xFF);
    return "'" + s + "'";
}

// count is 1 for the first call. With k = 3, kth fails call 3 alone, fromKth fails calls 3, 4, 5
// and on, and always ignores k.
bool RuleFires(const FailRule& r, uint64_t count) {
    switch (r.when) {
        case FailWhen::kth: return count == r.k;
        case FailWhen::fromKth: return count >= r.k;
        case FailWhen::always: return true;
    }
    return false;
}

// Major 9 and minor 0 become "9.0.0". Widening char by char is enough because digits and dots are
// ASCII.
void SetClientVersion(uint32_t major, uint32_t minor) {
    std::string v = std::to_string(major) + "." + std::to_string(minor) + ".0";
    zelcore::host::SetClientVersion(std::u16string(v.begin(), v.end()));
}

}  // namespace

// ---- state ------------------------------------------------------------------------------

bool Host::State::Enter(TableId table, uint32_t slot, int32_t* code) {
    // Suite functions run this before they check their arguments, so calls with bad arguments are
    // counted too. The lock is gone on return, which lets the caller lock mu again for its own
    // work. code is written only when the result is true.
    std::lock_guard lock(mu);
    SlotKey key{kTableIds[table].name, kTableIds[table].version, slot};
    uint64_t count = ++counters.calls[key];
    auto it = rules.find(key);
    if (it == rules.end() || !RuleFires(it->second, count)) return false;
    *code = it->second.code;
    return true;
}

// Takes no lock, as its callers already hold mu and locking again would deadlock. Code without the
// lock goes through Host::AddFault.
void Host::State::Fault(std::string text) { counters.faults.push_back(std::move(text)); }

// The suite functions receive no context argument from the module, so this global is their way to
// the host. Without a host there is nowhere to record a fault, hence the abort.
Host::State& CurrentState() {
    Host::State* s = gState.load();
    if (!s) {
        std::fprintf(stderr, "hostsim: a host suite was called while no host exists\n");
        std::abort();
    }
    return *s;
}

// ---- counters and leaks -----------------------------------------------------------------

uint64_t Counters::Acquires(SuiteId s) const {
    // find is used instead of operator[] so that asking about a suite that was not acquired gives
    // 0 without adding an entry to the map.
    auto it = acquires.find({s.name, s.version});
    return it == acquires.end() ? 0 : it->second;
}

uint64_t Counters::Releases(SuiteId s) const {
    auto it = releases.find({s.name, s.version});
    return it == releases.end() ? 0 : it->second;
}

uint64_t Counters::Calls(SuiteId s, uint32_t slot) const {
    auto it = calls.find({s.name, s.version, slot});
    return it == calls.end() ? 0 : it->second;
}

uint64_t Counters::FramesCreated(uint32_t format) const {
    auto it = frames.find(format);
    return it == frames.end() ? 0 : it->second.created;
}

uint64_t Counters::LiveFrames() const {
    uint64_t n = 0;
    for (const auto& [format, c] : frames) n += c.live();
    return n;
}

// Pass countSuites as false when the module may still hold its suites, for example while it stays
// loaded. Frames, blocks and strings count either way.
bool LeakReport::Clean(bool countSuites) const {
    return frames.empty() && blocks.empty() && strings.empty() && (!countSuites || suites.empty());
}

// Gives one line per leak, and an empty string when there are none. Suites are listed whatever was
// passed to Clean as countSuites.
std::string LeakReport::Describe() const {
    std::string text;
    auto list = [&](const char* what, const std::vector<std::string>& items) {
        for (const std::string& i : items) text += std::string("leak: ") + what + " " + i + "\n";
    };
    list("host frame", frames);
    list("memory block", blocks);
    list("host string", strings);
    list("suite", suites);
    return text;
}

// ---- host -------------------------------------------------------------------------------

Host::Host() : mState(std::make_unique<State>()), mStdParams(std::make_unique<Record<layout::StdParams>>()) {
    Host* expected = nullptr;
    // The exchange succeeds only while no host is registered. When it throws, the destructor does
    // not run for this object, so the globals of the host already running stay as they are.
    if (!gHost.compare_exchange_strong(expected, this))
        throw std::logic_error("hostsim: only one Host may exist at a time");
    // Fills the tables and writes their addresses into the suites record. Both live inside the
    // heap-allocated State, so the addresses hold for the host's whole life.
    BuildTables(*mState);
    mStdParams->Set(rec::StdParams::kInterfaceVersion, 6);
    mStdParams->Set(rec::StdParams::kSuites, static_cast<const void*>(mState->suitesRecord.data()));
    // Published after the tables and StdParams are ready, so a suite function cannot reach a
    // half-built state.
    gState.store(mState.get());
    SetClientVersion(mState->major, mState->minor);
}

Host::~Host() {
    // Comes first because dlclose can run the module's own teardown code, which may still call
    // suites and needs the state and tables alive.
    Unload();
    SetMainWindow(true);  // the next host starts with a window again
    State& s = *mState;
    for (auto& [h, f] : s.frames) std::free(f.mem);
    // Cached buffers are marked unreadable under AddressSanitizer, so they go through
    // FreeFrameBuffer, which lifts the mark. Buffers of live frames carry no mark and are freed
    // directly.
    for (const FrameCache::Entry& e : s.frameCache.free) FreeFrameBuffer(e);
    for (auto& [p, n] : s.blocks) std::free(p);
    // An adopted settings buffer was taken out of blocks, so the two loops never free the same
    // pointer.
    for (auto& [clip, p] : s.settings) std::free(p);
    // gState is cleared before the slot is given up. In the other order a new Host could store its
    // own state in between and have it wiped by this line.
    gState.store(nullptr);
    gHost.store(nullptr);
}

Host* Host::Current() { return gHost.load(); }

void Host::SetHostVersion(uint32_t major, uint32_t minor) {
    {
        std::lock_guard lock(mState->mu);
        mState->major = major;
        mState->minor = minor;
    }
    SetClientVersion(major, minor);
}

void Host::SetTicksPerSecond(int64_t ticks) {
    std::lock_guard lock(mState->mu);
    mState->ticks = ticks;
}

void Host::SetInterfaceVersion(int32_t version) { mStdParams->Set(rec::StdParams::kInterfaceVersion, version); }

void Host::SetRowPadding(uint32_t bytes) {
    std::lock_guard lock(mState->mu);
    mState->rowPadding = bytes;
}

void Host::SetFramePoison(bool on) {
    std::lock_guard lock(mState->mu);
    mState->framePoison = on;
}

void Host::SetFrameCache(size_t maxBuffers, uint64_t maxBytes) {
    std::vector<FrameCache::Entry> evicted;
    {
        std::lock_guard lock(mState->mu);
        mState->frameCache.maxBuffers = maxBuffers;
        mState->frameCache.maxBytes = maxBytes;
        // New limits take effect at once. The surplus is unlinked under the lock, and the slower
        // freeing happens after it is released.
        evicted = TrimFrameCache(mState->frameCache);
    }
    for (const FrameCache::Entry& e : evicted) FreeFrameBuffer(e);
}

uint32_t Host::hostMajor() const {
    std::lock_guard lock(mState->mu);
    return mState->major;
}

uint32_t Host::hostMinor() const {
    std::lock_guard lock(mState->mu);
    return mState->minor;
}

int64_t Host::ticksPerSecond() const {
    std::lock_guard lock(mState->mu);
    return mState->ticks;
}

bool Host::mainWindow() const {
    std::lock_guard lock(mState->mu);
    return mState->mainWindow;
}

// The old module goes first, so a failed load leaves no module loaded rather than the previous
// one.
bool Host::Load(const std::string& path, std::string* error) {
    Unload();
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of in the middle of a
    // later call. RTLD_LOCAL keeps the module's symbols from resolving references in libraries
    // loaded later.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error) *error = dlerror();
        return false;
    }
    auto entry = reinterpret_cast<ImportEntryFn>(dlsym(h, "xImportEntry"));
    if (!entry) {
        if (error) *error = path + " does not export xImportEntry";
        dlclose(h);
        return false;
    }
    // The members are set only once the required entry point is found, so mModule and mEntry are
    // either both set or both null.
    mModule = h;
    mEntry = entry;
    // This export is optional. Without it the pointer is null, and CallAsync needs an entry passed
    // by its caller.
    mAsyncEntry = reinterpret_cast<AsyncImportEntryFn>(dlsym(h, "xAsyncImportEntry"));
    return true;
}

void Host::Unload() {
    if (!mModule) return;
    // Both entry pointers lead into the module's code and dangle after this, so they are reset
    // together with the handle.
    dlclose(mModule);
    mModule = nullptr;
    mEntry = nullptr;
    mAsyncEntry = nullptr;
}

// Compares the records the host shares across calls with what the host wrote. Each deviation
// becomes a fault naming the call, and the record is restored, so damage is reported once, against
// the call that caused it, and the next call starts from the right contents.
void Host::CheckHostRecords(const char* what) {
    RecordDiff d = mStdParams->Diff();
    if (!d.Untouched()) {
        std::string text = std::string(what) + " changed the StdParams";
        if (!d.outside.empty()) text += ": " + d.Describe();
        for (const std::string& f : d.changedIn) text += " (" + f + ")";
        AddFault(text);
        mStdParams->Restore();
    }
    if (!mState->suitesRecord.ChangedRanges().empty()) {
        AddFault(std::string(what) + " changed the suites record");
        mState->suitesRecord.Restore();
    }
}

int32_t Host::Call(uint32_t selector, void* param1, void* param2) {
    if (!mEntry) {
        AddFault(std::string("call of ") + SelectorName(selector) + " with no module loaded");
        return kFailed;
    }
    int32_t r = mEntry(selector, mStdParams->data(), param1, param2);
    // Collected straight after the entry returns, so that an error is booked to this call and not
    // to the next one. lastError keeps just the newest, while hostErrors counts them all.
    if (auto e = zelcore::host::TakePendingError()) {
        std::lock_guard lock(mState->mu);
        ++mState->counters.hostErrors;
        mState->lastError = *e;
    }
    CheckHostRecords(SelectorName(selector));
    std::function<void(const std::string&)> trace;
    {
        std::lock_guard lock(mState->mu);
        // The callback is copied out and run without the lock, so it may call Host methods that
        // lock mu, even SetTrace.
        trace = mState->trace;
    }
    if (trace) trace(std::string(SelectorName(selector)) + " (" + std::to_string(selector) + ") -> " + std::to_string(r));
    return r;
}

// An entry passed by the caller takes precedence over the module's exported one. StdParams are not
// handed over here, and the host records are not compared afterwards.
int32_t Host::CallAsync(uint32_t selector, void* record, AsyncImportEntryFn entry) {
    if (!entry) entry = mAsyncEntry;
    if (!entry) {
        AddFault("asynchronous call with no entry point");
        return kFailed;
    }
    int32_t r = entry(selector, record);
    if (auto e = zelcore::host::TakePendingError()) {
        std::lock_guard lock(mState->mu);
        ++mState->counters.hostErrors;
        mState->lastError = *e;
    }
    std::function<void(const std::string&)> trace;
    {
        std::lock_guard lock(mState->mu);
        trace = mState->trace;
    }
    if (trace) {
        static const char* const kNames[] = {"queue", "cancel", "flush", "get frame", "close"};
        // The range check keeps an unknown selector from reading past the names: 7 is traced as
        // "async unknown (7)".
        const char* name = selector < 5 ? kNames[selector] : "unknown";
        trace(std::string("async ") + name + " (" + std::to_string(selector) + ") -> " + std::to_string(r));
    }
    return r;
}

std::optional<zelcore::HostError> Host::TakeHostError() {
    std::lock_guard lock(mState->mu);
    std::optional<zelcore::HostError> e;
    // Swapping with an empty optional clears the stored error, so each one is handed out once and
    // a second call returns nothing.
    e.swap(mState->lastError);
    return e;
}

const void* Host::SuitesRecord() const { return mState->suitesRecord.data(); }

// Gives the table directly, bypassing GetBasicSuite, so no call is counted and a rule set by
// NullBasicSuite does not apply.
const void* Host::RealBasicSuite() const { return mState->tables[kTabBasic].data(); }

uint32_t Host::ClipId(const std::string& path) {
    std::lock_guard lock(mState->mu);
    // A known path keeps its id, and the number moves on only for a new one. Several streams or
    // repeated opens of one path therefore share a clip id, and with it a settings buffer.
    auto [it, inserted] = mState->clipIds.try_emplace(path, mState->nextClip);
    if (inserted) ++mState->nextClip;
    return it->second;
}

uint64_t Host::FileValue(const std::string& path) {
    std::lock_guard lock(mState->mu);
    // The map size is read before the insertion, so the first path gets the base value, the second
    // the base plus 1, and so on. Uniqueness depends on entries not being erased.
    auto [it, inserted] = mState->fileValues.try_emplace(path, 0x4656000000000001ull + mState->fileValues.size());
    return it->second;
}

bool Host::IssuedFileValue(uint64_t value) const {
    std::lock_guard lock(mState->mu);
    for (const auto& [path, v] : mState->fileValues)
        if (v == value) return true;
    return false;
}

int64_t Host::FrameTime(uint64_t frame, uint32_t num, uint32_t den, int64_t ticksPerSecond) {
    if (num == 0) return 0;
    // Division truncates before the multiplication, so every frame has the same whole length. At
    // 24/1 and 1000 ticks per second a frame is 41 ticks, and frame 24 starts at 984, not 1000.
    int64_t ticksPerFrame = int64_t(den) * ticksPerSecond / int64_t(num);
    return int64_t(frame) * ticksPerFrame;
}

int64_t Host::FrameTime(uint64_t frame, uint32_t num, uint32_t den) const {
    return FrameTime(frame, num, den, ticksPerSecond());
}

// ---- the editor's file sequence ---------------------------------------------------------

int32_t Host::Open(const std::string& path, uint32_t stream, OpenFile* file, RecordDiff* diff) {
    // The record holds a bare pointer into this string, so the string must live until the call
    // returns.
    std::u16string path16 = ToUtf16(path);
    Record<layout::Open> rec;
    rec.Set(rec::Open::kPath, static_cast<const char16_t*>(path16.c_str()));
    rec.Set(rec::Open::kPrivate, static_cast<void*>(nullptr));
    rec.Set(rec::Open::kClipId, ClipId(path));
    rec.Set(rec::Open::kStreamIndex, stream);
    PoisonBuffer slot(8);
    int32_t r = Call(imOpenFile8, slot.data(), rec);
    RecordDiff d = rec.Diff();
    // A caller that passes diff judges the module's writes itself. Otherwise an unexpected write
    // is recorded as a fault.
    if (diff)
        *diff = d;
    else if (!d.Clean())
        AddFault(d.Describe());
    file->path = path;
    file->clipId = ClipId(path);
    file->stream = stream;
    file->fileValue = FileValue(path);
    // The identifying fields are filled in even when the open fails. The null record then marks
    // the file as not open, and Close will not touch the open count.
    file->record = nullptr;
    if (r == kOk) {
        file->record = rec.Get(rec::Open::kPrivate);
        file->fileType = rec.Get(rec::Open::kFileType);
        std::lock_guard lock(mState->mu);
        // Counts successful opens per clip. Close lowers the count and frees the clip's settings
        // when it reaches zero.
        ++mState->openRecords[file->clipId];
    }
    return r;
}

// Opens again with the private data the module already has for this file. The open count is not
// raised, so one Close still balances the original Open.
int32_t Host::Reopen(OpenFile& file) {
    std::u16string path16 = ToUtf16(file.path);
    Record<layout::Open> rec;
    rec.Set(rec::Open::kPath, static_cast<const char16_t*>(path16.c_str()));
    rec.Set(rec::Open::kPrivate, file.record);
    rec.Set(rec::Open::kClipId, file.clipId);
    rec.Set(rec::Open::kStreamIndex, file.stream);
    PoisonBuffer slot(8);
    int32_t r = Call(imOpenFile8, slot.data(), rec);
    RecordDiff d = rec.Diff();
    if (!d.Clean()) AddFault(d.Describe());
    return r;
}

int32_t Host::Quiet(OpenFile& file) { return Call(imQuietFile, kPoisonPointer, file.record); }

int32_t Host::Close(OpenFile& file) {
    int32_t r = Call(imCloseFile, kPoisonPointer, file.record);
    // A close that fails keeps file.record and the open count, so it can be tried again.
    if (r != kOk || !file.record) return r;
    file.record = nullptr;
    std::lock_guard lock(mState->mu);
    // With two streams of one clip open, the first close lowers the count from 2 to 1 and keeps
    // the settings, and the second reaches 0 and frees them.
    if (--mState->openRecords[file.clipId] <= 0) {
        mState->openRecords.erase(file.clipId);
        auto it = mState->settings.find(file.clipId);
        if (it != mState->settings.end()) {
            std::free(it->second);
            mState->settings.erase(it);
        }
    }
    return r;
}

int32_t Host::GetInfo(OpenFile& file, Record<layout::FileInfo>& info) {
    void* kept = SettingsBuffer(file.clipId);
    info.Set(rec::FileInfo::kPrivate, file.record);
    info.Set(rec::FileInfo::kStreamIndex, file.stream);
    info.Set(rec::FileInfo::kSettings, kept);
    int32_t r = Call(imGetInfo8, kPoisonPointer, info);
    void* now = info.Get(rec::FileInfo::kSettings);
    // The module may leave the buffer it was given or put a new one in its place. A new pointer is
    // taken over, while null or the same pointer leaves the host's current buffer where it was.
    if (now && now != kept) AdoptSettingsBuffer(file.clipId, now);
    return r;
}

void* Host::SettingsBuffer(uint32_t clipId) const {
    std::lock_guard lock(mState->mu);
    auto it = mState->settings.find(clipId);
    return it == mState->settings.end() ? nullptr : it->second;
}

// Moves a block from the module's allocations into the host's care. It no longer counts as a leak
// from then on, and a later Dispose by the module is a fault, because the block has left blocks. A
// pointer that did not come from the memory table is refused, since the host could not free it.
bool Host::AdoptSettingsBuffer(uint32_t clipId, void* block) {
    std::lock_guard lock(mState->mu);
    auto it = mState->blocks.find(block);
    if (it == mState->blocks.end()) {
        mState->Fault("the settings buffer " + Hex(uintptr_t(block)) + " of clip " + std::to_string(clipId) +
                      " is not a live block of the host's memory functions");
        return false;
    }
    mState->blocks.erase(it);
    ++mState->counters.blocksAdopted;
    auto [slot, inserted] = mState->settings.try_emplace(clipId, block);
    if (!inserted) {
        // The module can no longer dispose the replaced buffer itself, so this is the one place
        // where it is freed.
        std::free(slot->second);
        slot->second = block;
    }
    return true;
}

// ---- frames -----------------------------------------------------------------------------

std::optional<HostFrame> Host::Frame(uint64_t handle) const {
    std::lock_guard lock(mState->mu);
    auto it = mState->frames.find(handle);
    if (it == mState->frames.end()) return std::nullopt;
    const FrameData& f = it->second;
    // The fields are copies, but mem is the live pixel pointer and is good only until the frame is
    // disposed.
    return HostFrame{handle, f.format, f.bounds, f.rowBytes, f.mem, f.size};
}

bool Host::DisposeFrame(uint64_t handle) { return DisposeFrameData(*mState, handle, "the host's dispose") == kOk; }

// ---- failure injection ------------------------------------------------------------------

void Host::Fail(SuiteId suite, uint32_t slot, FailWhen when, uint64_t k, int32_t code) {
    std::lock_guard lock(mState->mu);
    // A new rule replaces the slot's old one, but its call count goes on. After 5 calls, a kth
    // rule with k = 1 will not fire, and the next call is number 6.
    mState->rules[{suite.name, suite.version, slot}] = {when, k, code};
}

void Host::FailAcquire(const std::string& name, int32_t code) {
    std::lock_guard lock(mState->mu);
    // Keyed by name alone, so it hits every version of the suite, on each acquire, until
    // ClearFailures.
    mState->acquireFailures[name] = code;
}

void Host::NullBasicSuite(FailWhen when, uint64_t k) { Fail(kUtilityTable, kUtilityGetBasicSuite, when, k); }

void Host::NullAllocate(FailWhen when, uint64_t k) { Fail(kMemoryTable, kMemoryAllocate, when, k); }

void Host::ClearFailures() {
    std::lock_guard lock(mState->mu);
    mState->rules.clear();
    mState->acquireFailures.clear();
}

Counters Host::GetCounters() const {
    std::lock_guard lock(mState->mu);
    Counters c = mState->counters;
    // The processor time is collected in an atomic outside mu and merged only into this copy.
    c.frameSuiteCpuNanoseconds = mState->frameSuiteCpuNs.load();
    return c;
}

void Host::AddFault(std::string text) {
    std::lock_guard lock(mState->mu);
    mState->Fault(std::move(text));
}

// Lists what the module still holds. Adopted settings and cached frame buffers belong to the host
// and do not appear.
LeakReport Host::Leaks() const {
    std::lock_guard lock(mState->mu);
    LeakReport r;
    for (const auto& [h, f] : mState->frames)
        r.frames.push_back(Hex(h) + " " + FourCCText(f.format) + " " + std::to_string(f.bounds.right - f.bounds.left) +
                           "x" + std::to_string(f.bounds.bottom - f.bounds.top));
    for (const auto& [p, n] : mState->blocks) r.blocks.push_back(std::to_string(n) + " bytes at " + Hex(uintptr_t(p)));
    for (const auto& [h, text] : mState->strings) r.strings.push_back(Hex(h) + " \"" + text + "\"");
    for (const auto& [key, n] : mState->counters.acquires) {
        auto rel = mState->counters.releases.find(key);
        uint64_t released = rel == mState->counters.releases.end() ? 0 : rel->second;
        // 3 acquires and 1 release read as "2 of 3 acquires not released".
        if (n > released)
            r.suites.push_back("\"" + key.name + "\" " + std::to_string(key.version) + ": " +
                               std::to_string(n - released) + " of " + std::to_string(n) + " acquires not released");
    }
    return r;
}

void Host::SetTrace(std::function<void(const std::string&)> trace) {
    std::lock_guard lock(mState->mu);
    mState->trace = std::move(trace);
}

void Host::SetMainWindow(bool present) {
    {
        std::lock_guard lock(mState->mu);
        // Returning when nothing changes keeps a repeated call from creating a second main window.
        if (mState->mainWindow == present) return;
        mState->mainWindow = present;
    }
#if HOSTSIM_WITH_ZELUI
    if (present)
        zelworkspace::host::CreateMainTopLevelWindow();
    else
        zelworkspace::host::SetMainTopLevelWindow(nullptr);
#endif
}

}  // namespace hostsim
