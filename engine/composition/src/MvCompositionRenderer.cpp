/*
 * Renders a composition expression for one eye into a frame buffer. The first operand that names a
 * frame, the framing and the optional output scale settle a source, a render and an output size.
 * When the operand's buffer holds fewer pixels than its nominal size, rendering is reduced by a
 * whole factor as far as the output size allows. The engine then draws into a target buffer, and a
 * fast buffer resamples it if the output needs another size. The caller hands over its output
 * buffer: it is deleted on failure and may be replaced on success, so only the returned pointer
 * counts afterwards.
 */
#include "tinctor/composition/MvCompositionRenderer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/composition/MvCompositingEngine.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/geometry/MvCropScale.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

using Tinctor::CMvComplexFrameBuffer;

namespace {

constexpr u32 kDepth8 = 1;
constexpr u32 kDepthFloat = 2;
constexpr u32 kLayoutPacked = 1;
constexpr u32 kOrderRGB = 1;
constexpr u32 kForeignRGBA = 3;

bool StartsWithRGB(const CMvString& token) { return token.StartsWith(CMvString("*rgb"), false); }

// Null gives false, so an optional output can be tested without a check of its own.
bool IsSimple(const CMvFrameBuffer* b) { return b && b->IsKindOf(CMvSimpleFrameBuffer::ClassTypeId()); }
bool IsComplex(const CMvFrameBuffer* b) { return b && b->IsKindOf(CMvComplexFrameBuffer::ClassTypeId()); }

// The nominal size: the frame rectangle's size, 0 standing for the buffer's own.
void NominalSize(const CMvFrameBuffer& f, u32 out[2]) {
  u32 rect[4];
  f.GetFrameRect(rect);
  out[0] = rect[2] ? rect[2] : f.GetWidth();
  out[1] = rect[3] ? rect[3] : f.GetHeight();
}

// The returned string is built before the lock is released, so the value is not read outside it.
CMvString RenderSizeText(const CMvFrameBuffer& f) {
  CMvPropertyList& p = f.GetProperties();
  CMvMutexLocker lock(&p.GetLock());
  const CMvValue* v = p.FindValue(CMvString("Internal.RenderSize"));
  return v ? v->GetText() : CMvString();
}

// The fast buffer of a simple (8-bit RGBA) buffer's pixels; false when it
// cannot be had.
bool FastFromSimple(CMvFrameBuffer& simple, CMvFastFrameBuffer& fast) {
  CMvFastFrameBuffer::SForeignImage image;
  image.kind = kForeignRGBA;
  image.depth = kDepth8;
  image.rows = simple.GetConstData();
  image.stride = simple.GetLineStride();
  // The test for four bytes per pixel comes first and stops the chain, so no other layout is
  // described or imported as RGBA.
  return simple.GetBytesPerPixel() == 4 &&
         fast.Describe(simple.GetWidth(), simple.GetHeight(), false, kDepth8, kLayoutPacked, kOrderRGB,
                       !simple.IsTopToBottom(), false) &&
         fast.Allocate() && fast.ImportFromMemory(image);
}

}  // namespace

// Returns the first token that does not start with '*', or else the first "*rgb" token, or else an
// empty string. "?|*over|a.dpx" gives "a.dpx": "?" is skipped and "*over" is passed over. "*rgb 1
// 0 0|*over" gives "*rgb 1 0 0", since no plain token follows.
CMvString FirstFrameOperand(CMvString expression) {
  CMvString token;
  CMvString rgb;
  bool haveRGB = false;
  const CMvString bar("|");
  while (expression.NextToken(bar, token)) {
    if (token.IsEmpty() || token == CMvString("?")) continue;
    if (!haveRGB && StartsWithRGB(token)) {
      rgb = token;
      haveRGB = true;
    }
    if (token.GetText()[0] != '*') return token;
  }
  return haveRGB ? rgb : CMvString();
}

