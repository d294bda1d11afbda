// The development library stand-in: settings checks, frame sizes, payload checks,
// demosaic and binning rules, and the test variant's counters, failures and latch.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MosaicBuilder.h"
#include "sonyrawdev/SonyRawDev.h"
#include "sonyrawdev/SonyRawDevTesting.h"

namespace t = sonyrawdev::testing;

namespace {

template <class T>
T Get(const void* rec, uint32_t offset) {
    // Copied rather than dereferenced, since records are plain byte arrays and the offset need not
    // suit T's alignment.
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(rec) + offset, sizeof v);
    return v;
}

template <class T>
void Put(void* rec, uint32_t offset, T v) {
    std::memcpy(static_cast<uint8_t*>(rec) + offset, &v, sizeof v);
}

using Settings = std::array<uint8_t, 464>;

// Builds settings that pass the library's checks: 28, 32 and 40 hold the constants 2, 1 and 4, and
// the other checked constants are the zeros of the empty array. The white value is expected back
// as the fourth channel of the output pixels.
Settings MakeSettings(uint32_t cameraCode, uint32_t mode, uint32_t white = 5472) {
    Settings s{};
    Put<uint32_t>(s.data(), 4, cameraCode);
    Put<uint32_t>(s.data(), 8, mode);
    Put<uint32_t>(s.data(), 28, 2);
    Put<uint32_t>(s.data(), 32, 1);
    Put<uint32_t>(s.data(), 40, 4);
    Put<uint32_t>(s.data(), 84, white);
    return s;
}

// An output buffer with the record that describes it to process: the pixel address at offset 0 and
// the size in bytes at 24. A pixel is four 16-bit channels, so 2048 x 1080 needs 17694720 bytes.
// The 0xEEEE fill makes pixels that were not written stand out.
struct Output {
    std::vector<uint16_t> pixels;
    uint8_t record[40] = {};
    // A copied record would still hold the address of the first object's pixels.
    Output(const Output&) = delete;
    Output(uint32_t w, uint32_t h) : pixels(size_t(w) * h * 4, 0xEEEE) {
        Put<uint64_t>(record, 0, reinterpret_cast<uint64_t>(pixels.data()));
        Put<uint32_t>(record, 24, w * h * 8);
    }
    uint16_t at(uint32_t w, uint32_t x, uint32_t y, uint32_t c) const { return pixels[(size_t(y) * w + x) * 4 + c]; }
};

// Gives each test a new device, not yet initialized. Failures, the hold, the delay and the
// counters are set without naming a device, so they outlive one and have to be reset here; the
// counters are reset before the device is created.
class SonyRawDevLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        t::ClearFailures();
        t::HoldProcess(false);
        t::SetProcessDelay(0);
        t::ResetCounters();
        dev = createSonyRawDev();
        ASSERT_NE(dev, nullptr);
    }
    void TearDown() override {
        destroySonyRawDev(dev);
        t::ClearFailures();
        // The variable belongs to the process, so a value left by one test would change the thread
        // count in the next.
        unsetenv("SONYRAWDEV_THREADS");
    }

    // Runs both steps on the fixture's device and stops at the first nonzero code, so a refused
    // initialize is not hidden by what process would answer. Tests call it repeatedly without
    // uninitialize in between, which relies on initialize replacing the earlier settings.
    int32_t Develop(const Settings& s, const std::vector<uint8_t>& payload, Output& out) {
        if (int32_t rc = dev->ops->initialize(dev, s.data())) return rc;
        return dev->ops->process(dev, payload.data(), uint32_t(payload.size()), out.record);
    }

    std::string ErrorText() {
        char text[256];
        dev->ops->getErrorText(dev, text, sizeof text);
        return text;
    }

    SonyRawDev* dev = nullptr;
};

// A scene with different values in every channel and across positions.
uint16_t Scene(uint32_t x, uint32_t y, uint32_t c) { return uint16_t(512 + ((x * 7 + y * 13 + c * 1000) % 4000)); }

