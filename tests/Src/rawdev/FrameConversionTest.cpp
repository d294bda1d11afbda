// Conversion of developed 16-bit frames into 'bgrx' and 'BGrx' host frames, against
// hand-computed pixels, and the fused row conversion against the separate passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "F65DecodeParameters.h"
#include "FrameConversion.h"
#include "RawdevSupport.h"

using rawdev_test::Get;
using rawdev_test::HostFixture;
using rawdev_test::Put;

namespace {

// A developed frame with padded rows.
struct Source {
    // Samples lie red first, four 16-bit values per pixel, while the frames under test come out
    // blue first. Expected values therefore swap the first and third channels.
    uint32_t width, height;
    int32_t rowBytes;
    std::vector<uint8_t> bytes;
    // Each row is 24 bytes longer than its pixels, so code that steps by width instead of rowBytes
    // reads the wrong row. For a width of 3 a row has 48 bytes. The padding is a multiple of 8, so
    // every row stays aligned for uint16_t.
    Source(uint32_t w, uint32_t h) : width(w), height(h), rowBytes(int32_t(w * 8 + 24)), bytes(size_t(rowBytes) * h, 0) {}
    void Set(uint32_t x, uint32_t y, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
        const uint16_t v[4] = {r, g, b, a};
        std::memcpy(bytes.data() + size_t(y) * rowBytes + x * 8, v, 8);
    }
    const uint16_t* data() const { return reinterpret_cast<const uint16_t*>(bytes.data()); }
};

// Each test fills a Source and a parameter record, and Convert runs both through
// ConvertDecodedFrame into a frame of the simulated host. Frames stay alive until TearDown, which
// disposes them and then counts what is left.
class Conversion : public ::testing::Test {
protected:
    // Host rows get 40 extra bytes, so every reader here has to step by the frame's rowBytes. The
    // band test below counts on the same 40 when it checks the size of the intermediate frame.
    void SetUp() override { fx.host.SetRowPadding(40); }

    // Converts into a new host frame of the format; the frame's pixels, row by row.
    hostsim::HostFrame Convert(const Source& s, uint32_t format, F65DecodeParameters& p, float ei = 800,
                               float iso = 800, uint32_t* result = nullptr) {
        hostapi::FrameHandle frame = 0;
        const hostapi::HostRect bounds{0, 0, int32_t(s.width), int32_t(s.height)};
        EXPECT_EQ(HostSuites::CreateMPix(&frame, 2, format, &bounds), 0u);
        // The handle is kept because callers read the returned HostFrame through its pixel
        // pointer. Disposing the frame here would leave that pointer dangling.
        frames.push_back(frame);
        const auto f = fx.host.Frame(frame);
        const uint32_t r = ConvertDecodedFrame(s.data(), s.rowBytes, kPixelFormatBgrx16, f->pixels, f->rowBytes, format,
                                               s.width, s.height, ei, iso, p.GetLevels());
        // A caller that passes result judges the code itself; for all others anything but 0 is a
        // test failure.
        if (result != nullptr) *result = r;
        else EXPECT_EQ(r, 0u);
        return *f;
    }
    // Reads one float of a 16-byte pixel. Channel 0 is blue, 1 green, 2 red and 3 the fourth
    // channel.
    static float F(const hostsim::HostFrame& f, uint32_t x, uint32_t y, uint32_t c) {
        return Get<float>(f.pixels, uint32_t(y * f.rowBytes + x * 16 + c * 4));
    }
    // The same lookup for 4-byte pixels, with the same channel order.
    static uint8_t B(const hostsim::HostFrame& f, uint32_t x, uint32_t y, uint32_t c) {
        return f.pixels[size_t(y) * f.rowBytes + x * 4 + c];
    }
    void TearDown() override {
        // The handles have to go first, since the count below covers all live frames. Whatever
        // remains after this loop was created inside a conversion and not given back, including on
        // its failure paths.
        for (auto f : frames) HostSuites::DisposeMPix(f);
        EXPECT_EQ(fx.LiveFrames(), 0u) << "the intermediate frame is disposed";
    }

