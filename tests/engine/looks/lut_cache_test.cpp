// The LUT cache: budget 0, sharing, touched files, eviction, shares that
// outlive refreshes and renames, and concurrent loads.
#include <atomic>
#include <chrono>
#include <thread>

#include "lut_test_support.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvStorageViews.h"

using Tinctor::CMv3DLUT;
using luttest::IdentityMvtx;
using luttest::WriteFile;

namespace {

// The cache is static and shared by the whole process, so each test starts and ends with a budget
// of 0. That drops the entries no LUT uses. A test's own LUTs are gone by the time TearDown runs,
// so its entries do not reach the next test.
class LutCache : public ::testing::Test {
 protected:
  void SetUp() override { CMv3DLUT::SetCacheBudget(0); }
  void TearDown() override { CMv3DLUT::SetCacheBudget(0); }
  static CMvString Path(const std::string& s) { return CMvString(s.c_str()); }
};

TEST_F(LutCache, BudgetZeroReadsTwiceIntoSeparateData) {
  const CMvString path = Path(WriteFile("zero.mvtx", IdentityMvtx(3)));
  CMv3DLUT a, b;
  ASSERT_TRUE(a.LoadFile(path, false, 0, true));
  ASSERT_TRUE(b.LoadFile(path, false, 0, true));
  // With no budget nothing is kept: each load holds data of its own and no entry is counted.
  EXPECT_NE(a.data, b.data);
  EXPECT_FALSE(a.IsShared());
  EXPECT_EQ(CMv3DLUT::GetCacheEntryCount(), 0u);
  EXPECT_EQ(a.GetFileName(), path);
}

TEST_F(LutCache, UnchangedFileIsShared) {
  // 1 MiB is ample here, as a 3-node cube takes 27 * 16 = 432 bytes.
  CMv3DLUT::SetCacheBudget(1 << 20);
  const CMvString path = Path(WriteFile("share.mvtx", IdentityMvtx(3)));
  CMv3DLUT a, b;
  ASSERT_TRUE(a.LoadFile(path, false, 0, true));
  ASSERT_TRUE(b.LoadFile(path, false, 0, true));
  EXPECT_EQ(a.data, b.data);
  EXPECT_TRUE(b.IsShared());
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 2);
  // Copying a shared LUT takes one more share of the same data. An unshared LUT's data is
  // duplicated instead.
  CMv3DLUT c(b);
  EXPECT_EQ(c.data, b.data);
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 3);
  a.Clear();
  c.Clear();
  b.Clear();
  // 0 means that the entry is present with no users. A path without an entry reports -1.
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 0);
  EXPECT_EQ(CMv3DLUT::GetCacheEntryCount(), 1u);  // within budget: kept
}

// A rewrite within the same second, with the same size, is still a new file.
TEST_F(LutCache, TouchedFileIsReadAgainAndOldSharesStayValid) {
  CMv3DLUT::SetCacheBudget(1 << 20);
  const std::string file = WriteFile("touch.mvtx", IdentityMvtx(3));
  const CMvString path = Path(file);
  // Both times within one whole second.
  const auto when = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(file));
  // The time is set by hand because the time of writing could fall on either side of a second's
  // boundary.
  std::filesystem::last_write_time(file, when);
  CMv3DLUT a;
  ASSERT_TRUE(a.LoadFile(path, false, 0, true));
  // Same node count, so same file size. Only the last node's value differs, which leaves the time
  // as the one sign of change.
  WriteFile("touch.mvtx", IdentityMvtx(3, 0.5f));
  std::filesystem::last_write_time(file, when + std::chrono::nanoseconds(1000));
  CMv3DLUT b;
  ASSERT_TRUE(b.LoadFile(path, false, 0, true));
  EXPECT_NE(a.data, b.data);
  // The last of 27 nodes starts at float 26 * 4 = 104. It is the node whose value the second
  // argument of IdentityMvtx sets.
  const uint32_t last = (3 * 3 * 3 - 1) * 4;
  EXPECT_FLOAT_EQ(b.data[last], 0.5f);
  EXPECT_FLOAT_EQ(a.data[last], 1.0f);  // the earlier share reads its own data
  // The count for a path covers the old data as well as the new: a holds the first and b the
  // second. Clearing a then leaves 1.
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 2);
  a.Clear();
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 1);
}