TEST_F(SonyRawDevLibrary, AnswersEachModesSizeForTheSettingsOwnCameraCode) {
    struct Case {
        uint32_t code, mode, width, height;
    };
    // The size is the camera's full frame divided by 1, 2, 4, 8 or 16 according to the mode,
    // rounded down: code 49 with 0xA100 gives 2048 / 16 = 128 by 1080 / 16 = 67.
    const Case cases[] = {
        {0, 0x5100, 4096, 2160},  {1, 0x7100, 2048, 1080},  {16, 0x8100, 1024, 540}, {32, 0x9100, 512, 270},
        {48, 0xA100, 256, 135},   {17, 0x5100, 2048, 1080}, {33, 0x7100, 1024, 540}, {49, 0x8100, 512, 270},
        {17, 0x9100, 256, 135},   {49, 0xA100, 128, 67},
    };
    for (const Case& c : cases) {
        const Settings s = MakeSettings(c.code, c.mode);
        uint8_t a[56];
        // With a nonzero fill, the zeros expected at 24 and from 36 on prove that the library
        // wrote them.
        std::memset(a, 0xCD, sizeof a);
        ASSERT_EQ(dev->ops->getAttribute(dev, s.data(), a), 0) << c.code << " " << c.mode;
        const bool small = c.code == 17 || c.code == 33 || c.code == 49;
        EXPECT_EQ(Get<uint32_t>(a, 0), c.mode);
        EXPECT_EQ(Get<uint32_t>(a, 4), c.code);
        EXPECT_EQ(Get<uint32_t>(a, 8), small ? 2048u : 4096u);
        EXPECT_EQ(Get<uint32_t>(a, 12), small ? 1080u : 2160u);
        EXPECT_EQ(Get<uint32_t>(a, 16), c.width);
        EXPECT_EQ(Get<uint32_t>(a, 20), c.width * 8);
        EXPECT_EQ(Get<uint32_t>(a, 24), 0u);
        EXPECT_EQ(Get<uint32_t>(a, 28), c.height);
        EXPECT_EQ(Get<uint32_t>(a, 32), c.width * c.height * 8);
        for (uint32_t i = 36; i < 56; ++i) EXPECT_EQ(a[i], 0) << "attribute byte " << i;
    }
}

TEST_F(SonyRawDevLibrary, RefusesUnknownCodesModesAndWrongConstants) {
    uint8_t a[56];
    Settings s = MakeSettings(2, 0x5100);
    EXPECT_EQ(dev->ops->getAttribute(dev, s.data(), a), SONYRAWDEV_UNKNOWN_CAMERA);
    s = MakeSettings(0, 0x6100);
    EXPECT_EQ(dev->ops->getAttribute(dev, s.data(), a), SONYRAWDEV_UNKNOWN_MODE);
    // initialize must apply the same check as getAttribute, and a refusal must leave the device
    // uninitialized.
    EXPECT_EQ(dev->ops->initialize(dev, s.data()), SONYRAWDEV_UNKNOWN_MODE);
    EXPECT_EQ(dev->ops->isInitialized(dev), 0);

    struct Bad {
        uint32_t offset;
        uint8_t value;
        const char* text;
    };
    const Bad bad[] = {{0, 1, "settings constant at offset 0 is 1, expected 0"},
                       {25, 7, "settings constant at offset 25 is 7, expected 0"},
                       {28, 3, "settings constant at offset 28 is 3, expected 2"},
                       {32, 0, "settings constant at offset 32 is 0, expected 1"},
                       {36, 9, "settings constant at offset 36 is 9, expected 0"},
                       {40, 5, "settings constant at offset 40 is 5, expected 4"},
                       {46, 1, "settings constant at offset 46 is 1, expected 0"}};
    for (const Bad& b : bad) {
        s = MakeSettings(0, 0x5100);
        // Changes a single byte, so the rest of the settings stay valid and the text can name one
        // offset. At 28 the low byte goes from 2 to 3 with zeros above it, so the field reads 3.
        s[b.offset] = b.value;
        EXPECT_EQ(dev->ops->getAttribute(dev, s.data(), a), SONYRAWDEV_BAD_ARGUMENT);
        EXPECT_EQ(ErrorText(), b.text);
    }
    // The GPU flag, context and device are recorded and ignored.
    s = MakeSettings(0, 0x5100);
    s[44] = 1;
    Put<uint64_t>(s.data(), 48, 0x1234);
    Put<uint64_t>(s.data(), 56, 0x5678);
    EXPECT_EQ(dev->ops->getAttribute(dev, s.data(), a), 0);
    EXPECT_EQ(dev->ops->getAttribute(dev, nullptr, a), SONYRAWDEV_BAD_ARGUMENT);
}

TEST_F(SonyRawDevLibrary, ErrorTextIsCutToTheBuffer) {
    Settings s = MakeSettings(0, 0x5100);
    s[28] = 3;
    uint8_t a[56];
    dev->ops->getAttribute(dev, s.data(), a);
    // Room for seven characters of "settings constant..." and the terminator. Cutting the text is
    // not an error, so the call still returns 0.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(dev->ops->getErrorText(dev, small, sizeof small), 0);
    EXPECT_STREQ(small, "setting");
}