    HostFixture fx;
    std::vector<hostapi::FrameHandle> frames;
};

// Every row conversion the processor offers is checked; the others answer false.
constexpr RowVectors kRowVectors[] = {RowVectors::portable, RowVectors::avx2, RowVectors::avx512};

// Clamps before scaling, and adds 0.5 so that the truncating cast rounds to nearest. 1.0 gives
// 255.5 and so 255, and -0.22 gives 0.
uint8_t ToByte(float v) { return uint8_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); }

TEST_F(Conversion, SLog2WithoutMatrixGivesTheTableEntriesInBlueFirstOrder) {
    // With the default levels a code normalises to (code - 512) / 4960, so 512 is 0, 2992 is 0.5
    // and 5472 is 1.
    F65DecodeParameters p;
    ASSERT_TRUE(p.SelectColorSpace(1));
    Source s(3, 2);
    s.Set(0, 0, 512, 5472, 0, 5472);
    s.Set(1, 0, 5472, 0, 512, 512);
    s.Set(2, 0, 0, 512, 5472, 0);
    s.Set(0, 1, 65535, 65535, 65535, 65535);
    s.Set(1, 1, 2992, 2992, 2992, 2992);
    // The fourth sample is (10432 - 512) / 4960 = 2. It has to arrive as 2.0, which shows that
    // this channel is neither clamped nor looked up in the tone table.
    s.Set(2, 1, 512, 512, 512, 10432);
    const hostsim::HostFrame f = Convert(s, kPixelFormatBgrx32f, p);
    // Blue first; the fourth channel keeps its normalised value.
    const float kBlack = 0.0881652f, kWhite = 0.5683947f, kZero = -0.2243349f;
    // Indexed by row, pixel and channel. The first source pixel has red 512, green 5472 and blue
    // 0, so it reads here as kZero, kWhite, kBlack.
    const float expect[2][3][4] = {
        {{kZero, kWhite, kBlack, 1.0f}, {kBlack, kZero, kWhite, 0.0f}, {kWhite, kBlack, kZero, -512.0f / 4960}},
        {{0.9744127f, 0.9744127f, 0.9744127f, 65023.0f / 4960}, {0, 0, 0, 0.5f}, {kBlack, kBlack, kBlack, 2.0f}}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            for (uint32_t c = 0; c < 4; ++c) {
                float e = expect[y][x][c];
                // With equal ei and iso and the default levels the table index comes back to the
                // raw code, so the mid-grey pixel must show entry 2992. The zeros in expect are
                // only placeholders for it.
                if (y == 1 && x == 1 && c < 3) e = float(ToneTable(1)[2992]);  // normalised 0.5
                EXPECT_NEAR(F(f, x, y, c), e, 2e-5) << x << "," << y << " ch " << c;
            }

    // The same through the host converter into 8 bits.
    const hostsim::HostFrame b = Convert(s, kPixelFormatBgrx8, p);
    EXPECT_EQ(B(b, 0, 0, 0), 0);    // negative clamps to 0
    EXPECT_EQ(B(b, 0, 0, 1), 145);  // 0.5683947 x 255 + 0.5
    EXPECT_EQ(B(b, 0, 0, 2), 22);   // 0.0881652 x 255 + 0.5
    EXPECT_EQ(B(b, 0, 0, 3), 255);
    EXPECT_EQ(B(b, 0, 1, 0), 248);  // 0.9744127
    EXPECT_EQ(B(b, 2, 1, 3), 255);
    // Ties the two formats together: each byte must be the rounded float of the same position.
    // Out-of-range fourth channels are covered as well, such as 65023 / 4960, which becomes 255.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(B(b, x, y, c), ToByte(F(f, x, y, c)));
}

TEST_F(Conversion, Rec709AppliesTheCameraMatrixBeforeTheTable) {
    F65DecodeParameters p;  // colour space 0, tungsten matrix
    Source s(2, 1);
    s.Set(0, 0, 512, 512, 512, 512);
    s.Set(1, 0, 5472, 512, 512, 5472);  // pure red at reference white
    const hostsim::HostFrame f = Convert(s, kPixelFormatBgrx32f, p);
    // Black normalises to exactly 0, the matrix keeps a zero vector at zero, and the table entry
    // for it is 0, so the comparison can be exact.
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(F(f, 0, 0, c), 0.0f);
    // Red (1, 0, 0) becomes the matrix's first column.
    auto rec709 = [](double normalised) {
        // Repeats the table lookup's truncation to a whole code before the curve is applied. Blue
        // at 0.0234 gives 628.1, so code 628 and a linear value of 116 / 4960. Without the floor
        // the expected value would be that of a point between two entries.
        const double code = std::floor(normalised * 4960 + 512);
        const double l = (code - 512) / 4960;
        if (l < 0) return 0.0;
        // Linear below 0.018 and a power curve above it, capped at 1 because codes above white are
        // valid indices too.
        return std::min(1.0, l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099);
    };
    EXPECT_EQ(F(f, 1, 0, 2), 1.0f);                                                   // red 2.39: above white
    EXPECT_EQ(F(f, 1, 0, 1), 0.0f);                                                   // green -0.107: below the table
    EXPECT_NEAR(F(f, 1, 0, 0), rec709(TungstenCameraMatrix[6]), 2e-4);                // blue 0.0234
    // The source has blue at black, so a value this far above 0 can come only from the matrix.
    EXPECT_GT(F(f, 1, 0, 0), 0.1f);
    // The matrix works on three channels; the fourth keeps its normalised 1.0.
    EXPECT_EQ(F(f, 1, 0, 3), 1.0f);
    const hostsim::HostFrame b = Convert(s, kPixelFormatBgrx8, p);
    EXPECT_EQ(B(b, 1, 0, 2), 255);
    EXPECT_EQ(B(b, 1, 0, 1), 0);
    EXPECT_EQ(B(b, 1, 0, 0), ToByte(F(f, 1, 0, 0)));
}

TEST_F(Conversion, GainScalesBeforeMatrixAndTable) {
    F65DecodeParameters p;
    ASSERT_TRUE(p.SelectColorSpace(1));
    Source s(1, 1);
    s.Set(0, 0, 2992, 2992, 512, 2992);  // normalised 0.5
    // The gain is ei / iso = 1600 / 800 = 2, so 0.5 becomes 1.0 in red and green, while blue at
    // black stays 0 whatever the gain.
    const hostsim::HostFrame f = Convert(s, kPixelFormatBgrx32f, p, 1600, 800);
    EXPECT_NEAR(F(f, 0, 0, 2), 0.5683947f, 2e-5);  // doubled to reference white
    EXPECT_NEAR(F(f, 0, 0, 0), 0.0881652f, 1e-6);
    // The gain reaches the fourth channel as well: 2992 normalises to 0.5 and is doubled to 1.0.
    EXPECT_EQ(F(f, 0, 0, 3), 1.0f);
}

TEST_F(Conversion, ToneIndexStaysInRangeForAnyLevels) {
    F65DecodeParameters p;
    p.SetRawWhiteCode(512);  // white equals black: the scale is infinite, black gives NaN
    Source s(4, 1);
    // Around the shared level of 512 the codes give every special case: 0 and 511 go to minus
    // infinity, 513 to plus infinity, and 512 is zero times infinity, which is NaN. The matrix
    // then mixes infinities of both signs into further NaNs.
    s.Set(0, 0, 0, 511, 512, 513);
    s.Set(1, 0, 65535, 65535, 65535, 65535);
    s.Set(2, 0, 512, 512, 512, 512);
    s.Set(3, 0, 0, 0, 0, 0);
    const hostsim::HostFrame f = Convert(s, kPixelFormatBgrx32f, p, 65535, 1);
    // Only the three looked-up channels are tested. The fourth skips the table and may well hold a
    // NaN.
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t c = 0; c < 3; ++c) EXPECT_FALSE(std::isnan(F(f, x, 0, c))) << x << " " << c;
    // NaN has to land on a bound, because converting NaN to an integer index is undefined in C++.
    // An ordinary comparison with NaN is false, so the way the clamp is written decides which
    // bound it is.
    EXPECT_EQ(ClampToRange(std::nanf(""), 65535.0f), 65535.0f);
    EXPECT_EQ(ClampToRange(-3.0f, 65535.0f), 0.0f);
    EXPECT_EQ(ClampToRange(70000.0f, 65535.0f), 65535.0f);
}

