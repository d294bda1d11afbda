// The source-settings dialog: the 'ColorSpace' popup ("Rec 709", "S-Log2") with OK and
// Cancel, built by the host's layout-script library from the module's "F65SETUP" resource.
#pragma once

#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "zelcore/UTF16String.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/ui/UI_DrawSupplier.h"
#include "zelui/ui/UI_Node.h"
#include "zeltavi/UI_Tavi.h"

namespace F65::SettingsDialog {

class F65SetupDialog : public zeltavi::UI_Tavi {
public:
    F65SetupDialog(const zelcore::UTF16String& layoutName, zelui::ui::UI_DrawSupplier* drawSupplier,
                   zelui::ui::UI_Node* parent, uint32_t* value);
    ~F65SetupDialog() override;

    void Initialize() override;
    void InstallCloseHandler() override;

    // True from construction until the user confirms.
    bool IsCancelled() const { return cancelled_; }

    void OnCancel();
    void OnOK();
    void OnColorSpaceChanged();
    bool OnClosed(int32_t response);

private:
    bool cancelled_ = true;
    boost::intrusive_ptr<zelui::controls::UI_Popup> mColorSpacePopup;
    boost::intrusive_ptr<zelui::controls::UI_Button> mCancelButton;
    boost::intrusive_ptr<zelui::controls::UI_Button> mOkButton;
    uint32_t* value_;
};

// Shows the dialog modally for *value. True when it closed with OK (then *value holds the
// choice). False without showing anything when the layout script cannot be had. A wrong
// identifier or a script without the dialog's elements raises the host's contract error.
bool HandleF65SetupDialog(const zelcore::UTF16String& dialogId, zelui::ui::UI_DrawSupplier* drawSupplier,
                          zelui::ui::UI_Node* parent, uint32_t* value);

}  // namespace F65::SettingsDialog

// The host's default drawing supplier and its main top-level window (null when none).
zelui::ui::UI_DrawSupplier* GetDefaultDrawSupplier();
zelui::ui::UI_Node* FindMainTopLevelWindow();
// The workspace of the main window; no selector asks for it.
zelui::ui::UI_Node* FindMainWorkspace();
