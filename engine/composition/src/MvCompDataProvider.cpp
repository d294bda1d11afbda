/*
 * Keeps the named inputs of a render in one index per kind and answers the engine's lookups from
 * them. Without a frame source, frames go straight into an index; with one, each is requested, and
 * either its cache entry is stored at once or its name is queued. ResolvePendingFrames drains that
 * queue, so a queued frame can be found only after that call. Gradings, masks, pan and scans,
 * floating windows and the framing are held by reference, while LUTs, host frames and directly
 * registered frames are only borrowed.
 */
#include "tinctor/composition/MvCompDataProvider.h"

#include <chrono>
#include <thread>
#include <type_traits>

#include "SharedReference.h"
#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

namespace composition_detail {
[[gnu::noinline]] void ReleaseSharedBase(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }
}  // namespace composition_detail

namespace {

using composition_detail::AddShared;
using composition_detail::ReleaseShared;

// Both registration rules of the reference-holding registries.
template <class T>
bool RegisterShared(CMvIndex<T, 0>& index, const CMvString& name, T* object) {
  // A name in use is refused, even for the same object: replacing one takes a null registration
  // first, then the new one. The reference is added only after Set succeeds, so a refused object
  // keeps its count.
  if (object) {
    if (index.Find(name)) return false;
    if (!index.Set(name, object)) return false;
    AddShared(object);
    return true;
  }
  // The old pointer is read before the entry is cleared, since the index can't give it back
  // afterwards. An unknown name returns false.
  T* old = index.Find(name);
  if (!old) return false;
  if (!index.Set(name, nullptr)) return false;
  ReleaseShared(old);
  return true;
}

// The same rules as RegisterShared without touching a reference count, for objects the caller
// keeps alive.
template <class T>
bool RegisterPlain(CMvIndex<T, 0>& index, const CMvString& name, T* object) {
  if (object) return !index.Find(name) && index.Set(name, object);
  return index.Find(name) && index.Set(name, nullptr);
}

template <class T>
void ReleaseAll(CMvIndex<T, 0>& index) {
  for (u32 i = 0; i < index.GetCount(); ++i) ReleaseShared(index.ValueAt(i));
}

// Marks the value Weak while holding the list's lock; a missing name is ignored.
void MakeWeak(CMvPropertyList& list, const char* name) {
  CMvMutexLocker lock(&list.GetLock());
  if (CMvValue* v = list.GetIndex().Find(CMvString(name))) v->Weak = 1;
}

}  // namespace

CMvSimpleCompDataProvider::CMvSimpleCompDataProvider(IMvFrameCache* frameSource) : m_frameSource(frameSource) {}

// Cache entries go back to the source that made them, so the source must outlive this provider.
CMvSimpleCompDataProvider::~CMvSimpleCompDataProvider() {
  if (m_frameSource)
    for (u32 i = 0; i < m_cachedFrames.GetCount(); ++i)
      m_frameSource->ReleaseFrame(const_cast<CMvFrameCacheEntry*>(m_cachedFrames.ValueAt(i)));
  ReleaseAll(m_gradings);
  ReleaseAll(m_shadingMasks);
  ReleaseAll(m_panAndScans);
  ReleaseAll(m_floatingWindows);
  m_pendingFrameNames.DeleteItems();
  // Property lists still here belong to frames that were never resolved; the provider owns them.
  for (u32 i = 0; i < m_pendingFrameProperties.GetCount(); ++i) delete m_pendingFrameProperties.ValueAt(i);
  m_pendingFrameProperties.Clear();
  if (m_framing) ReleaseShared(m_framing);
  m_framing = nullptr;
}

bool CMvSimpleCompDataProvider::RegisterFrame(const CMvString& name, const CMvFrameBuffer* frame,
                                              CMvPropertyList* properties) {
  if (!m_frameSource) return m_frames.Set(name, frame);
  if (CMvFrameCacheEntry* entry = m_frameSource->RequestFrame(name, frame, properties))
    return m_cachedFrames.Set(name, entry);
  // The queue holds its own copy of the name, freed once the frame is resolved or by the
  // destructor.
  m_pendingFrameNames.AddTail(new CMvString(name));
  if (properties) {
    // A later list for the same pending name replaces the earlier one, which is freed first.
    delete m_pendingFrameProperties.Find(name);
    m_pendingFrameProperties.Set(name, properties);
  }
  return true;
}

bool CMvSimpleCompDataProvider::RegisterLUT(const CMvString& name, Tinctor::CMv3DLUT* lut) {
  return RegisterPlain(m_luts, name, lut);
}

bool CMvSimpleCompDataProvider::RegisterGrading(const CMvString& name, Tinctor::CMvGradingParamStorage* grading) {
  return RegisterShared(m_gradings, name, grading);
}

