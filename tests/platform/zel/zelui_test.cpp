/*
 * Drives layout scripts from text to a closed dialog. UI_Tavi parses a script into a tree of
 * nodes; ParseTaviScript then either stops there (second argument true) or runs Initialize and a
 * modal session whose user is a scripted response provider. The tests compare the tree, the values
 * written back and a trace of the session's events. Provider, trace and pending error are host
 * state shared by the tests, so the fixture resets them and any run that compares a trace has to
 * start from an empty one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zelcore/config.h"
#include "zelcore/debug.h"
#include "zelcore/host.h"
#include "zelcore/utility.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/host.h"
#include "zelui/ui/UI_DrawSupplier.h"
#include "zelui/ui/UI_Node.h"
#include "zeltavi/UI_Tavi.h"
#include "zelworkspace/workspace/WorkspaceUtils.h"

namespace {

using zelcore::HostError;
using zelui::controls::UI_Button;
using zelui::controls::UI_Popup;
using zelui::ui::UI_Node;
using zelui::ui::UI_NodeCast;
using Lines = std::vector<std::string>;

// Binary mode keeps the CR LF pairs on every platform. If the file cannot be opened the result is
// an empty string, which the line-end assertion in the first test catches.
std::string ReadF65Setup() {
    std::ifstream in(ZEL_TEST_DATA "/F65Setup.tavi", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string U8(const zelcore::UTF16String& s) { return zelcore::utility::UTF16to8(s); }

// Every node in document order as "kind#identifier".
void Walk(const UI_Node* n, Lines& out) {
    // A node is written before its children, so nesting shows up only as order. A node without an
    // identifier is listed by its kind alone, such as "row".
    out.push_back(n->GetKind() + (n->GetIdentifier().empty() ? "" : "#" + U8(n->GetIdentifier())));
    for (std::size_t i = 0; i < n->GetChildCount(); ++i) Walk(n->GetChild(i), out);
}

// Clears what an earlier test may have left behind: the two Take calls are made for their side
// effect of emptying the trace and the error slot. The provider is also dropped in TearDown, so
// that no script survives into code that does not use this fixture.
class ZeluiTest : public testing::Test {
protected:
    void SetUp() override {
        zelui::host::TakeDialogTrace();
        zelcore::host::TakePendingError();
        zelui::host::SetResponseProvider(nullptr);
    }
    void TearDown() override { zelui::host::SetResponseProvider(nullptr); }
};

TEST_F(ZeluiTest, BuildsTheF65SetupLayout) {
    const std::string text = ReadF65Setup();
    ASSERT_NE(text.find("\r\n"), std::string::npos) << "the fixture keeps CR LF line ends";
    zeltavi::UI_Tavi tavi(u"f65setup", nullptr, nullptr);  // the layout name ignores case
    std::istringstream in(text);
    tavi.ParseTaviScript(in, true);

    Lines nodes;
    Walk(tavi.GetRootNode(), nodes);
    // Identifiers appear on just five of these nodes, so the rest of the structure is pinned by
    // kind and position.
    const Lines expected = {
        "zel_dialog#F65Setup", "row", "column", "row", "zel_static_text", "column", "row",
        "zel_popup#ColorSpace", "zel_popup_item", "zel_popup_item", "row", "zel_ok_cancel_row",
        "zel_button#okButton", "zel_button#cancelButton",
    };
    // Comparing the whole list at once makes a missing, extra or moved node fail here, before the
    // lookups below depend on it.
    EXPECT_EQ(nodes, expected);

    auto* dialog = tavi.GetView();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<zeltavi::UI_TaviDialog*>(dialog), nullptr);
    EXPECT_EQ(dialog->GetName(), "Sony Raw Source Settings");
    ASSERT_NE(dialog->FindAttribute("spacing"), nullptr);
    EXPECT_EQ(*dialog->FindAttribute("spacing"), "15");
    EXPECT_EQ(*dialog->FindAttribute("canResize"), "false");
    // The attribute keeps the raw text with its key, whereas GetName above returns only the part
    // after '='.
    EXPECT_EQ(*dialog->FindAttribute("name"),
              "$$$/CorvanaUI/F65SetupDialog/kResCorvanaUIF65SetupDialogTitle=Sony Raw Source Settings");
    // A list attribute is read back as text, brackets included.
    EXPECT_EQ(*dialog->GetChild(1)->FindAttribute("guide_mask"), "[@guide_label]");
    EXPECT_EQ(*dialog->GetChild(1)->FindAttribute("horizontal"), "align_fill");
    EXPECT_EQ(dialog->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(0)->GetName(), "Color Space: ");

    // With true the search covers the whole tree; with false, as checked further down, it does not
    // reach a node this deep.
    auto* popup = UI_NodeCast<UI_Popup>(tavi.GetUINodePtr(u"ColorSpace", true));
    ASSERT_NE(popup, nullptr);
    // Fatal, because the item lookups below need indexes 0 and 1 to exist.
    ASSERT_EQ(popup->GetItemCount(), 2u);
    EXPECT_EQ(popup->GetItem(0)->GetName(), "Rec 709");
    EXPECT_EQ(popup->GetItem(0)->GetValue(), 0);
    EXPECT_EQ(popup->GetItem(1)->GetName(), "S-Log2");
    EXPECT_EQ(popup->GetItem(1)->GetValue(), 1);
    EXPECT_EQ(popup->GetValue(), 0) << "a new popup holds its first item's value";

    auto* ok = UI_NodeCast<UI_Button>(tavi.GetUINodePtr(u"okButton", true));
    auto* cancel = UI_NodeCast<UI_Button>(tavi.GetUINodePtr(u"cancelButton", true));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->GetResponse(), 1);
    EXPECT_EQ(cancel->GetResponse(), 0);

    EXPECT_EQ(tavi.GetUINodePtr(u"ColorSpace", false), nullptr) << "not a child of the view";
    EXPECT_EQ(tavi.GetUINodePtr(u"colorspace", true), nullptr) << "identifiers keep their case";
    EXPECT_EQ(tavi.GetUINodePtr(u"F65Setup", true), dialog) << "the view itself is in the tree";
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty()) << "build only: no modal run";
}

// Lines and columns count from 1, and a tab counts as one column.
struct BadScript {
    const char* why;
    std::string text;
    int line, column;
    const char* reason;  // a part of the reason
};

TEST_F(ZeluiTest, MalformedScriptsRaiseTheParseError) {
    // The third line starts with a tab and "view ", six characters, so the view element begins at
    // column 7. In "row(a: 1;" the row takes 7 to 9, the parenthesis 10, and the stray ';' lands
    // on 15.
    const std::string head = "layout F65Setup\r\n{\r\n\tview ";
    const BadScript cases[] = {
        {"empty script", "", 1, 1, "no layout named 'F65Setup'"},
        {"other layout only", "layout Other { view row(); }\r\n", 2, 1, "no layout named 'F65Setup'"},
        {"unknown kind", head + "zel_slider();\r\n}", 3, 7, "unknown element kind 'zel_slider'"},
        {"missing ')'", head + "row(a: 1;\r\n}", 3, 15, "expected ')'"},
        {"unterminated string", head + "row(a: 'abc);\r\n}\r\n", 3, 14, "unterminated string"},
        {"no ';' after element", head + "row()\r\n}", 4, 1, "expected ';' or '{'"},
        {"item outside popup", head + "row() { zel_popup_item(); }\r\n}", 3, 15, "outside a zel_popup"},
        {"popup holding a row", head + "zel_popup() { row(); }\r\n}", 3, 21, "holds only zel_popup_item"},
        {"button with children", head + "zel_button() { row(); }\r\n}", 3, 22, "cannot hold elements"},
        {"attribute twice", head + "row(a: 1, a: 2);\r\n}", 3, 17, "'a' given twice"},
        {"item value not a number", head + "zel_popup() { zel_popup_item(value: 'x'); }\r\n}", 3, 43,
         "value must be an integer"},
        {"integer out of range", head + "row(a: 2147483648);\r\n}", 3, 14, "out of range"},
        {"lone minus", head + "row(a: -);\r\n}", 3, 14, "'-' must begin an integer"},
        {"stray character", head + "row(a: #1);\r\n}", 3, 14, "unexpected character '#'"},
        {"non-ASCII outside a string", head + "row(a: \xC3\xA9);\r\n}", 3, 14, "unexpected byte 0xC3"},
        {"nested dialog", head + "row() { zel_dialog(); }\r\n}", 3, 15, "can only be the view"},
        {"missing view keyword", "layout F65Setup { row(); }", 1, 19, "expected 'view'"},
        {"unclosed brace", head + "row() {\r\n\t\trow();\r\n", 3, 13, "unclosed '{' of row"},
        {"single slash", head + "row(); / comment\r\n}", 3, 14, "unexpected character '/'"},
        {"bad value", head + "row(a: );\r\n}", 3, 14, "expected a value"},
        {"list without ']'", head + "row(a: [1, 2);\r\n}", 3, 19, "expected ']'"},
        {"keyword misspelt", "Layout F65Setup { view row(); }", 1, 1, "expected 'layout'"},
        {"elements nested too deeply", head + [] {
             // Each "row(){" is six characters, so the 201st row starts at column 7 + 6 * 200 =
             // 1207, and that is the first one refused. For lists the first '[' is at column 14
             // and the 200th, at 14 + 199 = 213, is refused. Changing either limit moves these
             // columns.
             std::string rows;
             for (int i = 0; i < 250; ++i) rows += "row(){";
             return rows;
         }(), 3, 7 + 6 * 200, "nested too deeply"},
        {"lists nested too deeply", head + "row(a: " + std::string(300, '[') + "\r\n}", 3, 14 + 199,
         "nested too deeply"},
        {"later layout broken", "layout F65Setup { view row(); }\nlayout B { view zel_knob(); }", 2, 17,
         "unknown element kind 'zel_knob'"},
    };
    for (const auto& c : cases) {
        // A new object per row keeps one failed parse from influencing the next.
        zeltavi::UI_Tavi tavi(u"F65Setup", nullptr, nullptr);
        std::istringstream in(c.text);
        try {
            tavi.ParseTaviScript(in, true);
            // A non-fatal failure with continue lets the other rows run. Falling through would
            // reach the fatal pending-error check and end the test at this row.
            ADD_FAILURE() << c.why << ": no error";
            continue;
        } catch (const HostError& e) {
            EXPECT_EQ(e.key(), u"$$$/zeltavi/Error/Parse=The layout script is not valid.") << c.why;
            EXPECT_EQ(e.level(), 1) << c.why;
            EXPECT_EQ(e.code1(), 105) << c.why;
            EXPECT_EQ(e.code2(), 40) << c.why;
            EXPECT_EQ(e.line(), c.line) << c.why << ": " << e.what();
            EXPECT_EQ(e.column(), c.column) << c.why << ": " << e.what();
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.why << ": " << e.reason();
        }
        // Taking the error also empties the slot, so the next row cannot pass on this row's error.
        auto pending = zelcore::host::TakePendingError();
        ASSERT_TRUE(pending.has_value()) << c.why;
        EXPECT_EQ(pending->line(), c.line) << c.why;
        // A failed parse must leave no half-built tree and must let go of the stream, which
        // belongs to the caller.
        EXPECT_EQ(tavi.GetRootNode(), nullptr) << c.why;
        EXPECT_EQ(tavi.GetLayoutStream(), nullptr) << c.why;
    }
}

TEST_F(ZeluiTest, AcceptsTheWholeGrammar) {
    // Covers the forms the fixture script may not: comments, a layout before the wanted one, bare
    // and quoted names, a doubled quote inside a string, nested and empty lists, and an element
    // with empty braces that takes no ';'.
    const std::string text =
        "// leading comment\n"
        "layout A { view row(); }\n"
        "layout Grammar // after a name\n"
        "{ view zel_dialog(identifier: Dlg, list: [1, -2, 'it''s', x, @g, []], n: -0)\n"
        "  { zel_popup(identifier: 'P') { zel_popup_item(value: 7, name: 'Seven'); zel_popup_item(name: '$$$/k=y=z'); zel_popup_item(name: 'x=y'); }\n"
        "    zel_button(identifier: 'B', response: -3); column() {} zel_static_text(name: 'plain'); } }\n";
    zeltavi::UI_Tavi tavi(u"GRAMMAR", nullptr, nullptr);
    std::istringstream in(text);
    tavi.ParseTaviScript(in, true);
    auto* dialog = tavi.GetView();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(U8(dialog->GetIdentifier()), "Dlg") << "a bare name serves as identifier";
    // The doubled quote stays doubled in the attribute text, so the list reads the same as in the
    // script.
    EXPECT_EQ(*dialog->FindAttribute("list"), "[1, -2, 'it''s', x, @g, []]");
    // An integer is stored by value and not as typed, so "-0" comes back as "0".
    EXPECT_EQ(*dialog->FindAttribute("n"), "0");
    auto* popup = UI_NodeCast<UI_Popup>(tavi.GetUINodePtr(u"P", true));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetValue(), 7) << "first item's own value";
    // An item without a value attribute takes its index in the popup; the 7 of the item before it
    // has no influence.
    EXPECT_EQ(popup->GetItem(1)->GetValue(), 1) << "position from 0";
    EXPECT_EQ(popup->GetItem(1)->GetName(), "y=z") << "the text after the first '='";
    // Only text that starts with "$$$/" is split at '='. The same sign in 'x=y' is ordinary text.
    EXPECT_EQ(popup->GetItem(2)->GetName(), "x=y") << "not a key: shown as it is";
    EXPECT_EQ(popup->GetItem(2)->GetValue(), 2);
    EXPECT_EQ(UI_NodeCast<UI_Button>(tavi.GetUINodePtr(u"B", true))->GetResponse(), -3);
    // Children are counted across kinds: popup 0, button 1, column 2, static text 3.
    EXPECT_EQ(dialog->GetChild(3)->GetName(), "plain");
}

TEST_F(ZeluiTest, NodeCast) {
    zeltavi::UI_Tavi tavi(u"F65Setup", nullptr, nullptr);
    std::istringstream in(ReadF65Setup());
    tavi.ParseTaviScript(in, true);
    // Null passes through the cast without an error, so a lookup that found nothing can be cast
    // first and tested afterwards.
    EXPECT_EQ(UI_NodeCast<UI_Button>(nullptr), nullptr);
    // Casting to a base class of the button succeeds; the cast asks for compatibility, not for the
    // exact type.
    EXPECT_NE(UI_NodeCast<zelui::ui::UI_ControlView>(tavi.GetUINodePtr(u"okButton", true)), nullptr);
    try {
        // The node exists but has the wrong type, which throws, unlike the null case above.
        UI_NodeCast<UI_Button>(tavi.GetUINodePtr(u"ColorSpace", true));
        FAIL() << "a popup became a button";
    } catch (const HostError& e) {
        EXPECT_EQ(e.key(), u"$$$/zelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(e.code1(), 105);
        EXPECT_EQ(e.code2(), 21);
    }
    // Checks that the cast error also went into the pending slot, and empties it.
    EXPECT_TRUE(zelcore::host::TakePendingError().has_value());
}

// A dialog written as the module writes its source-settings dialog.
class SettingsDialog : public zeltavi::UI_Tavi {
public:
    // The dialog keeps the pointer and does not own it: the caller's variable must outlive the
    // dialog, and is both the initial selection and the place for the result.
    explicit SettingsDialog(std::uint32_t* value) : UI_Tavi(u"F65Setup", nullptr, nullptr), mValue(value) {}
    // Starts as true, so a session that ends without OK or response 1 counts as cancelled,
    // whatever else happened.
    bool cancelled = true;
    // Records the stream seen from inside Initialize, so a test can prove that it was available
    // then and released afterwards.
    std::istream* streamDuringInitialize = nullptr;

    // Runs after the tree is built and before the session opens. It finds the three controls,
    // holds them and attaches the handlers. A failed lookup goes to Contract, which throws, so the
    // lines after each check can rely on a non-null pointer.
    void Initialize() override {
        streamDuringInitialize = GetLayoutStream();
        if (!GetView()) Contract("dialog != NULL", 142);
        // Cancel is looked up first. A dialog with no controls therefore fails with the
        // mCancelButton condition, which the test of Initialize errors expects.
        mCancel = UI_NodeCast<UI_Button>(GetUINodePtr(u"cancelButton", true));
        if (!mCancel) Contract("mCancelButton != NULL", 146);
        mCancel->NotifyWhenChanged([this] {
            cancelled = true;
            // Close takes no argument here; the response comes from the button being pressed, 0
            // for Cancel and 1 for OK in the fixture script.
            GetView()->Close();
        });
        mOk = UI_NodeCast<UI_Button>(GetUINodePtr(u"okButton", true));
        if (!mOk) Contract("mOkButton != NULL", 152);
        mOk->NotifyWhenChanged([this] {
            cancelled = false;
            *mValue = static_cast<std::uint32_t>(mPopup->GetValue());
            GetView()->Close();
        });
        mPopup = UI_NodeCast<UI_Popup>(GetUINodePtr(u"ColorSpace", true));
        if (!mPopup) Contract("mColorSpacePopup != NULL", 158);
        // The popup is set before its handler is registered, so loading the start value cannot
        // call that handler.
        mPopup->SetValue(static_cast<std::int32_t>(*mValue));
        // The caller's variable follows every change at once, not just OK. A later cancel does not
        // undo it: selecting S-Log2 and then closing with 7 leaves value 1 with cancelled true.
        mPopup->NotifyWhenChanged([this] { *mValue = static_cast<std::uint32_t>(mPopup->GetValue()); });
    }
    // Installs the handler that turns the close response into the cancelled flag. Its return value
    // appears in the trace, as in "post-closed 1 -> true". The cast leaves a view that is not a
    // dialog without a handler.
    void InstallCloseHandler() override {
        if (auto* d = dynamic_cast<zeltavi::UI_TaviDialog*>(GetView())) {
            d->SetOnHandlePostClosedFnx([this](std::int32_t response) {
                if (response == 0) {
                    cancelled = true;
                    return false;
                }
                if (response == 1) {
                    cancelled = false;
                    return true;
                }
                // Any other response leaves cancelled as it was, which is true unless the OK
                // button was pressed.
                return false;
            });
        }
    }

private:
    // Reports the broken condition and then throws. The report call returns when no debugger is
    // attached, so the throw is what stops Initialize.
    static void Contract(const char* condition, int line) {
        zelcore::debug::BreakAfterContractDialog(condition, "test", "SettingsDialog::Initialize", line);
        zelcore::config::ThrowError(
            u"$$$/zelcore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!", 0,
            105, 25);
    }

    std::uint32_t* mValue;
    // Counted references keep the controls alive while the dialog uses them. The handlers stored
    // in these nodes capture this, so a node held longer than the dialog must not be pressed or
    // changed.
    boost::intrusive_ptr<UI_Button> mOk, mCancel;
    boost::intrusive_ptr<UI_Popup> mPopup;
};

// One modal run: script is what the user does, start the variable's value before it, and value,
// cancelled and trace what must be found afterwards.
struct Session {
    const char* why;
    const char* script;  // nullptr: no provider
    std::uint32_t start;
    std::uint32_t value;
    bool cancelled;
    Lines trace;
};

TEST_F(ZeluiTest, DialogSessions) {
    // A trace reads in order of cause: the step, the notification it set off, the close, the close
    // handler's verdict and the final response. When a step fails or none is left, the session is
    // dismissed by pressing cancelButton, so such rows end in the same five lines, from that press
    // to "response 0". A failed step also drops the steps after it: "press applyButton; press
    // okButton" never gets to OK.
    const Session cases[] = {
        {"S-Log2 and OK", "select ColorSpace 'S-Log2'; press okButton", 0, 1, false,
         {"open F65Setup", "step select ColorSpace 'S-Log2'", "notify ColorSpace", "step press okButton",
          "notify okButton", "close 1", "post-closed 1 -> true", "response 1"}},
        {"label case ignored", "select ColorSpace 'rec 709' ; press okButton", 1, 0, false,
         {"open F65Setup", "step select ColorSpace 'rec 709'", "notify ColorSpace", "step press okButton",
          "notify okButton", "close 1", "post-closed 1 -> true", "response 1"}},
        {"a label is one word unless quoted", "select ColorSpace rec; press okButton", 1, 1, true,
         {"open F65Setup", "step select ColorSpace rec", "failed: no item 'rec' in 'ColorSpace'",
          "dismiss: step failed", "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false",
          "response 0"}},
        {"item by value, OK", "select ColorSpace #1;press okButton", 0, 1, false,
         {"open F65Setup", "step select ColorSpace #1", "notify ColorSpace", "step press okButton",
          "notify okButton", "close 1", "post-closed 1 -> true", "response 1"}},
        {"Cancel", "press cancelButton", 1, 1, true,
         {"open F65Setup", "step press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false",
          "response 0"}},
        {"close with 1", "select ColorSpace 's-log2'; close 1", 0, 1, false,
         {"open F65Setup", "step select ColorSpace 's-log2'", "notify ColorSpace", "step close 1", "close 1",
          "post-closed 1 -> true", "response 1"}},
        {"close with another response keeps the popup value", "select ColorSpace 'S-Log2'; close 7", 0, 1, true,
         {"open F65Setup", "step select ColorSpace 'S-Log2'", "notify ColorSpace", "step close 7", "close 7",
          "post-closed 7 -> false", "response 7"}},
        {"unknown step", "frobnicate okButton", 0, 0, true,
         {"open F65Setup", "step frobnicate okButton", "failed: unknown step 'frobnicate'", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"missing node", "press applyButton; press okButton", 0, 0, true,
         {"open F65Setup", "step press applyButton", "failed: no node 'applyButton'", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"unknown item", "select ColorSpace 'S-Log3'", 0, 0, true,
         {"open F65Setup", "step select ColorSpace 'S-Log3'", "failed: no item 'S-Log3' in 'ColorSpace'",
          "dismiss: step failed", "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false",
          "response 0"}},
        {"select on a button", "select okButton 'OK'", 0, 0, true,
         {"open F65Setup", "step select okButton 'OK'", "failed: 'okButton' is not a popup", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"press on a popup", "press ColorSpace", 0, 0, true,
         {"open F65Setup", "step press ColorSpace", "failed: 'ColorSpace' is not a button", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"bad close", "close soon", 0, 0, true,
         {"open F65Setup", "step close soon", "failed: close takes a response number", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"open quote", "select ColorSpace 'S-Log2", 0, 0, true,
         {"open F65Setup", "step select ColorSpace 'S-Log2", "failed: unterminated quote", "dismiss: step failed",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"steps run out after a change", "select ColorSpace 'S-Log2'", 0, 1, true,
         {"open F65Setup", "step select ColorSpace 'S-Log2'", "notify ColorSpace", "dismiss: no more steps",
          "press cancelButton", "notify cancelButton", "close 0", "post-closed 0 -> false", "response 0"}},
        {"no provider", nullptr, 1, 1, true,
         {"open F65Setup", "dismiss: no provider", "press cancelButton", "notify cancelButton", "close 0",
          "post-closed 0 -> false", "response 0"}},
        {"none", "none", 0, 0, true,
         {"open F65Setup", "dismiss: no provider", "press cancelButton", "notify cancelButton", "close 0",
          "post-closed 0 -> false", "response 0"}},
        {"steps after the close are left", "press okButton; press cancelButton", 0, 0, false,
         {"open F65Setup", "step press okButton", "notify okButton", "close 1", "post-closed 1 -> true",
          "response 1"}},
    };
    for (const auto& c : cases) {
        // A null script and the script "none" both have to end as "dismiss: no provider".
        zelui::host::SetResponseProvider(c.script ? zelui::host::ParseScript(c.script) : nullptr);
        std::uint32_t value = c.start;
        SettingsDialog dialog(&value);
        std::istringstream in(ReadF65Setup());
        // With false the call runs the whole session and returns once the dialog has closed, so
        // the results can be read straight away.
        dialog.ParseTaviScript(in, false);
        EXPECT_EQ(value, c.value) << c.why;
        EXPECT_EQ(dialog.cancelled, c.cancelled) << c.why;
        // Taking the trace also empties it, so each row is compared with its own events alone.
        EXPECT_EQ(zelui::host::TakeDialogTrace(), c.trace) << c.why;
        // Identity is compared, not content: Initialize must see the caller's own stream object,
        // and the pointer must be gone after the call because the stream is a local.
        EXPECT_EQ(dialog.streamDuringInitialize, &in) << c.why;
        EXPECT_EQ(dialog.GetLayoutStream(), nullptr) << c.why;
        ASSERT_NE(dialog.GetView(), nullptr);
        EXPECT_TRUE(dialog.GetView()->IsClosed()) << c.why;
    }
}

TEST_F(ZeluiTest, ProviderIsSharedAcrossDialogsAndStepsAreLimited) {
    // Three steps for two dialogs: the first uses up the cancel and closes, the second takes the
    // select and the OK. The steps belong to the provider, so closing a dialog does not discard
    // them.
    zelui::host::SetResponseProvider(zelui::host::ParseScript("press cancelButton; select ColorSpace 'S-Log2'; press okButton"));
    std::uint32_t first = 0, second = 0;
    {
        SettingsDialog d(&first);
        std::istringstream in(ReadF65Setup());
        d.ParseTaviScript(in, false);
        EXPECT_TRUE(d.cancelled);
    }
    {
        SettingsDialog d(&second);
        std::istringstream in(ReadF65Setup());
        d.ParseTaviScript(in, false);
        EXPECT_FALSE(d.cancelled) << "the second dialog takes the next steps";
    }
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    // Drops the events of the two dialogs above, so that the trace read below belongs to the third
    // one.
    zelui::host::TakeDialogTrace();

    // Never runs out and never closes the dialog, so nothing but the session's own limit can end
    // the run. The counter shows how often it was asked.
    struct Endless : zelui::host::ResponseProvider {
        int asked = 0;
        std::optional<std::string> NextStep() override {
            ++asked;
            return std::string("select ColorSpace #1");
        }
    };
    // The test keeps its own shared pointer so that it can read the counter after the run.
    auto endless = std::make_shared<Endless>();
    zelui::host::SetResponseProvider(endless);
    std::uint32_t value = 0;
    SettingsDialog d(&value);
    std::istringstream in(ReadF65Setup());
    d.ParseTaviScript(in, false);
    // The session asks exactly 1000 times and then dismisses the dialog instead of asking again.
    EXPECT_EQ(endless->asked, 1000);
    EXPECT_TRUE(d.cancelled);
    const Lines trace = zelui::host::TakeDialogTrace();
    // Guards the iterator arithmetic below, which needs at least six entries.
    ASSERT_GE(trace.size(), 6u);
    // Only the end is compared, since the entries of a thousand steps come before it.
    const Lines tail(trace.end() - 6, trace.end());
    EXPECT_EQ(tail, (Lines{"dismiss: step limit", "press cancelButton", "notify cancelButton", "close 0",
                           "post-closed 0 -> false", "response 0"}));
}

TEST_F(ZeluiTest, DialogWithoutCancelButtonClosesWithZero) {
    // The one button is not called cancelButton, so a dismissal has nothing to press and must
    // close the dialog by itself.
    const char* text = "layout Plain { view zel_dialog(identifier: 'Plain') { zel_button(identifier: 'go', response: 4); } }";
    // Sets no close handler, which is why the traces below have no "post-closed" line.
    struct Plain : zeltavi::UI_Tavi {
        Plain() : UI_Tavi(u"Plain", nullptr, nullptr) {}
        void Initialize() override {
            UI_NodeCast<UI_Button>(GetUINodePtr(u"go", true))->NotifyWhenChanged([this] { GetView()->Close(); });
        }
    };
    {
        Plain p;
        std::istringstream in(text);
        p.ParseTaviScript(in, false);
        EXPECT_EQ(p.GetView()->GetResponse(), 0);
        // Reading the trace here also clears it for the second run.
        EXPECT_EQ(zelui::host::TakeDialogTrace(),
                  (Lines{"open Plain", "dismiss: no provider", "close 0", "response 0"}));
    }
    // The same dialog, now with its button pressed: the response becomes 4 and not the 0 of a
    // dismissal.
    zelui::host::SetResponseProvider(zelui::host::ParseScript("press go"));
    Plain p;
    std::istringstream in(text);
    p.ParseTaviScript(in, false);
    EXPECT_EQ(p.GetView()->GetResponse(), 4) << "the pressed button's response";
    EXPECT_EQ(zelui::host::TakeDialogTrace(), (Lines{"open Plain", "step press go", "notify go", "close 4", "response 4"}));
}

TEST_F(ZeluiTest, InitializeErrorsPropagateAndNothingRuns) {
    // The view is a valid dialog but holds just a row, so parsing succeeds and Initialize is the
    // one to fail, at its lookup of cancelButton.
    const char* text = "layout F65Setup { view zel_dialog() { row(); } }";
    // Reports pile up across tests, and the exact count is checked below.
    zelcore::host::ClearContractReports();
    // A step is waiting on purpose: the empty trace below then shows that the session never
    // opened, not that it had nothing to do.
    zelui::host::SetResponseProvider(zelui::host::ParseScript("press okButton"));
    std::uint32_t value = 0;
    SettingsDialog d(&value);
    std::istringstream in(text);
    // Keeps the expected contract message out of the test output; the captured text is thrown
    // away.
    testing::internal::CaptureStderr();
    try {
        d.ParseTaviScript(in, false);
        ADD_FAILURE() << "no error";
    } catch (const HostError& e) {
        // Code 25 is the contract error. The failed lookup gives null, which the cast lets
        // through, so code 21 of a bad cast must not appear.
        EXPECT_EQ(e.code2(), 25);
        EXPECT_EQ(e.level(), 0);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(zelcore::host::ContractReports().size(), 1u);
    EXPECT_EQ(zelcore::host::ContractReports()[0].condition, "mCancelButton != NULL");
    EXPECT_TRUE(zelui::host::TakeDialogTrace().empty());
    // The stream is released on the error path as well.
    EXPECT_EQ(d.GetLayoutStream(), nullptr);
}

TEST_F(ZeluiTest, CloseOutsideAModalRunAndHeldNodes) {
    zeltavi::UI_Tavi tavi(u"F65Setup", nullptr, nullptr);
    std::istringstream in(ReadF65Setup());
    // Build only, so no modal loop is running when the button is pressed below.
    tavi.ParseTaviScript(in, true);
    auto* dialog = dynamic_cast<zeltavi::UI_TaviDialog*>(tavi.GetView());
    ASSERT_NE(dialog, nullptr);
    std::vector<std::int32_t> closed;
    dialog->SetOnHandlePostClosedFnx([&](std::int32_t r) {
        closed.push_back(r);
        return true;
    });
    // Adds a reference next to the one held by the tree, for the ownership checks at the end.
    boost::intrusive_ptr<UI_Button> ok(UI_NodeCast<UI_Button>(tavi.GetUINodePtr(u"okButton", true)));
    Lines order;
    // n is captured by value because it changes with each turn of the loop, while order is shared
    // by the three handlers.
    for (const char* n : {"first", "second", "third"}) ok->NotifyWhenChanged([&order, n] { order.push_back(n); });
    // Registered last, so the dialog closes after the three recording handlers have run.
    ok->NotifyWhenChanged([&] { tavi.GetView()->Close(); });
    ok->Press();
    EXPECT_EQ(order, (Lines{"first", "second", "third"}));
    // The close handler runs with the response of the pressed button even though no session is
    // open.
    EXPECT_EQ(closed, (std::vector<std::int32_t>{1}));
    // The dialog is already closed, so this call must neither run the handler again nor replace
    // the response 1.
    dialog->Close();
    EXPECT_EQ(closed.size(), 1u) << "a second close changes nothing";
    EXPECT_EQ(dialog->GetResponse(), 1);

    // Called twice to show that destroying an empty tree does nothing.
    tavi.Destruction();
    tavi.Destruction();
    EXPECT_EQ(tavi.GetRootNode(), nullptr);
    EXPECT_EQ(tavi.GetView(), nullptr);
    EXPECT_EQ(tavi.GetUINodePtr(u"okButton", true), nullptr);
    // A count of 1 means the tree has dropped its reference and the one in ok is the last.
    EXPECT_EQ(ok->GetRefCount(), 1) << "the held button outlives the tree";
    // The parent link must be cleared, or the surviving button would point at a destroyed node.
    EXPECT_EQ(ok->GetParent(), nullptr);
    EXPECT_EQ(U8(ok->GetIdentifier()), "okButton");
}

TEST_F(ZeluiTest, HostServices) {
    auto* manager = zelui::ui::UI_NodeManager::Get(false);
    // The flag makes no difference once a manager exists: both calls give the same object.
    EXPECT_EQ(manager, zelui::ui::UI_NodeManager::Get(true));
    auto* supplier = manager->GetDefaultDrawSupplier();
    ASSERT_NE(supplier, nullptr);
    // The supplier is shared, so calls recorded earlier are discarded before the two below are
    // checked.
    supplier->TakeCalls();
    zelui::ui::UI_Matrix3 flip;
    // Entry 4 is the middle of the nine, the vertical scale, so -1 turns the picture upside down.
    // The others keep their identity defaults, as the recorded matrix shows.
    flip.m[4] = -1;
    supplier->DrawHostFrame(7, 3, {0, 0, 640, 360}, flip);
    supplier->FillRect({0, 0, 2, 2}, 0xFF000000u);
    EXPECT_EQ(supplier->TakeCalls(),
              (Lines{"DrawHostFrame 7 3 0,0,640,360 1 0 0 0 -1 0 0 0 1", "FillRect 0,0,2,2 FF000000"}));

    using zelworkspace::workspace::WorkspaceUtils;
    EXPECT_NE(WorkspaceUtils::FindMainTopLevelWindow(), nullptr) << "the host has a window from the start";
    // Clearing the window shows that the lookup reports none and does not create one.
    zelworkspace::host::SetMainTopLevelWindow(nullptr);
    EXPECT_EQ(WorkspaceUtils::FindMainTopLevelWindow(), nullptr);
    // Creating a window also makes it the main one, which puts back the state cleared above.
    auto* window = zelworkspace::host::CreateMainTopLevelWindow();
    EXPECT_EQ(WorkspaceUtils::FindMainTopLevelWindow(), window);
    ASSERT_NE(WorkspaceUtils::FindWorkspaceOfWindow(window), nullptr);
    EXPECT_EQ(WorkspaceUtils::FindWorkspaceOfWindow(window)->GetKind(), "workspace");
    EXPECT_EQ(WorkspaceUtils::FindWorkspaceOfWindow(nullptr), nullptr);
    // A workspace is not itself a window, so using it as the argument gives null.
    EXPECT_EQ(WorkspaceUtils::FindWorkspaceOfWindow(WorkspaceUtils::FindWorkspaceOfWindow(window)), nullptr);

    zelui::ui::UI_SubView preview;
    preview.SetBounds({1, 2, 3, 4});
    // Bounds are given as left, top, right, bottom, so the fourth number is the bottom edge and
    // not a height.
    EXPECT_EQ(preview.GetBounds().bottom, 4);
}

}  // namespace
