// libFuzzer targets. TEMPLATE_FILE 0: the bytes are a template's text, parsed
// into fresh containers, its pass list resolved and its tables baked.
// TEMPLATE_FILE 1: the bytes are a template file (plain or enciphered behind
// "MVTP"), read as the shader manager reads it, then parsed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/templates/MvShaderManager.h"
#include "tinctor/templates/MvSimpleTemplateParser.h"

namespace {

std::string g_folder;

void Parse(const CMvString& text) {
  CMvSimpleTemplateParser::SCachedTemplate entry;
  entry.passes = "Fuzz";
  Tinctor::CMvShaderParamStorage params;
  {
    CMvSimpleTemplateParser parser;
    parser.ParseTemplate(text, &params, &entry.textures, &entry.lookupTables, &entry.script, &entry,
                         &entry.minPixelSize);
  }
  CMvScriptParser script(entry.script);
  if (script.IsLoaded()) script.Run(nullptr);
  if (entry.passes.Find("?") != kMvNotFound) CMvSimpleTemplateParser::EvaluateConditional(entry.passes, &script);
  // Bounded: a table of many rows is only built, not baked.
  for (u32 i = 0; i < entry.lookupTables.GetCount() && i < 4; ++i) {
    CMvShaderLookupTable table(entry.lookupTables.ValueAt(i));
    if (table.GetRowCount() <= 64 && table.GetFunctionCount() <= 16) table.Update(&script, &params, "Fuzz");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "template_fuzz_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 0;
  g_folder = pattern;
  setenv("TINCTOR_APP_FOLDER", g_folder.c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", g_folder.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
#if TEMPLATE_FILE
  const std::string path = g_folder + "/input.mvtp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CMvString text;
  if (MvReadShaderFile(path.c_str(), "MVTP", text)) Parse(text);
#else
  Parse(CMvString(reinterpret_cast<const char*>(data), u32(size)));
#endif
  return 0;
}