bool CMvSimpleCompDataProvider::RegisterShadingMask(const CMvString& name, Tinctor::CMvShadingMask* mask) {
  return RegisterShared(m_shadingMasks, name, mask);
}

bool CMvSimpleCompDataProvider::RegisterPanAndScan(const CMvString& name, CMvPanAndScan* panAndScan) {
  return RegisterShared(m_panAndScans, name, panAndScan);
}

bool CMvSimpleCompDataProvider::RegisterFloatingWindow(const CMvString& name, CMvFloatingWindow* window) {
  return RegisterShared(m_floatingWindows, name, window);
}

bool CMvSimpleCompDataProvider::RegisterHostVideoFrame(const CMvString& name, CMvHostVideoFrameRef* frame) {
  return RegisterPlain(m_hostVideoFrames, name, frame);
}

void CMvSimpleCompDataProvider::SetFraming(CMvFraming* framing) {
  if (m_framing) ReleaseShared(m_framing);
  m_framing = framing;
  if (m_framing) AddShared(m_framing);
}

// Any nonzero eye selects slot 1. The suffix is common to both eyes, so the last call's suffix
// applies to both.
void CMvSimpleCompDataProvider::SetDefaultExpression(const CMvString& expression, const CMvString& suffix, u8 eye) {
  m_defaultExpression[eye ? 1 : 0] = expression;
  m_expressionSuffix = suffix;
}

CMvString CMvSimpleCompDataProvider::GetDefaultExpression(bool withSuffix, u8 eye) {
  // An eye without its own expression falls back to slot 0: with only slot 0 set to "a" and suffix
  // "b", eye 1 yields "ab" when the suffix is asked for.
  const CMvString& e = eye && !m_defaultExpression[1].IsEmpty() ? m_defaultExpression[1] : m_defaultExpression[0];
  return withSuffix ? e + m_expressionSuffix : e;
}

// True when a directly registered frame needs log encoding; neither the queue nor the cached
// frames are looked at.
bool CMvSimpleCompDataProvider::HasPendingFrames() {
  for (u32 i = 0; i < m_frames.GetCount(); ++i)
    if (const CMvFrameBuffer* f = m_frames.ValueAt(i); f && f->NeedsLogEncoding()) return true;
  return false;
}

const CMvFrameBuffer* CMvSimpleCompDataProvider::FindFrame(const CMvString& name) {
  if (const CMvFrameBuffer* f = m_frames.Find(name)) return f;
  // An entry whose frame the source could not make gives null, like an unknown name.
  if (const CMvFrameCacheEntry* e = m_cachedFrames.Find(name)) return e->frame;
  return nullptr;
}

// Compares object identity, not names or contents.
bool CMvSimpleCompDataProvider::ContainsGrading(const Tinctor::CMvGradingParamStorage* grading) {
  return grading && m_gradings.IndexOfValue(grading) != kMvNotFound;
}

// Blocks the caller, polling about once a millisecond, until each queued frame arrives or the
// source sets failed; there is no time limit.
void CMvSimpleCompDataProvider::ResolvePendingFrames() {
  while (CMvString* name = m_pendingFrameNames.RemoveHead()) {
    bool failed = false;
    CMvString error;
    CMvFrameCacheEntry* entry = nullptr;
    while (!failed) {
      entry = m_frameSource ? m_frameSource->FetchFrame(*name, 0x7FFFFFFF, &failed, &error, nullptr) : nullptr;
      if (!m_frameSource) failed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (entry) break;
    }
    if (entry) {
      m_cachedFrames.Set(*name, entry);
      CMvPropertyList* props = m_pendingFrameProperties.Find(*name);
      if (entry->frame && props) {
        CMvPropertyList& frameProps = entry->frame->GetProperties();
        // The merge comes before the aspect ratio is read, so that the frame can take up a value
        // supplied at registration.
        frameProps.Merge(*props, true, CMvString(), false);
        if (frameProps.FindValue("Internal.AspectRatioCorrection")) {
          MakeWeak(frameProps, "Internal.AspectRatioCorrection");
          entry->frame->ReadAspectRatioCorrection();
        }
        if (frameProps.FindValue("Internal.RenderSize")) MakeWeak(frameProps, "Internal.RenderSize");
        // The index entry is cleared before the delete so that no later lookup or the destructor
        // meets a freed list.
        m_pendingFrameProperties.Set(*name, nullptr);
        delete props;
      }
    }
    // Reached with a list when the source gave up or its entry has no frame: the properties have
    // nothing to go to.
    if (CMvPropertyList* left = m_pendingFrameProperties.Find(*name)) {
      m_pendingFrameProperties.Set(*name, nullptr);
      delete left;
    }
    delete name;
  }
}
