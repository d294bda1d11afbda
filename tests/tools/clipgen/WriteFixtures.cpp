// CTest fixture setup: writes every clip fixture and fixtures.txt into the folder given as argv[1].
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "FixtureTable.h"
#include "clipgen/Options.h"
#include "clipgen/Writer.h"

// Generates the clips in table order and stops at the first one that cannot be parsed or written,
// so a non-zero exit means the set is incomplete: 2 for wrong usage, 1 for a failed clip or list.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: clipgen_write_fixtures FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::ofstream list(folder / "fixtures.txt");
  list << "# name good|broken clipgen-options (each clip is <name>.mxf with <name>.mxf.json)\n";
  for (const auto& f : clipgen_fixtures::Fixtures()) {
    auto args = clipgen_fixtures::SplitOptions(f.options);
    // Added to args alone, so the f.options text recorded in fixtures.txt stays free of the output
    // path.
    args.push_back("-o");
    args.push_back((folder / (f.name + ".mxf")).string());
    clipgen::Options options;
    std::string error;
    bool help = false;
    if (!clipgen::ParseOptions(args, options, error, help)) {
      std::fprintf(stderr, "%s: %s\n", f.name.c_str(), error.c_str());
      return 1;
    }
    try {
      clipgen::WriteClip(options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", f.name.c_str(), e.what());
      return 1;
    }
    list << f.name << ' ' << (f.good ? "good" : "broken") << ' ' << f.options << '\n';
  }
  // Closing flushes the buffered text, so a late write failure shows in the stream state tested
  // next.
  list.close();
  if (!list) {
    std::fprintf(stderr, "cannot write fixtures.txt\n");
    return 1;
  }
  return 0;
}
