// The host simulator against a fake module: suite slots and codes, frames and their guards,
// counters, failure injection, poison-and-diff records and leak reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fake/FakeModule.h"
#include "hostsim/Host.h"
#include "zelcore/config.h"

using namespace hostapi;
using hostsim::FailWhen;
using hostsim::Host;

namespace {

// Drives a small module inside a simulated host and checks what the host answered, counted and
// recorded as faults or leaks. SetUp loads the module and runs its init call, so a fixture test
// starts with a working module and its own host. Scripts go through Run or Run1, and handles they
// return in out are fed into later scripts; Slot bypasses the module and calls a suite function
// straight from the test. Counters add up over the life of the host, so tests that run several
// rounds compare against an earlier snapshot. Leak reports are read only after ShutDown.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.Load(FAKE_MODULE_PATH, &error)) << error;
        hostsim::Record<hostsim::layout::ImporterInfo> info;
        ASSERT_EQ(host.Call(imInit, info, hostsim::kPoisonPointer), kInitOk);
    }

    // Runs the ops in the fake module, in order; returns them with their results.
    std::vector<fake::Op> Run(std::vector<fake::Op> ops, void* target = nullptr) {
        // The script points into this function's own copy of ops. The module writes result, out
        // and text in place, and the copy is then returned, so callers must read the returned
        // vector and not the one they passed. The vector must not grow while the call runs.
        fake::Script script{ops.data(), uint32_t(ops.size()), target};
        // EXPECT and not ASSERT, because a fatal assertion does a bare return and so cannot be
        // used in a function that returns a value. If the call fails, ops that were not reached
        // keep their initial result of -1.
        EXPECT_EQ(host.Call(fake::kRunScript, &script, hostsim::kPoisonPointer), kOk);
        return ops;
    }
    // The element is copied out of a temporary vector, so returning a reference here would dangle.
    fake::Op Run1(fake::Op op, void* target = nullptr) { return Run({op}, target)[0]; }

    // A slot of a suite, acquired directly from the host (as a module would).
    template <class Fn>
    Fn Slot(SuiteId id, uint32_t slot) {
        // Starts as null, so a failed acquire passes null on to SlotOf below instead of a stray
        // pointer.
        const void* suite = nullptr;
        EXPECT_EQ(SlotOf<AcquireSuiteFn>(host.RealBasicSuite(), kBasicAcquire)(id.name, id.version, &suite), 0);
        // Given back at once so that tests using Slot leave no suite acquired. The slot is read
        // and called after this release, which relies on the host keeping its suite tables in
        // place when nobody holds them.
        SlotOf<ReleaseSuiteFn>(host.RealBasicSuite(), kBasicRelease)(id.name, id.version);
        return SlotOf<Fn>(suite, slot);
    }

    // The module gets its shutdown call while it is still loaded, and only then is it unloaded. A
    // failing ASSERT returns from this helper alone: Unload is skipped and the calling test
    // carries on.
    void ShutDown() {
        ASSERT_EQ(host.Call(imShutdown, hostsim::kPoisonPointer, hostsim::kPoisonPointer), kOk);
        host.Unload();
    }

    // Declared in the fixture, so each test gets a new host: counters, clip ids and injected
    // failures do not carry over from one test to the next.
    Host host;
};

// Builds one script step. The order a, b, c, ptr matters, since most steps use only some of them:
// a dispose needs the handle in c and so passes two zeros first. result stays -1 until the module
// fills it in.
fake::Op Op(uint32_t kind, uint32_t a = 0, uint32_t b = 0, uint64_t c = 0, const void* ptr = nullptr) {
    fake::Op op;
    op.kind = kind;
    op.a = a;
    op.b = b;
    op.c = c;
    op.ptr = ptr;
    return op;
}

// ---- string suite ------------------------------------------------------------------------

TEST_F(HostTest, NarrowCopyFollowsTheSizeProtocol) {
    // The rows cover UTF-8 sequences of one to four bytes. The last text is 9 UTF-16 units but 15
    // bytes (two characters of 3, one surrogate pair of 4, five of 1), so a length counted in
    // units would fail here.
    struct Case {
        const char16_t* text;
        const char* utf8;
    } cases[] = {
        {u"", ""},
        {u"/clips/A001C002_150101.mxf", "/clips/A001C002_150101.mxf"},
        {u"/M\u00fcnchen/\u00e9t\u00e9.mxf", "/M\xc3\xbcnchen/\xc3\xa9t\xc3\xa9.mxf"},
        {u"\u65e5\u672c/\U0001F3A5.mxf", "\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x8e\xa5.mxf"},
    };
    auto make = Slot<StringFromUTF16Fn>(kStringSuite, kStringFromUTF16);
    auto copy = Slot<StringCopyToNarrowFn>(kStringSuite, kStringCopyToNarrow);
    auto dispose = Slot<StringDisposeFn>(kStringSuite, kStringDispose);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Length in bytes without the NUL, which is how the suite counts in len.
        const uint32_t n = uint32_t(std::strlen(c.utf8));
        StringHandle h = 0;
        ASSERT_EQ(make(c.text, &h), 0);
        EXPECT_NE(h, 0u);

        // A junk start value proves that the size query writes len itself. With a null buffer the
        // answer is "too small" even for the empty string, whose length comes back as 0.
        uint32_t len = 12345;
        EXPECT_EQ(copy(&h, nullptr, &len), kStringBufferTooSmall);
        EXPECT_EQ(len, n);
        // For the empty string n - 1 would wrap round to 4294967295 and claim a huge buffer.
        if (n > 0) {
            // A len of n - 1 promises room for n - 1 characters and a NUL, which is n bytes, so
            // this buffer is exactly as large as the call is told.
            hostsim::OutBuffer small("short buffer", n);
            len = n - 1;
            EXPECT_EQ(copy(&h, reinterpret_cast<char*>(small.data()), &len), kStringBufferTooSmall);
            EXPECT_EQ(len, n);
            EXPECT_TRUE(small.ChangedRanges().empty()) << "nothing is written into a short buffer";
        }
        // n bytes and a NUL into a buffer of len + 1 bytes, nothing beyond.
        hostsim::OutBuffer buf("narrow buffer", n + 1);
        len = n;
        EXPECT_EQ(copy(&h, reinterpret_cast<char*>(buf.data()), &len), 0);
        EXPECT_EQ(len, n);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data())), c.utf8);
        EXPECT_EQ(buf.OverrunReport(), "");
        EXPECT_EQ(dispose(&h), 0);
    }
    // Holds only because each round disposes its string; the refused copies above must not count
    // as faults either.
    EXPECT_EQ(host.GetCounters().LiveStrings(), 0u);
    EXPECT_TRUE(host.GetCounters().faults.empty());
}

