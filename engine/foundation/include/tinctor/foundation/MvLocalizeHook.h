// The route from foundation code to the localiser, which sits above the
// foundation: the localiser installs itself here when it is built.
#pragma once

#include "tinctor/foundation/MvString.h"

using MvLocalizeFn = CMvString (*)(const CMvString& key);

// Installed during single-threaded start-up; null restores the default.
void SetLocalizeHook(MvLocalizeFn fn);

// Through the hook. Without one, a "$$$/name=default" key gives its default
// text (what the localiser answers without a dictionary); other texts pass
// unchanged.
CMvString LocalizeText(const CMvString& key);
