// "Rec709ToPQ" against FFmpeg's zscale (zimg), run at test time: signals
// in [0, 1] through the BT.709 inverse OETF (computed here; zscale's
// tin=709 decodes with the BT.1886 display curve instead), then zscale from
// linear BT.709 to ST 2084 with P3 primaries, 100 cd/m2 at 1. Bound 2.5e-2
// relative: the pass's final power raises a ratio just below 1 to m2 =
// 78.84, and LG2.s's reciprocal estimate (relative 1.5 x 2^-12) moves log2
// of that ratio's mantissa (near 2) by up to 3.6e-4, so up to 2% of the
// output; 1.6e-2 is measured here.
#include <cstdio>
#include <fstream>

#include "pass_reference_panel.h"

namespace pass_test {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char templ[] = "/tmp/shaderops_zscale_XXXXXX";
    const char* p = mkdtemp(templ);
    path = p ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

double InverseOetf(double a) { return a < 0.081 ? a / 4.5 : std::pow((a + 0.099) / 1.099, 1 / 0.45); }

TEST(Rec709ToPqAgainstZscale, SignalsInTheUnitRange) {
  if (std::system("ffmpeg -hide_banner -filters 2>/dev/null | grep -q zscale") != 0) GTEST_SKIP() << "no zscale";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  constexpr std::uint32_t w = 24, h = 10;
  Image src(w, h, 96, true);
  std::mt19937 g(17);
  Fill(src, g, 0.0, 1.0);
  src.At(0, 0)[0] = 0.081f, src.At(1, 0)[0] = 1.0f, src.At(2, 0)[0] = 0.0f;
  // Planar G, B, R floats of the linear light.
  {
    std::ofstream in(dir.path + "/in.raw", std::ios::binary);
    for (int plane : {1, 2, 0})
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          const float v = float(InverseOetf(src.At(x, y)[plane]));
          in.write(reinterpret_cast<const char*>(&v), 4);
        }
  }
  const std::string cmd = "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt gbrpf32le -s " + std::to_string(w) + "x" +
                          std::to_string(h) + " -i '" + dir.path +
                          "/in.raw' -vf zscale=tin=linear:t=smpte2084:pin=709:p=smpte432:npl=100 -f rawvideo "
                          "-pix_fmt gbrpf32le '" + dir.path + "/out.raw'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<float> out(std::size_t{w} * h * 3);
  std::ifstream(dir.path + "/out.raw", std::ios::binary).read(reinterpret_cast<char*>(out.data()), out.size() * 4);
  const auto want = [&](std::uint32_t x, std::uint32_t y, int c) {
    const int plane = c == 0 ? 2 : c - 1;
    return double(out[(std::size_t(plane) * h + y) * w + x]);
  };
  Variables v;
  for (const InjectedSet& set : InjectedSets()) {
    CMvCPUShaderExecutor ex;
    if (!Inject(ex, set)) continue;
    SCOPED_TRACE(set.name);
    Image dst(w, h, 96, true);
    CMvString n("Rec709ToPQ");
    ASSERT_TRUE(ex.Run(dst.fb.get(), src.fb.get(), &n, 1, &v, true, 1, nullptr, 0, 0, nullptr, 0));
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          ASSERT_NEAR(dst.At(x, y)[c], want(x, y, c), 2e-5 + 2.5e-2 * want(x, y, c)) << x << "," << y << " ch " << c;
        }
  }
}

}  // namespace
}  // namespace pass_test
