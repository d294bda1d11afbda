/*
 * Keeps a window for two eyes as one animation curve per corner, in percent of the frame width,
 * and turns the values at the current time into edge positions and slants. The first curve stands
 * for the whole set: key counts, lookups and navigation read it, and key edits then reach the
 * other curves by key time. This relies on the curves holding keys at the same times, which
 * reading from XML establishes at its end. SetTime comes before reading edges or editing at the
 * current time, since both work on currentTime, and keyAtCurrentTime caches whether a key sits
 * there.
 */
#include "tinctor/reframing/MvFloatingWindow.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "curve_align.h"
#include "tinctor/storage/MvXMLFile.h"

using MvReframingDetail::KeyAt;

namespace {
constexpr double kTolerance = 1e-9;

// A single key of value 0 at time 0: a new window takes nothing off the frame.
void DefaultCurve(CMvAnimation& c) {
  c = CMvAnimation(CMvAnimation::kFiniteDiff, CMvAnimation::kHold);
  c.SetKey(0.0, 0.0, false);
}

}  // namespace

CMvFloatingWindow::CMvFloatingWindow() {
  AddTypeId(ClassTypeId());
  name = "*fwindow";
  name += CMvString::FromUInt(GetUniqueId());
  for (CMvAnimation& c : corners) DefaultCurve(c);
}

CMvFloatingWindow::CMvFloatingWindow(const CMvFloatingWindow& other)
    : CMvUniqueObject(), CMvKeyframeEditorInterface(), CMvUndoData() {
  AddTypeId(ClassTypeId());
  // The name comes from this object's own id and is not copied.
  name = "*fwindow";
  name += CMvString::FromUInt(GetUniqueId());
  Assign(other);
}

// Leaves the name alone, so restoring undo data changes the curves, time and owner but not what
// the object is called.
void CMvFloatingWindow::Assign(const CMvFloatingWindow& o) {
  currentTime = o.currentTime;
  keyAtCurrentTime = o.keyAtCurrentTime;
  m_owner = o.m_owner;
  for (u32 i = 0; i < kCornerCount; ++i) corners[i] = o.corners[i];
}

CMvUndoData* CMvFloatingWindow::GetUndoData() { return new (std::nothrow) CMvFloatingWindow(*this); }

void CMvFloatingWindow::RestoreUndoData(CMvUndoData* record) {
  if (!record || !record->IsKindOf(ClassTypeId())) return;
  Assign(*static_cast<CMvFloatingWindow*>(record));
}

// Key storage is counted by the keys held (64 bytes each).
u32 CMvFloatingWindow::GetMemorySize() {
  u64 keys = 0;
  for (const CMvAnimation& c : corners) keys += c.GetKeyCount();
  const u64 bytes = 776 + 64 * keys;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(bytes);
}

void CMvFloatingWindow::GetEdges(const i32 frameSize[2], double edges[4], double slant[2], bool rightEye) const {
  const CMvAnimation* c = corners + (rightEye ? u32(kRightEye) : 0u);
  const double tl = c[kTopLeft].Evaluate(currentTime), bl = c[kBottomLeft].Evaluate(currentTime);
  const double tr = c[kTopRight].Evaluate(currentTime), br = c[kBottomRight].Evaluate(currentTime);
  const double s = frameSize[0] * 0.01;
  // Values are insets from the nearer side, hence 100 minus the value on the right. With a width
  // of 1920 and 10 percent on both sides, the left edge is 10 * 19.2 - 0.5 = 191.5 and the right
  // one 90 * 19.2 - 0.5 = 1727.5.
  edges[0] = tl * s - 0.5;
  edges[1] = bl * s - 0.5;
  edges[2] = (100.0 - tr) * s - 0.5;
  edges[3] = (100.0 - br) * s - 0.5;
  for (int e = 0; e < 2; ++e) {
    // The slant is the edge's length divided by its height: 1 for a vertical edge, about 1.414
    // when top and bottom differ by the frame height. A frame height of 0 gives a sine of 0, and
    // the slant is then set to 0 instead of dividing.
    const double sine = std::sin(std::atan2(double(frameSize[1]), edges[2 * e] - edges[2 * e + 1]));
    slant[e] = sine > 1e-6 ? 1.0 / sine : 0.0;
  }
}

bool CMvFloatingWindow::HasEffect() const {
  // Several keys count as an effect whatever their values; otherwise the first key of each curve
  // decides, and one value above the tolerance is enough.
  if (corners[0].GetKeyCount() > 1) return true;
  for (const CMvAnimation& c : corners)
    if (c.GetKeyCount() && c.GetKeys()[0].value > kTolerance) return true;
  return false;
}

