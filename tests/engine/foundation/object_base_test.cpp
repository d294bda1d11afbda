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

// Records and undoable objects that add nothing but what the interface
// leaves to them: the data and the two pure slots.
std::atomic<int> g_recordsDestroyed{0};
struct CPlainRecord : CMvUndoData {
  explicit CPlainRecord(u32 bytes) : bytes(bytes) {}
  ~CPlainRecord() override { ++g_recordsDestroyed; }
  u32 GetMemorySize() override { return bytes; }
  u32 bytes;
};

struct CPlainUndoable : CMvUndoableObject {
  CMvUndoData* GetUndoData() override { return nullptr; }
  void RestoreUndoData(CMvUndoData*) override {}
};

// An object that is its own undo data, the engine's usual arrangement.
struct CSelfRecording : CMvUndoableObject, CMvUndoData {
  CMvUndoData* GetUndoData() override { return nullptr; }
  void RestoreUndoData(CMvUndoData*) override {}
  CMvUndoData* GetOwnUndoData() override { return this; }
  u32 GetMemorySize() override { return sizeof *this; }
};

TEST(Undo, RecordIsATypedSharedObject) {
  g_recordsDestroyed = 0;
  CMvUndoData* record = new CPlainRecord(48);
  EXPECT_EQ(record->GetReferenceCount(), 1u);
  ASSERT_EQ(record->GetTypeIdCount(), 2u) << "a class that does not register adds no id";
  EXPECT_EQ(record->GetTypeIdAt(0), CMvRunTimeTypeInfo::ClassTypeId());
  EXPECT_EQ(record->GetTypeIdAt(1), CMvUndoData::ClassTypeId());
  EXPECT_TRUE(record->IsKindOf(CMvUndoData::ClassTypeId()));
  EXPECT_FALSE(record->IsKindOf(COtherData::ClassTypeId()));
  EXPECT_EQ(record->GetMemorySize(), 48u);
  // The type part comes first, the shared part second.
  EXPECT_EQ(static_cast<void*>(static_cast<CMvRunTimeTypeInfo*>(record)), static_cast<void*>(record));
  EXPECT_NE(static_cast<void*>(static_cast<Tinctor::CMvSharedObject*>(record)), static_cast<void*>(record));

  record->AddReference();
  record->ReleaseReference();
  EXPECT_EQ(g_recordsDestroyed.load(), 0);
  Tinctor::CMvSharedObject* shared = record;
  shared->ReleaseReference();
  EXPECT_EQ(g_recordsDestroyed.load(), 1) << "the last release destroys the whole record";
}

TEST(Undo, InterfaceSlotsOfTheBaseAndOfAnObjectThatIsItsOwnRecord) {
  CPlainUndoable plain;
  CMvUndoableObject& base = plain;
  EXPECT_EQ(base.GetOwnUndoData(), nullptr);
  EXPECT_EQ(base.AsUndoData(), nullptr);
  EXPECT_FALSE(base.QueryUndoState());

  CSelfRecording* self = new CSelfRecording;
  CMvUndoableObject& undoable = *self;
  CMvUndoData* own = self;
  EXPECT_EQ(undoable.GetOwnUndoData(), own);
  EXPECT_EQ(undoable.AsUndoData(), own) << "the named forms answer through the object's own slot";
  EXPECT_TRUE(undoable.QueryUndoState());
  EXPECT_TRUE(undoable.AsUndoData()->IsKindOf(CMvUndoData::ClassTypeId()));
  EXPECT_EQ(own->GetReferenceCount(), 1u);
  own->ReleaseReference();  // deletes through the record's part
}

TEST(Undo, DestroyedThroughTheInterface) {
  static int destroyed = 0;
  struct CCountedUndoable : CPlainUndoable {
    ~CCountedUndoable() override { ++destroyed; }
  };
  CMvUndoableObject* object = new CCountedUndoable;
  delete object;
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
