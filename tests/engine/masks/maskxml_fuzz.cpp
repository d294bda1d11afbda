// libFuzzer target: the mask reader on arbitrary bytes. Malformed XML may
// throw the parse error; anything else must read without a crash or leak,
// and a mask read back from its own output writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

Tinctor::CMvShadingMask* ReadMask(const std::string& text) {
  CMvXMLFile f;
  if (!f.Open(CMvString(text.c_str(), u32(text.size())), false)) return nullptr;
  f.ReadNextTag(nullptr);
  if (f.IsAtEnd()) return nullptr;
  CMvError* errors = nullptr;
  Tinctor::CMvShadingMask* m = nullptr;
  try {
    m = Tinctor::CMvShadingMask::CreateFromXML(f, &errors);
  } catch (...) {
    delete errors;
    throw;
  }
  delete errors;
  return m;
}

std::string Write(Tinctor::CMvShadingMask& m) {
  CMvString out;
  m.WriteXML(out, 0);
  return std::string(out.GetText(), out.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  Tinctor::CMvShadingMask* m = nullptr;
  try {
    m = ReadMask(text);
  } catch (const CMvXMLParseError&) {
    return 0;
  }
  if (!m) return 0;
  const std::string first = Write(*m);
  m->Release();
  if (first.empty()) return 0;
  Tinctor::CMvShadingMask* again = ReadMask(first);
  if (!again) std::abort();
  const std::string second = Write(*again);
  again->Release();
  if (second != first) {
    std::fprintf(stderr, "first write:\n%s\nsecond write:\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
