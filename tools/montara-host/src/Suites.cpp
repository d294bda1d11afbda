// The suites the simulated host offers, slot by slot, and the traps behind every slot
// it does not offer.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <sanitizer/asan_interface.h>

#include "State.h"
#include "Utf.h"

namespace hostsim {

using namespace hostapi;

// The order must follow TableId, because Enter, FindSuite and the traps use the enum value as an
// index. A swapped pair would book calls under the wrong suite.
const SuiteId kTableIds[kTabCount] = {
    kMemoryTable,  kUtilityTable, kBasicSuite, kAppInfoSuite,   kMPixCreatorSuite,
    kMPixSuite,    kMPix2Suite,   kStringSuite, kTimeSuite,     kFileManagerSuite,
    kAudioSuite,   kMPixCacheSuite, kMemoryManagerSuite,
};

namespace {

// Adds the calling thread's processor time over its life to the frame-suite total.
class ThreadCpuTimer {
public:
    explicit ThreadCpuTimer(Host::State& s) : s_(s), start_(Now()) {}
    // Runs on every way out of the function, so failed and rejected calls are included. Relaxed
    // order is enough for a plain sum that orders no other data.
    ~ThreadCpuTimer() { s_.frameSuiteCpuNs.fetch_add(Now() - start_, std::memory_order_relaxed); }

private:
    static uint64_t Now() {
        timespec t{};
        // The thread's processor time leaves out time spent blocked, such as waiting for mu. The
        // start and end values must come from the same thread, so the timer has to stay a local
        // variable.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
    }
    Host::State& s_;
    uint64_t start_;
};

std::string FrameName(uint64_t handle) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%" PRIx64, handle);
    return buf;
}

// Frame and string handles are non-zero and never addresses (non-canonical on x86-64).
constexpr uint64_t kFrameHandleBase = 0xF7A0000000000000ull;
// Strings and frames have different bases, so a handle of one kind is not found in the other's
// map. The counter starts at 1, making the first string handle 0xF5A0000000000001.
constexpr uint64_t kStringHandleBase = 0xF5A0000000000000ull;

// 0 means the format is not supported, and MPixCreate turns that into a bad argument.
uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
        case kBgrx8: return 4;
        case kBgrx16: return 8;
        case kBgrx32f: return 16;
        default: return 0;
    }
}

// Each table and slot pair gets its own instance, since a function called through a bare table
// pointer has no other way to know which slot it stands in. It takes no arguments and does not
// return, so the signature the module expected plays no part.
template <int T, int S>
[[noreturn]] void Trap() {
    std::fprintf(stderr, "hostsim: trap: the module called slot %d of %s (version %d), which the host does not offer\n", S,
                 kTableIds[T].name, kTableIds[T].version);
    std::fflush(stderr);
    std::abort();
}

// Expands to one Trap address for each of the kTableSlots slots.
template <int T, size_t... S>
Table Traps(std::index_sequence<S...>) {
    return Table{reinterpret_cast<void*>(&Trap<T, int(S)>)...};
}

template <size_t... T>
void FillTraps(Host::State& s, std::index_sequence<T...>) {
    ((s.tables[T] = Traps<int(T)>(std::make_index_sequence<kTableSlots>{})), ...);
}

// ---- memory table -------------------------------------------------------------------

void* MemAllocate(uint32_t bytes) {
    Host::State& s = CurrentState();
    int32_t code;
    // The return type has no room for a code, so an injected failure shows as null.
    if (s.Enter(kTabMemory, kMemoryAllocate, &code)) return nullptr;
    // A request for 0 bytes still gets a distinct non-null pointer, which Dispose can find again.
    // It is recorded with size 0.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    // Filled with poison, so a module that reads memory it has not written does not find
    // convenient zeros.
    std::memset(p, kPoison, bytes);
    std::lock_guard lock(s.mu);
    s.blocks[p] = bytes;
    ++s.counters.blocksAllocated;
    return p;
}

void MemDispose(void* block) {
    Host::State& s = CurrentState();
    int32_t code;
    s.Enter(kTabMemory, kMemoryDispose, &code);  // nothing to fail with
    // Null is accepted without a fault, though the call has been counted.
    if (!block) return;
    std::lock_guard lock(s.mu);
    auto it = s.blocks.find(block);
    // Reached on a second dispose, a foreign pointer or a settings buffer the host has adopted.
    // The pointer is not freed, because that could corrupt the heap and hide the fault being
    // recorded.
    if (it == s.blocks.end()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "memory Dispose of %p, which is not a live block of the host", block);
        s.Fault(buf);
        return;
    }
    s.blocks.erase(it);
    ++s.counters.blocksDisposed;
    std::free(block);
}