TEST_F(HostTest, StringSuiteRefusesBadInput) {
    auto make = Slot<StringFromUTF16Fn>(kStringSuite, kStringFromUTF16);
    auto copy = Slot<StringCopyToNarrowFn>(kStringSuite, kStringCopyToNarrow);
    auto dispose = Slot<StringDisposeFn>(kStringSuite, kStringDispose);
    // Three ways to break a surrogate pair: a high half followed by a letter, a low half with
    // nothing before it, and a high half followed by the terminator, which must not be taken for
    // the missing low half.
    const char16_t loneHigh[] = {u'a', 0xD83C, u'b', 0};
    const char16_t loneLow[] = {0xDF25, 0};
    const char16_t highAtEnd[] = {u'a', 0xD83C, 0};
    // Shared by the three attempts below, so a handle written by a refused call would show up in
    // the check after it.
    StringHandle h = 0;
    for (const char16_t* bad : {loneHigh, loneLow, highAtEnd}) {
        EXPECT_EQ(make(bad, &h), kStringInvalidUTF16);
        EXPECT_EQ(h, 0u) << "no string is made";
    }
    EXPECT_EQ(make(nullptr, &h), kHostBadArgument);
    EXPECT_EQ(make(u"x", nullptr), kHostBadArgument);

    // A made-up value that make never returned in this test.
    StringHandle unknown = 0xF5A00000000000FFull;
    uint32_t len = 0;
    EXPECT_EQ(copy(&unknown, nullptr, &len), kHostBadArgument);
    EXPECT_EQ(copy(nullptr, nullptr, &len), kHostBadArgument);

    // A real string is needed here, so that the refusal of a null length is not hidden by the
    // refusal of an unknown handle.
    ASSERT_EQ(make(u"x", &h), 0);
    EXPECT_EQ(copy(&h, nullptr, nullptr), kHostBadArgument);
    EXPECT_EQ(dispose(&h), 0);
    EXPECT_EQ(dispose(&h), kHostBadArgument) << "a second dispose";
    // Seven calls above were refused for bad text, null pointers or an unknown handle in copy, and
    // none of them adds a fault. Only disposing the same string twice does.
    ASSERT_EQ(host.GetCounters().faults.size(), 1u);
    EXPECT_NE(host.GetCounters().faults[0].find("unknown host string"), std::string::npos);
}

TEST_F(HostTest, ModuleNarrowsPathsThroughTheSuite) {
    fake::Op op = Run1(Op(fake::kNarrow, 0, 0, 0, u"/Volumes/Card \u00c5/A002.mxf"));
    EXPECT_EQ(op.result, 0);
    EXPECT_STREQ(op.text, "/Volumes/Card \xc3\x85/A002.mxf");
    hostsim::Counters c = host.GetCounters();
    // The size protocol takes two calls for one text: the first asks for the length, the second
    // copies into a buffer of that size.
    EXPECT_EQ(c.Calls(kStringSuite, kStringCopyToNarrow), 2u);
    EXPECT_EQ(c.LiveStrings(), 0u);
}

// ---- app info and time -------------------------------------------------------------------

TEST_F(HostTest, AppInfoGivesTheHostVersion) {
    struct Case {
        uint32_t major, minor;
        const char* text;
        const char16_t* client;
    } cases[] = {{9, 0, "9.0", u"9.0.0"}, {12, 0, "12.0", u"12.0.0"}, {10, 3, "10.3", u"10.3.0"}};
    EXPECT_STREQ(Run1(Op(fake::kHostVersion)).text, "9.0") << "default";
    // The client version has a third part, which is 0 in these cases, while the module's text has
    // only major and minor.
    EXPECT_EQ(zelcore::config::GetClientVersion(), zelcore::UTF16String(u"9.0.0"));
    for (const Case& c : cases) {
        // The version changes while the module stays loaded. A value remembered from the first
        // query would still read 9.0 in the second round.
        host.SetHostVersion(c.major, c.minor);
        EXPECT_STREQ(Run1(Op(fake::kHostVersion)).text, c.text);
        EXPECT_EQ(zelcore::config::GetClientVersion(), zelcore::UTF16String(c.client));
    }
    auto get = Slot<AppInfoGetFn>(kAppInfoSuite, kAppInfoGet);
    // 77 is a marker: it survives only if the refused items return before writing anything.
    uint32_t v[2] = {77, 77};
    EXPECT_EQ(get(2, v), kHostBadArgument);
    EXPECT_EQ(get(0, v), kHostBadArgument);
    EXPECT_EQ(v[0], 77u) << "other items write nothing";
    EXPECT_EQ(get(1, nullptr), kHostBadArgument);
}

TEST_F(HostTest, TicksPerSecondIsSettable) {
    // The value a host starts with when no test sets another one; the failure injection test
    // expects the same number.
    EXPECT_EQ(Run1(Op(fake::kTicks)).out, 254016000000u);
    // Takes effect on the next query, without loading the module again.
    host.SetTicksPerSecond(90000);
    EXPECT_EQ(Run1(Op(fake::kTicks)).out, 90000u);
    EXPECT_EQ(Slot<TicksPerSecondFn>(kTimeSuite, kTicksPerSecond)(nullptr), kHostBadArgument);
}

// The result is frame x den x ticks / num. One frame at 24000/1001 takes 254016000000 x 1001 /
// 24000 = 10594584000 ticks, with nothing lost to rounding. A rate with num 0 gives 0 instead of
// dividing by zero.
TEST(FrameTime, IsFrameTimesTicksPerFrame) {
    struct Case {
        uint64_t frame;
        uint32_t num, den;
        int64_t ticks, expected;
    } cases[] = {
        {0, 24, 1, 254016000000, 0},
        {1, 24, 1, 254016000000, 10584000000},
        {1, 24000, 1001, 254016000000, 10594584000},
        {3, 30000, 1001, 254016000000, 3 * 8475667200ll},
        {1, 60000, 1001, 254016000000, 4237833600},
        {100, 25, 1, 254016000000, 100 * 10160640000ll},
        {250000, 24, 1, 254016000000, 250000 * 10584000000ll},  // needs 64 bits
        {7, 24, 1, 90000, 7 * 3750},
        {5, 0, 1, 254016000000, 0},  // no rate: no time
    };
    for (const Case& c : cases)
        EXPECT_EQ(Host::FrameTime(c.frame, c.num, c.den, c.ticks), c.expected)
            << c.frame << " at " << c.num << "/" << c.den;
}

// ---- host frames -------------------------------------------------------------------------

