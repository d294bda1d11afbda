/*
 * Keeps an ordered list of shader layers in a reference-counted record that several holders can
 * share, and copies it before changing it. Adding, inserting, removing or hiding a layer goes
 * through Detach, so a record handed out by GetUndoData is not altered by these edits and can come
 * back through RestoreUndoData. Groups are flat: begin and end markers sit in the list among the
 * layers, so group-aware methods walk it and count depth, several of them from the end. Deleting,
 * copying and pasting finish with BalanceGroups, which evens out the markers and repairs links.
 */
#include "tinctor/looks/MvGradingParamStorage.h"

#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"

namespace Tinctor {

namespace {

using Layer = CMvShaderParamStorage;

bool IsMarker(const Layer* l) { return l->GetName().StartsWith("__"); }

// Depth change of a "__" marker: +1 for a group end, -1 for a begin.
int EndMinusBegin(const Layer* l) {
  if (l->IsGroupEnd()) return 1;
  if (l->IsGroupBegin()) return -1;
  return 0;
}

}  // namespace

// ---- record ----

CMvGradingParamStorage::CData::CData() { AddTypeId(ClassTypeId()); }

CMvGradingParamStorage::CData::CData(const CData& source, CMvGradingParamStorage* owner)
    : CMvUndoData(), selected(source.selected) {
  AddTypeId(ClassTypeId());
  for (u32 i = 0; i < source.layers.GetCount(); ++i) {
    Layer* copy = new Layer(*source.layers.GetAt(i));
    copy->SetOwner(owner);
    layers.Add(copy);
  }
}

CMvGradingParamStorage::CData::~CData() = default;

// The sum is split among the holders, so that adding up their reports counts a shared record about
// once: 900 bytes with 3 references gives 300 each.
u32 CMvGradingParamStorage::CData::GetMemorySize() {
  u32 sum = 104 + 8 * layers.GetCapacity();
  for (u32 i = 0; i < layers.GetCount(); ++i) sum += layers.GetAt(i)->GetMemorySize();
  const u32 refs = GetReferenceCount();
  return refs ? sum / refs : sum;
}

// ---- handle ----

CMvGradingParamStorage::CMvGradingParamStorage() : m_data(new CData) {
  AddTypeId(ClassTypeId());
  RenewName();
}

CMvGradingParamStorage::CMvGradingParamStorage(const CMvGradingParamStorage& other)
    : CMvUniqueObject(other),
      CMvUndoableObject(),
      CMvUndoData(),
      IMvXMLObject(),
      IMvXMLObjectFactory(),
      m_data(new CData(*other.m_data, this)),
      m_time(other.m_time),
      m_tween(other.m_tween),
      m_easeIn(other.m_easeIn),
      m_easeOut(other.m_easeOut) {
  AddTypeId(ClassTypeId());
  RenewName();
}

CMvGradingParamStorage::~CMvGradingParamStorage() {
  GradingNotifications.NotifyThird(static_cast<CMvUndoData*>(this));
  m_data->ReleaseReference();
}

void CMvGradingParamStorage::RenewName() {
  m_name = "*grading";
  m_name += CMvString::FromUInt(GetUniqueId());
}

void CMvGradingParamStorage::RenewId() {
  CMvUniqueObject::RenewId();
  RenewName();
}

// Gives this handle a record of its own before a change. With one reference it does nothing; with
// more, the layers are cloned and the old record stays with its other holders. A layer pointer
// fetched earlier then points into the old record, so fetch layers after this call.
void CMvGradingParamStorage::Detach() {
  if (m_data->GetReferenceCount() <= 1) return;
  CData* copy = new CData(*m_data, this);
  m_data->ReleaseReference();
  m_data = copy;
}

// The caller receives a reference and has to release it. While it is held the count is above 1, so
// the next edit that detaches works on a fresh copy.
CMvUndoData* CMvGradingParamStorage::GetUndoData() {
  m_data->AddReference();
  return m_data;
}

void CMvGradingParamStorage::RestoreUndoData(CMvUndoData* record) {
  if (!record || !record->IsKindOf(CData::ClassTypeId())) return;
  CData* d = static_cast<CData*>(record);
  // Referenced before the old record is released: if both are the same one, releasing first could
  // destroy it.
  d->AddReference();
  m_data->ReleaseReference();
  m_data = d;
  GradingNotifications.Notify(static_cast<CMvUndoData*>(this));
}

u32 CMvGradingParamStorage::GetMemorySize() {
  const u32 sum = 168 + m_name.GetAllocatedSize() + m_data->GetMemorySize();
  const u32 refs = GetReferenceCount();
  return refs ? sum / refs : sum;
}

void CMvGradingParamStorage::TakeRecordOf(const CMvGradingParamStorage& source) {
  CData* copy = new CData(*source.m_data, this);
  m_data->ReleaseReference();
  m_data = copy;
}

void CMvGradingParamStorage::Assign(const CMvGradingParamStorage& source, bool layersOnly) {
  RenewId();
  if (!layersOnly) {
    m_time = source.m_time;
    m_tween = source.m_tween;
    m_easeIn = source.m_easeIn;
    m_easeOut = source.m_easeOut;
  }
  if (&source != this) TakeRecordOf(source);
}

// ---- layers ----

CMvShaderParamStorage* CMvGradingParamStorage::GetShaderForEdit(u32 index) {
  Detach();
  return GetShader(index);
}

// On success the record owns the layer. On -1 the caller still does and has to delete it, as
// BalanceGroups shows.
i32 CMvGradingParamStorage::AddShader(CMvShaderParamStorage* layer) {
  Detach();
  layer->SetOwner(this);
  const u32 i = m_data->layers.Add(layer);
  return i == 0xFFFFFFFFu ? -1 : static_cast<i32>(i);
}

bool CMvGradingParamStorage::InsertShader(u32 index, CMvShaderParamStorage* layer) {
  Detach();
  layer->SetOwner(this);
  const u32 count = GetLayerCount();
  if (index > count) index = count;
  if (!m_data->layers.InsertAt(index, layer)) return false;
  // Keeps the selection on the same layer: with 3 layers, 1 selected and an insert at 0, it
  // becomes 2. In an empty grading there is no layer to follow.
  if (m_data->selected >= index && count > 0) ++m_data->selected;
  return true;
}

void CMvGradingParamStorage::RemoveShader(u32 index) {
  if (index >= GetLayerCount()) return;
  Detach();
  delete m_data->layers.RemoveAt(index);
  u32& sel = m_data->selected;
  // The count has already dropped here. With 3 layers and 2 selected, removing 0 moves the index
  // to 1, still the same layer; removing 2 leaves two layers, so the index falls back to 1, the
  // new last one.
  if (index < sel) {
    --sel;
  } else if (sel != 0 && sel >= GetLayerCount()) {
    --sel;
  }
}

void CMvGradingParamStorage::SetSelectedLayer(u32 index) {
  Detach();
  const u32 count = GetLayerCount();
  m_data->selected = count == 0 ? 0 : (index < count ? index : count - 1);
}

u32 CMvGradingParamStorage::IndexOfShader(const CMvShaderParamStorage* layer) const {
  return m_data->layers.IndexOf(layer);
}

bool CMvGradingParamStorage::ContainsShadingMask(const CMvShadingMask* mask) {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (GetShader(i)->GetShadingMask() == mask) return true;
  return false;
}

// ---- flags ----

void CMvGradingParamStorage::SetLayerVisible(u32 index, u8 visible) {
  Layer* l = GetShader(index);
  // A repeated call has to stop here: hiding a hidden anchor again would store its links' visible
  // flags, by now 0, as the state to restore.
  if (!l || l->Data()->visible == visible) return;
  Detach();
  // Fetched again because Detach may have replaced the layers.
  l = GetShader(index);
  l->SetVisible(visible);
  if (l->IsLinked()) return;
  // Hiding an anchor parks each link's own flag in lockedVisible and showing it takes the flag
  // back, so links with 1 and 0 become 0 and 0 and return as 1 and 0.
  for (u32 i = index + 1; i < GetLayerCount(); ++i) {
    Layer* next = GetShader(i);
    if (!next->IsLinked()) break;
    if (visible) {
      next->SetVisible(next->Data()->lockedVisible);
      next->SetLockedVisible(0);
    } else {
      next->SetLockedVisible(next->Data()->visible);
      next->SetVisible(0);
    }
  }
}

void CMvGradingParamStorage::EnableAllLayers() {
  for (u32 i = 0; i < GetLayerCount(); ++i) GetShader(i)->SetEnabled(1);
}

void CMvGradingParamStorage::SetLayerEnabled(u32 index, u8 enabled) {
  if (Layer* l = GetShader(index)) l->SetEnabled(enabled);
}

void CMvGradingParamStorage::ClearMarks() {
  for (u32 i = 0; i < GetLayerCount(); ++i) GetShader(i)->SetMarked(0);
}

void CMvGradingParamStorage::MarkLinkChains() {
  const u32 count = GetLayerCount();
  if (count < 2) return;
  const u32 sel = m_data->selected;
  u32 i = 1;
  while (i < count) {
    Layer* l = GetShader(i);
    if (i != sel && !l->IsMarked()) {
      ++i;
      continue;
    }
    // Walks back to the chain's anchor, which is marked before the loop stops at it. With 1 as
    // anchor, 2 and 3 linked and 2 selected, this marks 1 and the forward loop marks 3.
    if (l->IsLinked()) {
      u32 j = i;
      while (j-- > 0) {
        Layer* back = GetShader(j);
        back->SetMarked(1);
        if (!back->IsLinked()) break;
      }
    }
    ++i;
    while (i < count && GetShader(i)->IsLinked()) {
      GetShader(i)->SetMarked(1);
      ++i;
    }
  }
}

u32 CMvGradingParamStorage::CountMarked() const {
  u32 n = 0;
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (i == m_data->selected || GetShader(i)->IsMarked()) ++n;
  return n;
}

// ---- groups ----

void CMvGradingParamStorage::BalanceGroups() {
  if (IsEmpty()) return;
  int depth = 0;
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    const Layer* l = GetShader(i);
    if (IsMarker(l)) depth -= EndMinusBegin(l);
  }
  // Depth is now begins minus ends. Missing ends go after the last layer and missing begins before
  // the first, so two begins and one end gain one end at the bottom.
  for (; depth > 0; --depth) {
    Layer* end = new Layer;
    end->SetName("__GroupEnd");
    end->SetCustomName("Untitled");
    if (AddShader(end) < 0) {
      delete end;
      return;
    }
  }
  for (; depth < 0; ++depth) {
    Layer* begin = new Layer;
    begin->SetName("__GroupBegin");
    if (!InsertShader(0, begin)) {
      delete begin;
      return;
    }
  }
  Detach();
  GetShader(0)->SetLinked(0);
  // A linked layer holds no mask; its chain's anchor does.
  for (u32 i = 1; i < GetLayerCount(); ++i) {
    Layer* l = GetShader(i);
    // Takes the mask from the layer just before, so the order must ascend: 1 is given the mask of
    // 0 before 2 asks 1.
    if (l->IsLinked()) l->SetShadingMask(GetShader(i - 1)->GetShadingMask());
  }
}

