// Text on simple frame buffers: the whole buffer as the clip, left-aligned,
// the position's y at the top of the first line. The colour has red in
// byte 0, like every simple-buffer colour, and is brought to the buffer's
// channel order first.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvFont;
class CMvSimpleFrameBuffer;

void DrawSimpleText(CMvSimpleFrameBuffer& target, const char* text, const i32 position[2], CMvFont* font, float size,
                    u32 colour);