TEST_F(HostTest, FrameCreationRules) {
    // A row takes width x bytes per pixel (4, 8 or 16) plus the padding, except that 16-bit rows
    // ignore it. The padded 8-bit case gives 1001 x 4 + 28 = 4032. Sizes up to 16384 are accepted
    // and 16385 is refused. An empty rectangle is valid and yields a real handle, while a negative
    // width or height is refused.
    struct Case {
        const char* why;
        uint32_t format;
        HostRect rect;
        uint32_t padding;
        int32_t code;
        int32_t rowBytes;
    } cases[] = {
        {"8-bit", kBgrx8, {0, 0, 1920, 1080}, 0, 0, 1920 * 4},
        {"16-bit", kBgrx16, {0, 0, 2048, 1080}, 0, 0, 2048 * 8},
        {"float", kBgrx32f, {0, 0, 4096, 2}, 0, 0, 4096 * 16},
        {"8-bit padded", kBgrx8, {0, 0, 1001, 3}, 28, 0, 1001 * 4 + 28},
        {"float padded", kBgrx32f, {0, 0, 7, 3}, 64, 0, 7 * 16 + 64},
        {"16-bit rows are never padded", kBgrx16, {0, 0, 7, 3}, 64, 0, 7 * 8},
        {"offset bounds", kBgrx8, {100, 50, 164, 82}, 0, 0, 64 * 4},
        {"widest", kBgrx8, {0, 0, 16384, 1}, 0, 0, 16384 * 4},
        {"tallest", kBgrx8, {0, 0, 1, 16384}, 0, 0, 4},
        {"empty", kBgrx8, {0, 0, 0, 0}, 0, 0, 0},
        {"too wide", kBgrx8, {0, 0, 16385, 1}, 0, kHostBadArgument, 0},
        {"too tall", kBgrx32f, {0, 0, 1, 16385}, 0, kHostBadArgument, 0},
        {"negative width", kBgrx8, {10, 0, 9, 1}, 0, kHostBadArgument, 0},
        {"negative height", kBgrx8, {0, 5, 1, 0}, 0, kHostBadArgument, 0},
        {"unknown format", FourCCLow("rgba"), {0, 0, 8, 8}, 0, kHostBadArgument, 0},
        {"big-endian code", FourCC("bgrx"), {0, 0, 8, 8}, 0, kHostBadArgument, 0},
    };
    auto create = Slot<MPixCreateFn>(kMPixCreatorSuite, kMPixCreate);
    auto pixels = Slot<MPixPixelsFn>(kMPixSuite, kMPixPixels);
    auto bounds = Slot<MPixBoundsFn>(kMPixSuite, kMPixBounds);
    auto rowBytes = Slot<MPixRowBytesFn>(kMPixSuite, kMPixRowBytes);
    auto size = Slot<MPixSizeFn>(kMPix2Suite, kMPixSize);
    auto dispose = Slot<MPixDisposeFn>(kMPixSuite, kMPixDispose);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The padding stays set on the host until it is changed, so each case sets it, including
        // those that want 0.
        host.SetRowPadding(c.padding);
        FrameHandle h = 0;
        ASSERT_EQ(create(&h, 0, c.format, &c.rect), c.code);
        // A refused create leaves the handle at 0, and there is no frame to ask about, so the
        // getters are skipped.
        if (c.code != 0) {
            EXPECT_EQ(h, 0u);
            continue;
        }
        EXPECT_NE(h, 0u);
        void* p = nullptr;
        HostRect r{};
        int32_t rb = -1;
        uint64_t bytes = 0;
        ASSERT_EQ(pixels(h, 0, &p), 0);
        ASSERT_EQ(bounds(h, &r), 0);
        ASSERT_EQ(rowBytes(h, &rb), 0);
        ASSERT_EQ(size(h, &bytes), 0);
        // Pixels start on a 64-byte boundary, for the empty frame too.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        // Bounds come back as given, not moved to the origin: 100,50..164,82 stays that and does
        // not become 0,0..64,32.
        EXPECT_EQ(std::memcmp(&r, &c.rect, sizeof r), 0);
        EXPECT_EQ(rb, c.rowBytes);
        // The size counts the row padding but not the guard. The padded 8-bit frame has 4032 x 3 =
        // 12096 bytes.
        EXPECT_EQ(bytes, uint64_t(c.rowBytes) * uint64_t(c.rect.bottom - c.rect.top));
        const auto* b = static_cast<const uint8_t*>(p);
        bool poisoned = true;
        // Reads on past the frame's size into the guard, which belongs to the same buffer. For the
        // empty frame only the guard is read. The result is gathered in one flag, so a bad frame
        // gives one failure and not one for each byte.
        for (uint64_t i = 0; i < bytes + hostsim::kGuardBytes; ++i) poisoned = poisoned && b[i] == 0xA5;
        EXPECT_TRUE(poisoned) << "every pixel byte and the guard start as 0xA5";
        EXPECT_EQ(dispose(h), 0);
    }
    EXPECT_TRUE(host.GetCounters().faults.empty());
}

TEST_F(HostTest, FrameSuiteRefusesNullsAndUnknownHandles) {
    auto create = Slot<MPixCreateFn>(kMPixCreatorSuite, kMPixCreate);
    HostRect r{0, 0, 4, 4};
    FrameHandle h = 0;
    EXPECT_EQ(create(nullptr, 0, kBgrx8, &r), kHostBadArgument);
    EXPECT_EQ(create(&h, 0, kBgrx8, nullptr), kHostBadArgument);
    // A handle this test never got from create.
    FrameHandle unknown = 0x1234;
    void* p = nullptr;
    int32_t rb = 0;
    uint64_t bytes = 0;
    EXPECT_EQ(Slot<MPixPixelsFn>(kMPixSuite, kMPixPixels)(unknown, 0, &p), kHostBadArgument);
    EXPECT_EQ(Slot<MPixBoundsFn>(kMPixSuite, kMPixBounds)(unknown, &r), kHostBadArgument);
    EXPECT_EQ(Slot<MPixRowBytesFn>(kMPixSuite, kMPixRowBytes)(unknown, &rb), kHostBadArgument);
    EXPECT_EQ(Slot<MPixSizeFn>(kMPix2Suite, kMPixSize)(unknown, &bytes), kHostBadArgument);
    // From here on the handle is valid, so the next two refusals can only come from the null
    // output pointers.
    ASSERT_EQ(create(&h, 0, kBgrx8, &r), 0);
    EXPECT_EQ(Slot<MPixPixelsFn>(kMPixSuite, kMPixPixels)(h, 0, nullptr), kHostBadArgument);
    EXPECT_EQ(Slot<MPixRowBytesFn>(kMPixSuite, kMPixRowBytes)(h, nullptr), kHostBadArgument);
    EXPECT_TRUE(host.GetCounters().faults.empty()) << "refused arguments are not faults";
    // Disposed from the host's side; true means the handle was still live, so the refused calls
    // did not harm it.
    EXPECT_TRUE(host.DisposeFrame(h));
}

