/*
 * Runs the settings dialog from a layout script. HandleF65SetupDialog checks the identifier,
 * fetches the script and parses it into a dialog object on its own stack; the overrides connect
 * the buttons, the popup and the close handler to that object. The outcome travels through two
 * places: cancelled_, read once parsing returns, and the caller's *value. A popup change is
 * written to *value at once, so a caller must go by the returned bool to learn whether the choice
 * was confirmed.
 */
#include "F65SetupDialog.h"

#include <sstream>
#include <vector>

#include "ModuleSeams.h"
#include "ModuleStatics.h"
#include "zelcore/config.h"
#include "zelcore/debug.h"
#include "zelcore/utility.h"
#include "zelui/ui/UI_DrawSupplier.h"
#include "zelworkspace/workspace/WorkspaceUtils.h"

namespace F65::SettingsDialog {

namespace {

constexpr const char* kSourceFile = "..\\..\\Src\\F65SetupDialog";
constexpr const char16_t* kInputContractViolation =
    u"$$$/zelcore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

// Being noreturn, it lets callers use a pointer straight after testing it, with no else branch.
// This relies on ThrowError leaving by an exception.
[[noreturn]] void ContractViolation(const char* condition, const char* function, int line) {
    zelcore::debug::BreakAfterContractDialog(condition, kSourceFile, function, line);
    zelcore::config::ThrowError(kInputContractViolation, 0, 105, 25);
}

// The layout script from the module's own resources; empty when it cannot be had.
std::string LoadLayoutScript() {
    // The seam's script takes precedence, and the module resource is then not looked at.
    if (const std::string* script = seam::LayoutScript()) return *script;
    // The address of a function compiled into this module identifies the module, so the resource
    // is looked up here and not in the host's executable.
    const zelcore::utility::ModuleHandle module =
        zelcore::utility::GetModuleFromAddress(reinterpret_cast<const void*>(&HandleF65SetupDialog));
    if (module == nullptr) return {};
    const std::vector<uint8_t> bytes =
        zelcore::utility::GetBinaryFromModule(module, "TAVI", zelcore::utility::UTF16to8(LayoutName()).c_str());
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

F65SetupDialog::F65SetupDialog(const zelcore::UTF16String& layoutName, zelui::ui::UI_DrawSupplier* drawSupplier,
                               zelui::ui::UI_Node* parent, uint32_t* value)
    : zeltavi::UI_Tavi(layoutName, drawSupplier, parent), value_(value) {}

F65SetupDialog::~F65SetupDialog() = default;

void F65SetupDialog::Initialize() {
    constexpr const char* kFunction = "F65::SettingsDialog::F65SetupDialog::Initialize";
    if (GetView() == nullptr) ContractViolation("dialog != NULL", kFunction, 142);

    // The names passed to GetUINodePtr must match the script's element names exactly; a null
    // result ends in the contract error.
    mCancelButton = zelui::ui::UI_NodeCast<zelui::controls::UI_Button>(GetUINodePtr(u"cancelButton", true));
    if (!mCancelButton) ContractViolation("mCancelButton != NULL", kFunction, 146);
    // The callbacks capture a bare this, so the dialog object must outlive every notification.
    mCancelButton->NotifyWhenChanged([this] { OnCancel(); });

    mOkButton = zelui::ui::UI_NodeCast<zelui::controls::UI_Button>(GetUINodePtr(u"okButton", true));
    if (!mOkButton) ContractViolation("mOkButton != NULL", kFunction, 152);
    mOkButton->NotifyWhenChanged([this] { OnOK(); });

    mColorSpacePopup = zelui::ui::UI_NodeCast<zelui::controls::UI_Popup>(GetUINodePtr(u"ColorSpace", true));
    if (!mColorSpacePopup) ContractViolation("mColorSpacePopup != NULL", kFunction, 158);
    // The value is set before the callback is registered, so filling in the starting choice cannot
    // come back as a user change.
    mColorSpacePopup->SetValue(static_cast<int32_t>(*value_));
    mColorSpacePopup->NotifyWhenChanged([this] { OnColorSpaceChanged(); });
}

void F65SetupDialog::InstallCloseHandler() {
    if (auto* dialog = dynamic_cast<zeltavi::UI_TaviDialog*>(GetView()))
        dialog->SetOnHandlePostClosedFnx([this](int32_t response) { return OnClosed(response); });
}

void F65SetupDialog::OnCancel() {
    // The flag is set before Close, so a close handler that runs during the call has the last
    // word.
    cancelled_ = true;
    if (auto* dialog = GetView()) dialog->Close();
}

void F65SetupDialog::OnOK() {
    cancelled_ = false;
    *value_ = static_cast<uint32_t>(mColorSpacePopup->GetValue());
    if (auto* dialog = GetView()) dialog->Close();
}

void F65SetupDialog::OnColorSpaceChanged() { *value_ = static_cast<uint32_t>(mColorSpacePopup->GetValue()); }

bool F65SetupDialog::OnClosed(int32_t response) {
    // Response 0 counts as cancelled and 1 as confirmed; another response leaves the flag as the
    // buttons or the constructor set it.
    if (response == 0) {
        cancelled_ = true;
        return false;
    }
    if (response == 1) {
        cancelled_ = false;
        return true;
    }
    return false;
}

bool HandleF65SetupDialog(const zelcore::UTF16String& dialogId, zelui::ui::UI_DrawSupplier* drawSupplier,
                          zelui::ui::UI_Node* parent, uint32_t* value) {
    if (dialogId != DialogID())
        ContractViolation("inDialogID == kF65SetupDialogID", "F65::SettingsDialog::HandleF65SetupDialog", 98);

    const std::string script = LoadLayoutScript();
    // The caller sees the same false for a missing script as for a cancelled dialog.
    if (script.empty()) return false;
    std::istringstream stream(script);

    // The object and the stream are locals, so the dialog has to be over when ParseTaviScript
    // returns; only then does IsCancelled hold the answer.
    F65SetupDialog dialog(LayoutName(), drawSupplier, parent, value);
    dialog.ParseTaviScript(stream, false);
    return !dialog.IsCancelled();
}

}  // namespace F65::SettingsDialog

zelui::ui::UI_DrawSupplier* GetDefaultDrawSupplier() {
    zelui::ui::UI_NodeManager* manager = zelui::ui::UI_NodeManager::Get(false);
    return manager != nullptr ? manager->GetDefaultDrawSupplier() : nullptr;
}

zelui::ui::UI_Node* FindMainTopLevelWindow() {
    return zelworkspace::workspace::WorkspaceUtils::FindMainTopLevelWindow();
}

zelui::ui::UI_Node* FindMainWorkspace() {
    zelui::ui::UI_Node* window = FindMainTopLevelWindow();
    return window != nullptr ? zelworkspace::workspace::WorkspaceUtils::FindWorkspaceOfWindow(window) : nullptr;
}
