/*
 * Drops one reference to a shared block, ignoring a null pointer.
 */
#include "PixelLayout.h"
#include "tinctor/foundation/MvObjectBase.h"

void ReleaseSharedBlock(Tinctor::CMvSharedObject* block) {
  if (block) block->ReleaseReference();
}
