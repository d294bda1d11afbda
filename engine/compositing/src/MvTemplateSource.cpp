// Shader templates for the engine's layers: the files the shader manager finds
// in the engine folder, parsed by the template parser into the form the
// shader instances cache.
#include "tinctor/compositing/MvShaderTemplateSource.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/templates/MvShaderLookupTable.h"
#include "tinctor/templates/MvShaderManager.h"
#include "tinctor/templates/MvSimpleTemplateParser.h"

namespace Tinctor {
namespace {

// A fresh instance of the template's table baked for this layer.
void UpdateTable(SMvTemplateLookupTable& table, CMvScriptParser& script, const CMvShaderParamStorage& layer) {
  if (!table.prototype) return;
  CMvShaderLookupTable instance(table.prototype.get());
  if (!instance.Update(&script, &layer, table.name) || !instance.HasStore() || instance.GetRowCount() == 0) {
    // No store: the binding finds no table and the layer fails as without one.
    table.rows = 0;
    table.data.clear();
    return;
  }
  table.rows = instance.GetRowCount();
  table.data.assign(instance.GetRows(), instance.GetRows() + size_t(table.rows) * 1024 * 4);
}

}  // namespace

bool TemplatesFromEngineFolder(const CMvString& shaderName, SMvCachedTemplate& out) {
  CMvShaderManager* manager = CMvShaderManager::GetInstance();
  CMvShaderTemplate* file = manager ? manager->FindTemplate(shaderName) : nullptr;
  if (!file) return false;
  const CMvString text = file->GetText();
  CMvSimpleTemplateParser parser;
  CMvSimpleTemplateParser::SCachedTemplate entry;
  entry.passes = out.passes;
  CMvShaderParamStorage defaults;
  double minPixelSize = 0;
  parser.ParseTemplate(text, &defaults, &entry.textures, &entry.lookupTables, &out.script, &entry, &minPixelSize);
  out.passes = entry.passes;
  out.folder = GetFolderOfPath(file->GetPath());
  out.minPixelSize = minPixelSize;
  for (u32 i = 0; i < entry.textures.GetCount(); ++i) {
    const CMvSimpleTemplateParser::STexture* t = entry.textures.GetAt(i);
    const CMvString* name = entry.textures.KeyAt(i);
    if (!t || !name) continue;
    out.textures.push_back({*name, t->source, t->unit, t->target});
  }
  for (u32 i = 0; i < entry.lookupTables.GetCount(); ++i) {
    const CMvString* name = entry.lookupTables.KeyAt(i);
    CMvShaderLookupTable* parsed = entry.lookupTables.GetAt(i);
    if (!parsed || !name) continue;
    SMvTemplateLookupTable table;
    table.name = *name;
    table.unit = parsed->GetTextureUnit();
    // The cache keeps its own copy of the kinds; the parser's index frees its.
    table.prototype = std::make_shared<CMvShaderLookupTable>(parsed);
    table.update = &UpdateTable;
    out.lookupTables.push_back(std::move(table));
  }
  return true;
}

}  // namespace Tinctor
