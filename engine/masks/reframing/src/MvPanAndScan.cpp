/*
 * Keeps a pan, scale and rotation as five keyframed curves and adds their values at a frame to a
 * 2D transformation, for the left or the right eye. The key times of scaleX stand for the whole
 * object: queries and edits look there first, then find the matching key on the other curves by
 * its time. SetTime chooses the moment that edits write to, and the nested widget turns drags into
 * such edits under the pan, scale and rotation constraints. Undo works with whole copies of the
 * object. Loading from XML aligns the key times of the curves before it decides whether the result
 * is neutral.
 */
#include "tinctor/reframing/MvPanAndScan.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "curve_align.h"
#include "tinctor/reframing/Mv2DTransformation.h"
#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvXMLFile.h"

using MvReframingDetail::KeyAt;

namespace {

constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// Anything below 1e-9, zero and negative values included, gives 1e9, so a zero scale does not
// become infinite; 0.5 gives 2.
double Reciprocal(double v) { return v < 1e-9 ? 1e9 : 1.0 / v; }

CMvString Localized(const char* key) { return CMvLocalizer::GetInstance().Localize(CMvString(key)); }

void Fail(CMvError** error, const CMvString& message) {
  if (error) CMvError::Report(error, new CMvError(message, CMvError::kError, CMvString()));
}

}  // namespace

// Each curve starts with one key at the given frame, holding scale 1 and zero pan and rotation.
// DBL_MAX in currentTime means that no time has been set yet; PlaceWidget tests for it, and the
// first SetTime with a real frame time differs from it and so takes effect.
CMvPanAndScan::CMvPanAndScan(u32 frame) : widget(new CWidget(this)), currentTime(DBL_MAX) {
  AddTypeId(ClassTypeId());
  name = "*panscan";
  name += CMvString::FromUInt(GetUniqueId());
  transformationName = "*xform";
  transformationName += CMvString::FromUInt(GetUniqueId());
  static const double kStart[kCurveCount] = {1.0, 1.0, 0.0, 0.0, 0.0};
  for (u32 i = 0; i < kCurveCount; ++i) {
    curves[i] = CMvAnimation(CMvAnimation::kNonOvershoot, CMvAnimation::kHold);
    curves[i].SetKey(kStart[i], double(frame), false);
  }
}

// The bases are default-constructed instead of copied, and both names are built from this object's
// own id. widgetAtOrigin is copied here and not in Assign, so restoring an undo record leaves that
// flag of the live object as it is.
CMvPanAndScan::CMvPanAndScan(const CMvPanAndScan& other)
    : CMvUniqueObject(), CMvKeyframeEditorInterface(), CMvUndoData(), currentTime(DBL_MAX) {
  AddTypeId(ClassTypeId());
  name = "*panscan";
  name += CMvString::FromUInt(GetUniqueId());
  transformationName = "*xform";
  transformationName += CMvString::FromUInt(GetUniqueId());
  widgetAtOrigin = other.widgetAtOrigin;
  Assign(other);
}

void CMvPanAndScan::Assign(const CMvPanAndScan& o) {
  m_owner = o.m_owner;
  // The new widget takes over the other one's state but points back at this object; with the old
  // pointer its drags would edit the other object's curves.
  widget.reset(new CWidget(*o.widget, this));
  for (u32 i = 0; i < kCurveCount; ++i) curves[i] = o.curves[i];
  isNeutral = o.isNeutral;
  currentTime = o.currentTime;
  keyAtCurrentTime = o.keyAtCurrentTime;
  origin[0] = o.origin[0];
  origin[1] = o.origin[1];
  panConstraint = o.panConstraint;
  scaleConstraint = o.scaleConstraint;
  rotationConstraint = o.rotationConstraint;
  panXPercent = o.panXPercent;
  panYPercent = o.panYPercent;
  mirrorRightEyePan = o.mirrorRightEyePan;
  mirrorRightEyePanV = o.mirrorRightEyePanV;
  mirrorRightEyeRotation = o.mirrorRightEyeRotation;
  mirrorRightEyeScale = o.mirrorRightEyeScale;
}