TEST_F(Conversion, HeightZeroStillAsksTheConverterAndFailuresAnswerTwo) {
    F65DecodeParameters p;
    Source empty(4, 0);
    // Starts at a value that is neither the success code 0 nor the failure code 2.
    uint32_t r = 9;
    Convert(empty, kPixelFormatBgrx8, p, 800, 800, &r);
    EXPECT_EQ(r, 0u);
    Source s(4, 2);

    hostsim::Host& host = fx.host;
    hostapi::FrameHandle dst = 0;
    const hostapi::HostRect bounds{0, 0, 4, 2};
    // The destination is created before any failure is armed, so the failures below hit only the
    // calls made inside ConvertDecodedFrame.
    ASSERT_EQ(HostSuites::CreateMPix(&dst, 2, kPixelFormatBgrx8, &bounds), 0u);
    frames.push_back(dst);
    const auto f = host.Frame(dst);
    // Fails the first pixel query and then the first row size query. The destination's pointer and
    // row size are passed in directly, so it is the intermediate frame whose query fails, after it
    // has been created.
    for (uint32_t slot : {hostapi::kMPixPixels, hostapi::kMPixRowBytes}) {
        fx.FailNth(hostapi::kMPixSuite, slot, 1);
        EXPECT_EQ(ConvertDecodedFrame(s.data(), s.rowBytes, kPixelFormatBgrx16, f->pixels, f->rowBytes, kPixelFormatBgrx8,
                                      4, 2, 800, 800, p.GetLevels()),
                  2u);
        // An armed failure must not reach the next round or the disposal in TearDown.
        host.ClearFailures();
    }
    // Here no intermediate frame comes into being at all, and the answer is still 2.
    host.Fail(hostapi::kMPixCreatorSuite, hostapi::kMPixCreate, hostsim::FailWhen::always);
    EXPECT_EQ(ConvertDecodedFrame(s.data(), s.rowBytes, kPixelFormatBgrx16, f->pixels, f->rowBytes, kPixelFormatBgrx8, 4,
                                  2, 800, 800, p.GetLevels()),
              2u);
    host.ClearFailures();
    EXPECT_EQ(ConvertDecodedFrame(s.data(), s.rowBytes, kPixelFormatBgrx16, f->pixels, f->rowBytes, 0x12345678, 4, 2,
                                  800, 800, p.GetLevels()),
              2u)
        << "a format the host converter does not know";
}

