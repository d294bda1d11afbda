// 4:2:0 to RGBA against libswscale's yuv420p to planar float RGB, with its
// chroma taken as sited on the even luma samples and interpolated linearly
// to full resolution both ways.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fastfb_test_util.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

struct SFrame {
  u32 w, h;
  std::vector<u8> y, cb, cr;  // chroma (w + 1) / 2 x (h + 1) / 2
};

// R, G, B planes in float as libswscale converts the frame; empty when it
// cannot.
std::vector<float> Swscale(const SFrame& f) {
  SwsContext* c = sws_alloc_context();
  if (!c) return {};
  av_opt_set_int(c, "srcw", f.w, 0);
  av_opt_set_int(c, "srch", f.h, 0);
  av_opt_set_int(c, "dstw", f.w, 0);
  av_opt_set_int(c, "dsth", f.h, 0);
  av_opt_set_int(c, "src_format", AV_PIX_FMT_YUV420P, 0);
  av_opt_set_int(c, "dst_format", AV_PIX_FMT_GBRPF32LE, 0);
  av_opt_set_int(c, "sws_flags", SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND | SWS_BITEXACT,
                 0);
  // Chroma on the even luma samples of the even rows.
  av_opt_set_int(c, "src_h_chr_pos", 0, 0);
  av_opt_set_int(c, "src_v_chr_pos", 0, 0);
  std::vector<float> out;
  if (sws_init_context(c, nullptr, nullptr) >= 0) {
    const size_t n = size_t(f.w) * f.h;
    std::vector<float> g(n), b(n), r(n);
    const int cw = int((f.w + 1) / 2);
    const u8* in[3] = {f.y.data(), f.cb.data(), f.cr.data()};
    const int inStride[3] = {int(f.w), cw, cw};
    u8* planes[3] = {reinterpret_cast<u8*>(g.data()), reinterpret_cast<u8*>(b.data()), reinterpret_cast<u8*>(r.data())};
    const int outStride[3] = {int(4 * f.w), int(4 * f.w), int(4 * f.w)};
    if (sws_scale(c, in, inStride, 0, int(f.h), planes, outStride) == int(f.h)) {
      out = r;
      out.insert(out.end(), g.begin(), g.end());
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  sws_freeContext(c);
  return out;
}

}  // namespace

// libswscale's default yuv420p matrix (BT.601, limited range) as the
// buffer's decoding matrix. Its results are clipped to 0..1 and carry its
// fixed-point coefficients and rounding: they agree within a twentieth of
// an 8-bit code (seen: 0.015). Even sizes only: for an odd width libswscale
// scales the chroma by 19/37 rather than 1/2, another siting.
TEST(ChromaFfmpeg, FourTwoZeroAgreesWithLibswscale) {
  const double a = 255.0 / 219, c = 255.0 / 224, y0 = -16.0 / 219, c0 = 128.0 / 224;
  const double kr = 1.402, kb = 1.772, gb = 2 * 0.114 * 0.886 / 0.587, gr = 2 * 0.299 * 0.701 / 0.587;
  const double decode[12] = {a, 0,       kr * c,  y0 - kr * c0,           a, -gb * c, -gr * c,
                             y0 + (gb + gr) * c0, a, kb * c, 0,       y0 - kb * c0};
  for (const auto& [w, h] : {std::pair<u32, u32>{64, 36}, {38, 22}}) {
    SFrame f{w, h, {}, {}, {}};
    const u32 cw = (w + 1) / 2, ch = (h + 1) / 2;
    u32 seed = w * 31 + h;
    auto next = [&seed](u32 lo, u32 hi) {
      seed = seed * 1664525u + 1013904223u;
      return u8(lo + (seed >> 8) % (hi - lo + 1));
    };
    for (u32 i = 0; i < w * h; ++i) f.y.push_back(next(16, 235));
    for (u32 i = 0; i < cw * ch; ++i) f.cb.push_back(next(16, 240)), f.cr.push_back(next(16, 240));
    const std::vector<float> want = Swscale(f);
    ASSERT_EQ(want.size(), size_t(3) * w * h) << "libswscale did not convert the frame";

    Buffer b(w, h, false, 1, 5, 1, false, false);
    ASSERT_TRUE(b.Allocate());
    std::memset(b.GetPlaneData(0), 0, b.GetPlaneBytes());
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        u8* px = Row(b, 0, y) + 4 * x;
        px[0] = f.y[y * w + x];
        if (x % 2 == 0 && y % 2 == 0) {
          px[1] = f.cb[(y / 2) * cw + x / 2];
          px[2] = f.cr[(y / 2) * cw + x / 2];
        }
        px[3] = 255;
      }
    b.SetMatrix(decode, true);
    ASSERT_TRUE(b.ConvertFormat(2, 1, 1, false));
    // libswscale widens 8-bit samples by 256, not 257: full scale comes out
    // as 65280 / 65535.
    const double kWiden = 65535.0 / 65280.0;
    double worst = 0;
    for (u32 k = 0; k < 3; ++k)
      for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
          float got;
          std::memcpy(&got, Row(b, 0, y) + 16 * x + 4 * k, 4);
          const double diff = std::fabs(std::clamp(double(got), 0.0, 1.0) - std::min(1.0, want[(size_t(k) * h + y) * w + x] * kWiden));
          worst = std::max(worst, diff);
        }
    RecordProperty("worst", std::to_string(worst));
    EXPECT_LT(worst, 0.05 / 255) << w << "x" << h;
  }
}
