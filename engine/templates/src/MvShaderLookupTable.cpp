/*
 * Keeps rows of float entries that a list of functions bakes from script variables and parameters,
 * and copies them to a GL texture. Update refreshes the variables, rebakes when something changed
 * or the last bake is not uploaded yet, and publishes derived values to the parser. UploadTexture
 * then sends the rows and needs a current GL context. The two share m_uploaded: a change clears
 * it, an upload sets it. Store and texture have the same number of rows, so growing one drops the
 * other.
 */
#include "tinctor/templates/MvShaderLookupTable.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>
#include <cmath>

#include "tinctor/glext/MvOpenGLExtensions.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/script/MvScriptParser.h"
#include "tinctor/templates/MvLookupFunctions.h"

using Tinctor::CMvShaderParamStorage;
using CFunction = CMvShaderLookupTable::CFunction;

// ------------------------------------------------------------ functions

CFunction::CFunction(const CMvString& variables) {
  CMvString rest = variables;
  CMvString name;
  while (rest.NextToken(",", name)) {
    auto* v = new SVariable;
    v->name = name;
    // Together with the text below, a start value that real input will hardly equal, so the first
    // UpdateVariables reports a change.
    for (double& c : v->value) c = DBL_MAX;
    v->text = "#";
    m_variables.Add(v);
  }
}

// Copies names, values and the highest row; the channels are carried over by CopyChannels.
CFunction::CFunction(const CFunction& other) : m_maxRow(other.m_maxRow) {
  for (u32 i = 0; i < other.m_variables.GetCount(); ++i) {
    const SVariable* from = other.m_variables.GetAt(i);
    auto* v = new SVariable;
    v->name = from->name;
    for (u32 k = 0; k < 4; ++k) v->value[k] = from->value[k];
    m_variables.Add(v);
  }
}

CFunction::~CFunction() = default;

void CFunction::PublishVariables(const float*, CMvScriptParser*) const {}

// Reads entries such as "2g": the last letter picks the component, the number before it the row.
// The stored code is a float offset, as one row has 1024 entries of 4 floats: "2g" gives 1 + 2 *
// 4096 = 8193.
void CFunction::ParseChannels(const CMvString& list, u32 count) {
  m_channelCount = count;
  m_maxRow = 0;
  CMvString rest = list;
  CMvString token;
  for (u32 slot = 0; slot < count && rest.NextToken(",", token); ++slot) {
    token.Trim("\n\t \r");
    u32 component = 0;
    if (token.GetLength() > 0) {
      static constexpr const char* kLetters[4] = {"rRxX", "gGyY", "bBzZ", "aAwW"};
      const char last = token[token.GetLength() - 1];
      for (u32 c = 0; c < 4; ++c)
        for (const char* l = kLetters[c]; *l; ++l)
          if (last == *l) {
            // Kept one higher than the component, so that 0 means no letter was found and the text
            // is left whole.
            component = c + 1;
            break;
          }
      if (component) token.DeleteRight(1);
      component = component ? component - 1 : 0;
    }
    token.Trim("\n\t \r");
    u32 row = 0;
    // A row whose code would not fit 32 bits is read as unparsable.
    if (token.ParseUInt(row, 0, kMaxRows - 1)) {
      m_channels[slot] = component + row * 4096;
      if (row > m_maxRow) m_maxRow = row;
    } else {
      // Without a readable number the channel lies in row 0.
      m_channels[slot] = component;
    }
  }
}

void CFunction::CopyChannels(const CFunction& other) {
  m_channelCount = other.m_channelCount;
  for (u32 k = 0; k < 4; ++k) m_channels[k] = other.m_channels[k];
}

// Goes through all variables even after finding a change, so that the remembered values are
// current for the next call. Without a parser the components read as 0.
bool CFunction::UpdateVariables(const CMvShaderParamStorage* params, const CMvScriptParser* parser) {
  static constexpr const char* kSuffix[4] = {".x", ".y", ".z", ".w"};
  bool changed = false;
  for (u32 i = 0; i < m_variables.GetCount(); ++i) {
    SVariable* v = m_variables.GetAt(i);
    for (u32 k = 0; k < 4; ++k) {
      const double now = parser ? parser->GetVariable(v->name + kSuffix[k], 0.0) : 0.0;
      if (std::fabs(v->value[k] - now) > 1e-9) {
        v->value[k] = now;
        changed = true;
      }
    }
    const CMvValue* p = params ? params->FindParameter(v->name) : nullptr;
    if (p && !p->GetText().IsEqualNoCase(v->text)) {
      v->text = p->GetText();
      changed = true;
    }
  }
  return changed;
}

// ------------------------------------------------------------ store

CMvShaderLookupTable::CMvShaderLookupTable(u32 textureUnit) : m_textureUnit(textureUnit) {}

// Takes over the layout and clones the functions, but neither rows nor texture, since each table
// frees its own.
CMvShaderLookupTable::CMvShaderLookupTable(const CMvShaderLookupTable* prototype)
    : m_rowCount(prototype->m_rowCount), m_textureUnit(prototype->m_textureUnit) {
  for (u32 i = 0; i < prototype->m_functions.GetCount(); ++i)
    m_functions.Add(prototype->m_functions.GetAt(i)->Clone());
}

// Deletes the GL texture if there is one, so the context that owns it must be current.
CMvShaderLookupTable::~CMvShaderLookupTable() {
  DropTexture();
  MvFreeLookupStore(m_rowAllocation);
}

