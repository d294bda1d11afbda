// The text readers behind CMv3DLUT::Parse, tried in order after the binary forms.
#pragma once

#include "tinctor/looks/Mv3DLUT.h"

namespace Tinctor {

// Whether a text is an XML look file (its head begins "<?xml" and holds "<look>").
bool LooksLikeLookXML(const u8* bytes, u32 length);
// The LUT inside a look file; a malformed text is a failed read.
bool ParseLookXML(CMv3DLUT& lut, const u8* bytes, u32 length);

bool ParseTextForms(CMv3DLUT& lut, const u8* bytes, u32 length, bool upsample, u32 requiredDimension,
                    bool allowScript);

}  // namespace Tinctor
