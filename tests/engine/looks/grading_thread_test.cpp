// Layers used on several threads at once: records shared between threads,
// listeners called from every thread's restores and destructions.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvTypedNotify.h"

using Tinctor::CMvShaderParamStorage;

namespace {

struct Tally : CMvTypedNotify {
  std::atomic<u32> restored{0}, destroyed{0};
  void Notify(CMvRunTimeTypeInfo*) override { restored.fetch_add(1); }
  void NotifyThird(CMvRunTimeTypeInfo*) override { destroyed.fetch_add(1); }
};

TEST(GradingThreads, SharedRecordsAndListeners) {
  Tally tally;
  ShaderParameterNotifications.AddListener(&tally);
  CMvShaderParamStorage source;
  source.SetName("Primary");
  source.SetParameter("Gain.X", 1.0, "1.0");
  CMvUndoData* shared = source.GetData();

  constexpr u32 kThreads = 6, kRounds = 200;
  std::vector<std::thread> threads;
  std::atomic<u32> wrong{0};
  for (u32 t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < kRounds; ++i) {
        CMvShaderParamStorage* l = new CMvShaderParamStorage;
        l->RestoreUndoData(shared);  // every thread shares the one record
        l->SetParameter("Gain.X", double(t * kRounds + i), "1.0");  // detaches
        if (l->FindParameter("Gain.r")->GetDouble(-1) != double(t * kRounds + i)) wrong.fetch_add(1);
        CMvShaderParamStorage* saved = new CMvShaderParamStorage;  // holds the undo state
        saved->RestoreUndoData(l->GetData());
        l->SetOpacity(0.5f);
        l->RestoreUndoData(saved->GetData());
        delete saved;
        delete l;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  ShaderParameterNotifications.RemoveListener(&tally);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(tally.restored.load(), 3 * kThreads * kRounds);
  EXPECT_EQ(tally.destroyed.load(), 2 * kThreads * kRounds);
  EXPECT_EQ(shared->GetReferenceCount(), 1u);
  EXPECT_DOUBLE_EQ(source.FindParameter("Gain.X")->GetDouble(0), 1.0);
}

}  // namespace
