// Loading and saving a settings file of 10,000 values, beside libxml2
// parsing the same bytes (xmlReadMemory) in the same run; loads of 200,000
// and 1,000,000 values show that a load stays linear in the values.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tinctor/storage/MvStorageXMLFile.h"

namespace {

// Builds a settings text of known shape, then times how long CMvStorageXMLFile takes to load it
// from a string or a file and to save it to either. SettingsText builds the 10,000-value text once
// for all benchmarks, while MakeSettingsText writes the larger ones directly. BM_LoadText also
// runs the loader and LibXml2Parse in turns over the same text and reports the ratio of their
// times. Setup and clean-up stay outside the state loops, so the reported times leave them out.
CMvString S(const char* s) { return CMvString(s); }

// Settings-like names: groups of groups with a few dozen leaves each, texts
// of numbers, paths and words, some needing escapes.
const CMvString& SettingsText() {
  // Built on the first call and kept, so the benchmarks share one identical text. They fetch it
  // before their state loop, which keeps the building out of the timing.
  static const CMvString text = [] {
    CMvString t;
    CMvStorageXMLFile st(&t, S("values"), false);
    for (u32 i = 0; i < 10000; ++i) {
      CMvString name;
      // Each index gets a name of its own: 4567 becomes Group11.Section8.Item7, since 4567 / 400 =
      // 11, 4567 / 20 % 20 = 8 and 4567 % 20 = 7.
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

// The same kind of file with more values, written as Save writes it
// (setting a million values one by one would take long).
CMvString MakeSettingsText(u32 count) {
  std::string t = "<?xml version=\"1.0\" ?>\n\n<values>\n";
  // The count is checked at each level, so a partial last group ends early and no empty element is
  // written. For 450 values, Group1 gets sections 0 to 2, and its Section2 only items 0 to 9.
  for (u32 g = 0; g * 400 < count; ++g) {
    const std::string group = "Group" + std::to_string(g);
    t += "  <" + group + ">\n";
    for (u32 sec = 0; sec < 20 && g * 400 + sec * 20 < count; ++sec) {
      const std::string section = "Section" + std::to_string(sec);
      t += "    <" + section + ">\n";
      for (u32 item = 0; item < 20 && g * 400 + sec * 20 + item < count; ++item) {
        const u32 i = g * 400 + sec * 20 + item;
        CMvValue v;
        switch (i % 4) {
          case 0: v.SetU32(i * 7919u); break;
          case 1: v.SetDouble(i / 7.0); break;
          case 2: v.SetText("/data/clips/reel_" + CMvString::FromUInt(i) + "/A001C002.mxf"); break;
          // This text goes into the markup as it is, so the escapes are spelled out here;
          // SettingsText passes the raw characters and leaves escaping to the storage class.
          default: v.SetText("Look &amp; &quot;Feel&quot; &lt;" + CMvString::FromUInt(i) + "&gt;"); break;
        }
        const std::string name = "Item" + std::to_string(item);
        t += "      <" + name + ">\"" + v.GetText().GetText() + "\"</" + name + ">\n";
      }
      t += "    </" + section + ">\n";
    }
    t += "  </" + group + ">\n";
  }
  t += "</values>\n";
  return CMvString(t.c_str());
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
  const u32 count = u32(state.range(0));
  CMvString text = count == 10000 ? SettingsText() : MakeSettingsText(count);
  CMvStorageXMLFile st(&text, S("values"), false);
  for (auto _ : state) {
    if (!st.Load()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(st.GetValueCount());
  }
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
  // Interleaved rounds of both parsers over the same bytes.
  const int reps = count > 100000 ? 1 : 5, rounds = count > 100000 ? 3 : 10;
  double ours = 0, theirs = 0;
  for (int round = 0; round < rounds; ++round) {
    // With 10,000 values this makes 10 rounds of 5 parses each, above 100,000 values 3 rounds of
    // one. Taking turns spreads a slow drift in machine speed over both sums; a ratio below 1
    // means the loader here is faster.
    ours += Seconds([&] { st.Load(); }, reps);
    theirs += Seconds([&] { LibXml2Parse(text); }, reps);
  }
  state.counters["ratio_vs_libxml2"] = ours / theirs;
  state.counters["values"] = double(st.GetValueCount());
}
BENCHMARK(BM_LoadText)->Arg(10000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LibXml2ReadMemory(benchmark::State& state) {
  const CMvString& text = SettingsText();
  for (auto _ : state) benchmark::DoNotOptimize(LibXml2Parse(text));
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_LibXml2ReadMemory)->Unit(benchmark::kMillisecond);

// The process id keeps simultaneous runs apart. Both file benchmarks use this one path, so each
// removes the file when it is done.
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
  // The values were loaded from text; from here on Save writes to out. Its length is read after
  // the loop, because out is empty until a Save has run.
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
  // src is bound to a string, so its values are copied into an object bound to the file before the
  // timing starts.
  for (u32 i = 0; i < src.GetValueCount(); ++i) st.SetValue(*src.GetNameAt(i), *src.GetValueAt(i));
  for (auto _ : state)
    if (!st.Save(true)) state.SkipWithError("save failed");
  unlink(path.c_str());
}
BENCHMARK(BM_SaveFileAtomic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