void CMvGradingParamStorage::DeleteMarked(u32* tracked) {
  const u32 sel = m_data->selected;
  int depth = 0;
  // Runs from the end so that a removal does not move layers still to be visited, and so that a
  // marked group end is met before its contents. That end raises depth, and the layers down to its
  // begin go with it.
  for (u32 i = GetLayerCount(); i-- > 0;) {
    const Layer* l = GetShader(i);
    if (!(depth > 0 || i == sel || l->IsMarked())) continue;
    if (IsMarker(l)) {
      if (l->IsGroupEnd()) {
        ++depth;
      } else if (l->IsGroupBegin()) {
        // A begin marked on its own stays: its end was not deleted and would be left unmatched.
        if (depth < 1) continue;
        --depth;
      }
    }
    RemoveShader(i);
    // Lets a caller's index follow its layer: from 5, removing 4 and then 1 leaves 3.
    if (tracked && i < *tracked) --*tracked;
  }
  BalanceGroups();
}

CMvGradingParamStorage* CMvGradingParamStorage::CopyMarked() {
  CMvGradingParamStorage* out = new CMvGradingParamStorage;
  const u32 sel = m_data->selected;
  int depth = 0;
  for (u32 i = GetLayerCount(); i-- > 0;) {
    const Layer* l = GetShader(i);
    if (!(depth > 0 || i == sel || l->IsMarked())) continue;
    if (depth == 0 && l->IsGroupBegin()) continue;
    Layer* copy = new Layer(*l);
    if (!out->InsertShader(0, copy)) {
      delete copy;
      continue;
    }
    // Copies go in at the front, so the selected one is at 0 now; InsertShader raises the index
    // for each later copy.
    if (i == sel) out->m_data->selected = 0;
    if (IsMarker(l)) depth += EndMinusBegin(l);
  }
  out->BalanceGroups();
  return out;
}

