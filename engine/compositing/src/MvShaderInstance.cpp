// Shader instances: the template cache, the built-in calibration template,
// building an instance from a layer, binding its values and running it.
#include <cmath>
#include <cstring>
#include <mutex>

#include "records.h"
#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/foundation/MvPathText.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/script/MvColorCurveManager.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/shaderops/gaussian_blur.h"
#include "tinctor/storage/MvValue.h"

namespace Tinctor {

namespace {

// Builds a runnable shader instance from one grading layer and executes it on the CPU. Templates
// are parsed once per shader name and cached; a layer copies the script, pass names and lookup
// tables it needs, overrides the variables with its own parameters, runs the script and then loads
// its textures. Run picks a branch by the first pass name, binds tables and LUTs, derives feature
// flags from the script variables and hands the passes to the executor. Most of those flags are
// kept after the first run, so the variables behind them must be final by then.
const char kCalibrationTemplate[] =
    "<texturelist name=\"MatrixLUT\" unit=6 extern=1 default=\"\">\n"
    "<texturelist name=\"BaseLUT\" unit=3 extern=1 default=\"\">\n"
    "<extern name=\"InputCurve\" default=0>\n"
    "<extern name=\"BlackLevel\" default=\"0,0,0,0\">\n"
    "<extern name=\"Exposure\" default=\"1,1,1,1\">\n"
    "<extern name=\"matrixR\" default=\"1,0,0,0\">\n"
    "<extern name=\"matrixG\" default=\"0,1,0,0\">\n"
    "<extern name=\"matrixB\" default=\"0,0,1,0\">\n"
    "<MORVEKcript>\n"
    "BlackLevel.x = BlackLevel.x * Exposure.x;\n"
    "BlackLevel.y = BlackLevel.y * Exposure.y;\n"
    "BlackLevel.z = BlackLevel.z * Exposure.z;\n"
    "</MORVEKcript>\n";

// Null selects TemplatesFromEngineFolder.
std::atomic<MvShaderTemplateSourceFn> g_source{nullptr};

// Entries sit behind unique_ptr so that a template keeps its address when the vector grows;
// FindOrParseTemplate hands out references after releasing the lock.
struct STemplateCache {
  std::mutex mutex;
  std::vector<std::pair<CMvString, std::unique_ptr<SMvCachedTemplate>>> entries;
  // The caller must hold the mutex.
  SMvCachedTemplate* Find(const CMvString& name) {
    for (auto& e : entries)
      if (e.first.IsEqualNoCase(name)) return e.second.get();
    return nullptr;
  }
};

STemplateCache& Cache() {
  // Allocated once and never deleted, so the cache stays usable while other static objects are
  // being destroyed.
  static STemplateCache* cache = new STemplateCache;
  return *cache;
}

void DeclareVector(CMvScriptParser& s, const char* name, double x, double y, double z, double w) {
  const double v[4] = {x, y, z, w};
  const char* c[4] = {".x", ".y", ".z", ".w"};
  for (int i = 0; i < 4; ++i) {
    CMvString n(name);
    n += c[i];
    s.DeclareVariable(n, nullptr, v[i]);
  }
}

// The calibration template as its parser would leave it: no SHADER element,
// so the only pass is the shader's name.
void BuildCalibrationTemplate(SMvCachedTemplate& t) {
  // These declarations repeat kCalibrationTemplate by hand, since that text is not parsed here. A
  // changed unit, default or script line has to be changed in both places.
  t.textures.push_back({CMvString("MatrixLUT"), CMvString(), 6, 0});
  t.textures.push_back({CMvString("BaseLUT"), CMvString(), 3, 0});
  t.script.DeclareVariable("InputCurve", nullptr, 0.0);
  DeclareVector(t.script, "BlackLevel", 0, 0, 0, 0);
  DeclareVector(t.script, "Exposure", 1, 1, 1, 1);
  DeclareVector(t.script, "matrixR", 1, 0, 0, 0);
  DeclareVector(t.script, "matrixG", 0, 1, 0, 0);
  DeclareVector(t.script, "matrixB", 0, 0, 1, 0);
  u32 offset = 0;
  t.script.Compile(
      "BlackLevel.x = BlackLevel.x * Exposure.x;\n"
      "BlackLevel.y = BlackLevel.y * Exposure.y;\n"
      "BlackLevel.z = BlackLevel.z * Exposure.z;\n",
      &offset, nullptr);
}

const SMvCachedTemplate& FindOrParseTemplate(const CMvString& shaderName, u32 mode) {
  STemplateCache& cache = Cache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (SMvCachedTemplate* t = cache.Find(shaderName)) return *t;
  }
  // Parsing happens outside the lock, so two threads may build the same template. The second
  // lookup below then keeps the entry stored first and drops the other. A failed source throws
  // before anything is stored, so a later request tries again.
  auto t = std::make_unique<SMvCachedTemplate>();
  t->passes = shaderName;
  t->script.DeclareVariable("__PixelSize", nullptr, 1.0);
  // The cache key is the name alone, so this holds the mode of whichever engine came first; the
  // layer constructor sets its own engine's mode on its copy.
  t->script.DeclareVariable("__AlgorithmVersion", nullptr, double(mode));
  if (shaderName.IsEqualNoCase("MORVEK.ColorSpace")) {
    BuildCalibrationTemplate(*t);
  } else {
    MvShaderTemplateSourceFn source = g_source.load();
    if (!source) source = &TemplatesFromEngineFolder;
    if (!source(shaderName, *t))
      throw IMvCompositingEngine::ERenderError(IMvCompositingEngine::kErrorTemplateNotFound);
  }
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (SMvCachedTemplate* other = cache.Find(shaderName)) return *other;
  cache.entries.emplace_back(shaderName, std::move(t));
  return *cache.entries.back().second;
}

// Treats "Luts\A.cube" and "luts/a.CUBE" as the same file.
bool SamePath(const CMvString& a, const CMvString& b) {
  CMvString x(a), y(b);
  x.ReplaceChar('\\', '/');
  y.ReplaceChar('\\', '/');
  return x.IsEqualNoCase(y);
}

}  // namespace