// ---- utility table and basic suite ---------------------------------------------------

const void* GetBasicSuite() {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabUtility, kUtilityGetBasicSuite, &code)) return nullptr;
    return s.tables[kTabBasic].data();
}

int FindSuite(const char* name, int32_t version) {
    // The search starts after the memory, utility and basic tables, so those cannot be acquired by
    // name. The version must match exactly.
    for (int t = kTabAppInfo; t < kTabCount; ++t)
        if (std::strcmp(kTableIds[t].name, name) == 0 && kTableIds[t].version == version) return t;
    return -1;
}

int32_t Acquire(const char* name, int32_t version, const void** suite) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabBasic, kBasicAcquire, &code)) return code;
    if (!name || !suite) return kHostBadArgument;
    // Locked only now, because Enter takes and releases the same mutex itself.
    std::lock_guard lock(s.mu);
    // Checked before the lookup, so a failure can be injected even for a suite that is not
    // offered. It returns before the count below, so nothing has to be released for it.
    if (auto f = s.acquireFailures.find(name); f != s.acquireFailures.end()) return f->second;
    int t = FindSuite(name, version);
    if (t < 0) return kHostSuiteNotFound;
    *suite = s.tables[t].data();
    // Only successful acquires are counted, which lets Release and Leaks compare the two numbers
    // directly.
    ++s.counters.acquires[{name, version}];
    return kSuiteOk;
}

int32_t Release(const char* name, int32_t version) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabBasic, kBasicRelease, &code)) return code;
    if (!name) return kHostBadArgument;
    if (FindSuite(name, version) < 0) return kHostSuiteNotFound;
    std::lock_guard lock(s.mu);
    SuiteKey key{name, version};
    // Releases may not exceed acquires for the same name and version. After one acquire, the first
    // release passes and the second is a fault that leaves the counts unchanged.
    if (s.counters.releases[key] >= s.counters.acquires[key]) {
        s.Fault("Release of \"" + key.name + "\" " + std::to_string(version) + ", which is not acquired");
        return kHostBadArgument;
    }
    ++s.counters.releases[key];
    return kSuiteOk;
}

// ---- "Corvana App Info Suite" 3 ------------------------------------------------------

int32_t AppInfoGet(uint32_t item, uint32_t* out2) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabAppInfo, kAppInfoGet, &code)) return code;
    // out2 must have room for two values, major and minor, and only the version item is answered.
    if (!out2 || item != kAppInfoItemVersion) return kHostBadArgument;
    std::lock_guard lock(s.mu);
    out2[0] = s.major;
    out2[1] = s.minor;
    return kSuiteOk;
}

// ---- "Montara MPix Creator Suite" 1 --------------------------------------------------

int32_t MPixCreate(FrameHandle* frame, uint32_t /*accessMode*/, uint32_t format, const HostRect* bounds) {
    Host::State& s = CurrentState();
    const ThreadCpuTimer timer(s);
    int32_t code;
    if (s.Enter(kTabCreator, kMPixCreate, &code)) return code;
    if (!frame || !bounds) return kHostBadArgument;
    uint32_t bpp = BytesPerPixel(format);
    if (bpp == 0) return kHostBadArgument;
    // Widened before subtracting, as extreme bounds such as a right of 2147483647 and a left of -1
    // would overflow 32 bits.
    int64_t w = int64_t(bounds->right) - bounds->left;
    int64_t h = int64_t(bounds->bottom) - bounds->top;
    // A side of 0 is allowed and gives a frame with no pixels but still a guard. Inverted bounds
    // give a negative side and are refused.
    if (w < 0 || w > kMaxFrameSide || h < 0 || h > kMaxFrameSide) return kHostBadArgument;
    FrameData f;
    f.format = format;
    f.bounds = *bounds;
    bool poison = true;
    {
        std::lock_guard lock(s.mu);
        poison = s.framePoison;
        const uint32_t padding = format == kBgrx16 ? 0 : s.rowPadding;
        // 100 pixels of kBgrx8 with 16 bytes of padding make rows of 416 bytes, and 10 rows make a
        // size of 4160. kBgrx16 rows are not padded, whatever was set.
        f.rowBytes = int32_t(w * bpp + padding);
        f.size = uint64_t(f.rowBytes) * uint64_t(h);
        // Rounded up because aligned_alloc wants a multiple of its alignment. If the guard were 64
        // bytes, 4160 + 64 = 4224 would already fit, while a size of 4161 would go up to 4288. The
        // rounding only lengthens the tail behind the pixels.
        f.alloc = (f.size + kGuardBytes + 63) / 64 * 64;
        f.mem = TakeFrameBuffer(s, f.alloc);
    }
    const bool reused = f.mem != nullptr;
    // Allocation and filling happen without the lock, as large buffers take time and no one else
    // knows this one yet.
    if (!reused) f.mem = static_cast<uint8_t*>(std::aligned_alloc(64, f.alloc));
    if (!f.mem) return kHostOutOfMemory;
    // A reused buffer too: pixels the module never writes must read as poison. The guard
    // after them is set always.
    if (poison)
        std::memset(f.mem, kPoison, f.alloc);
    else
        std::memset(f.mem + f.size, kPoison, f.alloc - f.size);
    // The frame is registered only when its memory is ready, so a failed allocation leaves neither
    // a handle nor a count behind.
    std::lock_guard lock(s.mu);
    uint64_t handle = kFrameHandleBase | s.nextFrame++;
    s.frames[handle] = f;
    FrameCounts& counts = s.counters.frames[format];
    ++counts.created;
    counts.largestBytes = std::max(counts.largestBytes, f.size);
    ++(reused ? s.counters.frameBuffersReused : s.counters.frameBuffersAllocated);
    *frame = handle;
    return kSuiteOk;
}

