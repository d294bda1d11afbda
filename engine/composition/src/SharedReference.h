// Taking and giving back the references of objects carried by the shared base.
// A grading without that base (an older grading model) is held without one.
#pragma once

#include <type_traits>

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/reframing/MvPanAndScan.h"

namespace composition_detail {

// Out of line: inlined into a caller that knows the object's class, GCC warns
// wrongly about the delete through the shared base.
void ReleaseSharedBase(Tinctor::CMvSharedObject* object);

template <class T>
inline void AddShared(T* object) {
  if constexpr (std::is_base_of_v<Tinctor::CMvSharedObject, T>)
    static_cast<Tinctor::CMvSharedObject*>(object)->AddReference();
}

template <class T>
inline void ReleaseShared(T* object) {
  if constexpr (std::is_base_of_v<Tinctor::CMvSharedObject, T>)
    ReleaseSharedBase(static_cast<Tinctor::CMvSharedObject*>(object));
}

}  // namespace composition_detail