void SetShaderTemplateSource(MvShaderTemplateSourceFn source) { g_source.store(source); }
const char* CalibrationTemplateText() { return kCalibrationTemplate; }
void ClearShaderTemplateCache() {
  std::lock_guard<std::mutex> lock(Cache().mutex);
  // Layers already built keep working on their own copies; references still held to cached
  // templates end here.
  Cache().entries.clear();
}

bool BindLUTData(CMvCPUShaderExecutor& e, u32 unit, const CMv3DLUT& lut) {
  // A table needs at least two entries per axis.
  if (!lut.data || lut.size < 2) return false;
  if (lut.is3D) return e.BindTexture(unit, lut.size, lut.size, lut.size, kMvTexture3D, 4, lut.data, false);
  return e.BindTexture(unit, lut.size, 1, 1, kMvTexture1D, 4, lut.data, false);
}

bool BindLUTForPass(CMvCPUShaderExecutor& e, u32 n, const CMv3DLUT& lut) {
  const CMv3DLUT* sub = lut.is3D ? lut.subLUT : nullptr;
  // The shaper is read as a 1-D table; a cube of its length would not fit.
  if (sub) return BindLUTData(e, n + 1, lut) && BindLUTData(e, n, *sub);
  return BindLUTData(e, n, lut);
}

using Engine = CMvCPUCompositingEngine;
using CLayer = Engine::COperator::CLayer;

