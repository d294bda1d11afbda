// Test-only entry points of tinctor_frame.
#pragma once

// Forgets the float texture-format choice so that the next query asks the
// extension test again.
void ResetGLTextureFormatChoiceForTesting();
