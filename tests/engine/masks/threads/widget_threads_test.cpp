#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTransformationWidget.h"

// Masks built on several threads at once: the first widgets of all of them
// meet the settings read; one reads, the others wait (TSan sees any race).
TEST(WidgetThreads, FirstWidgetsOnSeveralThreadsReadTheSettingsOnce) {
  std::vector<std::thread> ts;
  std::vector<double> scales(6, 0.0);
  for (int i = 0; i < 6; ++i)
    ts.emplace_back([i, &scales] {
      Tinctor::CMvShadingMask m;
      scales[size_t(i)] = CMvTransformationWidget::GetHandleScale() + CMvTransformationWidget::GetDamping();
    });
  for (auto& t : ts) t.join();
  for (double s : scales) EXPECT_EQ(s, 25.0 + 100.0);
}
