// CMvStorage: the engine's hierarchical name/value storage interface, and the
// interfaces of objects that write themselves into storage XML.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTimeCode.h"
#include "tinctor/storage/MvRect.h"
#include "tinctor/storage/MvValue.h"

class CMvXMLFile;

// Shared by reference count; the holder of the last reference releases it.
class IMvXMLObject {
 public:
  virtual ~IMvXMLObject() = default;
  // Appends the object's element(s), lines indented by indent, ending "\n".
  virtual void WriteXML(CMvString& out, u32 indent) = 0;
  virtual IMvXMLObject* Clone() = 0;
  virtual void Release() = 0;
};

class IMvXMLObjectFactory {
 public:
  // A new object holding one reference, or null for a subtree it does not know.
  virtual IMvXMLObject* CreateFromXML(CMvXMLFile& reader) = 0;

 protected:
  ~IMvXMLObjectFactory() = default;
};

// Names are dotted paths compared without regard to case; getters return the
// default when a name is missing or its text does not parse.
class CMvStorage : public CMvRunTimeTypeInfo {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvStorage() { AddTypeId(ClassTypeId()); }
  CMvStorage(const CMvStorage&) = delete;
  CMvStorage& operator=(const CMvStorage&) = delete;
  ~CMvStorage() override = default;

  virtual u32 GetU32(const CMvString& name, u32 deflt) = 0;
  virtual i32 GetInt(const CMvString& name, i32 deflt) = 0;
  virtual u8 GetU8(const CMvString& name, u8 deflt) = 0;
  virtual double GetDouble(const CMvString& name, double deflt) = 0;
  virtual bool GetBool(const CMvString& name, bool deflt) = 0;
  virtual u64 GetU64(const CMvString& name, u64 deflt) = 0;
  virtual u32 GetColor(const CMvString& name, u32 deflt) = 0;
  virtual CMvString GetString(const CMvString& name, const CMvString& deflt) = 0;
  virtual CMvPoint GetPoint(const CMvString& name, CMvPoint deflt) = 0;
  virtual CMvRect GetRect(const CMvString& name, CMvRect deflt) = 0;
  virtual CMvTimeCode GetTimeCode(const CMvString& name, const CMvTimeCode& deflt) = 0;

  virtual u32 GetOrAddU32(const CMvString& name, u32 deflt) = 0;
  virtual i32 GetOrAddInt(const CMvString& name, i32 deflt) = 0;
  virtual u8 GetOrAddU8(const CMvString& name, u8 deflt) = 0;
  virtual double GetOrAddDouble(const CMvString& name, double deflt) = 0;
  virtual bool GetOrAddBool(const CMvString& name, bool deflt) = 0;
  virtual u64 GetOrAddU64(const CMvString& name, u64 deflt) = 0;
  virtual u32 GetOrAddColor(const CMvString& name, u32 deflt) = 0;
  virtual CMvString GetOrAddString(const CMvString& name, const CMvString& deflt) = 0;
  virtual CMvPoint GetOrAddPoint(const CMvString& name, CMvPoint deflt) = 0;
  virtual CMvRect GetOrAddRect(const CMvString& name, CMvRect deflt) = 0;
  virtual CMvTimeCode GetOrAddTimeCode(const CMvString& name, const CMvTimeCode& deflt) = 0;

  virtual u32 GetBlobSize(const CMvString& name) = 0;
  virtual bool GetBlob(const CMvString& name, u8* buffer, u32 size, u8 fill) = 0;

  virtual void SetTimeCode(const CMvString& name, const CMvTimeCode& v) = 0;
  virtual void SetRect(const CMvString& name, CMvRect v) = 0;
  virtual void SetPoint(const CMvString& name, CMvPoint v) = 0;
  virtual void SetBlob(const CMvString& name, const u8* data, u32 size) = 0;
  virtual void SetValue(const CMvString& name, const CMvValue& v) = 0;
  // Converts and calls the CMvString form on this object.
  virtual void SetString(const CMvString& name, const char* text);
  virtual void SetString(const CMvString& name, const CMvString& text) = 0;
  virtual void SetU64(const CMvString& name, u64 v) = 0;
  virtual void SetBool(const CMvString& name, bool v) = 0;
  virtual void SetDouble(const CMvString& name, double v) = 0;
  virtual void SetU8(const CMvString& name, u8 v) = 0;
  virtual void SetInt(const CMvString& name, i32 v) = 0;
  virtual void SetU32(const CMvString& name, u32 v) = 0;
  virtual void SetColor(const CMvString& name, u32 rgba) = 0;

  virtual bool Load() = 0;
  virtual bool Save(bool sorted) = 0;

  // Defaults of a storage that neither enumerates nor keeps objects.
  virtual u32 GetValueCount();
  virtual CMvValue* FindValue(const CMvString& name);
  virtual const CMvValue* FindValue(const CMvString& name) const;
  virtual CMvValue* GetValueAt(u32 index);
  virtual const CMvValue* GetValueAt(u32 index) const;
  virtual CMvValue* DetachValueAt(u32 index);
  virtual void Clear();
  virtual const CMvString* GetNameAt(u32 index);
  virtual IMvXMLObject* FindObject(const CMvString& name);
  virtual const IMvXMLObject* FindObject(const CMvString& name) const;
  virtual bool RegisterObject(const CMvString& name, IMvXMLObject* object);
  virtual IMvXMLObject* UnregisterObject(const CMvString& name);
};