TEST_F(HostTest, DisposeChecksTheGuardAndRepeatedHandles) {
    auto ops = Run({Op(fake::kCreateFrame, kBgrx8, 4, 2), Op(fake::kCreateFrame, kBgrx32f, 3, 3)});
    const uint64_t intact = ops[0].out, damaged = ops[1].out;
    // The fill writes exactly rowBytes x height, so it must not touch the guard. The overrun puts
    // one byte right behind the second frame, at offset 3 x 16 x 3 = 144. The last step disposes
    // the first frame again, after its handle has gone.
    ops = Run({Op(fake::kFillFrame, 0x7F, 0, intact), Op(fake::kOverrunFrame, 1, 0, damaged),
               Op(fake::kDisposeFrame, 0, 0, intact), Op(fake::kDisposeFrame, 0, 0, damaged),
               Op(fake::kDisposeFrame, 0, 0, intact)});
    EXPECT_EQ(ops[2].result, 0);
    EXPECT_EQ(ops[3].result, 0) << "a damaged guard is a fault, the dispose still happens";
    EXPECT_EQ(ops[4].result, kHostBadArgument) << "repeated dispose";
    std::vector<std::string> faults = host.GetCounters().faults;
    // Faults are listed in the order they happened: the broken guard first, then the repeated
    // dispose.
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("guard after its 144 pixel bytes"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("unknown host frame"), std::string::npos) << faults[1];
}

TEST_F(HostTest, HostSeesAndDisposesFramesHandedToIt) {
    host.SetRowPadding(16);
    uint64_t h = Run1(Op(fake::kCreateFrame, kBgrx8, 10, 3)).out;
    Run1(Op(fake::kFillFrame, 0x42, 0, h));
    // The result is a snapshot, but its pixels point into the frame's buffer, so they must be read
    // before the frame is disposed.
    std::optional<hostsim::HostFrame> f = host.Frame(h);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->format, kBgrx8);
    EXPECT_EQ(f->width(), 10u);
    EXPECT_EQ(f->height(), 3u);
    // 10 x 4 bytes of pixels and 16 of padding.
    EXPECT_EQ(f->rowBytes, 56);
    // The last of 56 x 3 = 168 bytes lies in the padding of the last row, so this also shows that
    // the fill covers the padding.
    EXPECT_EQ(f->pixels[f->size - 1], 0x42);
    EXPECT_TRUE(host.DisposeFrame(h));
    EXPECT_FALSE(host.Frame(h));
    EXPECT_FALSE(host.DisposeFrame(h));
}

// ---- frame buffer cache ------------------------------------------------------------------

bool AllPoison(const hostsim::HostFrame& f) {
    // The range includes the guard, so one written byte in either part makes the answer false.
    for (uint64_t i = 0; i < f.size + hostsim::kGuardBytes; ++i)
        if (f.pixels[i] != hostsim::kPoison) return false;
    return true;
}

TEST_F(HostTest, DisposedFrameBufferIsReusedPoisonedAgain) {
    const uint64_t first = Run1(Op(fake::kCreateFrame, kBgrx8, 16, 8)).out;
    Run1(Op(fake::kFillFrame, 0x42, 0, first));
    // Kept only to compare addresses; nothing may be read through it once the frame is disposed.
    const uint8_t* buffer = host.Frame(first)->pixels;
    Run1(Op(fake::kDisposeFrame, 0, 0, first));

    // 'BGrx' 8x4 has the same byte size as 'bgrx' 16x8; 'bgrx' 16x9 does not.
    auto ops = Run({Op(fake::kCreateFrame, kBgrx32f, 8, 4), Op(fake::kCreateFrame, kBgrx8, 16, 9)});
    std::optional<hostsim::HostFrame> same = host.Frame(ops[0].out), other = host.Frame(ops[1].out);
    ASSERT_TRUE(same && other);
    EXPECT_NE(ops[0].out, first) << "a new handle, whatever buffer is behind it";
    EXPECT_EQ(same->pixels, buffer);
    EXPECT_NE(other->pixels, buffer);
    EXPECT_TRUE(AllPoison(*same)) << "pixels the module does not write must not show the last frame";
    hostsim::Counters c = host.GetCounters();
    // The first frame and the 576-byte one needed new memory, and the 512-byte float frame took
    // over the first one's buffer.
    EXPECT_EQ(c.frameBuffersAllocated, 2u);
    EXPECT_EQ(c.frameBuffersReused, 1u);
    // Frames are counted by format as they are created, whether their buffer is new or reused, so
    // these three make up the two allocations and one reuse above.
    EXPECT_EQ(c.frames[kBgrx8].created, 2u);
    EXPECT_EQ(c.frames[kBgrx32f].created, 1u);

    // The guard of a reused buffer is checked as that of a fresh one.
    Run({Op(fake::kOverrunFrame, 1, 0, ops[0].out), Op(fake::kDisposeFrame, 0, 0, ops[0].out)});
    std::vector<std::string> faults = host.GetCounters().faults;
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("guard after its 512 pixel bytes"), std::string::npos) << faults[0];
}

TEST_F(HostTest, LeakReportListsFramesInReusedBuffers) {
    auto ops = Run({Op(fake::kCreateFrame, kBgrx8, 16, 8), Op(fake::kCreateFrame, kBgrx8, 16, 8)});
    Run1(Op(fake::kDisposeFrame, 0, 0, ops[0].out));
    const uint64_t reused = Run1(Op(fake::kCreateFrame, kBgrx8, 16, 8)).out;
    // Guards the premise of the test: without a reuse, the checks below would say nothing about
    // reused buffers.
    ASSERT_EQ(host.GetCounters().frameBuffersReused, 1u);
    ShutDown();
    hostsim::LeakReport leaks = host.Leaks();
    // Fatal on purpose, since listed reads entries 0 and 1 without a check of its own.
    ASSERT_EQ(leaks.frames.size(), 2u) << leaks.Describe();
    // Looks at both entries because their order is not fixed here. The text must stand at the
    // start of an entry, and the space after the handle keeps 0x12 from matching 0x123.
    auto listed = [&](uint64_t h) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx 'bgrx' 16x8", (unsigned long long)h);
        return leaks.frames[0].find(hex) == 0 || leaks.frames[1].find(hex) == 0;
    };
    EXPECT_TRUE(listed(ops[1].out)) << leaks.Describe();
    EXPECT_TRUE(listed(reused)) << leaks.Describe();
    EXPECT_FALSE(listed(ops[0].out)) << "a disposed frame is no leak even though the host keeps its buffer";
    EXPECT_EQ(host.GetCounters().LiveFrames(), 2u);
}

