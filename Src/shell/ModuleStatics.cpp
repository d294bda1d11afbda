// Static objects of the importer, in construction order. At unload they are destroyed
// in the reverse order: suite cache, channel layouts, request manager, dialog strings,
// audio block cache, clip registry and, last, the decoder pool.
//
// Construction follows the order of the translation units in brindle_core, which the
// module links whole: DecoderPoolStatic.cpp (1), the clip reader's ReaderStatics.cpp
// (2 and 3), then this file (4 to 7). Objects that do not exist yet are held by their
// trace entry alone, at the place where they belong.

#include "ModuleStatics.h"

#include "RequestManager.h"
#include "StaticTrace.h"
#include "SuiteCache.h"
#include "zelmediatypes/ChannelLayout.h"

namespace {

// 4. The dialog's layout name and identifier.
struct DialogStrings {
    zelcore::UTF16String layoutName{u"F65Setup"};
    zelcore::UTF16String dialogId{u"com.quorvel.brindle.F65SetupDialog"};
};
TracedStatic<DialogStrings> gDialogStrings("DialogStrings");

// 5. Request manager: empty lists, not running, no worker threads.
TracedStatic<RequestManager> gRequestManager("RequestManager");

// 6. The host's standard audio channel layouts, held for the module's lifetime.
struct ChannelLayouts {
    zelmediatypes::ChannelLayout layouts[8] = {
        zelmediatypes::ChannelLayout::Multichannel(0), zelmediatypes::ChannelLayout::Mono(),
        zelmediatypes::ChannelLayout::Stereo(),        zelmediatypes::ChannelLayout::FivePointOne(),
        zelmediatypes::ChannelLayout::LegacyFivePointOne(), zelmediatypes::ChannelLayout::Multichannel(32),
        zelmediatypes::ChannelLayout::Multichannel(4), zelmediatypes::ChannelLayout::Multichannel(8),
    };
};
TracedStatic<ChannelLayouts> gChannelLayouts("ChannelLayouts");

// 7. Suite cache (its map, then its recursive mutex).
TracedStatic<SuiteCache> gSuiteCache("SuiteCache");

}  // namespace

RequestManager& RequestManager::Instance() {
    return gRequestManager.object;
}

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
