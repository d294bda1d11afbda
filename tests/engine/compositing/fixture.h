// Small frames, gradings and a template source for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/compositing/MvCPUCompositingEngine.h"
#include "tinctor/compositing/MvShaderTemplateSource.h"
#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/frame/MvComplexFrameBuffer.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"

namespace compositing_test {

using Tinctor::CMvComplexFrameBuffer;
using Tinctor::CMvCPUCompositingEngine;
using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

inline SFrameBufferFormat FloatRGBA(u32 width) {
  SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, false);
  f.AlignLineStride(width);
  return f;
}

// A float RGBA frame whose pixel (x, y) is (x / w, y / h, 0.25, alpha).
inline std::unique_ptr<CMvComplexFrameBuffer> Ramp(u32 w, u32 h, float alpha = 1.0f) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  std::vector<float> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      row[x * 4 + 0] = float(x) / float(w);
      row[x * 4 + 1] = float(y) / float(h);
      row[x * 4 + 2] = 0.25f;
      row[x * 4 + 3] = alpha;
    }
    b->WriteSpanFloat(y, 0, w, row.data(), true);
  }
  return b;
}

inline std::unique_ptr<CMvComplexFrameBuffer> Solid(u32 w, u32 h, const float c[4]) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  std::vector<float> row(size_t(w) * 4);
  for (u32 x = 0; x < w; ++x) std::memcpy(&row[x * 4], c, 16);
  for (u32 y = 0; y < h; ++y) b->WriteSpanFloat(y, 0, w, row.data(), true);
  return b;
}

inline std::vector<u8> Bytes(CMvComplexFrameBuffer& b) {
  std::vector<u8> out;
  for (u32 y = 0; y < b.GetHeight(); ++y) {
    const u8* r = b.GetConstRows()[y];
    out.insert(out.end(), r, r + size_t(b.GetWidth()) * b.GetBytesPerPixel());
  }
  return out;
}

inline void Pixel(CMvComplexFrameBuffer& b, u32 x, u32 y, float out[4]) { b.GetPixelFloat(x, y, out); }

inline bool RenderInto(CMvCPUCompositingEngine& e, const char* expr, IMvCompDataProvider* p, CMvFrameBuffer* out, u32 w,
                       u32 h, bool useReadout = false, u8 set = 0, double scale = 1.0) {
  const SMvRenderSize s{w, h};
  const SMvRenderRect r{0, 0, i32(w), i32(h)};
  return e.Render(CMvString(expr), p, s, s, r, out, nullptr, nullptr, false, set, useReadout, scale, 2);
}

// Templates of the tests: the pass list is the shader's name with every
// "+" read as ",", and "gain" is declared as a vector of ones.
inline bool TestTemplates(const CMvString& shader, Tinctor::SMvCachedTemplate& t) {
  if (shader.StartsWith(CMvString("Missing"))) return false;
  CMvString passes(shader);
  passes.ReplaceChar('+', ',');
  t.passes = passes;
  for (const char* c : {"gain.x", "gain.y", "gain.z", "gain.w"}) t.script.DeclareVariable(c, nullptr, 1.0);
  return true;
}

inline CMvShaderParamStorage* Layer(const char* shader, double gain = 1.0) {
  auto* l = new CMvShaderParamStorage();
  l->SetName(CMvString(shader));
  for (const char* c : {"gain.x", "gain.y", "gain.z"}) l->SetParameter(CMvString(c), gain, CMvString("1"));
  return l;
}

}  // namespace compositing_test