TEST_F(SonyRawDevLibrary, ProcessRefusesWhatItCannotDevelop) {
    // Twelve bits, packed, at the full size of camera code 17. The corruptions below start from
    // this payload and spoil one thing at a time.
    mosaic::Layout l{2048, 1080, 12, mosaic::RGGB, 1, 3};
    const std::vector<uint8_t> good = mosaic::Build(l, Scene);
    Output out(2048, 1080);
    // SetUp creates the device without initializing it, so even a good payload must be refused
    // here.
    EXPECT_EQ(dev->ops->process(dev, good.data(), uint32_t(good.size()), out.record), SONYRAWDEV_NOT_INITIALIZED);

    const Settings s = MakeSettings(17, 0x5100);
    ASSERT_EQ(dev->ops->initialize(dev, s.data()), 0);
    EXPECT_EQ(dev->ops->isInitialized(dev), 1);
    // One row short: the record states 17678336 bytes where the frame needs 17694720.
    Output tooSmall(2048, 1079);
    EXPECT_EQ(dev->ops->process(dev, good.data(), uint32_t(good.size()), tooSmall.record), SONYRAWDEV_BAD_ARGUMENT);
    EXPECT_EQ(dev->ops->process(dev, good.data(), uint32_t(good.size()), nullptr), SONYRAWDEV_BAD_ARGUMENT);

    struct Corrupt {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(std::vector<uint8_t>&);
    };
    // The checksum covers the bytes from 32 on, so the changes to header bytes leave it correct
    // and must be refused on their own account. The change at byte 100 is the one that leaves
    // header and size alone and spoils just the sum. Resizing to 20 leaves less than a whole
    // header.
    const Corrupt corrupt[] = {
        {"magic", [](std::vector<uint8_t>& p) { p[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& p) { p[4] = 2; }},
        {"header size", [](std::vector<uint8_t>& p) { p[6] = 30; }},
        {"bits", [](std::vector<uint8_t>& p) { p[16] = 10; }},
        {"16-bit packed", [](std::vector<uint8_t>& p) { p[16] = 16; }},
        {"pattern", [](std::vector<uint8_t>& p) { p[17] = 4; }},
        {"reserved", [](std::vector<uint8_t>& p) { p[19] = 1; }},
        {"count", [](std::vector<uint8_t>& p) { p[24] ^= 1; }},
        {"checksum", [](std::vector<uint8_t>& p) { p[100] ^= 0x10; }},
        {"short", [](std::vector<uint8_t>& p) { p.pop_back(); }},
        {"header only", [](std::vector<uint8_t>& p) { p.resize(20); }},
    };
    for (const Corrupt& c : corrupt) {
        std::vector<uint8_t> p = good;
        c.change(p);
        EXPECT_EQ(dev->ops->process(dev, p.data(), uint32_t(p.size()), out.record), SONYRAWDEV_BAD_PAYLOAD) << c.name;
    }
    // The same device must still develop the good payload after all those refusals.
    EXPECT_EQ(dev->ops->process(dev, good.data(), uint32_t(good.size()), out.record), 0);

    // A 4096-wide camera code with a 2048 x 1080 payload.
    const Settings big = MakeSettings(0, 0x7100);
    // Mode 0x7100 halves 4096 x 2160 to 2048 x 1080, so the output buffer has the right size and
    // the payload's own dimensions are the sole cause of the refusal.
    ASSERT_EQ(dev->ops->initialize(dev, big.data()), 0);
    EXPECT_EQ(dev->ops->process(dev, good.data(), uint32_t(good.size()), out.record), SONYRAWDEV_PAYLOAD_MISMATCH);
    EXPECT_EQ(dev->ops->uninitialize(dev), 0);
    EXPECT_EQ(dev->ops->isInitialized(dev), 0);
}

// The bilinear rules, computed here from the samples.
TEST_F(SonyRawDevLibrary, FullSizeIsABilinearDemosaicWithMirroredBorders) {
    for (uint8_t pattern : {mosaic::RGGB, mosaic::GRBG, mosaic::GBRG, mosaic::BGGR}) {
        const uint32_t w = 2048, h = 1080;
        mosaic::Layout l{w, h, 16, pattern, 0, 0};
        const std::vector<uint8_t> p = mosaic::Build(l, Scene);
        Output out(w, h);
        ASSERT_EQ(Develop(MakeSettings(49, 0x5100, 4321), p, out), 0);
        // Mirrors an index at the border without repeating the edge sample: -1 becomes 1, and 2048
        // with n = 2048 becomes 2046. This keeps the parity, so the mirrored site has the colour
        // the missing one would have had.
        auto m = [&](int64_t i, uint32_t n) { return uint32_t(i < 0 ? -i : i >= n ? 2 * n - 2 - i : i); };
        auto s = [&](int64_t x, int64_t y) { uint32_t X = m(x, w), Y = m(y, h); return Scene(X, Y, mosaic::ColourAt(pattern, X, Y)); };
        // The four corners, two sites beside a corner along each of two edges, all four parities
        // inside the frame, and one more inner point. Corners use the mirror in both directions at
        // once.
        const uint32_t points[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {w - 1, h - 1}, {w - 2, h - 1}, {w - 1, 0},
                                      {0, h - 1}, {100, 200}, {101, 200}, {100, 201}, {101, 201}, {777, 333}};
        for (const auto& pt : points) {
            const int64_t x = pt[0], y = pt[1];
            const uint32_t c = mosaic::ColourAt(pattern, uint32_t(x), uint32_t(y));
            uint32_t expect[3];
            expect[c] = s(x, y);
            // Adding 2 before dividing by 4 rounds a half up: a sum of 6 gives 2, not 1.
            const uint32_t orth = (s(x - 1, y) + s(x + 1, y) + s(x, y - 1) + s(x, y + 1) + 2) / 4;
            const uint32_t diag = (s(x - 1, y - 1) + s(x + 1, y - 1) + s(x - 1, y + 1) + s(x + 1, y + 1) + 2) / 4;
            // At a green site the left and right neighbours share one colour and those above and
            // below have the other. As red is 0 and blue is 2, 2 - rowColour names the other one.
            if (c == 1) {
                const uint32_t rowColour = mosaic::ColourAt(pattern, uint32_t(x + 1), uint32_t(y));
                expect[rowColour] = (s(x - 1, y) + s(x + 1, y) + 1) / 2;
                expect[2 - rowColour] = (s(x, y - 1) + s(x, y + 1) + 1) / 2;
            } else {
                // At a red or blue site the four direct neighbours are green and the four diagonal
                // ones have the opposite colour, 2 - c.
                expect[1] = orth;
                expect[2 - c] = diag;
            }
            for (uint32_t ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out.at(w, uint32_t(x), uint32_t(y), ch), expect[ch]) << int(pattern) << " at " << x << "," << y << " ch " << ch;
            EXPECT_EQ(out.at(w, uint32_t(x), uint32_t(y), 3), 4321);
        }
    }
}

// Every pixel of the frame, on samples over the whole 16-bit range where the sums of four
// need 18 bits and many means round a half up; each pattern puts green at either parity.
TEST_F(SonyRawDevLibrary, EveryPixelFollowsTheBilinearRulesOverTheFullCodeRange) {
    const uint32_t w = 2048, h = 1080;
    // A hash of the position, so the same site gives the same value on each call. The colour is
    // ignored, which lets one table of samples serve all four patterns.
    auto noise = [](uint32_t x, uint32_t y, uint32_t) {
        uint32_t v = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
        v ^= v >> 15;
        v *= 0x2C1B3C6Du;
        v ^= v >> 12;
        // A quarter at the extremes, so that pairs and fours of 65535 and of odd values meet.
        switch (v & 7) {
            case 0: return uint16_t(65535);
            case 1: return uint16_t(65535 - ((v >> 8) & 1));
            default: return uint16_t(v >> 16);
        }
    };
    // Holds the samples once, since the loops below read a site and up to eight neighbours for
    // each pixel and pattern.
    std::vector<uint16_t> site(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) site[size_t(y) * w + x] = noise(x, y, 0);
    auto m = [](int64_t i, uint32_t n) { return uint32_t(i < 0 ? -i : i >= n ? 2 * n - 2 - i : i); };
    auto s = [&](int64_t x, int64_t y) { return uint32_t(site[size_t(m(y, h)) * w + m(x, w)]); };
    for (uint8_t pattern : {mosaic::RGGB, mosaic::GRBG, mosaic::GBRG, mosaic::BGGR}) {
        // Each pattern writes its rows from a different offset in the buffer (0 to 3 pixels
        // past its start), so that rows start at every alignment a buffer of pixels can have.
        Output buffer(w + 4, h);
        const uint32_t shift = pattern;
        Output out(w, h);
        // Points the record into the larger buffer. The stated size stays that of out, and the
        // four extra columns leave room for a shift of up to 3 pixels, or 24 bytes.
        Put<uint64_t>(out.record, 0, reinterpret_cast<uint64_t>(buffer.pixels.data() + shift * 4));
        ASSERT_EQ(Develop(MakeSettings(49, 0x5100, 4321), mosaic::Build({w, h, 16, pattern, 0, 0}, noise), out), 0);
        // Brings the frame back to an unshifted start, so that at() finds its pixels with the
        // plain width.
        std::copy_n(buffer.pixels.begin() + shift * 4, out.pixels.size(), out.pixels.begin());
        uint32_t wrong = 0;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t c = mosaic::ColourAt(pattern, uint32_t(x), uint32_t(y));
                uint32_t expect[4];
                expect[c] = s(x, y);
                expect[3] = 4321;
                if (c == 1) {
                    // In the last column x + 1 lies outside the frame, but ColourAt uses the
                    // parity alone, so no mirroring is needed here.
                    const uint32_t rowColour = mosaic::ColourAt(pattern, uint32_t(x + 1), uint32_t(y));
                    expect[rowColour] = (s(x - 1, y) + s(x + 1, y) + 1) / 2;
                    expect[2 - rowColour] = (s(x, y - 1) + s(x, y + 1) + 1) / 2;
                } else {
                    expect[1] = (s(x - 1, y) + s(x + 1, y) + s(x, y - 1) + s(x, y + 1) + 2) / 4;
                    expect[2 - c] = (s(x - 1, y - 1) + s(x + 1, y - 1) + s(x - 1, y + 1) + s(x + 1, y + 1) + 2) / 4;
                }
                // The && raises the count on a mismatch and not otherwise. Five failures at most
                // are printed per pattern, while wrong goes on counting for the check after the
                // loop.
                for (uint32_t ch = 0; ch < 4; ++ch)
                    if (out.at(w, uint32_t(x), uint32_t(y), ch) != expect[ch] && ++wrong <= 5)
                        ADD_FAILURE() << "pattern " << int(pattern) << " at " << x << "," << y << " ch " << ch << ": "
                                      << out.at(w, uint32_t(x), uint32_t(y), ch) << ", expected " << expect[ch];
            }
        EXPECT_EQ(wrong, 0u) << "pattern " << int(pattern);
    }
}

