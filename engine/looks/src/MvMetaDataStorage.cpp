/*
 * Keeps named parameters in a reference-counted record that several handles can share, copying it
 * only when one of them is about to write. Each changing method calls Detach first and then works
 * on a record of its own. Undo builds on the same sharing: the record itself is handed out as the
 * saved state, and restoring swaps it back in. The record owns its values and deletes them when
 * they are replaced or removed, or when it dies.
 */
#include "tinctor/looks/MvMetaDataStorage.h"

namespace Tinctor {

using CData = CMvMetaDataStorage::CData;

CData::CData() : CMvIndex<CMvValue, 0>(128, 128) { AddTypeId(ClassTypeId()); }

CData::~CData() {
  for (u32 i = 0; i < GetCount(); ++i) delete ValueAt(i);
  Clear();
}

// Takes ownership of value in every case. The old entry is looked up before Set, since its pointer
// can no longer be found afterwards.
void CData::Put(CMvValue* value) {
  CMvValue* old = Find(value->Name);
  // Set replaces the entry of an equal key; the old value is ours to free.
  if (!Set(value->Name, value)) {
    delete value;
    return;
  }
  if (old && old != value) delete old;
}

void CData::CopyValuesFrom(const CData& source) {
  for (u32 i = 0; i < source.GetCount(); ++i) Put(new CMvValue(*source.ValueAt(i)));
}

CData* CData::Clone() const {
  CData* copy = new CData;
  copy->CopyValuesFrom(*this);
  return copy;
}

// The sum is split among the holders, so that adding up all handles does not count a shared record
// repeatedly: 3000 bytes with three references report 1000 each.
u32 CData::GetMemorySize() {
  u32 sum = 0;
  for (u32 i = 0; i < GetCount(); ++i) {
    const CMvValue* v = ValueAt(i);
    sum += 112 + v->Name.GetAllocatedSize() + v->Value.GetAllocatedSize();
  }
  const u32 count = GetReferenceCount();
  return count ? sum / count : sum;
}

CMvMetaDataStorage::CMvMetaDataStorage() : m_data(new CData) { AddTypeId(ClassTypeId()); }

// Takes over the reference that the caller got from new or Clone, so none is added here.
CMvMetaDataStorage::CMvMetaDataStorage(CData* record) : m_data(record) {}

CMvMetaDataStorage::CMvMetaDataStorage(const CMvMetaDataStorage& other)
    : CMvUniqueObject(other), CMvUndoableObject(other), CMvRunTimeTypeInfo(), m_data(other.m_data) {
  m_data->AddReference();
}

CMvMetaDataStorage::~CMvMetaDataStorage() { m_data->ReleaseReference(); }

// Any pointer to a value fetched earlier may belong to the old record after this call, so fetch it
// again. Clone is overridden for shader layers, which keeps their extra fields.
void CMvMetaDataStorage::Detach() {
  if (m_data->GetReferenceCount() <= 1) return;
  CData* copy = m_data->Clone();
  m_data->ReleaseReference();
  m_data = copy;
}

void CMvMetaDataStorage::SetParameter(const CMvString& name, double value, const CMvString& defaultText) {
  Detach();
  CMvValue* v = new CMvValue(name, value);
  v->SetDefaultTextAndNumber(defaultText);
  m_data->Put(v);
}

void CMvMetaDataStorage::SetParameter(const CMvString& name, const CMvString& text,
                                      const CMvString& defaultText) {
  Detach();
  CMvValue* v = new CMvValue(name, text);
  v->SetDefaultTextAndNumber(defaultText);
  m_data->Put(v);
}

void CMvMetaDataStorage::RemoveParameters(const CMvString& patterns) {
  Detach();
  // Runs backwards so that a removal does not shift entries still to be visited. The value is
  // deleted last because Set reads its name as the key.
  for (u32 i = m_data->GetCount(); i-- > 0;) {
    CMvValue* v = m_data->ValueAt(i);
    if (!v->Name.MatchesWildcards(patterns)) continue;
    m_data->Set(v->Name, nullptr);
    delete v;
  }
}

CMvValue* CMvMetaDataStorage::FindParameter(const CMvString& name) const { return m_data->Find(name); }

CMvValue* CMvMetaDataStorage::GetParameterAt(u32 index) const { return m_data->ValueAt(index); }

// With a null template this is a lookup for editing, null if absent. A parameter taken from the
// template starts at the template's default, not its current value: value 2.2 with default 1.0 is
// added as 1.0.
CMvValue* CMvMetaDataStorage::GetOrAddParameter(const CMvString& name, const CMvMetaDataStorage* templ) {
  Detach();
  if (CMvValue* v = m_data->Find(name)) return v;
  if (!templ) return nullptr;
  const CMvValue* source = templ->FindParameter(name);
  if (!source) return nullptr;
  CMvValue* copy = new CMvValue(*source);
  copy->Name = name;
  copy->SetTextAndNumber(source->Default);
  m_data->Put(copy);
  return copy;
}

CMvValue* CMvMetaDataStorage::GetParameterAtForEdit(u32 index) {
  Detach();
  return m_data->ValueAt(index);
}

void CMvMetaDataStorage::GetOrAddDouble(const CMvString& name, double& value, const CMvString& defaultText) {
  if (const CMvValue* v = FindParameter(name))
    value = v->GetDouble(0.0);
  else
    SetParameter(name, value, defaultText);
}

void CMvMetaDataStorage::GetOrAddText(const CMvString& name, CMvString& text, const CMvString& defaultText) {
  if (const CMvValue* v = FindParameter(name))
    text = v->GetText();
  else
    SetParameter(name, text, defaultText);
}

CData* CMvMetaDataStorage::CreateData() { return new CData; }

CMvUndoData* CMvMetaDataStorage::GetUndoData() {
  // No copy is made. The extra reference makes the next write detach, so the holder keeps the
  // state as it was.
  m_data->AddReference();
  return m_data;
}

bool CMvMetaDataStorage::Adopt(CMvUndoData* record, u32 requiredClassId) {
  // The kind test is what makes the static_cast below valid; a refused record leaves the handle
  // unchanged.
  if (!record || !record->IsKindOf(requiredClassId)) return false;
  // Reference first, so restoring the current record cannot free it.
  record->AddReference();
  m_data->ReleaseReference();
  m_data = static_cast<CData*>(record);
  return true;
}

void CMvMetaDataStorage::RestoreUndoData(CMvUndoData* record) { Adopt(record, CData::ClassTypeId()); }

// Escapes keep blanks and quotes from breaking the item syntax: My Name with the text say "hi"
// becomes My$$_Name="say $$'hi$$'"; and defaults are not written.
CMvString CMvMetaDataStorage::GetScriptText() const {
  CMvString out;
  for (u32 i = 0; i < m_data->GetCount(); ++i) {
    const CMvValue* v = m_data->ValueAt(i);
    CMvString name = v->Name;
    name.Replace(" ", "$$_");
    CMvString text = v->GetText();
    text.Replace("\"", "$$'");
    out += name;
    out += "=\"";
    out += text;
    out += "\";";
  }
  return out;
}

}  // namespace Tinctor
