// Where the engine's shader instances get the parsed form of a shader
// template. "MORVEK.ColorSpace" is built in; every other shader comes from
// the installed source (the template library's parser and shader manager).
#pragma once

#include <memory>
#include <vector>

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"
#include "tinctor/script/MvScriptParser.h"

class CMvShaderLookupTable;

namespace Tinctor {

class CMvShaderParamStorage;

// A TEXTURE or TEXTURELIST declaration.
struct SMvTemplateTexture {
  CMvString name;         // the parameter that may name another file
  CMvString defaultName;  // file name used without that parameter
  u32 unit = 0;           // 1 to 15
  u32 target = 0;         // GL target, 0 for "3D or 1D by content"
};

// A LOOKUP table: rows of 1024 RGBA floats bound to a texture unit.
struct SMvTemplateLookupTable {
  CMvString name;
  u32 unit = 0;
  u32 rows = 0;
  std::vector<float> data;  // rows x 1024 x 4
  // The parsed table whose kinds bake data, when the template has one.
  std::shared_ptr<const CMvShaderLookupTable> prototype;
  // Refills data from the instance's script and the layer (publishing the
  // kinds' variables into the script); null keeps it.
  void (*update)(SMvTemplateLookupTable& table, CMvScriptParser& script,
                 const CMvShaderParamStorage& layer) = nullptr;
};

struct SMvCachedTemplate {
  CMvString passes;  // starts as the shader's name
  CMvString folder;  // of the template file, for texture names
  std::vector<SMvTemplateTexture> textures;
  std::vector<SMvTemplateLookupTable> lookupTables;
  CMvScriptParser script;
  double minPixelSize = 0.0;
};

// Fills the template of shaderName (passes, textures, tables, script with
// "__PixelSize" and "__AlgorithmVersion" already declared); false when there
// is no template of that name.
using MvShaderTemplateSourceFn = bool (*)(const CMvString& shaderName, SMvCachedTemplate& out);
// Null (the start) means TemplatesFromEngineFolder.
void SetShaderTemplateSource(MvShaderTemplateSourceFn source);
// The shader manager's template of that name in the engine folder, parsed by
// the template parser; its lookup tables bake through their kinds.
bool TemplatesFromEngineFolder(const CMvString& shaderName, SMvCachedTemplate& out);

// The built-in template of "MORVEK.ColorSpace" as text.
const char* CalibrationTemplateText();

// Parsed templates are kept for the process; this forgets them (a source
// installed later is asked again).
void ClearShaderTemplateCache();

}  // namespace Tinctor
