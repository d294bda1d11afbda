// Writes a small clip for a unit test into the test work folder and loads it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FixtureTable.h"
#include "MxfWalk.h"
#include "clipgen/Options.h"
#include "clipgen/Writer.h"

namespace cliptest {

inline std::filesystem::path WorkDir() {
  const char* env = std::getenv("CLIPGEN_TEST_DIR");
  std::filesystem::path dir = env && *env ? env : ::testing::TempDir();
  std::filesystem::create_directories(dir);
  return dir;
}

struct Clip {
  std::string path;
  nlohmann::json manifest;
  mxfwalk::Bytes bytes;
};

inline Clip Make(const std::string& name, const std::string& options) {
  auto args = clipgen_fixtures::SplitOptions(options);
  Clip c;
  // Tests run as parallel processes: one file name per process, removed once read.
  c.path = (WorkDir() / (name + "." + std::to_string(::getpid()) + ".mxf")).string();
  args.push_back("-o");
  args.push_back(c.path);
  clipgen::Options o;
  std::string error;
  bool help = false;
  if (!clipgen::ParseOptions(args, o, error, help)) throw std::runtime_error(name + ": " + error);
  c.manifest = clipgen::WriteClip(o);
  c.bytes = mxfwalk::ReadFile(c.path);
  std::filesystem::remove(c.path);
  std::filesystem::remove(o.ManifestPath());
  return c;
}

// The first header metadata set of the given kind (key byte 14).
inline std::vector<mxfwalk::Item> SetOfKind(const Clip& c, uint8_t kind, int which = 0) {
  for (const auto& k : mxfwalk::Walk(c.bytes))
    if (mxfwalk::IsSet(k.key) && k.key[14] == kind && which-- == 0) return mxfwalk::Items(c.bytes, k);
  return {};
}

inline std::vector<mxfwalk::Item> FooterSegment(const Clip& c) {
  const auto klvs = mxfwalk::Walk(c.bytes);
  for (auto it = klvs.rbegin(); it != klvs.rend(); ++it)
    if (mxfwalk::IsIndexSegment(it->key)) return mxfwalk::Items(c.bytes, *it);
  return {};
}

inline const uint8_t* At(const Clip& c, uint64_t offset) { return c.bytes.data() + offset; }

}  // namespace cliptest
