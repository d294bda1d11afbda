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

// The line stride is aligned for the given width, so a format belongs to frames of that width;
// Ramp and Solid build a new one for each frame.
inline SFrameBufferFormat FloatRGBA(u32 width) {
  SFrameBufferFormat f(kFrameTypeRGBA, kPrecision32Float, kChannelOrderRGB, false, false);
  f.AlignLineStride(width);
  return f;
}

// A float RGBA frame whose pixel (x, y) is (x / w, y / h, 0.25, alpha).
inline std::unique_ptr<CMvComplexFrameBuffer> Ramp(u32 w, u32 h, float alpha = 1.0f) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  // One row buffer serves the whole frame: blue and alpha are the same everywhere, and red and
  // green are rewritten before each row is written out.
  std::vector<float> row(size_t(w) * 4);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      // Dividing by w rather than w - 1 keeps the ramp below 1.0: at w = 4 red runs 0, 0.25, 0.5,
      // 0.75.
      row[x * 4 + 0] = float(x) / float(w);
      row[x * 4 + 1] = float(y) / float(h);
      row[x * 4 + 2] = 0.25f;
      row[x * 4 + 3] = alpha;
    }
    b->WriteSpanFloat(y, 0, w, row.data(), true);
  }
  return b;
}

// Every pixel is c, which must point at four floats, since the array size in the parameter is not
// enforced.
inline std::unique_ptr<CMvComplexFrameBuffer> Solid(u32 w, u32 h, const float c[4]) {
  std::unique_ptr<CMvComplexFrameBuffer> b(CMvComplexFrameBuffer::Create(w, h, FloatRGBA(w)));
  std::vector<float> row(size_t(w) * 4);
  // 16 bytes are the four 32-bit floats of one pixel.
  for (u32 x = 0; x < w; ++x) std::memcpy(&row[x * 4], c, 16);
  for (u32 y = 0; y < h; ++y) b->WriteSpanFloat(y, 0, w, row.data(), true);
  return b;
}

// Goes through the row pointers and copies width times bytes per pixel, so stride padding never
// enters a comparison. Unlike FrameBytes, it expects every row pointer to be set.
inline std::vector<u8> Bytes(CMvComplexFrameBuffer& b) {
  std::vector<u8> out;
  for (u32 y = 0; y < b.GetHeight(); ++y) {
    const u8* r = b.GetConstRows()[y];
    out.insert(out.end(), r, r + size_t(b.GetWidth()) * b.GetBytesPerPixel());
  }
  return out;
}

inline void Pixel(CMvComplexFrameBuffer& b, u32 x, u32 y, float out[4]) { b.GetPixelFloat(x, y, out); }

// The bytes a frame holds, row by row (its pixels, not the row padding).
inline std::vector<u8> FrameBytes(const CMvFrameBuffer& b) {
  std::vector<u8> out;
  u8* const* rows = b.GetConstRows();
  // A frame without a row table gives an empty vector, which compares equal for as long as the
  // table stays absent.
  if (!rows) return out;
  // When the format reports 0 bytes per pixel, the whole line stride is taken as the row's length
  // instead.
  const size_t n = b.GetBytesPerPixel() ? size_t(b.GetWidth()) * b.GetBytesPerPixel() : b.GetLineStride();
  for (u32 y = 0; y < b.GetHeight(); ++y)
    if (rows[y]) out.insert(out.end(), rows[y], rows[y] + n);
  return out;
}

// A provider in front of another that keeps the bytes of every frame the
// engine asks for, as it first asks; Check() then expects each frame to
// hold them still: a render never writes a caller's frame.
class CCallerFrameGuard : public IMvCompDataProvider {
 public:
  // The inner provider is borrowed, not owned, and must outlive the guard.
  explicit CCallerFrameGuard(IMvCompDataProvider* inner) : m_inner(inner) {}
  // Apart from the snapshots taken in FindFrame, calls are passed on unchanged, so the engine gets
  // the answers it would get from the inner provider directly.
  bool IsAvailable() override { return m_inner->IsAvailable(); }
  CMvFraming* GetFraming() override { return m_inner->GetFraming(); }
  bool GetFlag() override { return m_inner->GetFlag(); }
  CMvString GetDefaultExpression(bool withSuffix, u8 eye) override {
    return m_inner->GetDefaultExpression(withSuffix, eye);
  }
  bool IsDeferred() override { return m_inner->IsDeferred(); }
  bool HasPendingFrames() override { return m_inner->HasPendingFrames(); }
  const CMvFrameBuffer* FindFrame(const CMvString& name) override {
    const CMvFrameBuffer* f = m_inner->FindFrame(name);
    if (f) {
      bool seen = false;
      // Frames are matched by address, not name: one asked for twice, or found under two names,
      // keeps its first snapshot. A later copy could already contain a change and hide it from
      // Check.
      for (const auto& [frame, bytes] : m_frames) seen = seen || frame == f;
      // The bytes are copied before the pointer is handed to the engine, so the snapshot predates
      // any write made through it.
      if (!seen) m_frames.emplace_back(f, FrameBytes(*f));
    }
    return f;
  }
  Tinctor::CMv3DLUT* FindLUT(const CMvString& name) override { return m_inner->FindLUT(name); }
  Tinctor::CMvGradingParamStorage* FindGrading(const CMvString& name) override { return m_inner->FindGrading(name); }
  Tinctor::CMvShadingMask* FindShadingMask(const CMvString& name) override { return m_inner->FindShadingMask(name); }
  CMvPanAndScan* FindPanAndScan(const CMvString& name) override { return m_inner->FindPanAndScan(name); }
  CMvFloatingWindow* FindFloatingWindow(const CMvString& name) override { return m_inner->FindFloatingWindow(name); }
  CMvComplexTransformation* FindComplexTransformation(const CMvString& name) override {
    return m_inner->FindComplexTransformation(name);
  }
  bool ContainsGrading(const Tinctor::CMvGradingParamStorage* grading) override {
    return m_inner->ContainsGrading(grading);
  }
  CMvList<CMvSequenceNotes>* GetSequenceNotes() override { return m_inner->GetSequenceNotes(); }
  CMvHostVideoFrameRef* FindHostVideoFrame(const CMvString& name) override { return m_inner->FindHostVideoFrame(name); }
  void ResolvePendingFrames() override { m_inner->ResolvePendingFrames(); }