CLayer::CLayer(Engine* e, const CMvGradingParamStorage* g, u32 index, double pixelSize)
    : engine(e), grading(g), layerIndex(index) {
  const CMvShaderParamStorage* layer = g ? g->GetShader(index) : nullptr;
  if (!layer) return;
  opacity = layer->GetOpacity();
  mask = layer->GetMask();
  vectorMask = layer->GetVectorMask();
  shaderName = layer->GetName();
  // Such a layer gets no script and no passes, and Run then returns true without touching the
  // image.
  if (shaderName.StartsWith(CMvString("__"))) return;
  const SMvCachedTemplate& t = FindOrParseTemplate(shaderName, e->mode);
  CMvString passes = t.passes;
  script = std::make_unique<CMvScriptParser>(t.script);
  minPixelSize = t.minPixelSize;
  lookupTables = t.lookupTables;
  script->SetVariable("__PixelSize", pixelSize);
  script->SetVariable("__AlgorithmVersion", double(e->mode));
  for (u32 i = 0; i < layer->GetParameterCount(); ++i) {
    const CMvValue* v = layer->GetParameterAt(i);
    if (!v) continue;
    bool isTexture = false;
    // The value of a texture parameter is a name rather than a number, so it is kept out of the
    // script and looked up in the texture loop below.
    for (const SMvTemplateTexture& tx : t.textures)
      if (tx.name.IsEqualNoCase(v->Name)) isTexture = true;
    if (!isTexture) script->DeclareVariable(v->Name, nullptr, v->GetDouble(0.0));
  }
  // Must follow the parameter declarations, since it computes from them: in the calibration script
  // a BlackLevel.x of 0.1 with an Exposure.x of 2 becomes 0.2. It must also precede the table
  // updates, which read the script.
  script->Run(nullptr);
  CMvString token;
  // At most five passes are kept, and blank names between separators are skipped.
  while (passCount < 5 && passes.NextToken(CMvString(",;"), token)) {
    token.Trim(CMvString("\n\t \r"));
    if (!token.IsEmpty()) passNames[passCount++] = token;
  }
  for (SMvTemplateLookupTable& table : lookupTables)
    if (table.update) table.update(table, *script, *layer);
  for (const SMvTemplateTexture& tx : t.textures) {
    // Units 1 to 15 map to slots 0 to 14; declarations outside that range are ignored.
    if (tx.unit < 1 || tx.unit > 15) continue;
    CMvString name = tx.defaultName;
    if (const CMvValue* p = layer->FindParameter(tx.name)) name = p->GetText();
    CMvCPUTexture*& slot = textureUnits[tx.unit - 1];
    unitLUTs[tx.unit - 1] = nullptr;
    // An empty name or "*" means no texture, which Run sees as a null slot.
    if (name.IsEmpty() || name == "*") {
      if (slot) ReleaseShared(slot);
      slot = nullptr;
      continue;
    }
    // A LUT known to the provider wins over a file of the same name. Its pointer and name are
    // remembered so that RefreshProviderTextures can notice a replacement.
    if (CMv3DLUT* lut = e->provider ? e->provider->FindLUT(name) : nullptr) {
      if (slot) ReleaseShared(slot);
      slot = new CMvCPUTexture(*lut);
      unitLUTs[tx.unit - 1] = lut;
      unitLUTNames[tx.unit - 1] = name;
      continue;
    }
    const CMvString path = CMvGlobalSettings::GetInstance().FindLUTFile(name, t.folder);
    if (slot && SamePath(slot->GetName(), path)) continue;
    if (!LoadUnitTexture(tx.unit, tx.target, path)) {
      // A missing texture does not stop construction. The first pass is swapped for an error pass,
      // whose name matches none of the special cases in Run, and the engine is told through its
      // flag.
      e->textureLoadFailed = 1;
      if (passCount > 0) passNames[0] = "MORVEK.BadTexture";
      if (passCount > 1) passNames[1].Empty();
    }
  }
}

CLayer::~CLayer() {
  for (CMvCPUTexture*& t : textureUnits)
    if (t) ReleaseShared(t);
}

void CLayer::RefreshProviderTextures() {
  if (!engine->provider) return;
  for (u32 u = 0; u < 15; ++u) {
    if (!unitLUTs[u]) continue;
    CMv3DLUT* now = engine->provider->FindLUT(unitLUTNames[u]);
    // Compares addresses, so a LUT edited in place under the same pointer is not picked up here.
    // If the provider no longer knows the name, the old texture stays bound.
    if (!now || now == unitLUTs[u]) continue;
    if (textureUnits[u]) ReleaseShared(textureUnits[u]);
    textureUnits[u] = new CMvCPUTexture(*now);
    unitLUTs[u] = now;
  }
}