void CMvFloatingWindow::SetTime(double time) {
  if (std::fabs(time - currentTime) < kTolerance) return;
  currentTime = time;
  keyAtCurrentTime = KeyAt(corners[0], time) != CMvAnimation::kNoKey;
}

void CMvFloatingWindow::SetCornerValueAtCurrentTime(u32 corner, double value) {
  if (corner >= kCornerCount) return;
  CMvAnimation& c = corners[corner];
  const u32 k = KeyAt(c, currentTime);
  if (k != CMvAnimation::kNoKey)
    c.SetKeyValue(k, value);
  else
    c.SetKey(value, currentTime, false);
}

void CMvFloatingWindow::OffsetTimes(double offset) {
  for (CMvAnimation& c : corners) c.OffsetTime(offset);
}

void CMvFloatingWindow::ToggleKeyframe() {
  if (keyAtCurrentTime) {
    const u32 k = corners[0].FindKey(currentTime, 0);
    if (k != CMvAnimation::kNoKey && k < corners[0].GetKeyCount()) {
      const double t = corners[0].GetKeys()[k].time;
      // The new state is taken from the first curve and set on the others, so curves that
      // disagreed before agree afterwards.
      const bool flip = !corners[0].GetKeys()[k].interpolateInto;
      // The key of that moment on every curve, found by its time.
      for (CMvAnimation& c : corners) {
        const u32 ck = KeyAt(c, t);
        if (ck != CMvAnimation::kNoKey) c.SetKeyInterpolateInto(ck, flip);
      }
    }
  } else {
    double values[kCornerCount];
    // The new keys take the values the curves already have at this moment, so the window there
    // does not jump.
    for (u32 i = 0; i < kCornerCount; ++i) values[i] = corners[i].Evaluate(currentTime);
    for (u32 i = 0; i < kCornerCount; ++i) corners[i].SetKey(values[i], currentTime, false);
    keyAtCurrentTime = 1;
  }
  NotifyOwner();
}

void CMvFloatingWindow::RemoveAnimation() {
  // Read before the loop, which empties the first curve. With keys at 0 and 50 and the current
  // time at 25, the values at 25 end up in one key at 0, and keyAtCurrentTime becomes false.
  const double t = GetFirstKeyframeTime(nullptr);
  for (CMvAnimation& c : corners) {
    const double v = c.Evaluate(currentTime);
    c.RemoveAllKeys();
    c.SetKey(v, t, false);
  }
  keyAtCurrentTime = std::fabs(t - currentTime) < kTolerance;
  NotifyOwner();
}

void CMvFloatingWindow::DeleteCurrentKeyframe() {
  // The last key stays, so deleting cannot leave the first curve empty.
  if (corners[0].GetKeyCount() < 2) return;
  DeleteKeyframe(currentTime);
  keyAtCurrentTime = 0;
  NotifyOwner();
}

bool CMvFloatingWindow::GetHoldStart(double* time) const {
  const CMvAnimation& c = corners[0];
  const u32 k = c.FindKey(currentTime, -1);
  if (k == CMvAnimation::kNoKey || k >= c.GetKeyCount()) return false;
  // A following key that is interpolated into means the value is already moving, so there is no
  // hold. With keys at 10 and 20 and the time at 15, the answer is 10 if the key at 20 is held
  // into, and false if not.
  if (k + 1 < c.GetKeyCount() && c.GetKeys()[k + 1].interpolateInto) return false;
  if (time) *time = c.GetKeys()[k].time;
  return true;
}

bool CMvFloatingWindow::HasKeyframes() { return corners[0].GetKeyCount() > 1; }

double CMvFloatingWindow::GetFirstKeyframeTime(u32*) {
  return corners[0].GetKeyCount() ? corners[0].GetKeys()[0].time : DBL_MAX;
}

double CMvFloatingWindow::GetNextKeyframeTime(double time, u32* kind) {
  // The tolerance steps past a key at time itself, so feeding the result back in walks forward. A
  // result below time marks the end, and kind is then left unwritten.
  const u32 k = corners[0].FindKey(time + kTolerance, 1);
  if (k == CMvAnimation::kNoKey || k >= corners[0].GetKeyCount()) return time - 1.0;
  if (kind) *kind = corners[0].GetKeys()[k].interpolateInto ? 0 : 1;
  return corners[0].GetKeys()[k].time;
}

