// Registry keys of the textures built from a file.
#pragma once

#include "tinctor/composition/MvTextures.h"

namespace composition_detail {

inline CMvString RegistryKey(const CMvString& name, u32 target) {
  const char* suffix = TextureTargetSuffix(target);
  return suffix ? name + suffix : name;
}

// Removes the key only while it still names this texture: a newer texture
// under the same key stays.
template <class T>
void Unregister(CMvIndex<T, 0>* registry, const CMvString& name, u32 target, const T* self) {
  if (!registry) return;
  const CMvString key = RegistryKey(name, target);
  if (registry->Find(key) == self) registry->Set(key, nullptr);
}

inline u32 Dimension(u32 target) { return target == kMvTexture3D ? 2 : target ? 1 : 0; }

}  // namespace composition_detail
