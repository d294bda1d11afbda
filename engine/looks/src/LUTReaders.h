// The text readers behind CMv3DLUT::Parse, tried in order after the binary forms.
#pragma once

#include "tinctor/looks/Mv3DLUT.h"

namespace Tinctor {

bool ParseTextForms(CMv3DLUT& lut, const u8* bytes, u32 length, bool upsample, u32 requiredDimension,
                    bool allowScript);

}  // namespace Tinctor
