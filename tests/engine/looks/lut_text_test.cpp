// The text LUT forms: ".cube", Truelight cube and the 3DL family, with the
// input-node line, as tables of small texts.
#include <clocale>
#include <cmath>
#include <sstream>

#include "lut_test_support.h"

using Tinctor::CMv3DLUT;

namespace {

// required is 0 for either kind, 1 for a table and 2 for a cube, as the tables below use it. The
// length excludes the string's terminator, so the parser must stop by count and not by looking for
// a zero byte.
bool ParseText(CMv3DLUT& lut, const std::string& text, bool upsample = false, uint32_t required = 0) {
  return lut.Parse(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), upsample, required,
                   false);
}

// count float triples "i/d ..." for a cube of n nodes (red fastest).
std::string FloatTriples(uint32_t n, uint32_t count, float gain = 1.0f) {
  // count is separate from n so that a text can be short or long on purpose: for n = 2, 8 lines
  // are complete, 7 are short and 9 are one too many. For a table, count equals n, so only red
  // rises and the other two stay 0.
  std::ostringstream s;
  for (uint32_t i = 0; i < count; ++i)
    s << gain * float(i % n) / float(n - 1) << ' ' << gain * float(i / n % n) / float(n - 1) << ' '
      << gain * float(i / n / n) / float(n - 1) << '\n';
  return s.str();
}

// size is the expected node count and is 0 for a refused text. cube is compared only when the
// parse should succeed.
struct TextCase {
  const char* name;
  std::string text;
  uint32_t required;
  bool ok;
  uint32_t size;
  bool cube;
};

void RunTable(const std::vector<TextCase>& cases, bool upsample = false) {
  for (const TextCase& c : cases) {
    // A new LUT for each case, so that a size of 0 after a refusal is the result of this text and
    // not left from the previous one.
    CMv3DLUT lut;
    EXPECT_EQ(ParseText(lut, c.text, upsample, c.required), c.ok) << c.name;
    EXPECT_EQ(lut.size, c.size) << c.name;
    if (c.ok) {
      EXPECT_EQ(bool(lut.is3D), c.cube) << c.name;
    }
  }
}

TEST(LutCubeText, Table) {
  const std::string size2 = "TITLE \"t\"\n# comment\nLUT_3D_SIZE 2\n";
  // Surplus data lines after a full cube are ignored, but a second size line there refuses the
  // whole file. Range lines may come before the size line, while data may not.
  RunTable({
      {"eight lines", size2 + FloatTriples(2, 8), 0, true, 2, true},
      {"seven lines", size2 + FloatTriples(2, 7), 0, false, 0, false},
      {"a ninth line is ignored", size2 + FloatTriples(2, 9), 0, true, 2, true},
      {"domain of another word", "DOMAIN_MID 0 0 0\n" + size2 + FloatTriples(2, 8), 0, false, 0, false},
      {"1-D of four", "LUT_1D_SIZE 4\n" + FloatTriples(4, 4), 0, true, 4, false},
      {"1-D where a cube is required", "LUT_1D_SIZE 4\n" + FloatTriples(4, 4), 2, false, 0, false},
      {"cube where a table is required", size2 + FloatTriples(2, 8), 1, false, 0, false},
      {"data before any size line", FloatTriples(2, 8), 0, false, 0, false},
      {"a cube of one node", "LUT_3D_SIZE 1\n0 0 0\n", 0, false, 0, false},
      {"input range before the size", "LUT_3D_INPUT_RANGE 0.0 1.0\n" + size2 + FloatTriples(2, 8), 0, true, 2, true},
      {"1-D input range", "LUT_1D_INPUT_RANGE -0.5 2\nLUT_1D_SIZE 4\n" + FloatTriples(4, 4), 0, true, 4, false},
      {"a second size line after the LUT", size2 + FloatTriples(2, 8) + "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n", 0, false, 0, false},
      {"a shaper section beside the cube", "LUT_1D_SIZE 2\n" + size2 + FloatTriples(2, 2) + FloatTriples(2, 8), 0, false, 0, false},
      {"CRLF and blanks", "\r\n  LUT_3D_SIZE   2  \r\n\r\n" + FloatTriples(2, 8), 0, true, 2, true},
  });
}