TEST_F(SonyRawDevLibrary, UniformAreasComeOutExactlyAndTwelveBitPackingMatchesSixteen) {
    // One value per colour: a mean of equal samples is that sample, as in (4 * 1024 + 2) / 4 =
    // 1024, so borders and inner pixels alike must be exact.
    auto flat = [](uint32_t, uint32_t, uint32_t c) { return uint16_t(c == 0 ? 4096 : c == 1 ? 1024 : 2048); };
    Output a(2048, 1080), b(2048, 1080);
    ASSERT_EQ(Develop(MakeSettings(17, 0x5100), mosaic::Build({2048, 1080, 16, mosaic::GBRG, 0, 0}, flat), a), 0);
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        ASSERT_EQ(a.pixels[i], 4096);
        ASSERT_EQ(a.pixels[i + 1], 1024);
        ASSERT_EQ(a.pixels[i + 2], 2048);
        ASSERT_EQ(a.pixels[i + 3], 5472);
    }
    // Codes that are multiples of 16 survive 12 bits exactly, packed or not.
    auto coarse = [](uint32_t x, uint32_t y, uint32_t c) { return uint16_t(16 * (32 + (x * 3 + y * 5 + c * 77) % 300)); };
    Output c(2048, 1080);
    // The same scene three ways: 16-bit samples, 12-bit samples in 16-bit words, and 12-bit
    // samples packed. The largest code is 16 * 331 = 5296, which is stored as 331 in 12 bits and
    // must come back as 5296.
    ASSERT_EQ(Develop(MakeSettings(33, 0x5100), mosaic::Build({2048, 1080, 16, mosaic::RGGB, 0, 0}, coarse), a), 0);
    ASSERT_EQ(Develop(MakeSettings(33, 0x5100), mosaic::Build({2048, 1080, 12, mosaic::RGGB, 0, 0}, coarse), b), 0);
    ASSERT_EQ(Develop(MakeSettings(33, 0x5100), mosaic::Build({2048, 1080, 12, mosaic::RGGB, 1, 0}, coarse), c), 0);
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_TRUE(a.pixels == c.pixels);
}

