// The recipe kernels against FFmpeg: kind 27 against frames FFmpeg's v210
// encoder writes, kind 4 against its yuyv422 packing, and byte swaps,
// channel orders and opaque-alpha expansion against libswscale's packed
// conversions. Every runnable variant is checked.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "kernel_harness.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

using namespace kernel_test;

namespace {

constexpr int kWidth = 192, kHeight = 8;  // v210 rows of 192 pixels are 512 bytes, no padding

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

class CFolder {
 public:
  CFolder() {
    m_path = std::filesystem::temp_directory_path() / ("fastfb-ffmpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_path);
  }
  ~CFolder() { std::filesystem::remove_all(m_path); }
  std::string operator/(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

std::vector<u8> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void Ffmpeg(const std::string& args) {
  const std::string cmd = "ffmpeg -v error -nostdin -y " + args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string Raw(const char* format) {
  return std::string("-f rawvideo -pix_fmt ") + format + " -s " + std::to_string(kWidth) + "x" +
         std::to_string(kHeight) + " ";
}

// Every distinct kernel the builder picks over the profiles this processor
// can run, with the profile that picks it.
template <class Build>
std::vector<std::pair<const SProfile*, OpKernel>> RunnableChoices(Build build) {
  std::vector<std::pair<const SProfile*, OpKernel>> out;
  std::set<OpKernel> seen;
  for (const auto& p : Profiles()) {
    CInjectedFeatures inject(p);
    std::unique_ptr<CMvOpRecipe> r(build());
    if (r && Runnable(r->kernel) && seen.insert(r->kernel).second) out.push_back({&p, r->kernel});
  }
  return out;
}

template <class Build>
std::vector<u8> RunRecipe(const SProfile& p, Build build, const u8* src, size_t srcBytes) {
  CInjectedFeatures inject(p);
  std::unique_ptr<CMvOpRecipe> r(build());
  const u32 count = u32(srcBytes / 16) / r->inputUnits * r->inputUnits;
  std::vector<u8> in(src, src + srcBytes), out(size_t(r->InputToOutputUnits(count)) * 16 + 64);
  in.resize(srcBytes + 64);
  r->Apply(out.data(), in.data(), count);
  out.resize(size_t(r->InputToOutputUnits(count)) * 16);
  return out;
}

// One frame through libswscale between two packed formats.
std::vector<u8> Swscale(AVPixelFormat from, AVPixelFormat to, const std::vector<u8>& src, int srcBytesPerPixel,
                        int dstBytesPerPixel) {
  SwsContext* c = sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to, SWS_POINT, nullptr, nullptr, nullptr);
  EXPECT_NE(c, nullptr);
  std::vector<u8> dst(size_t(kWidth) * kHeight * dstBytesPerPixel);
  const u8* srcPlanes[4] = {src.data()};
  int srcStride[4] = {kWidth * srcBytesPerPixel};
  u8* dstPlanes[4] = {dst.data()};
  int dstStride[4] = {kWidth * dstBytesPerPixel};
  sws_scale(c, srcPlanes, srcStride, 0, kHeight, dstPlanes, dstStride);
  sws_freeContext(c);
  return dst;
}

std::vector<u8> RandomFrame(size_t bytes, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> v(bytes);
  for (auto& b : v) b = u8(rng());
  return v;
}

}  // namespace

// v210 keeps Cb, Y, Cr, Y ... in its words; the expansion that follows in
// an import assumes Y, Cb, Y, Cr, so the comparison is at the unpacking
// step: the 12 fields of every 16 bytes against the planes.
TEST(FfmpegKernels, Kind27UnpacksFfmpegsV210) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  CFolder dir;
  Ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
         ":rate=1 -frames:v 1 -pix_fmt yuv422p10le -f rawvideo " + dir / "planes.yuv");
  Ffmpeg(Raw("yuv422p10le") + "-i " + dir / "planes.yuv" + " -c:v v210 -f rawvideo " + dir / "frame.v210");
  const auto planes = ReadAll(dir / "planes.yuv"), v210 = ReadAll(dir / "frame.v210");
  ASSERT_EQ(planes.size(), size_t(kWidth) * kHeight * 4);
  ASSERT_EQ(v210.size(), size_t(kWidth) / 6 * 16 * kHeight);
  const u8* y = planes.data();
  const u8* cb = y + kWidth * kHeight * 2;
  const u8* cr = cb + kWidth * kHeight;
  auto build = [] { return fastfb::BuildImportUnpackRecipe(27); };
  const size_t rowBytes = size_t(kWidth) / 6 * 16;
  for (const auto& [profile, kernel] : RunnableChoices(build))
    for (int row = 0; row < kHeight; ++row) {
      const auto words = RunRecipe(*profile, build, v210.data() + row * rowBytes, rowBytes);
      ASSERT_EQ(words.size(), size_t(kWidth) * 2 * 2);
      for (int g = 0; g < kWidth / 6; ++g) {
        const size_t c = row * (kWidth / 2) + 3 * g, l = row * kWidth + 6 * g;
        const u16 want[12] = {Get<u16>(cb, c),     Get<u16>(y, l),      Get<u16>(cr, c),     Get<u16>(y, l + 1),
                              Get<u16>(cb, c + 1), Get<u16>(y, l + 2),  Get<u16>(cr, c + 1), Get<u16>(y, l + 3),
                              Get<u16>(cb, c + 2), Get<u16>(y, l + 4),  Get<u16>(cr, c + 2), Get<u16>(y, l + 5)};
        for (int k = 0; k < 12; ++k)
          ASSERT_EQ(Get<u16>(words.data(), 12 * g + k), want[k])
              << KernelName(kernel) << " row " << row << " group " << g << " field " << k;
      }
    }
}

// yuyv422 groups (Y0, U, Y1, V) expand to (Y0, U, V, 255) and (Y1, 0, 0, 255).
TEST(FfmpegKernels, Kind4ExpandsFfmpegsYuyv422) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  CFolder dir;
  Ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
         ":rate=1 -frames:v 1 -pix_fmt yuv422p -f rawvideo " + dir / "planes.yuv");
  Ffmpeg(Raw("yuv422p") + "-i " + dir / "planes.yuv" + " -pix_fmt yuyv422 -f rawvideo " + dir / "frame.yuyv");
  const auto planes = ReadAll(dir / "planes.yuv"), yuyv = ReadAll(dir / "frame.yuyv");
  ASSERT_EQ(yuyv.size(), size_t(kWidth) * kHeight * 2);
  const u8* y = planes.data();
  const u8* u = y + kWidth * kHeight;
  const u8* v = u + kWidth * kHeight / 2;
  auto build = [] { return fastfb::BuildImportChromaRecipe(4, 1); };
  for (const auto& [profile, kernel] : RunnableChoices(build))
    for (int row = 0; row < kHeight; ++row) {
      const auto px = RunRecipe(*profile, build, yuyv.data() + row * kWidth * 2, size_t(kWidth) * 2);
      ASSERT_EQ(px.size(), size_t(kWidth) * 4);
      for (int x = 0; x < kWidth; ++x) {
        const size_t l = row * kWidth + x, c = row * (kWidth / 2) + x / 2;
        const u8 want[4] = {y[l], u8(x % 2 ? 0 : u[c]), u8(x % 2 ? 0 : v[c]), 255};
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(px[4 * x + k], want[k]) << KernelName(kernel) << " row " << row << " pixel " << x << " sample " << k;
      }
    }
}

