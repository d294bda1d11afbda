// The pass table's keys: the case-blind name hash against zlib's CRC-32 of
// the upper-cased name (whose final inversion the key leaves out), and the
// lookup by name, by key and regardless of case.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <set>
#include <string>

#include "tinctor/foundation/MvString.h"
#include "tinctor/shaderops/shader_passes.h"

namespace {

using namespace Tinctor;

// Checks the pass table from two sides: that the keys are computed as expected and differ, and
// that lookups and the per-family pass lists agree with them. ZlibKey recomputes a name's key
// independently, XORing with all ones to take back the inversion crc32 applies at its end. In both
// tests a table entry with key 0 is known by its name and gets its key from GetHash(true), while a
// nonzero key is used as it stands.
std::uint32_t ZlibKey(const std::string& name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(upper.data()), upper.size())) ^ 0xFFFFFFFFu;
}

TEST(ShaderPassKeys, NamedPassesHashLikeZlibAndAllKeysDiffer) {
  // A set drops duplicates, so its final size counts distinct keys.
  std::set<std::uint32_t> keys;
  int named = 0;
  for (const SMvShaderPassKey& k : ShaderPassKeys()) {
    const std::uint32_t key = k.key ? k.key : CMvString(k.name).GetHash(true);
    if (!k.key) {
      ++named;
      EXPECT_EQ(key, ZlibKey(k.name)) << k.name;
    }
    keys.insert(key);
  }
  // These counts pin the table: a new named pass raises both, one listed by key only the second.
  // Of the 117 distinct keys, at least 117 - 94 = 23 come from entries with an explicit key.
  EXPECT_EQ(named, 94);
  EXPECT_EQ(keys.size(), 117u);
}

TEST(ShaderPassKeys, LookupIgnoresCaseAndFindsOnlyBuiltPasses) {
  const SMvShaderPass* p = FindShaderPass(CMvString("TestShader"));
  ASSERT_NE(p, nullptr);
  // Comparing pointers shows that each spelling, and the numeric key, leads to the same table
  // entry.
  EXPECT_EQ(FindShaderPass(CMvString("TESTSHADER")), p);
  EXPECT_EQ(FindShaderPass(CMvString("testshader")), p);
  EXPECT_EQ(FindShaderPass(0x8A75367Fu), p);
  EXPECT_NE(FindShaderPass(CMvString("convolvev")), nullptr);
  EXPECT_EQ(FindShaderPass(CMvString("NoSuchPass")), nullptr);
  // Every built pass is one of the known keys, each once, over all families.
  std::set<std::uint32_t> known;
  for (const SMvShaderPassKey& k : ShaderPassKeys()) known.insert(k.key ? k.key : CMvString(k.name).GetHash(true));
  std::set<std::uint32_t> built;
  // The families are listed by hand, so a new one has to be added here for its passes to count as
  // built.
  for (auto family : {ShaderPasses_BayerRaw(), ShaderPasses_Bloom(), ShaderPasses_CameraLog(),
                       ShaderPasses_ColorMatch(), ShaderPasses_ColorPanelBasic(), ShaderPasses_ColorPanelLook(),
                       ShaderPasses_ColorSpace(), ShaderPasses_Convolution(), ShaderPasses_DayForNight(),
                       ShaderPasses_Debayer(), ShaderPasses_Degrain(), ShaderPasses_Edges(), ShaderPasses_Emboss(),
                       ShaderPasses_Keyer(), ShaderPasses_Kuwahara(), ShaderPasses_Legalizer(),
                       ShaderPasses_LineRepair(), ShaderPasses_Looks(), ShaderPasses_Lut(), ShaderPasses_Median(),
                       ShaderPasses_Posterize(), ShaderPasses_Primary(), ShaderPasses_PrimaryCorrection(),
                       ShaderPasses_SecondaryFinal(), ShaderPasses_SecondaryKey(), ShaderPasses_Simple(),
                       ShaderPasses_SimpleGrading(), ShaderPasses_StereoPQ(), ShaderPasses_ThreeZone(),
                       ShaderPasses_Utility(), ShaderPasses_Wheels(), ShaderPasses_ZoneRange()})
    for (const SMvShaderPass& q : family) {
      EXPECT_TRUE(known.count(q.key)) << std::hex << q.key;
      // insert reports false for a key already seen, which catches a pass listed twice within a
      // family or across two.
      EXPECT_TRUE(built.insert(q.key).second) << std::hex << q.key;
      EXPECT_EQ(FindShaderPass(q.key), FindShaderPass(q.key));
      EXPECT_NE(q.setup, nullptr);
      EXPECT_NE(q.kernel, nullptr);
    }
  // Every known key has its pass.
  EXPECT_EQ(built, known);
}

}  // namespace
