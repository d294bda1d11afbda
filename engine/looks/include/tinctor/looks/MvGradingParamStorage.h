// A grading: ordered layers with group markers and a selected layer in a
// shared, copy-on-write record that is also the undo record. The grading is
// reference counted and known to the compositing engine by its unique name.
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvStorage.h"

class CMvXMLFile;
class CMvError;
class CMvTimeMapper;

namespace Tinctor {

class CMvShaderParamStorage;
class CMvShadingMask;

class CMvGradingParamStorage : public CMvUniqueObject,
                               public CMvUndoableObject,
                               public CMvUndoData,
                               public IMvXMLObject,
                               public IMvXMLObjectFactory {
 public:
  class CData : public CMvUndoData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    CData();
    // Deep copies of the source's layers, owned by owner.
    CData(const CData& source, CMvGradingParamStorage* owner);
    CData& operator=(const CData&) = delete;
    ~CData() override;
    u32 GetMemorySize() override;

    CMvDeletingCompactArray<CMvShaderParamStorage> layers{128, 128};
    u32 selected = 0;
  };

  MV_DECLARE_CLASS_TYPE_ID()
  CMvGradingParamStorage();
  // Nothing shared with the source; a new id and name.
  CMvGradingParamStorage(const CMvGradingParamStorage& other);
  CMvGradingParamStorage& operator=(const CMvGradingParamStorage&) = delete;
  ~CMvGradingParamStorage() override;

  // Main slots after the destructor: RenewId (name follows the id), Detach.
  void RenewId() override;
  virtual void Detach();

  // CMvUndoableObject
  CMvUndoData* GetUndoData() override;
  void RestoreUndoData(CMvUndoData* record) override;
  CMvUndoData* GetOwnUndoData() override { return this; }

  // CMvUndoData
  u32 GetMemorySize() override;

  // IMvXMLObject
  void WriteXML(CMvString& out, u32 indent) override;
  IMvXMLObject* Clone() override { return new CMvGradingParamStorage(*this); }
  void Release() override { ReleaseReference(); }
  // IMvXMLObjectFactory
  IMvXMLObject* CreateFromXML(CMvXMLFile& reader) override;

  IMvXMLObject* AsXMLObject() { return this; }
  static u32 DataClassTypeId() { return CData::ClassTypeId(); }

  void Assign(const CMvGradingParamStorage& source, bool layersOnly);
  const CMvString& GetName() const { return m_name; }
  CData* GetData() const { return m_data; }

  // Keyframe fields: plain fields of the handle.
  double GetTime() const { return m_time; }
  void SetTime(double t) { m_time = t; }
  u8 GetTween() const { return m_tween; }
  void SetTween(u8 v) { m_tween = v; }
  double GetEaseIn() const { return m_easeIn; }
  void SetEaseIn(double v) { m_easeIn = v; }
  double GetEaseOut() const { return m_easeOut; }
  void SetEaseOut(double v) { m_easeOut = v; }

  // Layers.
  u32 GetLayerCount() const { return m_data->layers.GetCount(); }
  CMvShaderParamStorage* GetShader(u32 index) const { return m_data->layers.GetAt(index); }
  CMvShaderParamStorage* GetShaderForEdit(u32 index);
  // The index of the appended layer, -1 when the list cannot grow.
  i32 AddShader(CMvShaderParamStorage* layer);
  bool InsertShader(u32 index, CMvShaderParamStorage* layer);
  void RemoveShader(u32 index);
  void SetSelectedLayer(u32 index);
  u32 GetSelectedLayer() const { return m_data->selected; }
  u32 IndexOfShader(const CMvShaderParamStorage* layer) const;
  bool ContainsShader(const CMvShaderParamStorage* layer) const {
    return IndexOfShader(layer) != 0xFFFFFFFFu;
  }
  // Makes masks for layers that had none.
  bool ContainsShadingMask(const CMvShadingMask* mask);
  bool IsEmpty() const { return GetLayerCount() == 0; }

  // Layer flags.
  void SetLayerVisible(u32 index, u8 visible);
  void EnableAllLayers();
  void SetLayerEnabled(u32 index, u8 enabled);
  void ClearMarks();
  void MarkLinkChains();
  u32 CountMarked() const;

  // Groups and multi-layer operations.
  void BalanceGroups();
  void DeleteMarked(u32* tracked);
  CMvGradingParamStorage* CopyMarked();
  bool InsertGrading(u32 index, const CMvGradingParamStorage& source, const CMvString& groupName,
                     bool keepGroup, bool keepMarks);

  // Colour groups.
  bool IsColorGroup() const;
  u32 GetColorGroupEnd() const;
  void RemoveColorGroup();
  void StripInternalParameters();

  // Queries.
  bool HasGrayOut() const;
  void ClearGrayOutAll();
  bool HasVectorMask() const;
  bool HasAnimatedMasks();
  bool HasAlphaShader() const;
  bool HasOnlyUnlistedShaders() const;
  bool GetAscCdl(double* slope, double* offset, double* power) const;
  static bool IsUnlistedShader(const CMvShaderParamStorage& layer);

  // The masks' keys of the unlinked layers, for keyframe shifts and retimes.
  void ShiftMaskKeyframes(double dt, bool notify);
  void RetimeMaskKeyframes(const CMvTimeMapper& mapper, bool forward, bool notify);
  void SetMasksTime(double t);

  // Neutral as a whole: hidden groups are passed over.
  bool IsNeutral(bool ignoreGrayOut) const;

  // XML of one layer; nothing for an unnamed or placeholder layer.
  static void WriteShaderXML(const CMvShaderParamStorage& layer, CMvString& out, u32 indent,
                             bool maskFlag);
  // The reader stands on the opening tag. Null for an element without
  // children; a tag-reader error frees the partial layer and passes on.
  static CMvShaderParamStorage* ReadShader(CMvXMLFile& file, CMvError** error);
  // The grading element; null when it cannot be read.
  static CMvGradingParamStorage* ReadGrading(CMvXMLFile& file);
  // Appends the shaders of a look file (its mask to every layer, all but the
  // first linked); false for an unreadable or malformed file.
  bool ReadLook(const CMvString& path, u32* lutSize, bool keepColorSpace);
  static bool ReportOlderFormat(CMvGradingParamStorage* grading, CMvXMLFile& file, CMvError** error);

  static void WriteBinaryBlockXML(const u8* bytes, u32 sizeValue, u32 byteCount, CMvString& out,
                                  const CMvString& elementName);

 private:
  void RenewName();
  void TakeRecordOf(const CMvGradingParamStorage& source);

  CData* m_data;
  CMvString m_name;
  double m_time = 0.0;
  u8 m_tween = 0;
  double m_easeIn = 1.0;
  double m_easeOut = 1.0;
};

}  // namespace Tinctor
