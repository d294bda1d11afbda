/*
 * Gives the module access to the host's function tables, starting from one suites record stored in
 * an atomic pointer. Most operations build a ScopedSuite, which finds the basic suite through that
 * record, acquires the named suite, lets one or more slots be called and releases the suite on
 * return. AcquireSuite and ReleaseSuite do the same by hand for callers that hold a suite longer.
 * Until SetSuitesRecord has stored a record, suite operations answer kSuiteUnavailable. Allocate
 * and Free work without the host.
 */
#include "HostSuites.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "hostapi/record.h"

using namespace hostapi;

namespace {

// Holds the host's pointer, not a copy, so the record must stay valid while suites are used. The
// release store and acquire loads let a thread that sees the pointer also see what was written
// before it was stored.
std::atomic<const void*> gSuitesRecord{nullptr};

constexpr uint32_t kUnavailable = uint32_t(kSuiteUnavailable);

// Follows record, utility table and getter anew on each call and keeps nothing between calls. A
// null at any step gives null, which callers turn into kUnavailable.
const void* BasicSuite() noexcept {
    const void* record = gSuitesRecord.load(std::memory_order_acquire);
    if (record == nullptr) return nullptr;
    const void* utility = Read(record, rec::SuitesRecord::kUtility);
    if (utility == nullptr) return nullptr;
    auto getBasicSuite = SlotOf<GetBasicSuiteFn>(utility, kUtilityGetBasicSuite);
    return getBasicSuite != nullptr ? getBasicSuite() : nullptr;
}

// One suite acquired for the length of one operation and released when it ends, so
// that no call leaves a reference behind in the host.
class ScopedSuite {
public:
    // code_ starts as kUnavailable and becomes 0 only with a usable table, so code_ == 0 means
    // exactly one reference is held. The destructor relies on that.
    explicit ScopedSuite(const SuiteId& id) noexcept : id_(id), basic_(BasicSuite()) {
        if (basic_ == nullptr) {
            code_ = kUnavailable;
            return;
        }
        auto acquire = SlotOf<AcquireSuiteFn>(basic_, kBasicAcquire);
        code_ = uint32_t(acquire(id.name, id.version, &table_));
        if (code_ == 0 && table_ == nullptr) {
            // Acquired but unusable: give the reference back and treat it as unavailable.
            Release();
            // Also keeps the destructor from releasing a second time, since the reference has just
            // been given back.
            code_ = kUnavailable;
        }
    }
    ~ScopedSuite() {
        if (code_ == 0) Release();
    }
    // A copy would release the same single reference twice.
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    bool ok() const noexcept { return code_ == 0; }
    bool haveBasicSuite() const noexcept { return basic_ != nullptr; }
    // The basic suite's answer to the acquire (kUnavailable without a basic suite).
    uint32_t code() const noexcept { return code_; }

    template <class Fn>
    Fn Slot(uint32_t slot) const noexcept {
        // Valid only after ok() has answered true; otherwise table_ is null.
        return SlotOf<Fn>(table_, slot);
    }

private:
    // The host counts references by name and version, so both must be the pair used to acquire.
    void Release() noexcept { SlotOf<ReleaseSuiteFn>(basic_, kBasicRelease)(id_.name, id_.version); }

    SuiteId id_;
    const void* basic_;
    const void* table_ = nullptr;
    uint32_t code_ = kUnavailable;
};

}  // namespace

void HostSuites::SetSuitesRecord(const void* record) noexcept {
    gSuitesRecord.store(record, std::memory_order_release);
}

const void* HostSuites::GetSuitesRecord() noexcept {
    return gSuitesRecord.load(std::memory_order_acquire);
}

// Blocks from here go back through Free, which uses the matching array delete. Memory from
// HostAllocate belongs to the host's allocator and must not be passed there.
void* HostSuites::Allocate(uint32_t bytes) noexcept {
    return new (std::nothrow) uint8_t[bytes];
}

void HostSuites::Free(void* block) noexcept {
    delete[] static_cast<uint8_t*>(block);
}

void* HostSuites::HostAllocate(uint32_t bytes) noexcept {
    const void* record = GetSuitesRecord();
    if (record == nullptr) return nullptr;
    const void* memory = Read(record, rec::SuitesRecord::kMemory);
    if (memory == nullptr) return nullptr;
    auto allocate = SlotOf<MemoryAllocateFn>(memory, kMemoryAllocate);
    return allocate != nullptr ? allocate(bytes) : nullptr;
}

// When the host refuses the suite, its own code is passed on; kUnavailable stands for a missing
// basic suite or a failed query.
uint32_t HostSuites::GetHostVersionString(char* buffer, size_t size) noexcept {
    ScopedSuite suite(kAppInfoSuite);
    if (!suite.ok()) return suite.haveBasicSuite() ? suite.code() : kUnavailable;
    uint32_t version[2] = {0, 0};
    if (suite.Slot<AppInfoGetFn>(kAppInfoGet)(kAppInfoItemVersion, version) != 0) return kUnavailable;
    // snprintf accepts a null buffer only with size 0, where it writes nothing. The call then
    // still returns 0, so success does not prove that a text was stored.
    if (buffer == nullptr) size = 0;
    // The host fills two numbers, major then minor: {14, 2} becomes "14.2".
    std::snprintf(buffer, size, "%u.%u", version[0], version[1]);
    return 0;
}

