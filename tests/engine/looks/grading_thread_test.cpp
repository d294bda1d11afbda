// Layers used on several threads at once: records shared between threads,
// listeners called from every thread's restores and destructions.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "grading_test_folder.h"
#include "tinctor/looks/MvGradingAnimation.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvTypedNotify.h"

using Tinctor::CMvGradingAnimation;
using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

// Runs six threads that restore, edit and destroy objects built on shared records, and counts what
// goes wrong. The threads add to atomic counters and assert nothing themselves; the checks follow
// after the joins. The listeners and shared records live on the test's stack, so the threads must
// be joined and the listeners removed before the test returns.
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
  // This call adds no reference, as the final count of 1 shows, so source must outlive the
  // threads.
  CMvUndoData* shared = source.GetData();

  constexpr u32 kThreads = 6, kRounds = 200;
  std::vector<std::thread> threads;
  std::atomic<u32> wrong{0};
  for (u32 t = 0; t < kThreads; ++t) {
    // t is captured by value, because the loop changes it while the threads already run.
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < kRounds; ++i) {
        CMvShaderParamStorage* l = new CMvShaderParamStorage;
        l->RestoreUndoData(shared);  // every thread shares the one record
        // The number is different for each thread and round, for example 2 * 200 + 5 = 405, so a
        // value that leaked in from another thread would be noticed.
        l->SetParameter("Gain.X", double(t * kRounds + i), "1.0");  // detaches
        if (l->FindParameter("Gain.r")->GetDouble(-1) != double(t * kRounds + i)) wrong.fetch_add(1);
        CMvShaderParamStorage* saved = new CMvShaderParamStorage;  // holds the undo state
        saved->RestoreUndoData(l->GetData());
        // The record is shared with saved at this point, so this edit has to detach again before
        // the restore takes the old state back.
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
  // Each round restores three times, twice on l and once on saved, and deletes two layers: 3600
  // and 2400 for 6 threads of 200 rounds.
  EXPECT_EQ(tally.restored.load(), 3 * kThreads * kRounds);
  EXPECT_EQ(tally.destroyed.load(), 2 * kThreads * kRounds);
  EXPECT_EQ(shared->GetReferenceCount(), 1u);
  EXPECT_DOUBLE_EQ(source.FindParameter("Gain.X")->GetDouble(0), 1.0);
}

// Gradings and animations shared between threads: each thread restores the
// one record, edits (detaching), writes XML and destroys, while listeners of
// both distributors come and go.
TEST(GradingThreads, GradingRecordsAndListeners) {
  Tally gradings, animations;
  GradingNotifications.AddListener(&gradings);
  CMvGradingParamStorage source;
  for (const char* name : {"Primary", "Sharpen"}) {
    auto* l = new CMvShaderParamStorage;
    l->SetName(name);
    l->SetParameter("Gain", 1.5, "1");
    source.AddShader(l);
  }
  CMvUndoData* shared = source.GetUndoData();
  CMvGradingAnimation anim;
  CMvUndoData* sharedAnimation = anim.GetUndoData();

  constexpr u32 kThreads = 6, kRounds = 100;
  std::atomic<u32> wrong{0};
  std::atomic<bool> done{false};
  std::thread churn([&] {
    // Changes the animation listener list for as long as the workers run. The loop body ends with
    // a removal, so no listener is left when it stops.
    while (!done.load()) {
      GradingAnimationNotifications.AddListener(&animations);
      GradingAnimationNotifications.RemoveListener(&animations);
    }
  });
  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (u32 i = 0; i < kRounds; ++i) {
        auto* g = new CMvGradingParamStorage;
        g->RestoreUndoData(shared);
        g->GetShaderForEdit(0)->SetParameter("Gain", double(t * kRounds + i), "1");
        if (g->GetShader(0)->FindParameter("Gain")->GetDouble(-1) != double(t * kRounds + i)) wrong.fetch_add(1);
        CMvString xml;
        g->WriteXML(xml, 0);
        // The text is not empty even in the round that sets Gain to its default of 1, because the
        // second layer keeps 1.5 and the grading still has an effect.
        if (xml.IsEmpty()) wrong.fetch_add(1);
        g->Release();
        CMvGradingAnimation a;
        a.RestoreUndoData(sharedAnimation);
        a.SetTime(double(i));
        a.AddKeyframeOrToggleTween();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Set after the workers are joined, so that the list keeps changing during all their rounds.
  done.store(true);
  churn.join();
  GradingNotifications.RemoveListener(&gradings);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(gradings.restored.load(), kThreads * kRounds);
  // Each round destroys its grading, and its animation's detached keyframes.
  EXPECT_GE(gradings.destroyed.load(), kThreads * kRounds);
  // The two left are source's own reference and the one GetUndoData gave, which is handed back
  // below. The same holds for the animation's record.
  EXPECT_EQ(shared->GetReferenceCount(), 2u);
  EXPECT_EQ(sharedAnimation->GetReferenceCount(), 2u);
  EXPECT_DOUBLE_EQ(source.GetShader(0)->FindParameter("Gain")->GetDouble(0), 1.5);
  shared->ReleaseReference();
  sharedAnimation->ReleaseReference();
}

}  // namespace
