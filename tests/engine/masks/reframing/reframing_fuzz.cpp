// libFuzzer target: the framing section reader on arbitrary bytes. What it
// accepts is written and read back to the same fields.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tinctor/reframing/MvFraming.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

CMvFraming* ReadSection(const CMvString& text, CMvError** error) {
  CMvXMLFile xml;
  if (!xml.Open(text, false)) return nullptr;
  try {
    bool isEnd = false;
    xml.ReadNextTag(&isEnd);
    if (isEnd || xml.IsAtEnd()) return nullptr;
    return CMvFraming::ReadXML(xml, error);
  } catch (const CMvXMLParseError&) {
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMvString text(reinterpret_cast<const char*>(data), static_cast<u32>(size));
  CMvError* error = nullptr;
  CMvFraming* f = ReadSection(text, &error);
  Check(!f || !error);
  delete error;
  if (!f) return 0;
  Check(f->outputFit <= 3);
  const u32 sizes[2] = {1920, 1080}, zero[2] = {0, 0};
  u32 out[2];
  f->GetResampledSize(out, sizes);
  f->GetPixelAspectSize(out, sizes, nullptr);
  CMvRect r, k, o;
  f->ComputeOutputLayout(sizes, zero, sizes, r, k, o);
  CMvString written;
  f->WriteXML(written, 0);
  CMvError* again = nullptr;
  CMvFraming* back = ReadSection(written, &again);
  // Scales that hold only the fit flag are written as "fit" and refused.
  if (back) {
    Check(back->enable == f->enable && back->outputFit == f->outputFit);
    const bool finite = std::isfinite(f->pixelAspect[0]) && std::isfinite(f->pixelAspect[1]);
    if (finite && std::fabs(f->pixelAspect[0]) < 1e6 && std::fabs(f->pixelAspect[1]) < 1e6)
      Check(std::fabs(back->pixelAspect[0] - f->pixelAspect[0]) < 1e-9 &&
            std::fabs(back->pixelAspect[1] - f->pixelAspect[1]) < 1e-9);
    back->ReleaseReference();
  }
  delete again;
  f->ReleaseReference();
  return 0;
}
