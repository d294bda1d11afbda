#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tinctor/geometry/MvAnimation.h"

namespace {

// Several readers of one curve straight after its last edit: Evaluate must
// not write (a lazily built spline would race here).
TEST(AnimationThreads, EvaluateFromSeveralThreadsAtOnce) {
  for (u32 mode : {CMvAnimation::kCubic, CMvAnimation::kNonOvershoot, CMvAnimation::kLinear}) {
    CMvAnimation a(mode, CMvAnimation::kMirror);
    for (int i = 0; i < 200; ++i) a.SetKey((i * 37) % 11, i * 0.5, i % 9 != 0);
    a.SetKeyValue(100, 42);
    std::vector<std::vector<double>> got(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&a, &got, t] {
        for (int i = 0; i < 4000; ++i) got[t].push_back(a.Evaluate(-20 + i * 0.0371));
      });
    for (auto& th : threads) th.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(got[t], got[0]) << mode;
    const CMvAnimation copy = a;
    for (int i = 0; i < 4000; i += 97) EXPECT_EQ(got[0][i], copy.Evaluate(-20 + i * 0.0371));
  }
}

}  // namespace
