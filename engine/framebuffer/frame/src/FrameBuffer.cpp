// CMvFrameBuffer: the attributes every image carries.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/settings/MvGlobalSettings.h"

namespace {

// A side of "a:b": the whole trimmed text must be a number in [0.1, 10].
double ParseSide(const CMvString& part) {
  // Trimming comes first so that "1.5 : 1" parses like "1.5:1". An empty side counts as 1.0.
  CMvString t = part;
  t.Trim("\n\t \r");
  if (t.GetLength() == 0) return 1.0;
  char* end = nullptr;
  double v = std::strtod(t.GetText(), &end);
  // strtod stops at the first character it cannot use, so "1.5x" ends short of the terminator and
  // yields 1.0.
  if (end != t.GetText() + t.GetLength()) return 1.0;
  // The negated test also turns away NaN, which strtod accepts as text and which fails both
  // comparisons.
  if (!(v >= 0.1 && v <= 10.0)) return 1.0;
  return v;
}

}  // namespace

// The matrix starts as identity with its flag off, and the aspect pair as 1:1 with its flag off,
// so the values can be used even where nobody set them.
CMvFrameBuffer::CMvFrameBuffer()
    : topToBottom(0),
      channelOrder(1),
      hasColorMatrix(0),
      colorMatrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
      chromaSubsampling(0),
      isBayer(0),
      needsLogEncoding(0),
      bayerPattern(0),
      frameRect{0, 0, 0, 0},
      aspectCorrection{1.0, 1.0},
      aspectCorrectionSet(0) {
  AddTypeId(ClassTypeId());
}

CMvFrameBuffer::~CMvFrameBuffer() { history.Clear(); }

// Returns null for an index of 5 or more, so callers must test the result before using it as text.
const char* CMvFrameBuffer::BayerPatternName(u32 index) {
  static const char* const kNames[5] = {"NONE", "GBRG", "BGGR", "RGGB", "GRBG"};
  return index < 5 ? kNames[index] : nullptr;
}

void CMvFrameBuffer::GetFrameRect(u32 out[4]) const { std::memcpy(out, frameRect, sizeof frameRect); }
void CMvFrameBuffer::SetFrameRect(const u32 rect[4]) { std::memcpy(frameRect, rect, sizeof frameRect); }

// topToBottom and channelOrder stay as they are in either mode, because they describe how this
// buffer's own pixels are stored. The history is replaced, while the properties are merged into
// the present ones with no Clear first.
void CMvFrameBuffer::CopyAttributesFrom(const CMvFrameBuffer& other, bool withImageAttributes) {
  // On a self-copy, history.Clear() would delete the very steps that are to be cloned.
  if (&other == this) return;
  if (withImageAttributes) {
    hasColorMatrix = other.hasColorMatrix;
    std::memcpy(colorMatrix, other.colorMatrix, sizeof colorMatrix);
    chromaSubsampling = other.chromaSubsampling;
    isBayer = other.isBayer;
    needsLogEncoding = other.needsLogEncoding;
    bayerPattern = other.bayerPattern;
  }
  std::memcpy(frameRect, other.frameRect, sizeof frameRect);
  aspectCorrection[0] = other.aspectCorrection[0];
  aspectCorrection[1] = other.aspectCorrection[1];
  aspectCorrectionSet = other.aspectCorrectionSet;
  properties.Merge(other.properties, true, CMvString(), false);
  history.Clear();
  history.PrependCopies(other.history);
}

// Missing text clears the set flag, while text that is present sets it even if it does not parse.
// "1.5:1" gives {1.5, 1.0}. A side out of range falls back alone: "20:2" gives {1.0, 2.0}.
void CMvFrameBuffer::ReadAspectRatioCorrection() {
  CMvString text;
  {
    CMvPropertyList& p = properties;
    // The lock covers both the lookup and the read through v. Parsing then works on the local
    // string, after the lock is released.
    p.GetLock().Lock();
    if (const CMvValue* v = p.FindValue("Internal.AspectRatioCorrection")) text = v->GetText();
    p.GetLock().Unlock();
  }
  if (text.GetLength() == 0) {
    ResetAspectCorrection();
    return;
  }
  double pair[2] = {1.0, 1.0};
  const char* s = text.GetText();
  const char* colon = std::strchr(s, ':');
  // At least one character must stand before the colon, so ":2" keeps 1:1 as a whole.
  if (colon && colon > s) {
    pair[0] = ParseSide(CMvString(s, u32(colon - s)));
    pair[1] = ParseSide(CMvString(colon + 1));
  }
  SetAspectCorrection(pair);
}

void CMvFrameBuffer::ResetAspectCorrection() {
  aspectCorrection[0] = aspectCorrection[1] = 1.0;
  aspectCorrectionSet = 0;
}

void CMvFrameBuffer::SetAspectCorrection(const double pair[2]) {
  aspectCorrection[0] = pair[0];
  aspectCorrection[1] = pair[1];
  aspectCorrectionSet = 1;
}

// Rows past the third are ignored, which keeps the copy inside the 3 x 4 matrix.
void CMvFrameBuffer::SetColorMatrixRow(u32 row, const float values[4]) {
  if (row < 3) std::memcpy(colorMatrix[row], values, sizeof colorMatrix[row]);
}

void CMvFrameBuffer::SetYCbCrMatrixFromSettings() {
  const float* k = Tinctor::CMvGlobalSettings::GetInstance().GetYUVCoefficients();
  SetYCbCrMatrix(k[0], k[1], k[2]);
}

void CMvFrameBuffer::SetYCbCrMatrix(float kr, float kg, float kb) {
  const float r[4] = {1.0f, 0.0f, 2.0f * (1.0f - kr), -0.5f * 2.0f * (1.0f - kr)};
  const float g[4] = {(1.0f - kr - kb) / kg, -2.0f * kb * (1.0f - kb) / kg, -2.0f * kr * (1.0f - kr) / kg,
                      (2.0f * (1.0f - kb) * kb + 2.0f * (1.0f - kr) * kr) / kg * 0.5f};
  const float b[4] = {1.0f, 2.0f * (1.0f - kb), 0.0f, -0.5f * 2.0f * (1.0f - kb)};
  SetColorMatrixRow(0, r);
  SetColorMatrixRow(1, g);
  SetColorMatrixRow(2, b);
  hasColorMatrix = 1;
}

void CMvFrameBuffer::SwapBase(CMvFrameBuffer& o) {
  std::swap(topToBottom, o.topToBottom);
  std::swap(channelOrder, o.channelOrder);
  std::swap(hasColorMatrix, o.hasColorMatrix);
  std::swap(colorMatrix, o.colorMatrix);
  std::swap(chromaSubsampling, o.chromaSubsampling);
  std::swap(isBayer, o.isBayer);
  std::swap(needsLogEncoding, o.needsLogEncoding);
  std::swap(bayerPattern, o.bayerPattern);
  std::swap(frameRect, o.frameRect);
  std::swap(aspectCorrection, o.aspectCorrection);
  std::swap(aspectCorrectionSet, o.aspectCorrectionSet);
  history.SwapWith(o.history);
  // Property lists hold a lock each and cannot move; their values change places.
  CMvPropertyList mine;
  mine.Merge(properties, true, CMvString(), false);
  // Each list is emptied before it is refilled; otherwise entries found in just one of the two
  // would survive the exchange.
  properties.Clear();
  properties.Merge(o.properties, true, CMvString(), false);
  o.properties.Clear();
  o.properties.Merge(mine, true, CMvString(), false);
}
