// Storage views: the prefixed view of another storage, the validated storage
// with its listeners, and the copies of values under a prefix.
#pragma once

#include "tinctor/foundation/MvList.h"
#include "tinctor/storage/MvStorageXMLFile.h"

class CMvPropertyList;

// Shows the values of a parent storage under "prefix."; the parent must
// outlive the view. A view does not enumerate.
class CMvStorageSubLevel : public CMvStorage {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvStorageSubLevel(CMvStorage* parent, const CMvString& prefix);
  ~CMvStorageSubLevel() override = default;

  const CMvString& GetPrefix() const { return m_prefix; }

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
  void SetString(const CMvString& name, const char* text) override;
  void SetString(const CMvString& name, const CMvString& text) override;
  void SetU64(const CMvString& name, u64 v) override;
  void SetBool(const CMvString& name, bool v) override;
  void SetDouble(const CMvString& name, double v) override;
  void SetU8(const CMvString& name, u8 v) override;
  void SetInt(const CMvString& name, i32 v) override;
  void SetU32(const CMvString& name, u32 v) override;
  void SetColor(const CMvString& name, u32 rgba) override;
  // The whole parent is read, or written unsorted.
  bool Load() override;
  bool Save(bool sorted) override;
  CMvValue* FindValue(const CMvString& name) override;
  const CMvValue* FindValue(const CMvString& name) const override;
  // Deletes the parent's values under the prefix.
  void Clear() override;
  IMvXMLObject* FindObject(const CMvString& name) override;
  const IMvXMLObject* FindObject(const CMvString& name) const override;
  bool RegisterObject(const CMvString& name, IMvXMLObject* object) override;
  IMvXMLObject* UnregisterObject(const CMvString& name) override;

 private:
  CMvString Full(const CMvString& name) const { return m_prefix + name; }

  CMvStorage* m_parent;
  CMvString m_prefix;
};

// A file storage whose setters pass every written value to one validator and
// tell every listener; validator and listeners are borrowed.
class CMvStorageValidated : public CMvStorageXMLFile {
 public:
  MV_DECLARE_CLASS_TYPE_ID()

  class IValidator {
   public:
    // Sees the value after it was written and may change it; message starts empty.
    virtual bool Validate(const CMvString& name, CMvStorageValidated* storage, CMvValue* value,
                          CMvString* message) = 0;

   protected:
    ~IValidator() = default;
  };

  class INotify {
   public:
    virtual void OnValueChanged(const CMvString& name, CMvStorageValidated* storage, CMvValue* value,
                                bool accepted, const CMvString& message) = 0;

   protected:
    ~INotify() = default;
  };

  CMvStorageValidated(const CMvString& path, const CMvString& root, bool writeEmptyValues);
  CMvStorageValidated(CMvString* text, const CMvString& root, bool writeEmptyValues);
  ~CMvStorageValidated() override;

  void SetValidator(IValidator* validator);
  void AddListener(INotify* listener);
  void RemoveListener(INotify* listener);

 protected:
  void AfterSet(const CMvString& name, CMvValue* value) override;
  void AfterGetOrAddWrite(const CMvString& name, CMvValue* value) override;

 private:
  IValidator* m_validator;
  CMvList<INotify> m_listeners;
};

// Copies the source's values under prefix ("." added when missing) to
// targetPrefix + the name from the prefix's final dot on. True when one or
// more were copied; false when the source hands out a null name.
bool CopyStorageValues(CMvStorage* source, CMvStorage* target, CMvString prefix,
                       const CMvString& targetPrefix);
// The same into a property list, named newPrefix + the name after the prefix.
bool CopyStorageToPropertyList(CMvStorage* source, CMvPropertyList* target, CMvString prefix,
                               const CMvString& newPrefix);
// Each property whose Name begins with prefix goes to newPrefix + the rest.
// The list's lock is not taken.
void CopyPropertyListToStorage(CMvStorage* target, CMvPropertyList* source, CMvString newPrefix,
                               const CMvString& prefix);
