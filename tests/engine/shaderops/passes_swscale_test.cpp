// The LQ demosaics against libswscale's Bayer input (FFmpeg's bilinear
// interpolation), run at test time in one slice (-threads 1
// -filter_threads 1: threaded runs copy within cells at slice edges), on
// 8-bit mosaics: within one code away from the two-pixel border, where
// libswscale copies instead of interpolating.
#include <cstdio>
#include <fstream>

#include "pass_reference_panel.h"

namespace pass_test {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char templ[] = "/tmp/shaderops_swscale_XXXXXX";
    const char* p = mkdtemp(templ);
    path = p ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

TEST(LqDebayerAgainstSwscale, InteriorWithinOneCode) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  constexpr std::uint32_t w = 24, h = 10;
  std::mt19937 g(31);
  std::vector<unsigned char> bytes(w * h);
  for (auto& b : bytes) b = static_cast<unsigned char>(g() & 0xFF);
  std::ofstream(dir.path + "/in.raw", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), w * h);
  Mosaic m(w, h);
  for (std::size_t i = 0; i < bytes.size(); ++i) m.pixels[i] = bytes[i] / 255.0f;
  for (const char* pattern : {"rggb", "bggr", "grbg", "gbrg"}) {
    SCOPED_TRACE(pattern);
    const std::string cmd = std::string("ffmpeg -v error -nostdin -y -threads 1 -filter_threads 1 -f rawvideo ") +
                            "-pix_fmt bayer_" + pattern + "8 -s 24x10 -i '" + dir.path + "/in.raw' -f rawvideo " +
                            "-pix_fmt rgb24 '" + dir.path + "/out.raw'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<unsigned char> want(w * h * 3);
    std::ifstream(dir.path + "/out.raw", std::ios::binary).read(reinterpret_cast<char*>(want.data()), want.size());
    std::string name = "LQDeBayer";
    for (const char* c = pattern; *c; ++c) name += char(*c - 'a' + 'A');
    for (const InjectedSet& set : InjectedSets()) {
      CMvCPUShaderExecutor ex;
      if (!Inject(ex, set)) continue;
      SCOPED_TRACE(set.name);
      Image dst(w, h, 96, true);
      CMvString n(name.c_str());
      ASSERT_TRUE(ex.Run(dst.fb.get(), m.fb.get(), &n, 1, nullptr, true, 1, nullptr, 0, 0, nullptr, 0));
      for (std::uint32_t y = 2; y + 2 < h; ++y)
        for (std::uint32_t x = 2; x + 2 < w; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(dst.At(x, y)[c] * 255.0, want[(y * w + x) * 3 + c], 1.0) << x << "," << y << " ch " << c;
    }
  }
}

}  // namespace
}  // namespace pass_test