TEST_F(HostTest, FrameCacheStaysWithinItsBounds) {
    // 'bgrx' 16x8: 512 pixel bytes and the guard, 576 bytes a buffer. Two frames live at once,
    // both disposed, then two more: what the bounds let the host keep is reused.
    constexpr uint64_t kBuffer = 576;
    // The guard counts towards the byte bound. A bound of 2 x 576 - 1 = 1151 therefore holds one
    // buffer, 1152 holds two and 575 none. The smaller of the two bounds decides how many are
    // kept.
    struct Case {
        const char* why;
        size_t buffers;
        uint64_t bytes;
        uint64_t reused;
    } cases[] = {
        {"both kept", 16, 1 << 20, 2},
        {"one buffer", 1, 1 << 20, 1},
        {"bytes for one", 16, 2 * kBuffer - 1, 1},
        {"bytes for two", 16, 2 * kBuffer, 2},
        {"no buffers", 0, 1 << 20, 0},
        {"smaller than a buffer", 16, kBuffer - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        host.SetFrameCache(0, 0);  // empties it
        host.SetFrameCache(c.buffers, c.bytes);
        // The counters run on through all cases, so each case is judged by the difference to this
        // snapshot.
        const hostsim::Counters before = host.GetCounters();
        // Both frames are live together, so the second cannot take the first one's buffer and two
        // separate buffers reach the cache.
        auto a = Run({Op(fake::kCreateFrame, kBgrx8, 16, 8), Op(fake::kCreateFrame, kBgrx8, 16, 8)});
        Run({Op(fake::kDisposeFrame, 0, 0, a[0].out), Op(fake::kDisposeFrame, 0, 0, a[1].out)});
        auto b = Run({Op(fake::kCreateFrame, kBgrx8, 16, 8), Op(fake::kCreateFrame, kBgrx8, 16, 8)});
        Run({Op(fake::kDisposeFrame, 0, 0, b[0].out), Op(fake::kDisposeFrame, 0, 0, b[1].out)});
        const hostsim::Counters after = host.GetCounters();
        EXPECT_EQ(after.frameBuffersReused - before.frameBuffersReused, c.reused);
        // Each case creates four frames, and each of them either reuses a buffer or allocates one.
        EXPECT_EQ(after.frameBuffersAllocated - before.frameBuffersAllocated, 4 - c.reused);
    }
    // Shrinking the bounds frees what no longer fits.
    host.SetFrameCache(16, 1 << 20);
    auto a = Run({Op(fake::kCreateFrame, kBgrx8, 16, 8)});
    Run1(Op(fake::kDisposeFrame, 0, 0, a[0].out));
    // Drops the buffer just kept. Widening the bounds again must not bring it back, so the next
    // frame of the same size is not a reuse.
    host.SetFrameCache(0, 0);
    host.SetFrameCache(16, 1 << 20);
    const uint64_t reused = host.GetCounters().frameBuffersReused;
    Run1(Op(fake::kCreateFrame, kBgrx8, 16, 8));
    EXPECT_EQ(host.GetCounters().frameBuffersReused, reused);
    EXPECT_TRUE(host.GetCounters().faults.empty());
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(HostTest, KeptBufferIsUnreadableUnderAddressSanitizer) {
    const uint64_t h = Run1(Op(fake::kCreateFrame, kBgrx8, 16, 8)).out;
    // Volatile, so that the read below really happens although its value is thrown away.
    const volatile uint8_t* pixels = host.Frame(h)->pixels;
    Run1(Op(fake::kDisposeFrame, 0, 0, h));
    // The host still owns this memory, so an ordinary build would read it without complaint. The
    // expected report is therefore one about poisoned memory and not about freed memory.
    EXPECT_DEATH((void)pixels[100], "use-after-poison");
}
#endif

// ---- counters ----------------------------------------------------------------------------

TEST_F(HostTest, CountersFollowWhatTheModuleDid) {
    // A refresh is accepted only for values the host has issued, so one is obtained before the
    // script runs.
    const uint64_t fileValue = host.FileValue("/clips/a.mxf");
    auto ops = Run({Op(fake::kCreateFrame, kBgrx8, 2, 2), Op(fake::kCreateFrame, kBgrx8, 2, 2),
                    Op(fake::kCreateFrame, kBgrx32f, 2, 2), Op(fake::kNewString, 0, 0, 0, u"kept"),
                    Op(fake::kAllocate, 16), Op(fake::kRefresh, 0, 0, fileValue), Op(fake::kRefresh, 0, 0, 0x99)});
    Run({Op(fake::kDisposeFrame, 0, 0, ops[0].out)});
    EXPECT_EQ(ops[6].result, kHostBadArgument) << "a file value the host never issued";
    hostsim::Counters c = host.GetCounters();
    EXPECT_EQ(c.frames[kBgrx8].created, 2u);
    EXPECT_EQ(c.frames[kBgrx8].disposed, 1u);
    EXPECT_EQ(c.frames[kBgrx32f].live(), 1u);
    EXPECT_EQ(c.FramesCreated(kBgrx16), 0u);
    // One 8-bit frame and the float frame are left after the single dispose.
    EXPECT_EQ(c.LiveFrames(), 2u);
    EXPECT_EQ(c.Acquires(kMPixCreatorSuite), 3u);
    // The refused refresh counts as well: it acquired, called and released the suite before the
    // result came back. Only the accepted one is listed in refreshes.
    EXPECT_EQ(c.Acquires(kFileManagerSuite), 2u);
    EXPECT_EQ(c.Releases(kFileManagerSuite), 2u);
    EXPECT_EQ(c.Calls(kFileManagerSuite, kRefreshFile), 2u);
    EXPECT_EQ(c.refreshes, std::vector<uint64_t>{fileValue});
    EXPECT_EQ(c.LiveStrings(), 1u);
    EXPECT_EQ(c.blocksAllocated, 1u);
    EXPECT_EQ(c.LiveBlocks(), 1u);
    // An exact total, tied to how the fake reaches its suites: a helper that fetched the basic
    // suite once more would change it.
    EXPECT_EQ(c.Calls(hostsim::kUtilityTable, kUtilityGetBasicSuite), 9u);
    EXPECT_EQ(c.hostErrors, 0u);
    Run({Op(fake::kDisposeFrame, 0, 0, ops[1].out), Op(fake::kDisposeFrame, 0, 0, ops[2].out),
         Op(fake::kDispose, 0, 0, ops[4].out)});
    EXPECT_EQ(host.GetCounters().LiveBlocks(), 0u);
}

TEST_F(HostTest, AcquireAndReleaseCodes) {
    // The order matters for the releases: the Time Suite is acquired once, so the first release
    // succeeds and the second has nothing left to return.
    auto ops = Run({Op(fake::kAcquire, 1, 0, 0, "Montara Time Suite"), Op(fake::kAcquire, 2, 0, 0, "Montara Time Suite"),
                    Op(fake::kAcquire, 1, 0, 0, "Montara Nonesuch Suite"),
                    Op(fake::kAcquire, 1, 0, 0, "Montara Audio Suite"),
                    Op(fake::kAcquire, 6, 0, 0, "Montara MPix Cache Suite"),
                    Op(fake::kAcquire, 4, 0, 0, "Montara Memory Manager Suite"),
                    Op(fake::kRelease, 1, 0, 0, "Montara Time Suite"), Op(fake::kRelease, 1, 0, 0, "Montara Time Suite"),
                    Op(fake::kRelease, 3, 0, 0, "Montara Time Suite")});
    EXPECT_EQ(ops[0].result, 0);
    EXPECT_NE(ops[0].out, 0u);
    EXPECT_EQ(ops[1].result, kHostSuiteNotFound) << "unknown version";
    EXPECT_EQ(ops[1].out, 0u);
    EXPECT_EQ(ops[2].result, kHostSuiteNotFound) << "unknown name";
    EXPECT_EQ(ops[3].result, 0);
    EXPECT_EQ(ops[4].result, 0);
    EXPECT_EQ(ops[5].result, 0);
    EXPECT_EQ(ops[6].result, 0);
    EXPECT_EQ(ops[7].result, kHostBadArgument) << "released more often than acquired";
    EXPECT_EQ(ops[8].result, kHostSuiteNotFound);
    // Four of the nine steps are refused, yet only one fault is recorded, so being refused is not
    // by itself a fault.
    EXPECT_EQ(host.GetCounters().faults.size(), 1u);
}

// ---- failure injection -------------------------------------------------------------------

TEST_F(HostTest, InjectedSlotFailuresFollowTheirRule) {
    struct Case {
        const char* why;
        FailWhen when;
        uint64_t k;
        int32_t code;
        std::vector<int32_t> expected;
    } cases[] = {
        {"second call only", FailWhen::kth, 2, kHostFailure, {0, kHostFailure, 0, 0}},
        {"from the third call", FailWhen::fromKth, 3, kHostFailure, {0, 0, kHostFailure, kHostFailure}},
        {"every call", FailWhen::always, 1, kHostOutOfMemory, {kHostOutOfMemory, kHostOutOfMemory, kHostOutOfMemory, kHostOutOfMemory}},
        {"first call, own code", FailWhen::kth, 1, 0x12345, {0x12345, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Removes the rules of the previous case, but the host's call counts go on.
        host.ClearFailures();
        // Rules count calls over the whole life of the host. In the second case four calls have
        // already been made, so k = 3 becomes 7, which is the third call of this script.
        const uint64_t before = host.GetCounters().Calls(kTimeSuite, kTicksPerSecond);
        host.Fail(kTimeSuite, kTicksPerSecond, c.when, c.k + before, c.code);
        if (c.when == FailWhen::always) host.Fail(kTimeSuite, kTicksPerSecond, c.when, 1, c.code);
        auto ops = Run({Op(fake::kTicks), Op(fake::kTicks), Op(fake::kTicks), Op(fake::kTicks)});
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ops[i].result, c.expected[i]) << "call " << i + 1;
            EXPECT_EQ(ops[i].out, c.expected[i] == 0 ? 254016000000u : 0u) << "a failed slot writes nothing";
        }
    }
}

TEST_F(HostTest, InjectedAcquireAndTableFailures) {
    host.FailAcquire("Montara Time Suite");
    EXPECT_EQ(Run1(Op(fake::kTicks)).result, kHostFailure);
    EXPECT_EQ(Run1(Op(fake::kHostVersion)).result, 0) << "only the named suite fails";
    host.ClearFailures();

    host.FailAcquire("Corvana StringSuite", 0x800A0009);
    // The code has its top bit set, so it is negative in the signed result. The literal is
    // unsigned, and the comparison converts the result to match it.
    EXPECT_EQ(Run1(Op(fake::kNarrow, 0, 0, 0, u"/a")).result, 0x800A0009);
    host.ClearFailures();

    // The count so far plus one aims at the very next request for the basic suite, so the first
    // step fails and the second works again.
    host.NullBasicSuite(FailWhen::kth, host.GetCounters().Calls(hostsim::kUtilityTable, kUtilityGetBasicSuite) + 1);
    auto ops = Run({Op(fake::kTicks), Op(fake::kTicks)});
    EXPECT_EQ(ops[0].result, kSuiteUnavailable) << "no basic suite";
    EXPECT_EQ(ops[1].result, 0);

    host.NullAllocate();
    EXPECT_EQ(Run1(Op(fake::kAllocate, 4)).out, 0u);
    host.ClearFailures();
    fake::Op ok = Run1(Op(fake::kAllocate, 4));
    EXPECT_NE(ok.out, 0u);
    // Returned so that the final check shows that the refused allocation was not counted as a live
    // block.
    Run1(Op(fake::kDispose, 0, 0, ok.out));
    EXPECT_EQ(host.GetCounters().LiveBlocks(), 0u);
}

// ---- poison and diff ---------------------------------------------------------------------

TEST_F(HostTest, RecordDiffReportsWritesOutsideFields) {
    // Byte ranges include both ends, so 4 bytes at 220 are 220..223. In the third case the 8-byte
    // value falls on two fields: on a little-endian machine 24 goes to rateNum and 1 to rateDen.
    // The field that is both in and out is listed under changedOut.
    struct Case {
        const char* why;
        std::vector<fake::Op> writes;
        std::vector<hostsim::ByteRange> outside;
        std::vector<std::string> changedOut;
        std::vector<std::string> changedIn;
        const char* text;
    } cases[] = {
        {"nothing written", {}, {}, {}, {}, ""},
        {"one out field", {Op(fake::kWrite, 2, 4, 1920)}, {}, {"width"}, {}, ""},
        {"two out fields and the io field", {Op(fake::kWrite, 162, 8, 0x0000000100000018ull), Op(fake::kWrite, 206, 8, 0)}, {}, {"rateNum", "rateDen", "settings"}, {}, ""},
        {"a gap between fields", {Op(fake::kWrite, 220, 4, 0)}, {{220, 223}}, {}, {}, "imGetInfo8 wrote bytes 220..223 outside its fields"},
        {"one stray byte", {Op(fake::kWrite, 10, 1, 0)}, {{10, 10}}, {}, {}, "imGetInfo8 wrote byte 10 outside its fields"},
        {"across a field's end", {Op(fake::kWrite, 188, 8, 0)}, {{194 + 4, 195}}, {}, {}, nullptr},
        {"an in field", {Op(fake::kWrite, 198, 8, 1)}, {}, {}, {"private"}, "imGetInfo8 overwrote its in field private"},
        {"the guard", {Op(fake::kWrite, 4905, 2, 0)}, {{4905, 4906}}, {}, {}, "imGetInfo8 wrote bytes 4905..4906 outside its fields"},
    };
    // "across a field's end": 188..195 covers samples (186..193) and at194's first bytes.
    cases[5].outside = {};
    // A field counts as changed when only part of it is written: six of the eight bytes fall in
    // samples and two in at194.
    cases[5].changedOut = {"samples", "at194"};
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        hostsim::Record<hostsim::layout::FileInfo> info;
        // Gives the in field a known host value of null, so that the case writing 1 there differs
        // from the baseline.
        info.Set(rec::FileInfo::kPrivate, static_cast<void*>(nullptr));
        Run(c.writes, info.data());
        hostsim::RecordDiff d = info.Diff();
        EXPECT_EQ(d.outside, c.outside);
        EXPECT_EQ(d.changedOut, c.changedOut);
        EXPECT_EQ(d.changedIn, c.changedIn);
        // A null text means that the wording is not checked for that case.
        if (c.text) {
            EXPECT_EQ(d.Describe(), c.text);
        }
        // Works because each case writes at least one byte that differs from what the record held
        // before; equal bytes would go unseen.
        EXPECT_EQ(d.Untouched(), c.writes.empty());
    }
}

TEST_F(HostTest, RecordStartsPoisonedAndHostWritesAreBaseline) {
    hostsim::Record<hostsim::layout::SourceVideo> r;
    EXPECT_EQ(r.size(), rec::SourceVideo::kMinSize);
    // A field the host has not set reads back as the poison pointer, so a module that follows it
    // does not find a plausible address.
    EXPECT_EQ(r.Get(rec::SourceVideo::kFormat), hostsim::kPoisonPointer);
    // Set changes the record and the baseline together, while the plain Write below changes only
    // the record, as a module would.
    r.Set(rec::SourceVideo::kTime, int64_t(42));
    EXPECT_TRUE(r.Diff().Untouched()) << "host writes are not changes";
    // Writing the same value the host left there is not seen; any other value is.
    hostapi::Write(r.data(), rec::SourceVideo::kTime, int64_t(42));
    EXPECT_TRUE(r.Diff().Untouched());
    hostapi::Write(r.data(), rec::SourceVideo::kTime, int64_t(43));
    EXPECT_EQ(r.Diff().changedIn, std::vector<std::string>{"time"});
    // Takes the current contents, 43 included, as the new baseline.
    r.Accept();
    EXPECT_TRUE(r.Diff().Untouched());
}

TEST_F(HostTest, WritesIntoStdParamsAreFaultsAndRepaired) {
    Run1(Op(fake::kWriteStd, 4, 0, 0x00));
    // A call of its own, so that the host checks and repairs its StdParams between the two writes
    // and reports them as separate faults.
    Run1(Op(fake::kWriteStd, 0, 0, 0x07));
    std::vector<std::string> faults = host.GetCounters().faults;
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("StdParams wrote byte 4 outside its fields"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("interfaceVersion"), std::string::npos) << faults[1];
    EXPECT_EQ(host.StdParams().Get(rec::StdParams::kInterfaceVersion), 6) << "repaired after the call";
}

TEST(OutBuffer, ReportsOverrunsOnly) {
    hostsim::OutBuffer b("imAnalysis text", 16);
    std::memset(b.data(), 'x', 16);
    EXPECT_EQ(b.OverrunReport(), "");
    // Bytes 16 and 18 are left alone. The report runs from the first to the last changed byte, so
    // it says 17..19 although 18 is intact.
    b.data()[17] = 0;
    b.data()[19] = 0;
    EXPECT_EQ(b.OverrunReport(), "imAnalysis text wrote bytes 17..19 beyond its 16 bytes");
}

// ---- files, clips and settings buffers ---------------------------------------------------

TEST_F(HostTest, ClipIdsAndFileValuesPerPath) {
    // Ids start at 1001 and are given in the order in which paths are first seen. A path seen
    // before gets its old id and uses up no new one, so /c.mxf gets 1003.
    struct Case {
        const char* path;
        uint32_t clipId;
    } cases[] = {{"/a.mxf", 1001}, {"/b.mxf", 1002}, {"/a.mxf", 1001}, {"/c.mxf", 1003}, {"/b.mxf", 1002}};
    for (const Case& c : cases) EXPECT_EQ(host.ClipId(c.path), c.clipId) << c.path;
    EXPECT_NE(host.FileValue("/a.mxf"), host.FileValue("/b.mxf"));
    EXPECT_EQ(host.FileValue("/a.mxf"), host.FileValue("/a.mxf"));
    EXPECT_TRUE(host.IssuedFileValue(host.FileValue("/c.mxf")));
    // 0 is not a file value, even after others have been issued.
    EXPECT_FALSE(host.IssuedFileValue(0));
}

TEST_F(HostTest, SettingsBufferIsKeptUntilTheClipsLastRecordCloses) {
    hostsim::OpenFile video, audio, other;
    ASSERT_EQ(host.Open("/clips/x.mxf", 0, &video), 0);
    // The same path with another stream index: a second open record on one clip.
    ASSERT_EQ(host.Open("/clips/x.mxf", 1, &audio), 0);
    ASSERT_EQ(host.Open("/clips/y.mxf", 0, &other), 0);
    EXPECT_EQ(video.clipId, audio.clipId) << "streams share their clip's id";
    EXPECT_NE(video.clipId, other.clipId);

    hostsim::Record<hostsim::layout::FileInfo> info;
    EXPECT_EQ(host.GetInfo(video, info), kNoMoreStreams);
    void* buffer = host.SettingsBuffer(video.clipId);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(info.Get(rec::FileInfo::kSettings), buffer);
    // A fresh poisoned record, so the buffer seen in it afterwards cannot be left over from the
    // first call.
    hostsim::Record<hostsim::layout::FileInfo> again;
    EXPECT_EQ(host.GetInfo(video, again), kNoMoreStreams);
    EXPECT_EQ(again.Get(rec::FileInfo::kSettings), buffer) << "the host passes the kept buffer";
    EXPECT_EQ(host.GetCounters().blocksAllocated, 1u);
    // The one block was allocated during the first query and then taken over by the host. An
    // adopted block no longer counts as live, although it exists until the clip is closed.
    EXPECT_EQ(host.GetCounters().blocksAdopted, 1u);
    EXPECT_EQ(host.GetCounters().LiveBlocks(), 0u);

    // Neither going quiet nor reopening ends the record's hold on the clip; only Close does.
    EXPECT_EQ(host.Quiet(video), 0);
    EXPECT_EQ(host.Reopen(video), 0);
    EXPECT_EQ(host.Close(video), 0);
    EXPECT_EQ(host.SettingsBuffer(audio.clipId), buffer) << "the audio record still holds the clip";
    EXPECT_EQ(host.Close(audio), 0);
    EXPECT_EQ(host.SettingsBuffer(audio.clipId), nullptr);
    EXPECT_EQ(host.Close(other), 0);
    ShutDown();
    // The strict form also counts suites that are still acquired. It can be used here because this
    // test runs no script.
    EXPECT_TRUE(host.Leaks().Clean(true)) << host.Leaks().Describe();
    EXPECT_TRUE(host.GetCounters().faults.empty());
}

TEST_F(HostTest, OpenReportsItsRecordDiff) {
    hostsim::OpenFile f;
    hostsim::RecordDiff d;
    ASSERT_EQ(host.Open("/clips/z.mxf", 0, &f, &d), 0);
    EXPECT_TRUE(d.Clean()) << d.Describe();
    // These are compared as a list, so the order of the names matters as well as the set.
    EXPECT_EQ(d.changedOut, (std::vector<std::string>{"fileType", "at20", "private"}));
    EXPECT_NE(f.record, nullptr);
    EXPECT_EQ(host.Close(f), 0);
}

// ---- host errors, traps, leaks -----------------------------------------------------------

TEST_F(HostTest, HostErrorsRaisedInTheModuleReachTheHost) {
    EXPECT_EQ(Run1(Op(fake::kRaise)).result, kFailed);
    EXPECT_EQ(host.GetCounters().hostErrors, 1u);
    // Taking the error removes it, so the second attempt below finds none, while the hostErrors
    // count stays at 1.
    std::optional<zelcore::HostError> e = host.TakeHostError();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->keyPath(), "$$$/fake/Error/Scripted");
    EXPECT_EQ(e->code1(), 7);
    EXPECT_FALSE(host.TakeHostError());
}

