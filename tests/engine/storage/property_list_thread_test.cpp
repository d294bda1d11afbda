// Two lists merged into each other from two threads, and a list merged with
// itself: no deadlock, and the values stay whole.
#include <gtest/gtest.h>

#include <thread>

#include "tinctor/storage/MvPropertyList.h"

namespace {

TEST(PropertyListThreads, CrossMergesDoNotDeadlock) {
  CMvPropertyList a, b;
  for (int i = 0; i < 50; ++i) {
    a.SetValue(new CMvValue(CMvString().FromInt(i) + "a", CMvString("1")));
    b.SetValue(new CMvValue(CMvString().FromInt(i) + "b", CMvString("2")));
  }
  auto work = [](CMvPropertyList* to, CMvPropertyList* from) {
    for (int i = 0; i < 300; ++i) {
      to->Merge(*from, true, CMvString(), false);
      to->UpdateCommon(*from, true);
      to->Merge(*to, true, CMvString(), false);
      to->GetChecksum(CMvString());
    }
  };
  std::thread t1(work, &a, &b), t2(work, &b, &a);
  t1.join();
  t2.join();
  EXPECT_EQ(a.GetCount(), 100u);
  EXPECT_EQ(b.GetCount(), 100u);
  EXPECT_EQ(a.GetChecksum(CMvString()), b.GetChecksum(CMvString()));
}

}  // namespace
