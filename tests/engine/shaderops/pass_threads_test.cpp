// Eight executors run passes on eight threads at once, each getting the
// result one executor gets alone (the accumulator slot and the contexts
// share nothing).
#include <thread>

#include "pass_reference.h"

namespace pass_test {
namespace {

TEST(PassThreads, EightContextsOnEightThreadsMatchOneAlone) {
  Image src(40, 24, 160, true);
  for (std::uint32_t y = 0; y < 24; ++y)
    for (std::uint32_t x = 0; x < 40; ++x)
      for (int c = 0; c < 4; ++c) src.At(x, y)[c] = 0.02f * x + 0.01f * y + 0.1f * c;
  Variables v = NineTap(0.7, 0.4, 0.2, 0.1);
  v.Set4("RCoeffs", 0.9, 0.1, 0, 0.01), v.Set4("GCoeffs", 0, 1, 0, 0), v.Set4("BCoeffs", 0.1, 0, 0.9, 0);
  std::vector<CMvString> names = {"ConvolveH", "ConvolveV", "ColorSpace"};
  Image alone(40, 24, 160, true);
  {
    CMvCPUShaderExecutor ex;
    ASSERT_TRUE(ex.Run(alone.fb.get(), src.fb.get(), names.data(), 3, &v, true, 1, nullptr, 0, 0, nullptr, 0));
  }
  std::vector<std::unique_ptr<Image>> outs;
  for (int t = 0; t < 8; ++t) outs.push_back(std::make_unique<Image>(40, 24, 160, true));
  // One int per thread, since a vector of bool packs its elements into shared bits and writes from
  // different threads would then race.
  std::vector<int> ok(8, 0);
  std::vector<std::thread> threads;
  // The threads share src, names and v without a lock; what a thread writes is its own executor,
  // its own image in outs and its own element of ok.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      CMvCPUShaderExecutor ex;
      bool all = true;
      // One executor serves 20 runs in a row, and && skips the remaining runs once one has failed.
      for (int r = 0; r < 20; ++r)
        all = all && ex.Run(outs[t]->fb.get(), src.fb.get(), names.data(), 3, &v, true, 1, nullptr, 0, 0, nullptr, 0);
      ok[t] = all;
    });
  // Joining first makes the threads' writes to ok and outs visible to the checks below.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_TRUE(ok[t]);
    EXPECT_TRUE(SameBits(outs[t]->Bytes(), alone.Bytes())) << "thread " << t;
  }
}

}  // namespace
}  // namespace pass_test