// The inserts share one index, so the pieces go in back to front: end marker, layers from last to
// first, begin marker. index must not exceed the layer count, because InsertShader clamps only its
// own copy of it.
bool CMvGradingParamStorage::InsertGrading(u32 index, const CMvGradingParamStorage& source,
                                           const CMvString& groupName, bool keepGroup, bool keepMarks) {
  if (!keepMarks) ClearMarks();
  const u32 n = source.GetLayerCount();
  const bool sourceIsGroup = n > 1 && source.GetShader(0)->IsGroupBegin() && source.GetShader(n - 1)->IsGroupEnd();
  const bool useSourceGroup = keepGroup && sourceIsGroup;
  auto insertNew = [&](const char* shader, const CMvString* custom) {
    Layer* l = new Layer;
    l->SetName(shader);
    if (custom) l->SetCustomName(*custom);
    if (InsertShader(index, l)) return true;
    delete l;
    return false;
  };
  if (!groupName.IsEmpty() && !useSourceGroup && !insertNew("__GroupEnd", &groupName)) return false;
  for (u32 i = n; i-- > 0;) {
    Layer* copy = new Layer(*source.GetShader(i));
    if (!InsertShader(index, copy)) {
      delete copy;
      return false;
    }
    copy->SetMarked(1);
    if (!keepMarks && i == source.GetSelectedLayer()) m_data->selected = index;
  }
  if (!groupName.IsEmpty()) {
    if (useSourceGroup) {
      // A group's custom name sits on its end marker, here the last of the n copies.
      GetShader(index + n - 1)->SetCustomName(groupName);
    } else if (!insertNew("__GroupBegin", nullptr)) {
      return false;
    }
  }
  BalanceGroups();
  return true;
}

