// Helpers of the image file tests: a scratch folder, files, and the outside
// tools (FFmpeg, ImageMagick) that make and judge fixtures at test time.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace imagefiles_test {

// Made on first use, removed with everything in it when the program exits.
// Kept on the heap: the removal runs after function statics are destroyed.
inline std::string ScratchFolder() {
  static const std::string* const folder = [] {
    std::string pattern = ::testing::TempDir() + "imagefiles-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const char* made = mkdtemp(buf.data());
    auto* path = new std::string(std::string(made ? made : "/tmp") + "/");
    if (made)
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
      });
    return path;
  }();
  return *folder;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// FFmpeg's RGBA decoding of an image file, or empty on failure.
inline std::vector<unsigned char> FfmpegRgba(const std::string& path) {
  const std::string raw = path + ".ffmpeg.rgba";
  if (!RunTool("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt rgba '" + raw + "'")) return {};
  return ReadBytes(raw);
}

// ImageMagick's 8-bit RGBA decoding of an image file.
inline std::vector<unsigned char> MagickRgba(const std::string& path) {
  const std::string raw = path + ".magick.rgba";
  if (!RunTool("convert '" + path + "' -depth 8 'rgba:" + raw + "'")) return {};
  return ReadBytes(raw);
}

inline unsigned U16(const std::vector<unsigned char>& d, size_t o) { return d[o] | (d[o + 1] << 8); }
inline unsigned U32(const std::vector<unsigned char>& d, size_t o) {
  return d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | (unsigned(d[o + 3]) << 24);
}
inline void Put32(std::vector<unsigned char>& d, size_t o, unsigned v) {
  for (int i = 0; i < 4; ++i) d[o + i] = (unsigned char)(v >> (8 * i));
}

}  // namespace imagefiles_test
