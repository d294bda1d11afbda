#include "tinctor/storage/MvStorageViews.h"

#include "tinctor/storage/MvPropertyList.h"

// ---------------------------------------------------------------- sub-level view

CMvStorageSubLevel::CMvStorageSubLevel(CMvStorage* parent, const CMvString& prefix)
    : m_parent(parent), m_prefix(prefix + ".") {
  AddTypeId(ClassTypeId());
}

#define MV_FORWARD_GET(Name, Type, ArgType)                                   \
  Type CMvStorageSubLevel::Name(const CMvString& name, ArgType deflt) {      \
    return m_parent->Name(Full(name), deflt);                                \
  }
MV_FORWARD_GET(GetU32, u32, u32)
MV_FORWARD_GET(GetInt, i32, i32)
MV_FORWARD_GET(GetU8, u8, u8)
MV_FORWARD_GET(GetDouble, double, double)
MV_FORWARD_GET(GetBool, bool, bool)
MV_FORWARD_GET(GetU64, u64, u64)
MV_FORWARD_GET(GetColor, u32, u32)
MV_FORWARD_GET(GetString, CMvString, const CMvString&)
MV_FORWARD_GET(GetPoint, CMvPoint, CMvPoint)
MV_FORWARD_GET(GetRect, CMvRect, CMvRect)
MV_FORWARD_GET(GetTimeCode, CMvTimeCode, const CMvTimeCode&)
MV_FORWARD_GET(GetOrAddU32, u32, u32)
MV_FORWARD_GET(GetOrAddInt, i32, i32)
MV_FORWARD_GET(GetOrAddU8, u8, u8)
MV_FORWARD_GET(GetOrAddDouble, double, double)
MV_FORWARD_GET(GetOrAddBool, bool, bool)
MV_FORWARD_GET(GetOrAddU64, u64, u64)
MV_FORWARD_GET(GetOrAddColor, u32, u32)
MV_FORWARD_GET(GetOrAddString, CMvString, const CMvString&)
MV_FORWARD_GET(GetOrAddPoint, CMvPoint, CMvPoint)
MV_FORWARD_GET(GetOrAddRect, CMvRect, CMvRect)
MV_FORWARD_GET(GetOrAddTimeCode, CMvTimeCode, const CMvTimeCode&)
#undef MV_FORWARD_GET

#define MV_FORWARD_SET(Name, ArgType) \
  void CMvStorageSubLevel::Name(const CMvString& name, ArgType v) { m_parent->Name(Full(name), v); }
MV_FORWARD_SET(SetTimeCode, const CMvTimeCode&)
MV_FORWARD_SET(SetRect, CMvRect)
MV_FORWARD_SET(SetPoint, CMvPoint)
MV_FORWARD_SET(SetValue, const CMvValue&)
MV_FORWARD_SET(SetString, const char*)
MV_FORWARD_SET(SetString, const CMvString&)
MV_FORWARD_SET(SetU64, u64)
MV_FORWARD_SET(SetBool, bool)
MV_FORWARD_SET(SetDouble, double)
MV_FORWARD_SET(SetU8, u8)
MV_FORWARD_SET(SetInt, i32)
MV_FORWARD_SET(SetU32, u32)
MV_FORWARD_SET(SetColor, u32)
#undef MV_FORWARD_SET

u32 CMvStorageSubLevel::GetBlobSize(const CMvString& name) { return m_parent->GetBlobSize(Full(name)); }
bool CMvStorageSubLevel::GetBlob(const CMvString& name, u8* buffer, u32 size, u8 fill) {
  return m_parent->GetBlob(Full(name), buffer, size, fill);
}
void CMvStorageSubLevel::SetBlob(const CMvString& name, const u8* data, u32 size) {
  m_parent->SetBlob(Full(name), data, size);
}
bool CMvStorageSubLevel::Load() { return m_parent->Load(); }
bool CMvStorageSubLevel::Save(bool) { return m_parent->Save(false); }

CMvValue* CMvStorageSubLevel::FindValue(const CMvString& name) {
  const CMvStorage* parent = m_parent;
  return const_cast<CMvValue*>(parent->FindValue(Full(name)));
}
const CMvValue* CMvStorageSubLevel::FindValue(const CMvString& name) const {
  const CMvStorage* parent = m_parent;
  return parent->FindValue(Full(name));
}

void CMvStorageSubLevel::Clear() {
  for (u32 i = 0; i < m_parent->GetValueCount();) {
    const CMvString* name = m_parent->GetNameAt(i);
    if (!name) return;
    if (name->StartsWith(m_prefix, false))
      delete m_parent->DetachValueAt(i);
    else
      ++i;
  }
}

