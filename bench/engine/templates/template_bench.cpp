// ParseTemplate of the staged Primary.mvtp beside libxml2's htmlReadMemory of
// the same bytes, in the same run.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/templates/MvSimpleTemplateParser.h"

namespace {

// Holds the template text that both parsers read. main fills it from the file named by
// TEMPLATES_PRIMARY, points the two folder variables at a fresh temporary folder and only then
// runs the benchmark. BM_ParsePrimary times the template parser alone, then alternates it with
// libxml2 to report the ratio of their times.
std::string g_text;

template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ParsePrimary(benchmark::State& state) {
  const CMvString text(g_text.c_str());
  // Each run builds its own entry, parameters and parser, so nothing is carried over from the
  // parse before. Building and destroying them is part of the measured time.
  auto ours = [&] {
    CMvSimpleTemplateParser::SCachedTemplate entry;
    entry.passes = "Primary";
    Tinctor::CMvShaderParamStorage params;
    CMvSimpleTemplateParser parser;
    parser.ParseTemplate(text, &params, &entry.textures, &entry.lookupTables, &entry.script, &entry,
                         &entry.minPixelSize);
    benchmark::DoNotOptimize(params.GetParameterCount());
  };
  auto libxml = [&] {
    htmlDocPtr doc = htmlReadMemory(g_text.data(), int(g_text.size()), "Primary.mvtp", "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  };
  for (auto _ : state) ours();
  state.SetBytesProcessed(i64(state.iterations()) * i64(g_text.size()));
  double a = 0, b = 0;
  for (int round = 0; round < 5; ++round) {
    a += Seconds(ours, 400);
    b += Seconds(libxml, 400);
  }
  state.counters["ratio_vs_libxml2"] = a / b;
}
BENCHMARK(BM_ParsePrimary);

}  // namespace

int main(int argc, char** argv) {
  std::ifstream in(TEMPLATES_PRIMARY, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  g_text = s.str();
  // A template that can't be opened also leaves the text empty, so the program ends here before it
  // creates a folder.
  if (g_text.empty()) return 1;
  // The settings the markup reader builds live over a folder of this run.
  std::string folder = (std::filesystem::temp_directory_path() / "template_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  setenv("TINCTOR_APP_FOLDER", folder.c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", folder.c_str(), 1);
  // The exit handler can't capture a local, so the path is kept in a static. It is constructed
  // before the handler is registered and is therefore destroyed after the handler has run. The
  // error_code overload keeps a failed removal from throwing during exit.
  static std::string s_folder = folder;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(s_folder, ec);
  });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
