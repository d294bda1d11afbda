// The named inputs of a render: the interface the compositing engine asks for
// frames, LUTs, gradings, masks and geometry, the optional source through which
// frames arrive later, and the one implementation, a set of name-keyed
// registries.
#pragma once

#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvFrameBuffer;
class CMvPropertyList;
class CMvFraming;
class CMvPanAndScan;
class CMvFloatingWindow;
// Carried through the provider only; no code here looks inside them.
class CMvComplexTransformation;
class CMvSequenceNotes;

namespace Tinctor {
class CMv3DLUT;
class CMvGradingParamStorage;
class CMvShadingMask;
}  // namespace Tinctor

// The host's video-frame reference: stored and handed back, never called.
namespace MBR {
class IVideoFrame;
}
namespace TBX {
template <class T, class U>
class InterfaceRef {
 public:
  T* object = nullptr;
};
}  // namespace TBX
using CMvHostVideoFrameRef = TBX::InterfaceRef<MBR::IVideoFrame, MBR::IVideoFrame>;

// An entry of a frame source; frame is null when the source could not make it.
class CMvFrameCacheEntry {
 public:
  virtual ~CMvFrameCacheEntry() = default;
  CMvFrameBuffer* frame = nullptr;
};

// A source of frames that may arrive after they were asked for.
class IMvFrameCache {
 public:
  virtual ~IMvFrameCache() = default;
  // Null while the frame is not there yet; the source sets *failed to give up.
  virtual CMvFrameCacheEntry* FetchFrame(const CMvString& name, i32 limit, bool* failed, CMvString* error,
                                         void* reserved) = 0;
  // Null when the frame is not available at once.
  virtual CMvFrameCacheEntry* RequestFrame(const CMvString& name, const CMvFrameBuffer* frame,
                                           CMvPropertyList* properties) = 0;
  virtual void ReleaseFrame(CMvFrameCacheEntry* entry) = 0;
};

class IMvCompDataProvider {
 public:
  virtual ~IMvCompDataProvider() = default;
  virtual bool IsAvailable() = 0;
  virtual CMvFraming* GetFraming() = 0;
  virtual bool GetFlag() = 0;
  virtual CMvString GetDefaultExpression(bool withSuffix, u8 eye) = 0;
  virtual bool IsDeferred() = 0;
  virtual bool HasPendingFrames() = 0;
  virtual const CMvFrameBuffer* FindFrame(const CMvString& name) = 0;
  virtual Tinctor::CMv3DLUT* FindLUT(const CMvString& /*name*/) { return nullptr; }
  virtual Tinctor::CMvGradingParamStorage* FindGrading(const CMvString& name) = 0;
  virtual Tinctor::CMvShadingMask* FindShadingMask(const CMvString& name) = 0;
  virtual CMvPanAndScan* FindPanAndScan(const CMvString& name) = 0;
  virtual CMvFloatingWindow* FindFloatingWindow(const CMvString& name) = 0;
  virtual CMvComplexTransformation* FindComplexTransformation(const CMvString& name) = 0;
  virtual bool ContainsGrading(const Tinctor::CMvGradingParamStorage* grading) = 0;
  virtual CMvList<CMvSequenceNotes>* GetSequenceNotes() = 0;
  virtual CMvHostVideoFrameRef* FindHostVideoFrame(const CMvString& /*name*/) { return nullptr; }
  virtual void ResolvePendingFrames() {}
  virtual void Reserved() {}
};

class CMvSimpleCompDataProvider : public IMvCompDataProvider {
 public:
  // The source may be null; it is not owned.
  explicit CMvSimpleCompDataProvider(IMvFrameCache* frameSource = nullptr);
  ~CMvSimpleCompDataProvider() override;
  CMvSimpleCompDataProvider(const CMvSimpleCompDataProvider&) = delete;
  CMvSimpleCompDataProvider& operator=(const CMvSimpleCompDataProvider&) = delete;

