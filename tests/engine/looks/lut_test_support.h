// Fixtures of the LUT tests: a private folder per run and small LUT images.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tinctor/looks/Mv3DLUT.h"

namespace luttest {

// The run's own folder; the settings are built over folders inside it.
inline const std::string& Folder() {
  static std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "looks_tests_XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    for (const char* sub : {"/app", "/user", "/files"}) std::filesystem::create_directories(d + sub);
    setenv("TINCTOR_APP_FOLDER", (d + "/app").c_str(), 1);
    setenv("TINCTOR_USER_FOLDER", (d + "/user").c_str(), 1);
    return d;
  }();
  return dir;
}

struct FolderCleanup : ::testing::Environment {
  void SetUp() override { Folder(); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }
};

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = Folder() + "/files/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

inline void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
inline void PutF32(std::vector<uint8_t>& v, float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  PutU32(v, x);
}

// "MVTX" image of an n-node cube (or table) whose entries come from fn.
template <class Fn>
std::vector<uint8_t> Mvtx(uint32_t n, bool cube, Fn fn) {
  std::vector<uint8_t> v = {'M', 'V', 'T', 'X'};
  PutU32(v, n);
  PutU32(v, cube ? 3 : 1);
  PutU32(v, 0);
  const uint32_t count = cube ? n * n * n : n;
  for (uint32_t i = 0; i < count; ++i) {
    float rgb[3];
    fn(i, rgb);
    for (float f : rgb) PutF32(v, f);
  }
  return v;
}

// An identity cube times a gain.
inline std::vector<uint8_t> IdentityMvtx(uint32_t n, float gain = 1.0f) {
  return Mvtx(n, true, [&](uint32_t i, float* rgb) {
    rgb[0] = gain * float(i % n) / float(n - 1);
    rgb[1] = gain * float(i / n % n) / float(n - 1);
    rgb[2] = gain * float(i / n / n) / float(n - 1);
  });
}

}  // namespace luttest