// The checksum takes in every sample byte: a byte changed anywhere (any place in a word,
// any word of a vector's worth, either side of where the sum splits over threads, the
// last) is refused, and the same payload with its checksum made anew develops.
TEST_F(SonyRawDevLibrary, ChecksumCoversEverySampleByte) {
    const std::vector<uint8_t> good = mosaic::Build({2048, 1080, 12, mosaic::RGGB, 1, 0}, Scene);
    Output out(2048, 1080);
    // One initialize serves all the process calls below, refused ones included.
    ASSERT_EQ(dev->ops->initialize(dev, MakeSettings(17, 0x5100).data()), 0);
    std::vector<size_t> offsets;
    // The first 36 sample bytes are nine whole words, so each place within a word is tried several
    // times.
    for (size_t i = 0; i < 36; ++i) offsets.push_back(32 + i);
    // The first two are the last byte of word 65535 and the first byte of word 65536, counting
    // from 0.
    for (size_t i : {65536 * 4 - 1, 65536 * 4, 65536 * 12 + 17}) offsets.push_back(32 + i);
    offsets.push_back(good.size() - 1);
    for (const size_t at : offsets) {
        std::vector<uint8_t> p = good;
        // An exclusive or with a nonzero value is sure to change the byte, so the sum must change
        // too.
        p[at] ^= 0x41;
        EXPECT_EQ(dev->ops->process(dev, p.data(), uint32_t(p.size()), out.record), SONYRAWDEV_BAD_PAYLOAD) << at;
        // With a new sum the changed samples are accepted, which shows that the refusal came from
        // the checksum and not from the sample value.
        mosaic::FixChecksum(p);
        EXPECT_EQ(dev->ops->process(dev, p.data(), uint32_t(p.size()), out.record), 0) << at;
    }
}