// ---- colour groups ----

bool CMvGradingParamStorage::IsColorGroup() const {
  const Layer* first = GetShader(0);
  return first && first->IsGroupBegin() && first->FindParameter("__MnColor") != nullptr;
}

// Returns one past the end that closes the first group, so 0 can mean no colour group. For begin,
// a, begin, b, end, end, c the depth returns to 0 at index 5 and the result is 6. An unclosed
// group runs to the last layer.
u32 CMvGradingParamStorage::GetColorGroupEnd() const {
  if (!IsColorGroup()) return 0;
  int depth = 0;
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    const Layer* l = GetShader(i);
    if (l->IsGroupBegin()) ++depth;
    if (l->IsGroupEnd() && --depth == 0) return i + 1;
  }
  return GetLayerCount();
}

void CMvGradingParamStorage::RemoveColorGroup() {
  const u32 end = GetColorGroupEnd();
  for (u32 i = 0; i < end; ++i) RemoveShader(0);
}

void CMvGradingParamStorage::StripInternalParameters() {
  if (!IsColorGroup()) return;
  Detach();
  for (u32 i = 0; i < GetLayerCount(); ++i) GetShader(i)->RemoveParameters("__*");
}

// ---- queries ----

bool CMvGradingParamStorage::HasGrayOut() const {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (GetShader(i)->IsGrayedOut()) return true;
  return false;
}

void CMvGradingParamStorage::ClearGrayOutAll() {
  if (!HasGrayOut()) return;
  Detach();
  for (u32 i = 0; i < GetLayerCount(); ++i) GetShader(i)->ClearGrayOut();
}