using HostDeathTest = HostTest;

// The name ends in DeathTest so that GoogleTest runs these before other tests, while the fixture
// is the same class.
TEST_F(HostDeathTest, UnlistedSlotsTrap) {
    // In this style GoogleTest starts the test program again for each death check and reruns this
    // test up to that statement, so SetUp loads the module once more in the child. The crash
    // happens there, and the loop goes on in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* suite;
        uint32_t version, slot;
        const char* message;
    } cases[] = {
        {"Corvana StringSuite", 1, 1, "slot 1 of Corvana StringSuite"},
        {"Montara Audio Suite", 1, 4, "slot 4 of Montara Audio Suite"},
        {"Montara MPix Suite", 1, 4, "slot 4 of Montara MPix Suite"},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(Run1(Op(fake::kCallSlot, c.version, c.slot, 0, c.suite)), c.message);
}

TEST_F(HostTest, LeakReportAfterShutdownAndUnload) {
    auto ops = Run({Op(fake::kCreateFrame, kBgrx32f, 8, 4), Op(fake::kNewString, 0, 0, 0, u"left over"),
                    Op(fake::kAllocate, 24), Op(fake::kAcquire, 1, 0, 0, "Montara Time Suite")});
    // The report is taken after unloading, so it must not depend on memory of the module.
    ShutDown();
    hostsim::LeakReport leaks = host.Leaks();
    // Fatal because the next line reads the first entry; the checks for strings and blocks do the
    // same.
    ASSERT_EQ(leaks.frames.size(), 1u);
    EXPECT_NE(leaks.frames[0].find("'BGrx' 8x4"), std::string::npos) << leaks.frames[0];
    ASSERT_EQ(leaks.strings.size(), 1u);
    EXPECT_NE(leaks.strings[0].find("\"left over\""), std::string::npos);
    ASSERT_EQ(leaks.blocks.size(), 1u);
    EXPECT_NE(leaks.blocks[0].find("24 bytes"), std::string::npos);
    EXPECT_FALSE(leaks.Clean());
    // Every suite the fake acquired through its helpers stays acquired.
    bool timeSuite = false;
    // Entries begin with the quoted suite name and its version. Other suites may be listed too, so
    // the loop looks for this one and does not check the count.
    for (const std::string& s : leaks.suites) timeSuite = timeSuite || s.find("\"Montara Time Suite\" 1") == 0;
    EXPECT_TRUE(timeSuite);
    EXPECT_NE(leaks.Describe().find("leak: host frame"), std::string::npos);
}

