// Reading a 20 KB markup text into a document, beside libxml2's HTML reader
// (htmlReadMemory) over the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <chrono>
#include <string>

#include "tinctor/markup/MvTextRenderer.h"

namespace {

// The text is built on the first call and the same string is handed out afterwards, so both
// readers see identical bytes. Size is tested between sections, so the result ends a little past
// 20000 bytes but never in the middle of a tag.
const std::string& MarkupText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; t.size() < 20000; ++i) {
      t += "<h2>Section " + std::to_string(i) + "</h2>";
      t += "Some <u>plain</u> text &amp; an entity, <a href=\"x" + std::to_string(i) + "\">a link</a>";
      t += "<BR>with a <center>centred part</center> and a tab<TAB>here.<X 50%>";
      t += "<TEXTBOX position=\"L10 T5 W50% H20\" fill=\"255,0,0\" border=\"1 2\">boxed &lt;text&gt;</TEXTBOX>";
      t += "<FG 0,255,0>green</FG><RECT over 0 0 100% 10 0,0,255>more words follow here.\n";
    }
    return t;
  }();
  return text;
}

bool OursParse(CMvTextRenderer& r, const CMvString& text) {
  // One renderer serves all the repetitions, so it is emptied before each parse, and that clearing
  // counts as part of the measured time.
  r.Clear();
  return r.Parse(text);
}

bool LibXml2Parse(const std::string& text) {
  htmlDocPtr doc = htmlReadMemory(text.data(), int(text.size()), "markup.html", nullptr,
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  // The verdict is taken before the tree is freed, because the pointer must not be used
  // afterwards. xmlFreeDoc accepts null, so a failed read needs no branch.
  const bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok;
}

// Returns the total for all repetitions, not the time of one call, so two results compare directly
// when reps is equal.
template <class F>
double Seconds(F&& f, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MarkupParse(benchmark::State& state) {
  const CMvString text(MarkupText().c_str());
  CMvTextRenderer r;
  for (auto _ : state)
    if (!OursParse(r, text)) state.SkipWithError("parse failed");
  state.SetBytesProcessed(i64(state.iterations()) * text.GetLength());
  // Interleaved rounds of both readers over the same bytes.
  double ours = 0, theirs = 0;
  // Alternating short batches lets a drift in clock speed touch both sides alike. Both totals
  // cover 10 x 20 = 200 parses, so they divide without scaling; 0.5 would mean half of libxml2's
  // time.
  for (int round = 0; round < 10; ++round) {
    ours += Seconds([&] { OursParse(r, text); }, 20);
    theirs += Seconds([&] { LibXml2Parse(MarkupText()); }, 20);
  }
  state.counters["ratio_vs_libxml2_html"] = ours / theirs;
  state.counters["bytes"] = double(text.GetLength());
}
BENCHMARK(BM_MarkupParse)->Unit(benchmark::kMicrosecond);

void BM_LibXml2HtmlReadMemory(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LibXml2Parse(MarkupText()));
  state.SetBytesProcessed(i64(state.iterations()) * i64(MarkupText().size()));
}
BENCHMARK(BM_LibXml2HtmlReadMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