CFunction* CMvShaderLookupTable::CreateFunction(u32 kind, const CMvString& channels, const CMvString& variables) {
  switch (kind) {
    case 0: return new CHLSRangeFunction(channels, variables);
    case 1: return new CLowMidHighFunction(channels, variables);
    case 2: return new CHueSatCurveFunction(channels, variables);
    case 3: return new CPrimaryRGBCurvesFunction(channels, variables);
    case 4: return new CToneCurvesFunction(channels, variables);
    case 5: return new CWheelsFunction(channels, variables);
    case 6: return new CExposureFunction(channels, variables);
    case 7: return new CExposure2Function(channels, variables);
    case 8: return new CSplitToningFunction(channels, variables);
    case 9: return new CFadeFunction(channels, variables);
    case 10: return new CContrastFunction(channels, variables);
    case 11: return new CSoftKneeFunction(channels, variables);
    default: return nullptr;
  }
}

void CMvShaderLookupTable::AddFunction(u32 kind, const CMvString& channels, const CMvString& variables) {
  CFunction* f = CreateFunction(kind, channels, variables);
  if (!f) return;
  // The list refused the function, so it is still owned here and must be deleted.
  if (m_functions.Add(f) == 0xFFFFFFFFu) {
    delete f;
    return;
  }
  // Rows count from 0: a highest row of 2 needs 3 rows.
  if (f->GetMaxRow() + 1 > m_rowCount) m_rowCount = f->GetMaxRow() + 1;
}

void CMvShaderLookupTable::DropTexture() {
  if (m_texture != kNoTexture) {
    const GLuint name = m_texture;
    glDeleteTextures(1, &name);
  }
  m_texture = kNoTexture;
  m_uploaded = false;
  m_uploadedRows = 0;
}

void CMvShaderLookupTable::DropStore() {
  MvFreeLookupStore(m_rowAllocation);
  m_rowAllocation = nullptr;
  m_rows = nullptr;
  m_allocatedRows = 0;
}

bool CMvShaderLookupTable::GrowStore() {
  if (m_rowCount <= m_allocatedRows) return true;
  // Capacity doubles, so a need of 5 rows allocates 8.
  u32 rows = m_allocatedRows ? m_allocatedRows : 1;
  while (rows < m_rowCount) rows *= 2;
  // The new block first: a failed growth must not leave the old one half freed.
  u8* block = MvAllocateLookupStore(size_t(rows) * kRowFloats * sizeof(float) + 16);
  // The old rows are not copied; Update bakes all functions again right after a growth.
  DropStore();
  if (!block) {
    DropTexture();
    return false;
  }
  m_rowAllocation = block;
  // Rounds up to a 16-byte boundary within the 16 spare bytes. Only m_rowAllocation may be passed
  // to the free function.
  m_rows = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  m_allocatedRows = rows;
  // The upload writes all allocated rows into the existing texture, so one of another height has
  // to go.
  if (m_texture != kNoTexture && m_uploadedRows != rows) DropTexture();
  return true;
}

bool CMvShaderLookupTable::Update(CMvScriptParser* parser, const CMvShaderParamStorage* params, CMvString name) {
  // The variables are read on every call: a bake still waiting for its upload
  // must not be redone with the values of the change before.
  bool changed = false;
  // No early exit: each function has to take in its new values.
  for (u32 i = 0; i < m_functions.GetCount(); ++i)
    if (m_functions.GetAt(i)->UpdateVariables(params, parser)) changed = true;
  if (changed) m_uploaded = false;
  if (m_uploaded && m_rows) {
    // Nothing to bake, but the values are published again from the existing rows.
    for (u32 i = 0; i < m_functions.GetCount(); ++i) m_functions.GetAt(i)->PublishVariables(m_rows, parser);
    return true;
  }
  if (!GrowStore()) return false;
  for (u32 i = 0; i < m_functions.GetCount(); ++i) {
    CFunction* f = m_functions.GetAt(i);
    f->Bake(m_rows, params, name);
    f->PublishVariables(m_rows, parser);
  }
  return true;
}

void CMvShaderLookupTable::UploadTexture() {
  if (!m_rows && !m_uploaded) return;
  bool fresh = false;
  if (m_texture == kNoTexture) {
    GLuint name = kNoTexture;
    glGenTextures(1, &name);
    if (name == kNoTexture) return;
    m_texture = name;
    fresh = true;
  }
  // The extension entry when the context's owner loaded the table, else the core one.
  const auto loaded = GetOpenGLExtensionFunctions().glActiveTextureARB;
  const auto activeTexture = loaded ? loaded : glActiveTexture;
  activeTexture(GL_TEXTURE0 + m_textureUnit);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  if ((!m_uploaded || fresh) && m_rows) {
    if (fresh) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Only reserves storage; with a null pointer no pixels are read.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, kEntries, GLsizei(m_allocatedRows), 0, GL_RGBA, GL_BYTE,
                   nullptr);
    }
    // These settings belong to the context, and values left by other uploads would make GL read
    // the rows from wrong places.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kEntries, GLsizei(m_allocatedRows), GL_RGBA, GL_FLOAT, m_rows);
    m_uploaded = true;
    m_uploadedRows = m_allocatedRows;
  }
  // The texture stays bound to its own unit; only the active unit goes back to 0.
  activeTexture(GL_TEXTURE0);
}

void CMvShaderLookupTable::SampleRow(u32 row, float x, float out[4]) const {
  // Leaves out untouched when the row does not exist.
  if (row >= m_allocatedRows || !m_rows) return;
  // Written this way, a NaN also becomes 0.
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  const float s = x * 1023.0f;
  u32 i = u32(s);
  // Keeps the right neighbour inside the row: x = 1 gives i = 1022 and f = 1, which is exactly the
  // last entry.
  if (i > 1022) i = 1022;
  const float f = s - float(i);
  const float* a = m_rows + size_t(row) * kRowFloats + i * 4;
  for (u32 c = 0; c < 4; ++c) out[c] = a[c] + (a[c + 4] - a[c]) * f;
}