  // Reads the frames again through the stored pointers, so they must still be alive. The
  // expectation is non-fatal, so one changed frame does not stop the others from being checked.
  void Check(const char* expression) const {
    for (const auto& [frame, bytes] : m_frames)
      EXPECT_TRUE(FrameBytes(*frame) == bytes) << "a caller's frame changed in " << expression;
  }

 private:
  IMvCompDataProvider* m_inner;
  std::vector<std::pair<const CMvFrameBuffer*, std::vector<u8>>> m_frames;
};

// Renders through a CCallerFrameGuard: every frame the render reads is
// checked to be byte-identical afterwards, whatever the render gives.
inline bool RenderGuarded(CMvCPUCompositingEngine& e, const char* expr, IMvCompDataProvider* p, const SMvRenderSize& render,
                          const SMvRenderSize& view, const SMvRenderRect& r, CMvFrameBuffer* out, bool rightEye = false,
                          u8 set = 0, bool useReadout = false, double scale = 1.0) {
  // The guard dereferences its inner provider on every call, so a null provider goes straight to
  // the engine, with nothing to snapshot.
  if (!p) return e.Render(CMvString(expr), p, render, view, r, out, nullptr, nullptr, rightEye, set, useReadout, scale, 2);
  CCallerFrameGuard guard(p);
  // The result is held rather than returned at once, so that the frames are checked after a failed
  // render too.
  const bool ok =
      e.Render(CMvString(expr), &guard, render, view, r, out, nullptr, nullptr, rightEye, set, useReadout, scale, 2);
  guard.Check(expr);
  return ok;
}

// Renders the full frame for the left eye, with equal render and view sizes. Here useReadout comes
// before set, while RenderGuarded takes set first; bool and u8 convert silently, so swapped
// arguments would still compile.
inline bool RenderInto(CMvCPUCompositingEngine& e, const char* expr, IMvCompDataProvider* p, CMvFrameBuffer* out, u32 w,
                       u32 h, bool useReadout = false, u8 set = 0, double scale = 1.0) {
  const SMvRenderSize s{w, h};
  const SMvRenderRect r{0, 0, i32(w), i32(h)};
  return RenderGuarded(e, expr, p, s, s, r, out, false, set, useReadout, scale);
}

// Templates of the tests: the pass list is the shader's name with every
// "+" read as ",", and "gain" is declared as a vector of ones.
inline bool TestTemplates(const CMvString& shader, Tinctor::SMvCachedTemplate& t) {
  // A name starting with "Missing" reports failure and leaves t untouched, which gives tests a
  // shader without a template.
  if (shader.StartsWith(CMvString("Missing"))) return false;
  CMvString passes(shader);
  // A shader named "A+B" becomes the pass list "A,B"; a name without "+" is a single pass.
  passes.ReplaceChar('+', ',');
  t.passes = passes;
  for (const char* c : {"gain.x", "gain.y", "gain.z", "gain.w"}) t.script.DeclareVariable(c, nullptr, 1.0);
  return true;
}

// Returns a raw pointer that the caller must hand on or release. The name doubles as the pass list
// when TestTemplates resolves it, and gain.w is left unset here.
inline CMvShaderParamStorage* Layer(const char* shader, double gain = 1.0) {
  auto* l = new CMvShaderParamStorage();
  l->SetName(CMvString(shader));
  for (const char* c : {"gain.x", "gain.y", "gain.z"}) l->SetParameter(CMvString(c), gain, CMvString("1"));
  return l;
}

}  // namespace compositing_test
