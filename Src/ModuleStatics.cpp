// Static objects of the importer, in construction order. At unload they are destroyed
// in the reverse order: suite cache, channel layouts, request manager, dialog strings,
// audio block cache, clip registry and, last, the decoder pool.
//
// Objects that do not exist yet are held by their trace entry alone, at the place
// where they belong.

#include "ModuleStatics.h"

#include "StaticTrace.h"
#include "SuiteCache.h"

namespace {

// 1. Decoder pool: constant-initialised, only its destructor is registered.
StaticTrace gDecoderPoolTrace("DecoderPool");

// 2. Clip registry (its map, then its recursive mutex).
StaticTrace gParserRegistryTrace("SMDKParserRegistry");

// 3. Audio block cache.
StaticTrace gAudioBlockCacheTrace("F65AudioBlockCache");

// 4. The dialog's layout name and identifier.
struct DialogStrings {
    zelcore::UTF16String layoutName{u"F65Setup"};
    zelcore::UTF16String dialogId{u"com.quorvel.brindle.F65SetupDialog"};
};
TracedStatic<DialogStrings> gDialogStrings("DialogStrings");

// 5. Request manager: empty lists, not running, no worker threads.
StaticTrace gRequestManagerTrace("RequestManager");

// 6. The host's standard audio channel layouts.
StaticTrace gChannelLayoutsTrace("ChannelLayouts");

// 7. Suite cache (its map, then its recursive mutex).
TracedStatic<SuiteCache> gSuiteCache("SuiteCache");

}  // namespace

SuiteCache& SuiteCache::Instance() noexcept {
    return gSuiteCache.object;
}

namespace F65::SettingsDialog {
const zelcore::UTF16String& LayoutName() noexcept {
    return gDialogStrings.object.layoutName;
}
const zelcore::UTF16String& DialogID() noexcept {
    return gDialogStrings.object.dialogId;
}
}  // namespace F65::SettingsDialog
