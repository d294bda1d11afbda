/*
 * Parses the command line and writes one clip, reporting errors on stderr; the exit code is 2 for
 * bad options, 1 when writing throws, and 0 after success or the help text.
 */
#include <cstdio>
#include <exception>

#include "clipgen/Options.h"
#include "clipgen/Writer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  clipgen::Options options;
  std::string error;
  bool help = false;
  if (!clipgen::ParseOptions(args, options, error, help)) {
    std::fprintf(stderr, "clipgen: %s\n(clipgen --help lists the options)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fputs(clipgen::HelpText().c_str(), stdout);
    return 0;
  }
  try {
    clipgen::WriteClip(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clipgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
