// The source-settings dialog in process: the real layout script handed in through the test
// hook, scripts that lack the dialog's elements, a wrong identifier and a missing resource.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrindleTesting.h"
#include "F65SetupDialog.h"
#include "ModuleStatics.h"
#include "zelcore/host.h"
#include "zelui/host.h"
#include "zelworkspace/workspace/WorkspaceUtils.h"

using namespace F65::SettingsDialog;

namespace {

// Read in binary so that the text arrives byte for byte. A file that cannot be opened gives an
// empty string, not an error, which is why the session test asserts that the script is not empty.
std::string LayoutScript() {
    std::ifstream in(std::string(BRINDLE_RESOURCES_DIR) + "/F65Setup.tavi", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SetupDialogTest : public ::testing::Test {
protected:
    // Reports and trace are kept by the host for the whole process, so leftovers of an earlier
    // test would break the exact comparisons below.
    void SetUp() override {
        zelcore::host::ClearContractReports();
        zelui::host::TakeDialogTrace();
    }
    // The layout script was passed by the address of a local in the test body, so the hook must
    // not keep it for the next test. The response provider and a pending error would likewise
    // carry over.
    void TearDown() override {
        SetupDialogTestHooks::SetLayoutScript(nullptr);
        zelui::host::SetResponseProvider(nullptr);
        zelcore::host::TakePendingError();
    }
    // Runs the dialog with the script's steps; the answer and the value afterwards.
    bool Run(const std::string& steps, uint32_t& value) {
        zelui::host::SetResponseProvider(zelui::host::ParseScript(steps));
        return HandleF65SetupDialog(DialogID(), GetDefaultDrawSupplier(), FindMainTopLevelWindow(), &value);
    }
};

// The returned answer and the caller's variable are separate results. A selection writes the
// variable at once and Cancel does not put the old value back, so a caller must look at the answer
// before using the value.
struct Session {
    const char* steps;
    uint32_t before;
    bool confirmed;
    uint32_t after;  // the caller's variable, confirmed or not
    const char* why;
};

TEST_F(SetupDialogTest, SessionsOverTheModulesLayoutScript) {
    const std::string script = LayoutScript();
    ASSERT_FALSE(script.empty());
    SetupDialogTestHooks::SetLayoutScript(&script);
    // Values are item positions from 0: 'Rec 709' is 0 and 'S-Log2' is 1, the same item as #1.
    // Starting at 0, selecting 'S-Log2' and pressing Cancel gives false with the variable at 1.
    // Response 1 confirms, while 7 counts as not confirmed. A step that cannot be carried out ends
    // the session with the value it had reached, here still 0.
    const Session sessions[] = {
        {"select ColorSpace 'S-Log2'; press okButton", 0, true, 1, "S-Log2 and OK"},
        {"select ColorSpace 'rec 709'; press okButton", 1, true, 0, "Rec 709, case ignored"},
        {"press okButton", 1, true, 1, "OK keeps the shown value"},
        {"press okButton", 2, true, 2, "a value without an item is shown and kept"},
        {"select ColorSpace 'S-Log2'; press cancelButton", 0, false, 1, "Cancel after a change"},
        {"press cancelButton", 0, false, 0, "Cancel"},
        {"select ColorSpace #1; close 1", 0, true, 1, "closed with response 1"},
        {"select ColorSpace 'S-Log2'; close 7", 0, false, 1, "a response the dialog does not know"},
        {"select ColorSpace 'S-Log3'", 0, false, 0, "an item the script does not have: dismissed"},
        {"none", 1, false, 1, "no provider: dismissed"},
    };
    for (const Session& s : sessions) {
        uint32_t value = s.before;
        EXPECT_EQ(Run(s.steps, value), s.confirmed) << s.why;
        EXPECT_EQ(value, s.after) << s.why;
    }
    // None of the sessions, not even the dismissed ones or the value 2 without an item, counts as
    // a contract violation.
    EXPECT_TRUE(zelcore::host::ContractReports().empty());
}

TEST_F(SetupDialogTest, TheTraceShowsTheOkSession) {
    const std::string script = LayoutScript();
    SetupDialogTestHooks::SetLayoutScript(&script);
    uint32_t value = 0;
    ASSERT_TRUE(Run("select ColorSpace 'S-Log2'; press okButton", value));
    const std::vector<std::string> trace = zelui::host::TakeDialogTrace();
    // The order matters: the selection notifies the dialog before the next step starts, the OK
    // button notifies before the dialog closes with 1, and the post-closed handler turns that 1
    // into true before the response is handed out.
    const std::vector<std::string> expected = {
        "open F65Setup", "step select ColorSpace 'S-Log2'", "notify ColorSpace", "step press okButton",
        "notify okButton", "close 1", "post-closed 1 -> true", "response 1",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(SetupDialogTest, WithoutTheResourceNothingIsShown) {
    // The test program carries no module resources.
    uint32_t value = 0;
    EXPECT_FALSE(Run("select ColorSpace 'S-Log2'; press okButton", value));
    EXPECT_EQ(value, 0u);
    // An empty trace proves that the dialog was never opened, which a false answer alone would
    // not, since Cancel gives false too.
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty());
    // A script that is present but empty is treated like the missing resource: false, no trace and
    // no exception.
    const std::string empty;
    SetupDialogTestHooks::SetLayoutScript(&empty);
    EXPECT_FALSE(Run("press okButton", value));
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty());
}

// The identifier is checked before anything else is used, so the null supplier and null parent do
// no harm here and no dialog is opened.
TEST_F(SetupDialogTest, AWrongIdentifierIsAContractViolation) {
    const std::string script = LayoutScript();
    SetupDialogTestHooks::SetLayoutScript(&script);
    uint32_t value = 0;
    try {
        HandleF65SetupDialog(u"com.example.other", nullptr, nullptr, &value);
        FAIL() << "no error raised";
    } catch (const zelcore::HostError& e) {
        EXPECT_EQ(e.level(), 0);
        EXPECT_EQ(e.code1(), 105);
        EXPECT_EQ(e.code2(), 25);
    }
    // The violation is seen twice, as the exception caught above and as one report. The report's
    // texts and line number are compared literally, so a change to what the module reports has to
    // be repeated here.
    const auto reports = zelcore::host::ContractReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].condition, "inDialogID == kF65SetupDialogID");
    EXPECT_EQ(reports[0].file, "..\\..\\Src\\F65SetupDialog");
    EXPECT_EQ(reports[0].function, "F65::SettingsDialog::HandleF65SetupDialog");
    EXPECT_EQ(reports[0].line, 98);
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty());
}