TEST_F(LutCache, ChangedSizeIsReadAgain) {
  CMv3DLUT::SetCacheBudget(1 << 20);
  const std::string file = WriteFile("grow.mvtx", IdentityMvtx(3));
  const auto when = std::filesystem::last_write_time(file);
  CMv3DLUT a;
  ASSERT_TRUE(a.LoadFile(Path(file), false, 0, true));
  auto bytes = IdentityMvtx(3, 0.5f);
  // One trailing byte changes the file size and the reader still accepts the image. The old time
  // is put back below, so the size alone must cause the new read.
  bytes.push_back(0);
  WriteFile("grow.mvtx", bytes);
  std::filesystem::last_write_time(file, when);
  CMv3DLUT b;
  ASSERT_TRUE(b.LoadFile(Path(file), false, 0, true));
  EXPECT_FLOAT_EQ(b.data[(3 * 3 * 3 - 1) * 4], 0.5f);
}

TEST_F(LutCache, EntryServesOnlyLoadsItFits) {
  CMv3DLUT::SetCacheBudget(64 << 20);
  // A little-endian "3LUT" image made by hand, with bits 4 and so 17 nodes per axis. The offset
  // 812 is split into its low byte 44 and high byte 3.
  const CMvString path = Path(WriteFile("fit.3lut", [] {
    std::vector<uint8_t> v(812 + 17 * 17 * 17 * 4, 0);
    std::memcpy(v.data(), "TUL3", 4);
    v[4] = 812 & 255;
    v[5] = 812 >> 8;
    std::memset(v.data() + 660, 0xFF, 4);
    v[768] = 4;
    return v;
  }()));
  CMv3DLUT a, b, c;
  ASSERT_TRUE(a.LoadFile(path, false, 0, true));
  EXPECT_EQ(a.size, 17u);
  ASSERT_TRUE(b.LoadFile(path, true, 0, true));
  EXPECT_EQ(b.size, 32u);  // not the 17-node entry
  // The file is already cached as a cube, and the cached entry must not get round the demand for a
  // table.
  EXPECT_FALSE(c.LoadFile(path, false, 1, true));  // a table is required
  CMv3DLUT d;
  ASSERT_TRUE(d.LoadFile(path, false, 2, true));
  // The 17-node entry satisfies a demand for a cube and is still found after the 32-node form of
  // the same file has been loaded.
  EXPECT_EQ(d.data, a.data);
}

TEST_F(LutCache, BudgetZeroEvictsOnlyUnusedEntries) {
  CMv3DLUT::SetCacheBudget(1 << 20);
  const CMvString p1 = Path(WriteFile("e1.mvtx", IdentityMvtx(3)));
  const CMvString p2 = Path(WriteFile("e2.mvtx", IdentityMvtx(4)));
  {
    // The inner scope ends this LUT's life, which leaves p1 cached without users, while p2 stays
    // in use.
    CMv3DLUT gone;
    ASSERT_TRUE(gone.LoadFile(p1, false, 0, true));
  }
  CMv3DLUT kept;
  ASSERT_TRUE(kept.LoadFile(p2, false, 0, true));
  EXPECT_EQ(CMv3DLUT::GetCacheEntryCount(), 2u);
  // Lowering the budget evicts at once, but only p1. The entry in use stays although it is now
  // over budget.
  CMv3DLUT::SetCacheBudget(0);
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(p1), -1);
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(p2), 1);
  // 64 nodes of 16 bytes each, 1024 in all: only the 4-node cube is still counted.
  EXPECT_EQ(CMv3DLUT::GetCacheByteTotal(), 4u * 4 * 4 * 16);
  kept.Clear();  // over budget and unused now: it goes
  EXPECT_EQ(CMv3DLUT::GetCacheEntryCount(), 0u);
  EXPECT_EQ(CMv3DLUT::GetCacheByteTotal(), 0u);
}

TEST_F(LutCache, BudgetBoundsWhatEnters) {
  // The budget is exactly one 3-node cube, 432 bytes. The 4-node cube needs 1024, so it loads but
  // stays private, while an entry that just equals the budget is let in.
  CMv3DLUT::SetCacheBudget(3 * 3 * 3 * 16);
  const CMvString small = Path(WriteFile("small.mvtx", IdentityMvtx(3)));
  const CMvString large = Path(WriteFile("large.mvtx", IdentityMvtx(4)));
  CMv3DLUT a, b;
  ASSERT_TRUE(a.LoadFile(large, false, 0, true));
  EXPECT_FALSE(a.IsShared());
  ASSERT_TRUE(b.LoadFile(small, false, 0, true));
  EXPECT_TRUE(b.IsShared());
  // The share is released first, because an entry in use would not be free to go in the purge.
  b.Clear();
  CMv3DLUT::PurgeCache();
  EXPECT_EQ(CMv3DLUT::GetCacheEntryCount(), 0u);
  CMv3DLUT c;
  ASSERT_TRUE(c.LoadFile(small, false, 0, true));
  EXPECT_TRUE(c.IsShared());  // the budget stayed
}