// The undo record is a full copy of this object, or null when the memory for the object itself
// cannot be had.
CMvUndoData* CMvPanAndScan::GetUndoData() { return new (std::nothrow) CMvPanAndScan(*this); }

// The type check is what makes the cast below valid; a null record or one of another type changes
// nothing. Assign leaves the names alone, so the object keeps its identity across an undo. The
// owner is not notified here.
void CMvPanAndScan::RestoreUndoData(CMvUndoData* record) {
  if (!record || !record->IsKindOf(ClassTypeId())) return;
  Assign(*static_cast<CMvPanAndScan*>(record));
}

// Key storage counted by the keys held (64 bytes each).
u32 CMvPanAndScan::GetMemorySize() {
  // With one key on each of the five curves this gives 416 + 5 * (64 + 40) = 936.
  u64 bytes = 416;
  for (const CMvAnimation& c : curves) bytes += 64 * u64(c.GetKeyCount()) + 40;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(bytes);
}

void CMvPanAndScan::ApplyToTransformation(CMv2DTransformation& t, i32 frame, const i32 frameSize[2],
                                          double pixelScale, bool rightEye) const {
  // SetValueAtCurrentTime clears this flag on each edit; while it is set the curves are not even
  // evaluated.
  if (isNeutral) return;
  const double f = frame;
  double a = -curves[kRotation].Evaluate(f) / 180.0 * kPi;
  const double px = curves[kPanX].Evaluate(f), py = curves[kPanY].Evaluate(f);
  double sx = curves[kScaleX].Evaluate(f), sy = curves[kScaleY].Evaluate(f);
  // A percentage refers to the frame width: 10 on a 1920 wide frame moves by 192. Otherwise the
  // value is in pixels, multiplied by pixelScale.
  double x = panXPercent ? px * frameSize[0] * 0.01 : px * pixelScale;
  // A mirrored pan is shared between the eyes: a pan of 20 pixels at pixelScale 1 moves the left
  // eye by +10 and, after the sign change below, the right eye by -10.
  if (mirrorRightEyePan) x *= 0.5;
  const double unit = panYPercent ? frameSize[1] * 0.01 : pixelScale;
  // The curve counts upwards as positive while the transformation's y runs downwards, hence the
  // sign.
  double y = -py * unit;
  if (mirrorRightEyePanV) y *= 0.5;
  if (rightEye) {
    if (mirrorRightEyeRotation) a = -a;
    if (mirrorRightEyePan) x = -x;
    if (mirrorRightEyePanV) y = -y;
    if (mirrorRightEyeScale) {
      // Mirroring a scale means inverting it: where the left eye uses 2, the right eye uses 0.5.
      sx = Reciprocal(sx);
      sy = Reciprocal(sy);
    }
  }
  const double s[2] = {sx, sy}, move[2] = {x, y};
  // The order matters: the translation comes last, so the pan is neither scaled nor turned by the
  // other two steps.
  t.Scale(s);
  t.Rotate(a);
  t.Translate(move);
}

void CMvPanAndScan::SetTime(double time) {
  // Written as a negated comparison so that a NaN time is turned away as well. An unchanged time
  // also returns here, which is why methods that add or delete keys at the current time set
  // keyAtCurrentTime themselves.
  if (!(std::fabs(time - currentTime) > kTolerance)) return;
  currentTime = time;
  keyAtCurrentTime = KeyAt(curves[kScaleX], time) != CMvAnimation::kNoKey;
}

// Changes the key at the current time or adds one there, on this curve alone. SetTime must have
// run before, as a new key would otherwise land at DBL_MAX. Neither keyAtCurrentTime nor the owner
// is updated here.
void CMvPanAndScan::SetValueAtCurrentTime(ECurve curve, double value) {
  if (curve >= kCurveCount) return;
  isNeutral = 0;
  CMvAnimation& c = curves[curve];
  const u32 k = KeyAt(c, currentTime);
  if (k != CMvAnimation::kNoKey)
    c.SetKeyValue(k, value);
  else
    c.SetKey(value, currentTime, false);
}

