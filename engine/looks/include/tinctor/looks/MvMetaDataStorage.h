// Named-value storage: a handle over a shared, reference-counted record that
// doubles as the undo record. Writes detach first (copy on write).
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/storage/MvValue.h"

namespace Tinctor {

class CMvMetaDataStorage : public CMvUniqueObject,
                           public CMvUndoableObject,
                           public CMvRunTimeTypeInfo {
 public:
  // Values by name, keys without case. Owns its values.
  class CData : public CMvIndex<CMvValue, 0>, public CMvUndoData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    CData();
    ~CData() override;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;
    // A new record of the same kind holding copies of every value.
    virtual CData* Clone() const;
    u32 GetMemorySize() override;

    // Stores value under its name, deleting a value it replaces.
    void Put(CMvValue* value);

   protected:
    void CopyValuesFrom(const CData& source);
  };

  MV_DECLARE_CLASS_TYPE_ID()
  CMvMetaDataStorage();
  // Adopts the caller's reference.
  explicit CMvMetaDataStorage(CData* record);
  // Shares the source's record.
  CMvMetaDataStorage(const CMvMetaDataStorage& other);
  CMvMetaDataStorage& operator=(const CMvMetaDataStorage&) = delete;
  ~CMvMetaDataStorage() override;

  virtual void SetParameter(const CMvString& name, double value, const CMvString& defaultText);
  virtual void SetParameter(const CMvString& name, const CMvString& text, const CMvString& defaultText);
  virtual void RemoveParameters(const CMvString& patterns);
  virtual CMvValue* FindParameter(const CMvString& name) const;
  virtual CMvValue* GetParameterAt(u32 index) const;
  virtual CMvValue* GetOrAddParameter(const CMvString& name, const CMvMetaDataStorage* templ);
  virtual CMvValue* GetParameterAtForEdit(u32 index);
  virtual void GetOrAddDouble(const CMvString& name, double& value, const CMvString& defaultText);
  virtual void GetOrAddText(const CMvString& name, CMvString& text, const CMvString& defaultText);
  virtual CData* CreateData();

  // CMvUndoableObject
  CMvUndoData* GetUndoData() override;
  void RestoreUndoData(CMvUndoData* record) override;

  void Detach();
  u32 GetParameterCount() const { return m_data->GetCount(); }
  CMvString GetScriptText() const;
  CData* GetData() const { return m_data; }

 protected:
  // Re-points the handle at record (one reference added); true when taken.
  bool Adopt(CMvUndoData* record, u32 requiredClassId);

  CData* m_data;
};

}  // namespace Tinctor