// Takes one reference for the slot, either on a cached texture or by creating a new one. The
// previous texture is released only after that succeeds, so a failed load leaves the slot
// unchanged.
bool CLayer::LoadUnitTexture(u32 unit, u32 target, const CMvString& path) {
  CMvCPUTexture* found = nullptr;
  auto key = [&](u32 tg) {
    CMvString k(path);
    k += TextureTargetSuffix(tg);
    return k;
  };
  if (target) {
    for (u32 tg : {u32(kMvTexture1D), u32(kMvTexture2D), u32(kMvTexture3D), u32(kMvTextureRectangle)}) {
      if (CMvCPUTexture* t = engine->textures.Find(key(tg))) {
        // A path already cached under another target is refused instead of being loaded a second
        // time.
        if (tg != target) return false;
        found = t;
      }
    }
    if (found) {
      found->AddReference();
    } else {
      found = new CMvCPUTexture(&engine->textures, path, target);
      if (!found->data) {
        ReleaseShared(found);
        return false;
      }
    }
  } else {
    // With no target given, a cached cube is preferred to a cached 1-D table.
    found = engine->textures.Find(key(kMvTexture3D));
    if (!found) found = engine->textures.Find(key(kMvTexture1D));
    if (found) {
      found->AddReference();
    } else {
      found = new CMvCPUTexture(&engine->textures, path, 0);
      if (!found->data) {
        ReleaseShared(found);
        return false;
      }
    }
  }
  if (textureUnits[unit - 1]) ReleaseShared(textureUnits[unit - 1]);
  textureUnits[unit - 1] = found;
  return true;
}

double CLayer::Var(const char* name) const { return script ? script->GetVariable(name, 0.0) : 0.0; }

namespace {

bool Differs(double a, double b) { return std::fabs(a - b) > 1e-9; }

struct SVars {
  const CMvScriptParser* s;
  double Get(const char* base, const char* comp) const {
    CMvString n(base);
    n += comp;
    return s ? s->GetVariable(n, 0.0) : 0.0;
  }
  double operator()(const char* name) const { return s ? s->GetVariable(name, 0.0) : 0.0; }
  bool Differs3(const char* n, double v) const { return Differs3(n, v, v, v); }
  bool Differs3(const char* n, double a, double b, double c) const {
    return Differs(Get(n, ".x"), a) || Differs(Get(n, ".y"), b) || Differs(Get(n, ".z"), c);
  }
  bool Differs4(const char* n, double a, double b, double c, double d) const {
    return Differs3(n, a, b, c) || Differs(Get(n, ".w"), d);
  }
  // True when the x, y and z components are not all equal.
  bool Uneven(const char* n) const {
    return Differs(Get(n, ".x"), Get(n, ".y")) || Differs(Get(n, ".y"), Get(n, ".z"));
  }
  // Compares the Low, Mid and High variants of a variable: for "gain" it checks gainLow against
  // gainMid, then gainMid against gainHigh, on x, y and z.
  bool Ranged(const char* n) const {
    CMvString lo(n), mid(n), hi(n);
    lo += "Low";
    mid += "Mid";
    hi += "High";
    for (const char* c : {".x", ".y", ".z"})
      if (Differs(Get(lo, c), Get(mid, c))) return true;
    for (const char* c : {".x", ".y", ".z"})
      if (Differs(Get(mid, c), Get(hi, c))) return true;
    return false;
  }
};

bool CurveIsIdentity(const CMvShaderParamStorage* layer, const char* name) {
  const CMvValue* v = layer ? layer->FindParameter(CMvString(name)) : nullptr;
  if (!v) return true;
  const CMvString& t = v->GetText();
  if (t.IsEmpty()) return true;
  const char* tail = ":0@0;1@1";
  const u32 n = u32(std::strlen(tail));
  // Any text ending in the straight line from 0@0 to 1@1 counts as identity, whatever stands
  // before the colon. The length test comes first because the pointer arithmetic would otherwise
  // start before the string.
  return t.GetLength() >= n && CMvString(t.GetText() + t.GetLength() - n).IsEqualNoCase(tail);
}

}  // namespace

