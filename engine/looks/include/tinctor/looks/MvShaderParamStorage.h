// One layer of a grading: shader name, parameters and the layer's settings.
#pragma once

#include "tinctor/looks/MvMetaDataStorage.h"

namespace Tinctor {

class CMvShadingMask;
class CMvGradingParamStorage;

class CMvShaderParamStorage : public CMvMetaDataStorage {
 public:
  class CShaderData : public CMvMetaDataStorage::CData {
   public:
    MV_DECLARE_CLASS_TYPE_ID()
    CShaderData();
    ~CShaderData() override;
    CData* Clone() const override;
    u32 GetMemorySize() override;

    CMvString shaderName;
    CMvString customName;
    u8 visible = 1;
    u8 lockedVisible = 0;
    u8 enabled = 1;
    u8 marked = 0;
    float opacity = 1.0f;
    u8 maskActive = 0;
    u8 linked = 0;
    CMvShadingMask* shadingMask = nullptr;  // one counted reference
    u32 mask = 0;
    u32 vectorMask = 0;
  };

  MV_DECLARE_CLASS_TYPE_ID()
  CMvShaderParamStorage();
  // A private copy of the source's record, the same owner.
  CMvShaderParamStorage(const CMvShaderParamStorage& other);
  CMvShaderParamStorage& operator=(const CMvShaderParamStorage&) = delete;
  ~CMvShaderParamStorage() override;

  using CMvMetaDataStorage::SetParameter;
  void SetParameter(const CMvString& name, double value, const CMvString& defaultText) override;
  void SetParameter(const CMvString& name, const CMvString& text, const CMvString& defaultText) override;
  CMvValue* FindParameter(const CMvString& name) const override;
  CMvValue* GetOrAddParameter(const CMvString& name, const CMvMetaDataStorage* templ) override;
  CData* CreateData() override;
  void RestoreUndoData(CMvUndoData* record) override;
  // The names the importer's colour path uses for the same operations.
  CMvValue* FindValue(const CMvString& name) const { return FindParameter(name); }
  void SetDoubleValue(const CMvString& name, double value, const CMvString& text) {
    SetParameter(name, value, text);
  }

  static CMvString CanonicalName(const CMvString& name);

  // Copy-on-write setters.
  void SetName(const CMvString& name);
  void SetCustomName(const CMvString& name);
  void SetVisible(u8 v);
  void SetLockedVisible(u8 v);
  void SetMaskActive(u8 v);
  void SetOpacity(float v);
  void SetMask(u32 v);
  void SetVectorMask(u32 v);
  void SetLinked(u8 v);
  // Written in the shared record: every sharer sees them, undo does not keep them.
  void SetEnabled(u8 v) { Data()->enabled = v; }
  void SetMarked(u8 v) { Data()->marked = v; }
  void SetOwner(CMvGradingParamStorage* owner) { m_owner = owner; }
  CMvGradingParamStorage* GetOwner() const { return m_owner; }

  const CMvString& GetName() const { return Data()->shaderName; }
  const CMvString& GetCustomName() const { return Data()->customName; }
  const CMvString& GetDisplayName() const;
  bool IsVisible() const { return Data()->visible != 0; }
  bool IsEnabled() const { return Data()->enabled != 0; }
  bool IsLinked() const { return Data()->linked != 0; }
  bool IsLockedVisible() const { return Data()->lockedVisible != 0; }
  bool IsMarked() const { return Data()->marked != 0; }
  bool IsMaskActive() const { return Data()->maskActive != 0; }
  float GetOpacity() const { return Data()->opacity; }
  u32 GetMask() const { return Data()->mask; }
  u32 GetVectorMask() const { return Data()->vectorMask; }
  bool IsGroupBegin() const;
  bool IsGroupEnd() const;

  // The mask of the layer's anchor, made (in place) when it has none.
  CMvShadingMask* GetShadingMask();
  void SetShadingMask(CMvShadingMask* mask);
  // The layer whose record holds the chain's mask: this one without owner.
  CMvShaderParamStorage* GetAnchor();

  bool IsGrayedOut() const;
  void ClearGrayOut();
  static bool IsEqual(const CShaderData& a, const CShaderData& b);
  u32 GetMemorySize() const;
  void UpgradeHLSRanges();
  void GetPrimaryRanges(bool* overall, bool* low, bool* mid, bool* high) const;

  // Neutrality: a neutral layer leaves the image unchanged and is not rendered.
  static bool IsTabledShader(const CMvString& name);
  bool HasDefaultParameters(bool ignoreGrayOut) const;
  bool IsNeutral(bool ignoreGrayOut) const;
  bool IsActive() const { return IsVisible() && IsEnabled(); }
  // "Linearize" and "HighlightRecovery" undo each other in pairs.
  bool IsLinearising() const;

  CShaderData* Data() const { return static_cast<CShaderData*>(m_data); }

 private:
  CMvGradingParamStorage* m_owner = nullptr;
  u8 m_flag = 1;
};

}  // namespace Tinctor
