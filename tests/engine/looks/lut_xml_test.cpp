// XML forms of a LUT: the LUT inside a look file and the LUT object element
// with its sub-LUT and digest.
#include <memory>

#include "lut_test_support.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMv3DLUT;

namespace {

// Writes each float's bytes in memory order, high digit first, so 0.5f is 0000003F on a
// little-endian machine. lower changes only the case of the letters, never the values.
std::string Hex(const std::vector<float>& values, bool lower = false) {
  std::string s;
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (float f : values) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    for (uint8_t x : b) {
      s += digits[x >> 4];
      s += digits[x & 15];
    }
  }
  return s;
}

// Channel c of entry i is c plus 0.5 if bit c of i is set. Red is 0 or 0.5, green 1 or 1.5, blue 2
// or 2.5, so a swapped channel cannot go unnoticed. For two nodes the bits are the node's
// coordinates.
std::vector<float> CubeRGB(uint32_t n) {
  std::vector<float> v;
  for (uint32_t i = 0; i < n * n * n; ++i)
    for (uint32_t c = 0; c < 3; ++c) v.push_back(float((i >> c) & 1) * 0.5f + float(c));
  return v;
}

// The name and grading elements stand before the LUT so that the reader has to pass over children
// it does not use.
std::string Look(const std::string& lutChildren) {
  return "<?xml version=\"1.0\" ?>\n<look>\n  <name>\"x\"</name>\n  <grading>\n    <a>\"1\"</a>\n  </grading>\n"
         "  <LUT>\n" + lutChildren + "  </LUT>\n</look>\n";
}

bool ParseText(CMv3DLUT& lut, const std::string& text) {
  return lut.Parse(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), false, 0, false);
}

TEST(LutLookXml, Table) {
  // Two nodes per axis make 8 * 3 floats, or 192 digits. The first case breaks them with a line
  // break and blanks, which must be skipped. Dropping 24 digits removes exactly one entry, and the
  // size-of-one case has complete data, so there the size is at fault.
  const std::string data = Hex(CubeRGB(2));
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"upper-case data", Look("<size>\"2\"</size>\n<data>\"" + data.substr(0, 40) + "\n  " + data.substr(40) + "\"</data>\n"), true},
      {"lower-case digits drop out", Look("<size>\"2\"</size>\n<data>\"" + Hex(CubeRGB(2), true) + "\"</data>\n"), false},
      {"data one entry short", Look("<size>\"2\"</size>\n<data>\"" + data.substr(24) + "\"</data>\n"), false},
      {"data before the size", Look("<data>\"" + data + "\"</data>\n<size>\"2\"</size>\n"), false},
      {"no data", Look("<size>\"2\"</size>\n"), false},
      {"size of one", Look("<size>\"1\"</size>\n<data>\"" + Hex({0, 0, 0}) + "\"</data>\n"), false},
      {"bad domain", Look("<size>\"2\"</size>\n<domainmin>\"a,b\"</domainmin>\n<data>\"" + data + "\"</data>\n"), false},
      {"no LUT child", "<?xml version=\"1.0\" ?>\n<look>\n<name>\"x\"</name>\n</look>\n", false},
      // Malformed XML is a failed read; nothing escapes Parse.
      {"unclosed", "<?xml version=\"1.0\" ?>\n<look>\n<LUT>\n<size>\"2\"</size>\n", false},
      {"mismatched end", "<?xml version=\"1.0\" ?>\n<look>\n<LUT>\n<size>\"2\"</sise>\n", false},
  };
  for (const Case& c : cases) {
    CMv3DLUT lut;
    // Starts as false so that an exception, reported by the next line, is not also read as a
    // successful parse.
    bool ok = false;
    EXPECT_NO_THROW(ok = ParseText(lut, c.text)) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(lut.size, c.ok ? 2u : 0u) << c.name;
  }
}