bool CLayer::RunPasses(CMvFrameBuffer* d, CMvFrameBuffer* s, u32 first, u32 count, float* maskBuffer, u8* flags,
                       i32 passMode, i32 maskMode, CMvScriptParser* parser, bool counted) {
  // Helper passes, such as key extraction and fills, are run with counted false and stay out of
  // the engine's total.
  if (counted) engine->passRunCount += count;
  CMvParserScope scope(parser ? parser : script.get());
  return CMvCPUShaderExecutor::Run(d, s, passNames + first, count, &scope, false, opacity, maskBuffer, i32(mask),
                                   maskMode, flags, passMode);
}

bool CLayer::BindTable(u32 unit) {
  // One table row is 1024 texels of 4 channels, hence 4096 values; a table with 3 rows needs at
  // least 12288. A table that is too short is treated as absent, and the layer then fails.
  for (const SMvTemplateLookupTable& t : lookupTables)
    if (t.unit == unit && t.rows > 0 && t.data.size() >= size_t(t.rows) * 4096)
      return BindTexture(unit, 1024, t.rows, 1, kMvTexture2D, 4, t.data.data(), false);
  return false;
}

bool CLayer::BindLUT(u32 n, const CMv3DLUT& lut, const char* scaleName, const char* offsetName) {
  const CMv3DLUT* sub = lut.is3D ? lut.subLUT : nullptr;
  const bool ok = BindLUTForPass(*this, n, lut);
  // Unit n holds the shaper when there is one, so the scale and offset must come from it and not
  // from the cube. The fourth component is fixed at scale 1 and offset 0.
  const CMv3DLUT& st = sub ? *sub : lut;
  const char* c[4] = {".x", ".y", ".z", ".w"};
  for (int i = 0; i < 4; ++i) {
    CMvString a(scaleName), b(offsetName);
    a += c[i];
    b += c[i];
    script->DeclareVariable(a, nullptr, i < 3 ? double(st.textureScale[i]) : 1.0);
    script->DeclareVariable(b, nullptr, i < 3 ? double(st.textureOffset[i]) : 0.0);
  }
  return ok;
}