// The pattern for the calls below: any failure to acquire becomes kUnavailable, whatever the host
// answered, while the slot's own result passes through unchanged. The suite is held only for the
// call itself.
uint32_t HostSuites::CreateMPix(FrameHandle* frame, uint32_t accessMode, uint32_t format,
                                const HostRect* bounds) noexcept {
    ScopedSuite suite(kMPixCreatorSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixCreateFn>(kMPixCreate)(frame, accessMode, format, bounds));
}

uint32_t HostSuites::DisposeMPix(FrameHandle frame) noexcept {
    ScopedSuite suite(kMPixSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixDisposeFn>(kMPixDispose)(frame));
}

uint32_t HostSuites::GetMPixPixels(FrameHandle frame, uint32_t accessMode, void** pixels) noexcept {
    ScopedSuite suite(kMPixSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixPixelsFn>(kMPixPixels)(frame, accessMode, pixels));
}

uint32_t HostSuites::GetMPixBounds(FrameHandle frame, HostRect* bounds) noexcept {
    ScopedSuite suite(kMPixSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixBoundsFn>(kMPixBounds)(frame, bounds));
}

uint32_t HostSuites::GetMPixRowBytes(FrameHandle frame, int32_t* rowBytes) noexcept {
    ScopedSuite suite(kMPixSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixRowBytesFn>(kMPixRowBytes)(frame, rowBytes));
}

// Uses a different suite from the other frame queries, so it can be unavailable on a host where
// those work.
uint32_t HostSuites::GetMPixSize(FrameHandle frame, uint64_t* bytes) noexcept {
    ScopedSuite suite(kMPix2Suite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<MPixSizeFn>(kMPixSize)(frame, bytes));
}

// Creates a host string from the UTF-16 text, asks for its length, allocates, then copies. *narrow
// is cleared first and set only at the end, so every failure leaves it null.
uint32_t HostSuites::ConvertPathToNarrow(const char16_t* text, char** narrow) noexcept {
    if (narrow != nullptr) *narrow = nullptr;
    ScopedSuite suite(kStringSuite);
    if (!suite.ok()) return suite.haveBasicSuite() ? suite.code() : kUnavailable;
    if (narrow == nullptr) return kUnavailable;

    StringHandle str = 0;
    uint32_t code = uint32_t(suite.Slot<StringFromUTF16Fn>(kStringFromUTF16)(text, &str));
    // No host string exists after this failure, so there is nothing to dispose.
    if (code != 0) return code;

    auto copy = suite.Slot<StringCopyToNarrowFn>(kStringCopyToNarrow);
    auto dispose = suite.Slot<StringDisposeFn>(kStringDispose);
    // The host string is disposed on every path once it exists.
    // The size query answers "buffer too small" with the length. A host that answers 0
    // instead goes on to the copy, which then fails or succeeds on its own: passing the 0
    // on would report success with no buffer.
    uint32_t length = 0;
    code = uint32_t(copy(&str, nullptr, &length));
    if (code != uint32_t(kStringBufferTooSmall) && code != 0) {
        dispose(&str);
        return code;
    }
    // One byte more than the reported length is allocated. The test keeps length + 1 from wrapping
    // to 0, which would give a buffer far smaller than the copy expects.
    char* buffer = length < UINT32_MAX ? static_cast<char*>(Allocate(length + 1)) : nullptr;
    if (buffer == nullptr) {
        dispose(&str);
        return kUnavailable;
    }
    code = uint32_t(copy(&str, buffer, &length));
    // Disposed before the result is examined, so success and failure share the one call.
    dispose(&str);
    if (code != 0) {
        Free(buffer);
        return code;
    }
    *narrow = buffer;
    return 0;
}

uint32_t HostSuites::GetTicksPerSecond(int64_t* ticks) noexcept {
    ScopedSuite suite(kTimeSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<TicksPerSecondFn>(kTicksPerSecond)(ticks));
}

uint32_t HostSuites::RefreshFile(uint64_t fileValue) noexcept {
    ScopedSuite suite(kFileManagerSuite);
    if (!suite.ok()) return kUnavailable;
    return uint32_t(suite.Slot<RefreshFileFn>(kRefreshFile)(fileValue));
}

// The caller keeps the reference on success, unlike with ScopedSuite. *table is written only then,
// so a failed call leaves the caller's variable as it was.
uint32_t HostSuites::AcquireSuite(const SuiteId& id, const void** table) noexcept {
    const void* basic = BasicSuite();
    if (basic == nullptr) return kUnavailable;
    const void* got = nullptr;
    if (SlotOf<AcquireSuiteFn>(basic, kBasicAcquire)(id.name, id.version, &got) != 0) return kUnavailable;
    if (got == nullptr) {
        // An acquire without a table still counted as a reference; it is returned here because the
        // caller, told of a failure, will not release it.
        SlotOf<ReleaseSuiteFn>(basic, kBasicRelease)(id.name, id.version);
        return kUnavailable;
    }
    // Passing a null table is allowed, but the reference is still held and needs its ReleaseSuite.
    if (table != nullptr) *table = got;
    return 0;
}

uint32_t HostSuites::ReleaseSuite(const SuiteId& id) noexcept {
    const void* basic = BasicSuite();
    if (basic == nullptr) return kUnavailable;
    return uint32_t(SlotOf<ReleaseSuiteFn>(basic, kBasicRelease)(id.name, id.version));
}