// ---- "Montara MPix Suite" 1 ----------------------------------------------------------

int32_t MPixDispose(FrameHandle frame) {
    Host::State& s = CurrentState();
    const ThreadCpuTimer timer(s);
    int32_t code;
    if (s.Enter(kTabMPix, kMPixDispose, &code)) return code;
    // The host's own DisposeFrame takes the same path. The text only tells the two apart in a
    // fault.
    return DisposeFrameData(s, frame, "Montara MPix Suite Dispose");
}

// Shared body of the frame getters: it counts the call, checks the out pointer, looks up the frame
// and lets fn copy one value. A disposed or unknown frame returns a bad argument and leaves the
// output untouched. fn runs with mu held, so it must not call anything that locks it.
template <class Fn>
int32_t WithFrame(FrameHandle frame, TableId table, uint32_t slot, const void* out, Fn fn) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(table, slot, &code)) return code;
    if (!out) return kHostBadArgument;
    std::lock_guard lock(s.mu);
    auto it = s.frames.find(frame);
    if (it == s.frames.end()) return kHostBadArgument;
    fn(it->second);
    return kSuiteOk;
}

int32_t MPixPixels(FrameHandle frame, uint32_t /*accessMode*/, void** pixels) {
    // The pointer outlives the lock and is valid only until the frame is disposed. After that its
    // buffer may serve another frame or be freed.
    return WithFrame(frame, kTabMPix, kMPixPixels, pixels, [&](FrameData& f) { *pixels = f.mem; });
}

int32_t MPixBounds(FrameHandle frame, HostRect* bounds) {
    return WithFrame(frame, kTabMPix, kMPixBounds, bounds, [&](FrameData& f) { *bounds = f.bounds; });
}

int32_t MPixRowBytes(FrameHandle frame, int32_t* rowBytes) {
    return WithFrame(frame, kTabMPix, kMPixRowBytes, rowBytes, [&](FrameData& f) { *rowBytes = f.rowBytes; });
}

// ---- "Montara MPix 2 Suite" 3 --------------------------------------------------------

int32_t MPixSize(FrameHandle frame, uint64_t* bytes) {
    // Includes row padding but not the guard or the rounding, so it equals rowBytes times the
    // height.
    return WithFrame(frame, kTabMPix2, kMPixSize, bytes, [&](FrameData& f) { *bytes = f.size; });
}

// ---- "Corvana StringSuite" 1 ---------------------------------------------------------

int32_t StringFromUTF16(const char16_t* text, StringHandle* str) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabString, kStringFromUTF16, &code)) return code;
    if (!text || !str) return kHostBadArgument;
    std::string utf8;
    // Converted before the lock is taken. Text that is not valid UTF-16 creates no string and uses
    // up no handle.
    if (!Utf16ToUtf8Strict(text, &utf8)) return kStringInvalidUTF16;
    std::lock_guard lock(s.mu);
    StringHandle h = kStringHandleBase | s.nextString++;
    s.strings[h] = std::move(utf8);
    ++s.counters.stringsCreated;
    *str = h;
    return kSuiteOk;
}

