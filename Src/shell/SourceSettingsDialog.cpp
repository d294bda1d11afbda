// imGetPrefs8: the per-clip source settings (one colour space) through the dialog. The
// dialog changes neither ColorSpacePreference nor the preferences file.

#include "F65SetupDialog.h"
#include "ModuleStatics.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"
#include "hostapi/suites.h"

using namespace hostapi;

namespace {

// Asks the host, through this call's own suites record, to re-read the file with its
// new settings. Nothing happens when the suite cannot be had.
void RefreshFile(const void* stdParams, uint64_t fileValue) {
    if (stdParams == nullptr) return;
    const void* suites = Read(stdParams, rec::StdParams::kSuites);
    if (suites == nullptr) return;
    const void* utility = Read(suites, rec::SuitesRecord::kUtility);
    if (utility == nullptr) return;
    auto getBasicSuite = SlotOf<GetBasicSuiteFn>(utility, kUtilityGetBasicSuite);
    const void* basic = getBasicSuite != nullptr ? getBasicSuite() : nullptr;
    if (basic == nullptr) return;
    const void* table = nullptr;
    if (SlotOf<AcquireSuiteFn>(basic, kBasicAcquire)(kFileManagerSuite.name, kFileManagerSuite.version, &table) != 0)
        return;
    if (table != nullptr) SlotOf<RefreshFileFn>(table, kRefreshFile)(fileValue);
    SlotOf<ReleaseSuiteFn>(basic, kBasicRelease)(kFileManagerSuite.name, kFileManagerSuite.version);
}

}  // namespace

int32_t HandleGetPrefs8(void* stdParams, void* param1, void* param2) {
    namespace r = rec::Settings;
    if (param2 == nullptr) return kOk;
    auto* buffer = static_cast<uint32_t*>(Read(param2, r::kBuffer));
    if (buffer == nullptr) {
        Write(param2, r::kSize, uint32_t(4));
        return kOk;
    }
    if (Read(param2, r::kReturnAtOnce) != 0) return kOk;

    uint32_t value = *buffer;
    zelui::ui::UI_Node* parent = FindMainTopLevelWindow();
    zelui::ui::UI_DrawSupplier* supplier = GetDefaultDrawSupplier();
    if (!F65::SettingsDialog::HandleF65SetupDialog(F65::SettingsDialog::DialogID(), supplier, parent, &value))
        return kOk;
    *buffer = value;

    if (param1 != nullptr) RefreshFile(stdParams, Read(param1, rec::FileAccess::kFileValue));
    return kOk;
}