// Every 12-bit sample, packed two in three bytes, comes out at its site as its code
// (sample x 16), whatever its bits and wherever it sits in the row.
TEST_F(SonyRawDevLibrary, PackedTwelveBitSamplesComeOutAtEverySite) {
    const uint32_t w = 2048, h = 1080;
    // Multiples of 16 from 0 to 65520, so the rounding in Build loses nothing: (16 * k + 8) / 16
    // is k again. The value depends on the position alone.
    auto code = [](uint32_t x, uint32_t y, uint32_t) {
        uint32_t v = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
        v ^= v >> 13;
        v *= 0x2C1B3C6Du;
        return uint16_t(16 * ((v >> 8) & 0xFFF));
    };
    Output out(w, h);
    ASSERT_EQ(Develop(MakeSettings(49, 0x5100), mosaic::Build({w, h, 12, mosaic::GRBG, 1, 0}, code), out), 0);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Compares the one channel that was sampled at this site; the others are interpolated
            // from neighbours and say nothing direct about unpacking.
            const uint16_t got = out.at(w, x, y, mosaic::ColourAt(mosaic::GRBG, x, y)), expected = code(x, y, 0);
            if (got != expected && ++wrong <= 5) ADD_FAILURE() << "at " << x << "," << y << ": " << got << ", expected " << expected;
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(SonyRawDevLibrary, ReducedSizesAreColourWiseBlockMeans) {
    const uint32_t w = 2048, h = 1080;
    const std::vector<uint8_t> p = mosaic::Build({w, h, 16, mosaic::GRBG, 0, 0}, Scene);
    struct Case {
        uint32_t mode, d;
    };
    for (const Case& k : {Case{0x7100, 2}, Case{0x8100, 4}, Case{0x9100, 8}, Case{0xA100, 16}}) {
        // Division rounds down: at d = 16 there are 67 output rows, which take in input rows 0 to
        // 1071 and leave out the last eight.
        const uint32_t ow = w / k.d, oh = h / k.d;
        Output out(ow, oh);
        ASSERT_EQ(Develop(MakeSettings(17, k.mode), p, out), 0);
        // The first and last output pixels and one between them; for d = 16 these are (0, 0),
        // (127, 66) and (42, 33).
        for (const auto& pt : {std::array<uint32_t, 2>{0, 0}, {ow - 1, oh - 1}, {ow / 3, oh / 2}}) {
            // Sums and counts are kept per colour because they differ: a 2 x 2 block has two
            // greens but one red and one blue. A block with an even side holds all three colours,
            // so no count is zero.
            uint64_t sum[3] = {}, n[3] = {};
            for (uint32_t y = pt[1] * k.d; y < pt[1] * k.d + k.d; ++y)
                for (uint32_t x = pt[0] * k.d; x < pt[0] * k.d + k.d; ++x) {
                    const uint32_t c = mosaic::ColourAt(mosaic::GRBG, x, y);
                    sum[c] += Scene(x, y, c);
                    ++n[c];
                }
            // Adding half the count rounds a half up: two greens with the sum 5 give (5 + 1) / 2 =
            // 3. For a single sample n / 2 is 0 and the value is unchanged.
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_EQ(out.at(ow, pt[0], pt[1], c), (sum[c] + n[c] / 2) / n[c]) << k.d << " ch " << c;
        }
    }
}

// Every output pixel of every reduced size and pattern, on samples over the whole 16-bit
// range (a 16 x 16 block's green sum needs 23 bits).
TEST_F(SonyRawDevLibrary, EveryReducedPixelIsItsBlocksColourMeansOverTheFullCodeRange) {
    const uint32_t w = 2048, h = 1080;
    // Depends on the position alone, so the expected sums can be formed again from the same calls.
    // About a quarter of the samples are 65535 to push the sums towards their limit, 128 * 65535 =
    // 8388480 for the greens of a 16 x 16 block.
    auto noise = [](uint32_t x, uint32_t y, uint32_t) {
        uint32_t v = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
        v ^= v >> 15;
        v *= 0x2C1B3C6Du;
        return (v & 3) == 0 ? uint16_t(65535) : uint16_t(v >> 16);
    };
    struct Case {
        uint32_t mode, d;
    };
    for (uint8_t pattern : {mosaic::RGGB, mosaic::GRBG, mosaic::GBRG, mosaic::BGGR}) {
        const std::vector<uint8_t> p = mosaic::Build({w, h, 16, pattern, 0, 0}, noise);
        for (const Case& k : {Case{0x7100, 2}, Case{0x8100, 4}, Case{0x9100, 8}, Case{0xA100, 16}}) {
            const uint32_t ow = w / k.d, oh = h / k.d;
            Output out(ow, oh);
            // A white value unlike the default shows that reduced frames carry the one from the
            // settings.
            ASSERT_EQ(Develop(MakeSettings(17, k.mode, 777), p, out), 0);
            uint32_t wrong = 0;
            for (uint32_t oy = 0; oy < oh; ++oy)
                for (uint32_t ox = 0; ox < ow; ++ox) {
                    uint64_t sum[3] = {}, n[3] = {};
                    for (uint32_t y = oy * k.d; y < oy * k.d + k.d; ++y)
                        for (uint32_t x = ox * k.d; x < ox * k.d + k.d; ++x) {
                            const uint32_t c = mosaic::ColourAt(pattern, x, y);
                            sum[c] += noise(x, y, c);
                            ++n[c];
                        }
                    for (uint32_t c = 0; c < 4; ++c) {
                        // The fourth channel is the white value and must not go through the mean,
                        // as sum and n have three entries.
                        const uint64_t expected = c == 3 ? 777 : (sum[c] + n[c] / 2) / n[c];
                        if (out.at(ow, ox, oy, c) != expected && ++wrong <= 3)
                            ADD_FAILURE() << "pattern " << int(pattern) << " 1/" << k.d << " at " << ox << "," << oy
                                          << " ch " << c << ": " << out.at(ow, ox, oy, c) << ", expected " << expected;
                    }
                }
            EXPECT_EQ(wrong, 0u) << "pattern " << int(pattern) << " 1/" << k.d;
        }
    }
}

TEST_F(SonyRawDevLibrary, ResultDoesNotDependOnTheThreadCount) {
    const std::vector<uint8_t> p = mosaic::Build({2048, 1080, 12, mosaic::BGGR, 1, 0}, Scene);
    Output one(2048, 1080), many(2048, 1080), binOne(512, 270), binMany(512, 270);
    // Set before both initialize and process, so it counts whichever of them reads it.
    setenv("SONYRAWDEV_THREADS", "1", 1);
    ASSERT_EQ(Develop(MakeSettings(49, 0x5100), p, one), 0);
    ASSERT_EQ(Develop(MakeSettings(49, 0x8100), p, binOne), 0);
    // Seven divides neither 1080 nor 270, so the rows cannot be shared out evenly. Borders between
    // threads then fall at uneven places, where a wrong neighbour row would show.
    setenv("SONYRAWDEV_THREADS", "7", 1);
    ASSERT_EQ(Develop(MakeSettings(49, 0x5100), p, many), 0);
    ASSERT_EQ(Develop(MakeSettings(49, 0x8100), p, binMany), 0);
    EXPECT_TRUE(one.pixels == many.pixels);
    EXPECT_TRUE(binOne.pixels == binMany.pixels);
}

// Half of the processors the caller may run on (threads inherit the caller's set), not
// half of the machine's; SONYRAWDEV_THREADS still decides when set.
TEST_F(SonyRawDevLibrary, ThreadsFollowTheProcessorsTheCallerMayUse) {
    // The set to go back to after each case, and the source of the processors that may be used at
    // all.
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    // The numbers need not start at 0 or follow one another, so the cases pick from this list.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) allowed.push_back(cpu);
    const std::vector<uint8_t> p = mosaic::Build({2048, 1080, 12, mosaic::RGGB, 1, 0}, Scene);
    Output out(2048, 1080);
    struct Case {
        uint32_t processors;
        const char* env;
        uint32_t expected;
    };
    const uint32_t all = uint32_t(allowed.size());
    // With eight processors allowed the expected counts are 4, 2, 1 and 3. One processor still
    // gives one thread, since half of it would be 0. The last case asks for more threads than
    // processors, so the variable must win over the set.
    const Case cases[] = {{all, nullptr, std::max(1u, all / 2)}, {std::min(all, 4u), nullptr, std::max(1u, std::min(all, 4u) / 2)},
                          {1, nullptr, 1}, {std::min(all, 2u), "3", 3}};
    for (const Case& c : cases) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (uint32_t i = 0; i < c.processors; ++i) CPU_SET(allowed[i], &set);
        // Process id 0 means the calling thread, and threads it creates later start with the same
        // set.
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        if (c.env) setenv("SONYRAWDEV_THREADS", c.env, 1);
        else unsetenv("SONYRAWDEV_THREADS");
        const int32_t rc = Develop(MakeSettings(49, 0x5100), p, out);
        const uint32_t used = t::LastProcessThreads();
        // Restored before rc is checked, because a failing ASSERT leaves the function and would
        // keep later tests on the narrowed set.
        ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(used, c.expected) << c.processors << " processors, SONYRAWDEV_THREADS " << (c.env ? c.env : "unset");
    }
}

