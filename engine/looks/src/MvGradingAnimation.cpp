/*
 * Keeps a list of grading keyframes sorted by time and works out which two apply at the current
 * time and how far to blend them. The list lives in a reference-counted record that the handle can
 * share with undo holders. An edit through the handle first calls Detach, which copies a shared
 * record, then changes the list and ends with OnEditEnd, which refreshes the derived state and
 * informs the owner and listeners. The XML part writes the keyframes out and merges those it reads
 * into the record.
 */
#include "tinctor/looks/MvGradingAnimation.h"

#include <cmath>
#include <memory>

#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvLocalizer.h"
#include "tinctor/storage/MvXMLFile.h"

namespace Tinctor {

namespace {

using Grading = CMvGradingParamStorage;
// Times closer than this count as the same moment.
constexpr double kEps = 1e-9;

// A keyframe is given up through Release, so a plain unique_ptr with delete would not do.
struct SGradingRelease {
  void operator()(Grading* g) const { g->Release(); }
};
using GradingPtr = std::unique_ptr<Grading, SGradingRelease>;

CMvString Number(double v) { return CMvString::FromDouble(v, 15, false, true); }

}  // namespace

// ---- record ----

using CData = CMvGradingAnimation::CData;

// Takes over the keyframe passed in, or starts with a default one. The record is meant to hold at
// least one, and the deleting methods put a default back when the list runs empty.
CData::CData(Grading* first) {
  AddTypeId(ClassTypeId());
  keyframes.Add(first ? first : new Grading);
  SetTime(0.0);
}

// Copies each keyframe, so the new record shares no keyframe object with the source. The owner is
// not carried over here; Detach sets it.
CData::CData(const CData& source) : CMvUndoData(), name(source.name) {
  AddTypeId(ClassTypeId());
  for (u32 i = 0; i < source.keyframes.GetCount(); ++i) keyframes.Add(new Grading(*source.keyframes.GetAt(i)));
  // Off by one on purpose: SetTime returns early for an unchanged time, and would then not point
  // current and next at this record's own keyframes.
  currentTime = source.currentTime - 1.0;
  SetTime(source.currentTime);
}

CData::~CData() {
  for (u32 i = 0; i < keyframes.GetCount(); ++i) keyframes.GetAt(i)->Release();
}

u32 CData::GetMemorySize() {
  u32 sum = 168 + 8 * keyframes.GetCapacity();
  for (u32 i = 0; i < keyframes.GetCount(); ++i) sum += keyframes.GetAt(i)->GetMemorySize();
  const u32 refs = GetReferenceCount();
  // Each holder of a shared record reports its part: 1000 bytes with 4 references count as 250
  // each.
  return refs ? sum / refs : sum;
}

// Sets currentIndex, current, next and blend for a time. A null next means that current holds
// unblended, as it does before the first keyframe and after the last. The early return means a
// change to the list needs Refresh instead.
void CData::SetTime(double t) {
  if (std::fabs(currentTime - t) <= kEps) return;
  currentTime = t;
  const u32 n = keyframes.GetCount();
  next = nullptr;
  blend = 0.0;
  if (n == 0) {
    currentIndex = 0;
    current = nullptr;
    return;
  }
  const u32 i = FindKeyframe(t, 4);
  if (i == 0xFFFFFFFFu) {
    currentIndex = 0;
    current = keyframes.GetAt(0);
    return;
  }
  currentIndex = i;
  current = keyframes.GetAt(i);
  if (i + 1 >= n) return;
  Grading* following = keyframes.GetAt(i + 1);
  // FindKeyframe compares exactly, so a keyframe a hair later than current can still follow it.
  // Stepping onto it keeps the divisor below from being almost zero.
  while (std::fabs(following->GetTime() - current->GetTime()) <= kEps) {
    ++currentIndex;
    current = following;
    if (currentIndex + 1 >= n) return;
    following = keyframes.GetAt(currentIndex + 1);
  }
  const double f = (t - current->GetTime()) / (following->GetTime() - current->GetTime());
  // The tween flag belongs to the keyframe at the end of a span. If that one has it off, the
  // earlier keyframe holds until its time comes.
  if (f < kEps || following->GetTween() == 0) return;
  next = following;
  // Both slopes come from the later keyframe. With keyframes at 0 and 10 and zero slopes, time 2.5
  // gives f = 0.25 and a blend of 0.15625.
  blend = CMvGradingAnimation::Ease(f, following->GetEaseOut(), following->GetEaseIn());
}

// Needed after the list changes, since current and next may point at keyframes already released.
// Moving currentTime away by 1 gets past the early return in SetTime.
void CData::Refresh() {
  const double t = currentTime;
  currentTime = t - 1.0;
  SetTime(t);
}

u32 CData::FindNearestKeyframe(double t) const {
  const u32 n = keyframes.GetCount();
  if (n == 0) return 0xFFFFFFFFu;
  u32 i = FindKeyframe(t, 4);
  if (i == 0xFFFFFFFFu) i = 0;
  // On a tie the earlier keyframe wins: with times 0 and 10, a t of 5 gives index 0 and a t of 6
  // gives index 1.
  if (i + 1 < n &&
      std::fabs(keyframes.GetAt(i + 1)->GetTime() - t) < std::fabs(keyframes.GetAt(i)->GetTime() - t))
    ++i;
  return i;
}

// Binary search over sorted times with exact comparison; 0xFFFFFFFF means no match. For times 0,
// 5, 5, 10 and key 5, mode 0 (equal) gives 1, mode 1 (after) 3, mode 2 (at or after) 1, mode 3
// (before) 0 and mode 4 (at or before) 2.
u32 CData::FindKeyframe(double key, u32 mode) const {
  const u32 n = keyframes.GetCount();
  // lo := first index whose time is not below key (mode 2), or above it (mode 1, 4).
  auto lowerBound = [&](bool strict) {
    u32 lo = 0, hi = n;
    while (lo < hi) {
      const u32 mid = lo + (hi - lo) / 2;
      const double tm = keyframes.GetAt(mid)->GetTime();
      if (strict ? tm <= key : tm < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  switch (mode) {
    case 0: {
      const u32 i = lowerBound(false);
      return i < n && keyframes.GetAt(i)->GetTime() == key ? i : 0xFFFFFFFFu;
    }
    case 1: {
      const u32 i = lowerBound(true);
      return i < n ? i : 0xFFFFFFFFu;
    }
    case 2: {
      const u32 i = lowerBound(false);
      return i < n ? i : 0xFFFFFFFFu;
    }
    case 3: {
      const u32 i = lowerBound(false);
      return i > 0 ? i - 1 : 0xFFFFFFFFu;
    }
    case 4: {
      const u32 i = lowerBound(true);
      return i > 0 ? i - 1 : 0xFFFFFFFFu;
    }
    default:
      return 0xFFFFFFFFu;
  }
}

// Puts the keyframe behind those of equal time if afterEqual is set, else in front of them. On -1
// it still belongs to the caller. Neither current nor next is updated, so a Refresh has to follow.
i32 CData::InsertSorted(Grading* grading, bool afterEqual) {
  u32 i = FindKeyframe(grading->GetTime(), afterEqual ? 1 : 2);
  if (i == 0xFFFFFFFFu) i = keyframes.GetCount();
  if (!keyframes.InsertAt(i, grading)) return -1;
  return i32(i);
}

void CData::DeleteKeyframe(double t) {
  const u32 i = FindNearestKeyframe(t);
  if (i != 0xFFFFFFFFu && std::fabs(keyframes.GetAt(i)->GetTime() - t) <= kEps) {
    keyframes.RemoveAt(i)->Release();
    // Deleting the last keyframe leaves a default one in its place.
    if (keyframes.IsEmpty()) keyframes.Add(new Grading);
  }
  Refresh();
}

void CData::MoveKeyframe(double from, double to) {
  const u32 i = FindNearestKeyframe(from);
  if (i != 0xFFFFFFFFu && std::fabs(keyframes.GetAt(i)->GetTime() - from) <= kEps) {
    // Taken out before its time changes, because the search in InsertSorted relies on a sorted
    // list.
    Grading* g = keyframes.RemoveAt(i);
    g->SetTime(to);
    if (InsertSorted(g, true) < 0) keyframes.Add(g);
  }
  Refresh();
}

// Takes over the new keyframe in every case, releasing it if the index has no entry.
void CData::ReplaceKeyframe(u32 index, Grading* grading) {
  Grading* old = keyframes.GetAt(index);
  if (!old) {
    if (grading) grading->Release();
    return;
  }
  if (!grading) grading = new Grading;
  // The replacement takes the old time, so the list stays sorted.
  grading->SetTime(old->GetTime());
  keyframes.SetAt(index, grading);
  // The cached pointers are moved over before the old keyframe is released. The blend is not
  // worked out again until the next Refresh.
  if (index == currentIndex)
    current = grading;
  else if (next && index == currentIndex + 1)
    next = grading;
  old->Release();
}

double CData::GetFirstKeyframeTime() const {
  const Grading* g = keyframes.GetAt(0);
  return g ? g->GetTime() : 0.0;
}

double CData::GetNextKeyframeTime(double t, u32* kind) const {
  // The added margin leaves out a keyframe at t itself. If none follows, the result is t - 1,
  // which callers can tell by its being earlier than t, and kind is not written.
  const u32 i = FindKeyframe(t + kEps, 2);
  if (i == 0xFFFFFFFFu) return t - 1.0;
  const Grading* g = keyframes.GetAt(i);
  // 1 stands for a keyframe that is jumped to, 0 for one that is blended into.
  if (kind) *kind = g->GetTween() == 0 ? 1u : 0u;
  return g->GetTime();
}

// A single keyframe counts as static only at time 0 and without animated masks; one at time 3 does
// not.
bool CData::IsStatic() const {
  if (keyframes.IsEmpty()) return true;
  if (keyframes.GetCount() != 1) return false;
  Grading* g = keyframes.GetAt(0);
  return std::fabs(g->GetTime()) <= kEps && !g->HasAnimatedMasks();
}

void CData::Shift(double dt, bool notify) {
  for (u32 i = 0; i < keyframes.GetCount(); ++i) {
    Grading* g = keyframes.GetAt(i);
    g->SetTime(g->GetTime() + dt);
    g->ShiftMaskKeyframes(dt, notify);
  }
}

// The list is not sorted again afterwards, so the mapping has to keep the order of the times.
void CData::Retime(const CMvTimeMapper& mapper, bool forward, bool notify) {
  for (u32 i = 0; i < keyframes.GetCount(); ++i) {
    Grading* g = keyframes.GetAt(i);
    g->SetTime(forward ? mapper.MapForward(g->GetTime()) : mapper.MapBackward(g->GetTime()));
    g->RetimeMaskKeyframes(mapper, forward, notify);
  }
}

// ---- handle ----

CMvGradingAnimation::CMvGradingAnimation() : m_data(new CData) { AddTypeId(ClassTypeId()); }

// Drops only the handle's reference; undo holders may keep the record alive.
CMvGradingAnimation::~CMvGradingAnimation() { m_data->ReleaseReference(); }

// Cubic from 0 to 1 with slope a at the start and b at the end. Slopes of 1 and 1 give back f
// unchanged; 0 and 0 give the usual smooth step.
double CMvGradingAnimation::Ease(double f, double a, double b) {
  const double f2 = f * f, f3 = f2 * f;
  return 3 * f2 - 2 * f3 + (f3 - 2 * f2 + f) * a + (f3 - f2) * b;
}

CMvUndoData* CMvGradingAnimation::GetUndoData() {
  // The caller gets a reference of its own to release. While it is held, the next edit works on a
  // copy and this record keeps the old state.
  m_data->AddReference();
  return m_data;
}

void CMvGradingAnimation::RestoreUndoData(CMvUndoData* record) {
  if (!record || !record->IsKindOf(CData::ClassTypeId())) return;
  CData* d = static_cast<CData*>(record);
  // Referenced before the old record is released, so restoring the record already in use does not
  // destroy it.
  d->AddReference();
  m_data->ReleaseReference();
  m_data = d;
}

// Run before an edit, so that undo holders keep what they saw. Pointers to keyframes taken earlier
// may belong to the old record afterwards and must be fetched again.
void CMvGradingAnimation::Detach() {
  if (m_data->GetReferenceCount() <= 1) return;
  CData* copy = new CData(*m_data);
  copy->owner = GetOwner();
  m_data->ReleaseReference();
  m_data = copy;
}

bool CMvGradingAnimation::HasKeyframes() { return m_data->GetKeyframeCount() > 1; }

double CMvGradingAnimation::GetFirstKeyframeTime(u32* kind) {
  const Grading* g = m_data->GetKeyframe(0);
  if (kind && g) *kind = g->GetTween() == 0 ? 1u : 0u;
  return m_data->GetFirstKeyframeTime();
}

double CMvGradingAnimation::GetNextKeyframeTime(double t, u32* kind) { return m_data->GetNextKeyframeTime(t, kind); }

void CMvGradingAnimation::DeleteKeyframe(double t) {
  Detach();
  m_data->DeleteKeyframe(t);
  OnEditEnd();
}

void CMvGradingAnimation::MoveKeyframe(double from, double to) {
  Detach();
  m_data->MoveKeyframe(from, to);
  OnEditEnd();
}

void CMvGradingAnimation::OnEditEnd() {
  // Comes before the calls below, so that the owner and the listeners do not meet stale keyframe
  // pointers.
  m_data->Refresh();
  if (m_data->owner) m_data->owner->OnKeyframesChanged();
  GradingAnimationNotifications.Notify(static_cast<CMvRunTimeTypeInfo*>(this));
}

void CMvGradingAnimation::SetTime(double t) {
  if (std::fabs(m_data->GetCurrentTime() - t) <= kEps) return;
  // The current time is part of the record, so even moving it separates a shared one.
  Detach();
  m_data->SetTime(t);
}

bool CMvGradingAnimation::IsOnKeyframe() const {
  const Grading* c = m_data->GetCurrentKeyframe();
  return c && std::fabs(c->GetTime() - m_data->GetCurrentTime()) <= kEps;
}

void CMvGradingAnimation::ClearKeyframes() {
  Detach();
  for (u32 i = 0; i < m_data->keyframes.GetCount(); ++i) m_data->keyframes.GetAt(i)->Release();
  m_data->keyframes.Clear();
  m_data->keyframes.Add(new Grading);
  // These pointed at keyframes just released; the refresh in OnEditEnd picks new ones.
  m_data->current = m_data->next = nullptr;
  OnEditEnd();
}

bool CMvGradingAnimation::DeleteCurrentKeyframe() {
  if (!IsOnKeyframe()) return false;
  Detach();
  // The index still fits after Detach, because the copy works out its position again for the same
  // time.
  Grading* g = m_data->keyframes.RemoveAt(m_data->GetCurrentIndex());
  if (g) g->Release();
  if (m_data->keyframes.IsEmpty()) m_data->keyframes.Add(new Grading);
  m_data->current = m_data->next = nullptr;
  OnEditEnd();
  return true;
}

// On a keyframe it flips the tween flag; elsewhere it inserts a copy of the keyframe in force at
// the current time, with tweening on.
void CMvGradingAnimation::AddKeyframeOrToggleTween() {
  Detach();
  if (IsOnKeyframe()) {
    Grading* c = m_data->current;
    c->SetTween(c->GetTween() ? 0 : 1);
  } else if (m_data->current) {
    Grading* copy = new Grading(*m_data->current);
    copy->SetTime(m_data->GetCurrentTime());
    copy->SetTween(1);
    if (m_data->InsertSorted(copy, true) < 0) copy->Release();
  }
  OnEditEnd();
}

void CMvGradingAnimation::ShiftKeyframes(double dt, bool onlyIfAnimated, bool notify) {
  if (onlyIfAnimated && m_data->IsStatic()) return;
  // Without notify the shift is made in the record as it stands, shared or not, and nothing is
  // refreshed or announced.
  if (notify) Detach();
  m_data->Shift(dt, notify);
  if (notify) OnEditEnd();
}

void CMvGradingAnimation::RetimeKeyframes(const CMvTimeMapper* mapper, bool forward, bool onlyIfAnimated,
                                          bool notify) {
  if (!mapper || (onlyIfAnimated && m_data->IsStatic())) return;
  if (notify) Detach();
  m_data->Retime(*mapper, forward, notify);
  if (notify) OnEditEnd();
}

bool CMvGradingAnimation::HasAlphaShader() const {
  for (u32 i = 0; i < m_data->GetKeyframeCount(); ++i)
    if (m_data->GetKeyframe(i)->HasAlphaShader()) return true;
  return false;
}

// Finds the first keyframe that contains the layer; index is written only on success.
bool CMvGradingAnimation::FindKeyframeOfLayer(const CMvShaderParamStorage* layer, u32* index) const {
  for (u32 i = 0; i < m_data->GetKeyframeCount(); ++i)
    if (m_data->GetKeyframe(i)->ContainsShader(layer)) {
      if (index) *index = i;
      return true;
    }
  return false;
}

bool CMvGradingAnimation::FindKeyframeOfMask(const CMvShadingMask* mask, u32* index) const {
  for (u32 i = 0; i < m_data->GetKeyframeCount(); ++i)
    if (m_data->GetKeyframe(i)->ContainsShadingMask(mask)) {
      if (index) *index = i;
      return true;
    }
  return false;
}

void CMvGradingAnimation::SetName(const CMvString& name) {
  Detach();
  m_data->name = name;
}

// ---- XML ----

void CMvGradingAnimation::WriteAnimationXML(CMvString& out, u32 indent) const {
  const CData* d = m_data;
  // Mapped times come from a private copy: the record, its undo sharers and
  // the masks' keys stay as they are, whether or not the mapping round-trips.
  std::unique_ptr<CData, void (*)(CData*)> mapped(nullptr, [](CData* c) { c->ReleaseReference(); });
  if (m_mapper && !d->IsStatic()) {
    mapped.reset(new CData(*d));
    for (u32 i = 0; i < mapped->GetKeyframeCount(); ++i) {
      Grading* g = mapped->GetKeyframe(i);
      // The copied keyframes can still share mask data with the originals, so each mask gets its
      // own before Retime moves its keys.
      for (u32 l = 0; l < g->GetLayerCount(); ++l)
        if (CMvShadingMask* m = g->GetShader(l)->Data()->shadingMask) m->MakeDataUnique();
    }
    mapped->Retime(*m_mapper, true, false);
    d = mapped.get();
  }
  out += CMvString::XmlElement("name", indent, d->name.XmlEscaped());
  const u32 in = indent + 2;
  for (u32 i = 0; i < d->GetKeyframeCount(); ++i) {
    Grading* g = d->GetKeyframe(i);
    out += CMvString::Spaces(indent);
    out += "<keyframe>\n";
    out += CMvString::XmlElement("time", in, Number(g->GetTime()));
    out += CMvString::XmlElement("tween", in, CMvString(g->GetTween() ? "1" : "0"));
    out += CMvString::XmlElement("easein", in, Number(g->GetEaseIn()));
    out += CMvString::XmlElement("easeout", in, Number(g->GetEaseOut()));
    out += CMvString::XmlElement("selectedlayer", in, CMvString::FromUInt(g->GetSelectedLayer()));
    for (u32 l = 0; l < g->GetLayerCount(); ++l) Grading::WriteShaderXML(*g->GetShader(l), out, in, true);
    out += CMvString::Spaces(indent);
    out += "</keyframe>\n";
  }
}

// Reads one keyframe element into a new keyframe and puts it in the list. Missing or unreadable
// simple values keep their defaults, while an empty element, a bad shader or the older "base" form
// fails.
bool CMvGradingAnimation::ReadKeyframe(CMvXMLFile& file, CMvError** error) {
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) {
    if (error) {
      const CMvString text = CMvLocalizer::GetInstance().Localize(
          "$$$/Errors/EmptyKeyframeTagInGradingDefinition=Empty <keyframe> tag in grading definition");
      CMvError::Report(error, new CMvError(text, file.GetFileName(), file.GetLine(), file.GetColumn(),
                                           CMvError::kError, CMvString()));
    }
    return false;
  }
  // Released if the tag reader throws part way.
  GradingPtr g(new Grading);
  g->SetTween(1);
  u32 selected = 0;
  for (;;) {
    const CMvString& tag = file.GetTag();
    // Takes the value before SkipElement moves the reader on. The element is consumed even if its
    // value then fails to parse.
    auto leaf = [&] {
      CMvString v = file.GetValue();
      file.SkipElement();
      return v;
    };
    if (tag.IsEqualNoCase("time")) {
      double v;
      if (leaf().ParseDouble(v)) g->SetTime(v);
    } else if (tag.IsEqualNoCase("tween")) {
      bool b;
      if (leaf().ParseBool(b)) g->SetTween(b ? 1 : 0);
    } else if (tag.IsEqualNoCase("easein")) {
      double v;
      if (leaf().ParseDouble(v, 0.0, 3.0)) g->SetEaseIn(v);
    } else if (tag.IsEqualNoCase("easeout")) {
      double v;
      if (leaf().ParseDouble(v, 0.0, 3.0)) g->SetEaseOut(v);
    } else if (tag.IsEqualNoCase("selectedlayer")) {
      u32 v;
      if (leaf().ParseUInt(v)) selected = v;
    } else if (tag.IsEqualNoCase("shader")) {
      std::unique_ptr<CMvShaderParamStorage> l(Grading::ReadShader(file, nullptr));
      if (!l) return false;
      // Unnamed layers, the colour space entry and those AddShader refuses are freed by l; an
      // added layer belongs to the keyframe.
      if (!l->GetName().IsEmpty() && !l->GetName().IsEqualNoCase("MORVEK.ColorSpace") && g->AddShader(l.get()) >= 0)
        l.release();
    } else if (tag.IsEqualNoCase("base")) {
      return Grading::ReportOlderFormat(g.get(), file, error);
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  Grading* keyframe = g.get();
  // A keyframe already at this time is replaced, so of two in the file with the same time the
  // later one wins.
  const u32 i = m_data->FindNearestKeyframe(keyframe->GetTime());
  if (i != 0xFFFFFFFFu && std::fabs(m_data->GetKeyframe(i)->GetTime() - keyframe->GetTime()) <= kEps) {
    m_data->ReplaceKeyframe(i, g.release());
  } else {
    // Ownership is given up only after the insertion succeeded; on failure g still releases the
    // keyframe.
    if (m_data->InsertSorted(keyframe, true) < 0) return false;
    g.release();
    m_data->Refresh();
  }
  // Set only now, as the element may name the selected layer before its shaders have been added.
  keyframe->SetSelectedLayer(selected);
  keyframe->BalanceGroups();
  return true;
}

// Keyframes already in the record stay unless one read has the same time. An empty element is no
// error. If a keyframe fails, those read before it remain.
bool CMvGradingAnimation::ReadAnimationXML(CMvXMLFile& file, CMvError** error) {
  Detach();
  bool end = false;
  file.ReadNextTag(&end);
  if (end || file.IsAtEnd()) return true;
  for (;;) {
    const CMvString& tag = file.GetTag();
    if (tag.IsEqualNoCase("name")) {
      m_data->name = file.GetValue().XmlUnescaped();
      file.SkipElement();
    } else if (tag.IsEqualNoCase("keyframe")) {
      if (!ReadKeyframe(file, error)) return false;
    } else {
      file.SkipElement();
    }
    file.ReadNextTag(&end);
    if (end || file.IsAtEnd()) break;
  }
  // ReplaceKeyframe leaves the blend as it was, so it is worked out once here for the whole list.
  // The owner and listeners are not informed.
  m_data->Refresh();
  return true;
}

}  // namespace Tinctor
