// Grading notifications from many threads while the engine renders.
#include <atomic>
#include <thread>

#include "fixture.h"
#include "tinctor/masks/MvTypedNotify.h"

using namespace compositing_test;

namespace {

// Eight threads keep sending the grading's notification while this thread renders the same chain
// 200 times. The gains 2.0 and 0.5 multiply to 1, so each render must return the input pixel,
// however the two interleave.
TEST(CompositingThreads, GradingNotificationsDuringRendersDropOperatorsSafely) {
  Tinctor::SetShaderTemplateSource(&TestTemplates);
  CMvCPUCompositingEngine engine;
  CMvSimpleCompDataProvider provider;
  auto frame = Ramp(16, 8);
  provider.RegisterFrame(CMvString("frame"), frame.get(), nullptr);
  auto* g = new CMvGradingParamStorage();
  g->AddShader(Layer("Gain", 2.0));
  g->AddShader(Layer("Gain", 0.5));
  provider.RegisterGrading(CMvString("*grading7"), g);
  const auto before = Bytes(*frame);
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int i = 0; i < 8; ++i)
    senders.emplace_back([&] {
      while (!stop.load()) GradingNotifications.NotifyThird(g);
    });
  auto out = Ramp(16, 8);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(RenderInto(engine, "frame|*grading7", &provider, out.get(), 16, 8)) << engine.GetLastError();
    float p[4], q[4];
    out->GetPixelFloat(9, 3, p);
    frame->GetPixelFloat(9, 3, q);
    ASSERT_NEAR(p[0], q[0], 1e-6);
  }
  // The senders use stop and g by reference, so they are joined before g is deleted.
  stop = true;
  for (auto& t : senders) t.join();
  EXPECT_EQ(Bytes(*frame), before);
  // Null takes the grading out of the registry before it is deleted.
  provider.RegisterGrading(CMvString("*grading7"), nullptr);
  delete g;
  // Template source and cache are static state, so later tests must not inherit them.
  Tinctor::SetShaderTemplateSource(nullptr);
  Tinctor::ClearShaderTemplateCache();
}

}  // namespace
