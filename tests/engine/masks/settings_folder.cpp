// Every test program of the masks: the global settings (read by the first
// widget) live in a folder of the run's own and are not saved at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tinctor/settings/MvGlobalSettings.h"

namespace {

class CSettingsFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char d[] = "/tmp/masks_settings_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
    setenv("TINCTOR_USER_FOLDER", (dir + "/user").c_str(), 1);
    setenv("TINCTOR_APP_FOLDER", (dir + "/app").c_str(), 1);
    Tinctor::CMvGlobalSettings::GetInstance().saveOnExit = false;
  }
  void TearDown() override {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

const auto* const s_env = ::testing::AddGlobalTestEnvironment(new CSettingsFolder);

}  // namespace
