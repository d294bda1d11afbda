// Arbitrary markup text: the reader, the document and a draw into a small
// buffer (normal and doubled, with a tiled background) must neither crash nor
// read past the text.
#include <cstdint>
#include <cstring>
#include <memory>

#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/markup/MvTextRenderer.h"

namespace {

// Every condition true, so both branches of IF blocks are read across runs.
class Hooked : public CMvTextRenderer {
 public:
  bool answer = false;
  bool EvaluateCondition(const CTag&) override { return answer; }
};

CMvSimpleFrameBuffer* Buffer(std::uint32_t w, std::uint32_t h, bool doubled) {
  auto* fb = new CMvSimpleFrameBuffer(doubled);
  fb->Allocate(w, h, 4, true, 0);
  std::memset(fb->GetData(), 0x5A, std::size_t(w) * h * 4);
  return fb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const std::uint8_t control = data[0];
  // A text without its terminating zero: any read behind the end is seen.
  std::unique_ptr<char[]> text(new char[size - 1]);
  std::memcpy(text.get(), data + 1, size - 1);
  const CMvString markup(text.get(), std::uint32_t(size - 1));

  static CMvSimpleFrameBuffer* tile = Buffer(5, 3, false);
  std::unique_ptr<CMvSimpleFrameBuffer> target(Buffer(24, 16, (control & 1) != 0));
  Hooked r;
  r.answer = (control & 2) != 0;
  r.SetBackgroundImage(tile, control >> 6, CMvPoint(i32(control & 0x0C) - 6, i32(control & 0x30) / 8 - 3));
  r.Parse(markup);
  CMvRect bounds = CMvRect::Empty();
  const CMvRect clip(2, 1, 20, 14);
  r.Draw(*target, CMvRect(-3, -2, 22, 18), (control & 4) ? &clip : nullptr, &bounds, false, (control & 8) != 0);
  r.Draw(*target, CMvRect(1, 1, 30, 12), nullptr, &bounds, false, true);
  (void)r.GetRootBox()->HitTest(CMvPoint(5, 5));
  if (control & 16) {
    r.Parse(markup);
    r.Clear();
  }
  return 0;
}
