// CMvShaderLookupTable: the lookup tables a shader template declares. Each
// table holds an ordered list of lookup functions, bakes them into rows of
// 1024 RGBA float entries, republishes a few baked end values as script
// variables and uploads the rows as one 1024 x rows float texture.
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvScriptParser;
namespace Tinctor {
class CMvShaderParamStorage;
}

class CMvShaderLookupTable {
 public:
  static constexpr u32 kEntries = 1024;
  static constexpr u32 kRowFloats = kEntries * 4;
  static constexpr u32 kNoTexture = 0xFFFFFFFFu;
  // A channel code is row x 4096 + component; rows at or above this do not fit a code.
  static constexpr u32 kMaxRows = 1u << 20;

  // One curve set of a table; kinds are the derived classes (MvLookupFunctions.h).
  class CFunction {
   public:
    struct SVariable {
      CMvString name;
      double value[4];
      CMvString text;
    };

    // Template form: the names of the variables text, values unread, texts "#".
    explicit CFunction(const CMvString& variables);
    // Clone form: names and cached values; the cached texts are left empty.
    CFunction(const CFunction& other);
    CFunction& operator=(const CFunction&) = delete;
    virtual ~CFunction();

    virtual void Bake(float* rows, const Tinctor::CMvShaderParamStorage* params, CMvString name) = 0;
    virtual CFunction* Clone() const = 0;
    virtual void PublishVariables(const float* rows, CMvScriptParser* parser) const;

    // Reads the script values and parameter texts of the variables; true when any moved.
    bool UpdateVariables(const Tinctor::CMvShaderParamStorage* params, const CMvScriptParser* parser);

    u32 GetMaxRow() const { return m_maxRow; }
    u32 GetVariableCount() const { return m_variables.GetCount(); }
    const SVariable* GetVariable(u32 i) const { return m_variables.GetAt(i); }
    u32 GetChannelCount() const { return m_channelCount; }
    u32 GetChannel(u32 i) const { return i < m_channelCount ? m_channels[i] : 0; }

   protected:
    // Parses the channel list into count codes (derived constructors).
    void ParseChannels(const CMvString& list, u32 count);
    void CopyChannels(const CFunction& other);
    // Component k of variable n's cached value.
    double V(u32 n, u32 k = 0) const { return m_variables.GetAt(n)->value[k]; }
    float* Channel(float* rows, u32 k) const { return rows + m_channels[k]; }
    const float* Channel(const float* rows, u32 k) const { return rows + m_channels[k]; }

    u32 m_maxRow = 0;
    CMvDeletingCompactArray<SVariable> m_variables{128, 128};
    u32 m_channels[4] = {0, 0, 0, 0};
    u32 m_channelCount = 0;
  };

  // The twelve kinds, by kind number (MvLookupFunctions.h).
  class CHLSRangeFunction;
  class CLowMidHighFunction;
  class CHueSatCurveFunction;
  class CPrimaryRGBCurvesFunction;
  class CToneCurvesFunction;
  class CWheelsFunction;
  class CExposureFunction;
  class CExposure2Function;
  class CSplitToningFunction;
  class CFadeFunction;
  class CContrastFunction;
  class CSoftKneeFunction;
  static constexpr u32 kKindCount = 12;
  // The kind of a function of the given number, null outside 0..11.
  static CFunction* CreateFunction(u32 kind, const CMvString& channels, const CMvString& variables);

  explicit CMvShaderLookupTable(u32 textureUnit);
  // An instance of a prototype: its functions cloned, no store, no texture.
  explicit CMvShaderLookupTable(const CMvShaderLookupTable* prototype);
  CMvShaderLookupTable(const CMvShaderLookupTable&) = delete;
  CMvShaderLookupTable& operator=(const CMvShaderLookupTable&) = delete;
  virtual ~CMvShaderLookupTable();

  // Kinds 0..11; any other number adds nothing.
  void AddFunction(u32 kind, const CMvString& channels, const CMvString& variables);
  // Brings the store and the published variables up to date. False when the
  // store could not be allocated: the table then holds no store and bakes nothing.
  bool Update(CMvScriptParser* parser, const Tinctor::CMvShaderParamStorage* params, CMvString name);
  // Needs a current OpenGL context (glActiveTexture from the engine's extension table).
  void UploadTexture();
  // Linear interpolation of a row at x in [0, 1]; rows outside the store leave out as it was.
  void SampleRow(u32 row, float x, float out[4]) const;

  u32 GetFunctionCount() const { return m_functions.GetCount(); }
  const CFunction* GetFunction(u32 i) const { return m_functions.GetAt(i); }
  u32 GetRowCount() const { return m_rowCount; }
  u32 GetAllocatedRows() const { return m_allocatedRows; }
  u32 GetUploadedRows() const { return m_uploadedRows; }
  const float* GetRows() const { return m_rows; }
  bool HasStore() const { return m_rows != nullptr; }
  u32 GetTextureUnit() const { return m_textureUnit; }
  u32 GetTexture() const { return m_texture; }
  bool IsUploaded() const { return m_uploaded; }

 private:
  bool GrowStore();
  void DropStore();
  void DropTexture();

  CMvDeletingCompactArray<CFunction> m_functions{128, 128};
  u32 m_rowCount = 0;
  u32 m_allocatedRows = 0;
  u32 m_uploadedRows = 0;
  float* m_rows = nullptr;
  u8* m_rowAllocation = nullptr;
  u32 m_textureUnit = 0;
  u32 m_texture = kNoTexture;
  bool m_uploaded = false;
};

// The store's allocation, a function of its own file so that a test can link its own.
// Returns null when the bytes cannot be had; the bytes are zero.
u8* MvAllocateLookupStore(size_t bytes);
void MvFreeLookupStore(u8* block);
