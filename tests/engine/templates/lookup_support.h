// Shared pieces of the lookup-table tests: a parser holding named vector
// variables, a store reader and a temporary folder of the test's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tinctor/script/MvScriptParser.h"
#include "tinctor/templates/MvShaderLookupTable.h"

namespace lookup_test {

struct SVec {
  double x = 0, y = 0, z = 0, w = 0;
};

// Declares name.x .. name.w in the parser.
inline void Declare(CMvScriptParser& parser, const std::string& name, const SVec& v) {
  const double c[4] = {v.x, v.y, v.z, v.w};
  const char* suffix[4] = {".x", ".y", ".z", ".w"};
  for (int k = 0; k < 4; ++k) parser.DeclareVariable((name + suffix[k]).c_str(), nullptr, c[k]);
}

inline float Entry(const CMvShaderLookupTable& table, u32 code, u32 i) { return table.GetRows()[code + 4 * i]; }

class CTempFolder {
 public:
  CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lookups_XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~CTempFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace lookup_test
