/*
 * Checks the mapping of host pixel formats and the conversion of float pixels to bytes. The
 * conversion tests fill a source buffer, call PXR_Convert with explicit row strides and compare
 * each output byte with a table or a formula. Most destinations start as 0xA5, so a byte that was
 * missed or wrongly touched shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/FrameKit.h"
#include "imaging/MediaBedrock.h"
#include "imaging/PixelForge.h"

namespace {

TEST(ImagingFormats, HostToInternalToImageLibrary) {
    struct Case {
        std::uint32_t host;
        MBR::BEPixelFormat internal;
        FKT::PXRPixelFormat pxr;
    };
    // The codes spell their characters from the low byte up: 0x78726762 is 0x62 'b', 0x67 'g',
    // 0x72 'r', 0x78 'x'. Capitals tell the depths apart: none for 8 bits, one for 16, two for
    // 32-bit float. Reversed bytes must not match.
    const Case cases[] = {
        {0x78726762u, MBR::BGRA_8u, FKT::B8G8R8X8},          // 'bgrx'
        {0x78726742u, MBR::BGRA_16u, FKT::B16G16R16X16},     // 'Bgrx'
        {0x78724742u, MBR::BGRA_32f, FKT::B32G32R32X32F},    // 'BGrx'
        {0x62677278u, MBR::Invalid, FKT::Invalid},           // 'bgrx' byte-reversed
        {0u, MBR::Invalid, FKT::Invalid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MBR::SDKToBEPixelFormat(c.host), c.internal) << std::hex << c.host;
        EXPECT_EQ(FKT::BEPixelFormatToPXRPixelFormat(MBR::SDKToBEPixelFormat(c.host)), c.pxr) << std::hex << c.host;
    }
    EXPECT_EQ(FKT::BEPixelFormatToPXRPixelFormat(static_cast<MBR::BEPixelFormat>(4)), FKT::Invalid);
}

TEST(PixelForge, FloatToByteRoundingAndClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        std::uint8_t out;
        const char* why;
    };
    const Case cases[] = {
        {0.0f, 0, "black"},
        {1.0f, 255, "white"},
        {0.5f, 128, "127.5 rounds half up"},
        {1.0f / 255.0f, 1, "one step"},
        {0.5f / 255.0f, 1, "half a step, f32 product rounds up"},
        {0.49f / 255.0f, 0, "under half a step"},
        {127.49f / 255.0f, 127, "just under a half"},
        {-0.2243349f, 0, "negative clamps to 0"},
        {1.5f, 255, "above 1 clamps"},
        {inf, 255, "+inf clamps"},
        {-inf, 0, "-inf clamps"},
        {nan, 0, "NaN gives 0"},
        {-nan, 0, "negative NaN gives 0"},
        {0.0881652f, 22, "22.48 rounds down"},
        {0.5683947f, 145, "144.94 rounds up"},
    };
    // The 15 cases are padded with a zero to 16 samples, which makes 4 whole pixels.
    const std::uint32_t n = sizeof(cases) / sizeof(cases[0]);
    // One row, channels in memory order: case k lands at byte k.
    std::vector<float> src((n + 3) / 4 * 4, 0.0f);
    for (std::uint32_t i = 0; i < n; ++i) src[i] = cases[i].in;
    const std::uint32_t width = static_cast<std::uint32_t>(src.size() / 4);
    std::vector<std::uint8_t> dst(src.size(), 0xA5);
    // Format 12 is float and 10 is 8-bit, so a pixel of four channels takes 16 bytes in the source
    // row and 4 in the destination.
    ASSERT_EQ(PXR_Convert(src.data(), width * 16, 12, dst.data(), width * 4, 10, width, 1, 4), 0);
    for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(int(dst[i]), int(cases[i].out)) << cases[i].why;

    // Rows of 5 pixels: 16 samples take the wide path, the last 4 the sample-by-sample one.
    for (const auto& c : cases) {
        std::vector<float> row(20, c.in);
        std::vector<std::uint8_t> bytes(20, 0xA5);
        ASSERT_EQ(PXR_Convert(row.data(), 80, 12, bytes.data(), 20, 10, 5, 1, 4), 0);
        for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(int(bytes[i]), int(c.out)) << c.why << " at sample " << i;
    }
}

TEST(PixelForge, RoundingAtEveryHalfStep) {
    // Around each k + 0.5 the f32 product decides; the expected byte follows the stated formula.
    std::vector<float> src;
    // Takes each midpoint and its two neighbouring floats, 765 values in all, padded to 768 for
    // 192 whole pixels. All lie between 0 and 1, so clamping plays no part.
    for (int k = 0; k < 255; ++k) {
        const float mid = (k + 0.5f) / 255.0f;
        for (float v : {std::nextafter(mid, 0.0f), mid, std::nextafter(mid, 1.0f)}) src.push_back(v);
    }
    while (src.size() % 4) src.push_back(0.0f);
    const auto width = static_cast<std::uint32_t>(src.size() / 4);
    std::vector<std::uint8_t> dst(src.size());
    ASSERT_EQ(PXR_Convert(src.data(), width * 16, 12, dst.data(), width * 4, 10, width, 1, 4), 0);
    for (std::size_t i = 0; i < src.size(); ++i) {
        // volatile forces the product to be rounded to float before 0.5 is added. Without it the
        // compiler could fuse the two steps into one rounding and expect a different byte near a
        // midpoint.
        volatile float product = src[i] * 255.0f;
        const auto expected = static_cast<std::uint8_t>(product + 0.5f);
        ASSERT_EQ(int(dst[i]), int(expected)) << "sample " << i << " value " << src[i];
    }
}

TEST(PixelForge, RowsUseTheirOwnStrideAndPaddingStaysUntouched) {
    const std::uint32_t w = 3, h = 2;
    // Source rows are 64 bytes with 48 used, destination rows 17 with 12 used. Mixing up the
    // strides, or assuming packed rows, would shift the second row.
    const std::int32_t srcRow = w * 16 + 16, dstRow = w * 4 + 5;
    std::vector<std::uint8_t> src(srcRow * h, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t i = 0; i < w * 4; ++i) {
            const float v = (y * 12 + i) / 255.0f;
            std::memcpy(&src[y * srcRow + i * 4], &v, 4);
        }
    std::vector<std::uint8_t> dst(dstRow * h, 0xA5);
    ASSERT_EQ(PXR_Convert(src.data(), srcRow, 12, dst.data(), dstRow, 10, w, h, 4), 0);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t i = 0; i < w * 4; ++i) EXPECT_EQ(dst[y * dstRow + i], y * 12 + i) << y << "," << i;
        for (std::uint32_t i = w * 4; i < std::uint32_t(dstRow); ++i) EXPECT_EQ(dst[y * dstRow + i], 0xA5);
    }

    std::vector<std::uint8_t> fdst(srcRow * h + 8, 0xA5);
    // Float to float is a plain copy of 48 bytes a row, here into rows 72 bytes apart, so the
    // check compares bits and not values.
    ASSERT_EQ(PXR_Convert(src.data(), srcRow, 12, fdst.data(), srcRow + 8, 12, w, h, 4), 0);
    for (std::uint32_t y = 0; y < h; ++y) {
        EXPECT_EQ(std::memcmp(&fdst[y * (srcRow + 8)], &src[y * srcRow], w * 16), 0) << "row " << y;
        EXPECT_EQ(fdst[y * (srcRow + 8) + w * 16], 0xA5) << "row padding of the copy";
    }
}

TEST(PixelForge, Refusals) {
    std::vector<std::uint8_t> src(64, 0), dst(64, 0xA5);
    struct Case {
        const char* why;
        const void* s;
        std::int32_t sRow, sFmt;
        void* d;
        std::int32_t dRow, dFmt;
        std::uint32_t w, h, ch;
        std::int32_t result;
    };
    auto* s = src.data();
    auto* d = dst.data();
    // Result 1 means an unsupported format pair, 2 a bad argument, 0 success. The pair is checked
    // first, so it is refused even at zero height; an empty image then succeeds before null
    // pointers or short rows matter. The huge width needs a row size wider than 32 bits:
    // 0x40000000 * 16 wraps to 0 there, and a 16-byte row would seem long enough.
    const Case cases[] = {
        {"8-bit to float", s, 16, 10, d, 16, 12, 1, 1, 4, 1},
        {"8-bit copy", s, 16, 10, d, 16, 10, 1, 1, 4, 1},
        {"16-bit source", s, 16, 11, d, 16, 10, 1, 1, 4, 1},
        {"float to 16-bit", s, 16, 12, d, 16, 11, 1, 1, 4, 1},
        {"invalid formats", s, 16, 0, d, 16, 0, 1, 1, 4, 1},
        {"unsupported pair even with zero height", s, 16, 10, d, 16, 12, 1, 0, 4, 1},
        {"three channels", s, 16, 12, d, 16, 10, 1, 1, 3, 2},
        {"null source", nullptr, 16, 12, d, 16, 10, 1, 1, 4, 2},
        {"null destination", s, 16, 12, nullptr, 16, 10, 1, 1, 4, 2},
        {"source row too short", s, 15, 12, d, 16, 10, 1, 1, 4, 2},
        {"destination row too short", s, 16, 12, d, 3, 10, 1, 1, 4, 2},
        {"negative row bytes", s, -16, 12, d, 4, 10, 1, 1, 4, 2},
        {"huge width overflows no row check", s, 16, 12, d, 16, 10, 0x40000000u, 1, 4, 2},
        {"zero height", s, 16, 12, d, 16, 10, 1, 0, 4, 0},
        {"zero width with null buffers", nullptr, 0, 12, nullptr, 0, 10, 0, 5, 4, 0},
    };
    for (const auto& c : cases) {
        // Refilled for each case, so one that writes by mistake does not make the later ones fail.
        std::fill(dst.begin(), dst.end(), 0xA5);
        EXPECT_EQ(PXR_Convert(c.s, c.sRow, c.sFmt, c.d, c.dRow, c.dFmt, c.w, c.h, c.ch), c.result) << c.why;
        EXPECT_EQ(dst, std::vector<std::uint8_t>(64, 0xA5)) << c.why << ": destination touched";
    }
}

}  // namespace
