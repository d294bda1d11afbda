// CMvStorageXMLFile: the storage kept in a name index and read from and
// written to storage XML, in a file or in a caller's text.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/storage/MvStorage.h"

class CMvStorageXMLFile : public CMvStorage {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvStorageXMLFile(const CMvString& path, const CMvString& root, bool writeEmptyValues);
  CMvStorageXMLFile(CMvString* text, const CMvString& root, bool writeEmptyValues);
  ~CMvStorageXMLFile() override;

  // A caller's text (string mode), or null for file mode again.
  void BindText(CMvString* text) { m_text = text; }
  const CMvString& GetPath() const { return m_path; }
  const CMvString& GetRootName() const { return m_root; }

  u32 GetU32(const CMvString& name, u32 deflt) override;
  i32 GetInt(const CMvString& name, i32 deflt) override;
  u8 GetU8(const CMvString& name, u8 deflt) override;
  double GetDouble(const CMvString& name, double deflt) override;
  bool GetBool(const CMvString& name, bool deflt) override;
  u64 GetU64(const CMvString& name, u64 deflt) override;
  u32 GetColor(const CMvString& name, u32 deflt) override;
  CMvString GetString(const CMvString& name, const CMvString& deflt) override;
  CMvPoint GetPoint(const CMvString& name, CMvPoint deflt) override;
  CMvRect GetRect(const CMvString& name, CMvRect deflt) override;
  CMvTimeCode GetTimeCode(const CMvString& name, const CMvTimeCode& deflt) override;

  u32 GetOrAddU32(const CMvString& name, u32 deflt) override;
  i32 GetOrAddInt(const CMvString& name, i32 deflt) override;
  u8 GetOrAddU8(const CMvString& name, u8 deflt) override;
  double GetOrAddDouble(const CMvString& name, double deflt) override;
  bool GetOrAddBool(const CMvString& name, bool deflt) override;
  u64 GetOrAddU64(const CMvString& name, u64 deflt) override;
  u32 GetOrAddColor(const CMvString& name, u32 deflt) override;
  CMvString GetOrAddString(const CMvString& name, const CMvString& deflt) override;
  CMvPoint GetOrAddPoint(const CMvString& name, CMvPoint deflt) override;
  CMvRect GetOrAddRect(const CMvString& name, CMvRect deflt) override;
  CMvTimeCode GetOrAddTimeCode(const CMvString& name, const CMvTimeCode& deflt) override;

  u32 GetBlobSize(const CMvString& name) override;
  bool GetBlob(const CMvString& name, u8* buffer, u32 size, u8 fill) override;

  void SetTimeCode(const CMvString& name, const CMvTimeCode& v) override;
  void SetRect(const CMvString& name, CMvRect v) override;
  void SetPoint(const CMvString& name, CMvPoint v) override;
  void SetBlob(const CMvString& name, const u8* data, u32 size) override;
  void SetValue(const CMvString& name, const CMvValue& v) override;
  using CMvStorage::SetString;
  void SetString(const CMvString& name, const CMvString& text) override;
  void SetU64(const CMvString& name, u64 v) override;
  void SetBool(const CMvString& name, bool v) override;
  void SetDouble(const CMvString& name, double v) override;
  void SetU8(const CMvString& name, u8 v) override;
  void SetInt(const CMvString& name, i32 v) override;
  void SetU32(const CMvString& name, u32 v) override;
  void SetColor(const CMvString& name, u32 rgba) override;

  bool Load() override;
  bool Save(bool sorted) override;

  u32 GetValueCount() override;
  CMvValue* FindValue(const CMvString& name) override;
  const CMvValue* FindValue(const CMvString& name) const override;
  CMvValue* GetValueAt(u32 index) override;
  const CMvValue* GetValueAt(u32 index) const override;
  CMvValue* DetachValueAt(u32 index) override;
  void Clear() override;
  const CMvString* GetNameAt(u32 index) override;
  IMvXMLObject* FindObject(const CMvString& name) override;
  const IMvXMLObject* FindObject(const CMvString& name) const override;
  bool RegisterObject(const CMvString& name, IMvXMLObject* object) override;
  IMvXMLObject* UnregisterObject(const CMvString& name) override;

  // Factories are not owned; element name -> factory. Null removes one.
  bool RegisterFactory(const CMvString& elementName, IMvXMLObjectFactory* factory);

  // The storage XML text of the current content (what Save writes).
  CMvString ToXML(bool sorted);
  // Reads storage XML text into the storage, replacing its values; false on
  // malformed text (the values read before the fault stay).
  bool LoadFromText(const char* text, u64 length);

 protected:
  // The value stored under name, or a new empty one (empty Name) stored
  // there; null when the index cannot grow. Called under the lock.
  CMvValue* ValueSlot(const CMvString& name);
  // Called under the lock after each setter wrote its value.
  virtual void AfterSet(const CMvString& name, CMvValue* value);
  // Called under the lock when a GetOrAdd form adds or rewrites.
  virtual void AfterGetOrAddWrite(const CMvString& name, CMvValue* value);

  CMvMutex& GetLock() { return m_lock; }

 private:
  CMvString m_path;
  CMvString* m_text;
  CMvString m_root;
  mutable CMvMutex m_lock;
  bool m_writeEmptyValues;
  CMvIndex<CMvValue, 0> m_values;
  CMvIndex<IMvXMLObject, 0> m_objects;
  CMvIndex<IMvXMLObjectFactory, 0> m_factories;
};
