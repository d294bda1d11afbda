// libFuzzer target: the framing, floating-window and pan-and-scan (window
// inside) readers on arbitrary bytes (the first byte picks the reader).
// What they accept is written and read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/reframing/MvPanAndScan.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

// Aborting, unlike assert, also works in builds with NDEBUG, and libFuzzer reports the abort as a
// crash together with the input.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Returns null for text that does not open, holds no opening tag or throws while parsing.
// Otherwise the caller gets a reference to release, and in each case it must delete whatever was
// put in error.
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

// The reader expects the enclosing tag to have been read already, so one tag is consumed first.
// The caller releases the result.
CMvFloatingWindow* ReadWindow(const CMvString& text, bool bottomFromTop) {
  CMvXMLFile xml;
  if (!xml.Open(text, false)) return nullptr;
  try {
    bool isEnd = false;
    xml.ReadNextTag(&isEnd);
    if (isEnd || xml.IsAtEnd()) return nullptr;
    return CMvFloatingWindow::CreateFromXML(xml, bottomFromTop);
  } catch (const CMvXMLParseError&) {
    return nullptr;
  }
}

void FuzzWindow(const CMvString& text, bool bottomFromTop) {
  CMvFloatingWindow* w = ReadWindow(text, bottomFromTop);
  if (!w) return;
  // Every curve holds the first curve's key times.
  for (u32 c = 1; c < CMvFloatingWindow::kCornerCount; ++c) {
    // The counts are compared before the times, because the loop below indexes curve 0 with this
    // curve's key count.
    Check(w->Corner(c).GetKeyCount() == w->Corner(0).GetKeyCount());
    for (u32 k = 0; k < w->Corner(c).GetKeyCount(); ++k)
      Check(std::fabs(w->Corner(c).GetKeys()[k].time - w->Corner(0).GetKeys()[k].time) < 1e-9);
  }
  const i32 frame[2] = {1920, 1080};
  double e[4], s[2];
  w->GetEdges(frame, e, s, false);
  w->GetEdges(frame, e, s, true);
  (void)w->HasEffect();
  // The first key's time is asked for only when there is a key, since an empty curve has none to
  // give.
  if (w->HasKeyframes()) w->DeleteKeyframe(w->GetFirstKeyframeTime());
  // ToggleKeyframe and DeleteCurrentKeyframe take no time argument, so the current time has to be
  // set before them.
  w->SetTime(4);
  w->ToggleKeyframe();
  double hold = 0;
  (void)w->GetHoldStart(&hold);
  w->DeleteCurrentKeyframe();
  // The writer's output is wrapped in an element by hand, because ReadWindow steps past one tag
  // before it hands over to the reader.
  CMvString out("<fwindow>\n");
  w->WriteXML(out, 2);
  out += "</fwindow>\n";
  // The second read passes false whatever the first one used. A null result is accepted here; only
  // a crash or a failed check counts.
  CMvFloatingWindow* back = ReadWindow(out, false);
  if (back) back->ReleaseReference();
  w->ReleaseReference();
}

void FuzzPanAndScan(const CMvString& text) {
  CMvXMLFile xml;
  if (!xml.Open(text, false)) return;
  // These are declared outside the try so that they can still be checked and released after a
  // parse error. If the reader throws, p stays null and the check below then demands a null window
  // and crop as well.
  CMvFloatingWindow* window = nullptr;
  SCropParameters* crop = nullptr;
  CMvError* error = nullptr;
  CMvPanAndScan* p = nullptr;
  try {
    bool isEnd = false;
    xml.ReadNextTag(&isEnd);
    if (!isEnd && !xml.IsAtEnd()) p = CMvPanAndScan::CreateFromXML(xml, &window, &crop, &error);
  } catch (const CMvXMLParseError&) {
  }
  // A null result hands out nothing.
  if (!p) Check(!window && !crop);
  if (p) {
    for (u32 c = 1; c < CMvPanAndScan::kCurveCount; ++c) Check(p->Curve(c).GetKeyCount() == p->Curve(0).GetKeyCount());
    CMv2DTransformation t;
    const i32 frame[2] = {1920, 1080};
    p->ApplyToTransformation(t, 3, frame, 1.0, true);
    p->SetTime(3);
    p->ToggleKeyframe();
    p->BakeMirrorFlags();
    // The widget's edits under whatever constraints were read.
    CMvPanAndScan::CWidget* widget = p->GetWidget();
    // Only the move command gets the displacement; the other four commands get {1, 1}.
    const double origin[2] = {960, 540}, move[2] = {5, -7}, both[2] = {1, 1};
    p->PlaceWidget(3, origin);
    for (u32 command : {CMvTransformationWidget::kCmdMove, CMvTransformationWidget::kCmdRotate,
                        CMvTransformationWidget::kCmdResetPosition, CMvTransformationWidget::kCmdResetScale,
                        CMvTransformationWidget::kCmdResetRotation})
      widget->ApplyCommand(command, command == CMvTransformationWidget::kCmdMove ? move : both, false, false, false);
    const double factors[2] = {2, 0.5};
    widget->Scale(factors, false, false);
    p->ResetWidgetToOrigin();
    if (p->HasKeyframes()) p->DeleteKeyframe(p->GetFirstKeyframeTime());
    CMvString out("<panandscan>\n");
    p->WriteXML(out, 2, true, crop);
    out += "</panandscan>\n";
    CMvXMLFile again;
    if (again.Open(out, false)) {
      CMvError* e2 = nullptr;
      bool end = false;
      again.ReadNextTag(&end);
      // The window and crop are not asked for this time. No try surrounds this read, so a parse
      // error in the writer's own output ends the run as a failure.
      CMvPanAndScan* back = CMvPanAndScan::CreateFromXML(again, nullptr, nullptr, &e2);
      if (back) back->ReleaseReference();
      delete e2;
    }
    p->ReleaseReference();
  }
  if (window) window->ReleaseReference();
  // The crop is passed to WriteXML above, so it must live until here. Deleting null does nothing,
  // while the window needs its own test.
  delete crop;
  delete error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The size is tested first, so empty input never reads data[0]. For example, 65 picks pan and
  // scan, and 3 picks the window with bottomFromTop set by bit 0. From 128 up, and for empty
  // input, the framing reader gets the whole input, first byte included.
  if (size && data[0] >= 64 && data[0] < 128) {
    FuzzPanAndScan(CMvString(reinterpret_cast<const char*>(data + 1), static_cast<u32>(size - 1)));
    return 0;
  }
  if (size && data[0] < 64) {
    CMvString text(reinterpret_cast<const char*>(data + 1), static_cast<u32>(size - 1));
    FuzzWindow(text, data[0] & 1);
    return 0;
  }
  CMvString text(reinterpret_cast<const char*>(data), static_cast<u32>(size));
  CMvError* error = nullptr;
  CMvFraming* f = ReadSection(text, &error);
  // An accepted section must come without an error; a refused one may come with or without.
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
    // A NaN would fail any comparison and abort, so non-finite aspects are left out. Below 1e6
    // neighbouring doubles are at most about 1.2e-10 apart, so the fixed bound of 1e-9 still has
    // room for rounding.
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
