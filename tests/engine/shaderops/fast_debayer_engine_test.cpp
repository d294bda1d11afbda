// The fast frame buffer's debayer through a fast pass runner over the real
// executor: a mosaic stored mirrored, bottom-up or both develops to the same
// picture as the upright one; pure primaries keep their colour; "LQ" against
// libswscale's bilinear Bayer conversion; "SQ" and "HQ" against "LQ" on
// FFmpeg test frames. Qualities whose passes are not built yet are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "run_images.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/shaderops/shader_passes.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace run_test {
namespace {

// Builds synthetic Bayer mosaics in fast frame buffers, develops them in place with Debayer and
// compares the shown pixels with something known: the upright development, a pure primary,
// libswscale's output or the frame the mosaic was sampled from. Mosaic writes and Shown reads
// through the same flip mapping, so the tests speak in shown coordinates whatever the storage
// order. The fixture installs FastRunner around each of its tests, and this runner hands the
// passes to the executor. Qualities are asked for through the scale that ScaleFor makes. main
// creates the folder named here before the tests run, and LavfiFrame writes its frames into it.
std::string g_dir;  // this run's temporary folder

// Variables and executor are made anew for each run, so neither carries a value from one run into
// the next.
bool FastRunner(const SMvFastPassRun& run) {
  Variables v;
  for (size_t i = 0; i < run.valueCount; ++i) v.Set(run.values[i].name.GetText(), run.values[i].value);
  CMvCPUShaderExecutor ex;
  return ex.RunOnFastFrameBuffers(run.destination, run.source, run.passes, run.passCount, &v, run.noBlend,
                                  run.opacity, nullptr, 0, 0, nullptr, 0);
}

// Channel c (R, G, B) of the shown pixel (x, y), in the buffer's units.
double Shown(const CMvFastFrameBuffer& b, u32 c, u32 x, u32 y) {
  // lanes[c] is the place of channel c in storage: a plane number in a planar buffer, a sample
  // position within the pixel in an interleaved one.
  u32 lanes[4];
  CMvFastFrameBuffer::GetOrderLanes(b.GetChannelOrder(), lanes);
  // Undoes the storage flips: in a bottom-up buffer of 34 rows, shown row 0 is read from stored
  // row 33.
  const u32 row = b.IsBottomUp() ? b.GetHeight() - 1 - y : y;
  const u32 col = b.IsMirrored() ? b.GetWidth() - 1 - x : x;
  const u64 offset = u64(row) * b.GetLineStride();
  const u8* p = b.IsPlanar()
                    ? b.GetPlaneData(lanes[c]) + offset + u64(col) * b.GetBytesPerSample()
                    : b.GetPlaneData(0) + offset + u64(col) * b.GetPixelBytes() + lanes[c] * b.GetBytesPerSample();
  // Float has to be tested first, since a float sample would otherwise fall through to the last
  // line and give back its first byte. The result isn't normalised: callers compare float output
  // directly and divide integer output by its top value.
  if (b.GetDepth() == fastfb::kDepthFloat) return *reinterpret_cast<const float*>(p);
  if (b.GetBytesPerSample() == 2) return *reinterpret_cast<const std::uint16_t*>(p);
  return *p;
}

// A mosaic whose shown sample (x, y) is value(x, y) in 0..1.
template <class F>
std::unique_ptr<CMvFastFrameBuffer> Mosaic(u32 w, u32 h, u32 pattern, u32 depth, bool bottomUp, bool mirrored,
                                           F value) {
  // Gives null when describing, setting the pattern or allocating fails, so callers test the
  // pointer before they call Debayer.
  auto b = std::make_unique<CMvFastFrameBuffer>();
  if (!b->Describe(w, h, true, depth, 15, 33, bottomUp, mirrored) || !b->SetBayerPattern(pattern) || !b->Allocate())
    return nullptr;
  // Maps 1.0 to the largest sample of an integer depth; float samples are stored as given.
  const double top = depth == fastfb::kDepthFloat ? 1.0 : double(CMvFastFrameBuffer::MaxSampleValue(depth));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      // The same flip as in Shown, which is its own inverse: with w = 64 and mirrored storage, x =
      // 0 is written to column 63. The pattern passed in describes the shown layout, so with an
      // even width a mirrored row starts on a site of the other parity.
      const u32 row = bottomUp ? h - 1 - y : y, col = mirrored ? w - 1 - x : x;
      u8* p = b->GetPlaneData(0) + u64(row) * b->GetLineStride() + u64(col) * b->GetBytesPerSample();
      const double v = value(x, y);
      // Any depth other than float is written as a 16-bit word, rounded to nearest.
      if (depth == fastfb::kDepthFloat)
        *reinterpret_cast<float*>(p) = float(v);
      else
        *reinterpret_cast<std::uint16_t*>(p) = std::uint16_t(std::lround(v * top));
    }
  return b;
}

