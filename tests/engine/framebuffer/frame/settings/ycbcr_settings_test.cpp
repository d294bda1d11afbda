// SetYCbCrMatrixFromSettings takes its luma weights from the process
// settings, built here over folders of this run's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace {

using Tinctor::CMvGlobalSettings;

// Checks that the YCbCr matrix follows the luma weights chosen in the process settings, by
// comparing each row with the standard formula. The settings object is built on first use, so main
// points it at temporary folders before any test runs and deletes them afterwards.
void ExpectRowsOf(const CMvFrameBuffer& fb, double kr, double kg, double kb) {
  const double want[3][4] = {
      {1, 0, 2 * (1 - kr), -(1 - kr)},
      {(1 - kr - kb) / kg, -2 * kb * (1 - kb) / kg, -2 * kr * (1 - kr) / kg, (kb * (1 - kb) + kr * (1 - kr)) / kg},
      {1, 2 * (1 - kb), 0, -(1 - kb)}};
  ASSERT_TRUE(fb.HasColorMatrix());
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(fb.GetColorMatrix()[r][c], want[r][c], 1e-5) << r << "," << c;
}

TEST(YCbCrFromSettings, DefaultIsRec601AndTheChoiceIsFollowed) {
  CMvGlobalSettings& settings = CMvGlobalSettings::GetInstance();
  // The folders are gone before the process exits, so nothing may be saved then.
  settings.saveOnExit = false;
  Tinctor::CMvComplexFrameBuffer fb;
  fb.SetYCbCrMatrixFromSettings();
  ExpectRowsOf(fb, 0.299, 0.587, 0.114);
  // A changed setting takes effect only when the matrix is set again.
  settings.GetStorage()->SetU32("ColorTransforms.YUV.Coefficients", 2);
  fb.SetYCbCrMatrixFromSettings();
  ExpectRowsOf(fb, 0.2125, 0.7154, 0.0721);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The settings are built on first use over these folders, never the user's.
  std::string dir = (std::filesystem::temp_directory_path() / "frame_ycbcr_XXXXXX").string();
  // mkdtemp replaces the X letters in place, so dir then holds the real path.
  if (!mkdtemp(dir.data())) return 1;
  for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(dir + sub);
  setenv("TINCTOR_APP_FOLDER", (dir + "/app").c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", (dir + "/user").c_str(), 1);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // With an error code a failed removal does not throw, and the test result stands.
  std::filesystem::remove_all(dir, ec);
  return rc;
}