TEST(LutCubeText, DomainsAndOrder) {
  CMv3DLUT lut;
  // Three nodes over 0..2 are one unit apart, so the index scale is (3 - 1) / (2 - 0) = 1. The
  // fourth domain component is not in the file and stays 1.
  ASSERT_TRUE(ParseText(lut, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 3\n" + FloatTriples(3, 27)));
  EXPECT_FLOAT_EQ(lut.indexScale[0], 1.0f);
  EXPECT_EQ(lut.domainMax[3], 1.0f);
  // Entries are four floats each. Node r = 1, g = 2, b = 0 is entry 7, at offset 28, and holds
  // 0.5, 1, 0; the fourth float is filled with 1, as the file gives only three.
  const float* e = lut.data + (1 + 2 * 3 + 0 * 9) * 4;  // red fastest in the file
  EXPECT_FLOAT_EQ(e[0], 0.5f);
  EXPECT_FLOAT_EQ(e[1], 1.0f);
  EXPECT_FLOAT_EQ(e[2], 0.0f);
  EXPECT_EQ(e[3], 1.0f);

  // The same object is parsed again, so each successful parse must replace the earlier lattice and
  // its domain.
  ASSERT_TRUE(ParseText(lut, "LUT_1D_INPUT_RANGE -0.5 2\nLUT_1D_SIZE 4\n" + FloatTriples(4, 4)));
  EXPECT_EQ(lut.domainMin[0], -0.5f);
  EXPECT_EQ(lut.domainMax[2], 2.0f);
  // Covers an exponent, a leading plus and a negative integer. This line and the 7 that follow
  // make the 8 entries needed.
  ASSERT_TRUE(ParseText(lut, "LUT_3D_SIZE 2\n1e-1 +2.5 -3\n" + FloatTriples(2, 7)));
  EXPECT_FLOAT_EQ(lut.data[0], 0.1f);
  EXPECT_FLOAT_EQ(lut.data[1], 2.5f);
  EXPECT_FLOAT_EQ(lut.data[2], -3.0f);
}

// dims and lutLength are strings so that the table can pass values a number type would hide or
// reject. Without withCube the cube section is left out and the caller can append its own.
std::string Truelight(const std::string& dims, const std::string& lutLength, uint32_t w,
                      const std::string& inputLut, bool withCube = true) {
  std::string s = "# Truelight Cube v2.0\n# iDims " + dims + "\n# oDims 3\n";
  s += "# width " + std::to_string(w) + " " + std::to_string(w) + " " + std::to_string(w) + "\n";
  s += "# lutLength " + lutLength + "\n#\n# InputLUT\n" + inputLut;
  if (withCube) s += "#\n# Cube\n" + FloatTriples(w, w * w * w);
  return s + "# End\n";
}

// power 1 gives an identity and other powers a shaper: five entries with power 2 are 0, 0.0625,
// 0.25, 0.5625 and 1. L must be at least 2.
std::string Ramp(uint32_t L, float power) {
  std::ostringstream s;
  for (uint32_t i = 0; i < L; ++i) {
    const float v = std::pow(float(i) / float(L - 1), power);
    s << v << ' ' << v << ' ' << v << '\n';
  }
  return s.str();
}

TEST(LutTruelight, Table) {
  // In the case of lutLength 1, the first six characters of the ramp are exactly one line, "0 0
  // 0", so the data matches the header and the length itself is what gets refused. An input LUT
  // without a cube is accepted as a plain table.
  RunTable({
      {"identity input", Truelight("3", "4", 3, Ramp(4, 1)), 0, true, 3, true},
      {"iDims 2", Truelight("2", "4", 3, Ramp(4, 1)), 0, false, 0, false},
      {"uneven widths", "# Truelight Cube v2.0\n# width 17 17 33\n", 0, false, 0, false},
      {"width 1", Truelight("3", "0", 1, ""), 0, false, 0, false},
      {"lutLength 1", Truelight("3", "1", 3, Ramp(2, 1).substr(0, 6)), 0, false, 0, false},
      {"negative lutLength", Truelight("3", "-4", 3, ""), 0, false, 0, false},
      {"lutLength above 4096", Truelight("3", "4097", 3, ""), 0, false, 0, false},
      {"input only, a table", "# Truelight Cube v2.0\n# lutLength 4\n# InputLUT\n" + Ramp(4, 2), 0, true, 4, false},
      {"a data line after the header", "# Truelight Cube v2.0\n0 0 0\n", 0, false, 0, false},
      {"short cube", Truelight("3", "0", 3, "", false) + "# Cube\n" + FloatTriples(3, 26), 0, false, 0, false},
      {"cube where a table is required", Truelight("3", "4", 3, Ramp(4, 1)), 1, false, 0, false},
  });
}

TEST(LutTruelight, InputLutScaledForTheFinalNodeCount) {
  for (bool upsample : {false, true}) {
    CMv3DLUT lut;
    ASSERT_TRUE(ParseText(lut, Truelight("3", "5", 17, Ramp(5, 2)), upsample)) << upsample;
    ASSERT_NE(lut.subLUT, nullptr);
    // Upsampling turns 17 nodes into 32. Shaper output and domain run from the first texel centre,
    // 0.5 / n, to the last, 1 - 0.5 / n, so they must be computed from the final n; values made
    // for 17 would miss the centres of 32.
    const float n = upsample ? 32.0f : 17.0f;
    EXPECT_EQ(lut.size, uint32_t(n));
    EXPECT_FLOAT_EQ(lut.domainMin[0], 0.5f / n);
    EXPECT_FLOAT_EQ(lut.domainMax[1], 1.0f - 0.5f / n);
    if (!upsample) {
      EXPECT_EQ(lut.subLUT->size, 5u);
      // The second entry is 0.25 squared, 0.0625. Squeezed between the texel centres it becomes
      // 0.0625 * 16 / 17 + 1 / 34, about 0.0882.
      EXPECT_FLOAT_EQ(lut.subLUT->data[1 * 4], 0.0625f * 16 / 17 + 1.0f / 34);
      EXPECT_FLOAT_EQ(lut.subLUT->data[4 * 4 + 2], 1.0f - 1.0f / 34);
    }
    // Through the shaper (x squared) into an identity cube; the upsampled
    // shaper is a curve through the five values, not their polyline.
    float rgb[3] = {0.5f, 0.5f, 0.5f};
    lut.Apply(rgb);
    // Input 0.5 falls on the third of the five shaper entries, so without upsampling only rounding
    // error remains.
    EXPECT_NEAR(rgb[0], 0.25f, upsample ? 0.01 : 1e-6) << upsample;
  }
  CMv3DLUT id;
  // An identity input LUT is dropped, and the domain then starts at 0 and not at half a texel.
  ASSERT_TRUE(ParseText(id, Truelight("3", "4", 3, Ramp(4, 1))));
  EXPECT_EQ(id.subLUT, nullptr);
  EXPECT_EQ(id.domainMin[0], 0.0f);
}

// Integer division rounds down: 5 nodes up to 1023 give 0 255 511 767 1023. count must be at least
// 2.
std::string Nodes(uint32_t count, uint32_t last) {
  std::string s;
  for (uint32_t k = 0; k < count; ++k) s += std::to_string(k * last / (count - 1)) + (k + 1 < count ? " " : "\n");
  return s;
}

// n^3 integer triples, blue fastest, red slowest; the red channel of node
// (r, g, b) holds r * maxValue / (n - 1).
std::string IntTriples(uint32_t n, uint32_t maxValue, uint32_t count = 0) {
  // A count of 0 means the full n * n * n triples; any other count cuts the text short, such as 63
  // of the 64 that four nodes need.
  std::string s;
  const uint32_t total = count ? count : n * n * n;
  for (uint32_t i = 0; i < total; ++i) {
    const uint32_t r = i / (n * n), g = i / n % n, b = i % n;
    s += std::to_string(r * maxValue / (n - 1)) + " " + std::to_string(g * maxValue / (n - 1)) + " " +
         std::to_string(b * maxValue / (n - 1)) + "\n";
  }
  return s;
}

TEST(Lut3DL, Table) {
  // "Mesh k" stands for 2^k + 1 nodes, so 1, 2 and 4 give 3, 5 and 17, and "entries = 32" gives
  // 33. Output depth 31 is still accepted, while 0 and 32 are refused.
  RunTable({
      {"mesh 4 12", "3DMESH\nMesh 4 12\n" + Nodes(17, 1023) + IntTriples(17, 4095), 0, true, 17, true},
      {"input line only", Nodes(5, 1023) + IntTriples(5, 4095), 0, true, 5, true},
      {"entries 32", "# entries = 32\n" + IntTriples(33, 1023), 0, true, 33, true},
      {"entries 48", "# entries = 48\n" + IntTriples(49, 1023), 0, false, 0, false},
      {"lut size", "# LUT_SIZE : 3 3 3\n" + IntTriples(3, 1023), 0, true, 3, true},
      {"lut sizes differ", "# LUT_SIZE : 3 3 4\n" + IntTriples(3, 1023), 0, false, 0, false},
      {"lut size 1", "# LUT_SIZE : 1 1 1\n0 0 0\n", 0, false, 0, false},
      {"mesh 8", "Mesh 8 10\n", 0, false, 0, false},
      {"mesh output depth 0", "Mesh 1 0\n" + IntTriples(3, 0), 0, false, 0, false},
      {"mesh output depth 32", "Mesh 1 32\n" + IntTriples(3, 1), 0, false, 0, false},
      {"mesh output depth 31", "Mesh 1 31\n" + IntTriples(3, 1), 0, true, 3, true},
      {"3DMESH where a table is required", "3DMESH\nMesh 1 10\n" + IntTriples(3, 1023), 1, false, 0, false},
      {"short of triples", Nodes(4, 1023) + IntTriples(4, 1023, 63), 0, false, 0, false},
      {"nothing that is a LUT", "hello\n", 0, false, 0, false},
      // A sizing header, then an input line of another node count: the
      // triples counted for five nodes must not land in a 4-node block.
      {"input line unlike the header", "# LUT_SIZE : 5 5 5\n" + Nodes(4, 1023) + IntTriples(5, 1023), 0, false, 0, false},
      {"mesh, then an input line unlike it", "Mesh 2 10\n" + Nodes(4, 1023) + IntTriples(5, 1023), 0, false, 0, false},
  });
}

TEST(Lut3DL, ScalesAndNormalisation) {
  struct Case {
    std::string text;
    float last;  // red of the last node
  };
  // Without a declared depth, the largest integer in the text picks the divisor. 1024 no longer
  // fits 10 bits, so it is divided by 2047 and gives about 0.5002. A text of zeros must stay 0 and
  // not divide by its maximum.
  const Case cases[] = {
      {"3DMESH\nMesh 4 12\n" + Nodes(17, 1023) + IntTriples(17, 4095), 1.0f},
      {Nodes(5, 1023) + IntTriples(5, 4095), 1.0f},
      {Nodes(5, 1023) + IntTriples(5, 1023), 1.0f},
      {Nodes(5, 1023) + IntTriples(5, 1024), 1024.0f / 2047.0f},
      {Nodes(5, 1023) + IntTriples(5, 0), 0.0f},
  };
  for (const Case& c : cases) {
    CMv3DLUT lut;
    ASSERT_TRUE(ParseText(lut, c.text));
    const uint32_t n = lut.size;
    // The file has red slowest but memory has it fastest. For n = 5 the last red node is therefore
    // entry 4, at offset 16; without the reordering, blue would hold the value here.
    const float* e = lut.data + (n - 1) * 4;  // red n - 1, green 0, blue 0
    EXPECT_FLOAT_EQ(e[0], c.last);
    EXPECT_FLOAT_EQ(e[1], 0.0f);
    // Input codes rounded down, such as 255 for 255.75, still count as even and give no sub-LUT.
    EXPECT_EQ(lut.subLUT, nullptr);
  }
}

TEST(Lut3DL, UnevenInputNodesGiveAShaper) {
  // The second node moves from 63 down to 10; the others keep their even places.
  std::string uneven = "0 10";
  for (uint32_t k = 2; k < 17; ++k) uneven += " " + std::to_string(k * 1023 / 16);
  CMv3DLUT lut;
  ASSERT_TRUE(ParseText(lut, uneven + "\n" + IntTriples(17, 1023)));
  ASSERT_NE(lut.subLUT, nullptr);
  // The sub-LUT has one entry for each code from 0 to 1023, so a code is also its entry index.
  EXPECT_EQ(lut.subLUT->size, 1024u);
  EXPECT_FALSE(lut.subLUT->is3D);
  EXPECT_FLOAT_EQ(lut.domainMin[0], 0.5f / 17);
  // Code 10 (the second node) maps to the second texel centre.
  EXPECT_FLOAT_EQ(lut.subLUT->data[10 * 4], 1.5f / 17);
  EXPECT_FLOAT_EQ(lut.subLUT->data[0], 0.5f / 17);

  // Here the second node lies above its even place, 70 against 63, and no shaper results. As the
  // object is reused, the sub-LUT of the first text must be gone as well.
  std::string above = "0 70";
  for (uint32_t k = 2; k < 17; ++k) above += " " + std::to_string(k * 1023 / 16);
  ASSERT_TRUE(ParseText(lut, above + "\n" + IntTriples(17, 1023)));
  EXPECT_EQ(lut.subLUT, nullptr);
}

TEST(Lut3DL, InputShaperLines) {
  struct Case {
    const char* line;
    bool strict;
    bool ok;
    uint32_t size;
  };
  // Without strict, a line that is no shaper still returns true and leaves size at 0. A caller
  // must therefore look at size to learn whether nodes were found; strict turns the same line into
  // a failure.
  const Case cases[] = {
      {"0 341 682 1023", true, true, 4},
      {"0 341 682", true, false, 0},
      {"0 341 1023 682", true, false, 0},
      {"0 341 1023 682", false, true, 0},
      {"abc", false, true, 0},
      {"0 1 2 8000", true, false, 0},
  };
  for (const Case& c : cases) {
    CMv3DLUT lut;
    CMvString line(c.line);
    EXPECT_EQ(lut.ParseInputShaper(line, false, c.strict), c.ok) << c.line;
    EXPECT_EQ(lut.size, c.size) << c.line;
  }
}

// A comma-decimal locale changes nothing: numbers are read and written
// without it.
TEST(LutText, LocaleFree) {
  const std::string dir = luttest::Folder() + "/locale";
  std::filesystem::create_directories(dir);
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  // The C library searches LOCPATH when a locale is set, so this has to come before setlocale. If
  // building the locale failed and the system has none, the test is skipped.
  setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale";
  CMv3DLUT lut;
  const bool ok = ParseText(lut, "DOMAIN_MAX 1.5 1.5 1.5\nLUT_3D_SIZE 2\n0.25 0.5 0.75\n" + FloatTriples(2, 7));
  CMvString xml;
  if (ok) lut.WriteXML(xml, 0);
  // The locale is restored before the first assertion, because a failed ASSERT leaves the test at
  // once and later tests would run with decimal commas.
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(lut.data[0], 0.25f);
  EXPECT_FLOAT_EQ(lut.domainMax[0], 1.5f);
  // The comma already separates the three components, so a decimal comma would make this text
  // ambiguous to read back.
  EXPECT_NE(std::string(xml.GetText()).find("<max>\"1.5,1.5,1.5\"</max>"), std::string::npos) << xml.GetText();
}

}  // namespace

// Registers the environment first: the locale test builds its files inside the run's folder, which
// is removed at the end.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
