#include "tinctor/storage/MvStorage.h"

void CMvStorage::SetString(const CMvString& name, const char* text) {
  SetString(name, CMvString(text ? text : ""));
}

u32 CMvStorage::GetValueCount() { return 0; }
CMvValue* CMvStorage::FindValue(const CMvString&) { return nullptr; }
const CMvValue* CMvStorage::FindValue(const CMvString&) const { return nullptr; }
CMvValue* CMvStorage::GetValueAt(u32) { return nullptr; }
const CMvValue* CMvStorage::GetValueAt(u32) const { return nullptr; }
CMvValue* CMvStorage::DetachValueAt(u32) { return nullptr; }
void CMvStorage::Clear() {}
const CMvString* CMvStorage::GetNameAt(u32) { return nullptr; }
IMvXMLObject* CMvStorage::FindObject(const CMvString&) { return nullptr; }
const IMvXMLObject* CMvStorage::FindObject(const CMvString&) const { return nullptr; }
bool CMvStorage::RegisterObject(const CMvString&, IMvXMLObject*) { return false; }
IMvXMLObject* CMvStorage::UnregisterObject(const CMvString&) { return nullptr; }