int32_t StringCopyToNarrow(const StringHandle* str, char* buffer, uint32_t* length) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabString, kStringCopyToNarrow, &code)) return code;
    if (!str || !length) return kHostBadArgument;
    std::lock_guard lock(s.mu);
    auto it = s.strings.find(*str);
    if (it == s.strings.end()) return kHostBadArgument;
    uint32_t n = uint32_t(it->second.size());
    if (!buffer || *length < n) {
        *length = n;
        return kStringBufferTooSmall;
    }
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    *length = n;
    return kSuiteOk;
}

int32_t StringDispose(const StringHandle* str) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabString, kStringDispose, &code)) return code;
    if (!str) return kHostBadArgument;
    std::lock_guard lock(s.mu);
    auto it = s.strings.find(*str);
    // A second dispose ends here too, because the counter only grows and an old handle is not
    // given to a new string.
    if (it == s.strings.end()) {
        s.Fault("Corvana StringSuite Dispose of unknown host string " + FrameName(*str));
        return kHostBadArgument;
    }
    s.strings.erase(it);
    ++s.counters.stringsDisposed;
    return kSuiteOk;
}

// ---- "Montara Time Suite" 1 ----------------------------------------------------------

int32_t TicksPerSecond(int64_t* ticks) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabTime, kTicksPerSecond, &code)) return code;
    if (!ticks) return kHostBadArgument;
    std::lock_guard lock(s.mu);
    *ticks = s.ticks;
    return kSuiteOk;
}

// ---- "Importer File Manager Suite" 4 -------------------------------------------------

int32_t RefreshFile(uint64_t fileValue) {
    Host::State& s = CurrentState();
    int32_t code;
    if (s.Enter(kTabFileManager, kRefreshFile, &code)) return code;
    std::lock_guard lock(s.mu);
    bool issued = false;
    // The map is keyed by path, so finding a value means looking through it.
    for (const auto& [path, value] : s.fileValues) issued = issued || value == fileValue;
    if (!issued) return kHostBadArgument;
    // Kept in call order with repeats, so a test can see how often and in which order files were
    // refreshed.
    s.counters.refreshes.push_back(fileValue);
    return kSuiteOk;
}

