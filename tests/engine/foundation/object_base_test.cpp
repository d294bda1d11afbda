// Object bases: class ids, unique ids, reference counts, undo records.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "tinctor/foundation/MvObjectBase.h"

namespace {

class CTestData : public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CTestData() { AddTypeId(ClassTypeId()); }
  u32 GetMemorySize() override { return 4; }
};

class CDerivedData : public CTestData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CDerivedData() { AddTypeId(ClassTypeId()); }
};

class COtherData : public CMvUndoData {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  COtherData() { AddTypeId(ClassTypeId()); }
  u32 GetMemorySize() override { return 0; }
};

// The copy-on-write holder pattern over an undo record.
class CHolder : public CMvUndoableObject {
 public:
  CHolder() : m_data(new CTestData) {}
  ~CHolder() override { m_data->ReleaseReference(); }
  CMvUndoData* GetUndoData() override {
    m_data->AddReference();
    return m_data;
  }
  void RestoreUndoData(CMvUndoData* record) override {
    if (!record || !record->IsKindOf(CTestData::ClassTypeId())) return;
    record->AddReference();
    m_data->ReleaseReference();
    m_data = static_cast<CTestData*>(record);
  }
  CTestData* m_data;
};

TEST(TypeIds, ChainIsRecordedBaseFirst) {
  CDerivedData d;
  ASSERT_EQ(d.GetTypeIdCount(), 4u);
  EXPECT_EQ(d.GetTypeIdAt(0), CMvRunTimeTypeInfo::ClassTypeId());
  EXPECT_EQ(d.GetTypeIdAt(1), CMvUndoData::ClassTypeId());
  EXPECT_EQ(d.GetTypeIdAt(2), CTestData::ClassTypeId());
  EXPECT_EQ(d.GetTypeIdAt(3), CDerivedData::ClassTypeId());
  EXPECT_TRUE(d.IsKindOf(CTestData::ClassTypeId()));
  EXPECT_FALSE(d.IsKindOf(COtherData::ClassTypeId()));
  std::set<u32> ids = {CMvRunTimeTypeInfo::ClassTypeId(), CMvUndoData::ClassTypeId(), CTestData::ClassTypeId(),
                       CDerivedData::ClassTypeId(), COtherData::ClassTypeId()};
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(CTestData::ClassTypeId(), CTestData::ClassTypeId());

  COtherData fresh;
  EXPECT_TRUE(fresh.IsKindOf(CMvRunTimeTypeInfo::ClassTypeId()));
  EXPECT_TRUE(fresh.IsKindOf(CMvUndoData::ClassTypeId()));
  EXPECT_FALSE(fresh.IsKindOf(CTestData::ClassTypeId()));
  EXPECT_EQ(fresh.GetReferenceCount(), 1u);
}

TEST(TypeIds, DrawnOnceUnderConcurrentFirstUse) {
  struct CLate : CMvRunTimeTypeInfo {
    MV_DECLARE_CLASS_TYPE_ID()
  };
  std::vector<u32> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = CLate::ClassTypeId(); });
  for (auto& t : threads) t.join();
  for (u32 id : seen) EXPECT_EQ(id, seen[0]);
}

TEST(UniqueIds, ConsecutiveAndRenewed) {
  CMvUniqueObject a;
  CMvUniqueObject b;
  EXPECT_EQ(b.GetUniqueId(), a.GetUniqueId() + 1);
  u32 old = b.GetUniqueId();
  b.RenewId();
  EXPECT_GT(b.GetUniqueId(), old);
  CMvUniqueObject copy(a);
  EXPECT_NE(copy.GetUniqueId(), a.GetUniqueId());
}

TEST(UniqueIds, DistinctAcrossThreads) {
  std::vector<std::vector<u32>> ids(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) ids[t].push_back(CMvUniqueObject().GetUniqueId());
    });
  for (auto& t : threads) t.join();
  std::set<u32> all;
  for (auto& v : ids) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 8000u);
}

std::atomic<int> g_destroyed{0};
struct CCounted : Tinctor::CMvSharedObject {
  ~CCounted() override { ++g_destroyed; }
};

TEST(SharedObject, LastReleaseDestroysExactlyOnceAcrossThreads) {
  for (int round = 0; round < 200; ++round) {
    g_destroyed = 0;
    CCounted* obj = new CCounted;
    const int holders = 4;
    for (int i = 1; i < holders; ++i) obj->AddReference();
    EXPECT_EQ(obj->GetReferenceCount(), u32(holders));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < holders; ++i)
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        obj->ReleaseReference();
      });
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_EQ(g_destroyed.load(), 1);
  }
}

TEST(SharedObject, ConcurrentAddAndReleaseBalance) {
  g_destroyed = 0;
  CCounted* obj = new CCounted;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        obj->AddReference();
        obj->ReleaseReference();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(obj->GetReferenceCount(), 1u);
  EXPECT_EQ(g_destroyed.load(), 0);
  obj->ReleaseReference();
  EXPECT_EQ(g_destroyed.load(), 1);
}

TEST(Undo, RestoreSharesOwnClassAndIgnoresOthers) {
  CHolder h;
  CMvUndoData* record = h.GetUndoData();
  EXPECT_EQ(record, h.m_data);
  EXPECT_EQ(record->GetReferenceCount(), 2u);
  h.RestoreUndoData(record);  // already held: count unchanged
  EXPECT_EQ(h.m_data, record);
  EXPECT_EQ(record->GetReferenceCount(), 2u);

  COtherData* other = new COtherData;
  h.RestoreUndoData(other);
  EXPECT_EQ(h.m_data, record);
  EXPECT_EQ(other->GetReferenceCount(), 1u);
  other->ReleaseReference();

  CDerivedData* derived = new CDerivedData;
  h.RestoreUndoData(derived);  // a derived data class is of the own class
  EXPECT_EQ(h.m_data, derived);
  EXPECT_EQ(record->GetReferenceCount(), 1u);
  record->ReleaseReference();
  derived->ReleaseReference();
  EXPECT_EQ(h.m_data->GetReferenceCount(), 1u);

  EXPECT_EQ(h.GetOwnUndoData(), nullptr);
  EXPECT_EQ(h.AsUndoData(), nullptr);
  EXPECT_FALSE(h.QueryUndoState());
}

}  // namespace