// Repeatable noise with no generator state: the unsigned product wraps, the remainder lies in
// 0..999, and the division brings it to 0..1 with both ends included. Noise(0, 1) is 503 / 999,
// about 0.5035.
double Noise(u32 x, u32 y) { return double((x * 2654435761u ^ y * 40503u) % 1000u) / 999.0; }

// Colour of site (x, y) of a pattern: 0 red, 1 green, 2 blue.
u32 SiteColour(u32 pattern, u32 x, u32 y) {
  // Each row holds a 2x2 cell in the order (0,0), (1,0), (0,1), (1,1); row 0 is a filler, so that
  // patterns 1 to 4 index directly. For pattern 3, site (3, 2) has odd x and even y, giving entry
  // 1, green. The order must agree with the format list in SwscaleDevelop.
  static const u32 cells[5][4] = {{1, 1, 1, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}, {0, 1, 1, 2}, {1, 0, 2, 1}};
  return cells[pattern][(y & 1) * 2 + (x & 1)];
}

// One way of asking for a development. The name is the prefix of the pass names, empty for HQ and
// for the half-size path, and the target size is a fraction of the mosaic's, not a pixel count.
struct SQuality {
  const char* name;
  double tw, th;  // target size; 0: none
  bool half;      // the half-size path
};

// An empty prefix counts as built without a lookup; for the others the RGGB pass stands for all
// four patterns.
bool QualityBuilt(const SQuality& q) {
  if (!q.name[0]) return true;
  return FindShaderPass(CMvString(q.name) + "DeBayerRGGB") != nullptr;
}

// For the half-size path the scale stays default-constructed, and the callers still pass its
// address; for full HQ they pass null instead. Otherwise the fractions become pixels: 0.3 of a
// 64x34 mosaic asks for 19.2 by 10.2.
SScaleParameters ScaleFor(const SQuality& q, u32 w, u32 h) {
  SScaleParameters s;
  if (q.half) return s;
  s.width.Set(q.tw * w, false);
  s.height.Set(q.th * h, false);
  return s;
}

// The runner is set globally, so it must be in place before a test calls Debayer and is cleared
// afterwards to keep it out of later tests.
class FastDebayerEngine : public testing::Test {
 protected:
  void SetUp() override { SetFastPassRunner(&FastRunner); }
  void TearDown() override { SetFastPassRunner(nullptr); }
};

// Stored mirrored, bottom-up or both, a mosaic develops to the picture of
// the upright one, at full and half size, from 16-bit and float samples.
TEST_F(FastDebayerEngine, StorageOrderDoesNotChangeThePicture) {
  const SQuality qualities[] = {{"", 0, 0, false}, {"SQ", 0.6, 0.6, false}, {"LQ", 0.3, 0.3, false},
                                {"", 0, 0, true}};
  constexpr u32 w = 64, h = 34;
  // Counts the compared developments so that the test can't pass by skipping everything. HQ and
  // the half path are never skipped, which alone makes 2 x 2 x 3 x 4 x 3 = 144.
  int ran = 0;
  for (const SQuality& q : qualities) {
    if (!QualityBuilt(q)) continue;
    for (bool halfOut : {false, true})
      for (u32 depth : {8u, 4u, u32(fastfb::kDepthFloat)})
        for (u32 pattern = 1; pattern <= 4; ++pattern) {
          const SScaleParameters scale = ScaleFor(q, w, h);
          const SScaleParameters* sp = q.half || q.tw > 0 ? &scale : nullptr;
          auto up = Mosaic(w, h, pattern, depth, false, false, Noise);
          ASSERT_TRUE(up && up->Debayer(sp, nullptr, false, halfOut, false));
          // Bit 0 of flips means bottom-up and bit 1 mirrored; 0 is left out because it is the
          // reference itself.
          for (int flips = 1; flips < 4; ++flips) {
            SCOPED_TRACE(testing::Message() << (q.half ? "half path" : q.name[0] ? q.name : "HQ") << " halfOut "
                                            << halfOut << " depth " << depth << " pattern " << pattern << " flips "
                                            << flips);
            auto m = Mosaic(w, h, pattern, depth, flips & 1, flips & 2, Noise);
            ASSERT_TRUE(m && m->Debayer(sp, nullptr, false, halfOut, false));
            // The loops below take their limits from m but also read up, so the sizes have to
            // agree first; equal depths put both values in the same units.
            ASSERT_EQ(m->GetWidth(), up->GetWidth());
            ASSERT_EQ(m->GetHeight(), up->GetHeight());
            ASSERT_EQ(m->GetDepth(), up->GetDepth());
            for (u32 y = 0; y < m->GetHeight(); ++y)
              for (u32 x = 0; x < m->GetWidth(); ++x)
                for (u32 c = 0; c < 3; ++c)
                  ASSERT_NEAR(Shown(*m, c, x, y), Shown(*up, c, x, y), 1e-6) << x << "," << y << " c" << c;
            ++ran;
          }
        }
  }
  EXPECT_GT(ran, 0);
}