template <class Fn>
void* Slot(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

void BuildTables(Host::State& s) {
    // Must come before the assignments below, which replace single traps. Run later, it would
    // overwrite the offered functions.
    FillTraps(s, std::make_index_sequence<kTabCount>{});
    s.tables[kTabMemory][kMemoryAllocate] = Slot(&MemAllocate);
    s.tables[kTabMemory][kMemoryDispose] = Slot(&MemDispose);
    s.tables[kTabUtility][kUtilityGetBasicSuite] = Slot(&GetBasicSuite);
    s.tables[kTabBasic][kBasicAcquire] = Slot(&Acquire);
    s.tables[kTabBasic][kBasicRelease] = Slot(&Release);
    s.tables[kTabAppInfo][kAppInfoGet] = Slot(&AppInfoGet);
    s.tables[kTabCreator][kMPixCreate] = Slot(&MPixCreate);
    s.tables[kTabMPix][kMPixDispose] = Slot(&MPixDispose);
    s.tables[kTabMPix][kMPixPixels] = Slot(&MPixPixels);
    s.tables[kTabMPix][kMPixBounds] = Slot(&MPixBounds);
    s.tables[kTabMPix][kMPixRowBytes] = Slot(&MPixRowBytes);
    s.tables[kTabMPix2][kMPixSize] = Slot(&MPixSize);
    s.tables[kTabString][kStringDispose] = Slot(&StringDispose);
    s.tables[kTabString][kStringCopyToNarrow] = Slot(&StringCopyToNarrow);
    s.tables[kTabString][kStringFromUTF16] = Slot(&StringFromUTF16);
    s.tables[kTabTime][kTicksPerSecond] = Slot(&TicksPerSecond);
    s.tables[kTabFileManager][kRefreshFile] = Slot(&RefreshFile);
    // "Montara Audio Suite", "Montara MPix Cache Suite", "Montara Memory Manager Suite":
    // acquirable, every slot traps.

    const void* memory = s.tables[kTabMemory].data();
    const void* utility = s.tables[kTabUtility].data();
    // HostWrite puts the addresses into the baseline as well, so CheckHostRecords does not take
    // them for a change by the module.
    s.suitesRecord.HostWrite(rec::SuitesRecord::kMemory.offset, &memory, sizeof memory);
    s.suitesRecord.HostWrite(rec::SuitesRecord::kUtility.offset, &utility, sizeof utility);
}

// Works in three steps so that the guard check and the freeing run without the lock. Erasing the
// frame first makes this call the sole owner of the buffer: a second dispose of the same handle,
// even from another thread, finds nothing and records a fault.
int32_t DisposeFrameData(Host::State& s, uint64_t handle, const char* who) {
    FrameData f;
    {
        std::lock_guard lock(s.mu);
        auto it = s.frames.find(handle);
        if (it == s.frames.end()) {
            s.Fault(std::string(who) + " of unknown host frame " + FrameName(handle));
            return kHostBadArgument;
        }
        f = it->second;
        s.frames.erase(it);
        ++s.counters.frames[f.format].disposed;
    }
    // The guard starts right after the last pixel byte, and MPixCreate sets it even when frame
    // poison is off. Only the first damaged byte is reported, and the dispose still succeeds.
    for (uint64_t i = 0; i < kGuardBytes; ++i) {
        if (f.mem[f.size + i] != kPoison) {
            std::lock_guard lock(s.mu);
            s.Fault("host frame " + FrameName(handle) + ": the guard after its " + std::to_string(f.size) +
                    " pixel bytes was overwritten (first at byte " + std::to_string(f.size + i) + ")");
            break;
        }
    }
    std::vector<FrameCache::Entry> evicted;
    {
        std::lock_guard lock(s.mu);
        // Has to follow the guard check, since keeping the buffer can make it unreadable under
        // AddressSanitizer.
        evicted = KeepFrameBuffer(s, f.mem, f.alloc);
    }
    for (const FrameCache::Entry& e : evicted) FreeFrameBuffer(e);
    return kSuiteOk;
}

uint8_t* TakeFrameBuffer(Host::State& s, uint64_t bytes) {
    auto& cache = s.frameCache;
    // Searches from the newest entry, whose pages are the likeliest to be still in the processor's
    // cache. Only an exact size matches, so a larger buffer is passed over.
    for (size_t i = cache.free.size(); i-- > 0;) {
        if (cache.free[i].bytes != bytes) continue;
        uint8_t* mem = cache.free[i].mem;
        cache.free.erase(cache.free.begin() + long(i));
        cache.bytes -= bytes;
        // The buffer was marked unreadable when it was kept, and the mark must go before
        // MPixCreate fills it.
        ASAN_UNPOISON_MEMORY_REGION(mem, bytes);
        return mem;
    }
    return nullptr;
}

std::vector<FrameCache::Entry> KeepFrameBuffer(Host::State& s, uint8_t* mem, uint64_t bytes) {
    std::vector<FrameCache::Entry> evicted;
    // A buffer that could never fit goes straight back to be freed. Adding it and trimming would
    // first push out all the older, still useful ones.
    if (s.frameCache.maxBuffers == 0 || bytes > s.frameCache.maxBytes) {
        evicted.push_back({bytes, mem});
        return evicted;
    }
    // Under AddressSanitizer a kept buffer stays unreadable, so use after dispose is still caught.
    ASAN_POISON_MEMORY_REGION(mem, bytes);
    s.frameCache.free.push_back({bytes, mem});
    s.frameCache.bytes += bytes;
    return TrimFrameCache(s.frameCache);
}

std::vector<FrameCache::Entry> TrimFrameCache(FrameCache& cache) {
    // n counts the oldest entries to drop. With limits of 2 buffers and 100 bytes, entries of 40,
    // 50 and 30 total 120: dropping the 40 leaves 2 buffers and 80 bytes, and the loop stops.
    // cache.bytes must equal the sum of the entries, or the loop could run past the end.
    size_t n = 0;
    uint64_t left = cache.bytes;
    while (cache.free.size() - n > cache.maxBuffers || left > cache.maxBytes) left -= cache.free[n++].bytes;
    std::vector<FrameCache::Entry> evicted(cache.free.begin(), cache.free.begin() + long(n));
    cache.free.erase(cache.free.begin(), cache.free.begin() + long(n));
    cache.bytes = left;
    return evicted;
}

void FreeFrameBuffer(const FrameCache::Entry& e) {
    // The allocator must get the memory back without the mark. For a buffer that was never marked
    // this changes nothing.
    ASAN_UNPOISON_MEMORY_REGION(e.mem, e.bytes);
    std::free(e.mem);
}

}  // namespace hostsim
