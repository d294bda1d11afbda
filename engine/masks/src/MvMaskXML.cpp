#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

void CMvShadingMask::WriteXML(CMvString&, u32) {}
IMvXMLObject* CMvShadingMask::CreateFromXML(CMvXMLFile&) { return nullptr; }

}  // namespace Tinctor
