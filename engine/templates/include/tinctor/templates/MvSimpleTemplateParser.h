// CMvSimpleTemplateParser: reads a shader template, a markup document whose
// elements declare the shader's passes, controls (parameters with defaults),
// textures, lookup tables and script. The markup reader walks the document;
// template elements arrive in ParseElement, script blocks in AddScriptBlock.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/markup/MvTextRenderer.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/templates/MvShaderLookupTable.h"

namespace Tinctor {
class CMvShaderParamStorage;
}  // namespace Tinctor

class CMvSimpleTemplateParser : public CMvTextRenderer {
 public:
  struct STexture {
    CMvString source;
    u32 unit = 0;
    u32 target = 0;  // GL target; 0 for a texture list
    bool clampS = true;
    bool clampT = true;
    bool clampR = true;
    bool interpolate = true;
  };

  // One parsed template, as the engine caches it.
  struct SCachedTemplate {
    CMvString passes;
    CMvString folder;
    CMvDeletingIndex<STexture, 0> textures{128, 128};
    CMvDeletingIndex<CMvShaderLookupTable, 0> lookupTables{128, 128};
    CMvScriptParser script;
    double minPixelSize = 0;
  };

  CMvSimpleTemplateParser();
  ~CMvSimpleTemplateParser() override;

  // Parses text into the containers; script may be null (the script block is
  // then ignored). The entry's passes, when given before, name the template in
  // messages.
  void ParseTemplate(const CMvString& text, Tinctor::CMvShaderParamStorage* parameters,
                     CMvIndex<STexture, 0>* textures, CMvIndex<CMvShaderLookupTable, 0>* lookups,
                     CMvScriptParser* script, SCachedTemplate* entry, double* minPixelSize);
  bool ParseElement(const CTag& element, CMvTextObject*& object) override;
  bool AddScriptBlock(const CTag& element, const CMvString& text);
  bool ParseScript(const CTag& element, const CMvString& text) override { return AddScriptBlock(element, text); }
  void DeclareParameter(const CMvString& name, double value, bool noop);
  // condition ? a : b, resolved with the script's values (nested forms too).
  static CMvString EvaluateConditional(const CMvString& text, CMvScriptParser* script);

  const CMvString& GetScriptText() const { return m_scriptText; }

 private:
  bool DeclareColour(CMvString name, const CMvString& defaults, bool noop, bool zero);
  bool ParseCurveEditor(const CTag& element, CMvString name);
  bool ParseExtern(const CTag& element, const CMvString& name, bool noop);
  bool ParseVector(const CTag& element, const CMvString& name, bool noop);
  bool ParseRange(const CTag& element, CMvString name, bool control, bool noop);
  bool ParseTexture(const CTag& element, const CMvString& name, bool list);
  bool ParseLut(const CTag& element, const CMvString& name);
  bool ParseLookup(const CTag& element);
  bool ParseTabBar(const CTag& element);
  void StoreTexture(const CMvString& name, STexture* texture);

  Tinctor::CMvShaderParamStorage* m_parameters = nullptr;
  // The defaults declared in this parse, by upper-cased name: a template declares
  // a few dozen, so a flat list without a node or text per name is the cheaper map.
  std::vector<std::pair<std::string, double>> m_defaults;
  // Beyond a few dozen names the list is searched through this index instead.
  std::unordered_map<std::string, size_t> m_defaultIndex;
  CMvIndex<STexture, 0>* m_textures = nullptr;
  CMvIndex<CMvShaderLookupTable, 0>* m_lookups = nullptr;
  CMvString m_scriptText;
  SCachedTemplate* m_entry = nullptr;
  double* m_minPixelSize = nullptr;
};