TEST(LutLookXml, EntriesAndDomain) {
  CMv3DLUT lut;
  ASSERT_TRUE(ParseText(lut, Look("<domainmin>\"-1,-1,-1\"</domainmin>\n<domainmax>\"2,2,2\"</domainmax>\n"
                                  "<size>\"2\"</size>\n<data>\"" + Hex(CubeRGB(2)) + "\"</data>\n")));
  EXPECT_TRUE(lut.is3D);
  EXPECT_EQ(lut.domainMin[0], -1.0f);
  EXPECT_EQ(lut.domainMax[2], 2.0f);
  // Entry 5 is red 1, green 0, blue 1, so it holds 0.5, 1.0 and 2.5. The data has three floats per
  // entry; the fourth in memory is filled with 1.
  const float* e = lut.data + 5 * 4;  // entry 5 = 0b101
  EXPECT_EQ(e[0], 0.5f);
  EXPECT_EQ(e[1], 1.0f);
  EXPECT_EQ(e[2], 2.5f);
  EXPECT_EQ(e[3], 1.0f);
}

class LutObjectXml : public ::testing::Test {
 protected:
  // The cache is static and outlives a test, so its budget is set to 0 before and after each one.
  // A test that raises it then cannot lend its entries to the next.
  void SetUp() override { CMv3DLUT::SetCacheBudget(0); }
  void TearDown() override { CMv3DLUT::SetCacheBudget(0); }

  // Reads the element "<lut>" that text holds.
  static CMv3DLUT* Read(const std::string& body) {
    CMvXMLFile xml;
    const std::string text = "<?xml version=\"1.0\" ?>\n<lut>\n" + body + "</lut>\n";
    if (!xml.Open(CMvString(text.c_str()), false)) return nullptr;
    bool isEnd;
    // Steps past the opening "<lut>", so ReadXML starts inside the element. The caller owns the
    // result. Null means refused, while malformed XML leaves as an exception.
    xml.ReadNextTag(&isEnd);
    return CMv3DLUT::ReadXML(xml);
  }

  static void MakeCube(CMv3DLUT& lut, uint32_t n, float gain) {
    ASSERT_TRUE(lut.Allocate(n, true));
    // The values repeat every 5 floats but entries are 4 long, so neighbouring entries differ and
    // a shift by one entry is caught. The fourth component is filled too.
    for (uint32_t i = 0; i < n * n * n * 4; ++i) lut.data[i] = gain * float(i % 5);
  }
};

TEST_F(LutObjectXml, RoundTripWithSubLut) {
  CMv3DLUT lut;
  MakeCube(lut, 2, 0.25f);
  // The test never deletes sub: it is handed over in SetSubLUT and read again at the end, while
  // lut is still alive.
  auto* sub = new CMv3DLUT;
  ASSERT_TRUE(sub->Allocate(4, false));
  for (uint32_t i = 0; i < 16; ++i) sub->data[i] = float(i) / 16;
  ASSERT_TRUE(lut.SetSubLUT(sub));
  // These values are exact in binary and short in decimal, so they can be compared for equality
  // after the round trip. Only three components are written; the fourth has to come back as 1 by
  // itself.
  const float mn[4] = {-0.5f, 0, 0.125f, 0}, mx[4] = {1.5f, 1, 3, 1};
  lut.SetDomain(mn, mx);
  lut.SetFileName("cube.look");
  CMvString out;
  lut.WriteXML(out, 2);
  EXPECT_NE(std::string(out.GetText()).find("  <min>\"-0.5,0,0.125\"</min>\n"), std::string::npos) << out.GetText();
  EXPECT_NE(std::string(out.GetText()).find("  <sublut>\n    <is3d>"), std::string::npos) << out.GetText();
  std::unique_ptr<CMv3DLUT> back(Read(out.GetText()));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->is3D);
  EXPECT_EQ(back->size, 2u);
  EXPECT_EQ(back->GetFileName(), CMvString("cube.look"));
  EXPECT_EQ(0, std::memcmp(back->data, lut.data, lut.GetDataSize()));
  ASSERT_NE(back->subLUT, nullptr);
  EXPECT_EQ(0, std::memcmp(back->subLUT->data, sub->data, sub->GetDataSize()));
  EXPECT_EQ(back->domainMin[2], 0.125f);
  EXPECT_EQ(back->domainMax[3], 1.0f);
  EXPECT_EQ(0, std::memcmp(back->GetDigest(), lut.GetDigest(), 16));
}