namespace {
struct SSwsCase {
  const char* name;
  AVPixelFormat from, to;
  int fromBytes, toBytes;
  std::function<CMvOpRecipe*()> build;
};
}  // namespace

// Whole frames of random samples: libswscale's packed conversion and the
// recipe give the same bytes. (Its rgba64 to bgra64 goes through its scaler
// and is not exact, 1007 becoming 1006, so the 16-bit orders have their
// reference check only.)
TEST(FfmpegKernels, PackedConversionsMatchLibswscale) {
  const SSwsCase cases[] = {
      {"rgb48le to rgb48be", AV_PIX_FMT_RGB48LE, AV_PIX_FMT_RGB48BE, 6, 6, [] { return fastfb::BuildByteSwapRecipe(2); }},
      {"rgba64le to rgba64be", AV_PIX_FMT_RGBA64LE, AV_PIX_FMT_RGBA64BE, 8, 8,
       [] { return fastfb::BuildByteSwapRecipe(2); }},
      {"rgba to bgra", AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA, 4, 4, [] { return fastfb::BuildSwizzleRecipe(6, 1); }},
      {"rgba to argb", AV_PIX_FMT_RGBA, AV_PIX_FMT_ARGB, 4, 4, [] { return fastfb::BuildSwizzleRecipe(10, 1); }},
      {"rgba to abgr", AV_PIX_FMT_RGBA, AV_PIX_FMT_ABGR, 4, 4, [] { return fastfb::BuildSwizzleRecipe(24, 1); }},
      {"rgb24 to rgba", AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA, 3, 4, [] { return fastfb::BuildImportArrangeRecipe(2, 1); }},
  };
  for (const auto& c : cases) {
    const auto src = RandomFrame(size_t(kWidth) * kHeight * c.fromBytes, u32(c.fromBytes * 31 + c.toBytes));
    const auto want = Swscale(c.from, c.to, src, c.fromBytes, c.toBytes);
    for (const auto& [profile, kernel] : RunnableChoices(c.build)) {
      const auto got = RunRecipe(*profile, c.build, src.data(), src.size());
      ASSERT_GE(got.size(), want.size()) << c.name;
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << c.name << " with " << KernelName(kernel) << " at byte " << i;
    }
  }
}