// The second HQ pass reads greens the first made two sites away, which the
// edge clamp has already bent: three pixels in from the border.
constexpr u32 kBorder = 3;
// A scene of one primary keeps that colour, for every pattern and storage.
TEST_F(FastDebayerEngine, PrimariesKeepTheirColour) {
  constexpr u32 w = 48, h = 32;
  const SQuality qualities[] = {{"", 0, 0, false}, {"SQ", 0.6, 0.6, false}, {"LQ", 0.3, 0.3, false},
                                {"", 0, 0, true}};
  for (const SQuality& q : qualities) {
    if (!QualityBuilt(q)) continue;
    for (u32 colour = 0; colour < 3; ++colour)
      for (u32 pattern = 1; pattern <= 4; ++pattern)
        for (int flips = 0; flips < 4; ++flips) {
          SCOPED_TRACE(testing::Message() << (q.half ? "half path" : q.name[0] ? q.name : "HQ") << " colour "
                                          << colour << " pattern " << pattern << " flips " << flips);
          const SScaleParameters scale = ScaleFor(q, w, h);
          const SScaleParameters* sp = q.half || q.tw > 0 ? &scale : nullptr;
          // Sites of the chosen colour hold 0.75 and the others 0. SiteColour is asked in shown
          // coordinates, so the scene stays the same under each flip.
          auto m = Mosaic(w, h, pattern, 4, flips & 1, flips & 2,
                          [&](u32 x, u32 y) { return SiteColour(pattern, x, y) == colour ? 0.75 : 0.0; });
          ASSERT_TRUE(m && m->Debayer(sp, nullptr, false, false, true));
          // Brings float and 8-bit results to 0..1. The half path is allowed one 8-bit step
          // because 0.75 x 255 = 191.25 has no exact byte: 191 / 255 is about 0.7490.
          const double top = m->GetDepth() == fastfb::kDepthFloat ? 1.0 : 255.0;
          const u32 b = kBorder;
          // Adding the border to y, rather than taking it from the unsigned height, keeps a
          // picture smaller than the border from wrapping round to a huge limit.
          for (u32 y = b; y + b < m->GetHeight(); ++y)
            for (u32 x = b; x + b < m->GetWidth(); ++x)
              for (u32 c = 0; c < 3; ++c)
                ASSERT_NEAR(Shown(*m, c, x, y) / top, c == colour ? 0.75 : 0.0, q.half ? 1.0 / 255 : 1e-5)
                    << x << "," << y << " c" << c;
        }
  }
}

// White balance through the real gain pass: a flat mosaic develops to the
// gains of its sites, stored either way up.
TEST_F(FastDebayerEngine, GainsScaleTheirSites) {
  if (!FindShaderPass(CMvString("RAWGain"))) GTEST_SKIP() << "the RAWGain pass is not built yet";
  // Only red and blue gains are given, so green is expected to come through unchanged.
  CMvPropertyList wb;
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Red", "2"));
  wb.SetValue(new CMvValue("Internal.Format.BayerWB.Blue", "0.5"));
  for (u32 pattern = 1; pattern <= 4; ++pattern)
    for (int flips = 0; flips < 4; ++flips) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << " flips " << flips);
      auto m = Mosaic(32, 16, pattern, 4, flips & 1, flips & 2, [](u32, u32) { return 0.25; });
      ASSERT_TRUE(m && m->Debayer(nullptr, &wb, false, false, true));
      // The flat 0.25 times the gains 2, 1 and 0.5.
      const double want[3] = {0.5, 0.25, 0.125};
      for (u32 y = kBorder; y + kBorder < 16; ++y)
        for (u32 x = kBorder; x + kBorder < 32; ++x)
          for (u32 c = 0; c < 3; ++c) ASSERT_NEAR(Shown(*m, c, x, y), want[c], 1e-5) << x << "," << y << " c" << c;
    }
}

// libswscale's Bayer input of one pattern into rgb48le, in one call (one
// slice).
std::vector<std::uint16_t> SwscaleDevelop(const std::vector<std::uint16_t>& mosaic, u32 w, u32 h, u32 pattern) {
  // Indexed by the engine's pattern number, with slot 0 unused as in SiteColour.
  const AVPixelFormat formats[5] = {AV_PIX_FMT_NONE, AV_PIX_FMT_BAYER_GBRG16LE, AV_PIX_FMT_BAYER_BGGR16LE,
                                    AV_PIX_FMT_BAYER_RGGB16LE, AV_PIX_FMT_BAYER_GRBG16LE};
  std::vector<std::uint16_t> out(size_t(w) * h * 3);
  // Input and output sizes are equal, so the conversion does the demosaicing without any
  // resampling.
  SwsContext* c = sws_getContext(int(w), int(h), formats[pattern], int(w), int(h), AV_PIX_FMT_RGB48LE, SWS_POINT,
                                 nullptr, nullptr, nullptr);
  // An empty result means failure; the caller must check for it before indexing.
  if (!c) return {};
  const std::uint8_t* src[4] = {reinterpret_cast<const std::uint8_t*>(mosaic.data()), nullptr, nullptr, nullptr};
  // Strides are in bytes: one 16-bit sample per site going in, three per pixel coming out.
  const int srcStride[4] = {int(w * 2), 0, 0, 0};
  std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(w * 6), 0, 0, 0};
  sws_scale(c, src, srcStride, 0, int(h), dst, dstStride);
  sws_freeContext(c);
  return out;
}

// A development into the block an earlier one let go equals one into fresh
// memory bit for bit, and leaves no earlier pixel in the row padding.
TEST_F(FastDebayerEngine, AReusedResultBlockDevelopsLikeAFreshOne) {
  const SQuality qualities[] = {{"", 0, 0, false}, {"SQ", 0.6, 0.6, false}, {"LQ", 0.3, 0.3, false}};
  constexpr u32 w = 37, h = 21;
  for (const SQuality& q : qualities) {
    if (!QualityBuilt(q)) continue;
    SCOPED_TRACE(q.name[0] ? q.name : "HQ");
    const SScaleParameters scale = ScaleFor(q, w, h);
    const SScaleParameters* sp = q.tw > 0 ? &scale : nullptr;
    // The noise is transposed and inverted, so that pixels left over from this picture would
    // differ from the expected ones.
    auto other = Mosaic(w, h, 3, 4, false, false, [](u32 x, u32 y) { return 1.0 - Noise(y, x); });
    // Made while the other result is still alive, so the two can't share a block.
    auto fresh = Mosaic(w, h, 3, 4, false, false, Noise);
    ASSERT_TRUE(other && other->Debayer(sp, nullptr, false, false, true));
    ASSERT_TRUE(fresh && fresh->Debayer(sp, nullptr, false, false, true));
    other.reset();  // its block is free for the next development
    auto reused = Mosaic(w, h, 3, 4, false, false, Noise);
    ASSERT_TRUE(reused && reused->Debayer(sp, nullptr, false, false, true));
    // Rows of both buffers are addressed with one stride below, which holds only if the strides
    // are equal.
    ASSERT_EQ(reused->GetLineStride(), fresh->GetLineStride());
    const u32 row = w * reused->GetPixelBytes(), stride = reused->GetLineStride();
    for (u32 y = 0; y < h; ++y) {
      const u8* a = reused->GetPlaneData(0) + u64(y) * stride;
      ASSERT_EQ(std::memcmp(a, fresh->GetPlaneData(0) + u64(y) * stride, row), 0) << "row " << y;
      // Bytes from the end of the pixels to the stride must be zero; when a row has no padding the
      // loop does nothing.
      for (u32 i = row; i < stride; ++i) ASSERT_EQ(a[i], 0) << "row " << y << " byte " << i;
    }
  }
}


// Pictures large enough for the kept pass buffers and planes: developing
// another picture in between (which leaves its pixels in the kept blocks)
// changes nothing of a development, artefact passes included.
TEST_F(FastDebayerEngine, KeptRunBuffersDoNotCarryAPictureOver) {
  constexpr u32 w = 1040, h = 520;
  // Takes a plain function pointer, so a value function passed here can't capture anything. The
  // copy leaves out the row padding, so only pixels are compared.
  const auto develop = [&](double (*value)(u32, u32)) {
    auto m = Mosaic(w, h, 2, 4, false, false, value);
    EXPECT_TRUE(m && m->Debayer(nullptr, nullptr, false, false, false));
    std::vector<u8> out;
    // The lambda returns a value, which rules out ASSERT_TRUE above; a null mosaic therefore ends
    // here with an empty vector.
    if (!m) return out;
    for (u32 y = 0; y < h; ++y) {
      const u8* row = m->GetPlaneData(0) + u64(y) * m->GetLineStride();
      out.insert(out.end(), row, row + u64(w) * m->GetPixelBytes());
    }
    return out;
  };
  const std::vector<u8> first = develop(Noise);
  const std::vector<u8> between = develop([](u32 x, u32 y) { return Noise(y + 7, x * 3); });
  const std::vector<u8> again = develop(Noise);
  ASSERT_EQ(first.size(), again.size());
  // Shows that the output really depends on the mosaic, without which the equality below would
  // prove nothing. It also fails if all three results are empty.
  EXPECT_NE(first, between);
  EXPECT_TRUE(first == again);
}


// Both developers get the same 16-bit samples, and their pictures may differ by at most one 16-bit
// step per channel.
TEST_F(FastDebayerEngine, LowQualityAgreesWithSwscale) {
  if (!FindShaderPass(CMvString("LQDeBayerRGGB"))) GTEST_SKIP() << "the LQDeBayer passes are not built yet";
  constexpr u32 w = 64, h = 48;
  for (u32 pattern = 1; pattern <= 4; ++pattern) {
    SCOPED_TRACE(testing::Message() << "pattern " << pattern);
    // The noise is rounded to integers once, up front, so that rounding can't differ between the
    // two inputs.
    std::vector<std::uint16_t> raw(size_t(w) * h);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) raw[size_t(y) * w + x] = std::uint16_t(std::lround(Noise(x, y) * 65535.0));
    const std::vector<std::uint16_t> judge = SwscaleDevelop(raw, w, h, pattern);
    ASSERT_FALSE(judge.empty());
    auto m = Mosaic(w, h, pattern, 4, false, false, [&](u32 x, u32 y) { return raw[size_t(y) * w + x] / 65535.0; });
    const SScaleParameters third = ScaleFor({"LQ", 0.3, 0.3, false}, w, h);
    ASSERT_TRUE(m && m->Debayer(&third, nullptr, false, false, false));
    // Leaves out two pixels at each edge, so the two sides' edge handling isn't compared.
    for (u32 y = 2; y + 2 < h; ++y)
      for (u32 x = 2; x + 2 < w; ++x)
        for (u32 c = 0; c < 3; ++c)
          ASSERT_NEAR(Shown(*m, c, x, y) * 65535.0, judge[(size_t(y) * w + x) * 3 + c], 1.0)
              << x << "," << y << " c" << c;
  }
}

// One frame of an FFmpeg lavfi source, desaturated, as rgb48le; empty when
// ffmpeg cannot make it.
std::vector<std::uint16_t> LavfiFrame(const std::string& source, u32 w, u32 h) {
  const std::string path = g_dir + "/" + source + ".rgb48";
  const std::string cmd = "ffmpeg -nostdin -loglevel error -threads 1 -filter_threads 1 -f lavfi -i '" + source +
                          "=size=" + std::to_string(w) + "x" + std::to_string(h) +
                          "' -vf hue=s=0.25 -frames:v 1 -pix_fmt rgb48le -f rawvideo -y '" + path + "'";
  // A failing command gives an empty frame, which the caller turns into a skip instead of a
  // failure.
  if (std::system(cmd.c_str()) != 0) return {};
  std::vector<std::uint16_t> rgb(size_t(w) * h * 3);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size() * 2));
  // A short file counts as a failure too: a 320x240 frame must deliver 320 x 240 x 6 = 460800
  // bytes.
  return in.gcount() == std::streamsize(rgb.size() * 2) ? rgb : std::vector<std::uint16_t>{};
}