CMvFrameBuffer* RenderComposition(IMvCompositingEngine* engine, CMvString& expression, IMvCompDataProvider* provider,
                                  bool floatOutput, u8 eye, CMvFrameBuffer* output,
                                  const SScaleParameters* outputScale, bool highQuality, bool renderFlag) {
  CMvFrameBuffer* target = nullptr;
  // Frees the working target and the caller's output, once when they are the same object. Code
  // that frees either one earlier must null its pointer, or this deletes it again.
  auto fail = [&]() -> CMvFrameBuffer* {
    if (target != output) delete target;
    delete output;
    return nullptr;
  };
  if (!engine || !provider) return fail();

  // The expression is a reference, so the caller sees the default that was filled in.
  if (expression.IsEmpty()) expression = provider->GetDefaultExpression(true, eye);
  // A simple buffer holds 8-bit pixels only, so a request for float is dropped.
  if (IsSimple(output)) floatOutput = false;

  const CMvString first = FirstFrameOperand(expression);
  const CMvFrameBuffer* frame = provider->FindFrame(first);
  u32 nominal[2] = {0, 0};
  u32 renderSize[2] = {1920, 1080};
  bool clear = false;
  if (frame) {
    NominalSize(*frame, nominal);
    renderSize[0] = nominal[0];
    renderSize[1] = nominal[1];
    const CMvString half = RenderSizeText(*frame);
    if (half.IsEqualNoCase("halfw")) renderSize[0] /= 2;
    if (half.IsEqualNoCase("halfh")) renderSize[1] /= 2;
  } else {
    // With neither a frame nor a colour operand there is nothing to draw, and the target is zeroed
    // instead of rendered.
    clear = !StartsWithRGB(first);
  }
  u32 sourceSize[2] = {renderSize[0], renderSize[1]};
  u32 outputSize[2] = {0, 0};
  double fitScale[2] = {0.0, 0.0};
  double renderScale = 1.0;
  bool resize = false;

  const CMvFraming* framing = provider->GetFraming();
  if (framing && framing->IsEnabled()) {
    const double* aspect = frame && frame->IsAspectCorrectionSet() ? frame->GetAspectCorrection() : nullptr;
    // Each step works from the size the one before it wrote: pixel aspect, then resampling, then
    // output. Their order can't be changed.
    framing->GetPixelAspectSize(sourceSize, renderSize, aspect);
    framing->GetResampledSize(renderSize, sourceSize);
    framing->GetOutputSize(outputSize, renderSize);
    if (outputSize[0] != renderSize[0] || outputSize[1] != renderSize[1]) {
      resize = true;
      framing->GetOutputFitScale(renderSize, outputSize, fitScale);
      // The output scale is folded into the fit scale, so the picture is resampled once, not
      // twice. An output of 2000x1000 scaled to 1000x500 halves both fit factors.
      if (outputScale) {
        u32 w = 0, h = 0;
        outputScale->ComputeSize(outputSize[0], outputSize[1], &w, &h);
        if (w != outputSize[0] || h != outputSize[1]) {
          fitScale[0] *= double(w) / double(outputSize[0]);
          fitScale[1] *= double(h) / double(outputSize[1]);
          outputSize[0] = w;
          outputSize[1] = h;
        }
      }
    }
  }

  if (frame) {
    // A buffer without pixels has no reduction to offer.
    const u32 bw = frame->GetWidth(), bh = frame->GetHeight();
    u32 factor = 0;
    if (bw && bh) {
      // The smaller ratio counts, so neither axis is reduced below the pixels the buffer has.
      const u32 fx = nominal[0] / bw, fy = nominal[1] / bh;
      factor = fx < fy ? fx : fy;
    }
    u32 wanted[2] = {outputSize[0], outputSize[1]};
    if (!resize && outputScale) outputScale->ComputeSize(outputSize[0], outputSize[1], &wanted[0], &wanted[1]);
    // Takes the first factor that still covers the wanted size. With a nominal 3840x2160, a
    // 960x540 buffer and 1920x1080 wanted, factor 4 gives 960x540 and is refused, and factor 2
    // fits: the render scale becomes 0.5. A factor of 0 skips the loop.
    for (u32 f = factor; f >= 1; f /= 2) {
      if (nominal[0] / f >= wanted[0] && nominal[1] / f >= wanted[1]) {
        renderSize[0] /= f;
        renderSize[1] /= f;
        sourceSize[0] /= f;
        sourceSize[1] /= f;
        renderScale /= f;
        // Fewer rendered pixels need a larger fit scale to reach the same output. If the reduced
        // render already has the output size, the resize is dropped.
        if (resize) {
          if (outputSize[0] == renderSize[0] && outputSize[1] == renderSize[1])
            resize = false;
          else {
            fitScale[0] *= f;
            fitScale[1] *= f;
          }
        } else {
          outputSize[0] = renderSize[0];
          outputSize[1] = renderSize[1];
        }
        break;
      }
    }
  }

  // The caller's buffer is drawn into directly only when no resize follows; otherwise a complex
  // buffer takes the render and the output waits for the result.
  if (output && !resize)
    target = output;
  else if (!(target = new (std::nothrow) CMvComplexFrameBuffer))
    return fail();

  if (IsComplex(target)) {
    SFrameBufferFormat format(kFrameTypeRGBA, floatOutput ? kPrecision32Float : kPrecision8, kChannelOrderRGB, false,
                              true, 0, 0);
    format.AlignLineStride(renderSize[0]);
    if (!static_cast<CMvComplexFrameBuffer*>(target)->Allocate(renderSize[0], renderSize[1], format)) return fail();
  } else if (!target->Allocate(renderSize[0], renderSize[1], 4, true, 0)) {
    return fail();
  }

  if (clear) {
    if (u8* d = target->GetData()) std::memset(d, 0, target->GetImageSize());
  } else {
    const SMvRenderSize source{sourceSize[0], sourceSize[1]};
    const SMvRenderSize render{renderSize[0], renderSize[1]};
    const SMvRenderRect rect{0, 0, i32(renderSize[0]), i32(renderSize[1])};
    if (!engine->Render(expression, provider, source, render, rect, target, nullptr, nullptr, eye != 0, eye,
                        renderFlag, renderScale, 2))
      return fail();
  }

  CMvFrameBuffer* result = nullptr;
  if (resize) {
    CMvFastFrameBuffer fast;
    // The target is always a complex buffer here.
    if (!fast.AssignFromComplexFrameBuffer(*static_cast<CMvComplexFrameBuffer*>(target))) return fail();
    // An 8-bit result is converted before resampling, while a float result keeps its depth.
    if (!floatOutput && fast.GetDepth() != kDepth8 && !fast.ConvertDepth(kDepth8)) return fail();
    // Rounds to the nearest pixel: 1001 at a scale of 0.5 gives 501.
    const u32 w = u32(std::floor(target->GetWidth() * fitScale[0] + 0.5));
    const u32 h = u32(std::floor(target->GetHeight() * fitScale[1] + 0.5));
    if (!fast.Resize(w, h, highQuality ? 3 : 5, 4, false)) return fail();
    // The scaled picture need not match the output size exactly, so the canvas is set to that size
    // separately.
    if (!fast.SetCanvasSize(outputSize[0], outputSize[1])) return fail();
    CMvComplexFrameBuffer* made = fast.ToComplexFrameBuffer(true);
    if (!made) return fail();
    // The fast buffer's result is separate, so the render can go; nulling the pointer keeps a
    // later failure from deleting it twice.
    delete target;
    target = nullptr;
    if (!output) {
      result = made;
    } else {
      bool ok;
      // The caller's object is kept and only its contents change. A complex output swaps with the
      // new buffer, whose delete then disposes of the old contents; an output of neither kind
      // fails.
      if (IsSimple(output)) {
        ok = output->Allocate(made->GetWidth(), made->GetHeight(), 4, true, 0) && made->ConvertInto(*output);
      } else {
        ok = IsComplex(output);
        if (ok) static_cast<CMvComplexFrameBuffer*>(output)->Swap(*made);
      }
      delete made;
      if (!ok) return fail();
      result = output;
    }
  } else {
    result = target;
    target = nullptr;
    if (outputScale) {
      u32 w = 0, h = 0;
      outputScale->ComputeSize(outputSize[0], outputSize[1], &w, &h);
      if (w != result->GetWidth() || h != result->GetHeight()) {
        CMvFastFrameBuffer fast;
        const bool simple = IsSimple(result);
        target = result;  // deleted on failure with the rest
        const bool had = simple ? FastFromSimple(*result, fast)
                                : fast.AssignFromComplexFrameBuffer(*static_cast<CMvComplexFrameBuffer*>(result));
        if (!had || !fast.Resize(w, h, 2, 4, false)) return fail();
        CMvFrameBuffer* made = simple ? static_cast<CMvFrameBuffer*>(fast.ToSimpleFrameBuffer())
                                      : static_cast<CMvFrameBuffer*>(fast.ToComplexFrameBuffer(true));
        if (!made) return fail();
        // Without a resize the result is either the output itself or a buffer made while output
        // was null, so these two deletes free it once. The caller's pointer is no longer valid
        // after this.
        if (result != output) delete result;
        delete output;
        output = nullptr;
        target = nullptr;
        result = made;
      }
    }
  }
  if (frame) result->CopyAttributesFrom(*frame, false);
  return result;
}