  bool RegisterFrame(const CMvString& name, const CMvFrameBuffer* frame, CMvPropertyList* properties);
  // No reference is taken: the caller keeps the LUT alive.
  bool RegisterLUT(const CMvString& name, Tinctor::CMv3DLUT* lut);
  // These four hold one reference on each object; null unregisters.
  bool RegisterGrading(const CMvString& name, Tinctor::CMvGradingParamStorage* grading);
  bool RegisterShadingMask(const CMvString& name, Tinctor::CMvShadingMask* mask);
  bool RegisterPanAndScan(const CMvString& name, CMvPanAndScan* panAndScan);
  bool RegisterFloatingWindow(const CMvString& name, CMvFloatingWindow* window);
  bool RegisterHostVideoFrame(const CMvString& name, CMvHostVideoFrameRef* frame);
  void SetFraming(CMvFraming* framing);
  void SetDefaultExpression(const CMvString& expression, const CMvString& suffix, u8 eye);

  bool IsAvailable() override { return true; }
  CMvFraming* GetFraming() override { return m_framing; }
  bool GetFlag() override { return m_flag; }
  CMvString GetDefaultExpression(bool withSuffix, u8 eye) override;
  bool IsDeferred() override { return false; }
  bool HasPendingFrames() override;
  const CMvFrameBuffer* FindFrame(const CMvString& name) override;
  Tinctor::CMv3DLUT* FindLUT(const CMvString& name) override { return m_luts.Find(name); }
  Tinctor::CMvGradingParamStorage* FindGrading(const CMvString& name) override { return m_gradings.Find(name); }
  Tinctor::CMvShadingMask* FindShadingMask(const CMvString& name) override { return m_shadingMasks.Find(name); }
  CMvPanAndScan* FindPanAndScan(const CMvString& name) override { return m_panAndScans.Find(name); }
  CMvFloatingWindow* FindFloatingWindow(const CMvString& name) override { return m_floatingWindows.Find(name); }
  CMvComplexTransformation* FindComplexTransformation(const CMvString& name) override {
    return m_complexTransformations.Find(name);
  }
  bool ContainsGrading(const Tinctor::CMvGradingParamStorage* grading) override;
  CMvList<CMvSequenceNotes>* GetSequenceNotes() override { return &m_sequenceNotes; }
  CMvHostVideoFrameRef* FindHostVideoFrame(const CMvString& name) override { return m_hostVideoFrames.Find(name); }
  void ResolvePendingFrames() override;
  void Reserved() override {}

 private:
  CMvString m_defaultExpression[2];
  CMvString m_expressionSuffix;
  CMvIndex<const CMvFrameBuffer, 0> m_frames{128, 128};
  CMvIndex<const CMvFrameCacheEntry, 0> m_cachedFrames{128, 128};
  CMvDeletingIndex<const CMvFrameBuffer, 0> m_ownedFrames{128, 128};
  CMvIndex<Tinctor::CMv3DLUT, 0> m_luts{128, 128};
  CMvIndex<Tinctor::CMvGradingParamStorage, 0> m_gradings{128, 128};
  CMvIndex<Tinctor::CMvShadingMask, 0> m_shadingMasks{128, 128};
  CMvIndex<CMvPanAndScan, 0> m_panAndScans{128, 128};
  CMvIndex<CMvFloatingWindow, 0> m_floatingWindows{128, 128};
  CMvIndex<CMvComplexTransformation, 0> m_complexTransformations{128, 128};
  CMvList<CMvSequenceNotes> m_sequenceNotes;
  CMvIndex<CMvHostVideoFrameRef, 0> m_hostVideoFrames{128, 128};
  IMvFrameCache* m_frameSource;
  CMvList<CMvString> m_pendingFrameNames;
  CMvIndex<CMvPropertyList, 0> m_pendingFrameProperties{128, 128};
  CMvFraming* m_framing = nullptr;
  bool m_flag = false;
};
