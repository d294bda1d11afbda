// Kept apart from the provider tests; see there.
#include "tinctor/foundation/MvObjectBase.h"

void ReleaseShared(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }
