// The warp against FFmpeg's own filters on planar float RGBA (gbrapf32le):
// quarter and half turns against transpose and flips, whole-pixel moves
// against crop. The warp's origin is the frame's centre and its source
// positions are column centres, so a half turn maps column i to W - i: the
// comparison shifts FFmpeg's picture by one pixel and leaves out the edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvWarp.h"
#include "warp_internal.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Buffer = std::unique_ptr<CMvComplexFrameBuffer>;

Buffer Make(u32 w, u32 h) {
  return Buffer(CMvComplexFrameBuffer::Create(
      w, h, SFrameBufferFormat(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, true)));
}

// Values within [0.2, 0.8], neighbours differing by up to the full range.
Buffer Picture(u32 w, u32 h) {
  Buffer b = Make(w, h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      float v[4];
      for (int c = 0; c < 4; ++c) v[c] = 0.5f + 0.3f * std::sin(1.7f * x + 2.3f * y + 0.9f * c + 0.01f * x * y);
      b->SetPixelFloat(x, y, v);
    }
  return b;
}

class FFmpegWarp : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/reframing_ffmpeg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    if (std::system("ffmpeg -hide_banner -loglevel error -version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ffmpeg not installed";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Planes G, B, R, A of float32 little-endian.
  void WriteRaw(const CMvComplexFrameBuffer& b, const std::string& file) {
    const u32 w = b.GetWidth(), h = b.GetHeight();
    std::vector<float> planes(size_t(w) * h * 4);
    static const int kPlaneChannel[4] = {1, 2, 0, 3};
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        float v[4];
        b.GetPixelFloat(x, y, v);
        for (int p = 0; p < 4; ++p) planes[size_t(p) * w * h + size_t(y) * w + x] = v[kPlaneChannel[p]];
      }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(planes.data()),
                                                std::streamsize(planes.size() * 4));
  }

  // out[y][x][rgba] of FFmpeg's result.
  std::vector<float> Filter(const CMvComplexFrameBuffer& src, const std::string& filter, u32 outW, u32 outH) {
    const std::string in = dir + "/in.raw", out = dir + "/out.raw";
    WriteRaw(src, in);
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt gbrapf32le -s " +
                            std::to_string(src.GetWidth()) + "x" + std::to_string(src.GetHeight()) + " -i '" + in +
                            "' -vf '" + filter + "' -f rawvideo -pix_fmt gbrapf32le '" + out + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<float> planes(size_t(outW) * outH * 4);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(planes.data()),
                                              std::streamsize(planes.size() * 4));
    std::vector<float> rgba(planes.size());
    static const int kPlaneChannel[4] = {1, 2, 0, 3};
    for (u32 i = 0; i < outW * outH; ++i)
      for (int p = 0; p < 4; ++p) rgba[size_t(i) * 4 + kPlaneChannel[p]] = planes[size_t(p) * outW * outH + i];
    return rgba;
  }

  // Largest difference of warp(x, y) against ref(x - sx, y - sy) inside the
  // given border.
  static float Compare(const CMvComplexFrameBuffer& warp, const std::vector<float>& ref, int sx, int sy,
                       u32 border) {
    const u32 w = warp.GetWidth(), h = warp.GetHeight();
    float worst = 0;
    for (u32 y = border; y + border < h; ++y)
      for (u32 x = border; x + border < w; ++x) {
        float v[4];
        warp.GetPixelFloat(x, y, v);
        const size_t at = (size_t(y - sy) * w + (x - sx)) * 4;
        for (int c = 0; c < 4; ++c) worst = std::fmax(worst, std::fabs(v[c] - ref[at + c]));
      }
    return worst;
  }

  std::string dir;
};

// On a whole-pixel position the cubic's table gives the two neighbours the
// entry below distance 1, w1 = f(511 x 2 / 1023) ~ 0.000977, instead of 0:
// the pixel is (p + w1 (l + r)) / (1 + 2 w1) per axis, off by at most
// 2 w1 (max - min) / (1 + 2 w1) for each axis the neighbours differ in.
float TableBound() {
  const double d = 511.0 * 2.0 / 1023.0, w1 = d * d * d - 2 * d * d + 1;
  return float(2 * (2 * w1 * 0.6 / (1 + 2 * w1))) + 1e-6f;
}

TEST_F(FFmpegWarp, HalfTurnMatchesBothFlipsShiftedByOnePixel) {
  Buffer src = Picture(40, 26);
  CMv2DTransformation t;
  t.Rotate(kPi);
  Buffer dst = Make(40, 26);
  WarpFrameBufferCentered(t, src.get(), dst.get());
  const std::vector<float> ref = Filter(*src, "hflip,vflip", 40, 26);
  // Columns next to the edge also see a transparent neighbour: left out.
  EXPECT_LT(Compare(*dst, ref, 1, 1, 2), TableBound());
}

TEST_F(FFmpegWarp, QuarterTurnMatchesTransposeShiftedByOnePixel) {
  Buffer src = Picture(40, 26);
  CMv2DTransformation t;
  t.Rotate(kPi / 2);
  Buffer dst = Make(26, 40);
  WarpFrameBufferCentered(t, src.get(), dst.get());
  const std::vector<float> ref = Filter(*src, "transpose=clock", 26, 40);
  EXPECT_LT(Compare(*dst, ref, 1, 0, 2), TableBound());
}

TEST_F(FFmpegWarp, WholePixelMovesMatchCrop) {
  Buffer src = Picture(48, 30);
  for (int m : {1, 3, 7}) {
    CMv2DTransformation t;
    const double move[2] = {-double(m), -double(2 * m)};
    t.Translate(move);
    Buffer general = Make(48 - m, 30 - 2 * m), separable = Make(48 - m, 30 - 2 * m);
    const i32 zero[2] = {0, 0};
    MvWarpDetail::GeneralWarp(t, src.get(), zero, general.get(), MvWarpDetail::BoundKernel());
    TranslateFrameBufferBicubic(t, src.get(), zero, separable.get());
    // The destination's centre sits Wd/2 from its first column; the move is
    // measured from there, so the crop starts at the move itself.
    const std::vector<float> ref = Filter(*src, "crop=" + std::to_string(48 - m) + ":" + std::to_string(30 - 2 * m) +
                                                    ":" + std::to_string(m) + ":" + std::to_string(2 * m),
                                          48 - m, 30 - 2 * m);
    EXPECT_LT(Compare(*general, ref, 0, 0, 1), TableBound()) << m;
    EXPECT_EQ(Compare(*separable, ref, 0, 0, 1), 0.0f) << m;
  }
}

// Scales against libswscale's bicubic with B = 0, C = 1, which is the same
// cubic (|x|^3 - 2x^2 + 1 inside 1), widened by 1/s when reducing as the
// warp does. swscale places destination pixel centres at (i + 0.5) / s - 0.5,
// the warp at (i - Wd/2) / s + Ws/2: a destination move of s/2 - 1/2 aligns
// them. The edges differ (swscale repeats the border, the warp fades to
// transparent black), so only the interior is compared. swscale quantises
// its weights (about 5e-4 measured) and the warp's table steps by 2/1023.
TEST_F(FFmpegWarp, ScalesMatchSwscaleBicubicInTheInterior) {
  Buffer src = Make(64, 48);
  for (u32 y = 0; y < 48; ++y)
    for (u32 x = 0; x < 64; ++x) {
      float v[4];
      for (int c = 0; c < 4; ++c) v[c] = 0.5f + 0.3f * std::sin(0.3f * x + 0.45f * y + c) * std::cos(0.2f * x - 0.1f * y);
      src->SetPixelFloat(x, y, v);
    }
  for (double s : {2.0, 0.5, 0.75}) {
    const u32 w = u32(64 * s), h = u32(48 * s);
    CMv2DTransformation t;
    const double f[2] = {s, s}, move[2] = {s / 2 - 0.5, s / 2 - 0.5};
    t.Scale(f);
    t.Translate(move);
    Buffer dst = Make(w, h);
    WarpFrameBufferCentered(t, src.get(), dst.get());
    const std::vector<float> ref = Filter(
        *src, "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=bicubic+accurate_rnd+full_chroma_int:param0=0:param1=1",
        w, h);
    // Measured up to 4.4e-4 (at 1/2).
    EXPECT_LT(Compare(*dst, ref, 0, 0, 6), 1e-3f) << "scale " << s;
  }
}

// A constant picture stays constant within a few ulp: each pixel is a sum
// of weights times the value, times 1/S.
TEST_F(FFmpegWarp, ConstantPicturesStayConstant) {
  Buffer src = Make(64, 48);
  for (u32 y = 0; y < 48; ++y)
    for (u32 x = 0; x < 64; ++x) {
      float v[4] = {0.3f, 0.5f, 0.7f, 1.0f};
      src->SetPixelFloat(x, y, v);
    }
  CMv2DTransformation t;
  t.Rotate(0.3);
  const double s[2] = {0.6, 1.7};
  t.Scale(s);
  Buffer dst = Make(32, 24);
  WarpFrameBufferCentered(t, src.get(), dst.get());
  const float want[4] = {0.3f, 0.5f, 0.7f, 1.0f};
  for (u32 y = 8; y < 16; ++y)
    for (u32 x = 8; x < 24; ++x) {
      float v[4];
      dst->GetPixelFloat(x, y, v);
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(v[c], want[c], 8 * 1.2e-7f * want[c]) << x << "," << y;
    }
}

}  // namespace