TEST_F(LutObjectXml, RefusedElements) {
  CMv3DLUT lut;
  MakeCube(lut, 2, 1.0f);
  CMvString out;
  lut.WriteXML(out, 0);
  std::string text = out.GetText();
  const size_t quote = text.find("\"</data>");
  std::string shortData = text;
  // Removes the last digit before the closing quote, so the data ends in half a byte.
  shortData.erase(quote - 1, 1);
  EXPECT_EQ(Read(shortData), nullptr);
  // The unchanged text must read, or the refusals around it would prove nothing. The bad elements
  // are appended to it, so elements after complete data are still checked.
  std::unique_ptr<CMv3DLUT> whole(Read(text));
  EXPECT_NE(whole, nullptr);
  for (const char* bad : {"<size>\"x\"</size>\n", "<is3d>\"maybe\"</is3d>\n", "<min>\"1,2\"</min>\n"})
    EXPECT_EQ(Read(text + bad), nullptr) << bad;
  // Each sub-LUT is valid on its own; having two of them is what is refused.
  EXPECT_EQ(Read(text + "<sublut>\n" + text + "</sublut>\n<sublut>\n" + text + "</sublut>\n"), nullptr);
}

// Malformed XML inside the element reaches the caller; nothing read so far leaks.
TEST_F(LutObjectXml, ParseErrorsReachTheCaller) {
  CMv3DLUT lut;
  MakeCube(lut, 2, 1.0f);
  CMvString out;
  lut.WriteXML(out, 0);
  // The sub-LUT and the main data are complete before the mismatched end tag, so both are already
  // held when the error is raised. Unlike Parse, ReadXML lets the exception through.
  const std::string body = std::string("<sublut>\n") + out.GetText() + "</sublut>\n" + out.GetText() + "<size>\"2\"</siz>\n";
  EXPECT_THROW(Read(body), CMvXMLParseError);
}

TEST_F(LutObjectXml, DigestSharesOnlyAnEntryOfTheSameShape) {
  CMv3DLUT::SetCacheBudget(1 << 20);
  CMv3DLUT a;
  MakeCube(a, 2, 1.0f);
  CMvString out;
  a.WriteXML(out, 0);
  std::unique_ptr<CMv3DLUT> first(Read(out.GetText()));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShared());
  const CMvString hash = first->GetDigestText();
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(hash), 1);

  const std::string hashLine = std::string("<hash>\"") + hash.GetText() + "\"</hash>\n";
  // This element has a digest and a shape but no data, so it can succeed only by finding the entry
  // that first put in the cache. Both LUTs then point at one block and the use count rises to 2.
  std::unique_ptr<CMv3DLUT> again(Read(hashLine + "<is3d>\"1\"</is3d>\n<size>\"2\"</size>\n"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->data, first->data);
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(hash), 2);

  // The same digest text with another shape: read from its own data.
  CMv3DLUT table;
  // A table of 8 entries has 32 floats, just as many as a cube of 2 nodes. The byte sizes are
  // equal, so only a comparison of shape can tell them apart.
  ASSERT_TRUE(table.Allocate(8, false));
  for (uint32_t i = 0; i < 32; ++i) table.data[i] = 1.0f;
  CMvString tableXml;
  table.WriteXML(tableXml, 0);
  std::unique_ptr<CMv3DLUT> other(Read(hashLine + tableXml.GetText()));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->is3D);
  EXPECT_EQ(other->size, 8u);
  EXPECT_NE(other->data, first->data);
  // The refused match must not count as a use of the cube's entry.
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(hash), 2);
}

}  // namespace

// The environment is handed to GoogleTest before the run, which then deletes it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
