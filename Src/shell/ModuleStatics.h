// The module's process-wide objects that live in static storage. They are all defined
// in ModuleStatics.cpp, in one translation unit, so that their construction order is
// the order written there and not the link order.
#pragma once

#include "zelcore/UTF16String.h"

class SuiteCache;

namespace F65::SettingsDialog {
// The layout-script name of the source-settings dialog ("F65Setup").
const zelcore::UTF16String& LayoutName() noexcept;
// The module's dialog identifier, passed by imGetPrefs8 and checked by the dialog.
const zelcore::UTF16String& DialogID() noexcept;
}  // namespace F65::SettingsDialog