TEST_F(Conversion, FusedRowsEqualTheSeparatePassesBitForBit) {
    // A fixed seed repeats the same samples on every run, so a failing row number can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> sample(0, 65535);
    for (uint32_t cs : {0u, 1u, 2u}) {
        F65DecodeParameters p;
        ASSERT_TRUE(p.SelectColorSpace(cs));
        // Moves the levels with the colour space, giving 400 / 6000, 437 / 5909 and 474 / 5818, so
        // that scale and offset are not the round default values.
        p.SetRawBlackCode(400 + cs * 37);
        p.SetRawWhiteCode(6000 - cs * 91);
        p.SelectColorMatrix(6500, 0);
        // The gain arguments must equal those given to Convert below, otherwise the frame
        // comparison at the end of the loop would compare two different conversions.
        const ConversionLevels l = ConversionLevels::From(p.GetLevels(), 1250, 800);
        // A small frame converts in its own rows; a larger one through bands reused per thread.
        const uint32_t width = cs == 1 ? 1024 : 257, height = cs == 1 ? 600 : 33;
        Source s(width, height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                s.Set(x, y, uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)));
        const hostsim::HostFrame f = Convert(s, kPixelFormatBgrx32f, p, 1250, 800);
        std::vector<float> passes(width * 4), fused(width * 4), portable(width * 4);
        for (uint32_t y = 0; y < height; ++y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(s.bytes.data() + size_t(y) * s.rowBytes);
            // The separate passes are the reference, and their order matters. The matrix needs
            // normalised values in red-first order, the table needs the matrix's output, and the
            // swap to blue first comes last. ConvertLevels counts samples, hence width * 4, while
            // the later passes count pixels.
            ConvertLevels(row, passes.data(), width * 4, l);
            if (l.applyMatrix) ApplyCameraMatrix(passes.data(), width, l);
            ApplyToneTable(passes.data(), width, l);
            SwapRedBlue(passes.data(), width);
            ConvertRowFused(row, fused.data(), width, l);
            // Compares bytes rather than floats, so 0.0 and -0.0 count as different and equal NaN
            // patterns count as the same.
            ASSERT_EQ(std::memcmp(passes.data(), fused.data(), width * 16), 0) << "row " << y;
            for (const RowVectors vectors : kRowVectors) {
                // A refused vector set leaves the buffer with older contents, so the comparison
                // must be skipped.
                if (!ConvertRowFusedWith(vectors, row, portable.data(), width, l)) continue;
                ASSERT_EQ(std::memcmp(passes.data(), portable.data(), width * 16), 0)
                    << "row " << y << " vectors " << int(vectors);
            }
            // Links the row functions to the whole path: the host frame must hold the same bits,
            // whichever rows and threads produced them. The padding behind width * 16 bytes is
            // left out.
            ASSERT_EQ(std::memcmp(passes.data(), f.pixels + size_t(y) * f.rowBytes, width * 16), 0) << "frame row " << y;
        }
    }
}