// With a key at the current time, switches that key between interpolated and held; without one,
// adds a key to each curve with the value the curve already has there.
void CMvPanAndScan::ToggleKeyframe() {
  if (keyAtCurrentTime) {
    const u32 k = curves[kScaleX].FindKey(currentTime, 0);
    if (k != CMvAnimation::kNoKey && k < curves[kScaleX].GetKeyCount()) {
      const double t = curves[kScaleX].GetKeys()[k].time;
      // The new state is derived from scaleX alone and written to all curves, so they agree
      // afterwards even if their flags differed before.
      const bool flip = !curves[kScaleX].GetKeys()[k].interpolateInto;
      // The key of that moment on every curve, found by its time.
      for (CMvAnimation& c : curves) {
        const u32 ck = KeyAt(c, t);
        if (ck != CMvAnimation::kNoKey) c.SetKeyInterpolateInto(ck, flip);
      }
    }
  } else {
    double values[kCurveCount];
    for (u32 i = 0; i < kCurveCount; ++i) values[i] = curves[i].Evaluate(currentTime);
    for (u32 i = 0; i < kCurveCount; ++i) curves[i].SetKey(values[i], currentTime, false);
    keyAtCurrentTime = 1;
  }
  NotifyOwner();
}

void CMvPanAndScan::RemoveAnimation() {
  // Read before the loop, because the loop clears scaleX's keys too.
  const double t = static_cast<CMvKeyframeEditorInterface*>(this)->GetFirstKeyframeTime(nullptr);
  for (CMvAnimation& c : curves) {
    // The value must be taken before the keys go. With scale 1 at frame 0, scale 2 at frame 10 and
    // the current time at 10, a single key of 2 at frame 0 remains.
    const double v = c.Evaluate(currentTime);
    c.RemoveAllKeys();
    c.SetKey(v, t, false);
  }
  keyAtCurrentTime = std::fabs(t - currentTime) < kTolerance;
  NotifyOwner();
}

// The last key is kept, since the curves need one to hold their value. DeleteKeyframe does not
// touch keyAtCurrentTime, and SetTime would not refresh it for the same time, so it is cleared
// here.
void CMvPanAndScan::DeleteCurrentKeyframe() {
  if (curves[kScaleX].GetKeyCount() < 2) return;
  static_cast<CMvKeyframeEditorInterface*>(this)->DeleteKeyframe(currentTime);
  keyAtCurrentTime = 0;
  NotifyOwner();
}

// With onlyIfAnimated, curves without keys or with a lone key at 0 stay put. For an offset of 24,
// a lone key at 0 remains there while a lone key at 10 moves to 34.
void CMvPanAndScan::OffsetTimes(double offset, bool onlyIfAnimated) {
  const CMvAnimation& sx = curves[kScaleX];
  if (onlyIfAnimated &&
      (sx.GetKeyCount() == 0 || (sx.GetKeyCount() == 1 && std::fabs(sx.GetKeys()[0].time) < kTolerance)))
    return;
  for (CMvAnimation& c : curves) c.OffsetTime(offset);
}

// Tells whether the values stand still from the key before the current time onwards, and where
// that key lies. The interpolateInto flag sits on the later key of a pair, so the following key
// decides; after the last key the values are held. With keys at 0 and 10, the latter not
// interpolated, a current time of 5 gives true and 0.
bool CMvPanAndScan::GetHoldStart(double* time) const {
  const CMvAnimation& sx = curves[kScaleX];
  const u32 k = sx.FindKey(currentTime, -1);
  if (k == CMvAnimation::kNoKey || k >= sx.GetKeyCount()) return false;
  if (k + 1 < sx.GetKeyCount() && sx.GetKeys()[k + 1].interpolateInto) return false;
  if (time) *time = sx.GetKeys()[k].time;
  return true;
}

// Moves the mirroring from the flags into the key values and then clears the flags, so a second
// call changes nothing. isNeutral may stay as it is, because 0 negated is 0 and the reciprocal of
// 1 is 1.
void CMvPanAndScan::BakeMirrorFlags() {
  auto negate = [](CMvAnimation& c) {
    for (u32 k = 0; k < c.GetKeyCount(); ++k) c.SetKeyValue(k, -c.GetKeys()[k].value);
  };
  if (mirrorRightEyePan) negate(curves[kPanX]);
  if (mirrorRightEyePanV) negate(curves[kPanY]);
  if (mirrorRightEyeRotation) negate(curves[kRotation]);
  if (mirrorRightEyeScale) {
    // Both scale curves hold keys at scaleX's times (see AlignKeyTimes).
    for (u32 k = 0; k < curves[kScaleX].GetKeyCount(); ++k) {
      const double t = curves[kScaleX].GetKeys()[k].time;
      curves[kScaleX].SetKeyValue(k, Reciprocal(curves[kScaleX].GetKeys()[k].value));
      // Looked up by time, since the key's index on scaleY need not be the same as on scaleX.
      const u32 ky = KeyAt(curves[kScaleY], t);
      if (ky != CMvAnimation::kNoKey) curves[kScaleY].SetKeyValue(ky, Reciprocal(curves[kScaleY].GetKeys()[ky].value));
    }
  }
  mirrorRightEyePan = mirrorRightEyePanV = mirrorRightEyeRotation = mirrorRightEyeScale = 0;
}

// A single key only holds a constant value and does not count as animation.
bool CMvPanAndScan::HasKeyframes() { return curves[kScaleX].GetKeyCount() > 1; }

double CMvPanAndScan::GetFirstKeyframeTime(u32*) {
  return curves[kScaleX].GetKeyCount() ? curves[kScaleX].GetKeys()[0].time : DBL_MAX;
}

// When no later key exists the result is time - 1, which a caller can recognise as lying before
// the time it passed, and kind is left untouched. With keys at 10 and 20, a time of 10 gives 20
// and a time of 20 gives 19. kind becomes 0 for an interpolated key and 1 for a held one.
double CMvPanAndScan::GetNextKeyframeTime(double time, u32* kind) {
  const CMvAnimation& sx = curves[kScaleX];
  const u32 k = sx.FindKey(time + kTolerance, 1);
  if (k == CMvAnimation::kNoKey || k >= sx.GetKeyCount()) return time - 1.0;
  if (kind) *kind = sx.GetKeys()[k].interpolateInto ? 0 : 1;
  return sx.GetKeys()[k].time;
}

// Refuses to remove the last key, and does nothing when scaleX has no key at that time.
void CMvPanAndScan::DeleteKeyframe(double time) {
  if (curves[kScaleX].GetKeyCount() < 2) return;
  const u32 k = KeyAt(curves[kScaleX], time);
  if (k == CMvAnimation::kNoKey) return;
  const double t = curves[kScaleX].GetKeys()[k].time;
  for (CMvAnimation& c : curves) {
    const u32 ck = KeyAt(c, t);
    if (ck != CMvAnimation::kNoKey) c.RemoveKey(ck);
  }
}

void CMvPanAndScan::MoveKeyframe(double time, double newTime) {
  const u32 k = KeyAt(curves[kScaleX], time);
  if (k == CMvAnimation::kNoKey) return;
  // A copy, not a reference: the loop moves scaleX's own key as well, and the other curves still
  // have to be searched at the old time.
  const double t = curves[kScaleX].GetKeys()[k].time;
  for (CMvAnimation& c : curves) {
    const u32 ck = KeyAt(c, t);
    if (ck != CMvAnimation::kNoKey) c.MoveKey(ck, newTime);
  }
}

// Needed after the curves were filled from outside, because the other methods look for a moment's
// keys through scaleX's times.
void CMvPanAndScan::AlignKeyTimes() {
  CMvAnimation* list[kCurveCount];
  for (u32 i = 0; i < kCurveCount; ++i) list[i] = &curves[i];
  MvReframingDetail::AlignKeyTimes(list, kCurveCount);
}

// All curves go into a single transformation element. isNeutral is not written; CreateFromXML
// works it out again from the values.
void CMvPanAndScan::WriteXML(CMvString& out, u32 indent, bool withOptions, const SCropParameters* crop) const {
  const CMvAnimation* list[kCurveCount];
  for (u32 i = 0; i < kCurveCount; ++i) list[i] = &curves[i];
  out += CMvString::XmlElement(CMvString("transformation"), indent, CMvAnimation::ToStringMulti(kCurveCount, list));
  if (crop) out += CMvString::XmlElement(CMvString("crop"), indent, crop->ToText());
  if (!withOptions) return;
  out += CMvString::XmlElementUInt(CMvString("panconstraint"), indent, panConstraint);
  out += CMvString::XmlElementUInt(CMvString("scaleconstraint"), indent, scaleConstraint);
  out += CMvString::XmlElementUInt(CMvString("rotationconstraint"), indent, rotationConstraint);
  out += CMvString::XmlElementBool(CMvString("panxpercent"), indent, panXPercent != 0);
  out += CMvString::XmlElementBool(CMvString("panypercent"), indent, panYPercent != 0);
  out += CMvString::XmlElementBool(CMvString("mirrorrighteyepan"), indent, mirrorRightEyePan != 0);
  out += CMvString::XmlElementBool(CMvString("mirrorrighteyepanv"), indent, mirrorRightEyePanV != 0);
  out += CMvString::XmlElementBool(CMvString("mirrorrighteyerotation"), indent, mirrorRightEyeRotation != 0);
  out += CMvString::XmlElementBool(CMvString("mirrorrighteyescale"), indent, mirrorRightEyeScale != 0);
}

// Returns a new object that the caller owns, or null. Null without an error means there was no
// further tag to read. A floatingWindow argument must point to a null pointer, as a window already
// there is reported as a duplicate.
CMvPanAndScan* CMvPanAndScan::CreateFromXML(CMvXMLFile& xml, CMvFloatingWindow** floatingWindow,
                                            SCropParameters** crop, CMvError** error) {
  bool isEnd = false;
  xml.ReadNextTag(&isEnd);
  if (isEnd || xml.IsAtEnd()) return nullptr;
  CMvPanAndScan* p = new CMvPanAndScan(0);
  // What this call hands out, taken back when the result is null.
  SCropParameters* givenCrop = nullptr;
  CMvFloatingWindow* givenWindow = nullptr;
  // Takes back only what this call created and resets the caller's pointers, so no dangling window
  // or crop is left behind. A window that was already there on entry is not released.
  auto release = [&]() {
    p->ReleaseReference();
    if (givenWindow) {
      givenWindow->ReleaseReference();
      *floatingWindow = nullptr;
    }
    if (givenCrop) {
      delete givenCrop;
      *crop = nullptr;
    }
  };
  auto fail = [&](const char* key) -> CMvPanAndScan* {
    Fail(error, Localized(key));
    release();
    return nullptr;
  };
  bool haveTransformation = false;
  try {
    for (; !isEnd && !xml.IsAtEnd(); xml.ReadNextTag(&isEnd)) {
      const CMvString tag = xml.GetTag();
      if (tag.IsEqualNoCase("floatingwindow")) {
        if (!floatingWindow) {
          xml.SkipElement();
          continue;
        }
        if (*floatingWindow) return fail("$$$/Errors/DuplicateFloatingwindowTag=Duplicate <floatingwindow> tag");
        *floatingWindow = CMvFloatingWindow::CreateFromXML(xml, true);
        if (!*floatingWindow)
          return fail("$$$/Errors/InvalidFloatingwindowDefinition=Invalid <floatingwindow> definition");
        // Recorded only after success, so that release frees this window if a later element fails.
        givenWindow = *floatingWindow;
        continue;  // the window's reader consumed the element's end
      }
      const CMvString value = xml.GetValue();
      u32 n = 0;
      bool b = false;
      if (tag.IsEqualNoCase("transformation")) {
        CMvAnimation* list[kCurveCount];
        for (u32 i = 0; i < kCurveCount; ++i) list[i] = &p->curves[i];
        haveTransformation = CMvAnimation::FromStringMulti(value, kCurveCount, list);
      } else if (tag.IsEqualNoCase("crop")) {
        if (!value.IsEmpty() && crop) {
          SCropParameters* c = new SCropParameters();
          CMvString text = value, message;
          u32 pos = 0;
          if (c->FromText(text, pos, message)) {
            // A later crop element replaces the earlier one from the same call.
            if (givenCrop) delete givenCrop;
            *crop = givenCrop = c;
          } else {
            // A bad crop is reported but is not fatal: reading goes on and the object can still be
            // returned, without this crop.
            delete c;
            CMvString m = Localized("$$$/Errors/InvalidCropDefinitionInPanAndScan=Invalid crop definition in pan & scan");
            m += ": ";
            m += message;
            Fail(error, m);
          }
        }
      } else if (tag.IsEqualNoCase("panconstraint")) {
        // Text that does not parse within the range is ignored and the default stays. Move reads
        // the values as 0 free, 1 horizontal only, 2 vertical only and 3 locked.
        if (value.ParseUInt(n, 0, 3)) p->panConstraint = n;
      } else if (tag.IsEqualNoCase("scaleconstraint")) {
        if (value.ParseUInt(n, 0, 4)) p->scaleConstraint = n;
      } else if (tag.IsEqualNoCase("rotationconstraint")) {
        if (value.ParseUInt(n, 0, 1)) p->rotationConstraint = n;
      } else if (tag.IsEqualNoCase("panxpercent")) {
        if (value.ParseBool(b)) p->panXPercent = b;
      } else if (tag.IsEqualNoCase("panypercent")) {
        if (value.ParseBool(b)) p->panYPercent = b;
      } else if (tag.IsEqualNoCase("mirrorrighteyepan")) {
        if (value.ParseBool(b)) p->mirrorRightEyePan = b;
      } else if (tag.IsEqualNoCase("mirrorrighteyepanv")) {
        if (value.ParseBool(b)) p->mirrorRightEyePanV = b;
      } else if (tag.IsEqualNoCase("mirrorrighteyerotation")) {
        if (value.ParseBool(b)) p->mirrorRightEyeRotation = b;
      } else if (tag.IsEqualNoCase("mirrorrighteyescale")) {
        if (value.ParseBool(b)) p->mirrorRightEyeScale = b;
      }
      // Unknown elements get here as well and are passed over without an error.
      xml.SkipElement();
    }
  } catch (...) {
    // p and the results given out so far are raw pointers, so they have to be released before the
    // exception travels on.
    release();
    throw;
  }
  if (!haveTransformation)
    return fail("$$$/Errors/IncompletePanAndScanDefinition=Incomplete pan & scan definition");
  // Must come before the neutral test, which counts the keys of scaleX only.
  p->AlignKeyTimes();
  const CMvAnimation* c = p->curves;
  static const double kNeutral[kCurveCount] = {1, 1, 0, 0, 0};
  // Neutral means one key on scaleX and first values of 1, 1, 0, 0, 0 within the tolerance. A
  // single key with a pan of 5 is not neutral.
  bool neutral = c[kScaleX].GetKeyCount() == 1;
  for (u32 i = 0; neutral && i < kCurveCount; ++i)
    neutral = c[i].GetKeyCount() && std::fabs(c[i].GetKeys()[0].value - kNeutral[i]) < kTolerance;
  p->isNeutral = neutral;
  return p;
}

// Takes o as the new origin and time as the new current time. A widget parked by
// ResetWidgetToOrigin is first moved out by the pan, once.
void CMvPanAndScan::PlaceWidget(double time, const double o[2]) {
  if (widgetAtOrigin) {
    const bool timed = currentTime != DBL_MAX;
    const double px = timed ? curves[kPanX].Evaluate(currentTime) : 0.0;
    const double py = timed ? curves[kPanY].Evaluate(currentTime) : 0.0;
    // Uses the old origin, so it has to run before origin is overwritten. With the widget and both
    // origins at (100, 100) and a pan of (10, 5), the centre becomes (110, 95).
    const double centre[2] = {widget->centre[0] + o[0] - origin[0] + px, widget->centre[1] + o[1] - origin[1] - py};
    widget->SetPosition(centre, curves[kRotation].Evaluate(time) * kPi / 180.0);
    widgetAtOrigin = 0;
  }
  origin[0] = o[0];
  origin[1] = o[1];
  SetTime(time);
}

// Parks the widget on the origin without the pan. The flag makes repeated calls harmless and tells
// PlaceWidget to add the pan again.
void CMvPanAndScan::ResetWidgetToOrigin() {
  if (widgetAtOrigin) return;
  widget->SetPosition(origin, curves[kRotation].Evaluate(currentTime) * kPi / 180.0);
  widgetAtOrigin = 1;
}

CMvPanAndScan::CWidget::CWidget(CMvPanAndScan* p) : CMvTransformationWidget(false, false, false), panAndScan(p) {}

CMvPanAndScan::CWidget::CWidget(const CWidget& other, CMvPanAndScan* p)
    : CMvTransformationWidget(other), panAndScan(p) {}

bool CMvPanAndScan::CWidget::IsActive() { return panAndScan->keyAtCurrentTime != 0; }

// The part of the pan that the widget's position does not account for, with y upwards as in the
// curves. With origin (100, 100), centre (110, 95) and pan (10, 5) it is (0, 0); it differs from
// zero once the centre is elsewhere.
void CMvPanAndScan::CWidget::PanOffset(double d[2]) const {
  const CMvPanAndScan& p = *panAndScan;
  d[0] = p.curves[CMvPanAndScan::kPanX].Evaluate(p.currentTime) - (centre[0] - p.origin[0]);
  d[1] = p.curves[CMvPanAndScan::kPanY].Evaluate(p.currentTime) - (p.origin[1] - centre[1]);
}

// The inverse of PanOffset: passing its result back unchanged leaves the pan as it was.
void CMvPanAndScan::CWidget::SetPanFromOffset(const double d[2]) {
  CMvPanAndScan& p = *panAndScan;
  p.SetValueAtCurrentTime(CMvPanAndScan::kPanX, centre[0] - p.origin[0] + d[0]);
  p.SetValueAtCurrentTime(CMvPanAndScan::kPanY, p.origin[1] - centre[1] + d[1]);
}

// The constraint is applied to delta in place, so the caller sees the movement that was really
// made. A delta of (4, 3) turns a pan of (10, 5) into (14, 2); under constraint 1 it becomes (14,
// 5).
void CMvPanAndScan::CWidget::Move(double delta[2], bool, bool) {
  CMvPanAndScan& p = *panAndScan;
  switch (p.panConstraint) {
    case 3:
      delta[0] = delta[1] = 0.0;
      return;
    case 1:
      delta[1] = 0.0;
      break;
    case 2:
      delta[0] = 0.0;
      break;
    default:
      break;
  }
  const double t = p.currentTime;
  const double px = p.curves[CMvPanAndScan::kPanX].Evaluate(t), py = p.curves[CMvPanAndScan::kPanY].Evaluate(t);
  p.SetValueAtCurrentTime(CMvPanAndScan::kPanX, px + delta[0]);
  p.SetValueAtCurrentTime(CMvPanAndScan::kPanY, py - delta[1]);
}

