// CMvPropertyList: named values guarded by a mutex, strong or weak when
// lists are merged, with a checksum, an XML form and a template expander.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvMutex.h"
#include "tinctor/foundation/MvTimeCode.h"
#include "tinctor/storage/MvValue.h"

class CMvError;
class CMvXMLFile;

// Sees each template field's value just before it is inserted.
class IMvTemplateHook {
 public:
  virtual void OnField(const CMvString& name, CMvString& value) = 0;

 protected:
  ~IMvTemplateHook() = default;
};

class CMvPropertyList {
 public:
  CMvPropertyList();
  virtual ~CMvPropertyList();
  CMvPropertyList(const CMvPropertyList&) = delete;
  CMvPropertyList& operator=(const CMvPropertyList&) = delete;

  // Takes ownership; replaces (deletes) a property of the same name.
  void SetValue(CMvValue* value);
  const CMvString& GetText(const CMvString& name) const;
  i32 GetInt(const CMvString& name) const;
  u32 GetU32(const CMvString& name) const;
  CMvTimeCode GetTimeCode(const CMvString& name) const;
  CMvString GetNameAt(u32 index) const;
  u32 GetCount() const;
  // Under the lock; valid until that property changes.
  const CMvValue* FindValue(const CMvString& name) const;
  void RemoveValue(const CMvString& name);
  void RemoveEmpty();
  void Clear();
  void MarkWeak(const CMvString& prefix);
  void Merge(CMvPropertyList& other, bool overrideEqual, const CMvString& prefix, bool excludePrefix);
  void UpdateCommon(CMvPropertyList& other, bool overrideEqual);
  u32 GetChecksum(const CMvString& prefix);
  void WriteXML(CMvString& out, u32 indent) const;
  // The reader stands inside the list's element. Null (and a report in
  // *error) for an unknown tag; a parse error passes to the caller.
  static CMvPropertyList* ReadXML(CMvXMLFile& reader, CMvError** error);

  static void ExpandTemplate(IMvTemplateHook* hook, CMvString& text, CMvPropertyList* properties,
                             double fps);
  static void StripTemplateFields(CMvString& text);

  // For callers that hold the lock themselves.
  const CMvIndex<CMvValue, 0>& GetIndex() const { return m_values; }
  CMvMutex& GetLock() const { return m_lock; }

 private:
  // -1 absent, 0 weak, 1 strong.
  int StrengthLocked(const CMvString& name) const;
  void SetLocked(CMvValue* value);

  CMvIndex<CMvValue, 0> m_values;
  u32 m_checksum;
  bool m_checksumValid;
  CMvString m_checksumPrefix;
  mutable CMvMutex m_lock;
};