// A large frame's intermediate host frame holds a band of rows per thread, not the whole
// frame, and the pixels are those of a conversion through a full-size intermediate frame.
TEST_F(Conversion, ALargeFrameConvertsThroughABandHighIntermediateToTheSamePixels) {
    F65DecodeParameters p;
    ASSERT_TRUE(p.SelectColorSpace(0));
    p.SelectColorMatrix(4300, 0);
    const uint32_t width = 2048, height = 1080;
    std::mt19937 rng(5);
    std::uniform_int_distribution<uint32_t> sample(0, 65535);
    Source s(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            s.Set(x, y, uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)));
    const uint32_t rows = IntermediateRows(width, height);
    // With a single conversion thread a small band is not promised, so the bound of 270 rows is
    // checked only when there are more.
    if (ConversionThreads() > 1) {
        EXPECT_LT(rows, height / 4);
    }
    EXPECT_EQ(IntermediateRows(64, 16), 16u) << "a small frame uses its own rows";
    // Uses 800 / 800 because Convert falls back to these values when no gain is given.
    const ConversionLevels l = ConversionLevels::From(p.GetLevels(), 800, 800);
    // The 8-bit format has to come first. A float destination is a full-height frame of the same
    // format as the intermediate one, and once created it would be the largest frame in the
    // counters.
    for (const uint32_t format : {kPixelFormatBgrx8, kPixelFormatBgrx32f}) {
        const uint64_t before = fx.host.GetCounters().FramesCreated(kPixelFormatBgrx32f);
        const hostsim::HostFrame f = Convert(s, format, p);
        const hostsim::Counters c = fx.host.GetCounters();
        // One new float frame is the intermediate one; a float destination adds a second.
        EXPECT_EQ(c.FramesCreated(kPixelFormatBgrx32f), before + 1 + (format == kPixelFormatBgrx32f ? 1 : 0));
        if (format == kPixelFormatBgrx8) {
            // A row is 2048 * 16 = 32768 bytes plus the 40 bytes of padding from SetUp.
            EXPECT_EQ(c.frames.at(kPixelFormatBgrx32f).largestBytes, uint64_t(rows) * (width * 16 + 40))
                << "the intermediate frame is " << rows << " rows high";
        }
        const uint32_t bytesPerPixel = format == kPixelFormatBgrx8 ? 4 : 16;
        std::vector<float> full(size_t(width) * 4 * height);
        std::vector<uint8_t> reference(size_t(f.rowBytes) * height);
        // The reference runs ConvertRows with a packed intermediate buffer of all 1080 rows. It
        // writes with the frame's own row size, so both sides can be addressed with the same
        // offsets.
        ASSERT_EQ(ConvertRows(s.data(), s.rowBytes, full.data(), int32_t(width * 16), reference.data(), f.rowBytes,
                              format, width, height, l), 0);
        for (uint32_t y = 0; y < height; ++y)
            ASSERT_EQ(std::memcmp(f.pixels + size_t(y) * f.rowBytes, reference.data() + size_t(y) * f.rowBytes,
                                  size_t(width) * bytesPerPixel), 0) << "format " << format << " row " << y;
    }
}

