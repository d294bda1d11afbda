// Every conversion gives the same bytes under narrowed feature sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the digest program once for each feature list and returns the first line it prints, so that
// the test can compare narrowed sets with the full one.
std::string Digest(const char* features) {
  std::string cmd = std::string(FRAME_DIGEST_PROGRAM) + " " + features;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "no process";
  char line[64] = {};
  std::string out = std::fgets(line, sizeof line, p) ? line : "";
  pclose(p);
  return out;
}

TEST(FeatureSets, ConversionsAreByteIdentical) {
  const std::string full = Digest("");
  // Sixteen characters plus the newline that fgets keeps.
  ASSERT_EQ(full.size(), 17u) << full;
  EXPECT_EQ(Digest("MMX SSE SSE2"), full);
  EXPECT_EQ(Digest("MMX SSE SSE2 SSE3 SSSE3 SSE4.1"), full);
  EXPECT_EQ(Digest("MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 AVX AVX2 FMA F16C"), full);
}

}  // namespace
