// Operands, operand instances and the built-in operators.
#include <cmath>
#include <cstring>
#include <new>

#include "records.h"
#include "tinctor/geometry/MvRect.h"
#include "tinctor/reframing/MvWarp.h"

namespace Tinctor {

// Holds images as operands and runs the operators queued on them. An operand wraps a frame buffer
// or a LUT, and its flag notOwned decides whether the destructor deletes the buffer. Operand
// instances share one operand by reference count, while each carries its own list of deferred
// operators. Evaluate first bakes the operand's pending transformation into its pixels, then
// passes the deferred operators one after another to the engine through a small stack. Calls that
// change pixels in place go through MakeOwned first, so a borrowed buffer is replaced by a private
// float copy.
SFrameBufferFormat WorkingFormat(u32 width) {
  SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, false);
  f.AlignLineStride(width);
  return f;
}

// Row order and line stride are left out of the test, so two buffers that both pass may still be
// laid out differently in memory.
bool IsWorkingFormat(const SFrameBufferFormat& f) {
  return f.type == kFrameTypeRGBA && f.precision == kPrecision32Float && f.channelOrder == kChannelOrderRGB &&
         !f.bigEndian;
}

[[gnu::noinline]] void ReleaseShared(CMvSharedObject* object) { object->ReleaseReference(); }

using Engine = CMvCPUCompositingEngine;

Engine::COperand::COperand(Engine* e, const float rgba[4], const i32 rect[4]) : engine(e) {
  const i32 x0 = std::min(rect[0], rect[2]), x1 = std::max(rect[0], rect[2]);
  const i32 y0 = std::min(rect[1], rect[3]), y1 = std::max(rect[1], rect[3]);
  // Only the size of the rectangle survives, and its corners may come in either order: {10, 0, 4,
  // 3} gives a buffer 6 wide and 3 high.
  const u32 w = u32(x1 - x0), h = u32(y1 - y0);
  CMvComplexFrameBuffer* b = CMvComplexFrameBuffer::Create(w, h, WorkingFormat(w));
  if (!b) throw ERenderError(kErrorOther);
  std::vector<float> row(size_t(w) * 4);
  for (u32 x = 0; x < w; ++x) std::memcpy(&row[size_t(x) * 4], rgba, 16);
  for (u32 y = 0; y < h; ++y) b->WriteSpanFloat(y, 0, w, row.data(), true);
  buffer = b;
}

Engine::COperand::COperand(Engine* e, const CMv3DLUT* l) : engine(e), lut(l) {}

Engine::COperand::COperand(Engine* e, CMvFrameBuffer* b, u8 n) : engine(e), buffer(b), notOwned(n) {}

Engine::COperand::~COperand() {
  if (buffer && !notOwned) delete buffer;
}

namespace {

// A private float RGBA copy of any buffer, developed when it is a mosaic;
// null when that fails. The source is only read.
CMvComplexFrameBuffer* WorkingCopy(CMvFrameBuffer& source) {
  std::unique_ptr<CMvComplexFrameBuffer> wrapper;
  CMvComplexFrameBuffer* c = source.IsKindOf(CMvComplexFrameBuffer::ClassTypeId())
                                 ? static_cast<CMvComplexFrameBuffer*>(&source)
                                 : (wrapper.reset(new CMvComplexFrameBuffer(source)), wrapper.get());
  CMvComplexFrameBuffer* copy =
      c->IsBayer() ? c->Debayer(nullptr, nullptr) : c->CopyConverted(WorkingFormat(c->GetWidth()));
  if (!copy) return nullptr;
  // Debayer is given no target format, so its result may need a second conversion; the
  // intermediate copy is deleted whether or not that succeeds.
  if (!IsWorkingFormat(copy->GetFormat())) {
    CMvComplexFrameBuffer* again = copy->CopyConverted(WorkingFormat(copy->GetWidth()));
    delete copy;
    copy = again;
    if (!copy) return nullptr;
  }
  // The copy must not share pixels with the source, because callers go on to write into it and the
  // temporary wrapper dies on return.
  copy->MakeUnique();
  return copy;
}

}  // namespace