bool CLayer::Run(CMvFrameBuffer* d, CMvFrameBuffer* s, float* maskBuffer) {
  if (passCount == 0) return true;
  // Has to come before the branches, which look at textureUnits to set flags and bind LUTs.
  RefreshProviderTextures();
  const SVars v{script.get()};
  const CMvString& first = passNames[0];
  const i32 vm = i32(vectorMask);
  auto one = [&](u8* flags, i32 passMode = 0) { return RunPasses(d, s, 0, 1, maskBuffer, flags, passMode, vm); };
  auto all = [&]() { return RunPasses(d, s, 0, passCount, maskBuffer, nullptr, 0, vm); };
  auto is = [&](const char* n) { return first.IsEqualNoCase(n); };

  // Script flags of the rows below, worked out on the first run only.
  u8* const cached = scriptFlags;
  const bool ready = scriptFlagsReady;

  if (is("SecondaryPass1")) return BindTable(2) && all();
  if (is("MORVEK.Primary")) {
    if (!BindTable(2)) return false;
    u8* const f = cached;
    if (!ready) {
      scriptFlagsReady = true;
      // Decides between separate low, mid and high corrections and one correction for the whole
      // range.
      f[0] = v.Uneven("saturationLMH") || v.Ranged("gain") || v.Ranged("offset") || v.Ranged("gamma") ||
             v.Uneven("postSaturationLMH");
      if (f[0]) {
        f[1] = v.Differs3("gammaLow", 1);
        f[2] = v.Differs3("gammaMid", 1);
        f[3] = v.Differs3("gammaHigh", 1);
        f[7] = Differs(v("postSaturationLMH.x"), 1);
        f[8] = Differs(v("postSaturationLMH.y"), 1);
        f[9] = Differs(v("postSaturationLMH.z"), 1);
      } else {
        // All three ranges are equal here, so the low values and the x components stand for the
        // rest. With every gamma at 1.2 and all else neutral, f[5] and f[4] are set and f[6] is
        // not.
        f[5] = v.Differs3("gammaLow", 1);
        f[6] = Differs(v("postSaturationLMH.x"), 1);
        f[4] = f[5] || f[6] || v.Differs3("saturationLMH", 1) || v.Differs3("gainLow", 1) || v.Differs3("offsetLow", 0);
      }
    }
    // The executor takes a writable pointer, so it gets a copy and the cached flags stay as
    // computed.
    u8 f10[10];
    std::memcpy(f10, f, 10);
    return one(f10);
  }
  if (is("MORVEK.SimplePrimary")) {
    if (!ready) {
      scriptFlagsReady = true;
      cached[0] = v.Differs3("gamma", 1);
      cached[1] = Differs(v("presaturation.x"), 1);
      cached[2] = Differs(v("postsaturation.x"), 1);
    }
    u8 f[3] = {cached[0], cached[1], cached[2]};
    return one(f);
  }
  if (is("MORVEK.ColorSpace")) {
    if (!ready) {
      scriptFlagsReady = true;
      scriptCurve = std::floor(v("InputCurve") + 0.5);
      cached[1] = v.Differs4("matrixR", 1, 0, 0, 0) || v.Differs4("matrixG", 0, 1, 0, 0) || v.Differs4("matrixB", 0, 0, 1, 0);
      cached[7] = v.Differs3("BlackLevel", 0, 0, 0) || v.Differs3("Exposure", 1, 1, 1);
    }
    const u32 curves = CMvColorCurveManager::GetInstance().GetCount();
    const i32 maxIndex = curves ? i32(curves) - 1 : 0;
    const double ic = scriptCurve;
    // With five curves maxIndex is 4: an InputCurve of 2.6 was rounded to 3 and stays 3, while 7
    // and -1 both give 4. The negated comparison also sends NaN to maxIndex, so the cast sees only
    // values in range.
    i32 index = !(ic >= 0) ? maxIndex : ic > maxIndex ? maxIndex : i32(ic);
    const CMvCPUTexture* t3 = textureUnits[2];
    const CMvCPUTexture* t6 = textureUnits[5];
    // Texture flags are worked out on every run because a refresh may have replaced a cube with a
    // 1-D table or the reverse.
    u8 f[8] = {};
    f[0] = t3 != nullptr;
    f[1] = cached[1];
    f[2] = t3 && t3->is3D;
    f[3] = t3 && t3->is3D && t3->subLUT;
    f[4] = t6 != nullptr;
    f[5] = t6 && t6->is3D;
    f[6] = t6 && t6->is3D && t6->subLUT;
    f[7] = cached[7];
    // With shapers these two LUTs occupy units 6 and 7 and units 3 and 4, so they do not collide.
    // Both must be bound before the pass, as binding also declares the scale and offset variables
    // it is given.
    if (t6 && !BindLUT(6, *t6, "__scale6", "__offset6")) return false;
    if (t3 && !BindLUT(3, *t3, "__scale3", "__offset3")) return false;
    return one(f, index);
  }
  if (is("MORVEK.AutoColorMatch") || is("MORVEK.StereoColorMatch")) {
    if (!ready) {
      scriptFlagsReady = true;
      cached[0] = v.Ranged("gain") || v.Ranged("offset");
    }
    u8 f[1] = {cached[0]};
    return one(f);
  }
  if (is("MnColor.BasicCorrection") || is("MnColor.BasicCorrection2")) {
    if (!BindTable(2)) return false;
    if (!ready) {
      scriptFlagsReady = true;
      u8* const f = cached;
      f[0] = Differs(v("HDR"), 0);
      f[1] = v.Differs3("tempTint", 1);
      f[2] = Differs(v("Slope"), 1) || Differs(v("Power"), 1);
      f[3] = Differs(v("Contrast"), 0) || Differs(v("Highlights"), 0) || Differs(v("Shadows"), 0) ||
             Differs(v("Blacks"), 0) || Differs(v("Whites"), 0);
      // Two exclusive flags with a small dead zone: 1.2 sets the first, 0.8 the second, and
      // exactly 1 neither.
      f[4] = v("Saturation") > 1.000000001;
      f[5] = v("Saturation") < 0.999999999;
      // Specular matters only when HDR is on.
      f[6] = f[0] && Differs(v("Specular"), 1);
    }
    u8 f[7];
    std::memcpy(f, cached, 7);
    return one(f);
  }
  if (is("MnColor.LookAdjustments")) {
    if (!BindTable(2)) return false;
    if (!ready) {
      scriptFlagsReady = true;
      u8* const f = cached;
      f[0] = v.Differs3("ShadowTint", 1, 1, 1) || v.Differs3("HighlightTint", 1, 1, 1);
      f[1] = v("Fade") > 1e-9;
      f[2] = v("Vibrance") > 1e-9;
      f[3] = v("Vibrance") < -1e-9;
      f[4] = v("Saturation") > 1.000000001;
      f[5] = v("Saturation") < 0.999999999;
    }
    u8 f[6];
    std::memcpy(f, cached, 6);
    return one(f);
  }
  if (is("MnColor.ToneCurves")) {
    if (!BindTable(2)) return false;
    // The curves are tested on the layer's parameter text, and on every run rather than once. A
    // missing or empty curve counts as identity.
    const CMvShaderParamStorage* layer = grading ? grading->GetShader(layerIndex) : nullptr;
    u8 f[3] = {u8(Differs(v("HDR"), 0)), u8(!CurveIsIdentity(layer, "ToneCurvesLuma")),
               u8(!CurveIsIdentity(layer, "ToneCurvesRed") || !CurveIsIdentity(layer, "ToneCurvesGreen") ||
                  !CurveIsIdentity(layer, "ToneCurvesBlue"))};
    return one(f);
  }
  if (is("MnColor.Wheels")) {
    if (!BindTable(2)) return false;
    if (!ready) {
      scriptFlagsReady = true;
      cached[0] = Differs(v("HDR"), 0);
    }
    u8 f[1] = {cached[0]};
    return one(f);
  }
  if (is("MnColor.SecondaryLayer")) return RunSecondary(d, s);
  if (is("MORVEK.LUT.Adaptive") || is("fxTechnicolor(3strip)")) {
    // Slot 1 is texture unit 2 and slot 0 is unit 1.
    const CMvCPUTexture* t = textureUnits[is("fxTechnicolor(3strip)") ? 1 : 0];
    if (!t) {
      // Without its texture the layer leaves the image as it is.
      if (d == s) return true;
      CMvComplexFrameBuffer* cs = static_cast<CMvComplexFrameBuffer*>(s);
      return cs->ConvertInto(*d);
    }
    if (is("fxTechnicolor(3strip)")) {
      if (!t->is3D || !BindLUTData(*this, 2, *t)) return false;
      return all();
    }
    // Run recognises the layer by its first pass name, so the real name must return even after a
    // failure, or the next run would take another branch.
    const CMvString keep = passNames[0];
    passNames[0] = t->is3D && t->subLUT ? "MORVEK.LUT.1D3D" : t->is3D ? "MORVEK.LUT.3D" : "MORVEK.LUT.1D";
    bool ok = BindLUT(1, *t, "__scale1", "__offset1") && RunPasses(d, s, 0, 1, maskBuffer, nullptr, 0, vm);
    passNames[0] = keep;
    return ok;
  }
  if (is("PrimaryRGBCurves") || is("HueSatCurve") || is("Wheels")) return BindTable(2) && one(nullptr);
  return all();
}

