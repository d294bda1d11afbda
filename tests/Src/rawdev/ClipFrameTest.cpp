// A picture element of a clip writer's clip, developed and converted at full and quarter
// size, against the clip's synthetic scene: colour bars, and the frame-number cells.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ColorSpacePreference.h"
#include "F65Decoder.h"
#include "FrameConversion.h"
#include "RawdevSupport.h"

namespace {

// picture stays empty when the frame lists no picture element, which the test checks before
// decoding.
struct Clip {
    nlohmann::json manifest;
    std::vector<uint8_t> picture;
};

// The manifest lies beside the clip as name.mxf.json and gives the byte offset and length of each
// element's value, so the MXF file itself is not parsed.
Clip LoadFrame(const std::string& name, uint32_t frame) {
    Clip c;
    const std::string path = std::string(RAWDEV_FIXTURES_DIR) + "/" + name + ".mxf";
    std::ifstream(path + ".json") >> c.manifest;
    for (const auto& e : c.manifest["elements"][frame]) {
        if (e["kind"] != "picture") continue;
        std::ifstream in(path, std::ios::binary);
        in.seekg(e["value_offset"].get<int64_t>());
        c.picture.resize(e["value_length"].get<size_t>());
        in.read(reinterpret_cast<char*>(c.picture.data()), std::streamsize(c.picture.size()));
    }
    return c;
}

F65AcquisitionMetadata MetadataOf(const nlohmann::json& m) {
    const auto& a = m["acquisition"];
    F65AcquisitionMetadata md;
    md.SetISOSensitivity(a["iso"].get<uint16_t>());
    md.SetExposureIndex(a["exposure_index"].get<uint16_t>());
    md.SetWhiteBalance(a["white_balance"].get<uint16_t>());
    md.SetAutoWhiteBalanceMode(a["auto_white_balance_mode"].get<uint8_t>());
    md.SetRawBlackCode(a["raw_black"].get<uint16_t>());
    md.SetRawWhiteCode(a["raw_white"].get<uint16_t>());
    std::vector<smdk::Binary16> cdl;
    // The manifest stores these values as 16-bit integers, and Half turns each into a Binary16.
    for (const auto& bits : a["asc_cdl"]) cdl.push_back(rawdev_test::Half(bits.get<uint16_t>()));
    md.SetAscCdl(cdl);
    return md;
}

struct Param {
    const char* clip;
    uint32_t divisor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Param's namespace. A
// failure then reads "fs700-2k at 1/4".
void PrintTo(const Param& p, std::ostream* os) { *os << p.clip << " at 1/" << p.divisor; }

class ClipFrame : public ::testing::TestWithParam<Param> {};

TEST_P(ClipFrame, DevelopedFrameShowsTheScene) {
    const Param& p = GetParam();
    // 5 is binary 101, so cells 13 and 15 must come out high and the other fourteen low.
    const uint32_t frameNumber = 5;
    const Clip clip = LoadFrame(p.clip, frameNumber);
    ASSERT_FALSE(clip.picture.empty()) << "fixture " << p.clip;
    const uint32_t W = clip.manifest["picture"]["width"], H = clip.manifest["picture"]["height"];
    const uint32_t black = clip.manifest["picture"]["black"], white = clip.manifest["picture"]["white"];
    const F65AcquisitionMetadata md = MetadataOf(clip.manifest);

    rawdev_test::HostFixture fx;
    // With padded rows a pixel must be found through rowBytes, not through width times pixel size.
    fx.host.SetRowPadding(64);
    F65Decoder decoder(1);
    decoder.Configure(&md, clip.manifest["camera_model"].get<uint32_t>(), false, false, W == 2048);
    EXPECT_EQ(rawdev_test::Get<uint32_t>(decoder.GetSettings(), 4), clip.manifest["camera_code"].get<uint32_t>());
    ASSERT_TRUE(decoder.SetColorSpace(1));  // S-Log2: no matrix, so each channel maps on its own

    const uint32_t w = W / p.divisor, h = H / p.divisor;
    // Equal exposure index and ISO give a gain of 1, and expected() then looks up the scene code
    // itself.
    const float gain = float(md.GetExposureIndex()) / float(md.GetISOSensitivity());
    const float* table = ToneTable(1);
    // The converted value of a scene code: its normalised value with the gain, back on the
    // table's code scale.
    auto expected = [&](uint32_t code) {
        // Black normalises to 0, so its expected value does not depend on the gain.
        const double normalised = gain * (double(code) - black) / (double(white) - black);
        // The rounded index must lie inside the table; a gain above 1 moves codes near white past
        // the white code.
        return table[uint32_t(std::lround(normalised * (double(white) - black) + black))];
    };
    // With black 100 and white 900, for example, the bar code is 100 + 600 = 700.
    const uint32_t barCode = black + uint32_t(std::lround(0.75 * (white - black)));
    // Red, green, blue per bar, from left to right: white, yellow, cyan, green, magenta, red,
    // blue, black.
    const int levels[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};

    // One configured decoder serves both formats; only the request changes.
    for (uint32_t format : {kPixelFormatBgrx32f, kPixelFormatBgrx8}) {
        FinishedFrame request;
        request.key = RequestKey{frameNumber, w, h, format, 1, 1};
        ASSERT_EQ(decoder.DecodeFrame(rawdev_test::MakeElement(clip.picture), &request), 0u);
        const auto f = fx.host.Frame(request.hostFrame);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->width(), w);
        auto value = [&](uint32_t x, uint32_t y, uint32_t rgb) -> double {
            // Red (0) is read from position 2 and blue (2) from position 0.
            const uint32_t c = 2 - rgb;  // blue first
            if (format == kPixelFormatBgrx8) return f->pixels[size_t(y) * f->rowBytes + x * 4 + c] / 255.0;
            return rawdev_test::Get<float>(f->pixels, uint32_t(y * f->rowBytes + x * 16 + c * 4));
        };
        // One step of an 8-bit channel; the float format is held to a tighter bound.
        const double tolerance = format == kPixelFormatBgrx8 ? 1.0 / 255 : 2e-3;

        // Bars: the mean over each bar's inside.
        const uint32_t barRows = 7 * H / 12 / p.divisor;
        for (uint32_t k = 0; k < 8; ++k) {
            // Bar edges in output pixels, drawn in by 4 on each side so that blending between
            // neighbours stays out of the mean. For W = 2048 at 1/4, bar 1 spans 64 to 128 and is
            // sampled from 68 up to 124.
            const uint32_t x0 = k * W / 8 / p.divisor + 4, x1 = (k + 1) * W / 8 / p.divisor - 4;
            for (uint32_t rgb = 0; rgb < 3; ++rgb) {
                double sum = 0;
                uint32_t n = 0;
                // Adding 4 to y instead of subtracting it from barRows avoids unsigned wrap-around
                // on a very small picture.
                for (uint32_t y = 4; y + 4 < barRows; y += 3)
                    for (uint32_t x = x0; x < x1; x += 3, ++n) sum += value(x, y, rgb);
                const double want = expected(levels[k][rgb] ? barCode : black);
                EXPECT_NEAR(sum / n, want, tolerance) << p.clip << " bar " << k << " channel " << rgb;
            }
        }
        // Frame-number cells: bit 15 - j of the frame number in cell j.
        const double high = expected(white), low = expected(black);
        uint32_t read = 0;
        const uint32_t y = 11 * H / 12 / p.divisor;
        for (uint32_t j = 0; j < 16; ++j) {
            // Centre of cell j, each cell being W / 16 wide: for W = 2048 at 1/4 the cells are 32
            // pixels wide and cell 0 is read at x = 16.
            const uint32_t x = (2 * j + 1) * W / 32 / p.divisor;
            const double g = value(x, y, 1);
            // The sample must match one of the two levels closely; the midpoint test below only
            // decides which bit it stands for.
            EXPECT_TRUE(std::fabs(g - high) < tolerance || std::fabs(g - low) < tolerance) << "cell " << j << ": " << g;
            if (g > (high + low) / 2) read |= 1u << (15 - j);
        }
        EXPECT_EQ(read, frameNumber) << p.clip;
        // The test disposes of the frame from each pass itself, which the live-frame count after
        // the loop relies on.
        HostSuites::DisposeMPix(request.hostFrame);
    }
    EXPECT_EQ(fx.LiveFrames(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClipFrame,
                         ::testing::Values(Param{"f65-2398", 1}, Param{"f65-2398", 4}, Param{"fs700-2k", 1},
                                           Param{"fs700-2k", 4}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "f65-2398" at 4 becomes "f65_2398_4". The divisor keeps the names
                             // unique, as each clip appears twice.
                             std::string n = std::string(info.param.clip) + "_" + std::to_string(info.param.divisor);
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
