// Loading and saving a settings file of 10,000 values, beside libxml2
// parsing the same bytes (xmlReadMemory) in the same run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tinctor/storage/MvStorageXMLFile.h"

namespace {

CMvString S(const char* s) { return CMvString(s); }

// Settings-like names: groups of groups with a few dozen leaves each, texts
// of numbers, paths and words, some needing escapes.
const CMvString& SettingsText() {
  static const CMvString text = [] {
    CMvString t;
    CMvStorageXMLFile st(&t, S("values"), false);
    for (u32 i = 0; i < 10000; ++i) {
      CMvString name;
      name.Format("Group%u.Section%u.Item%u", i / 400, (i / 20) % 20, i % 20);
      switch (i % 4) {
        case 0: st.SetU32(name, i * 7919u); break;
        case 1: st.SetDouble(name, i / 7.0); break;
        case 2: st.SetString(name, "/data/clips/reel_" + CMvString::FromUInt(i) + "/A001C002.mxf"); break;
        default: st.SetString(name, "Look & \"Feel\" <" + CMvString::FromUInt(i) + ">"); break;
      }
    }
    st.Save(true);
    return t;
  }();
  return text;
}

double LibXml2Parse(const CMvString& text) {
  xmlDocPtr doc = xmlReadMemory(text.GetText(), int(text.GetLength()), "settings.xml", nullptr, XML_PARSE_NONET);
  const bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok ? 1.0 : 0.0;
}

template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LoadText(benchmark::State& state) {
  CMvString text = SettingsText();
  CMvStorageXMLFile st(&text, S("values"), false);
  for (auto _ : state) {
    if (!st.Load()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(st.GetValueCount());
  }
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
  // Interleaved rounds of both parsers over the same bytes.
  double ours = 0, theirs = 0;
  for (int round = 0; round < 10; ++round) {
    ours += Seconds([&] { st.Load(); }, 5);
    theirs += Seconds([&] { LibXml2Parse(text); }, 5);
  }
  state.counters["ratio_vs_libxml2"] = ours / theirs;
  state.counters["values"] = double(st.GetValueCount());
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_LibXml2ReadMemory(benchmark::State& state) {
  const CMvString& text = SettingsText();
  for (auto _ : state) benchmark::DoNotOptimize(LibXml2Parse(text));
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_LibXml2ReadMemory)->Unit(benchmark::kMillisecond);

std::string BenchPath() { return "/tmp/storage_bench_" + std::to_string(::getpid()) + ".xml"; }

void BM_LoadFile(benchmark::State& state) {
  const std::string path = BenchPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(SettingsText().GetText(), 1, SettingsText().GetLength(), f);
  std::fclose(f);
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  for (auto _ : state)
    if (!st.Load()) state.SkipWithError("load failed");
  unlink(path.c_str());
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_SaveText(benchmark::State& state) {
  CMvString text = SettingsText();
  CMvStorageXMLFile st(&text, S("values"), false);
  st.Load();
  CMvString out;
  st.BindText(&out);
  for (auto _ : state) st.Save(state.range(0) != 0);
  state.SetBytesProcessed(i64(state.iterations()) * out.GetLength());
}
BENCHMARK(BM_SaveText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Includes the temporary file, its fsync, the rename and the folder's fsync.
void BM_SaveFileAtomic(benchmark::State& state) {
  const std::string path = BenchPath();
  CMvString text = SettingsText();
  CMvStorageXMLFile src(&text, S("values"), false);
  src.Load();
  CMvStorageXMLFile st(S(path.c_str()), S("values"), false);
  for (u32 i = 0; i < src.GetValueCount(); ++i) st.SetValue(*src.GetNameAt(i), *src.GetValueAt(i));
  for (auto _ : state)
    if (!st.Save(true)) state.SkipWithError("save failed");
  unlink(path.c_str());
}
BENCHMARK(BM_SaveFileAtomic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
