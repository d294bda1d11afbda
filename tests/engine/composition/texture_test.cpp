// Processor textures: registry keys by file name and target, the registry
// entry of a texture that was replaced, and views of LUTs whose texels
// outlive the LUT, its cache entry and a refresh of its file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tinctor/composition/MvTextures.h"

using Tinctor::CMv3DLUT;
using Tinctor::CMvCPUTexture;

namespace {

// Holds one temporary directory for a test's lifetime. The destructor removes it with its
// contents, so a path that Write returned names nothing once the object is gone.
class Folder {
 public:
  Folder() {
    path_ = (std::filesystem::temp_directory_path() / "composition_textures_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and path_ then holds the real name that Write builds on.
    if (!mkdtemp(path_.data())) std::abort();
  }
  ~Folder() {
    // With an error_code, remove_all reports filesystem errors there instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  CMvString Write(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    // Truncation lets a second Write under the same name replace the text, which the view test
    // needs.
    std::ofstream(p, std::ios::trunc) << text;
    return CMvString(p.c_str());
  }

 private:
  std::string path_;
};

// A 2-node cube whose entries are the node coordinates times gain.
std::string Cube(float gain) {
  std::string s = "LUT_3D_SIZE 2\n";
  // Bit 0 of i is the red node, bit 1 green and bit 2 blue, so red runs fastest. For i = 5 the row
  // is gain, 0, gain.
  for (int i = 0; i < 8; ++i)
    s += std::to_string(gain * float(i & 1)) + " " + std::to_string(gain * float((i >> 1) & 1)) + " " +
         std::to_string(gain * float(i >> 2)) + "\n";
  return s;
}

const std::string kTable = "LUT_1D_SIZE 4\n0 0 0\n0.25 0.5 0.75\n0.5 0.5 0.5\n1 1 1\n";

// Gives up the reference that new left the caller with. At a count of 1 this ends the object, so
// the pointer must not be used afterwards.
[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

TEST(TextureTargetSuffix, Table) {
  struct Case {
    u32 target;
    const char* suffix;
  };
  // Four targets have a suffix; 0 and 0x8513 stand for targets without one, where the result must
  // be null and not an empty string.
  for (const Case& c : {Case{0x0DE0, "/1D"}, Case{0x0DE1, "/2D"}, Case{0x806F, "/3D"}, Case{0x84F5, "/RECT"},
                        Case{0, nullptr}, Case{0x8513, nullptr}}) {
    const char* s = TextureTargetSuffix(c.target);
    if (c.suffix)
      EXPECT_STREQ(s, c.suffix) << c.target;
    else
      EXPECT_EQ(s, nullptr) << c.target;
  }
}

TEST(CPUTexture, KeysByFileAndTarget) {
  Folder dir;
  const CMvString cube = dir.Write("a.cube", Cube(1.0f));
  const CMvString table = dir.Write("t.cube", kTable);
  struct Case {
    const char* name;
    CMvString file;
    u32 target;
    u32 finalTarget;
    const char* suffix;
    u32 entries;  // 0: the load fails, the texture stays registered
  };
  // Target 0 lets the file decide: the cube ends as 0x806F, the table as 0x0DE0. A named target is
  // kept even where the load fails. The table also loads as 2D, but a cube asked as 1D or a table
  // asked as 3D gives size 0.
  const Case cases[] = {
      {"cube as 3D", cube, 0x806F, 0x806F, "/3D", 2},
      {"cube asked as 1D", cube, 0x0DE0, 0x0DE0, "/1D", 0},
      {"cube with target 0", cube, 0, 0x806F, "/3D", 2},
      {"table with target 0", table, 0, 0x0DE0, "/1D", 4},
      {"table as 2D", table, 0x0DE1, 0x0DE1, "/2D", 4},
      {"table asked as 3D", table, 0x806F, 0x806F, "/3D", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh registry for each case makes the expected count exactly 1, and 0 after the release.
    Tinctor::CMvCPUTextureIndex registry(128, 128);
    auto* t = new CMvCPUTexture(&registry, c.file, c.target);
    EXPECT_EQ(t->GetReferenceCount(), 1u);
    EXPECT_TRUE(t->IsRegistered());
    EXPECT_EQ(t->GetTarget(), c.finalTarget);
    EXPECT_EQ(t->size, c.entries);
    EXPECT_EQ(registry.GetCount(), 1u);
    // The key ignores case, as the registry does.
    CMvString key = c.file + c.suffix;
    key.MakeUpper();
    EXPECT_EQ(registry.Find(key), t);
    Release(t);
    EXPECT_EQ(registry.GetCount(), 0u);
  }
}

TEST(CPUTexture, TwoTargetsOfOneFileAreTwoTextures) {
  Folder dir;
  const CMvString cube = dir.Write("a.cube", Cube(1.0f));
  Tinctor::CMvCPUTextureIndex registry(128, 128);
  auto* t3 = new CMvCPUTexture(&registry, cube, 0x806F);
  // This load fails, as a cube has no 1D form, yet the texture still takes its own entry under
  // "/1D".
  auto* t1 = new CMvCPUTexture(&registry, cube, 0x0DE0);
  EXPECT_EQ(registry.GetCount(), 2u);
  EXPECT_EQ(registry.Find(cube + "/3D"), t3);
  EXPECT_EQ(registry.Find(cube + "/1D"), t1);
  Release(t1);
  Release(t3);
}

TEST(CPUTexture, OlderTextureLeavesTheNewerEntry) {
  Folder dir;
  const CMvString cube = dir.Write("a.cube", Cube(1.0f));
  Tinctor::CMvCPUTextureIndex registry(128, 128);
  auto* older = new CMvCPUTexture(&registry, cube, 0x806F);
  // The same key again: the newer texture takes over the entry while the older one is still alive.
  auto* newer = new CMvCPUTexture(&registry, cube, 0x806F);
  EXPECT_EQ(registry.Find(cube + "/3D"), newer);
  // The older texture must compare the entry with itself before removing it. Removing by key alone
  // would drop the newer texture from the registry.
  Release(older);
  EXPECT_EQ(registry.Find(cube + "/3D"), newer);
  Release(newer);
  EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(CPUTexture, ViewKeepsItsTexelsPastTheLUT) {
  Folder dir;
  const CMvString path = dir.Write("v.cube", Cube(1.0f));
  // The cache is static and shared between tests, so it is emptied before the file is first
  // loaded.
  CMv3DLUT::PurgeCache();
  auto* lut = new CMv3DLUT;
  ASSERT_TRUE(lut->LoadFile(path, false, 0, true));
  const float mn[4] = {0, 0, 0, 0}, mx[4] = {2, 2, 2, 1};
  lut->SetDomain(mn, mx);
  // Copied out now, 8 nodes of 4 floats, because the check further down runs after the LUT is
  // gone.
  const std::vector<float> expected(lut->data, lut->data + 8 * 4);

  auto* view = new CMvCPUTexture(*lut);
  EXPECT_FALSE(view->IsRegistered());
  EXPECT_EQ(view->GetTarget(), 0x806Fu);
  EXPECT_EQ(view->GetName().GetLength(), 0u);
  EXPECT_EQ(view->size, 2u);
  EXPECT_EQ(view->data, lut->data);  // shared, not copied
  EXPECT_FLOAT_EQ(view->domainMax[0], 2.0f);
  EXPECT_FLOAT_EQ(view->indexScale[0], lut->indexScale[0]);

  // The LUT lets go of its data, the cache forgets it, the file changes and
  // is loaded again, and the LUT goes.
  lut->Clear();
  // Purged after Clear, so neither the LUT nor the cache holds the texels any more and the view
  // alone must keep them alive.
  CMv3DLUT::PurgeCache();
  dir.Write("v.cube", Cube(0.5f));
  CMv3DLUT refreshed;
  ASSERT_TRUE(refreshed.LoadFile(path, false, 0, true));
  delete lut;
  CMv3DLUT::PurgeCache();
  ASSERT_NE(view->data, nullptr);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(view->data[i], expected[i]) << i;
  // In the domain 0 to 2, the input 2, 0, 2 falls on the last red, first green and last blue node,
  // whose entry is 1, 0, 1. The rewritten file would give 0.5.
  float rgb[3] = {2.0f, 0.0f, 2.0f};
  view->Apply(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  Release(view);
}

TEST(CPUTexture, DestroyedViewLeavesTheLUTIntact) {
  CMv3DLUT lut;
  // Three entries of 4 floats make the 12 values written below.
  ASSERT_TRUE(lut.Allocate(3, false));
  for (u32 i = 0; i < 12; ++i) lut.data[i] = float(i);
  // The view's whole life is this line: it shares the LUT's data and must let go of it without
  // freeing or changing it.
  Release(new CMvCPUTexture(lut));
  ASSERT_NE(lut.data, nullptr);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(lut.data[i], float(i));
}

}  // namespace
