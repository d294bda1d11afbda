// libFuzzer targets of the LUT readers. LUT_FORM picks the reader the bytes
// are steered to: 0 engine binary, 1 "3LUT", 2 look-file LUT, 3 ".cube",
// 4 Truelight, 5 3DL, 6 the LUT object element, 7 the colour transformation
// text forms with scripts (and the script fallback of Parse).
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvColorTransformation.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

#ifndef LUT_FORM
#error LUT_FORM must be set
#endif

using Tinctor::CMv3DLUT;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What a read LUT holds: a sampleable size within the limits and entries
// that every sample can reach.
void CheckLut(CMv3DLUT& lut) {
  Check(lut.size >= 2 && lut.data != nullptr);
  Check(lut.is3D ? lut.size <= CMv3DLUT::kMaxCubeSize : lut.size <= CMv3DLUT::kMaxTableSize);
  for (float v : {-1e30f, -0.01f, 0.0f, 0.37f, 1.0f, 1e30f, NAN}) {
    float rgb[3] = {v, 0.5f, -v};
    lut.Apply(rgb);
  }
  if (lut.subLUT) Check(lut.subLUT->size >= 2 && !lut.subLUT->is3D);
  (void)lut.GetDigest();
  CMvString xml;
  lut.WriteXML(xml, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Settings over a private folder, never the user's.
  static std::string dir = "/tmp/lut_fuzz_XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
  setenv("TINCTOR_APP_FOLDER", dir.c_str(), 1);
  setenv("TINCTOR_USER_FOLDER", dir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image;
  const uint8_t first = size ? data[0] : 0;
  const uint8_t* rest = size ? data + 1 : data;
  const size_t restSize = size ? size - 1 : 0;
  auto add = [&](const char* text) { image.insert(image.end(), text, text + std::strlen(text)); };
#if LUT_FORM == 0
  add(first % 3 == 0 ? "MVTX" : first % 3 == 1 ? "VLX2" : "VLX3");
  image.insert(image.end(), rest, rest + restSize);
#elif LUT_FORM == 1
  image.assign(rest, rest + restSize);
  if (image.size() < 812) image.resize(812, 0);
  std::memcpy(image.data(), first & 1 ? "3LUT" : "TUL3", 4);
  std::memset(image.data() + 660, 0xFF, 4);
#elif LUT_FORM == 2
  add("<?xml version=\"1.0\" ?>\n<look>\n");
  image.insert(image.end(), rest, rest + restSize);
#elif LUT_FORM == 4
  add("# Truelight Cube v2.0\n");
  image.insert(image.end(), rest, rest + restSize);
#elif LUT_FORM == 5
  add("3DMESH\n");
  image.insert(image.end(), rest, rest + restSize);
#else
  image.assign(rest, rest + restSize);
#endif
  (void)first;
  (void)add;
#if LUT_FORM == 7
  const std::string text(reinterpret_cast<const char*>(image.data()), image.size());
  {
    Tinctor::CMvColorTransformation t;
    CMvError* error = nullptr;
    const bool loaded = t.Load(CMvString(text.c_str()), error, first & 1, true);
    Check(loaded != (error != nullptr));
    delete error;
    const int held = (t.lut != nullptr) + (t.script != nullptr) + (t.red != nullptr);
    Check(loaded ? held == 1 : held == 0 && !t.alpha);
    float px[8] = {0.0f, 0.25f, 1.0f, 0.5f, -1.0f, NAN, 1e30f, 0.75f};
    t.Apply(px, 2);
    float rgb[12];
    (void)t.Fill(rgb, 4);
  }
  // A looping script may run up to the statement limit for each of the
  // 1024 samples; such inputs are left to the runs above.
  if (text.find("while") == std::string::npos) {
    CMv3DLUT lut;
    if (lut.Parse(image.data(), uint32_t(image.size()), false, first >> 6 & 3, true))
      CheckLut(lut);
    else
      Check(lut.size == 0);
  }
#elif LUT_FORM == 6
  image.push_back(0);
  const std::string text = "<?xml version=\"1.0\" ?>\n<lut>\n" + std::string(reinterpret_cast<const char*>(image.data())) + "</lut>\n";
  CMvXMLFile xml;
  if (!xml.Open(CMvString(text.c_str()), false)) return 0;
  try {
    bool isEnd;
    xml.ReadNextTag(&isEnd);
    std::unique_ptr<CMv3DLUT> lut(CMv3DLUT::ReadXML(xml));
    if (lut) CheckLut(*lut);
  } catch (const CMvXMLParseError&) {
  }
#else
  for (bool upsample : {false, true}) {
    CMv3DLUT lut;
    if (lut.Parse(image.data(), uint32_t(image.size()), upsample, first >> 6 & 3, false))
      CheckLut(lut);
    else
      Check(lut.size == 0);
  }
#endif
  return 0;
}
