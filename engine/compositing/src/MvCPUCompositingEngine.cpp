// The engine object, Render and the operator application.
#include "tinctor/compositing/MvCPUCompositingEngine.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "records.h"
#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/foundation/MvFileSystem.h"
#include "tinctor/foundation/MvHeapBuffer.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvThread.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/frame/MvPassRunner.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvLookFiles.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/reframing/MvPanAndScan.h"
#include "tinctor/reframing/MvWarp.h"
#include "tinctor/settings/MvGlobalSettings.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace Tinctor {

// A LUT file loaded by RunTokens and kept between renders. The name is the path found by
// FindLUTFile and is compared without regard to case. Operands on the stack get the raw pointer
// from lut, so an entry must not be freed while a render may still hold such an operand.
struct CMvCPUCompositingEngine::SCalibrationLUT {
  std::unique_ptr<CMv3DLUT> lut;
  CMvString name;
};

// One colour probe request. x and y are fractions of the image size from 0 to 1, and color is
// filled in by AnswerProbe. The object moves from colorIds to colorIds2 when answered and is
// deleted by TakeColorID; the destructor frees what is left in both lists.
struct CMvCPUCompositingEngine::SVecColorID {
  double x = 0, y = 0;
  float color[4] = {0, 0, 0, 0};
  CMvString name;
};

class CMvCPUCompositingEngine::CMaskBuffer {
 public:
  CMvString key;
  // Render zeroes this in all buffers when it starts and frees those still at 0 when it ends.
  // BuildMaskBuffer sets it to 1 again on a hit, so a mask that no layer asked for in a whole
  // render gives up its memory.
  u8 used = 1;
  u32 width = 0, height = 0;
  std::unique_ptr<float[]> pixels;  // width x height, rows top-down
};

using Engine = CMvCPUCompositingEngine;
using CLayer = Engine::COperator::CLayer;