TEST_F(SonyRawDevLibrary, TestVariantCountsRecordsAndInjectsFailures) {
    // The white value 5000 differs from the default, so the recorded settings can be told from
    // those of other tests. The comparison takes in all 464 bytes.
    const Settings s = MakeSettings(17, 0x9100, 5000);
    uint8_t a[56];
    ASSERT_EQ(dev->ops->getAttribute(dev, s.data(), a), 0);
    EXPECT_EQ(t::LastSettings(t::Op::getAttribute), s);
    // Two calls fail with 42 and the third goes through. An injected failure must leave the device
    // uninitialized, yet it counts as a call, which makes three in all.
    t::FailNext(t::Op::initialize, 2, 42);
    EXPECT_EQ(dev->ops->initialize(dev, s.data()), 42);
    EXPECT_EQ(dev->ops->initialize(dev, s.data()), 42);
    EXPECT_EQ(dev->ops->isInitialized(dev), 0);
    EXPECT_EQ(dev->ops->initialize(dev, s.data()), 0);
    EXPECT_EQ(t::LastSettings(t::Op::initialize), s);
    EXPECT_EQ(t::Calls(t::Op::initialize), 3u);
    EXPECT_EQ(t::Calls(dev, t::Op::initialize), 3u);
    EXPECT_EQ(t::Calls(dev, t::Op::getAttribute), 1u);

    SonyRawDev* other = createSonyRawDev();
    // The failure is set for the operation and not for a device, so it reaches one created before.
    // Counts are kept both ways: 2 for other and 1 for dev give 3 in total.
    t::FailAlways(t::Op::getAttribute, 9);
    EXPECT_EQ(other->ops->getAttribute(other, s.data(), a), 9);
    EXPECT_EQ(other->ops->getAttribute(other, s.data(), a), 9);
    EXPECT_EQ(t::Calls(other, t::Op::getAttribute), 2u);
    EXPECT_EQ(t::Calls(dev, t::Op::getAttribute), 1u);
    EXPECT_EQ(t::Calls(t::Op::getAttribute), 3u);
    t::ClearFailures();
    EXPECT_EQ(other->ops->getAttribute(other, s.data(), a), 0);
    destroySonyRawDev(other);
    // SetUp cleared the counters and dev lives until TearDown, so other is the one device
    // destroyed so far.
    EXPECT_EQ(t::Calls(t::Op::destroy), 1u);

    // Fails a single creation: the next one gets no device, and the one after it succeeds.
    t::FailCreate(1);
    EXPECT_EQ(createSonyRawDev(), nullptr);
    SonyRawDev* third = createSonyRawDev();
    EXPECT_NE(third, nullptr);
    destroySonyRawDev(third);
    t::ResetCounters();
    EXPECT_EQ(t::Calls(t::Op::initialize), 0u);
}

