// libFuzzer target: the curve text readers (one curve and several), and the
// crop and scale command parsers, on arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/geometry/MvCropScale.h"

namespace {

// Aborts rather than asserts, so the check also holds in builds with NDEBUG and libFuzzer records
// the input as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

// What every curve read from text holds: sorted times within the reader's
// range, finite numbers, no more keys than the text has key separators for.
void CheckCurve(const CMvAnimation& a, const CMvString& text) {
  // Starts at one because a text without any '@' can still give a key: "5" reads as one key at
  // time 0.
  u32 ats = 1;
  for (u32 i = 0; i < text.GetLength(); ++i) ats += text.GetText()[i] == '@';
  Check(a.GetKeyCount() <= ats);
  for (u32 i = 0; i < a.GetKeyCount(); ++i) {
    const CMvAnimation::SKey& k = a.GetKeys()[i];
    Check(std::isfinite(k.value) && std::isfinite(k.time) && std::fabs(k.time) <= 1e9);
    // The factor leaves room for rounding in the subtraction when two keys lie just the least
    // distance apart.
    if (i) Check(k.time - a.GetKeys()[i - 1].time >= 1e-9 * 0.999);
  }
  // The results are dropped; the calls are there for crashes and sanitizer reports. 1e300 lies far
  // past the last possible key, so it reaches extrapolation.
  for (double t : {-1e9, -1.0, 0.0, 0.5, 3.0, 1e9, 1e300}) (void)a.Evaluate(t);
  const CMvString written = a.ToString();
  CMvAnimation again(a.GetInterpolation(), a.GetExtrapolation());
  Check(again.FromString(written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks parser and settings, the rest is the text. 0x45 gives 0x45 % 4 = 1, the
  // single-curve reader, with interpolation 17 % 8 = 1 and extrapolation 2 % 5 = 2.
  const u8 selector = data[0];
  const CMvString text(reinterpret_cast<const char*>(data + 1), u32(size - 1));
  switch (selector % 4) {
    case 0:
    case 1: {
      CMvAnimation a((selector >> 2) % 8, (selector >> 5) % 5);
      if (a.FromString(text)) CheckCurve(a, text);
      if (a.GetKeyCount() > 1) {
        double errors[64];
        // Longer curves are skipped because errors has room for 64 entries.
        if (a.GetKeyCount() <= 64) a.Simplify(errors, 0.5, selector & 1);
      }
      break;
    }
    case 2: {
      CMvAnimation c[3] = {CMvAnimation((selector >> 2) % 8, 0), CMvAnimation(3, 1), CMvAnimation(2, 4)};
      CMvAnimation* curves[3] = {&c[0], &c[1], &c[2]};
      if (CMvAnimation::FromStringMulti(text, 3, curves))
        for (const CMvAnimation& one : c) CheckCurve(one, text);
      const CMvAnimation* cc[3] = {&c[0], &c[1], &c[2]};
      (void)CMvAnimation::ToStringMulti(3, cc);
      break;
    }
    default: {
      CMvString t = text, message;
      u32 pos = 0;
      SCropParameters crop;
      if (crop.FromText(t, pos, message)) {
        CMvRect r;
        crop.ComputeRect(1920, 1080, r, selector & 4);
        crop.ComputeRect(0xFFFFFFFFu, 0, r, selector & 8);
        (void)crop.ToText();
      }
      // Copied afresh, so the scale parser starts from the input text whatever the crop parser did
      // to t.
      t = text;
      SScaleParameters scale;
      if (scale.FromText(t, pos, message)) {
        u32 w, h;
        scale.ComputeSize(1920, 1080, &w, &h);
        scale.ComputeSize(0xFFFFFFFFu, 1, &w, &h);
        (void)scale.ToText();
      }
      break;
    }
  }
  return 0;
}