// Creating a window also installs it as the main one, so the lookup must return the same pointer.
// Without a window the workspace lookup has nothing to search and gives null as well.
TEST_F(SetupDialogTest, TheMainWindowAndItsWorkspace) {
    zelui::ui::UI_Node* window = zelworkspace::host::CreateMainTopLevelWindow();
    EXPECT_EQ(FindMainTopLevelWindow(), window);
    EXPECT_NE(FindMainWorkspace(), nullptr);
    zelworkspace::host::SetMainTopLevelWindow(nullptr);
    EXPECT_EQ(FindMainTopLevelWindow(), nullptr);
    EXPECT_EQ(FindMainWorkspace(), nullptr);
    // The dialog runs without a parent.
    const std::string script = LayoutScript();
    SetupDialogTestHooks::SetLayoutScript(&script);
    uint32_t value = 0;
    EXPECT_TRUE(Run("select ColorSpace 'S-Log2'; press okButton", value));
    EXPECT_EQ(value, 1u);
    // The main window is shared by the whole program, so a new one is put back for the tests that
    // follow.
    zelworkspace::host::CreateMainTopLevelWindow();
}

// One broken layout and the error it must raise. The line is compared only when a condition is
// given; the code is compared in both cases.
struct BrokenScript {
    std::string script;
    const char* condition;  // null: no contract report, the host's own error
    int line;
    int32_t code2;
};

TEST_F(SetupDialogTest, ScriptsWithoutTheDialogsElementsRaiseTheHostsErrors) {
    const std::string popup =
        "zel_popup(identifier: 'ColorSpace') { zel_popup_item(name: 'Rec 709'); zel_popup_item(name: 'S-Log2'); }";
    // The first four scripts follow the order of the checks in Initialize: the dialog itself,
    // Cancel, OK, then the popup. Each one passes the checks before its own, so exactly one report
    // is expected. In the fifth, ColorSpace exists but is a static text, which gives 21 without a
    // report. A script that does not parse, or that holds no layout named F65Setup, gives 40.
    const BrokenScript cases[] = {
        {"layout F65Setup { view row() { zel_ok_cancel_row(); " + popup + " } }", "dialog != NULL", 142, 25},
        {"layout F65Setup { view zel_dialog() { " + popup + " } }", "mCancelButton != NULL", 146, 25},
        {"layout F65Setup { view zel_dialog() { zel_button(identifier: 'cancelButton', response: 0); " + popup + " } }",
         "mOkButton != NULL", 152, 25},
        {"layout F65Setup { view zel_dialog() { zel_ok_cancel_row(); } }", "mColorSpacePopup != NULL", 158, 25},
        {"layout F65Setup { view zel_dialog() { zel_ok_cancel_row(); zel_static_text(identifier: 'ColorSpace'); } }",
         nullptr, 0, 21},
        {"layout F65Setup { view zel_dialog( }", nullptr, 0, 40},
        {"layout Other { view zel_dialog() { zel_ok_cancel_row(); " + popup + " } }", nullptr, 0, 40},
    };
    for (const BrokenScript& c : cases) {
        // SetUp runs once for the whole test, so each round has to clear the reports of the round
        // before.
        zelcore::host::ClearContractReports();
        SetupDialogTestHooks::SetLayoutScript(&c.script);
        uint32_t value = 0;
        try {
            Run("select ColorSpace 'S-Log2'; press okButton", value);
            // A non-fatal failure, so the remaining scripts are still tried.
            ADD_FAILURE() << c.script << ": no error raised";
        } catch (const zelcore::HostError& e) {
            EXPECT_EQ(e.code1(), 105) << c.script;
            EXPECT_EQ(e.code2(), c.code2) << c.script;
        }
        const auto reports = zelcore::host::ContractReports();
        if (c.condition != nullptr) {
            ASSERT_EQ(reports.size(), 1u) << c.script;
            EXPECT_EQ(reports[0].condition, c.condition);
            EXPECT_EQ(reports[0].function, "F65::SettingsDialog::F65SetupDialog::Initialize");
            EXPECT_EQ(reports[0].line, c.line);
        } else {
            EXPECT_TRUE(reports.empty()) << c.script;
        }
        // The steps would select item 1, so a value still at 0 shows that the error came before
        // the first step.
        EXPECT_EQ(value, 0u) << "the dialog never ran";
        zelui::host::TakeDialogTrace();
    }
}

}  // namespace