TEST_F(HostTest, NoLeaksWhenEverythingIsReturned) {
    auto ops = Run({Op(fake::kCreateFrame, kBgrx8, 8, 4), Op(fake::kAllocate, 24)});
    Run({Op(fake::kDisposeFrame, 0, 0, ops[0].out), Op(fake::kDispose, 0, 0, ops[1].out)});
    ShutDown();
    // The fake's helpers keep the suites they acquire; only what it returned counts here.
    EXPECT_TRUE(host.Leaks().Clean(false)) << host.Leaks().Describe();
}

// ---- threads -----------------------------------------------------------------------------

TEST_F(HostTest, SuitesServeManyThreads) {
    // Six threads of 150 rounds make 900 rounds in all, with one frame and one string in each.
    fake::Op op = Run1(Op(fake::kThreads, 6, 150));
    EXPECT_EQ(op.result, 0);
    hostsim::Counters c = host.GetCounters();
    // Only the sum of the two formats is checked, not how the rounds are split between them.
    EXPECT_EQ(c.frames[kBgrx8].created + c.frames[kBgrx32f].created, 900u);
    EXPECT_EQ(c.LiveFrames(), 0u);
    EXPECT_EQ(c.stringsCreated, 900u);
    EXPECT_EQ(c.LiveStrings(), 0u);
    EXPECT_TRUE(c.faults.empty());
}

TEST(HostLifetime, OneHostAtATime) {
    // Becomes the current host just by being constructed; no module is loaded.
    Host first;
    EXPECT_EQ(Host::Current(), &first);
    // The constructor itself throws, so the second host never exists.
    EXPECT_THROW(Host second, std::logic_error);
}

}  // namespace