IMvXMLObject* CMvStorageSubLevel::FindObject(const CMvString& name) {
  const CMvStorage* parent = m_parent;
  return const_cast<IMvXMLObject*>(parent->FindObject(Full(name)));
}
const IMvXMLObject* CMvStorageSubLevel::FindObject(const CMvString& name) const {
  const CMvStorage* parent = m_parent;
  return parent->FindObject(Full(name));
}
bool CMvStorageSubLevel::RegisterObject(const CMvString& name, IMvXMLObject* object) {
  return m_parent->RegisterObject(Full(name), object);
}
IMvXMLObject* CMvStorageSubLevel::UnregisterObject(const CMvString& name) {
  return m_parent->UnregisterObject(Full(name));
}

// ---------------------------------------------------------------- validated storage

CMvStorageValidated::CMvStorageValidated(const CMvString& path, const CMvString& root, bool writeEmptyValues)
    : CMvStorageXMLFile(path, root, writeEmptyValues), m_validator(nullptr) {
  AddTypeId(ClassTypeId());
}

CMvStorageValidated::CMvStorageValidated(CMvString* text, const CMvString& root, bool writeEmptyValues)
    : CMvStorageXMLFile(text, root, writeEmptyValues), m_validator(nullptr) {
  AddTypeId(ClassTypeId());
}

CMvStorageValidated::~CMvStorageValidated() { m_listeners.Clear(); }

void CMvStorageValidated::SetValidator(IValidator* validator) {
  CMvMutexLocker lock(&GetLock());
  m_validator = validator;
}

void CMvStorageValidated::AddListener(INotify* listener) {
  CMvMutexLocker lock(&GetLock());
  m_listeners.AddTail(listener);
}

void CMvStorageValidated::RemoveListener(INotify* listener) {
  CMvMutexLocker lock(&GetLock());
  if (CMvListNode* node = m_listeners.FindNode(listener)) m_listeners.RemoveNode(node);
}

void CMvStorageValidated::AfterSet(const CMvString& name, CMvValue* value) {
  bool accepted = true;
  CMvString message;
  if (m_validator) accepted = m_validator->Validate(name, this, value, &message);
  for (CMvListNode* pos = m_listeners.GetHeadPosition(); pos;) {
    INotify* listener = m_listeners.GetNext(pos);
    listener->OnValueChanged(name, this, value, accepted, message);
  }
}

void CMvStorageValidated::AfterGetOrAddWrite(const CMvString& name, CMvValue* value) {
  const CMvString message;
  for (CMvListNode* pos = m_listeners.GetHeadPosition(); pos;) {
    INotify* listener = m_listeners.GetNext(pos);
    listener->OnValueChanged(name, this, value, true, message);
  }
}

// ---------------------------------------------------------------- copies

bool CopyStorageValues(CMvStorage* source, CMvStorage* target, CMvString prefix,
                       const CMvString& targetPrefix) {
  if (prefix.LastChar() != '.') prefix += '.';
  bool copied = false;
  for (u32 i = 0; i < source->GetValueCount(); ++i) {
    const CMvString* name = source->GetNameAt(i);
    if (!name) return false;
    if (!name->StartsWith(prefix, false)) continue;
    const CMvValue* value = source->GetValueAt(i);
    if (!value) continue;
    target->SetValue(targetPrefix + name->Mid(prefix.GetLength() - 1), *value);
    copied = true;
  }
  return copied;
}

bool CopyStorageToPropertyList(CMvStorage* source, CMvPropertyList* target, CMvString prefix,
                               const CMvString& newPrefix) {
  if (prefix.LastChar() != '.') prefix += '.';
  bool copied = false;
  for (u32 i = 0; i < source->GetValueCount(); ++i) {
    const CMvString* name = source->GetNameAt(i);
    if (!name) return false;
    if (!name->StartsWith(prefix, false)) continue;
    const CMvValue* value = source->GetValueAt(i);
    if (!value) continue;
    target->SetValue(new CMvValue(newPrefix + name->Mid(prefix.GetLength()), *value));
    copied = true;
  }
  return copied;
}

void CopyPropertyListToStorage(CMvStorage* target, CMvPropertyList* source, CMvString newPrefix,
                               const CMvString& prefix) {
  const CMvIndex<CMvValue, 0>& index = source->GetIndex();
  for (u32 i = 0; i < index.GetCount(); ++i) {
    const CMvValue* value = index.ValueAt(i);
    if (!value || !value->Name.StartsWith(prefix, false)) continue;
    target->SetValue(newPrefix + value->Name.Mid(prefix.GetLength()), *value);
  }
}