bool Engine::COperand::ApplyTransformation() {
  if (!buffer) return true;
  const u32 rw = engine->renderSize.width, rh = engine->renderSize.height;
  SFrameBufferFormat format = WorkingFormat(rw);
  format.topToBottom = 1;
  CMvRect crop;
  // Without a usable crop the whole render frame is the target, which makes window false below.
  if (!transformation.crop.ComputeRect(rw, rh, crop, false)) crop = CMvRect(0, 0, i32(rw), i32(rh));
  const bool window = crop.left > 0 || crop.top > 0 || crop.right < i32(rw) || crop.bottom < i32(rh);
  std::unique_ptr<CMvComplexFrameBuffer> target(CMvComplexFrameBuffer::Create(rw, rh, format));
  if (!target) return false;
  std::unique_ptr<CMvComplexFrameBuffer> source(WorkingCopy(*buffer));
  if (!source) return false;
  if (window) {
    const u32 cw = u32(crop.right - crop.left), ch = u32(crop.bottom - crop.top);
    SFrameBufferFormat wf = format;
    // The view keeps the full frame's stride so that its rows step over the pixels outside the
    // crop. With left 100 and top 140 it starts 140 strides plus 100 * 16 = 1600 bytes into the
    // target, at 16 bytes for each float RGBA pixel.
    wf.lineStride = target->GetLineStride();
    CMvComplexFrameBuffer view(target->GetMemory(), cw, ch, wf,
                               u32(u64(target->GetLineStride()) * crop.top + u64(crop.left) * 16));
    WarpFrameBufferCentered(transformation, source.get(), &view);
    // The warp gets only the view, so everything outside the crop has to be cleared here: whole
    // rows above and below it, and the strips to its left and right.
    const std::vector<float> zero(size_t(rw) * 4, 0.0f);
    for (u32 y = 0; y < rh; ++y) {
      if (i32(y) < crop.top || i32(y) >= crop.bottom) {
        target->WriteSpanFloat(y, 0, rw, zero.data(), true);
      } else {
        if (crop.left > 0) target->WriteSpanFloat(y, 0, u32(crop.left), zero.data(), true);
        if (crop.right < i32(rw)) target->WriteSpanFloat(y, u32(crop.right), rw - u32(crop.right), zero.data(), true);
      }
    }
  } else {
    WarpFrameBufferCentered(transformation, source.get(), target.get());
  }
  // The old buffer goes only once the new one is complete, so the early failures above leave the
  // operand as it was. Resetting the transformation keeps the next Evaluate from applying it
  // again.
  if (!notOwned) delete buffer;
  buffer = target.release();
  notOwned = 0;
  transformation.Reset();
  return true;
}

bool Engine::COperand::MakeOwned() {
  if (!notOwned) return true;
  if (!buffer) return true;
  CMvComplexFrameBuffer* copy = WorkingCopy(*buffer);
  if (!copy) return false;
  buffer = copy;
  notOwned = 0;
  return true;
}

bool Engine::COperand::MirrorHorizontally() {
  if (!buffer) return true;
  if (!MakeOwned()) return false;
  auto* c = static_cast<CMvComplexFrameBuffer*>(buffer);
  const u32 bpp = c->GetBytesPerPixel();
  // Any other pixel size leaves the image unmirrored and still counts as success.
  if (bpp != 4 && bpp != 8 && bpp != 16) return true;
  return c->MirrorHorizontally();
}

bool Engine::COperand::FlipOperandVertically() {
  if (!buffer) return true;
  if (!MakeOwned()) return false;
  buffer->FlipVertically();
  return true;
}

bool Engine::COperandInstance::CDeferredOperator::operator==(const CDeferredOperator& o) const {
  return op == o.op && std::fabs(parameter - o.parameter) <= 1e-9;
}

Engine::COperandInstance::COperandInstance(const COperandInstance& other)
    : operand(other.operand), deferred(other.deferred) {
  if (operand) operand->AddReference();
}

Engine::COperandInstance::~COperandInstance() {
  if (operand) ReleaseShared(operand);
}

bool Engine::COperandInstance::AllDeferredAreNoop() const {
  // An empty list answers false, so true means that there are deferred operators and none of them
  // has an effect.
  if (deferred.empty()) return false;
  for (const CDeferredOperator& d : deferred)
    if (!d.op->IsNoop()) return false;
  return true;
}

void Engine::COperandInstance::Evaluate(COperandInstance*& instance, double scale) {
  COperand* operand = instance->operand;
  if (!operand) return;
  // An image that cannot be transformed must not pass for a transformed one.
  if (!operand->transformation.isIdentity && !operand->ApplyTransformation()) throw ERenderError(kErrorOther);
  if (instance->deferred.empty()) return;
  std::vector<CDeferredOperator> taken;
  // Emptying the instance's list before running means the operators see an instance with nothing
  // pending.
  taken.swap(instance->deferred);
  Engine* engine = operand->engine;
  CStack stack{instance};
  // Starts past the end, so if every operator is a no-op, no index matches. For {A, no-op, B,
  // no-op} it ends at 2, and direct output is armed for B alone.
  size_t last = taken.size();
  for (size_t k = 0; k < taken.size(); ++k)
    if (!taken[k].op->IsNoop()) last = k;
  for (size_t k = 0; k < taken.size(); ++k) {
    const CDeferredOperator& d = taken[k];
    if (d.op->IsNoop()) continue;
    engine->m_directOutputArmed = k == last && engine->m_directOutput;
    const bool applied = engine->ApplyOperator(d.op, d.parameter, scale, stack);
    engine->m_directOutputArmed = false;
    if (!applied) {
      // On failure the caller keeps the bottom entry and the rest is deleted. A cancelled render
      // returns quietly; other failures throw.
      for (size_t i = 1; i < stack.size(); ++i) delete stack[i];
      instance = stack.empty() ? nullptr : stack[0];
      if (!engine->IsCancelRequested()) throw ERenderError(kErrorDeferredFailed);
      return;
    }
  }
  // The top of the stack is the result; whatever lies below it is deleted.
  for (size_t i = 0; i + 1 < stack.size(); ++i) delete stack[i];
  instance = stack.empty() ? nullptr : stack.back();
}

Engine::COperator::COperator(Engine* e, const char* n, u32 a) : engine(e), arity(a), name(n) {}

Engine::COperator::COperator(Engine* e, const CMvGradingParamStorage* g) : engine(e), grading(g), arity(1) {}

Engine::COperator::~COperator() {
  for (CLayer* l : layers) delete l;
}

}  // namespace Tinctor