// A process that may start no more threads (a user's process limit) still converts the
// frame, on the calling thread, to the same pixels. The child drops root first: root is
// exempt from the limit.
TEST_F(Conversion, AThreadLimitGivesTheSamePixelsOnTheCallingThread) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's runtime itself needs threads in the child";
#else
    F65DecodeParameters p;
    ASSERT_TRUE(p.SelectColorSpace(0));
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> sample(0, 65535);
    const uint32_t width = 1024, height = 512;  // large enough for many helper threads
    Source s(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            s.Set(x, y, uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)), uint16_t(sample(rng)));
    // The parent converts first, without the limit, to get the pixels the child has to match.
    const hostsim::HostFrame expected = Convert(s, kPixelFormatBgrx8, p);
    const size_t bytes = size_t(expected.rowBytes) * height;
    // The mapping must be shared: after fork, writes to ordinary memory stay in the child, and the
    // parent would see only zeros.
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    // Empties the stdio buffers, so the child does not inherit pending output that could be
    // written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because without root the process may no longer
        // change its group. Each failing step has its own exit code from 10 to 14, which the
        // parent's check of the status prints.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        // The limit counts the threads of the user, and the child's own thread already uses up the
        // 1, so starting another one fails.
        const rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(11);
        hostapi::FrameHandle frame = 0;
        const hostapi::HostRect bounds{0, 0, int32_t(width), int32_t(height)};
        if (HostSuites::CreateMPix(&frame, 2, kPixelFormatBgrx8, &bounds) != 0) _exit(12);
        const auto f = fx.host.Frame(frame);
        // The shared mapping was sized from the expected frame's row size, so a different one
        // would make the copy and the row comparison wrong.
        if (!f || f->rowBytes != expected.rowBytes) _exit(13);
        const uint32_t r = ConvertDecodedFrame(s.data(), s.rowBytes, kPixelFormatBgrx16, f->pixels, f->rowBytes,
                                               kPixelFormatBgrx8, width, height, 800, 800, p.GetLevels());
        if (r != 0) _exit(14);
        std::memcpy(shared, f->pixels, bytes);
        // Leaves without running exit handlers or the fixture's TearDown, which belong to the
        // parent's test run.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit, so a death by signal is reported
    // first.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (uint32_t y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(shared) + size_t(y) * expected.rowBytes,
                              expected.pixels + size_t(y) * expected.rowBytes, width * 4), 0) << "row " << y;
    munmap(shared, bytes);
#endif
}

// The tone factor's bits and the index at white and at black, pinned for a few levels
// (gain 1): the factor is 65535 / (upper - lower) with the difference taken in f32 and
// the quotient in f64; a difference taken in f64 (256/4000, 1/311, 1/323) or an index
// rounded instead of truncated (256/4000, 1000/9000) gives other values. Every row path
// looks up the same entries: with an identity table the output is the index.
TEST(ConversionRows, ToneFactorAndTheIndicesAtWhiteAndBlackAreExact) {
    struct Case {
        uint32_t black, white, factorBits, whiteIndex, blackIndex;
    };
    // The factor comes out at about white minus black. 0x459B0000 is exactly 5472 - 512 = 4960,
    // but 0x4569FFFF is one float step below 4000 - 256 = 3744, so white ends just under 4000 and
    // truncates to 3999.
    const Case cases[] = {
        {512, 5472, 0x459B0000u, 5472u, 512u},    {256, 4000, 0x4569FFFFu, 3999u, 256u},
        {1, 311, 0x439B0001u, 311u, 1u},          {1, 323, 0x43A0FFFFu, 323u, 0u},
        {1000, 9000, 0x45F9FFFFu, 8999u, 999u},   {4096, 60000, 0x475A6000u, 59999u, 4096u},
    };
    // One entry for each possible index from 0 to 65535. A float holds all these integers exactly,
    // so equality checks are sound.
    std::vector<float> identity(65536);
    for (uint32_t i = 0; i < identity.size(); ++i) identity[i] = float(i);
    for (const Case& c : cases) {
        F65DecodeParameters p;
        // Colour space 1 applies no matrix, so an index depends on the levels alone.
        ASSERT_TRUE(p.SelectColorSpace(1));
        p.SetRawBlackCode(c.black);
        p.SetRawWhiteCode(c.white);
        ConversionLevels l = ConversionLevels::From(p.GetLevels(), 800, 800);
        EXPECT_EQ(std::bit_cast<uint32_t>(l.toneFactor), c.factorBits) << c.black << "/" << c.white;
        // Only the table is exchanged; the factor stays as From computed it. The levels hold a
        // plain pointer, so identity has to outlive them.
        l.toneTable = identity.data();
        // 40 pixels: past one vector chunk, so the wide paths do their own lookups.
        constexpr uint32_t kPixels = 40;
        std::vector<uint16_t> row(kPixels * 4);
        // White and black alternate by pixel, so one vector holds both and a lookup in the wrong
        // lane shows up.
        for (uint32_t x = 0; x < kPixels; ++x)
            for (uint32_t k = 0; k < 3; ++k) row[x * 4 + k] = uint16_t(x % 2 == 0 ? c.white : c.black);
        std::vector<float> passes(kPixels * 4), out(kPixels * 4);
        ConvertLevels(row.data(), passes.data(), kPixels * 4, l);
        ApplyToneTable(passes.data(), kPixels, l);
        for (uint32_t x = 0; x < kPixels; ++x)
            EXPECT_EQ(passes[x * 4], float(x % 2 == 0 ? c.whiteIndex : c.blackIndex)) << c.black << "/" << c.white;
        // The indices were checked in red-first order; the swap brings the passes into the order
        // the fused rows write.
        SwapRedBlue(passes.data(), kPixels);
        for (const RowVectors vectors : kRowVectors) {
            if (!ConvertRowFusedWith(vectors, row.data(), out.data(), kPixels, l)) continue;
            EXPECT_EQ(std::memcmp(out.data(), passes.data(), out.size() * 4), 0) << int(vectors) << " " << c.black;
        }
    }
}