TEST_F(SonyRawDevLibrary, LatchHoldsProcessUntilReleased) {
    const std::vector<uint8_t> p = mosaic::Build({2048, 1080, 12, mosaic::RGGB, 1, 0}, Scene);
    const Settings s = MakeSettings(17, 0xA100);
    // Two devices with an output each, so the threads share the payload and the latch but no
    // buffer they write to.
    SonyRawDev* devs[2] = {createSonyRawDev(), createSonyRawDev()};
    Output out0(128, 67), out1(128, 67);
    Output* outs[2] = {&out0, &out1};
    // Must come before the threads start, or one of them could run through process unheld.
    t::HoldProcess(true);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(devs[i]->ops->initialize(devs[i], s.data()), 0);
        // The index is captured by value because the loop changes it while the thread runs; what
        // is captured by reference lives until after the join.
        threads.emplace_back([&, i] {
            EXPECT_EQ(devs[i]->ops->process(devs[i], p.data(), uint32_t(p.size()), outs[i]->record), 0);
            ++done;
        });
    }
    // Once both calls are held neither can finish, so the zero checked next does not depend on
    // timing. The limit keeps a broken latch from blocking the run.
    ASSERT_TRUE(t::WaitForHeld(2, 5000));
    EXPECT_EQ(done.load(), 0);
    // Lets one of the two go on. Which one is left open, so the checks look at the number done and
    // not at a particular device.
    t::ReleaseProcess(1);
    while (done.load() < 1) std::this_thread::yield();
    EXPECT_TRUE(t::WaitForHeld(1, 5000));
    EXPECT_EQ(done.load(), 1);
    // Frees the call that is still held; it has to come before the join, which would otherwise
    // wait for good.
    t::HoldProcess(false);
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(done.load(), 2);
    // Same payload and settings on both devices, so running side by side must not change a pixel.
    EXPECT_TRUE(out0.pixels == out1.pixels);
    // Comes after the join, since a device must outlive the process call that uses it.
    for (SonyRawDev* d : devs) destroySonyRawDev(d);
}

}  // namespace