bool CMvGradingParamStorage::HasVectorMask() const {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (GetShader(i)->GetVectorMask() != 0) return true;
  return false;
}

bool CMvGradingParamStorage::HasAnimatedMasks() {
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    CMvShadingMask* m = GetShader(i)->GetShadingMask();
    if (m && m->HasKeyframes()) return true;
  }
  return false;
}

bool CMvGradingParamStorage::HasAlphaShader() const {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (GetShader(i)->GetName().EndsWith("ToAlpha", false)) return true;
  return false;
}

bool CMvGradingParamStorage::HasOnlyUnlistedShaders() const {
  for (u32 i = 0; i < GetLayerCount(); ++i)
    if (!IsUnlistedShader(*GetShader(i))) return false;
  return true;
}

bool CMvGradingParamStorage::GetAscCdl(double*, double*, double*) const { return false; }

bool CMvGradingParamStorage::IsUnlistedShader(const CMvShaderParamStorage& layer) {
  // Keys of the upper-cased names; most of the shaders are not named here.
  static const u32 kListed[20] = {0xa06e9505, 0xe03c17ca, 0xdd35dec0, 0xe7e4141d, 0xd724bdc7,
                                  0x48a17433, 0xc3d228de, 0x973c8f46, 0x522ea2ee, 0xd7eb0a2e,
                                  0xc7665b5e, 0x50c176ed, 0x2571b70d, 0xb3cc1f99, 0xc42be267,
                                  0x5c14486e, 0x5e1634af, 0x2d27ccf5, 0xb51866fc, 0x986e8d7f};
  const u32 key = layer.GetName().GetHash(true);
  for (u32 k : kListed)
    if (k == key) return false;
  return true;
}

// ---- neutrality ----

bool CMvGradingParamStorage::IsNeutral(bool ignoreGrayOut) const {
  int depth = 0;
  int hidden = -1;  // none
  for (u32 i = GetLayerCount(); i-- > 0;) {
    const Layer* l = GetShader(i);
    if (IsMarker(l)) {
      if (l->IsGroupEnd()) {
        ++depth;
        // Only the outermost hidden group is recorded, and the begin at the same depth clears it.
        // For A, begin, B, hidden end: the end sets depth and hidden to 1, B is skipped, the begin
        // resets hidden to -1 and A is tested.
        if (hidden < 0 && !l->IsVisible()) hidden = depth;
      } else if (l->IsGroupBegin()) {
        if (hidden == depth) hidden = -1;
        --depth;
      }
      continue;
    }
    if (hidden >= 0) continue;
    if (l->IsLinearising()) continue;
    if (!l->IsNeutral(ignoreGrayOut)) return false;
  }
  return true;
}

}  // namespace Tinctor

namespace Tinctor {

void CMvGradingParamStorage::ShiftMaskKeyframes(double dt, bool notify) {
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    CMvShaderParamStorage* l = GetShader(i);
    // Linked layers share their anchor's mask, so handling them too would shift the same keyframes
    // again: a chain of 3 with dt 2 would move by 6.
    if (l->IsLinked()) continue;
    if (CMvShadingMask* m = l->GetShadingMask()) m->OffsetTime(dt, true, notify);
  }
}

void CMvGradingParamStorage::RetimeMaskKeyframes(const CMvTimeMapper& mapper, bool forward, bool notify) {
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    CMvShaderParamStorage* l = GetShader(i);
    if (l->IsLinked()) continue;
    if (CMvShadingMask* m = l->GetShadingMask()) m->RemapTimes(mapper, forward, true, notify);
  }
}

void CMvGradingParamStorage::SetMasksTime(double t) {
  // Linked layers need no skipping here, as setting the same absolute time twice changes nothing.
  for (u32 i = 0; i < GetLayerCount(); ++i) {
    CMvShadingMask* m = GetShader(i)->GetShadingMask();
    if (!m) continue;
    if (m->HasKeyframes()) {
      m->SetTime(t);
    } else {
      u32 kind = 0;
      m->SetTime(m->GetFirstKeyframeTime(&kind));
    }
  }
}

}  // namespace Tinctor