bool CLayer::RunSecondary(CMvFrameBuffer* d, CMvFrameBuffer* s) {
  const SVars v{script.get()};
  u8 keyFlags[2] = {u8(v("Denoise") > 1e-9), u8(Differs(v("HDR"), 0))};
  auto* cd = static_cast<CMvComplexFrameBuffer*>(d);
  // The key is rendered into its own frame so that neither the source nor the destination is
  // touched before the correction.
  std::unique_ptr<CMvComplexFrameBuffer> temp(
      CMvComplexFrameBuffer::Create(d->GetWidth(), d->GetHeight(), cd->GetFormat()));
  if (!temp) return false;
  if (!BindTable(2)) return false;
  const CMvString keep = passNames[0];
  passNames[0] = "MnColor.SecondaryKey";
  bool ok = RunPasses(temp.get(), s, 0, 1, nullptr, keyFlags, 0, 1, nullptr, false);
  passNames[0] = keep;
  if (!ok) return false;
  const u32 w = d->GetWidth(), h = d->GetHeight();
  std::vector<float> plane(size_t(w) * h);
  std::vector<float> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    temp->ReadSpanFloat(y, 0, w, row.data());
    // Only the first channel of the key image is kept, giving one float per pixel to serve as the
    // mask.
    for (u32 x = 0; x < w; ++x) plane[size_t(y) * w + x] = row[size_t(x) * 4];
  }
  if (v("Blur") > 0.01) {
    const double px = v("__PixelSize");
    // The plane is blurred in place, with a stride of 4 bytes per pixel. The radius shrinks with
    // the pixel size: a Blur of 10 at __PixelSize 2 gives 5, and a pixel size of 0 is taken as 1.
    GaussianBlur(plane.data(), i32(w * 4), plane.data(), i32(w * 4), i32(s->GetWidth()), i32(s->GetHeight()),
                 v("Blur") / (px != 0 ? px : 1.0), 3);
    ++engine->passRunCount;
  }
  u8 cf[6] = {};
  cf[0] = v.Differs3("Shadows", 1) || v.Differs3("Midtones", 1) || v.Differs3("Highlights", 1) ||
          (Differs(v("HDR"), 0) && v.Differs3("Specular", 1));
  // With HDR on, this flag alone is enough to make the correction pass run.
  cf[1] = keyFlags[1];
  cf[2] = v.Differs3("tempTint", 1);
  cf[3] = Differs(v("Contrast"), 0);
  cf[4] = v("Saturation") > 1.000000001;
  cf[5] = v("Saturation") < 0.999999999;
  const bool sharpen = Differs(v("Sharpness"), 0);
  // 0 gives the corrected image alone and 1 or 2 lay a fill over it. From 3 upwards correction and
  // sharpening are skipped, and exactly 3 draws two fills, first white and then black.
  const i32 showKey = i32(std::floor(v("ShowKey") + 0.5));
  bool result = true;
  bool ran = false;
  if (showKey < 3) {
    if (cf[0] || cf[1] || cf[2] || cf[3] || cf[4] || cf[5]) {
      if (!BindTable(3)) return false;
      result = RunPasses(d, s, 0, 1, plane.data(), cf, 0, 1) && result;
      ran = true;
    }
    if (sharpen && passCount > 1) {
      // After the correction the image is in the destination: read and
      // write it there, so the source keeps its pixels.
      CMvFrameBuffer* from = ran ? d : s;
      // The call stands before "&& result", so the pass runs even after an earlier one failed,
      // while the failure is still returned.
      result = RunPasses(d, from, 1, passCount - 1, plane.data(), nullptr, 0, 1) && result;
      ran = true;
    }
  }
  if (showKey != 0) {
    // The fill colour lives in a separate parser, so the layer's own script never gains these
    // variables.
    CMvScriptParser fill;
    fill.DeclareVariable("FillColor.w", nullptr, 1.0);
    const CMvString keepName = passNames[0];
    passNames[0] = "SolidFill";
    auto setFill = [&](double c) {
      fill.DeclareVariable("FillColor.x", nullptr, c);
      fill.DeclareVariable("FillColor.y", nullptr, c);
      fill.DeclareVariable("FillColor.z", nullptr, c);
    };
    if (showKey == 3) {
      setFill(1.0);
      result = RunPasses(d, s, 0, 1, plane.data(), nullptr, 0, 0, &fill, false) && result;
      ran = true;
      setFill(0.0);
    }
    setFill(showKey == 1 ? 0.456 : 0.0);
    // Reads the destination once some pass has written it, so that the fill goes over that result
    // instead of over the untouched source.
    CMvFrameBuffer* from = ran ? d : s;
    result = RunPasses(d, from, 0, 1, plane.data(), nullptr, 0, 2, &fill, false) && result;
    passNames[0] = keepName;
  }
  return result;
}

}  // namespace Tinctor
