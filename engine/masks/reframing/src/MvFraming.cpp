/*
 * Carries a source size through crop, resampling and pixel aspect, and places the result in an
 * output size. The same steps exist in two forms, as additions to a transformation and as plain
 * size calculations, and the two have to stay in agreement. With enable off the framing's own
 * crop, scales and aspect drop out, though a pixel aspect passed in by the caller still applies.
 * The XML reader fills a new object tag by tag and gives it up at the first bad value.
 */
#include "tinctor/reframing/MvFraming.h"

#include <cmath>
#include <new>

#include "tinctor/foundation/MvLocalizeHook.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

i32 MvNearestI32(double x) {
  // Halves go up: 2.5 gives 3 and -2.5 gives -2. The range is checked before the cast, since
  // converting a value that does not fit is undefined in C++.
  const double f = std::floor(x + 0.5);
  // Not equal to itself means NaN, which the comparisons below would let through to the cast.
  if (!(f == f)) return 0;
  if (f <= -2147483648.0) return INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return static_cast<i32>(f);
}

u32 MvNearestU32(double x) {
  const double f = std::floor(x + 0.5);
  if (!(f == f) || f <= 0.0) return 0;
  if (f >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<u32>(f);
}

CMvFraming::CMvFraming() { AddTypeId(ClassTypeId()); }

CMvFraming::CMvFraming(const CMvFraming& other) : CMvUndoableObject(), CMvUndoData() {
  AddTypeId(ClassTypeId());
  CopyFields(other);
}

void CMvFraming::CopyFields(const CMvFraming& o) {
  crop = o.crop;
  resample = o.resample;
  pixelAspect[0] = o.pixelAspect[0];
  pixelAspect[1] = o.pixelAspect[1];
  outputFit = o.outputFit;
  outputSize = o.outputSize;
  enable = o.enable;
}

// Null when there is no memory for the copy.
CMvUndoData* CMvFraming::GetUndoData() { return new (std::nothrow) CMvFraming(*this); }

void CMvFraming::RestoreUndoData(CMvUndoData* record) {
  // The type check is what makes the downcast below valid.
  if (!record || !record->IsKindOf(ClassTypeId())) return;
  CopyFields(*static_cast<CMvFraming*>(record));
}

namespace {

CMvRect CropRect(const SCropParameters& crop, const u32 size[2]) {
  CMvRect r;
  crop.ComputeRect(size[0], size[1], r, true);
  return r;
}

}  // namespace

void CMvFraming::ApplyToTransformation(const u32 size[2], CMv2DTransformation& t, const double* aspect) const {
  if (enable) {
    const CMvRect r = CropRect(crop, size);
    // Twice the distance from the crop's centre to the source's centre. In a width of 1920, a crop
    // from 100 to 1720 has its centre at 910, so dx is 100 and the move is 50, to 960. The sums
    // run in 64 bits, where the unsigned size and the signed edges cannot overflow.
    const i32 dx = static_cast<i32>(static_cast<i64>(size[0]) - r.left - r.right);
    const i32 dy = static_cast<i32>(static_cast<i64>(size[1]) - r.top - r.bottom);
    const double move[2] = {dx * 0.5, dy * 0.5};
    // Moved before scaling: the scale works about the origin, so the crop's centre has to be there
    // first or it would drift with the scale.
    t.Translate(move);
    const u32 cw = static_cast<u32>(i64(r.right) - r.left), ch = static_cast<u32>(i64(r.bottom) - r.top);
    u32 w2 = 0, h2 = 0;
    resample.ComputeSize(cw, ch, &w2, &h2);
    // Taken from the resampled size and not from the requested scale, so the transformation
    // matches the whole pixel counts that GetResampledSize reports.
    const double s[2] = {static_cast<double>(w2) / cw, static_cast<double>(h2) / ch};
    t.Scale(s);
  }
  // The caller's aspect replaces the stored one and is not multiplied with it.
  if (aspect) {
    t.Scale(aspect);
  } else if (enable) {
    t.Scale(pixelAspect);
  }
}

void CMvFraming::GetResampledSize(u32 out[2], const u32 size[2]) const {
  if (!enable) {
    out[0] = size[0];
    out[1] = size[1];
    return;
  }
  const CMvRect r = CropRect(crop, size);
  resample.ComputeSize(static_cast<u32>(i64(r.right) - r.left), static_cast<u32>(i64(r.bottom) - r.top), &out[0],
                       &out[1]);
}

void CMvFraming::GetOutputSize(u32 out[2], const u32 size[2]) const {
  if (!enable) {
    out[0] = size[0];
    out[1] = size[1];
    return;
  }
  outputSize.ComputeSize(size[0], size[1], &out[0], &out[1]);
}

void CMvFraming::GetPixelAspectSize(u32 out[2], const u32 size[2], const double* aspect) const {
  const double* a = aspect ? aspect : (enable ? pixelAspect : nullptr);
  if (!a) {
    out[0] = size[0];
    out[1] = size[1];
    return;
  }
  // The absolute value keeps a mirroring, negative aspect from giving a size of 0. A width of 1440
  // at 4/3 becomes 1920.
  out[0] = MvNearestU32(std::fabs(size[0] * a[0]));
  out[1] = MvNearestU32(std::fabs(size[1] * a[1]));
}

void CMvFraming::GetOutputFitScale(const u32 content[2], const u32 output[2], double out[2]) const {
  if (!enable || outputFit == kFitNone) {
    out[0] = out[1] = 1.0;
    return;
  }
  // Content of 2000 x 1000 in an output of 1000 x 1000 gives 0.5 and 1: fit takes 0.5 and leaves
  // room above and below, fill takes 1 and overflows at the sides, stretch uses both.
  const double sx = static_cast<double>(output[0]) / content[0], sy = static_cast<double>(output[1]) / content[1];
  switch (outputFit) {
    case kFitStretch: out[0] = sx, out[1] = sy; break;
    case kFitFit: out[0] = out[1] = std::fmin(sx, sy); break;
    case kFitFill: out[0] = out[1] = std::fmax(sx, sy); break;
    default: out[0] = out[1] = 1.0; break;
  }
}

// Here a is the reference size, b the content size and o the output size. The content starts at
// (0, 0), and the other two rectangles are placed relative to it.
void CMvFraming::ComputeOutputLayout(const u32 a[2], const u32 b[2], const u32 o[2], CMvRect& refRect,
                                     CMvRect& contentRect, CMvRect& outRect) const {
  const double sx = static_cast<double>(o[0]) / b[0], sy = static_cast<double>(o[1]) / b[1];
  const i32 ow = static_cast<i32>(o[0] > INT32_MAX ? INT32_MAX : o[0]);
  const i32 oh = static_cast<i32>(o[1] > INT32_MAX ? INT32_MAX : o[1]);
  auto clampI32 = [](u32 v) { return static_cast<i32>(v > INT32_MAX ? INT32_MAX : v); };
  if (enable && (outputFit == kFitFit || outputFit == kFitFill || outputFit == kFitNone)) {
    if (outputFit == kFitNone) {
      contentRect = CMvRect(0, 0, clampI32(b[0]), clampI32(b[1]));
      refRect = CMvRect(0, 0, clampI32(a[0]), clampI32(a[1]));
    } else {
      const double s = outputFit == kFitFit ? std::fmin(sx, sy) : std::fmax(sx, sy);
      contentRect = CMvRect(0, 0, MvNearestI32(b[0] * s), MvNearestI32(b[1] * s));
      refRect = CMvRect(0, 0, MvNearestI32(a[0] * s), MvNearestI32(a[1] * s));
    }
    // Centres the output on the content. For 2000 x 1000 in 1000 x 1000, fill gives left = (2000 -
    // 1000) / 2 = 500, so the content is cut at the sides; fit shrinks the content to 1000 x 500
    // and gives top = (500 - 1000) / 2 = -250, so the output reaches beyond it.
    const i32 left = static_cast<i32>((i64(contentRect.right) - ow - contentRect.left) / 2);
    const i32 top = static_cast<i32>((i64(contentRect.bottom) - oh - contentRect.top) / 2);
    outRect = CMvRect(left, top, static_cast<i32>(std::min<i64>(i64(left) + ow, INT32_MAX)),
                      static_cast<i32>(std::min<i64>(i64(top) + oh, INT32_MAX)));
  } else {
    // Stretch, and also a framing that is not enabled: content and output coincide, and the
    // reference is scaled by the same two factors.
    contentRect = CMvRect(0, 0, ow, oh);
    refRect = CMvRect(0, 0, MvNearestI32(a[0] * sx), MvNearestI32(a[1] * sy));
    outRect = contentRect;
  }
  // The content's middle is the anchor for the reference rectangle, which was built at (0, 0) with
  // only its size right.
  const CMvPoint centre{static_cast<i32>((i64(contentRect.left) + contentRect.right) / 2),
                        static_cast<i32>((i64(contentRect.top) + contentRect.bottom) / 2)};
  refRect.AlignTo(centre, 2, 2);
}

bool CMvFraming::IsIdentity() const {
  // Covers crop, resampling and aspect; the output fit, the output size and enable have no say in
  // it.
  return crop.IsIdentity() && resample.IsIdentity() && std::fabs(pixelAspect[0] - 1.0) < 1e-9 &&
         std::fabs(pixelAspect[1] - 1.0) < 1e-9;
}

namespace {

// Fixed, 15 decimals, trailing zeros dropped: 4/3 comes back as written.
CMvString PointText(const double v[2]) {
  CMvString s = CMvString::FromDouble(v[0], 15);
  s += ",";
  s += CMvString::FromDouble(v[1], 15);
  return s;
}

}  // namespace

void CMvFraming::WriteXML(CMvString& out, u32 indent) const {
  const u32 in = indent + 2;
  out += CMvString::Spaces(indent);
  out += "<framing>\n";
  out += CMvString::XmlElementBool(CMvString("enable"), in, enable != 0);
  out += CMvString::XmlElement(CMvString("crop"), in, crop.ToText());
  out += CMvString::XmlElement(CMvString("resample"), in, resample.ToText());
  out += CMvString::XmlElement(CMvString("pixelaspect"), in, PointText(pixelAspect));
  out += CMvString::XmlElementUInt(CMvString("outputfit"), in, outputFit);
  out += CMvString::XmlElement(CMvString("outputsize"), in, outputSize.ToText());
  out += CMvString::Spaces(indent);
  out += "</framing>\n";
}

namespace {

bool ReadScale(const CMvString& value, SScaleParameters& out) {
  if (value.IsEmpty()) return true;  // left unset, as for the crop
  CMvString text = value;
  u32 pos = 0;
  CMvString message;
  SScaleParameters s;
  // Parsed into a local first, so a failed parse leaves out as it was.
  if (!s.FromText(text, pos, message)) return false;
  out = s;
  return true;
}

}  // namespace

// The caller receives the new object and its reference. A tag that is not known is skipped with
// its contents and is no error.
CMvFraming* CMvFraming::ReadXML(CMvXMLFile& xml, CMvError** error) {
  CMvFraming* f = new CMvFraming();
  const char* failure = nullptr;
  try {
    for (;;) {
      bool isEnd = false;
      xml.ReadNextTag(&isEnd);
      if (isEnd || xml.IsAtEnd()) break;
      const CMvString tag = xml.GetTag();
      const CMvString value = xml.GetValue();
      if (tag.IsEqualNoCase("enable")) {
        bool b = false;
        if (!value.ParseBool(b))
          failure = "$$$/Errors/InvalidEnableValueInFramingSection=Invalid enable value in <framing> section";
        else
          f->enable = b;
      } else if (tag.IsEqualNoCase("crop")) {
        if (!value.IsEmpty()) {
          CMvString text = value;
          u32 pos = 0;
          CMvString message;
          SCropParameters c;
          if (!c.FromText(text, pos, message))
            failure = "$$$/Errors/InvalidCropDefinitionInFramingSection=Invalid crop definition in <framing> section";
          else
            f->crop = c;
        }
      } else if (tag.IsEqualNoCase("resample")) {
        if (!ReadScale(value, f->resample))
          failure =
              "$$$/Errors/InvalidResampleDefinitionInFramingSection=Invalid resample definition in <framing> section";
      } else if (tag.IsEqualNoCase("pixelaspect")) {
        double p[2];
        if (!value.ParsePointD(p))
          failure =
              "$$$/Errors/InvalidPixelAspectRationInFramingSection=Invalid pixel aspect ratio in <framing> section";
        else
          f->pixelAspect[0] = p[0], f->pixelAspect[1] = p[1];
      } else if (tag.IsEqualNoCase("outputfit")) {
        u32 v = 0;
        if (!value.ParseUInt(v, 0, 3))
          failure = "$$$/Errors/InvalidOutputFitValueInFramingSection=Invalid output fit value in <framing> section";
        else
          f->outputFit = v;
      } else if (tag.IsEqualNoCase("outputsize")) {
        if (!ReadScale(value, f->outputSize))
          failure =
              "$$$/Errors/InvalidOutputSizeDefinitionInFramingSection=Invalid output size definition in <framing> "
              "section";
      }
      // Leaves before moving on, so the first failure is the one reported and later tags are not
      // read.
      if (failure) break;
      xml.SkipElement();
    }
  } catch (...) {
    // An exception from the reader would otherwise leak the half-filled object.
    f->ReleaseReference();
    throw;
  }
  if (failure) {
    CMvError::Report(error, new CMvError(LocalizeText(CMvString(failure)), CMvError::kError, CMvString()));
    f->ReleaseReference();
    return nullptr;
  }
  return f;
}
