/*
 * Turns a call on a simple frame buffer into one CMvFont::DrawText call; without a font it does
 * nothing, and no drawn rectangle or kerning state is passed.
 */
#include "tinctor/text/MvSimpleText.h"

#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/text/MvFont.h"

void DrawSimpleText(CMvSimpleFrameBuffer& target, const char* text, const i32 position[2], CMvFont* font, float size,
                    u32 colour) {
  if (!font) return;
  ToNativeColor(target, colour);
  const i32 clip[4] = {0, 0, i32(target.GetWidth()), i32(target.GetHeight())};
  font->DrawText(target, text, position, clip, size, colour, CMvFont::kAlignLeft, CMvFont::kAlignTop, nullptr,
                 nullptr);
}
