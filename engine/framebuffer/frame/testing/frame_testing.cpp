// Test-only entry points of tinctor_frame, kept out of the shipped library.
#include "frame_testing.h"

#include "GLFormatChoice.h"

void ResetGLTextureFormatChoiceForTesting() {
  Tinctor::glformat::floatTextures.store(-1);
  Tinctor::glformat::halfPixels.store(-1);
}