// The two camera matrices, every one of their 18 entries to the bit.
TEST(ConversionRows, CameraMatricesHaveTheirBitPatterns) {
    // Stored row by row, with red's weights first. In both matrices the three entries of a row add
    // up to about 1, for example 2.39195 - 1.39975 + 0.00780, so a neutral grey stays neutral.
    const uint32_t tungsten[9] = {0x401915B5, 0xBFB32B19, 0x3BFFB064, 0xBDDA8D1A, 0x3FADF339,
                                  0xBE81299D, 0x3CBFE1F8, 0xBE807435, 0x3F9D1D85};
    const uint32_t daylight[9] = {0x40058023, 0xBF820298, 0xBD8FDAE9, 0xBDDB765C, 0x3FA91144,
                                  0xBE5ACEF3, 0x3CE8A729, 0xBE8B3284, 0x3F9F2A04};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(TungstenCameraMatrix[i]), tungsten[i]) << "tungsten " << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(DaylightCameraMatrix[i]), daylight[i]) << "daylight " << i;
    }
    // And the conversion applies the one the record holds.
    F65DecodeParameters p;
    ASSERT_TRUE(p.SelectColorSpace(0));
    // A fresh record holds the tungsten matrix, so the daylight bits can appear in the levels only
    // through this call.
    p.SelectColorMatrix(6500, 0);
    const ConversionLevels l = ConversionLevels::From(p.GetLevels(), 800, 800);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(l.matrix[i]), daylight[i]) << i;
}

