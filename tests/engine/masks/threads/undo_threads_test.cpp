#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"

using Tinctor::CMvShadingMask;
using CPointPair = CMvShadingMask::CContour::CPointPair;

// Undo records taken on the editing thread and released on another while the
// mask goes on editing: the shared data's count must change atomically.
TEST(UndoThreads, RecordsReleasedOnAnotherThread) {
  CMvShadingMask m;
  auto* p = new CPointPair(CMv2Vector(0, 0), 0.0);
  m.GetData()->m_active->currentSet->pairs.AddTail(p);
  std::vector<std::thread> releasers;
  for (int i = 0; i < 200; ++i) {
    CMvUndoData* rec = m.GetUndoData();
    releasers.emplace_back([rec] { rec->ReleaseReference(); });
    m.MakeDataUnique();
    CPointPair* q = m.GetData()->m_active->currentSet->pairs.GetHead();
    q->values[CPointPair::kInnerX] = i;
    q->SetKeys(double(i + 1));
  }
  for (auto& t : releasers) t.join();
  EXPECT_EQ(m.GetData()->GetReferenceCount(), 1u);
}