TEST_F(LutCache, RenamedShareKeepsValidData) {
  CMv3DLUT::SetCacheBudget(1 << 20);
  const CMvString path = Path(WriteFile("rename.mvtx", IdentityMvtx(3)));
  CMv3DLUT a;
  ASSERT_TRUE(a.LoadFile(path, false, 0, true));
  // A new name gives up the share, so the entry's use count falls to 0 and the purge may drop it.
  // The LUT's own data has to outlive that.
  a.SetFileName("other");
  EXPECT_FALSE(a.IsShared());
  EXPECT_EQ(CMv3DLUT::GetCacheUseCount(path), 0);
  CMv3DLUT::PurgeCache();
  EXPECT_FLOAT_EQ(a.data[(3 * 3 * 3 - 1) * 4], 1.0f);
  // Its data is its own: writes do not reach a later load.
  ASSERT_TRUE(a.Allocate(3, true));
  // Red at node 0 of the identity is 0, so a 7 seen by the later load would mean that both still
  // used one block.
  a.data[0] = 7.0f;
  CMv3DLUT b;
  ASSERT_TRUE(b.LoadFile(path, false, 0, true));
  EXPECT_FLOAT_EQ(b.data[0], 0.0f);
}

// A relative name is looked up in the engine's LUT folders.
TEST_F(LutCache, RelativeNameFromTheLutFolders) {
  const std::string folder = luttest::Folder() + "/luts";
  std::filesystem::create_directories(folder);
  // Each temporary vector lives until the write has returned, so the pointer stays valid. The two
  // calls build equal images, so data and size agree.
  std::ofstream(folder + "/relative.mvtx", std::ios::binary).write(
      reinterpret_cast<const char*>(IdentityMvtx(2).data()), std::streamsize(IdentityMvtx(2).size()));
  Tinctor::CMvGlobalSettings& settings = Tinctor::CMvGlobalSettings::GetInstance();
  settings.GetStorage()->SetString("ColorTransforms.LUTPath1", CMvString((folder + "/").c_str()));
  settings.ClearLUTCache();
  CMv3DLUT lut;
  ASSERT_TRUE(lut.LoadFile("relative.mvtx", false, 0, true));
  EXPECT_EQ(lut.size, 2u);
  // The LUT reports the path it was found at, not the relative name it was asked for.
  EXPECT_EQ(std::string(lut.GetFileName().GetText()), folder + "/relative.mvtx");
  EXPECT_FALSE(CMv3DLUT().LoadFile("absent.mvtx", false, 0, true));
}

TEST_F(LutCache, MissingFileLeavesTheLutAlone) {
  CMv3DLUT a;
  ASSERT_TRUE(a.Allocate(2, false));
  // The load must fail before it releases what the LUT already holds, so the two-node table
  // survives.
  EXPECT_FALSE(a.LoadFile(Path(luttest::Folder() + "/files/none.mvtx"), false, 0, true));
  EXPECT_EQ(a.size, 2u);
}

// Eight threads load, copy and release the same few files under a small
// budget; run under TSan in the threads label.
TEST_F(LutCache, ConcurrentLoads) {
  // Room for two of the four cubes, so the threads keep forcing entries out while others load and
  // copy them.
  CMv3DLUT::SetCacheBudget(2 * 5 * 5 * 5 * 16);
  std::vector<CMvString> paths;
  for (int i = 0; i < 4; ++i)
    paths.push_back(Path(WriteFile("mt" + std::to_string(i) + ".mvtx", IdentityMvtx(5, 1.0f + i))));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        // Threads start on different files and move on by one each round. Threads t and t + 4
        // follow the same sequence, so equal paths are also loaded at the same time.
        const int i = (t + k) % 4;
        CMv3DLUT lut;
        if (!lut.LoadFile(paths[i], false, 0, true)) ++failures;
        CMv3DLUT copy(lut);
        // File i ends in 1 + i, a value floats hold exactly, so a plain comparison tells whether
        // the copy shows another file's data.
        if (copy.data[(5 * 5 * 5 - 1) * 4] != 1.0f + float(i)) ++failures;
        // Each thread purges in rounds 0, 50, 100 and 150, while lut and copy still hold their
        // shares.
        if (k % 50 == 0) CMv3DLUT::PurgeCache();
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Both 0 and -1 are fine here, as the entry may be kept or evicted. A positive count would mean
  // that a share was never given back.
  for (const auto& p : paths) EXPECT_LE(CMv3DLUT::GetCacheUseCount(p), 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new luttest::FolderCleanup);
  return RUN_ALL_TESTS();
}
