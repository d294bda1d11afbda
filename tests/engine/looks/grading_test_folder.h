// The grading tests' own folder: masks reach the global settings, which
// write their log and settings under the user folder, so both folders are
// pointed into a private temporary folder before any test runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>

namespace gradingtest {

inline std::string& Dir() {
  static std::string dir;
  return dir;
}

class FolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string d = (std::filesystem::temp_directory_path() / "grading_tests_XXXXXX").string();
    if (!mkdtemp(d.data())) std::abort();
    Dir() = d;
    for (const char* sub : {"/app", "/user"}) std::filesystem::create_directories(d + sub);
    setenv("TINCTOR_APP_FOLDER", (d + "/app").c_str(), 1);
    setenv("TINCTOR_USER_FOLDER", (d + "/user").c_str(), 1);
    // Registered before the settings exist, so it runs after they save on exit.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Dir(), ec);
    });
  }
};

inline const bool kRegistered = (::testing::AddGlobalTestEnvironment(new FolderEnvironment), true);

}  // namespace gradingtest
