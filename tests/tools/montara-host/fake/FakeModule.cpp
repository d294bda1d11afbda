// A tiny importer module for the simulator's tests: it keeps the suites record at imInit,
// answers a few selectors the way an importer would, and runs scripts of suite calls.
#include "FakeModule.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "hostapi/importer.h"
#include "hostapi/suites.h"
#include "zelcore/config.h"
#include "zelcore/HostError.h"

using namespace hostapi;

namespace {

// Set at imInit and needed by the suite and memory helpers below. Script threads read it
// concurrently, so it must not change while a script runs.
const void* gSuites = nullptr;

struct PrivateRecord {
    uint32_t clipId;
    uint32_t stream;
};

const void* Table(Field<const void*> f) { return Read(gSuites, f); }

const void* BasicSuite() {
    return SlotOf<GetBasicSuiteFn>(Table(rec::SuitesRecord::kUtility), kUtilityGetBasicSuite)();
}

// Returns the suite's table, or null with the reason in *code. A table is passed on only when the
// host answered 0, so callers can test the pointer alone.
const void* AcquireSuite(SuiteId id, int32_t* code) {
    const void* basic = BasicSuite();
    if (!basic) {
        *code = kSuiteUnavailable;
        return nullptr;
    }
    const void* suite = nullptr;
    *code = SlotOf<AcquireSuiteFn>(basic, kBasicAcquire)(id.name, id.version, &suite);
    return *code == 0 ? suite : nullptr;
}

// Does nothing when the basic suite is missing, and the host's answer is ignored.
void ReleaseSuite(SuiteId id) {
    if (const void* basic = BasicSuite()) SlotOf<ReleaseSuiteFn>(basic, kBasicRelease)(id.name, id.version);
}

void* HostAllocate(uint32_t n) { return SlotOf<MemoryAllocateFn>(Table(rec::SuitesRecord::kMemory), kMemoryAllocate)(n); }
void HostDispose(void* p) { SlotOf<MemoryDisposeFn>(Table(rec::SuitesRecord::kMemory), kMemoryDispose)(p); }

// The narrow-path protocol: make, ask the length, copy, dispose.
int32_t Narrow(const char16_t* text, char* out, size_t outSize) {
    int32_t code;
    const void* s = AcquireSuite(kStringSuite, &code);
    if (!s) return code;
    StringHandle h = 0;
    if ((code = SlotOf<StringFromUTF16Fn>(s, kStringFromUTF16)(text, &h)) != 0) return code;
    uint32_t len = 0;
    // With a null buffer the expected answer is kStringBufferTooSmall together with the length.
    // Any other code, even 0, ends the conversion and becomes the result.
    code = SlotOf<StringCopyToNarrowFn>(s, kStringCopyToNarrow)(&h, nullptr, &len);
    if (code != kStringBufferTooSmall) return code;
    // One extra byte leaves room for the terminator, whether or not the reported length counts it.
    std::vector<char> buf(len + 1);
    if ((code = SlotOf<StringCopyToNarrowFn>(s, kStringCopyToNarrow)(&h, buf.data(), &len)) != 0) return code;
    // Text longer than the caller's array is cut to fit and still terminated.
    std::snprintf(out, outSize, "%s", buf.data());
    return SlotOf<StringDisposeFn>(s, kStringDispose)(&h);
}

// Carries out one scripted operation. Its fields a, b, c and ptr are inputs whose meaning depends
// on kind; the status ends up in result, and handles, addresses or numbers in out. An early break
// still reaches the final assignment, so a failure is recorded in the operation.
void Run(fake::Op& op, void* target, void* stdParams) {
    int32_t code = 0;
    switch (op.kind) {
        case fake::kCreateFrame: {
            if (const void* s = AcquireSuite(kMPixCreatorSuite, &code)) {
                // Here a is the pixel format, b the width and c the height. The handle is returned
                // in out, and a later operation has to pass it back in c.
                HostRect r{0, 0, int32_t(op.b), int32_t(op.c)};
                FrameHandle h = 0;
                code = SlotOf<MPixCreateFn>(s, kMPixCreate)(&h, 0, op.a, &r);
                op.out = h;
            }
            break;
        }
        case fake::kDisposeFrame:
            if (const void* s = AcquireSuite(kMPixSuite, &code)) code = SlotOf<MPixDisposeFn>(s, kMPixDispose)(op.c);
            break;
        case fake::kFillFrame:
        case fake::kOverrunFrame: {
            const void* s = AcquireSuite(kMPixSuite, &code);
            // When the first suite is missing the second is not tried, so code keeps the first
            // failure.
            const void* s2 = s ? AcquireSuite(kMPix2Suite, &code) : nullptr;
            if (!s2) break;
            void* pixels = nullptr;
            uint64_t size = 0;
            if ((code = SlotOf<MPixPixelsFn>(s, kMPixPixels)(op.c, 0, &pixels)) != 0) break;
            if ((code = SlotOf<MPixSizeFn>(s2, kMPixSize)(op.c, &size)) != 0) break;
            // Filling covers exactly the size the host reports. The overrun writes a zero bytes
            // starting right at the end, outside the frame.
            if (op.kind == fake::kFillFrame)
                std::memset(pixels, int(op.a), size);
            else
                std::memset(static_cast<uint8_t*>(pixels) + size, 0, op.a);
            break;
        }
        case fake::kNarrow:
            code = Narrow(static_cast<const char16_t*>(op.ptr), op.text, sizeof op.text);
            break;
        case fake::kHostVersion:
            if (const void* s = AcquireSuite(kAppInfoSuite, &code)) {
                uint32_t v[2] = {0, 0};
                // Versions 25 and 1 would become the text "25.1".
                if ((code = SlotOf<AppInfoGetFn>(s, kAppInfoGet)(kAppInfoItemVersion, v)) == 0)
                    std::snprintf(op.text, sizeof op.text, "%u.%u", v[0], v[1]);
            }
            break;
        case fake::kTicks:
            if (const void* s = AcquireSuite(kTimeSuite, &code)) {
                int64_t t = 0;
                code = SlotOf<TicksPerSecondFn>(s, kTicksPerSecond)(&t);
                op.out = uint64_t(t);
            }
            break;
        case fake::kRefresh:
            if (const void* s = AcquireSuite(kFileManagerSuite, &code)) {
                code = SlotOf<RefreshFileFn>(s, kRefreshFile)(op.c);
                ReleaseSuite(kFileManagerSuite);
            }
            break;
        case fake::kAllocate:
            op.out = reinterpret_cast<uintptr_t>(HostAllocate(op.a));
            // The allocator returns just a pointer, so a null result is turned into a non-zero
            // status here.
            code = op.out ? 0 : 2;
            break;
        case fake::kDispose:
            HostDispose(reinterpret_cast<void*>(uintptr_t(op.c)));
            break;
        // Passes the name and version straight from the script, so a test can ask for suites or
        // versions that the host may not have. Nothing is released here; a script balances it with
        // kRelease.
        case fake::kAcquire: {
            const void* suite = nullptr;
            const void* basic = BasicSuite();
            code = basic ? SlotOf<AcquireSuiteFn>(basic, kBasicAcquire)(static_cast<const char*>(op.ptr),
                                                                           int32_t(op.a), &suite)
                         : kSuiteUnavailable;
            op.out = reinterpret_cast<uintptr_t>(suite);
            break;
        }
        case fake::kRelease: {
            const void* basic = BasicSuite();
            code = basic ? SlotOf<ReleaseSuiteFn>(basic, kBasicRelease)(static_cast<const char*>(op.ptr), int32_t(op.a))
                         : kSuiteUnavailable;
            break;
        }
        // Copies the first b bytes of c to offset a in the target, so b must not exceed the size
        // of c. On a little-endian machine a = 12, b = 4, c = 7 stores a 32-bit 7 at offset 12.
        case fake::kWrite:
            std::memcpy(static_cast<uint8_t*>(target) + op.a, &op.c, op.b);
            break;
        case fake::kWriteStd: {
            // Narrowing first picks the low byte whatever the byte order: 0x1234 writes 0x34.
            uint8_t byte = uint8_t(op.c);
            std::memcpy(static_cast<uint8_t*>(stdParams) + op.a, &byte, 1);
            break;
        }
        case fake::kRaise:
            // Caught here because the exported entry point is noexcept, and a script run on this
            // thread is called from it.
            try {
                zelcore::config::ThrowError(u"$$$/fake/Error/Scripted=A scripted failure.", 1, 7, 9);
            } catch (const zelcore::HostError&) {
                code = kFailed;
            }
            break;
        case fake::kThreads: {
            std::vector<std::thread> threads;
            // Sized before any thread starts, and each thread writes just its own element, so no
            // lock is needed.
            std::vector<int32_t> codes(op.a, 0);
            for (uint32_t t = 0; t < op.a; ++t) {
                // t is copied because the loop changes it; codes and op are shared by reference,
                // which holds because the threads are joined before this scope ends.
                threads.emplace_back([&, t] {
                    for (uint32_t i = 0; i < op.b && codes[t] == 0; ++i) {
                        // Formats alternate, float on even rounds, and the width differs by
                        // thread: thread 3 makes 19 x 8 frames. The handle in create.out feeds the
                        // fill and the dispose that follow.
                        fake::Op create{fake::kCreateFrame, i % 2 ? kBgrx8 : kBgrx32f, 16 + t, 8};
                        Run(create, nullptr, nullptr);
                        fake::Op fill{fake::kFillFrame, 0x11, 0, create.out};
                        Run(fill, nullptr, nullptr);
                        fake::Op dispose{fake::kDisposeFrame, 0, 0, create.out};
                        Run(dispose, nullptr, nullptr);
                        fake::Op narrow{fake::kNarrow};
                        narrow.ptr = u"/clips/A001C002.mxf";
                        Run(narrow, nullptr, nullptr);
                        fake::Op ticks{fake::kTicks};
                        Run(ticks, nullptr, nullptr);
                        // Combining with OR keeps any failure non-zero, and the thread then stops.
                        // The value may match no single host code: 1 and 4 would give 5.
                        codes[t] = create.result | fill.result | dispose.result | narrow.result | ticks.result;
                    }
                });
            }
            // Joining comes first, so the codes are complete before they are combined.
            for (auto& th : threads) th.join();
            for (int32_t c : codes) code |= c;
            break;
        }
        case fake::kCallSlot:
            // Acquires the named suite and calls slot b of its table with no arguments. A null
            // table skips the call and leaves code at 0.
            if (const void* s = [&] {
                    const void* suite = nullptr;
                    const void* basic = BasicSuite();
                    SlotOf<AcquireSuiteFn>(basic, kBasicAcquire)(static_cast<const char*>(op.ptr), int32_t(op.a), &suite);
                    return suite;
                }())
                code = SlotOf<int32_t (*)()>(s, op.b)();
            break;
        case fake::kNewString:
            if (const void* s = AcquireSuite(kStringSuite, &code)) {
                StringHandle h = 0;
                code = SlotOf<StringFromUTF16Fn>(s, kStringFromUTF16)(static_cast<const char16_t*>(op.ptr), &h);
                // The string stays alive after the operation; its handle goes back to the script
                // in out.
                op.out = h;
            }
            break;
    }
    op.result = code;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t xImportEntry(uint32_t selector, void* stdParams, void* p1,
                                                                        void* p2) noexcept {
    switch (selector) {
        case imInit:
            gSuites = Read(stdParams, rec::StdParams::kSuites);
            return kInitOk;
        case imShutdown:
            return kOk;
        case imOpenFile8: {
            if (Read(p2, rec::Open::kPrivate)) return kOk;  // reopen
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
            // A null record is reported as a failure, so a close without a matching open shows up.
            if (!p2) return kFailed;
            delete static_cast<PrivateRecord*>(p2);
            return kOk;
        case imGetInfo8: {
            if (!Read(p2, rec::FileInfo::kPrivate)) return kFailed;
            if (Read(p2, rec::FileInfo::kStreamIndex) != 0) return kNoMoreStreams;
            Write(p2, rec::FileInfo::kHasVideo, 1);
            if (!Read(p2, rec::FileInfo::kSettings)) {
                // Filled with 1 when the allocation succeeds; if it fails, a null pointer is
                // stored and the selector still answers normally. Settings the host already holds
                // are left alone.
                void* buf = HostAllocate(4);
                if (buf) {
                    uint32_t v = 1;
                    std::memcpy(buf, &v, 4);
                }
                Write(p2, rec::FileInfo::kSettings, buf);
            }
            return kNoMoreStreams;
        }
        case fake::kRunScript: {
            auto* script = static_cast<fake::Script*>(p1);
            // Operations run in order and a failing one does not stop the rest. The selector
            // itself returns kOk, so a test must look at each operation's result.
            for (uint32_t i = 0; i < script->count; ++i) Run(script->ops[i], script->target, stdParams);
            return kOk;
        }
        default:
            return kUnhandled;
    }
}

// Declines each asynchronous selector without looking at the record.
extern "C" __attribute__((visibility("default"))) int32_t xAsyncImportEntry(uint32_t, void*) noexcept {
    return kAsyncUnhandled;
}
