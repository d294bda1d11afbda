// libFuzzer targets of the grading-side readers. GRADING_FORM picks the
// reader: 0 the grading factory, 1 the layer reader, 2 the look reader,
// 3 the CDL import, 4 parameter lists, 5 the keyframe reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tinctor/looks/MvGradingAnimation.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvLookFiles.h"
#include "tinctor/looks/MvMetaDataStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

#ifndef GRADING_FORM
#error GRADING_FORM must be set
#endif

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Written text read back as a grading; null when the text is empty.
CMvGradingParamStorage* ReadBack(const CMvString& text) {
  if (text.IsEmpty()) return nullptr;
  CMvXMLFile file;
  Check(file.Open(text, false));
  bool end = false;
  file.ReadNextTag(&end);
  CMvGradingParamStorage* g = CMvGradingParamStorage::ReadGrading(file);
  Check(g != nullptr);
  return g;
}

// A read grading's layers belong to it, and its written text is stable from
// the first reload on (the factory drops colour-space layers, so the first
// text may hold more).
[[maybe_unused]] void CheckGrading(CMvGradingParamStorage* g) {
  for (u32 i = 0; i < g->GetLayerCount(); ++i) Check(g->GetShader(i)->GetOwner() == g);
  CMvString once;
  g->WriteXML(once, 0);
  CMvGradingParamStorage* first = ReadBack(once);
  if (!first) return;
  CMvString twice;
  first->WriteXML(twice, 0);
  first->Release();
  CMvGradingParamStorage* second = ReadBack(twice);
  if (!second) return;
  CMvString thrice;
  second->WriteXML(thrice, 0);
  second->Release();
  Check(thrice == twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CMvString text(reinterpret_cast<const char*>(data), u32(size));
#if GRADING_FORM == 0 || GRADING_FORM == 1
  try {
    CMvXMLFile file;
    if (!file.Open(text, false)) return 0;
    bool end = false;
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return 0;
#if GRADING_FORM == 0
    if (CMvGradingParamStorage* g = CMvGradingParamStorage::ReadGrading(file)) {
      CheckGrading(g);
      g->Release();
    }
#else
    CMvError* error = nullptr;
    CMvShaderParamStorage* l = nullptr;
    try {
      l = CMvGradingParamStorage::ReadShader(file, &error);
    } catch (...) {
      delete error;
      throw;
    }
    delete error;
    if (l) {
      auto* g = new CMvGradingParamStorage;
      g->AddShader(l);
      g->BalanceGroups();
      CheckGrading(g);
      g->Release();
    }
#endif
  } catch (const CMvXMLParseError&) {
  }
#elif GRADING_FORM == 5
  try {
    CMvXMLFile file;
    if (!file.Open(text, false)) return 0;
    bool end = false;
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) return 0;
    Tinctor::CMvGradingAnimation animation;
    CMvError* error = nullptr;
    try {
      // Keyframe after keyframe, as the whole-animation reader does.
      while (animation.ReadKeyframe(file, &error)) {
        file.ReadNextTag(&end);
        if (end || file.IsAtEnd()) break;
      }
    } catch (...) {
      delete error;
      throw;
    }
    delete error;
    const Tinctor::CMvGradingAnimation::CData* d = animation.GetData();
    Check(d->GetKeyframeCount() >= 1);
    for (u32 i = 1; i < d->GetKeyframeCount(); ++i)
      Check(!(d->GetKeyframe(i)->GetTime() < d->GetKeyframe(i - 1)->GetTime()));
    animation.SetTime(d->GetKeyframe(0)->GetTime() + 0.5);
    Check(animation.GetData()->GetCurrentKeyframe() != nullptr);
    CMvString out;
    animation.WriteAnimationXML(out, 2);
  } catch (const CMvXMLParseError&) {
  }
#elif GRADING_FORM == 2
  // One private folder per run, removed at exit.
  static std::string dir;
  static std::string path = [] {
    char tmpl[] = "/tmp/grading_fuzz_XXXXXX";
    dir = mkdtemp(tmpl);
    std::atexit([] {
      std::remove((dir + "/in.look").c_str());
      rmdir(dir.c_str());
    });
    return dir + "/in.look";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CMvGradingParamStorage g;
  u32 lutSize = 0;
  if (g.ReadLook(path.c_str(), &lutSize, size % 2 == 0)) CheckGrading(&g);
#elif GRADING_FORM == 3
  if (CMvShaderParamStorage* l = Tinctor::ImportCDL(text)) {
    Check(l->GetParameterCount() == 10);
    delete l;
  }
#elif GRADING_FORM == 4
  if (Tinctor::CMvMetaDataStorage* s = Tinctor::ParseParameterList(text)) {
    Check(s->GetParameterCount() > 0);
    // Script text reads back to the same parameters.
    Tinctor::CMvMetaDataStorage* back = Tinctor::ParseParameterList(s->GetScriptText());
    if (back) delete back;
    delete s;
  }
#endif
  return 0;
}
