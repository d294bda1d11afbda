// Reading and writing a 300-layer, 50-parameter grading beside libxml2
// parsing (xmlReadMemory) and serialising (xmlDocDumpMemory) the same text.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

// Builds one synthetic grading, writes it to text, and times reading and writing that text against
// libxml2 on the same bytes. MakeGrading and ReadText both return an object the caller must
// Release. Each benchmark runs the framework's loop first, then alternates the two sides for its
// ratio counter, which is our time over libxml2's, so below 1 means we are faster.
CMvGradingParamStorage* MakeGrading() {
  auto* g = new CMvGradingParamStorage;
  for (int l = 0; l < 300; ++l) {
    auto* layer = new CMvShaderParamStorage;
    layer->SetName(l % 3 ? "Primary" : "Sharpen");
    layer->SetCustomName(("Layer " + std::to_string(l)).c_str());
    for (int p = 0; p < 50; ++p)
      layer->SetParameter(("Param" + std::to_string(p)).c_str(), 0.001 * (l * 50 + p), p % 2 ? "0" : "N0.0");
    g->AddShader(layer);
  }
  return g;
}

CMvGradingParamStorage* ReadText(const CMvString& text) {
  CMvXMLFile file;
  if (!file.Open(text, false)) std::abort();
  bool end = false;
  // Moves to the first tag, where ReadGrading takes over.
  file.ReadNextTag(&end);
  CMvGradingParamStorage* g = CMvGradingParamStorage::ReadGrading(file);
  // Aborting on a wrong layer count keeps a failed or partial read from passing as a fast one.
  if (!g || g->GetLayerCount() != 300) std::abort();
  return g;
}

template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ReadGrading(benchmark::State& state) {
  CMvGradingParamStorage* g = MakeGrading();
  CMvString text;
  // The text is all that both readers need, so the grading can go before timing starts.
  g->WriteXML(text, 0);
  g->Release();
  auto ours = [&] { ReadText(text)->Release(); };
  auto theirs = [&] {
    xmlDocPtr doc = xmlReadMemory(text.GetText(), int(text.GetLength()), "grading.xml", nullptr, 0);
    if (!doc) std::abort();
    // Freeing the tree is timed, as Release is on our side.
    xmlFreeDoc(doc);
  };
  for (auto _ : state) ours();
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
  double a = 0, b = 0;
  // Short alternating rounds spread changes in clock speed or load over both sides.
  for (int round = 0; round < 3; ++round) {
    a += Seconds(ours, 3);
    b += Seconds(theirs, 3);
  }
  state.counters["ratio_vs_xmlReadMemory"] = a / b;
}
BENCHMARK(BM_ReadGrading)->Unit(benchmark::kMillisecond);

void BM_WriteGrading(benchmark::State& state) {
  CMvGradingParamStorage* g = MakeGrading();
  CMvString text;
  g->WriteXML(text, 0);
  // Parsed once outside the timed code, so only serialising is compared.
  xmlDocPtr doc = xmlReadMemory(text.GetText(), int(text.GetLength()), "grading.xml", nullptr, 0);
  if (!doc) std::abort();
  auto ours = [&] {
    // A new string each pass makes its growth part of the cost; xmlDocDumpMemory likewise
    // allocates its result each time.
    CMvString out;
    g->WriteXML(out, 0);
    benchmark::DoNotOptimize(out.GetText());
  };
  auto theirs = [&] {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    benchmark::DoNotOptimize(mem);
    xmlFree(mem);
  };
  for (auto _ : state) ours();
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
  double a = 0, b = 0;
  for (int round = 0; round < 3; ++round) {
    a += Seconds(ours, 3);
    b += Seconds(theirs, 3);
  }
  state.counters["ratio_vs_xmlDocDumpMemory"] = a / b;
  xmlFreeDoc(doc);
  g->Release();
}
BENCHMARK(BM_WriteGrading)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