// Infinite scale and NaN samples, short rows and rows around the vector chunk: both row
// conversions give the passes' bits (the fourth channel's NaN included).
TEST(ConversionRows, DegenerateLevelsAndShortRowsEqualThePasses) {
    F65DecodeParameters p;
    p.SetRawWhiteCode(512);
    const uint16_t codes[] = {0, 511, 512, 513, 4000, 65535};
    for (const float ei : {65535.0f, 800.0f}) {
        const ConversionLevels l = ConversionLevels::From(p.GetLevels(), ei, 800);
        // Covers single pixels, widths just below and above small powers of two, and rows that end
        // one or two pixels past 32.
        for (const uint32_t width : {1u, 2u, 3u, 4u, 5u, 7u, 31u, 32u, 33u, 34u, 70u}) {
            std::vector<uint16_t> src(width * 4);
            // Since 5 and 6 share no factor, any six samples in a row include all six codes, and
            // the width shifts the starting point. Width 1 gives 511, 0, 65535, 4000.
            for (uint32_t i = 0; i < src.size(); ++i) src[i] = codes[(i * 5 + width) % 6];
            std::vector<float> passes(width * 4), fused(width * 4, 7.0f), portable(width * 4, 7.0f);
            ConvertLevels(src.data(), passes.data(), width * 4, l);
            if (l.applyMatrix) ApplyCameraMatrix(passes.data(), width, l);
            ApplyToneTable(passes.data(), width, l);
            SwapRedBlue(passes.data(), width);
            ConvertRowFused(src.data(), fused.data(), width, l);
            EXPECT_EQ(std::memcmp(passes.data(), fused.data(), width * 16), 0) << "width " << width << " ei " << ei;
            for (const RowVectors vectors : kRowVectors) {
                // Refilled for each vector set, so pixels that one path leaves unwritten cannot
                // pass on the previous path's output.
                std::fill(portable.begin(), portable.end(), 7.0f);
                if (!ConvertRowFusedWith(vectors, src.data(), portable.data(), width, l)) continue;
                EXPECT_EQ(std::memcmp(passes.data(), portable.data(), width * 16), 0)
                    << "width " << width << " ei " << ei << " vectors " << int(vectors);
            }
        }
    }
}

// Float rows reach the destination without the converter's copy; arguments it would
// refuse are still refused, with the destination untouched.
TEST(ConversionRows, FloatDestinationRefusesWhatTheConverterRefuses) {
    F65DecodeParameters p;
    const ConversionLevels l = ConversionLevels::From(p.GetLevels(), 800, 800);
    const uint32_t width = 70, height = 3;
    std::vector<uint16_t> src(size_t(width) * height * 4, 3000);
    std::vector<float> mid(size_t(width) * height * 4);
    std::vector<uint8_t> dst(size_t(width) * height * 16 + 64, 0xA5);
    const int32_t rowBytes = int32_t(width * 16);
    // A row needs 70 * 16 = 1120 bytes. 1116 for the destination is too short, and so is 1104 for
    // the intermediate buffer in the next call, even though float rows do not pass through that
    // buffer.
    EXPECT_EQ(ConvertRows(src.data(), int32_t(width * 8), mid.data(), rowBytes, dst.data(), rowBytes - 4,
                          kPixelFormatBgrx32f, width, height, l),
              2);
    EXPECT_EQ(ConvertRows(src.data(), int32_t(width * 8), mid.data(), rowBytes - 16, dst.data(), rowBytes,
                          kPixelFormatBgrx32f, width, height, l),
              2);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0xA5; }));
    // Unaligned rows with an odd row size: every byte is the fused row's, nothing past it written.
    const int32_t dstRowBytes = rowBytes + 20;
    // The rows start 4 bytes in and lie 1140 bytes apart, which leaves 20 bytes between them. The
    // fill value of 0xA5 marks each byte that must stay unwritten.
    std::vector<uint8_t> out(size_t(dstRowBytes) * height + 8, 0xA5);
    ASSERT_EQ(ConvertRows(src.data(), int32_t(width * 8), mid.data(), rowBytes, out.data() + 4, dstRowBytes,
                          kPixelFormatBgrx32f, width, height, l),
              0);
    // One converted row serves for all three, because every source sample is 3000.
    std::vector<float> row(width * 4);
    ConvertRowFused(src.data(), row.data(), width, l);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* r = out.data() + 4 + size_t(y) * dstRowBytes;
        EXPECT_EQ(std::memcmp(r, row.data(), width * 16), 0) << "row " << y;
        EXPECT_TRUE(std::all_of(r + width * 16, r + dstRowBytes, [](uint8_t b) { return b == 0xA5; })) << "row " << y;
    }
    EXPECT_EQ(out[0], 0xA5);
}

TEST(ConversionFormats, HostPixelFormatsMapToTheConvertersFormats) {
    EXPECT_EQ(ConvertToHostPixelFormat(kPixelFormatBgrx8), 10);
    EXPECT_EQ(ConvertToHostPixelFormat(kPixelFormatBgrx16), 11);
    EXPECT_EQ(ConvertToHostPixelFormat(kPixelFormatBgrx32f), 12);
    // A format without a counterpart answers 0, which is none of the three valid results.
    EXPECT_EQ(ConvertToHostPixelFormat(0), 0);
}

}  // namespace
