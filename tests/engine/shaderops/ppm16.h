// 16-bit PPM files for the tests that hand images to ImageMagick, in a
// temporary folder of the test's own.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ppm16 {

struct TempDir {
  std::string path;
  explicit TempDir(const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp fills in the X's of the string itself, hence data(); on failure path stays empty.
    const char* p = mkdtemp(templ.data());
    path = p ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
};

inline void Write(const std::string& file, const std::vector<std::uint16_t>& rgb, int w, int h) {
  std::ofstream out(file, std::ios::binary);
  // With a maximum above 255 a P6 sample is two bytes, high byte first: 0x1234 becomes 12 34.
  out << "P6\n" << w << " " << h << "\n65535\n";
  for (std::uint16_t v : rgb) out.put(char(v >> 8)), out.put(char(v & 255));
}

inline bool Read(const std::string& file, std::vector<std::uint16_t>& rgb, int w, int h) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int fw = 0, fh = 0, max = 0;
  in >> magic >> fw >> fh >> max;
  // One whitespace byte ends the header; skipping more could eat samples that look like
  // whitespace.
  in.get();
  if (magic != "P6" || fw != w || fh != h || max != 65535) return false;
  rgb.resize(std::size_t(w) * h * 3);
  for (auto& v : rgb) {
    const int hi = in.get(), lo = in.get();
    v = std::uint16_t(hi << 8 | lo);
  }
  // A file that ends early fails here, after rgb was resized.
  return bool(in);
}

}  // namespace ppm16