// PSNR of a development against the frame, two pixels in from the border.
double Psnr(const CMvFastFrameBuffer& b, const std::vector<std::uint16_t>& rgb, u32 w, u32 h) {
  // Expects a float development, since the frame is scaled to 0..1 and the peak is taken as 1. A
  // mean squared error of 0.0001 gives 40 dB. The picture must be more than four pixels wide and
  // high, or no sample is counted.
  double sum = 0;
  u64 n = 0;
  for (u32 y = 2; y + 2 < h; ++y)
    for (u32 x = 2; x + 2 < w; ++x)
      for (u32 c = 0; c < 3; ++c) {
        const double d = Shown(b, c, x, y) - rgb[(size_t(y) * w + x) * 3 + c] / 65535.0;
        sum += d * d;
        ++n;
      }
  return 10.0 * std::log10(1.0 / (sum / double(n)));
}

TEST_F(FastDebayerEngine, BetterQualitiesScoreHigher) {
  const SQuality lq{"LQ", 0.3, 0.3, false}, sq{"SQ", 0.6, 0.6, false}, hq{"", 0, 0, false};
  if (!QualityBuilt(lq)) GTEST_SKIP() << "the LQDeBayer passes are not built yet";
  constexpr u32 w = 320, h = 240;
  for (const char* source : {"testsrc2", "mandelbrot"}) {
    const std::vector<std::uint16_t> rgb = LavfiFrame(source, w, h);
    // The skip returns from the whole test, so no later source is tried.
    if (rgb.empty()) GTEST_SKIP() << "ffmpeg could not make a " << source << " frame";
    for (u32 pattern = 1; pattern <= 4; ++pattern) {
      SCOPED_TRACE(testing::Message() << source << " pattern " << pattern);
      // Keeps from each frame pixel only the channel its site records: for pattern 3, site (1, 0)
      // is green and reads element 1 x 3 + 1 = 4.
      auto sampled = [&](u32 x, u32 y) { return rgb[(size_t(y) * w + x) * 3 + SiteColour(pattern, x, y)] / 65535.0; };
      auto develop = [&](const SQuality& q) {
        auto m = Mosaic(w, h, pattern, 4, false, false, sampled);
        const SScaleParameters s = ScaleFor(q, w, h);
        EXPECT_TRUE(m && m->Debayer(q.tw > 0 ? &s : nullptr, nullptr, false, false, true));
        return Psnr(*m, rgb, w, h);
      };
      const double low = develop(lq), high = develop(hq);
      // HQ only has to match LQ, while SQ, when built, must beat it by a full decibel.
      EXPECT_GE(high, low);
      if (QualityBuilt(sq)) {
        EXPECT_GE(develop(sq), low + 1.0);
      }
      std::printf("%s pattern %u: PSNR LQ %.2f dB, HQ %.2f dB\n", source, pattern, low, high);
    }
  }
}

}  // namespace
}  // namespace run_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // mkdtemp replaces the six X characters in place, so g_dir holds the real folder name only after
  // that call.
  run_test::g_dir = (std::filesystem::temp_directory_path() / "fast_debayer_engine_XXXXXX").string();
  if (!mkdtemp(run_test::g_dir.data())) return 1;
  for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(run_test::g_dir + sub);
  // Both folders exist and both variables are set before the settings instance is asked for below.
  setenv("TINCTOR_APP_FOLDER", (run_test::g_dir + "/app").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (run_test::g_dir + "/user").c_str(), 1);
  // The folders are removed before the process exits, so nothing should be saved there at that
  // point.
  Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  const int rc = RUN_ALL_TESTS();
  // With an error code remove_all reports a failed clean-up without throwing, and the tests' own
  // result is still returned.
  std::error_code ec;
  std::filesystem::remove_all(run_test::g_dir, ec);
  return rc;
}
