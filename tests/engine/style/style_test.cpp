// The style manager: defaults, change notices, the colour-wheel cache.
#include <gtest/gtest.h>

#include "../foundation/test_folder.h"
#include "archive_writer.h"
#include "tinctor/text/MvFont.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/storage/MvStorageXMLFile.h"
#include "tinctor/style/MvResourceFile.h"
#include "tinctor/style/MvStyleManager.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Keeps the change codes in order of arrival. With unregisterFrom set, it removes itself from the
// manager while the manager is still sending the notice.
struct Recorder : IMvStyleAwareObject {
  std::vector<u32> changes;
  CMvStyleManager* unregisterFrom = nullptr;
  void OnStyleChanged(u32 change) override {
    changes.push_back(change);
    if (unregisterFrom) unregisterFrom->UnregisterStyleAwareObject(this);
  }
};

TEST(Style, DefaultsWithoutSettings) {
  CMvStyleManager s(nullptr, nullptr, nullptr);
  EXPECT_TRUE(s.redPointsUp);
  EXPECT_DOUBLE_EQ(s.trackballSpeedRatio, 0.01);
  EXPECT_DOUBLE_EQ(s.trackballSpeedRatioShift, 0.1);
  // With true the step is scaled, 8 * 1023 / 90 or about 90.93; with false it is the plain 8.
  EXPECT_DOUBLE_EQ(s.GetPrinterLightsStep(5, true), 8.0 * 1023.0 / 90.0);
  EXPECT_DOUBLE_EQ(s.GetPrinterLightsStep(0, false), 8.0);
  EXPECT_EQ(s.palette[0], 0xFF262626u);
  EXPECT_EQ(s.palette[16], 0xDCCCCCCCu);
  EXPECT_EQ(s.palette[18], 2000u);
  EXPECT_EQ(s.palette[19], 5000u);
  EXPECT_EQ(s.palette[38], 0xFFB37700u);
  // The low 24 bits are those of entry 38; the top byte is A0 instead of FF.
  EXPECT_EQ(s.palette[48], 0xA0B37700u);
  EXPECT_EQ(s.regularFont, nullptr);
}

TEST(Style, SettingsAreRead) {
  CMvString text(
      "<values><ColorTransforms><PrinterLights><PointsPerFStop><Blue>\"12\"</Blue></PointsPerFStop>"
      "<MaxCodeValue>\"4095\"</MaxCodeValue></PrinterLights></ColorTransforms>"
      "<Application><ColorWheel><RedPointsUp>\"0\"</RedPointsUp></ColorWheel></Application></values>");
  // The root name given here must match the outer element of the text, and the quotes inside the
  // elements belong to the stored form of a value.
  CMvStorageXMLFile storage(&text, "values", true);
  ASSERT_TRUE(storage.Load());
  CMvStyleManager s(&storage, nullptr, nullptr);
  EXPECT_FALSE(s.redPointsUp);
  // 12 * 4095 / 90 = 546, so both the points and the maximum code value come from the settings.
  EXPECT_DOUBLE_EQ(s.GetPrinterLightsStep(2, true), 12.0 * 4095.0 / 90.0);
  // The text sets Blue alone, so index 1 keeps the default of 8.
  EXPECT_DOUBLE_EQ(s.GetPrinterLightsStep(1, false), 8.0);
}

TEST(Style, ChangesReachTheRegisteredObjectsInOrder) {
  CMvStyleManager s(nullptr, nullptr, nullptr);
  Recorder a, b, c;
  b.unregisterFrom = &s;  // leaves during the notice
  s.RegisterStyleAwareObject(&a);
  s.RegisterStyleAwareObject(&b);
  s.RegisterStyleAwareObject(&c);
  s.SetRedPointsUp(true);  // unchanged: nothing sent
  EXPECT_TRUE(a.changes.empty());
  s.SetRedPointsUp(false);
  s.NotifyLUTsChanged();
  // 258 comes from the changed red direction and 260 from the LUT notice.
  EXPECT_EQ(a.changes, (std::vector<u32>{258, 260}));
  EXPECT_EQ(b.changes, (std::vector<u32>{258}));
  // c stands behind b in the list, so it would miss 258 if b's removal during the notice made the
  // loop skip an object.
  EXPECT_EQ(c.changes, (std::vector<u32>{258, 260}));
  s.UnregisterStyleAwareObject(&a);
  // The manager passes a code on unaltered to whoever is still registered; a has left and stays at
  // two entries.
  s.OnStyleChanged(7);
  EXPECT_EQ(a.changes.size(), 2u);
  EXPECT_EQ(c.changes.back(), 7u);
}

TEST(Style, ColourWheelBitmapsAreCached) {
  CMvStyleManager s(nullptr, nullptr, nullptr);
  // Left, top, right, bottom: 110 - 10 gives the width 100 and 70 - 20 the height 50.
  const i32 rect[4] = {10, 20, 110, 70};
  CMvSimpleFrameBuffer *f1, *s1, *f2, *s2, *f3, *s3;
  bool created = false;
  ASSERT_TRUE(s.GetColorWheelBitmaps(rect, 0, &f1, &s1, &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(f1->GetWidth(), 100u);
  EXPECT_EQ(f1->GetHeight(), 50u);
  EXPECT_EQ(f1->GetBytesPerPixel(), 4u);
  EXPECT_FALSE(f1->IsDoubledResolution());
  EXPECT_LT(f1->GetRows()[1], f1->GetRows()[0]);  // bottom-up
  ASSERT_TRUE(s.GetColorWheelBitmaps(rect, 0, &f2, &s2, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(s1, s2);
  // The same rectangle with another second argument is not served from the cached pair.
  ASSERT_TRUE(s.GetColorWheelBitmaps(rect, 1, &f3, &s3, &created));
  EXPECT_TRUE(created);
  EXPECT_NE(f3, f1);
  s.SetRedPointsUp(true);  // unchanged: the cache stays
  ASSERT_TRUE(s.GetColorWheelBitmaps(rect, 0, &f2, &s2, &created));
  EXPECT_FALSE(created);
  s.SetRedPointsUp(false);  // changed: the cache goes (ASan sees the images freed)
  // Only the created flag is checked here: the old images are freed, so a new one may get the same
  // address and comparing pointers would prove nothing.
  ASSERT_TRUE(s.GetColorWheelBitmaps(rect, 0, &f2, &s2, &created));
  EXPECT_TRUE(created);
  // The right edge, 0, lies left of 10, which makes the width -10; the call must return false.
  const i32 inverted[4] = {10, 20, 0, 70};
  EXPECT_FALSE(s.GetColorWheelBitmaps(inverted, 0, &f2, &s2, &created));
}

TEST(Style, FontsFromTheArchive) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<unsigned char> font{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(font.empty());
  TestFolder dir;
  const std::string path = dir.Path("r.mvrf");
  WriteFileBytes(path, BuildArchive({{"FONT", "DejaVuSans", font}}));
  // Declared before the manager, so it is destroyed after it and the pointer the manager was given
  // stays valid throughout.
  CMvResourceFile archive(path.c_str());
  CMvStyleManager s(nullptr, &archive, nullptr);
  ASSERT_NE(s.regularFont, nullptr);
  // Bold and oblique are not in the archive: both fall back to the regular face.
  EXPECT_EQ(s.boldFont, s.regularFont);
  EXPECT_EQ(s.obliqueFont, s.regularFont);
}

}  // namespace