namespace {

// Runs passes for the frame buffers with a script scope of the given values.
bool RunPassesForFrames(const SMvPassRun& run) {
  // The scope holds a pointer to the parser, so the parser has to be declared first: locals are
  // destroyed in reverse order and it then outlives both the scope and the run.
  CMvScriptParser parser;
  for (size_t i = 0; i < run.valueCount; ++i) parser.DeclareVariable(run.values[i].name, nullptr, run.values[i].value);
  CMvParserScope scope(&parser);
  auto executor = std::make_unique<CMvCPUShaderExecutor>();
  return executor->Run(run.destination, run.source, run.passes, run.passCount, &scope, run.noBlend, run.opacity,
                       nullptr, 0, 0, nullptr, 0);
}

// The same over fast frame buffers.
bool RunPassesForFastFrames(const SMvFastPassRun& run) {
  CMvScriptParser parser;
  for (size_t i = 0; i < run.valueCount; ++i) parser.DeclareVariable(run.values[i].name, nullptr, run.values[i].value);
  CMvParserScope scope(&parser);
  auto executor = std::make_unique<CMvCPUShaderExecutor>();
  return executor->RunOnFastFrameBuffers(run.destination, run.source, run.passes, run.passCount, &scope, run.noBlend,
                                         run.opacity, nullptr, 0, 0, nullptr, 0);
}

// The look writer's bake, on an engine of its own.
float* BakeForLooks(const CMvGradingParamStorage& grading, bool is3D, u32 size, float* data, i32 axisOrder,
                    const CMvString& lutName, const CMvList<CMv3DLUT>* luts) {
  // A separate engine keeps the bake from overwriting the render size, provider and error state of
  // an engine that is in use. The price is a full construction per bake: the built-in operators,
  // ten scratch buffers and two listener registrations.
  CMvCPUCompositingEngine engine;
  return engine.BakeGrading(grading, is3D, size, data, axisOrder, lutName, luts);
}

// The layers below call upward through these hooks: installed while the
// program starts, as soon as this library is part of it.
const bool g_hooksInstalled = [] {
  SetPassRunner(&RunPassesForFrames);
  SetFastPassRunner(&RunPassesForFastFrames);
  SetGradingBakeHook(&BakeForLooks);
  return true;
}();

// Returns b itself when it already is a complex buffer and leaves wrapper empty; otherwise wrapper
// owns the object returned and must live as long as the pointer is used. Callers also read the
// empty wrapper as a sign that they hold the original object and may consider writing in place. b
// must not be null.
CMvComplexFrameBuffer* AsComplex(CMvFrameBuffer* b, std::unique_ptr<CMvComplexFrameBuffer>& wrapper) {
  if (b->IsKindOf(CMvComplexFrameBuffer::ClassTypeId())) return static_cast<CMvComplexFrameBuffer*>(b);
  wrapper.reset(new CMvComplexFrameBuffer(*b));
  return wrapper.get();
}

void ClearStack(Engine::CStack& s) {
  for (auto* i : s) delete i;
  s.clear();
}

// With Stream the store bypasses the caches. It needs p aligned to 16 bytes, or the processor
// faults, and it is weakly ordered, so the thread that streams has to issue a fence before others
// rely on the data.
template <bool Stream>
inline void Put(float* p, __m128 v) {
  if constexpr (Stream) {
    _mm_stream_ps(p, v);
  } else {
    _mm_storeu_ps(p, v);
  }
}

// One blended row where both images cover all of it: per pixel the
// arithmetic of the blend loops below (each step rounded on its own), four
// lanes at once. out may be b's or f's own row: every pixel is read before
// it is written.
template <int Kind, bool Stream>
void BlendRowBoth(float* out, const float* b, const float* f, u32 n, float pf) {
  const __m128 p = _mm_set1_ps(pf), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  // All bits set in the three colour lanes and none in the alpha lane, so and/andnot with it can
  // pick colour from one vector and alpha from another.
  const __m128 rgb = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  for (u32 x = 0; x < n; ++x, out += 4, b += 4, f += 4) {
    const __m128 q = _mm_loadu_ps(b), F = _mm_loadu_ps(f);
    const __m128 fa = _mm_shuffle_ps(F, F, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 v;
    if constexpr (Kind == 1) {
      // a = p * F.a; where a != 0: rgb += (F.rgb - rgb) * a, alpha += (1 - alpha) * a.
      const __m128 a = _mm_mul_ps(p, fa);
      // Colour fades towards F and alpha towards 1, so putting 1 into the alpha lane lets one
      // formula serve all four lanes. With a = 0.5, an alpha of 0.5 becomes 0.5 + (1 - 0.5) * 0.5
      // = 0.75.
      const __m128 to = _mm_or_ps(_mm_and_ps(rgb, F), _mm_andnot_ps(rgb, one));
      const __m128 blended = _mm_add_ps(q, _mm_mul_ps(_mm_sub_ps(to, q), a));
      // Where a is 0 the old pixel is kept bit for bit. Computing it anyway would turn an infinite
      // or NaN foreground colour into NaN, as infinity times 0 is NaN. The comparison is also true
      // for a NaN a, just like the scalar a != 0.
      const __m128 take = _mm_cmpneq_ps(a, zero);
      v = _mm_or_ps(_mm_and_ps(take, blended), _mm_andnot_ps(take, q));
    } else if constexpr (Kind == 2) {
      // k = 1 - p * F.a; where k < 1: R = k * R + F.
      const __m128 k = _mm_sub_ps(one, _mm_mul_ps(p, fa));
      // For p = 1 and F.a = 0.25, k is 0.75, so a background value of 0.4 under a foreground value
      // of 0.2 gives 0.75 * 0.4 + 0.2 = 0.5. The foreground colour is not multiplied by its alpha
      // here, so it has to arrive premultiplied.
      const __m128 blended = _mm_add_ps(_mm_mul_ps(k, q), F);
      const __m128 take = _mm_cmplt_ps(k, one);
      v = _mm_or_ps(_mm_and_ps(take, blended), _mm_andnot_ps(take, q));
    } else {
      v = _mm_add_ps(q, _mm_mul_ps(_mm_sub_ps(F, q), p));
    }
    Put<Stream>(out, v);
  }
}

template <bool Stream>
void CopyRow(float* out, const float* from, u32 n) {
  // Happens when the target is the image being copied. The row is already in place, and memcpy is
  // not defined for overlapping ranges.
  if (out == from) return;
  if constexpr (!Stream) {
    std::memcpy(out, from, size_t(n) * 16);
  } else {
    for (u32 x = 0; x < n; ++x) Put<true>(out + 4 * size_t(x), _mm_loadu_ps(from + 4 * size_t(x)));
  }
}

// Turns the run-time kind into a compile-time one, so the choice is made once per row and not per
// pixel. A full fade copies F because q + (F - q) * 1 can lose it to rounding: with q = 1e8 and F
// = 1 the difference rounds to -1e8 and the sum is 0. fadeToF counts for kind 3 alone, hence its
// place after the other two tests.
template <bool Stream>
void BlendRowBoth(int kind, float* out, const float* b, const float* f, u32 n, float pf, bool fadeToF) {
  if (kind == 1) return BlendRowBoth<1, Stream>(out, b, f, n, pf);
  if (kind == 2) return BlendRowBoth<2, Stream>(out, b, f, n, pf);
  if (fadeToF) return CopyRow<Stream>(out, f, n);
  BlendRowBoth<3, Stream>(out, b, f, n, pf);
}

// Two buffers on one memory block count as sharing even if they use different parts of it.
// Otherwise the byte ranges are compared as half-open intervals: 1000 to 1100 and 1100 to 1200
// touch but do not overlap. A buffer without data shares nothing.
bool SharesPixels(const CMvComplexFrameBuffer& a, const CMvComplexFrameBuffer& b) {
  if (a.GetMemory() == b.GetMemory()) return true;
  const u8* pa = a.GetConstData();
  const u8* pb = b.GetConstData();
  if (!pa || !pb) return false;
  return pa < pb + b.GetImageSize64() && pb < pa + a.GetImageSize64();
}

// An output written directly takes the state it would take from a working
// buffer over its own memory: that buffer's format and attributes.
void TakeWorkingBufferState(CMvComplexFrameBuffer* output) {
  SFrameBufferFormat f = WorkingFormat(output->GetWidth());
  // The row order is carried over because the pixels already lie in memory that way; taking the
  // default of the working format could turn the picture upside down.
  f.topToBottom = output->GetFormat().topToBottom;
  CMvComplexFrameBuffer view(output->GetMemory(), output->GetWidth(), output->GetHeight(), f, 0);
  output->AssignFrom(view);
}

CMvRect DestinationRect(u32 bw, u32 bh, u32 rw, u32 rh) {
  // Centred on the render rectangle and clipped to it.
  const i32 left = (i32(rw) - i32(bw)) / 2, top = (i32(rh) - i32(bh)) / 2;
  // A 120 x 80 image in a 100 x 100 rectangle starts at left = -10, top = 10 and is clipped to 0,
  // 10, 100, 90. Callers work out the matching offset into the image themselves, here (120 - 100)
  // / 2 = 10 columns.
  CMvRect r(left, top, left + i32(bw), top + i32(bh));
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, i32(rw));
  r.bottom = std::min(r.bottom, i32(rh));
  // An empty result has equal edges, not crossed ones, so callers can test for right <= left and
  // cast the differences to u32 without wrapping.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

Engine::CMvCPUCompositingEngine() {
  SetPassRunner(&RunPassesForFrames);
  ShaderParameterNotifications.AddListener(this);
  GradingNotifications.AddListener(this);
  // The two arrays run in parallel: *noop and *readout take one stack entry, the blends and *lut
  // take two. The blend names must stay in lower case, because ApplyBlend and ApplyOperator
  // compare them exactly while the lookup by token ignores case.
  const char* names[] = {"*noop", "*over", "*overp", "*fade", "*lut", "*readout"};
  const u32 arity[] = {1, 2, 2, 2, 2, 1};
  for (int i = 0; i < 6; ++i) m_operators.push_back(new COperator(this, names[i], arity[i]));
  for (auto& role : scratchBuffers)
    for (auto& b : role) b = new CMvComplexFrameBuffer();
}

Engine::~CMvCPUCompositingEngine() {
  // Listeners go first, so that no new notification is directed at the engine while its operators
  // are being deleted.
  ShaderParameterNotifications.RemoveListener(this);
  GradingNotifications.RemoveListener(this);
  for (COperator* op : m_operators) delete op;
  for (COperator* op : m_retired) delete op;
  for (SCalibrationLUT* c : calibrationLUTs) delete c;
  for (SVecColorID* c : colorIds) delete c;
  for (SVecColorID* c : colorIds2) delete c;
  for (auto& role : scratchBuffers)
    for (auto* b : role) delete b;
  for (CMaskBuffer* m : maskBuffers) delete m;
  if (m_spareMemory) ReleaseShared(m_spareMemory);
}

CMvComplexFrameBuffer* Engine::NewWorkingBuffer(u32 w, u32 h) {
  const SFrameBufferFormat f = WorkingFormat(w);
  // A count of 1 means that the engine alone still holds the block. Had somebody kept a reference
  // to the last picture, writing into it here would change that picture. A block larger than
  // needed will do.
  if (m_spareMemory && m_spareMemory->GetReferenceCount() == 1 && m_spareMemory->GetDataOffset() == 0 &&
      m_spareMemory->GetCapacity() >= f.GetImageSize64(w, h)) {
    auto* b = new (std::nothrow) CMvComplexFrameBuffer(m_spareMemory, w, h, f, 0);
    // The engine's reference goes once the new buffer has been built on the block, leaving the
    // block to that buffer, and it goes even if the construction failed, in which case a fresh
    // allocation follows. Reused memory still shows old pixels, so callers have to write every
    // pixel.
    ReleaseShared(m_spareMemory);
    m_spareMemory = nullptr;
    if (b && b->GetWidth() == w && b->GetHeight() == h) return b;
    delete b;
  }
  return CMvComplexFrameBuffer::Create(w, h, f);
}

float* Engine::BuildMaskBuffer(COperator*, const COperator* owner, u32 layerIndex, const i32 src[4], const i32 dst[4]) {
  CMvShaderParamStorage* layer = owner && owner->grading ? owner->grading->GetShader(layerIndex) : nullptr;
  CMvShadingMask* mask = layer ? layer->GetShadingMask() : nullptr;
  if (!mask) return nullptr;
  // The key is made from the mask's id, not the layer's index, so layers that share one mask also
  // share its raster.
  CMvString key("*mask");
  key += CMvString::FromUInt(mask->GetUniqueId());
  const u32 w = u32(src[2] - src[0]), h = u32(src[3] - src[1]);
  for (size_t i = 0; i < maskBuffers.size(); ++i) {
    if (!(maskBuffers[i]->key == key)) continue;
    if (maskBuffers[i]->width == w && maskBuffers[i]->height == h) {
      maskBuffers[i]->used = 1;
      return maskBuffers[i]->pixels.get();
    }
    // There is one buffer per mask, so a request for another size replaces the old one. A pointer
    // returned earlier for this mask is invalid from here on.
    delete maskBuffers[i];
    maskBuffers.erase(maskBuffers.begin() + std::ptrdiff_t(i));
    break;
  }
  auto m = std::make_unique<CMaskBuffer>();
  m->key = key;
  m->width = w;
  m->height = h;
  // Left uncleared: the rasteriser's threads clear their rows as they go,
  // which is faster than clearing the buffer first on one thread.
  m->pixels.reset(new (std::nothrow) float[size_t(w) * h]);
  if (!m->pixels) return nullptr;
  const i32 rr[4] = {0, 0, i32(renderSize.width), i32(renderSize.height)};
  mask->PrepareRaster(rr, false);
  // sy and oy map an image row to a mask line, x0 and x1 are the mask coordinates of the
  // destination's left and right edges. Without either case below, mask and render coordinates are
  // the same.
  double sy = 1, oy = 0, x0 = dst[0], x1 = dst[2];
  const double rw = renderSize.width ? renderSize.width : 1, rh = renderSize.height ? renderSize.height : 1;
  // The mask was drawn on a reference picture of known size, so positions are scaled into that.
  // With a reference of 1920 x 1080 and a render of 3840 x 2160, sy is 0.5 and the columns 0 to
  // 3840 become 0 to 1920. The limits guard against a reference size that is not set.
  if (mask->GetKind() != 4 && std::fabs(mask->m_referenceWidth) >= 1e-9 && std::fabs(mask->m_referenceHeight) >= 1e-9) {
    sy = mask->m_referenceHeight / rh;
    x0 *= mask->m_referenceWidth / rw;
    x1 *= mask->m_referenceWidth / rw;
  } else if ((inputDataSize.width || inputDataSize.height) &&
             (inputDataSize.width != renderSize.width || inputDataSize.height != renderSize.height) &&
             inputDataSize.width && inputDataSize.height) {
    const double iw = inputDataSize.width, ih = inputDataSize.height;
    const double sx = rw / iw;
    sy = rh / ih;
    x0 = (dst[0] - (rw - iw) / 2) * sx;
    x1 = (dst[2] - (rw - iw) / 2) * sx;
    oy = -(rh - ih) / 2 * sy;
  }
  // Row y - dst[1] is the line at y * sy + oy; rows past the destination stay 0, and a
  // cancelled build (its undone rows 0) is not kept for reuse.
  float* pixels = m->pixels.get();
  const u32 rows = dst[3] > dst[1] ? std::min(u32(dst[3] - dst[1]), h) : 0;
  if (rows < h) std::memset(pixels + size_t(rows) * w, 0, sizeof(float) * w * (h - rows));
  if (rows && !mask->RasterizeRows(dst[1], sy, oy, x0, x1, w, 0, rows, pixels, CMvShadingMask::RasterThreads(),
                                   &cancelRequested, true))
    m->used = 0;
  if (mask->HasKeyframes()) m->used = 0;
  maskBuffers.push_back(m.release());
  return maskBuffers.back()->pixels.get();
}

u32 Engine::GetOperatorCount() {
  std::lock_guard<std::mutex> lock(m_operatorsMutex);
  return u32(m_operators.size());
}

// The caller holds m_operatorsMutex, which also guards m_rendering. After the call the index names
// the next operator, so a loop must not advance after dropping one.
void Engine::DropOperatorLocked(size_t index) {
  COperator* op = m_operators[index];
  m_operators.erase(m_operators.begin() + std::ptrdiff_t(index));
  // A render may be using it: it goes when the render ends.
  if (m_rendering)
    m_retired.push_back(op);
  else
    delete op;
}

// Slashes and case are evened out on copies, so "Fx\Glow" finds "fx/glow". An operator whose
// layers have not been built yet matches nothing, and has no need to: it holds no shader instance
// that could be stale.
bool Engine::COperator::UsesShader(const CMvString& shader) const {
  CMvString s(shader);
  s.ReplaceChar('\\', '/');
  for (const CLayer* l : layers) {
    CMvString n(l->shaderName);
    n.ReplaceChar('\\', '/');
    if (n.IsEqualNoCase(s)) return true;
  }
  return false;
}

void Engine::RemoveOperator(const CMvString& shaderName) {
  std::lock_guard<std::mutex> lock(m_operatorsMutex);
  for (size_t i = 0; i < m_operators.size();) {
    if (m_operators[i]->UsesShader(shaderName))
      DropOperatorLocked(i);
    else
      ++i;
  }
}

// Roles run from 0 to 4 and sets from 0 to 1; other values are ignored. The thread is not owned,
// and null clears the slot. Render copies the table when it starts, so a change takes effect with
// the next render that uses readout and this set.
void Engine::SetBuffer(CMvThread* readoutThread, u32 role, u8 set) {
  if (role >= 5 || set >= 2) return;
  registeredReadoutThreads[role][set] = readoutThread;
}

// The buffer stays the engine's property; ApplyReadout fills it before it starts the thread. A
// thread registered for both sets of a role gets the buffer of set 0.
CMvComplexFrameBuffer* Engine::GetPartnerBuffer(CMvThread* readoutThread, u32 role) {
  if (role >= 5 || !readoutThread) return nullptr;
  if (registeredReadoutThreads[role][0] == readoutThread) return scratchBuffers[role][0];
  if (registeredReadoutThreads[role][1] == readoutThread) return scratchBuffers[role][1];
  return nullptr;
}

void Engine::NotifyThird(CMvRunTimeTypeInfo* object) {
  if (!object || !object->IsKindOf(CMvGradingParamStorage::ClassTypeId())) return;
  const auto* grading = static_cast<const CMvGradingParamStorage*>(object);
  std::lock_guard<std::mutex> lock(m_operatorsMutex);
  for (size_t i = 0; i < m_operators.size(); ++i)
    if (m_operators[i]->grading == grading) {
      DropOperatorLocked(i);
      return;
    }
}

void Engine::SetColorIdProbe(const CMvGradingParamStorage* grading, u32 layer) {
  colorIdGrading = grading;
  colorIdLayer = layer;
}

// Requests wait here until a render applies the probed grading. The two probe lists have no lock,
// unlike the operators, so adding and taking must not overlap with a render on another thread.
void Engine::AddColorID(double x, double y, const CMvString& name) {
  auto* c = new SVecColorID;
  c->x = x;
  c->y = y;
  c->name = name;
  colorIds.push_back(c);
}

// Answers come out in the order in which they were given. On false, color and name are left as
// they were.
bool Engine::TakeColorID(float color[4], CMvString& name) {
  if (colorIds2.empty()) return false;
  SVecColorID* c = colorIds2.front();
  std::memcpy(color, c->color, 16);
  name = c->name;
  colorIds2.erase(colorIds2.begin());
  delete c;
  return true;
}

bool Engine::IsGroupShader(const CMvShaderParamStorage& layer) {
  return layer.GetName().StartsWith(CMvString("__Group"), false);
}

Engine::COperator* Engine::FindOperatorLocked(const CMvString& name) const {
  // Only built-in operators are found by name. Gradings are skipped here and sought by their
  // pointer, because a provider may give the same name to a different grading in the next render.
  // A grading that bears a built-in's name is never reached through its token.
  for (COperator* op : m_operators)
    if (!op->grading && op->name.IsEqualNoCase(name)) return op;
  return nullptr;
}

Engine::COperator* Engine::FindGradingOperatorLocked(const CMvGradingParamStorage* grading) const {
  for (COperator* op : m_operators)
    if (op->grading == grading) return op;
  return nullptr;
}

// ---- Render

bool Engine::Render(const CMvString& expression, IMvCompDataProvider* prov, const SMvRenderSize& rs,
                    const SMvRenderSize& vs, const SMvRenderRect&, CMvFrameBuffer* output, void*, void*, bool eye,
                    u8 bufferSet, bool useReadout, double scale, i32 algorithmVersion) {
  mode = u32(algorithmVersion);
  renderSize = rs;
  viewSize = vs;
  provider = prov;
  lastError = 0;
  textureLoadFailed = 0;
  // A cancel request made before this point is lost: it counts only for a render that is already
  // running.
  cancelRequested.store(0);
  passRunCount = 0;
  rightEye = eye;
  if (expression.IsEmpty() || !output) {
    lastError = kErrorNoExpressionOrOutput;
    return false;
  }
  inputDataSize = {0, 0};
  {
    CMvPropertyList& props = output->GetProperties();
    if (props.FindValue(CMvString("inData.width")) && props.FindValue(CMvString("inData.height")))
      inputDataSize = {u32(props.GetInt(CMvString("inData.width"))), u32(props.GetInt(CMvString("inData.height")))};
  }
  for (CMaskBuffer* m : maskBuffers) m->used = 0;
  CMvString work(expression);
  for (int i = 0; i < 5; ++i) {
    // A set above 1 activates no role.
    const bool active = useReadout && bufferSet < 2;
    activeReadoutThreads[i] = active ? registeredReadoutThreads[i][bufferSet] : nullptr;
    activePartnerBuffers[i] = active ? scratchBuffers[i][bufferSet] : nullptr;
  }
  // Removing the word turns "a|*readout" into "a|", and the empty token left behind is skipped by
  // RunTokens.
  if (!useReadout) work.Replace(CMvString("*readout"), CMvString(""), false);
  {
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    m_rendering = true;
  }
  CStack stack, saved;
  try {
    m_output = output;
    RunTokens(work, stack, saved, scale);
    if (!lastError) WriteOutput(stack, output, scale);
  } catch (ERenderError e) {
    lastError = e;
  } catch (...) {
    lastError = kErrorOther;
  }
  m_output = nullptr;
  // Stack entries hold pointers to operators in their deferred lists, so they are cleared before
  // the retired operators are deleted. This also runs after an error, when entries may be left on
  // either stack.
  ClearStack(stack);
  ClearStack(saved);
  std::vector<COperator*> retired;
  {
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    m_rendering = false;
    // The list is taken over under the lock and deleted outside it, so other threads that send
    // notifications do not wait for the destructors.
    retired.swap(m_retired);
  }
  for (COperator* op : retired) delete op;
  for (size_t i = 0; i < maskBuffers.size();) {
    if (maskBuffers[i]->used) {
      ++i;
      continue;
    }
    delete maskBuffers[i];
    maskBuffers.erase(maskBuffers.begin() + std::ptrdiff_t(i));
  }
  if (lastError) return false;
  // The blend and mask loops stop early on a cancel without raising an error, so their rows may be
  // incomplete. This last check is what keeps such a picture from being reported as a success.
  if (cancelRequested.load()) {
    lastError = kErrorCancelled;
    return false;
  }
  return true;
}

void Engine::SizeFrame(const CMvFrameBuffer& f, CMvString& rest, CMv2DTransformation& pending, double scale) {
  u32 rect[4];
  f.GetFrameRect(rect);
  const u32 w = f.GetWidth(), h = f.GetHeight();
  // The frame rectangle carries the full size the frame stands for; 0 means the size of the buffer
  // itself.
  const u32 W = rect[2] ? rect[2] : w, H = rect[3] ? rect[3] : h;
  CMvFraming* framing = provider ? provider->GetFraming() : nullptr;
  const double* aspect = f.GetAspectCorrection();
  const bool aspectSet = f.IsAspectCorrectionSet();
  const bool needs = W != w || H != h || (framing && framing->IsEnabled()) ||
                     (aspectSet && (aspect[1] - 1) * (aspect[1] - 1) + (aspect[0] - 1) * (aspect[0] - 1) > 1e-9);
  if (!needs || w == 0 || h == 0) return;
  // A 960 x 540 proxy of a 1920 x 1080 frame has the factor 2. At a render scale of 0.5 that gives
  // 2 * 0.5 = 1, so the proxy is used pixel for pixel.
  const double factors[2] = {double(W) / w * scale, double(H) / h * scale};
  pending.Scale(factors);
  if (framing) {
    u32 size[2] = {W, H};
    const CMvString& rs = f.GetProperties().GetText(CMvString("Internal.RenderSize"));
    if (rs.IsEqualNoCase("halfw")) size[0] /= 2;
    if (rs.IsEqualNoCase("halfh")) size[1] /= 2;
    framing->ApplyToTransformation(size, pending, aspectSet ? aspect : nullptr);
  } else if (aspectSet) {
    const double a[2] = {aspect[0], aspect[1]};
    pending.Scale(a);
  }
  // Puts a token in front of the rest of the expression, so the geometry is applied to the entry
  // just pushed before anything else sees it. If a *stretch comes next it is left out: Stretch
  // composes pending itself, after its own steps.
  if (!rest.StartsWith(CMvString("*stretch"), false)) {
    CMvString front("*opxform|");
    front += rest;
    rest = front;
  }
}

// Takes tokens such as "*stretchleft 0.25" or "*stretchleftH 0.25": the edge follows the word
// directly, then a blank and the split position from 0 to 1. The part of the picture on that side
// of the split is scaled to half the picture, or to all of it with a final H.
void Engine::Stretch(const CMvString& token, CStack& stack, CMv2DTransformation& pending) {
  CMvString body(token.GetText() + 8);
  const u32 blank = body.Find(" ");
  if (blank == kMvNotFound) throw ERenderError(kErrorBadStretch);
  double f = 0;
  if (!CMvString(body.GetText() + blank + 1).ParseDouble(f, 0.0, 1.0)) throw ERenderError(kErrorBadStretch);
  const CMvString edge(body.GetText(), blank);
  if (stack.empty() || !stack.back()->operand) throw ERenderError(kErrorTooFewOperands);
  COperand* op = stack.back()->operand;
  // Geometry queued earlier is turned into pixels first, because the sizes below have to be those
  // of the picture the stretch starts from.
  if (!op->transformation.isIdentity && !op->ApplyTransformation()) throw ERenderError(kErrorOther);
  if (!op->buffer) throw ERenderError(kErrorLUTFileMissing);
  u32 rect[4];
  op->buffer->GetFrameRect(rect);
  const double W = rect[2] ? rect[2] : op->buffer->GetWidth(), H = rect[3] ? rect[3] : op->buffer->GetHeight();
  int kind;
  if (edge.StartsWith(CMvString("left"), false))
    kind = 0;
  else if (edge.StartsWith(CMvString("top"), false))
    kind = 1;
  else if (edge.StartsWith(CMvString("right"), false))
    kind = 2;
  else if (edge.StartsWith(CMvString("bottom"), false))
    kind = 3;
  else
    throw ERenderError(kErrorBadStretch);
  const bool full = edge.GetLength() > 0 && (edge[edge.GetLength() - 1] == 'H' || edge[edge.GetLength() - 1] == 'h');
  const bool horizontal = kind == 0 || kind == 2;
  const u32 whole = u32(horizontal ? W : H);
  const double n = full ? double(whole) : double(whole >> 1);
  const double divisor = kind < 2 ? f : 1 - f;
  // For "left 0.25" and W = 1000, n is 500 and k is 500 / (1000 * 0.25) = 2. Measured from the
  // centre, the part from -500 to -250 moves by t0 = 250 to -250 to 0, doubles to -500 to 0, and
  // moves by t1 = 250 to -250 to 250. For a part of no width, a very large factor replaces the
  // division by zero.
  const double k = divisor <= 1e-9 ? 1e9 : n / ((horizontal ? W : H) * divisor);
  const double sign = kind < 2 ? 1.0 : -1.0;
  const double t0[2] = {horizontal ? (0.5 - f) * W : 0.0, horizontal ? 0.0 : (0.5 - f) * H};
  const double sc[2] = {horizontal ? k : 1.0, horizontal ? 1.0 : k};
  const double t1[2] = {horizontal ? sign * 0.5 * n : 0.0, horizontal ? 0.0 : sign * 0.5 * n};
  op->transformation.Translate(t0);
  op->transformation.Scale(sc);
  op->transformation.Translate(t1);
  if (!pending.isIdentity) {
    op->transformation.Compose(pending);
    pending.Reset();
  }
  if (!op->ApplyTransformation()) throw ERenderError(kErrorOther);
}

void Engine::FloatingWindow(const CMvString& token, CStack& stack, double scale, bool rightEye) {
  if (stack.empty()) throw ERenderError(kErrorMissingOperand);
  CMvFloatingWindow* fw = provider ? provider->FindFloatingWindow(token) : nullptr;
  if (!fw) throw ERenderError(kErrorUnknownFloatingWindow);
  const i32 size[2] = {i32(viewSize.width), i32(viewSize.height)};
  double e[4] = {0, 0, 0, 0}, sl[2] = {0, 0};
  fw->GetEdges(size, e, sl, rightEye);
  CMvScriptParser parser;
  // Each edge fills two neighbouring lanes. Edges of 10, 20, 90 and 80 become windowXZ = 10, 10,
  // 90, 90 and windowYW = 20, 20, 80, 80.
  const double xz[4] = {e[0], e[0], e[2], e[2]}, yw[4] = {e[1], e[1], e[3], e[3]};
  const char* c[4] = {".x", ".y", ".z", ".w"};
  for (int i = 0; i < 4; ++i) {
    CMvString a("windowXZ"), b("windowYW");
    a += c[i];
    b += c[i];
    parser.DeclareVariable(a, nullptr, xz[i]);
    parser.DeclareVariable(b, nullptr, yw[i]);
  }
  parser.DeclareVariable("rcpHeightAA.x", nullptr, viewSize.height ? 1.0 / viewSize.height : 0.0);
  parser.DeclareVariable("rcpHeightAA.y", nullptr, sl[0]);
  parser.DeclareVariable("rcpHeightAA.z", nullptr, sl[1]);
  // Either failure fails the render: an unwindowed image must not pass.
  std::unique_ptr<CMvComplexFrameBuffer> out(
      CMvComplexFrameBuffer::Create(viewSize.width, viewSize.height, WorkingFormat(viewSize.width)));
  if (!out) throw ERenderError(kErrorApplyFailed);
  COperandInstance* top = stack.back();
  stack.pop_back();
  std::unique_ptr<COperandInstance> hold(top);
  COperandInstance::Evaluate(top, scale);
  // Evaluate may put a different entry behind top. hold therefore lets go of the pointer it had
  // without deleting it, and takes whatever top points to now; a plain reset would delete the old
  // entry a second time.
  hold.release();
  hold.reset(top);
  if (!top->operand || !top->operand->buffer) throw ERenderError(kErrorApplyFailed);
  CMvFrameBuffer* source = top->operand->buffer;
  std::unique_ptr<CMvComplexFrameBuffer> sized;
  if (source->GetWidth() != viewSize.width || source->GetHeight() != viewSize.height) {
    // The window is drawn at the view size: bring the image there first.
    sized.reset(CMvComplexFrameBuffer::Create(viewSize.width, viewSize.height, WorkingFormat(viewSize.width)));
    if (!sized || !CopyFrameBufferCentered(source, sized.get())) throw ERenderError(kErrorApplyFailed);
    source = sized.get();
  }
  auto executor = std::make_unique<CMvCPUShaderExecutor>();
  const CMvString pass("FloatingWindow");
  CMvParserScope scope(&parser);
  if (!executor->Run(out.get(), source, &pass, 1, &scope, false, 1.0f, nullptr, 0, 0, nullptr, 0))
    throw ERenderError(kErrorApplyFailed);
  stack.push_back(new COperandInstance(new COperand(this, out.release(), 0)));
}

// Works through the expression from left to right as a stack machine: names push entries, words
// with a star act on the top ones. In "a|b|*over 0.5", b is the foreground and a the background.
// Errors leave by exception, and Render frees what is still on the two stacks.
void Engine::RunTokens(CMvString work, CStack& stack, CStack& saved, double scale) {
  CMv2DTransformation pending;
  CMvString token;
  while (work.NextToken(CMvString("|"), token)) {
    if (cancelRequested.load()) throw ERenderError(kErrorCancelled);
    if (token.IsEmpty()) continue;
    if (token[0] != '*') {
      if (token == "?") {
        // An entry without an operand, a placeholder for a missing image. Operators queued on it
        // are dropped, and a blend with it gives the other entry unchanged.
        stack.push_back(new COperandInstance());
      } else if (const CMvFrameBuffer* f = provider ? provider->FindFrame(token) : nullptr) {
        // The 1 marks a buffer that belongs to someone else, here the provider; where the operand
        // takes over a new buffer the flag is 0. Together with IsShared this keeps later steps
        // from writing into the caller's frame, which also makes the const_cast bearable.
        stack.push_back(new COperandInstance(new COperand(this, const_cast<CMvFrameBuffer*>(f), 1)));
        SizeFrame(*f, work, pending, scale);
      } else if (CMv3DLUT* l = provider ? provider->FindLUT(token) : nullptr) {
        stack.push_back(new COperandInstance(new COperand(this, l)));
      } else {
        const CMvString path = CMvGlobalSettings::GetInstance().FindLUTFile(token);
        SCalibrationLUT* hit = nullptr;
        for (size_t i = 0; i < calibrationLUTs.size(); ++i)
          if (calibrationLUTs[i]->name.IsEqualNoCase(path)) {
            // A hit moves to the end of the list, so the front holds the LUT unused for longest.
            // The object itself stays where it is, and pointers to it remain valid.
            hit = calibrationLUTs[i];
            calibrationLUTs.erase(calibrationLUTs.begin() + std::ptrdiff_t(i));
            calibrationLUTs.push_back(hit);
            break;
          }
        if (!hit) {
          if (!FileExists(path, true)) throw ERenderError(kErrorLUTFileMissing);
          auto lut = std::make_unique<CMv3DLUT>();
          if (!lut->LoadFile(path, false, 0, true)) throw ERenderError(kErrorLUTLoadFailed);
          hit = new SCalibrationLUT{std::move(lut), path};
          calibrationLUTs.push_back(hit);
        }
        stack.push_back(new COperandInstance(new COperand(this, hit->lut.get())));
      }
      continue;
    }
    if (token.StartsWith(CMvString("*mask"), false)) continue;
    if (token.StartsWith(CMvString("*push"), false)) {
      if (stack.empty()) throw ERenderError(kErrorPushOnEmptyStack);
      COperandInstance* top = stack.back();
      stack.pop_back();
      // The queued operators run before the entry is copied, so the work is done once and the
      // saved copy starts from the same finished image.
      COperandInstance::Evaluate(top, scale);
      stack.push_back(top);
      saved.push_back(new COperandInstance(*top));
      continue;
    }
    if (token.StartsWith(CMvString("*pop"), false)) {
      if (saved.empty()) throw ERenderError(kErrorPopWithoutPush);
      stack.push_back(saved.back());
      saved.pop_back();
      continue;
    }
    if (token.StartsWith(CMvString("*flip"), false)) {
      if (stack.empty()) continue;
      COperand* op = stack.back()->operand;
      if (!op) continue;
      const bool vertical = token.GetLength() > 5 && (token[5] == 'v' || token[5] == 'V');
      // A caller's frame that cannot be copied must not be mirrored in place.
      if (!(vertical ? op->FlipOperandVertically() : op->MirrorHorizontally())) throw ERenderError(kErrorOther);
      continue;
    }
    if (token.StartsWith(CMvString("*panscan"), false) || token.StartsWith(CMvString("*xform"), false)) {
      CMvPanAndScan* ps = provider ? provider->FindPanAndScan(token) : nullptr;
      if (!ps || stack.empty() || !stack.back()->operand) continue;
      // Queued operators have to see the picture before it is moved, so they run first. The move
      // itself is merely recorded in the operand's transformation.
      if (!stack.back()->deferred.empty()) COperandInstance::Evaluate(stack.back(), scale);
      COperand* op = stack.back()->operand;
      const i32 size[2] = {i32(viewSize.width), i32(viewSize.height)};
      ps->ApplyToTransformation(op->transformation, i32(std::floor(ps->GetCurrentTime())), size, scale, rightEye);
      // A crop is carried out at once, so that later geometry is composed with the picture already
      // cropped.
      if (op->transformation.crop.HasEffectiveCrop() && !op->ApplyTransformation()) throw ERenderError(kErrorOther);
      continue;
    }
    if (token.StartsWith(CMvString("*opxform"), false)) {
      // On an empty stack the pending geometry has nothing to act on.
      if (!stack.empty() && stack.back()->operand) stack.back()->operand->transformation.Compose(pending);
      pending.Reset();
      continue;
    }
    if (token.StartsWith(CMvString("*stretch"), false)) {
      Stretch(token, stack, pending);
      continue;
    }
    if (token.StartsWith(CMvString("*fwindow"), false)) {
      FloatingWindow(token, stack, scale, rightEye);
      continue;
    }
    if (token.StartsWith(CMvString("*rgb"), false)) {
      CMvString rest(token.GetText() + 4), part;
      float c[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4 && rest.NextToken(CMvString(","), part); ++i) {
        part.Trim(CMvString(" \t"));
        double d = 0;
        // A component that is missing or cannot be read is 0, alpha included: "*rgb 1, 0.5" gives
        // 1, 0.5, 0, 0.
        c[i] = part.ParseDouble(d) ? float(d) : 0.0f;
      }
      const i32 rect[4] = {0, 0, i32(renderSize.width), i32(renderSize.height)};
      stack.push_back(new COperandInstance(new COperand(this, c, rect)));
      continue;
    }
    // Only delimiters left: this operator's result may end the render.
    bool last = true;
    // Trailing bars do not count, so in "a|b|*over 1||" the blend is still the last token and may
    // write into the output.
    for (u32 i = 0; i < work.GetLength() && last; ++i) last = work[i] == '|';
    m_lastToken = last;
    HandleOperatorToken(token, stack, scale);
    m_lastToken = false;
  }
}

// Finds the operator for a token and either queues it on the top entry or, for a blend, LUT or
// readout, evaluates the entries it needs and applies it now. Before that come the cases in which
// one of two entries already is the result.
void Engine::HandleOperatorToken(const CMvString& token, CStack& stack, double scale) {
  CMvString rest(token), name;
  rest.NextToken(CMvString(" "), name);
  bool forced = false;
  // A final '!' as in "*over! 0.5" asks for the blend even if one of two entries on the same image
  // has no effective operator queued.
  if (name.GetLength() > 1 && name[name.GetLength() - 1] == '!') {
    name = CMvString(name.GetText(), name.GetLength() - 1);
    forced = true;
  }
  const bool isLut = name.IsEqualNoCase("*lut");
  if (isLut) {
    if (stack.size() < 2) throw ERenderError(kErrorMissingOperand);
    if (!stack.back()->operand || !stack.back()->operand->lut) throw ERenderError(kErrorNoLUTOperand);
  }
  COperator* op;
  {
    // The lock covers lookup and insertion together, so a grading cannot get two operators.
    // FindGrading runs with it held and must not send a grading notification on this thread:
    // NotifyThird takes the same mutex, which is not recursive.
    std::lock_guard<std::mutex> lock(m_operatorsMutex);
    op = FindOperatorLocked(name);
    if (!op) {
      CMvGradingParamStorage* g = provider ? provider->FindGrading(name) : nullptr;
      if (!g) throw ERenderError(kErrorUnknownOperator);
      op = FindGradingOperatorLocked(g);
      if (!op) {
        op = new COperator(this, g);
        op->name = name;
        m_operators.push_back(op);
      }
    }
  }
  // A word that is missing, unreadable or not finite leaves 0, and at 0 ApplyBlend ignores the
  // foreground.
  double parameter = 0.0;
  CMvString word;
  if (rest.NextToken(CMvString(" "), word)) {
    double d = 0;
    if (word.ParseDouble(d) && std::isfinite(d)) parameter = d;
  }
  const bool readout = op->name.IsEqualNoCase("*readout") && !op->grading;
  if (op->arity == 1 && !readout) {
    if (stack.empty()) throw ERenderError(kErrorUnaryOnEmptyStack);
    // One-entry operators are only noted. They run in Evaluate when a later step needs pixels,
    // which lets two entries on one image be compared by their lists, without rendering, and lets
    // the last grading write straight into the output.
    if (stack.back()->operand) stack.back()->deferred.push_back({op, parameter});
    return;
  }
  if (readout) {
    if (stack.empty()) throw ERenderError(kErrorUnaryOnEmptyStack);
    if (!stack.back()->operand) return;
  } else {
    if (stack.size() < 2) throw ERenderError(kErrorTooFewOperands);
    COperandInstance* t = stack[stack.size() - 1];
    COperandInstance* s = stack[stack.size() - 2];
    if (t->operand != s->operand) {
      if (!t->operand) {
        delete t;
        stack.pop_back();
        return;
      }
      if (!s->operand) {
        delete s;
        stack.erase(stack.end() - 2);
        return;
      }
    } else {
      if (!t->operand) {
        delete t;
        stack.pop_back();
        return;
      }
      if (!forced) {
        // Both entries start from the same image, typically after *push and *pop. The one whose
        // queue does nothing goes, and the other becomes the result whatever the parameter says.
        if (t->AllDeferredAreNoop()) {
          delete t;
          stack.pop_back();
          return;
        }
        if (s->AllDeferredAreNoop()) {
          delete s;
          stack.erase(stack.end() - 2);
          return;
        }
      }
      // The same image with the same queue gives the same pixels, so one entry is enough.
      if (t->deferred == s->deferred) {
        delete t;
        stack.pop_back();
        return;
      }
    }
  }
  if (stack.size() < op->arity) throw ERenderError(kErrorTooFewOperands);
  for (size_t i = stack.size() - op->arity; i < stack.size(); ++i) COperandInstance::Evaluate(stack[i], scale);
  if (op->arity > 1 && stack[stack.size() - 1]->operand == stack[stack.size() - 2]->operand) {
    delete stack.back();
    stack.pop_back();
    return;
  }
  // The last token's blend of the only two entries is the render's result:
  // it may be written into the output directly.
  struct SDisarm {
    Engine* e;
    // A destructor clears the permission, so it is also withdrawn when ApplyOperator throws. Left
    // standing, it could let an operator of a later render write into an output that is no longer
    // there.
    ~SDisarm() { e->m_directOutput = nullptr, e->m_directOutputArmed = false; }
  } disarm{this};
  if (m_lastToken && m_output && op->arity == 2 && stack.size() == 2) {
    m_directOutput = DirectOutputCandidate(m_output);
    m_directOutputArmed = m_directOutput != nullptr;
  }
  if (!ApplyOperator(op, parameter, scale, stack)) throw ERenderError(kErrorApplyFailed);
}

void Engine::WriteOutput(CStack& stack, CMvFrameBuffer* output, double scale) {
  if (stack.empty()) return;
  // The result is the bottom entry; whatever lies above it is thrown away before the remaining
  // operators run. A stack that is empty, or an entry without an operand, leaves the output
  // untouched and is no error.
  COperandInstance* entry = stack.front();
  stack.erase(stack.begin());
  ClearStack(stack);
  std::unique_ptr<COperandInstance> owner(entry);
  if (!entry->operand) return;
  {
    // Only this evaluation may write the output directly; a failed one has
    // not touched it (the layer's run checks everything first).
    struct SDisarm {
      Engine* e;
      ~SDisarm() { e->m_directOutput = nullptr, e->m_directOutputArmed = false; }
    } disarm{this};
    m_directOutput = DirectOutputCandidate(output);
    COperandInstance::Evaluate(entry, scale);
  }
  owner.release();
  owner.reset(entry);
  if (!entry->operand->buffer) throw ERenderError(kErrorNoPixels);
  std::unique_ptr<CMvComplexFrameBuffer> rw, ow, debayered;
  CMvComplexFrameBuffer* result = AsComplex(entry->operand->buffer, rw);
  CMvComplexFrameBuffer* out = AsComplex(output, ow);
  if (result->IsBayer()) {
    debayered.reset(result->Debayer(nullptr, nullptr));
    if (!debayered) throw ERenderError(kErrorOther);
    result = debayered.get();
  }
  // The pixels are in the output already: an operator wrote there directly, or the output was
  // itself the source image.
  if (entry->operand->buffer == output) return;
  if (result->GetWidth() == out->GetWidth() && result->GetHeight() == out->GetHeight()) {
    if (!ow && !rw && result->GetFormat().type == out->GetFormat().type &&
        result->GetFormat().precision == out->GetFormat().precision) {
      // The output's old pixels serve the next render's new image.
      CMvSharedBuffer* old = out->GetMemory();
      if (old && old != result->GetMemory() && !old->IsForeign() && old->GetReferenceCount() == 1) {
        // The extra reference keeps the block alive when AssignFrom below makes the output let go
        // of it. After that the engine is its one holder, which is what NewWorkingBuffer asks for.
        // It is done only if the output alone held the block, so nobody else can still be reading
        // the old picture.
        old->AddReference();
        if (m_spareMemory) ReleaseShared(m_spareMemory);
        m_spareMemory = old;
      }
      out->AssignFrom(*result);
    } else if (!result->ConvertInto(*out)) {
      throw ERenderError(kErrorOther);
    }
  } else if (!CopyFrameBufferCentered(result, out)) {
    throw ERenderError(kErrorOther);
  }
}

// ---- Operator application

bool Engine::ApplyOperator(COperator* op, double parameter, double scale, CStack& stack) {
  if (stack.size() < op->arity) return false;
  // The grading test comes first because such an operator carries the name used in the expression,
  // which says nothing about what it does. False makes HandleOperatorToken raise
  // kErrorApplyFailed.
  if (op->grading) return ApplyGrading(op, scale, stack);
  if (op->name.IsEqualNoCase("*readout")) return ApplyReadout(stack);
  if (op->name.IsEqualNoCase("*lut")) return ApplyLUT(stack);
  if (op->name == "*over" || op->name == "*overp" || op->name == "*fade") return ApplyBlend(op, parameter, stack);
  return false;
}

bool Engine::ApplyReadout(CStack& stack) {
  COperand* o = stack.back()->operand;
  if (!o || !o->buffer) return true;
  std::unique_ptr<CMvComplexFrameBuffer> w;
  CMvComplexFrameBuffer* c = AsComplex(o->buffer, w);
  for (int i = 0; i < 5; ++i) {
    if (!activeReadoutThreads[i]) continue;
    // The thread may still be reading the previous picture from its partner buffer, so its end is
    // awaited before the buffer gets a new one. Start comes last, when the new picture is in
    // place.
    activeReadoutThreads[i]->Wait(0xFFFFFFFFu);
    if (activePartnerBuffers[i]) activePartnerBuffers[i]->AssignFrom(*c);
    activeReadoutThreads[i]->Start();
  }
  return true;
}

bool Engine::ApplyBlend(COperator* op, double p, CStack& stack) {
  CMvComplexFrameBuffer* direct = m_directOutputArmed ? m_directOutput : nullptr;
  m_directOutputArmed = false;
  const int kind = op->name == "*over" ? 1 : op->name == "*overp" ? 2 : 3;
  ++passRunCount;
  COperandInstance* ft = stack[stack.size() - 1];
  COperandInstance* bt = stack[stack.size() - 2];
  CMvFrameBuffer* F = ft->operand ? ft->operand->buffer : nullptr;
  CMvFrameBuffer* B = bt->operand ? bt->operand->buffer : nullptr;
  if (!F || !B) return false;
  const u32 rw = renderSize.width, rh = renderSize.height;
  const CMvRect bd = DestinationRect(B->GetWidth(), B->GetHeight(), rw, rh);
  // A background with no visible area is dropped, and the foreground entry becomes the result as
  // it is, without being weighted by the parameter.
  if (bd.right <= bd.left || bd.bottom <= bd.top) {
    delete bt;
    stack.erase(stack.end() - 2);
    return true;
  }
  std::unique_ptr<CMvComplexFrameBuffer> bw, fw, bdb, fdb;
  CMvComplexFrameBuffer* cb = AsComplex(B, bw);
  CMvComplexFrameBuffer* cf = AsComplex(F, fw);
  if (cb->IsBayer()) {
    bdb.reset(cb->Debayer(nullptr, nullptr));
    if (!bdb) return false;
    cb = bdb.get();
  }
  if (cf->IsBayer()) {
    fdb.reset(cf->Debayer(nullptr, nullptr));
    if (!fdb) return false;
    cf = fdb.get();
  }
  const CMvRect fd = DestinationRect(cf->GetWidth(), cf->GetHeight(), rw, rh);
  const i32 bsx = (i32(cb->GetWidth()) - (bd.right - bd.left)) / 2,
            bsy = (i32(cb->GetHeight()) - (bd.bottom - bd.top)) / 2;
  const i32 fsx = (i32(cf->GetWidth()) - (fd.right - fd.left)) / 2,
            fsy = (i32(cf->GetHeight()) - (fd.bottom - fd.top)) / 2;
  auto exact = [&](CMvComplexFrameBuffer* c) {
    // An image may serve as the target only if it has exactly the render size. Its row y is then
    // also the target's row y, so each row is read before it is overwritten and the bands cannot
    // disturb one another.
    return c->GetWidth() == rw && c->GetHeight() == rh && IsWorkingFormat(c->GetFormat());
  };
  COperandInstance* result = nullptr;
  CMvComplexFrameBuffer* target = nullptr;
  // The cheapest target is tried first: the background's own pixels, a debayered copy, the same
  // for the foreground, then the output, and last a new buffer. Images shared with others are
  // passed over, because a *pop or the caller may still need their old contents.
  if (!bw && !bdb && exact(cb) && !bt->operand->IsShared()) {
    result = new COperandInstance(*bt);
    target = cb;
  } else if (bdb && exact(bdb.get())) {
    target = bdb.release();
    result = new COperandInstance(new COperand(this, target, 0));
  } else if (!fw && !fdb && exact(cf) && !ft->operand->IsShared()) {
    result = new COperandInstance(*ft);
    target = cf;
  } else if (fdb && exact(fdb.get())) {
    target = fdb.release();
    cf = target;
    result = new COperandInstance(new COperand(this, target, 0));
  } else if (direct && direct->GetWidth() == rw && direct->GetHeight() == rh && !direct->GetFormat().topToBottom &&
             direct != B && direct != F && !SharesPixels(*direct, *cb) && !SharesPixels(*direct, *cf)) {
    // The output itself in place of a new working buffer (bottom-up, as one
    // is made): every row is written through its row pointers.
    target = direct;
    result = new COperandInstance(new COperand(this, target, 1));
  } else {
    direct = nullptr;
    target = NewWorkingBuffer(rw, rh);
    if (!target) return false;
    result = new COperandInstance(new COperand(this, target, 0));
  }
  if (target != direct) direct = nullptr;
  const float pf = float(p);
  // The target may still share its memory with another buffer object. It gets pixels of its own
  // here, before any row pointer is taken, as this step can move them.
  target->MakeUnique();
  const bool directB = IsWorkingFormat(cb->GetFormat()) && cb != target;
  const bool directF = IsWorkingFormat(cf->GetFormat());
  const std::atomic<u8>& cancel = cancelRequested;
  // Rows that both images cover from edge to edge (or B alone) are blended
  // straight from their rows into the target's, past the caches when the
  // image would not stay in them anyway.
  const bool wholeB = IsWorkingFormat(cb->GetFormat()) && bd.left == 0 && bd.right == i32(rw);
  const bool wholeF = directF && fd.left == 0 && fd.right == i32(rw);
  // Four floats take 16 bytes, so 8 MiB is reached at 524288 pixels: 1024 x 512 streams, 960 x 540
  // with its 518400 pixels does not. The 64-bit product keeps large sizes from overflowing.
  const bool stream = u64(rw) * rh * 16 >= (u64{8} << 20);
  auto band = [&](u32 y0, u32 y1) {
    std::vector<float> row(size_t(rw) * 4), fg(size_t(rw) * 4);
    bool streamed = false;
    // A cancel leaves the remaining rows as they are. The blend still returns true, and Render
    // reports the cancellation.
    for (u32 y = y0; y < y1 && !cancel.load(std::memory_order_relaxed); ++y) {
      float* out = reinterpret_cast<float*>(target->GetRows()[y]);
      const bool inB = i32(y) >= bd.top && i32(y) < bd.bottom;
      const bool inF = i32(y) >= fd.top && i32(y) < fd.bottom && p != 0;
      if (wholeB && inB && (!inF || wholeF)) {
        const float* b = reinterpret_cast<const float*>(cb->GetConstRows()[u32(i32(y) - bd.top + bsy)]) + size_t(bsx) * 4;
        const float* f =
            inF ? reinterpret_cast<const float*>(cf->GetConstRows()[u32(i32(y) - fd.top + fsy)]) + size_t(fsx) * 4
                : nullptr;
        // Decided row by row, because streaming stores need an address aligned to 16 bytes.
        const bool nt = stream && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
        streamed = streamed || nt;
        if (!f)
          nt ? CopyRow<true>(out, b, rw) : CopyRow<false>(out, b, rw);
        else if (nt)
          BlendRowBoth<true>(kind, out, b, f, rw, pf, p == 1);
        else
          BlendRowBoth<false>(kind, out, b, f, rw, pf, p == 1);
        continue;
      }
      // A row of its own when the target is one of the images: theirs are
      // read before it is written.
      float* r = target == cb || target == cf ? row.data() : out;
      // Pixels outside both images come out as transparent black, and a foreground that reaches
      // beyond the background is blended with zeros there.
      std::memset(r, 0, size_t(rw) * 16);
      if (i32(y) >= bd.top && i32(y) < bd.bottom) {
        const u32 sy = u32(i32(y) - bd.top + bsy), n = u32(bd.right - bd.left);
        if (directB)
          std::memcpy(r + size_t(bd.left) * 4, reinterpret_cast<const float*>(cb->GetConstRows()[sy]) + size_t(bsx) * 4,
                      size_t(n) * 16);
        else
          cb->ReadSpanFloat(sy, u32(bsx), n, r + size_t(bd.left) * 4);
      }
      if (i32(y) >= fd.top && i32(y) < fd.bottom && p != 0) {
        const u32 n = u32(fd.right - fd.left), sy = u32(i32(y) - fd.top + fsy);
        const float* f = fg.data();
        if (directF)
          f = reinterpret_cast<const float*>(cf->GetConstRows()[sy]) + size_t(fsx) * 4;
        else
          cf->ReadSpanFloat(sy, u32(fsx), n, fg.data());
        float* q = r + size_t(fd.left) * 4;
        // These loops must keep the arithmetic of BlendRowBoth: rows of one picture can take
        // either path, and a difference would show as an edge. With pf = 0.5 and f[3] = 0.5, a is
        // 0.25, and a value of 0.2 under 0.6 becomes 0.2 + 0.4 * 0.25 = 0.3.
        if (kind == 1) {
          for (u32 x = 0; x < n; ++x, q += 4, f += 4) {
            const float a = pf * f[3];
            if (a != 0) {
              for (int c = 0; c < 3; ++c) q[c] = q[c] + (f[c] - q[c]) * a;
              q[3] = q[3] + (1 - q[3]) * a;
            }
          }
        } else if (kind == 2) {
          for (u32 x = 0; x < n; ++x, q += 4, f += 4) {
            const float k = 1 - pf * f[3];
            if (k < 1) {
              for (int c = 0; c < 3; ++c) q[c] = k * q[c] + f[c];
              q[3] = k * q[3] + f[3];
            }
          }
        } else if (p == 1) {
          std::memcpy(q, f, size_t(n) * 16);
        } else {
          for (u32 x = 0; x < size_t(n) * 4; ++x) q[x] = q[x] + (f[x] - q[x]) * pf;
        }
      }
      if (r != out) {
        if (IsWorkingFormat(target->GetFormat()))
          std::memcpy(out, r, size_t(rw) * 16);
        else
          target->WriteSpanFloat(y, 0, rw, r, true);
      }
    }
    // Streamed rows are in memory before the band is joined.
    if (streamed) _mm_sfence();
  };
  // Large images in a few bands at once; rows are independent.
  const u32 bands = IsWorkingFormat(target->GetFormat()) && u64(rw) * rh >= (1u << 20) ? 4 : 1;
  if (bands == 1) {
    band(0, rh);
  } else {
    std::vector<std::thread> workers;
    for (u32 i = 1; i < bands; ++i) workers.emplace_back(band, rh * i / bands, rh * (i + 1) / bands);
    band(0, rh / bands);
    for (auto& t : workers) t.join();
  }
  if (direct) TakeWorkingBufferState(direct);
  // Both inputs go only now, after the last read. If the result is a copy of one of them it shares
  // that entry's operand, which lives on in it.
  delete stack.back();
  stack.pop_back();
  delete stack.back();
  stack.pop_back();
  stack.push_back(result);
  return true;
}

// The LUT is the top entry and the image lies below it. Both are replaced by one result. When a
// step fails the stack is left as it was, and a new buffer is freed by its owner.
bool Engine::ApplyLUT(CStack& stack) {
  ++passRunCount;
  const CMv3DLUT* L = stack.back()->operand ? stack.back()->operand->lut : nullptr;
  COperandInstance* it = stack[stack.size() - 2];
  CMvFrameBuffer* I = it->operand ? it->operand->buffer : nullptr;
  if (!L || !I) return false;
  std::unique_ptr<CMvComplexFrameBuffer> w, fresh;
  CMvComplexFrameBuffer* src = AsComplex(I, w);
  CMvComplexFrameBuffer* dst;
  bool inPlace = false;
  // A Bayer image is turned into a new buffer first, which then is both source and target of the
  // pass.
  if (!w && src->IsBayer()) {
    fresh.reset(src->Debayer(nullptr, nullptr));
    if (!fresh) return false;
    src = dst = fresh.get();
  } else if (!w && !it->operand->IsShared() && IsWorkingFormat(src->GetFormat())) {
    dst = src;
    inPlace = true;
  } else {
    fresh.reset(NewWorkingBuffer(src->GetWidth(), src->GetHeight()));
    if (!fresh) return false;
    dst = fresh.get();
  }
  const CMv3DLUT* sub = L->is3D ? L->subLUT : nullptr;
  const CMvString pass(sub ? "MORVEK.LUT.1D3D" : L->is3D ? "MORVEK.LUT.3D" : "MORVEK.LUT.1D");
  CMvScriptParser parser;
  // When a 3D LUT has a sub-LUT, the scale and offset come from the sub-LUT. The fourth lane gets
  // scale 1 and offset 0, which changes nothing.
  const CMv3DLUT& st = sub ? *sub : *L;
  const char* c[4] = {".x", ".y", ".z", ".w"};
  for (int i = 0; i < 4; ++i) {
    CMvString a("__scale1"), b("__offset1");
    a += c[i];
    b += c[i];
    parser.DeclareVariable(a, nullptr, i < 3 ? double(st.textureScale[i]) : 1.0);
    parser.DeclareVariable(b, nullptr, i < 3 ? double(st.textureOffset[i]) : 0.0);
  }
  auto executor = std::make_unique<CMvCPUShaderExecutor>();
  if (!BindLUTForPass(*executor, 1, *L)) return false;
  CMvParserScope scope(&parser);
  if (!executor->Run(dst, src, &pass, 1, &scope, false, 1.0f, nullptr, 0, 0, nullptr, 0)) return false;
  COperandInstance* result =
      inPlace ? new COperandInstance(*it) : new COperandInstance(new COperand(this, fresh.release(), 0));
  delete stack.back();
  stack.pop_back();
  delete stack.back();
  stack.pop_back();
  stack.push_back(result);
  return true;
}

void Engine::BuildLayers(COperator* op, double scale) {
  // Layers are built once in an operator's life. A changed grading is not rebuilt here:
  // NotifyThird drops the whole operator, and the next render starts with a new one.
  op->layersBuilt = true;
  const CMvGradingParamStorage* g = op->grading;
  // Pointers and not iterators or indexes, because op->layers grows and shrinks while groups are
  // open. The last one belongs to the innermost group.
  std::vector<CLayer*> open;  // group-begin instances
  for (u32 i = 0; i < g->GetLayerCount(); ++i) {
    const CMvShaderParamStorage* layer = g->GetShader(i);
    if (!layer) continue;
    const CMvString& n = layer->GetName();
    if (n.IsEqualNoCase("__GroupBegin")) {
      op->layers.push_back(new CLayer(this, g, i, scale));
      open.push_back(op->layers.back());
      continue;
    }
    if (n.IsEqualNoCase("__GroupEnd")) {
      if (open.empty()) continue;  // unmatched: skipped
      CLayer* G = open.back();
      open.pop_back();
      auto pos = std::find(op->layers.begin(), op->layers.end(), G);
      // Nothing was added since the opener, so the group has no visible layer and both markers go.
      if (op->layers.back() == G) {
        delete G;
        op->layers.pop_back();
      } else if (layer->IsVisible() && layer->GetOpacity() > 0.001f) {
        // At full opacity the result of the group simply replaces what was there, so dropping the
        // opener saves the snapshot and the mixing, and the inner layers stay. In between, at 0.5
        // for example, the end marker is kept to mix. A hidden group falls to the branch below,
        // which removes all from the opener on.
        if (layer->GetOpacity() >= 0.999f) {
          delete G;
          op->layers.erase(pos);
        } else {
          op->layers.push_back(new CLayer(this, g, i, scale));
        }
      } else {
        for (auto it = pos; it != op->layers.end(); ++it) delete *it;
        op->layers.erase(pos, op->layers.end());
      }
      continue;
    }
    // Hidden layers get no instance, so positions in op->layers and layer numbers of the grading
    // differ. Where the number matters, use layerIndex.
    if (!layer->IsVisible() || layer->GetOpacity() <= 0.0f) continue;
    op->layers.push_back(new CLayer(this, g, i, scale));
  }
}

void Engine::AnswerProbe(CMvFrameBuffer* image) {
  if (!image) return;
  std::unique_ptr<CMvComplexFrameBuffer> w;
  CMvComplexFrameBuffer* c = AsComplex(image, w);
  while (!colorIds.empty()) {
    SVecColorID* r = colorIds.front();
    colorIds.erase(colorIds.begin());
    // Requests that point outside the image are deleted without an answer, so a caller must not
    // expect one for each request.
    if (r->x < 0 || r->x > 1 || r->y < 0 || r->y > 1) {
      delete r;
      continue;
    }
    // In an image 1920 wide, x = 0.5 gives column 960. x = 1 gives 1920, which the limit below
    // brings back to the last column, 1919.
    u32 x = u32(std::floor(c->GetWidth() * r->x + 0.5)), y = u32(std::floor(c->GetHeight() * r->y + 0.5));
    x = std::min(x, c->GetWidth() ? c->GetWidth() - 1 : 0);
    y = std::min(y, c->GetHeight() ? c->GetHeight() - 1 : 0);
    c->GetPixelFloat(x, y, r->color);
    colorIds2.push_back(r);
  }
}

CMvComplexFrameBuffer* Engine::DirectOutputCandidate(CMvFrameBuffer* output) {
  // Null is an ordinary answer, not an error: the operator then renders into a working buffer, and
  // WriteOutput brings the result to the output.
  if (!output->IsKindOf(CMvComplexFrameBuffer::ClassTypeId())) return nullptr;
  auto* out = static_cast<CMvComplexFrameBuffer*>(output);
  const CMvSharedBuffer* memory = out->GetMemory();
  const u32 w = out->GetWidth();
  // Only a buffer the sharing copy would leave in the same state: working
  // format and pitch, its block its own from the first byte, aligned as a
  // new block is (so the executor writes it in place exactly when it would
  // write a working buffer in place).
  if (!memory || memory->IsForeign() || memory->GetReferenceCount() != 1 || !memory->GetData()) return nullptr;
  if (out->IsBayer() || !IsWorkingFormat(out->GetFormat()) || out->GetDataOffset() != 0 || w == 0 ||
      out->GetHeight() == 0 || out->GetLineStride() != WorkingFormat(w).GetLineStride(w) ||
      (reinterpret_cast<std::uintptr_t>(out->GetConstData()) & 63) != 0)
    return nullptr;
  // A working buffer ends top-down when it is written in place (16 pixels
  // wide or more), else as it was made, bottom-up.
  if (w < 16 && out->GetFormat().topToBottom) return nullptr;
  return out;
}

bool Engine::ApplyGrading(COperator* op, double scale, CStack& stack) {
  CMvComplexFrameBuffer* direct = m_directOutputArmed ? m_directOutput : nullptr;
  m_directOutputArmed = false;
  if (!op->layersBuilt) BuildLayers(op, scale);
  COperandInstance* top = stack.back();
  CMvFrameBuffer* ref = top->operand ? top->operand->buffer : nullptr;
  // When the top entry has no pixels, the image of the entry below serves as the source. Without
  // either, the operator does nothing and succeeds.
  if (!ref && stack.size() > 1 && stack[stack.size() - 2]->operand) ref = stack[stack.size() - 2]->operand->buffer;
  if (!ref) return true;
  const bool probe = colorIdGrading == op->grading && !colorIds.empty();
  if (op->layers.empty()) {
    if (probe) AnswerProbe(ref);
    return true;
  }
  std::unique_ptr<CMvComplexFrameBuffer> wrapper;
  CMvComplexFrameBuffer* source = AsComplex(ref, wrapper);
  CMvComplexFrameBuffer* dest;
  COperandInstance* result;
  std::unique_ptr<CMvComplexFrameBuffer> fresh;
  // Layers may overwrite the source only if it is the top entry's own image and nobody else holds
  // it. Otherwise the result gets another buffer, and the source keeps its pixels.
  if (!wrapper && top->operand && top->operand->buffer == ref && !top->operand->IsShared() &&
      IsWorkingFormat(source->GetFormat())) {
    dest = source;
    result = nullptr;
  } else {
    // The output directly when one layer runs, in one executor run, from an
    // image of the output's size that does not share its pixels.
    u32 runs = 0;
    for (const CLayer* l : op->layers) {
      if (l->shaderName.StartsWith(CMvString("__")) || l->passNames[0].IsEqualNoCase("MnColor.SecondaryLayer"))
        runs = 2;
      else if (scale >= l->minPixelSize - 1e-9 && l->passCount > 0)
        ++runs;
    }
    if (direct && (runs != 1 || source->IsBayer() || direct == ref || source->GetWidth() != direct->GetWidth() ||
                   source->GetHeight() != direct->GetHeight() || SharesPixels(*source, *direct)))
      direct = nullptr;
    if (direct) {
      dest = direct;
    } else {
      fresh.reset(NewWorkingBuffer(source->GetWidth(), source->GetHeight()));
      if (!fresh) return false;
      dest = fresh.get();
    }
  }
  if (dest != direct) direct = nullptr;
  std::vector<std::unique_ptr<CMvComplexFrameBuffer>> groups;
  // Holds the newest picture: the source until a layer has run, dest from then on. Later layers
  // therefore read and write the same buffer.
  CMvComplexFrameBuffer* current = source;
  CMvShadingMask* currentMask = nullptr;
  float* maskPlane = nullptr;
  for (size_t li = 0; li < op->layers.size(); ++li) {
    CLayer* l = op->layers[li];
    if (l->shaderName.StartsWith(CMvString("__"))) {
      if (l->shaderName.IsEqualNoCase("__GroupBegin")) {
        // The picture as it is before the group, kept until the end marker mixes it with the
        // group's result. Groups can be nested, so the snapshots form a stack.
        groups.emplace_back(static_cast<CMvComplexFrameBuffer*>(current->Clone()));
        if (!groups.back()) return false;
        continue;
      }
      if (!l->shaderName.IsEqualNoCase("__GroupEnd") || groups.empty()) return false;
      std::unique_ptr<CMvComplexFrameBuffer> S = std::move(groups.back());
      groups.pop_back();
      const u32 w = current->GetWidth(), h = current->GetHeight();
      std::vector<float> a(size_t(w) * 4), b(size_t(w) * 4);
      for (u32 y = 0; y < h; ++y) {
        S->ReadSpanFloat(y, 0, w, a.data());
        current->ReadSpanFloat(y, 0, w, b.data());
        // Goes from the snapshot towards the group's result: 0.2 before, 0.6 after and an opacity
        // of 0.25 give 0.2 + 0.4 * 0.25 = 0.3.
        for (size_t k = 0; k < a.size(); ++k) a[k] = a[k] + (b[k] - a[k]) * l->opacity;
        dest->WriteSpanFloat(y, 0, w, a.data(), false);
      }
      current = dest;
      continue;
    }
    // Layers with a minimum pixel size are left out of small renders: with a minimum of 0.5, a
    // scale of 0.25 skips the layer. The tolerance lets a scale equal to the minimum pass in spite
    // of rounding.
    if (scale >= l->minPixelSize - 1e-9) {
      if (l->vectorMask != 0) {
        CMvShaderParamStorage* gl = op->grading->GetShader(l->layerIndex);
        CMvShadingMask* sm = gl ? gl->GetShadingMask() : nullptr;
        // Neighbouring layers with the same mask keep the plane already at hand and save the
        // lookup.
        if (sm != currentMask) {
          const CMvRect d =
              DestinationRect(current->GetWidth(), current->GetHeight(), renderSize.width, renderSize.height);
          const i32 sr[4] = {0, 0, i32(current->GetWidth()), i32(current->GetHeight())};
          // Right and bottom are not clipped to the render rectangle: the plane has one value per
          // pixel of the image, including parts that stick out of the render.
          const i32 dr[4] = {d.left, d.top, d.left + i32(current->GetWidth()), d.top + i32(current->GetHeight())};
          maskPlane = BuildMaskBuffer(op, op, l->layerIndex, sr, dr);
          currentMask = sm;
        }
      }
      if (!l->Run(dest, current, maskPlane)) return false;
      current = dest;
    }
    // The probe is answered by the last layer before number colorIdLayer is reached. With layers
    // 0, 2 and 5 and a colorIdLayer of 3, that is after layer 2, as the next one is 5. The first
    // answer empties the list, so later layers do not answer again.
    if (probe && !colorIds.empty() && (li + 1 == op->layers.size() || op->layers[li + 1]->layerIndex >= colorIdLayer))
      AnswerProbe(current);
  }
  // All layers may have been skipped for their pixel size. A new buffer or the output then still
  // needs the unchanged picture.
  if (current != dest && !current->ConvertInto(*dest)) return false;
  if (direct) TakeWorkingBufferState(direct);
  result = fresh    ? new COperandInstance(new COperand(this, fresh.release(), 0))
           : direct ? new COperandInstance(new COperand(this, direct, 1))
                    : new COperandInstance(*top);
  delete stack.back();
  stack.pop_back();
  stack.push_back(result);
  return true;
}

// ---- Baking

float* Engine::BakeGrading(const CMvGradingParamStorage& grading, bool is3D, u32 size, float* data, i32 axisOrder,
                           const CMvString& lutName, const CMvList<CMv3DLUT>* luts) {
  if (size == 0) return nullptr;
  // 64 bits are needed: a size of 2000 already makes 8 000 000 000 lattice points. The lattice is
  // laid out as an image size wide and size * size high, and the height must fit 32 bits, which
  // rules out sizes from 65536.
  const u64 n = is3D ? u64(size) * size * size : u64(size);
  const u64 height64 = is3D ? u64(size) * size : 1;
  if (height64 > 0xFFFFFFFFull) return nullptr;
  std::unique_ptr<float[]> own;
  if (!data) {
    own.reset(new (std::nothrow) float[n * 3]);
    if (!own) return nullptr;
    data = own.get();
  }
  std::vector<float> t(size);
  float acc = 0.0f;
  // A size of 5 gives 0, 0.25, 0.5, 0.75 and 1. A size of 1 has no distance to divide by and gives
  // the single value 0.
  const float step = size > 1 ? 1.0f / float(size - 1) : 0.0f;
  for (u32 i = 0; i < size; ++i, acc += step) t[i] = acc;
  if (is3D) {
    for (u64 k = 0; k < n; ++k) {
      // a runs fastest and c slowest. For size 4 and k = 27, a = 3, b = 6 % 4 = 2 and c = 27 / 16
      // = 1. axisOrder decides which channel follows which: by default red runs fastest, with 1 it
      // is blue, and with 2 red is followed by blue and then green.
      const u32 a = u32(k % size), b = u32((k / size) % size), c = u32(k / (u64(size) * size));
      float* e = data + k * 3;
      if (axisOrder == 1) {
        e[2] = t[a], e[1] = t[b], e[0] = t[c];
      } else if (axisOrder == 2) {
        e[0] = t[a], e[2] = t[b], e[1] = t[c];
      } else {
        e[0] = t[a], e[1] = t[b], e[2] = t[c];
      }
    }
  } else {
    for (u32 k = 0; k < size; ++k) data[k * 3] = data[k * 3 + 1] = data[k * 3 + 2] = t[k];
  }
  const u32 w = size, h = u32(height64);
  SFrameBufferFormat format(kFrameTypeRGB, kPrecision32Float, kChannelOrderRGB, false, false);
  // Twelve bytes per pixel and no padding, so the image is exactly the array of triples. Its RGB
  // type differs from the RGBA working format, so WriteOutput converts the result into this array
  // and does not give the lattice other memory.
  format.lineStride = w * 12;
  auto* memory = new CMvSharedBuffer(data, n * 12, EMvOwnership::kBorrowed);
  CMvComplexFrameBuffer lattice(memory, w, h, format, 0);
  ReleaseShared(memory);
  // A LUT cannot hold spatial masks: masked layers are left out.
  CMvGradingParamStorage copy;
  for (u32 i = 0; i < grading.GetLayerCount(); ++i) {
    const CMvShaderParamStorage* l = grading.GetShader(i);
    if (!l) continue;
    // Group markers stay whatever their masks say, since removing one of a pair would unbalance
    // the groups.
    if (!IsGroupShader(*l) && (l->GetMask() != 0 || l->GetVectorMask() != 0)) continue;
    copy.AddShader(new CMvShaderParamStorage(*l));
  }
  bool ok;
  {
    CMvSimpleCompDataProvider p;
    // The lattice is both input and output of the render. That works because a registered frame
    // counts as shared: the layers write elsewhere, and the result reaches the lattice at the end.
    p.RegisterFrame(CMvString("buffer"), &lattice, nullptr);
    p.RegisterGrading(CMvString("*bakedgrading"), &copy);
    if (luts)
      for (u32 i = 0; i < luts->GetCount(); ++i)
        if (CMv3DLUT* l = luts->GetAt(i)) p.RegisterLUT(l->GetFileName(), l);
    CMvString expr("buffer|*bakedgrading");
    if (!lutName.IsEmpty()) {
      expr += "|";
      expr += lutName;
      expr += "|*lut";
    }
    const SMvRenderSize s{w, h};
    const SMvRenderRect r{0, 0, i32(w), i32(h)};
    // A texture that could not be loaded does not make Render fail, but the baked LUT would lack
    // its effect, so it counts as a failure here.
    ok = Render(expr, &p, s, s, r, &lattice, nullptr, nullptr, false, 0, true, 1.0, 2) && textureLoadFailed == 0;
    // The engine would otherwise keep an operator that points at copy after copy is gone, and a
    // later grading at the same address would be taken for it.
    NotifyThird(&copy);
  }
  if (!ok) return nullptr;
  // Without a data argument the caller now owns the array and frees it with delete[]. With one,
  // the same pointer comes back. On failure an own array is freed, while a caller's array may hold
  // the lattice instead of a result.
  own.release();
  return data;
}

}  // namespace Tinctor