void CMvFloatingWindow::DeleteKeyframe(double time) {
  if (corners[0].GetKeyCount() < 2) return;
  const u32 k = KeyAt(corners[0], time);
  if (k == CMvAnimation::kNoKey) return;
  // By time on each curve: the curves hold keys at the same times.
  for (CMvAnimation& c : corners) {
    const u32 ck = KeyAt(c, time);
    if (ck != CMvAnimation::kNoKey) c.RemoveKey(ck);
  }
}

void CMvFloatingWindow::MoveKeyframe(double time, double newTime) {
  if (KeyAt(corners[0], time) == CMvAnimation::kNoKey) return;
  for (CMvAnimation& c : corners) {
    // Looked up per curve, because a key's index on one curve need not be its index on another.
    const u32 ck = KeyAt(c, time);
    if (ck != CMvAnimation::kNoKey) c.MoveKey(ck, newTime);
  }
}

void CMvFloatingWindow::AlignKeyTimes() {
  CMvAnimation* curves[kCornerCount];
  for (u32 i = 0; i < kCornerCount; ++i) curves[i] = &corners[i];
  MvReframingDetail::AlignKeyTimes(curves, kCornerCount);
}

void CMvFloatingWindow::WriteXML(CMvString& out, u32 indent) const {
  static const char* const kNames[4] = {"topleft", "bottomleft", "topright", "bottomright"};
  static const char* const kEyes[2] = {"lefteye", "righteye"};
  for (u32 eye = 0; eye < 2; ++eye) {
    out += CMvString::Spaces(indent);
    out += "<";
    out += kEyes[eye];
    out += ">\n";
    for (u32 k = 0; k < 4; ++k)
      out += CMvString::XmlElement(CMvString(kNames[k]), indent + 2, corners[eye * 4 + k].ToString());
    out += CMvString::Spaces(indent);
    out += "</";
    out += kEyes[eye];
    out += ">\n";
  }
}

// Reads the children of the current element. A curve that does not parse makes the result null,
// but reading still goes on to the closing tag; an exception releases the new window and is passed
// on.
CMvFloatingWindow* CMvFloatingWindow::CreateFromXML(CMvXMLFile& xml, bool bottomFromTop) {
  CMvFloatingWindow* w = new CMvFloatingWindow();
  bool ok = true;
  try {
    for (;;) {
      bool isEnd = false;
      xml.ReadNextTag(&isEnd);
      if (isEnd || xml.IsAtEnd()) break;
      const CMvString eyeTag = xml.GetTag();
      const bool left = eyeTag.IsEqualNoCase("lefteye"), right = eyeTag.IsEqualNoCase("righteye");
      if (!left && !right) {
        xml.SkipElement();
        continue;
      }
      CMvAnimation* eye = w->corners + (right ? u32(kRightEye) : 0u);
      for (;;) {
        bool eyeEnd = false;
        xml.ReadNextTag(&eyeEnd);
        if (eyeEnd || xml.IsAtEnd()) break;
        const CMvString tag = xml.GetTag();
        i32 slot = -1;
        // The second name of each pair goes by slot, not by meaning: "top" fills the bottom left
        // corner and "bottom" the bottom right one.
        if (tag.IsEqualNoCase("topleft") || tag.IsEqualNoCase("left")) slot = kTopLeft;
        else if (tag.IsEqualNoCase("bottomleft") || tag.IsEqualNoCase("top")) slot = kBottomLeft;
        else if (tag.IsEqualNoCase("topright") || tag.IsEqualNoCase("right")) slot = kTopRight;
        else if (tag.IsEqualNoCase("bottomright") || tag.IsEqualNoCase("bottom")) slot = kBottomRight;
        if (slot >= 0 && !eye[slot].FromString(xml.GetValue())) ok = false;
        xml.SkipElement();
      }
    }
  } catch (...) {
    w->ReleaseReference();
    throw;
  }
  if (!ok) {
    w->ReleaseReference();
    return nullptr;
  }
  // Replaces whatever was read for the bottom corners, which makes both edges vertical. It has to
  // come before the alignment, which works on the final curves.
  if (bottomFromTop)
    for (u32 eye = 0; eye < kCornerCount; eye += 4) {
      w->corners[eye + kBottomLeft] = w->corners[eye + kTopLeft];
      w->corners[eye + kBottomRight] = w->corners[eye + kTopRight];
    }
  w->AlignKeyTimes();
  // Looked up after the alignment, which may change the keys of the first curve.
  w->keyAtCurrentTime = KeyAt(w->corners[0], w->currentTime) != CMvAnimation::kNoKey;
  return w;
}
