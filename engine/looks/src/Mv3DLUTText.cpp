// The text LUT forms.
#include "LUTReaders.h"

namespace Tinctor {

bool ParseTextForms(CMv3DLUT&, const u8*, u32, bool, u32, bool) { return false; }

}  // namespace Tinctor
