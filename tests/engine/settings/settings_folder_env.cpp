// Linked into a test program, this keeps the user folder (the settings and
// their log) over a temporary folder of the run, removed at exit after the
// settings saved, so no test writes into the folders of the user running
// it. The app folder stays the program's: tests read its templates there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tinctor/settings/MvGlobalSettings.h"

namespace {

std::string g_folder;

void RemoveFolder() {
  std::error_code ec;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, ec);
}

class CSettingsFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tinctor_tests_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    g_folder = pattern;
    // Registered before the settings exist, so it runs after they are gone.
    std::atexit(RemoveFolder);
    setenv("TINCTOR_USER_FOLDER", g_folder.c_str(), 1);
    Tinctor::CMvGlobalSettings::GetInstance();
  }
};

const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CSettingsFolder);

}  // namespace
