// Eight threads write one log while it rotates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../foundation/test_folder.h"
#include "tinctor/settings/MvLogFile.h"

namespace {

TEST(LogFileThreads, EightWritersWhileItRotates) {
  TestFolder dir;
  const std::string path = dir.Path("t.log");
  {
    CMvLogFile log(path.c_str(), 4, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&log, t] {
        for (int i = 0; i < 300; ++i) log.Log("Worker", "thread %d line %d of a longer message", t, i);
      });
    for (auto& th : threads) th.join();
  }
  // Every line whole: each one is the time, the channel and one message.
  for (const std::string& name : {path, path + ".old"}) {
    std::ifstream in(name);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line.find(" [") == std::string::npos) continue;
      ++lines;
      if (line.find("[Worker]") != std::string::npos) {
        EXPECT_NE(line.find("of a longer message"), std::string::npos) << line;
      }
    }
    EXPECT_GT(lines, 0) << name;
  }
}

}  // namespace