void CMvPanAndScan::CWidget::Scale(const double factors[2], bool, bool) {
  CMvPanAndScan& p = *panAndScan;
  double fx = factors[0], fy = factors[1];
  switch (p.scaleConstraint) {
    case 1:
      // Proportional scaling uses the factor of larger magnitude for both axes: 0.5 and 0.8 give
      // 0.8 twice.
      fx = fy = std::fabs(fy) > std::fabs(fx) ? fy : fx;
      break;
    case 2:
      fy = 1.0;
      // Nothing is left to change on the permitted axis, so no keys are written.
      if (fx == 1.0) return;
      break;
    case 3:
      fx = 1.0;
      if (fy == 1.0) return;
      break;
    case 4:
      return;
    default:
      break;
  }
  const double c = cosAngle, s = sinAngle;
  double d[2];
  PanOffset(d);
  // Scales about the widget's centre: the offset is turned into the widget's axes, scaled there
  // and turned back. At 90 degrees an offset of (10, 0) becomes (10 * fy, 0), because the widget's
  // y axis then lies along x.
  const double u = (d[0] * c + d[1] * s) * fx, v = (d[1] * c - d[0] * s) * fy;
  const double back[2] = {u * c - v * s, v * c + u * s};
  const double t = p.currentTime;
  const double sx = p.curves[CMvPanAndScan::kScaleX].Evaluate(t), sy = p.curves[CMvPanAndScan::kScaleY].Evaluate(t);
  SetPanFromOffset(back);
  p.SetValueAtCurrentTime(CMvPanAndScan::kScaleX, sx * fx);
  p.SetValueAtCurrentTime(CMvPanAndScan::kScaleY, sy * fy);
}

// The angle is in radians, the curve in degrees. The pan offset turns about the widget's centre
// along with the picture: an offset of (10, 0) turned by a quarter becomes (0, 10) and the curve
// grows by 90. When rotation is locked, the caller's angle is set to 0.
void CMvPanAndScan::CWidget::Rotate(double* angle, bool, bool) {
  CMvPanAndScan& p = *panAndScan;
  if (p.rotationConstraint == 1) {
    *angle = 0.0;
    return;
  }
  const double c = std::cos(*angle), s = std::sin(*angle);
  double d[2];
  PanOffset(d);
  const double turned[2] = {d[0] * c - d[1] * s, d[1] * c + d[0] * s};
  const double r = p.curves[CMvPanAndScan::kRotation].Evaluate(p.currentTime);
  SetPanFromOffset(turned);
  p.SetValueAtCurrentTime(CMvPanAndScan::kRotation, r + *angle * 180.0 / kPi);
}

// Returns true for a handle it knows, even when a constraint keeps the values as they are, and
// false for others.
bool CMvPanAndScan::CWidget::Reset(u32 handle, bool x, bool y, bool, bool) {
  CMvPanAndScan& p = *panAndScan;
  switch (handle) {
    case kCmdResetPosition:
      if (p.panConstraint == 3) return true;
      if (x && p.panConstraint != 2) {
        p.SetValueAtCurrentTime(CMvPanAndScan::kPanX, 0.0);
        // The centre has to follow the pan; otherwise PanOffset would no longer be zero and the
        // next scale or rotation would shift the picture.
        centre[0] = p.origin[0];
      }
      if (y && p.panConstraint != 1) {
        p.SetValueAtCurrentTime(CMvPanAndScan::kPanY, 0.0);
        centre[1] = p.origin[1];
      }
      return true;
    case kCmdResetScale: {
      // Follows the scale constraint: proportional resets both, x only and
      // y only their own axis, locked nothing.
      bool rx = x, ry = y;
      switch (p.scaleConstraint) {
        case 1:
          rx = ry = true;
          break;
        case 2:
          ry = false;
          break;
        case 3:
          rx = false;
          break;
        case 4:
          rx = ry = false;
          break;
        default:
          break;
      }
      if (rx) p.SetValueAtCurrentTime(CMvPanAndScan::kScaleX, 1.0);
      if (ry) p.SetValueAtCurrentTime(CMvPanAndScan::kScaleY, 1.0);
      return true;
    }
    case kCmdResetRotation:
      if (p.rotationConstraint == 0) {
        p.SetValueAtCurrentTime(CMvPanAndScan::kRotation, 0.0);
        // The widget's angle and its stored cosine and sine change together, since Scale reads the
        // latter two.
        angle = 0.0;
        cosAngle = 1.0;
        sinAngle = 0.0;
      }
      return true;
    default:
      return false;
  }
}
