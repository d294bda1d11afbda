// Containers: index, list, compact array, deque, sparse array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failing_allocator.h"
#include "tinctor/foundation/MvContainers.h"

namespace {

using Idx = CMvIndex<void, 0>;

// Copies by length and not up to the first zero byte, so two strings that differ after such a byte
// do not compare equal.
std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Pairs of different names whose upper-cased forms share one CRC-32
// register (found once by a birthday search; names of equal length that
// differ only within 32 bits never collide, so short counters are useless).
struct SCollision {
  const char* a;
  const char* b;
  u32 hash;
};
constexpr SCollision kCollisions[] = {
    {"NODE_KADTATI", "NODE_HOSDWBV", 0x5C01A80Au},
    {"NODE_YBYDGYE", "NODE_ZLNTQOZ", 0x5A281D3Bu},
    {"NODE_ILIQBNJ", "NODE_ZQKHRLE", 0x932C8B46u},
};

// The collision test uses this to turn an upper-case name into another spelling with the same
// case-insensitive hash.
std::string Lower(std::string s) {
  for (char& c : s) c = MvToLower(c);
  return s;
}

TEST(Index, CaseInsensitiveReplacesAndKeepsFirstSpelling) {
  int a = 1, b = 2;
  CMvIndex<int, 0> nocase(128);
  ASSERT_TRUE(nocase.Set("Alpha", &a));
  // Set with a key that is already present replaces the value alone. The stored key keeps its
  // first spelling, so KeyAt gives "Alpha" and not "ALPHA".
  ASSERT_TRUE(nocase.Set("ALPHA", &b));
  EXPECT_EQ(nocase.GetCount(), 1u);
  EXPECT_EQ(nocase.Find("alpha"), &b);
  EXPECT_EQ(S(*nocase.KeyAt(0)), "Alpha");
  CMvIndex<int, 1> exact(128);
  exact.Set("Alpha", &a);
  // With 1 as the second template argument the spelling is part of the key, so this adds a second
  // entry.
  exact.Set("ALPHA", &b);
  EXPECT_EQ(exact.GetCount(), 2u);
  EXPECT_EQ(exact.Find("Alpha"), &a);
  EXPECT_EQ(exact.Find("alpha"), nullptr);
  EXPECT_EQ(exact.FindConst("ALPHA"), &b);
}

TEST(Index, EqualHashesStayApart) {
  for (const SCollision& c : kCollisions) {
    // The case-insensitive index hashes the upper-cased key, so a lower-case
    // spelling lands in the same run.
    const std::string k1 = Lower(c.a), k2 = c.b;
    ASSERT_EQ(Idx::HashKey(k1.c_str()), c.hash);
    ASSERT_EQ(Idx::HashKey(k2.c_str()), c.hash);
    // The exact index hashes the key as it is written. These names are already in upper case, so
    // they collide there as well.
    ASSERT_EQ((CMvIndexCore<1>::HashKey(c.a)), c.hash);
    // Both insertion orders are tried, so that a lookup which takes the first entry of a run
    // without comparing names fails in one of them.
    for (bool firstFirst : {true, false}) {
      int v1 = 1, v2 = 2, v3 = 3, v4 = 4;
      CMvIndex<int, 0> index(4, 4);
      // An entry outside the run, so that the run is not the whole array.
      index.Set("other", &v3);
      index.Set((firstFirst ? k1 : k2).c_str(), firstFirst ? &v1 : &v2);
      index.Set((firstFirst ? k2 : k1).c_str(), firstFirst ? &v2 : &v1);
      EXPECT_EQ(index.GetCount(), 3u);
      EXPECT_EQ(index.Find(c.a), &v1);
      // Found under its lower-case spelling, although it was stored in upper case.
      EXPECT_EQ(index.Find(Lower(k2).c_str()), &v2);
      // Replacing must hit the entry with this name and not its neighbour with the same hash, so
      // v1 stays under the other key.
      index.Set(k2.c_str(), &v4);
      EXPECT_EQ(index.GetCount(), 3u);
      EXPECT_EQ(index.Find(k2.c_str()), &v4);
      EXPECT_EQ(index.Find(k1.c_str()), &v1);
      index.Set(c.a, &v3);  // the other spelling replaces, never adds
      EXPECT_EQ(index.GetCount(), 3u);
      EXPECT_EQ(index.Find(k1.c_str()), &v3);
      // A null value removes the entry. Its neighbour in the run must stay, which a removal by
      // hash alone would not ensure.
      index.Set(k1.c_str(), nullptr);
      EXPECT_EQ(index.Find(k1.c_str()), nullptr);
      EXPECT_EQ(index.Find(k2.c_str()), &v4);
      EXPECT_EQ(index.GetCount(), 2u);

      // Exact keys: the pair stays apart, and a spelling in another case is
      // a different key.
      CMvIndex<int, 1> exact(4, 4);
      exact.Set(firstFirst ? c.a : c.b, firstFirst ? &v1 : &v2);
      exact.Set(firstFirst ? c.b : c.a, firstFirst ? &v2 : &v1);
      EXPECT_EQ(exact.Find(c.a), &v1);
      EXPECT_EQ(exact.Find(c.b), &v2);
      // The lower-case name is neither stored nor equal to a stored one; in this form case matters
      // even between equal names.
      EXPECT_EQ(exact.Find(k1.c_str()), nullptr);
      exact.Set(c.b, &v4);
      EXPECT_EQ(exact.GetCount(), 2u);
      EXPECT_EQ(exact.Find(c.b), &v4);
    }
  }
  // All six names in one index: three runs of two.
  int v[6];
  // Starting with 2 and growing by 2, the index must move existing runs to larger arrays while the
  // six names go in.
  CMvIndex<int, 0> all(2, 2);
  for (u32 i = 0; i < 3; ++i) {
    all.Set(kCollisions[i].a, &v[2 * i]);
    all.Set(kCollisions[i].b, &v[2 * i + 1]);
  }
  EXPECT_EQ(all.GetCount(), 6u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(all.Find(kCollisions[i].a), &v[2 * i]);
    EXPECT_EQ(all.Find(kCollisions[i].b), &v[2 * i + 1]);
  }
}

TEST(Index, RemovalGrowthAndOrder) {
  int v = 0;
  CMvIndex<int, 0> index(2, 2);
  // Removing a key that is not there counts as success and creates no entry.
  EXPECT_TRUE(index.Set("absent", nullptr));
  EXPECT_EQ(index.GetCount(), 0u);
  const char* keys[] = {"one", "two", "three", "four", "five"};
  for (const char* k : keys) ASSERT_TRUE(index.Set(k, &v));
  EXPECT_EQ(index.GetCount(), 5u);
  // The array grows from 2 by 2 until five entries fit: 2, 4, 6.
  EXPECT_EQ(index.GetCapacity(), 6u);
  // Entries are kept in order of their hash, not in order of insertion. The strict comparison
  // holds because no two of these five names share a hash.
  for (u32 i = 1; i < index.GetCount(); ++i)
    EXPECT_LT(Idx::HashKey(*index.KeyAt(i - 1)), Idx::HashKey(*index.KeyAt(i)));
  EXPECT_EQ(index.KeyAt(5), nullptr);
  EXPECT_EQ(index.ValueAt(5), nullptr);
  EXPECT_EQ(index.GetAt(0), &v);
  // The five entries hold the same pointer, so the search by value returns the first position.
  EXPECT_EQ(index.IndexOfValue(&v), 0u);
  for (const char* k : keys) index.Set(k, nullptr);
  EXPECT_EQ(index.GetCount(), 0u);
  EXPECT_EQ(index.GetCapacity(), 6u);  // the array stays
  // Clear gives the array itself back, whereas removing the entries one by one kept its 6 places.
  // The next insertion starts again with the initial 2.
  index.Clear();
  EXPECT_EQ(index.GetCapacity(), 0u);
  EXPECT_TRUE(index.Insert("again", &v));
  EXPECT_EQ(index.GetCapacity(), 2u);
  EXPECT_EQ(index.Find("AGAIN"), &v);
}

TEST(Index, BinarySearchModes) {
  using E = Idx::SEntry;
  // Sorted, as the search requires, with 20 twice so that the ends of a run can be told apart.
  E e[] = {{nullptr, nullptr, 10}, {nullptr, nullptr, 20}, {nullptr, nullptr, 20}, {nullptr, nullptr, 30}};
  // Read off the table, mode 0 finds an equal hash, 1 the first greater, 2 the first greater or
  // equal, 3 the last smaller and 4 the last smaller or equal. For 20 the modes 1 to 4 give 3, 1,
  // 0 and 2. With no such entry the result is kMvNotFound.
  struct Case {
    u32 hash;
    i32 mode;
    u32 want;
  } cases[] = {
      {20, 1, 3},          {30, 1, kMvNotFound}, {10, 3, kMvNotFound}, {5, 2, 0},
      {5, 1, 0},           {5, 0, kMvNotFound},  {35, 4, 3},           {35, 3, 3},
      {35, 0, kMvNotFound}, {20, 2, 1},          {20, 4, 2},           {20, 3, 0},
      {15, 2, 1},          {15, 4, 0},           {15, 0, kMvNotFound}, {30, 0, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Idx::BinarySearchHash(c.hash, e, 4, c.mode), c.want) << c.hash << " " << c.mode;
  // With equal hashes mode 0 may stop at either one, so a caller that needs a certain name must
  // look through the whole run.
  u32 p = Idx::BinarySearchHash(20, e, 4, 0);
  EXPECT_TRUE(p == 1 || p == 2);
  EXPECT_EQ(Idx::BinarySearchHash(1, e, 0, 2), kMvNotFound);
}

// Counts the objects now alive, so a test can see when a container deletes. The count is shared,
// so each test that uses it has to bring it back to 0.
struct Counted {
  static int alive;
  Counted() { ++alive; }
  virtual ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Index, DeletingFormOwnsValues) {
  {
    CMvDeletingIndex<Counted, 0> index(4);
    index.Set("a", new Counted);
    index.Set("b", new Counted);
    EXPECT_EQ(Counted::alive, 2);
    index.DeleteAll();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(index.GetCapacity(), 0u);
    // Left in the index on purpose: the destructor must delete it, as the check after the block
    // shows.
    index.Set("c", new Counted);
  }
  EXPECT_EQ(Counted::alive, 0);
}

std::vector<int> Items(const CMvList<int>& list) {
  std::vector<int> out;
  // GetNext returns the item at p and moves p on, so the loop has no step of its own and ends when
  // p becomes null.
  for (CMvListNode* p = list.GetHeadPosition(); p;) out.push_back(*list.GetNext(p));
  return out;
}

TEST(List, OperationsKeepLinksConsistent) {
  int v[6] = {0, 1, 2, 3, 4, 5};
  CMvList<int> list;
  // The node pointer is used long after this. It stays valid while other items are added, moved or
  // removed around it.
  CMvListNode* n1 = list.AddTail(&v[1]);
  list.AddTail(&v[2]);
  list.AddHead(&v[0]);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2}));
  list.InsertAfter(n1, &v[3]);
  // A null position means before the first item, so v[4] becomes the new head.
  list.InsertAfter(nullptr, &v[4]);
  EXPECT_EQ(Items(list), (std::vector<int>{4, 0, 1, 3, 2}));
  EXPECT_EQ(list.GetCount(), 5u);
  EXPECT_EQ(list.FindNode(&v[3]), n1->next);
  // The search starts at the given node and goes forward. v[4] is at the head, before n1, and is
  // not found.
  EXPECT_EQ(list.FindNode(&v[4], n1), nullptr);
  EXPECT_EQ(list.FindNode(&v[5]), nullptr);
  // v[2] is the tail at this point, so moving it must also make v[3] the new tail.
  list.MoveToFront(list.FindNode(&v[2]));
  EXPECT_EQ(Items(list), (std::vector<int>{2, 4, 0, 1, 3}));
  EXPECT_EQ(list.GetTail(), &v[3]);
  EXPECT_EQ(list.RemoveHead(), &v[2]);
  EXPECT_EQ(list.RemoveTail(), &v[3]);
  EXPECT_EQ(list.RemoveNode(n1), &v[1]);
  EXPECT_EQ(Items(list), (std::vector<int>{4, 0}));
  // Returns the item that was replaced, so that a caller who owns it can still delete it.
  EXPECT_EQ(list.SetItem(list.GetHeadPosition(), &v[5]), &v[4]);
  EXPECT_EQ(list.GetHead(), &v[5]);
  EXPECT_EQ(list.GetAt(1), &v[0]);
  // The list has two items, so index 2 is past the end and the second argument comes back instead.
  EXPECT_EQ(list.GetAt(2, &v[3]), &v[3]);
  // Walk backwards by prev links too.
  EXPECT_EQ(list.GetTailPosition()->prev, list.GetHeadPosition());
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0u);
  // After Clear both ends are null, and removing from the empty list gives null too.
  EXPECT_EQ(list.RemoveHead(), nullptr);
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(List, StringListsAndDeletingForm) {
  CMvList<CMvString> strings;
  strings.AddTail(new CMvString("a"));
  strings.AddTail(new CMvString("b"));
  strings.AddTail(new CMvString("c"));
  EXPECT_TRUE(strings.RemoveAt(1));
  EXPECT_FALSE(strings.RemoveAt(5));
  EXPECT_EQ(S(*strings.GetAt(1)), "c");
  strings.DeleteItems();
  EXPECT_EQ(strings.GetCount(), 0u);
  {
    CMvDeletingList<Counted> owned;
    owned.AddTail(new Counted);
    owned.AddTail(new Counted);
    // In this form Clear deletes the items as well. The item added afterwards is left for the
    // destructor.
    owned.Clear();
    EXPECT_EQ(Counted::alive, 0);
    owned.AddHead(new Counted);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(CompactArray, GrowthAndEditing) {
  int v[10];
  CMvCompactArray<int> a(4, 4);
  // Reserve grows in whole steps: 5 places asked with a step of 4 give 8.
  EXPECT_TRUE(a.Reserve(5));
  EXPECT_EQ(a.GetCapacity(), 8u);
  CMvCompactArray<int> b(2, 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.Add(&v[i]), u32(i));
  EXPECT_EQ(b.GetCapacity(), 6u);  // 2, then 5 rounded up to a multiple of 3
  EXPECT_TRUE(b.InsertAt(0, &v[9]));
  EXPECT_EQ(b.GetAt(0), &v[9]);
  EXPECT_EQ(b.GetAt(1), &v[0]);
  // An index equal to the count appends. There are 7 items, so v[8] lands at index 7, while 20
  // would leave a gap and is refused.
  EXPECT_TRUE(b.InsertAt(b.GetCount(), &v[8]));
  EXPECT_EQ(b.GetAt(7), &v[8]);
  EXPECT_FALSE(b.InsertAt(20, &v[8]));
  // Taken from the back first, because removing index 0 moves the later items down by one.
  EXPECT_EQ(b.RemoveAt(7), &v[8]);
  EXPECT_EQ(b.RemoveAt(0), &v[9]);
  EXPECT_EQ(b.RemoveAt(99), nullptr);
  EXPECT_EQ(b.GetCount(), 6u);
  // The slot still exists within the capacity, but reads are bounded by the count and give null.
  EXPECT_EQ(b.GetAt(6), nullptr);
  EXPECT_EQ(b.IndexOf(&v[3]), 3u);
  EXPECT_EQ(b.IndexOf(&v[9]), kMvNotFound);
  EXPECT_TRUE(b.SetAt(1, &v[7]));
  EXPECT_TRUE(b.SetAt(6, &v[7]));  // index = count appends
  EXPECT_FALSE(b.SetAt(9, &v[7]));
  EXPECT_EQ(b.GetCount(), 7u);
  // Clear keeps the array for reuse, unlike the index, whose Clear gives it back.
  u32 cap = b.GetCapacity();
  b.Clear();
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetCapacity(), cap);
}

TEST(CompactArray, DeletingFormDeletesReplacedAndCleared) {
  {
    CMvDeletingCompactArray<Counted> a(2);
    a.Add(new Counted);
    a.Add(new Counted);
    // Three objects were made and two are alive: SetAt deletes the one it replaces.
    a.SetAt(0, new Counted);
    EXPECT_EQ(Counted::alive, 2);
    a.Clear();
    EXPECT_EQ(Counted::alive, 0);
    a.Add(new Counted);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(Deque, WindowGrowsByWholeSteps) {
  int v[4];
  CMvDeque<int> d(4);
  EXPECT_EQ(d.GetCount(), 0u);
  EXPECT_EQ(d.GetAt(0), nullptr);
  // The first item places the window at its own index, with a step of 4 places: 10 to 13.
  d.SetAt(10, &v[0]);
  EXPECT_EQ(d.GetFirst(), 10u);
  EXPECT_EQ(d.GetLast(), 13u);
  // Index 2 lies 8 places before the window, two whole steps, so the window becomes 2 to 13.
  d.SetAt(2, &v[1]);
  EXPECT_EQ(d.GetFirst(), 2u);
  EXPECT_EQ(d.GetLast(), 13u);
  // 20 is 7 places past the end at 13. Rounded up to two steps of 4, the window ends at 21.
  d.SetAt(20, &v[2]);
  EXPECT_EQ(d.GetLast(), 21u);
  EXPECT_EQ(d.GetAt(10), &v[0]);
  EXPECT_EQ(d.GetAt(2), &v[1]);
  EXPECT_EQ(d.GetAt(20), &v[2]);
  // Inside the window but never set, which reads as null, just like index 22 outside it.
  EXPECT_EQ(d.GetAt(5), nullptr);
  EXPECT_EQ(d.GetAt(22), nullptr);
  // The count is the span from the first to the highest index set, 20 - 2 + 1, and includes the
  // empty places between them.
  EXPECT_EQ(d.GetCount(), 19u);  // 2 .. 20

  CMvDeque<int> e(4);
  e.SetAt(2, &v[0]);
  // Index 0 is 2 places before the window 2 to 5, but a whole step of 4 is added. An index cannot
  // go below 0, so the other 2 places go to the end.
  e.SetAt(0, &v[1]);
  EXPECT_EQ(e.GetFirst(), 0u);
  EXPECT_EQ(e.GetLast(), 7u);  // 5 + 2
  EXPECT_EQ(e.GetAt(2), &v[0]);
  EXPECT_EQ(e.GetAt(0), &v[1]);

  CMvDeque<int> t;
  EXPECT_EQ(t.AddTail(&v[0]), 0u);
  EXPECT_EQ(t.AddTail(&v[1]), 1u);
  for (int i = 0; i < 300; ++i) t.AddTail(&v[2]);
  EXPECT_EQ(t.GetCount(), 302u);
  EXPECT_EQ(t.GetAt(1), &v[1]);
  // GetSize reports the places in the window, GetCount the entries up to the highest index: 302
  // entries here, in a window rounded up to 384.
  EXPECT_EQ(t.GetSize(), 384u);
}

TEST(Deque, StringStack) {
  CMvDeque<CMvString> stack;
  // On an empty stack Back gives an empty string, so a caller cannot tell this from a pushed empty
  // string without looking at the count.
  EXPECT_EQ(S(stack.Back()), "");
  stack.PopBack();  // nothing on an empty stack
  stack.PushBack("a");
  stack.PushBack("b");
  stack.PopBack();
  EXPECT_EQ(S(stack.Back()), "a");
  stack.PopBack();
  stack.PopBack();
  EXPECT_EQ(S(stack.Back()), "");
  stack.PushBack("c");
  stack.Clear();
  EXPECT_EQ(stack.GetCount(), 0u);
  EXPECT_EQ(S(stack.Back()), "");
}

TEST(SparseArray, SortedBySignedKey) {
  int v[5];
  CMvSparseArray<int> a(2);
  EXPECT_TRUE(a.Set(5, &v[0]));
  EXPECT_TRUE(a.Set(-3, &v[1]));
  // The largest key next to a negative one: comparing by subtraction would overflow and put it in
  // the wrong place.
  EXPECT_TRUE(a.Set(INT64_MAX, &v[2]));
  EXPECT_TRUE(a.Set(0, &v[3]));
  EXPECT_EQ(a.GetCount(), 4u);
  // Keys are compared as signed numbers, so -3 comes before 0. Taken as unsigned it would be the
  // last.
  EXPECT_EQ(a.KeyAt(0), -3);
  EXPECT_EQ(a.KeyAt(3), INT64_MAX);
  EXPECT_EQ(a.Get(5), &v[0]);
  EXPECT_TRUE(a.Set(5, &v[4]));
  EXPECT_EQ(a.Get(5), &v[4]);
  EXPECT_EQ(a.GetCount(), 4u);
  // Null removes the entry, and for a key that is not stored, such as 77, does nothing and still
  // succeeds.
  EXPECT_TRUE(a.Set(-3, nullptr));
  EXPECT_EQ(a.Get(-3), nullptr);
  EXPECT_TRUE(a.Set(77, nullptr));
  EXPECT_EQ(a.GetCount(), 3u);
  using P = CMvSparseArrayCore::SPair;
  P pairs[] = {{-5, nullptr}, {0, nullptr}, {9, nullptr}};
  // The modes match those of the index search: the first key above 0 is at 2, the first not below
  // -9 at 0, the last not above 10 at 2, and no key is smaller than -5.
  EXPECT_EQ(CMvSparseArrayCore::Search(0, pairs, 3, 1), 2u);
  EXPECT_EQ(CMvSparseArrayCore::Search(-9, pairs, 3, 2), 0u);
  EXPECT_EQ(CMvSparseArrayCore::Search(10, pairs, 3, 4), 2u);
  EXPECT_EQ(CMvSparseArrayCore::Search(-5, pairs, 3, 3), kMvNotFound);
}

}  // namespace

namespace {

// The untyped forms that the typed ones cast over are usable on their own.
TEST(Untyped, EveryContainerOverVoid) {
  int a = 1, b = 2;
  CMvIndex<void, 1> index(2, 2);
  EXPECT_TRUE(index.Insert("Key", &a));
  EXPECT_EQ(index.Find("Key"), &a);
  EXPECT_EQ(index.Find("KEY"), nullptr);
  EXPECT_EQ(index.GetAt(0), &a);

  CMvList<void> list;
  CMvListNode* n = list.AddTail(&a);
  list.AddHead(&b);
  EXPECT_EQ(list.FindNode(&a), n);
  EXPECT_EQ(list.RemoveTail(), &a);
  EXPECT_EQ(list.GetHead(), &b);

  CMvCompactArray<void> array(1, 1);
  EXPECT_EQ(array.Add(&a), 0u);
  EXPECT_EQ(array.Add(&b), 1u);
  EXPECT_EQ(array.IndexOf(&b), 1u);

  CMvDeque<void> deque(2);
  EXPECT_TRUE(deque.SetAt(5, &a));
  // AddTail uses the index after the highest one set, so after 5 it returns 6, and the count is
  // the span 5 to 6.
  EXPECT_EQ(deque.AddTail(&b), 6u);
  EXPECT_EQ(deque.GetAt(6), &b);
  EXPECT_EQ(deque.GetCount(), 2u);

  CMvSparseArray<void> sparse(1);
  EXPECT_TRUE(sparse.Set(-7, &a));
  EXPECT_TRUE(sparse.Set(3, &b));
  EXPECT_EQ(sparse.Search(3), 1u);
  EXPECT_EQ(sparse.Search(4), kMvNotFound);
  // No key equals 0; mode 2 gives the first key that is not smaller, which is 3 at position 1.
  EXPECT_EQ(sparse.Search(0, 2), 1u);
  EXPECT_EQ(sparse.Get(-7), &a);
}

// Forms over const items (frame buffers, parameter storages) build and own.
TEST(Untyped, ConstItemForms) {
  const int c = 3;
  CMvList<const int> list;
  list.AddTail(&c);
  EXPECT_EQ(list.GetHead(), &c);
  CMvCompactArray<const int> array(2);
  EXPECT_EQ(array.Add(&c), 0u);
  EXPECT_EQ(array.IndexOf(&c), 0u);
  CMvIndex<const int, 0> index(2);
  index.Set("c", &c);
  EXPECT_EQ(index.FindConst("C"), &c);
  {
    // A pointer to const may be deleted, so the owning forms must accept const items as well.
    CMvDeletingIndex<const Counted, 0> owned(2);
    owned.Set("a", new Counted);
    CMvDeletingList<const Counted> ownedList;
    ownedList.AddTail(new Counted);
    // Both containers are still in scope, each holding one object; leaving the block must delete
    // both.
    EXPECT_EQ(Counted::alive, 2);
  }
  EXPECT_EQ(Counted::alive, 0);
}

// Every container full to its capacity, then one more insertion with the
// allocator refusing: the failure is reported and nothing held is lost.
TEST(AllocationFailure, GrowthFailsCleanly) {
  using foundation_test::ScopedAllocationFailure;
  int v[4] = {};
  const CMvString a("a"), b("b"), c("c");  // keys built before the allocator refuses

  CMvIndex<int, 0> index(2, 2);
  ASSERT_TRUE(index.Set(a, &v[0]));
  ASSERT_TRUE(index.Set(b, &v[1]));
  {
    // The refusal lasts as long as this object, so the checks after the block can allocate again.
    ScopedAllocationFailure refuse;
    EXPECT_FALSE(index.Grow());
    EXPECT_FALSE(index.Set(c, &v[2]));
    EXPECT_TRUE(index.Set(a, &v[3])) << "replacing needs no room";
    // Grow and the Set of a new key each asked for memory, so at least two requests were refused.
    // This shows the failures came from the allocator.
    EXPECT_GE(refuse.Refused(), 2u);
  }
  EXPECT_EQ(index.GetCount(), 2u);
  EXPECT_EQ(index.GetCapacity(), 2u);
  EXPECT_EQ(index.Find(a), &v[3]);
  EXPECT_EQ(index.Find(b), &v[1]);
  EXPECT_EQ(index.Find(c), nullptr);
  {
    // The array grows, then the key copy fails: the entries are still those held.
    ScopedAllocationFailure refuse(1);
    // Room for the entry was found, but copying the key throws. The count may rise only after the
    // copy exists, or the index would hold an entry without a key.
    EXPECT_THROW(index.Set(c, &v[2]), std::bad_alloc);
  }
  EXPECT_EQ(index.GetCount(), 2u);
  // The order depends on the hashes of "a" and "b", so the expected text is worked out from them.
  EXPECT_EQ(S(*index.KeyAt(0)) + S(*index.KeyAt(1)), index.HashKey(a) < index.HashKey(b) ? "ab" : "ba");
  EXPECT_EQ(index.Find(c), nullptr);
  EXPECT_TRUE(index.Set(c, &v[2])) << "once memory is there";
  EXPECT_EQ(index.GetCount(), 3u);

  CMvCompactArray<int> array(2);
  ASSERT_EQ(array.Add(&v[0]), 0u);
  ASSERT_EQ(array.Add(&v[1]), 1u);
  {
    ScopedAllocationFailure refuse;
    // Add returns an index, and 0 is a valid one, so failure is reported as the largest u32 value.
    EXPECT_EQ(array.Add(&v[2]), 0xFFFFFFFFu);
    EXPECT_FALSE(array.InsertAt(0, &v[2]));
    EXPECT_FALSE(array.Reserve(3));
    EXPECT_TRUE(array.Reserve(2)) << "within the capacity nothing is allocated";
  }
  EXPECT_EQ(array.GetCount(), 2u);
  EXPECT_EQ(array.GetCapacity(), 2u);
  EXPECT_EQ(array.GetAt(0), &v[0]);
  EXPECT_EQ(array.GetAt(1), &v[1]);

  CMvSparseArray<int> sparse(2);
  ASSERT_TRUE(sparse.Set(10, &v[0]));
  ASSERT_TRUE(sparse.Set(-5, &v[1]));
  {
    ScopedAllocationFailure refuse;
    // Key 0 belongs between -5 and 10. The array must have grown before any pair is shifted, or a
    // failure would leave the two held pairs damaged.
    EXPECT_FALSE(sparse.Set(0, &v[2]));
  }
  EXPECT_EQ(sparse.GetCount(), 2u);
  EXPECT_EQ(sparse.Get(10), &v[0]);
  EXPECT_EQ(sparse.Get(-5), &v[1]);
  EXPECT_EQ(sparse.Get(0), nullptr);

  CMvList<int> list;
  list.AddTail(&v[0]);
  {
    ScopedAllocationFailure refuse;
    // A list needs a new node for each item, so adding fails at once and returns null. Head, tail
    // and count must not have been touched by then.
    EXPECT_EQ(list.AddTail(&v[1]), nullptr);
    EXPECT_EQ(list.AddHead(&v[1]), nullptr);
  }
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetHead(), &v[0]);
  EXPECT_EQ(list.GetTail(), &v[0]);

  CMvDeque<int> deque(2);
  ASSERT_EQ(deque.AddTail(&v[0]), 0u);
  ASSERT_EQ(deque.AddTail(&v[1]), 1u);
  {
    ScopedAllocationFailure refuse;
    EXPECT_FALSE(deque.SetAt(2, &v[2]));
    // Failure has no value of its own here: the returned index 1 is that of the last item. A
    // caller notices it because the index, like the count, has not risen.
    EXPECT_EQ(deque.AddTail(&v[2]), 1u) << "the highest index stays";
  }
  EXPECT_EQ(deque.GetCount(), 2u);
  EXPECT_EQ(deque.GetAt(0), &v[0]);
  EXPECT_EQ(deque.GetAt(1), &v[1]);
  // The refused index lies outside the window, which did not grow, and reads as null.
  EXPECT_EQ(deque.GetAt(2), nullptr);
}

}  // namespace
