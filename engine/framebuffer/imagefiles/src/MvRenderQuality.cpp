/*
 * Converts a render quality between its text form and its fields, and derives a scale and an
 * output depth from them. FromText peels the text from the right (dirty mark, quality word,
 * bracketed scale, precision, level) and hands the parts to the constructor; ToText writes them
 * back in the opposite order. An empty or unreadable scale text leaves the scale as Reset sets it.
 */
#include "tinctor/imagefiles/MvRenderQuality.h"

namespace {

// Drops a word at the end of text (letters without regard to case).
bool TakeSuffix(CMvString& text, const char* word, u32 length) {
  if (!text.EndsWith(CMvString(word), false)) return false;
  // The caller's length must equal the length of word, since the cut relies on it alone.
  text.DeleteRight(length);
  return true;
}

}  // namespace

SRenderQuality::SRenderQuality(u32 lvl, u32 prec, const CMvString& scaleText, u32 qual, bool drt)
    : level(lvl > 3 ? 0 : lvl), precision(prec), quality(qual), dirty(drt ? 1 : 0) {
  scale.Reset();
  if (!scaleText.IsEmpty()) {
    CMvString text(scaleText), message;
    u32 errorPos = 0;
    if (!scale.FromText(text, errorPos, message)) scale.Reset();
  }
}

void SRenderQuality::SetScaleFromLevel() {
  scale.Reset();
  if (level == 0) return;
  double percent = 100.0;
  // Each level halves the size: level 3 goes 100, 50, 25, 12.5 percent.
  for (u32 i = 0; i < level; ++i) percent *= 0.5;
  scale.width.Set(percent, true);
  scale.height.Set(percent, true);
}

i32 SRenderQuality::ChooseOutputDepth(i32 requested) const {
  switch (precision) {
    case kPrecision8:
      return kDepth8;
    case kPrecision32f:
      return kDepthFloat;
    case kPrecisionMax16f:
      if (requested == kDepth8) return kDepth8;
      // A reduced picture drops to 8 bits even when more was requested; this needs both a level
      // and a scale that is not the identity.
      if (!scale.IsIdentity() && level > 0) return kDepth8;
      return requested >= kDepth16 ? kDepth16 : kDepthHalf;
    default:
      if (requested >= kDepth16) return quality != kDraft ? kDepth16 : kDepth8;
      return requested;
  }
}

SRenderQuality* SRenderQuality::FromText(CMvString text) {
  const CMvString blanks(" \t\r\n"), blanksComma(" \t\r\n,");
  text.Trim(blanks);
  bool isDirty = false;
  // The mark must go first, otherwise the quality word would not be at the end:
  // "2,max16f,draft,dirty" becomes "2,max16f,draft", then "2,max16f".
  if (TakeSuffix(text, "dirty", 5)) {
    isDirty = true;
    text.Trim(blanksComma);
  }
  u32 qual = kNormal;
  if (TakeSuffix(text, "draft", 5))
    qual = kDraft;
  else if (TakeSuffix(text, "better", 6))
    qual = kBetter;
  else if (TakeSuffix(text, "best", 4))
    qual = kBest;
  if (qual != kNormal) text.Trim(blanksComma);

  CMvString scaleText;
  // Cut out before the comma search, so a comma inside the scale text is not taken for the
  // precision separator.
  const u32 bracket = text.FindChar('[');
  if (bracket != kMvNotFound) {
    scaleText = text.Mid(bracket + 1);
    scaleText.Trim(CMvString(" \t[]"));
    text = text.Left(bracket);
  }
  text.Trim(CMvString(" \t"));

  u32 prec = kPrecisionNone;
  const u32 comma = text.FindChar(',');
  if (comma != kMvNotFound) {
    CMvString word = text.Mid(comma + 1);
    word.Trim(CMvString("\n\t \r"));
    if (word.IsEqualNoCase("8"))
      prec = kPrecision8;
    else if (word.IsEqualNoCase("max16f"))
      prec = kPrecisionMax16f;
    else if (word.IsEqualNoCase("32f"))
      prec = kPrecision32f;
    else if (word.IsEqualNoCase("trans"))
      prec = kPrecisionTrans;
    text = text.Left(comma);
    text.Trim(blanks);
  }

  i32 lvl = 0;
  // Only a bad level fails the parse; an unknown precision word just leaves kPrecisionNone. The
  // sign is dropped, so "-2" gives level 2. The caller owns the result.
  if (!text.ParseInt(lvl, -3, 3)) return nullptr;
  return new SRenderQuality(u32(lvl < 0 ? -lvl : lvl), prec, scaleText, qual, isDirty);
}

void SRenderQuality::ToText(CMvString& out) const {
  out.Empty();
  out.SetUInt(level);
  // Indexed by the numeric precision, so its order must follow the enum values.
  static const char* const kPrecisions[] = {"", ",8", ",max16f", ",32f", ",trans"};
  if (precision < 5) out += kPrecisions[precision];
  if (!scale.IsIdentity()) {
    out += "[";
    out += scale.ToText();
    out += "]";
  }
  static const char* const kQualities[] = {",draft", "", ",better", ",best"};
  if (quality < 4) out += kQualities[quality];
  if (dirty) out += ",dirty";
}
