#include <iterator>
#include <mutex>
#include <sstream>

#include "LayoutScript.h"
#include "TBX/PathUtils.h"
#include "Trace.h"
#include "zelcore/utility.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/host.h"
#include "zeltavi/UI_Tavi.h"

namespace zeltavi {

using zelui::controls::UI_Button;
using zelui::controls::UI_Popup;
using zelui::controls::UI_PopupItem;
using zelui::controls::UI_StaticText;
using zelui::ui::UI_Node;
using zelui::ui::UI_NodePtr;

namespace {

constexpr int kStepLimit = 1000;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void ApplyAttributes(UI_Node& node, const script::Element& e) {
    for (const auto& a : e.attributes) {
        const std::string text = a.value.Text();
        if (a.name == "identifier") node.SetIdentifier(TBX::MakeString(text.c_str()));
        if (a.name == "name") node.SetName(text);
        node.SetAttribute(a.name, text);
    }
}

UI_Node* MakeButton(std::int32_t response, const char16_t* identifier, const char* name) {
    auto* button = new UI_Button(response);
    button->SetIdentifier(identifier);
    button->SetName(name);
    return button;
}

UI_NodePtr Build(const script::Element& e, std::int32_t position) {
    UI_NodePtr node;
    if (e.kind == "zel_dialog") {
        node = new UI_TaviDialog;
    } else if (e.kind == "row" || e.kind == "column") {
        node = new zelui::ui::UI_View(e.kind);
    } else if (e.kind == "zel_static_text") {
        node = new UI_StaticText;
    } else if (e.kind == "zel_popup") {
        node = new UI_Popup;
    } else if (e.kind == "zel_popup_item") {
        const auto* value = e.Find("value");
        node = new UI_PopupItem(value ? value->value.integer : position);
    } else if (e.kind == "zel_button") {
        const auto* response = e.Find("response");
        node = new UI_Button(response ? response->value.integer : 0);
    } else if (e.kind == "zel_ok_cancel_row") {
        node = new zelui::ui::UI_View("zel_ok_cancel_row");
        node->AddChild(MakeButton(1, u"okButton", "OK"));
        node->AddChild(MakeButton(0, u"cancelButton", "Cancel"));
    } else {
        script::Fail(e.line, e.column, "unknown element kind '" + e.kind + "'");
    }
    ApplyAttributes(*node, e);
    std::int32_t index = 0;
    for (const auto& child : e.children) node->AddChild(Build(child, index++).get());
    if (auto* popup = dynamic_cast<UI_Popup*>(node.get())) {
        if (auto* first = popup->GetItem(0)) popup->SetValue(first->GetValue());
    }
    return node;
}

UI_Node* FindInTree(UI_Node* node, const zelcore::UTF16String& id) {
    if (node->GetIdentifier() == id) return node;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        if (auto* found = FindInTree(node->GetChild(i), id)) return found;
    return nullptr;
}

struct Word {
    std::string text;
    bool quoted = false;
};

// Splits a step into words; "'" quotes, "''" inside quotes is one "'". False on an open quote.
bool SplitWords(std::string_view step, std::vector<Word>& words) {
    std::size_t i = 0;
    while (i < step.size()) {
        if (step[i] == ' ' || step[i] == '\t' || step[i] == '\r' || step[i] == '\n') {
            ++i;
            continue;
        }
        Word w;
        if (step[i] == '\'') {
            w.quoted = true;
            ++i;
            for (;;) {
                if (i >= step.size()) return false;
                if (step[i] == '\'') {
                    if (i + 1 < step.size() && step[i + 1] == '\'') {
                        w.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                w.text += step[i++];
            }
        } else {
            while (i < step.size() && step[i] != ' ' && step[i] != '\t' && step[i] != '\r' && step[i] != '\n')
                w.text += step[i++];
        }
        words.push_back(std::move(w));
    }
    return true;
}

bool ParseInt(const std::string& s, std::int32_t& out) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(s, &used, 10);
        if (used != s.size() || v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

class ScriptedProvider : public zelui::host::ResponseProvider {
public:
    explicit ScriptedProvider(std::vector<std::string> steps) : mSteps(std::move(steps)) {}
    std::optional<std::string> NextStep() override {
        std::lock_guard lock(mMutex);
        if (mNext >= mSteps.size()) return std::nullopt;
        return mSteps[mNext++];
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mSteps;
    std::size_t mNext = 0;
};

std::mutex gProviderMutex;
std::shared_ptr<zelui::host::ResponseProvider> gProvider;

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

UI_Tavi::UI_Tavi(const zelcore::UTF16String& layoutName, zelui::ui::UI_DrawSupplier* drawSupplier, UI_Node* parent)
    : mLayoutName(layoutName), mDrawSupplier(drawSupplier), mParent(parent) {}

UI_Tavi::~UI_Tavi() { UI_Tavi::Destruction(); }

void UI_Tavi::Initialize() {}
void UI_Tavi::Destruction() { mRoot.reset(); }
void UI_Tavi::InstallCloseHandler() {}
std::istream* UI_Tavi::GetLayoutStream() { return mStream; }

void UI_Tavi::ParseTaviScript(std::istream& stream, bool buildOnly) {
    Destruction();
    struct StreamScope {
        std::istream*& slot;
        ~StreamScope() { slot = nullptr; }
    } scope{mStream};
    mStream = &stream;

    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const script::Script parsed = script::Parse(text);
    const std::string wanted = zelcore::utility::UTF16to8(mLayoutName);
    const script::Layout* layout = nullptr;
    for (const auto& l : parsed.layouts) {
        if (EqualsIgnoringAsciiCase(l.name, wanted)) {
            layout = &l;
            break;
        }
    }
    if (!layout) script::Fail(parsed.endLine, parsed.endColumn, "no layout named '" + wanted + "'");
    mRoot = Build(layout->view, 0);

    Initialize();
    InstallCloseHandler();
    if (!buildOnly) RunModal();
}

zelui::ui::UI_Dialog* UI_Tavi::GetView() { return dynamic_cast<zelui::ui::UI_Dialog*>(mRoot.get()); }

UI_Node* UI_Tavi::GetUINodePtr(const zelcore::UTF16String& identifier, bool recursive) {
    if (!mRoot) return nullptr;
    if (recursive) return FindInTree(mRoot.get(), identifier);
    for (std::size_t i = 0; i < mRoot->GetChildCount(); ++i)
        if (mRoot->GetChild(i)->GetIdentifier() == identifier) return mRoot->GetChild(i);
    return nullptr;
}

void UI_Tavi::RunModal() {
    using zelui::detail::Trace;
    zelui::ui::UI_Dialog* dialog = GetView();
    if (!dialog) {
        Trace("no dialog in " + zelcore::utility::UTF16to8(mLayoutName));
        return;
    }
    Trace("open " + zelcore::utility::UTF16to8(mLayoutName));
    dialog->BeginModal();
    struct ModalScope {
        zelui::ui::UI_Dialog* dialog;
        bool ended = false;
        ~ModalScope() {
            if (ended) return;
            dialog->SetActionResponse(std::nullopt);
            dialog->EndModal(false);
        }
    } scope{dialog};

    auto find = [&](const std::string& id) { return GetUINodePtr(TBX::MakeString(id.c_str()), true); };

    // Empty text: the step ran; else why it failed.
    auto runStep = [&](const std::string& step) -> std::string {
        std::vector<Word> words;
        if (!SplitWords(step, words)) return "unterminated quote";
        if (words.empty()) return "empty step";
        const std::string& verb = words[0].text;
        if (verb == "select") {
            if (words.size() != 3) return "select takes an identifier and a label";
            UI_Node* node = find(words[1].text);
            if (!node) return "no node '" + words[1].text + "'";
            auto* popup = dynamic_cast<UI_Popup*>(node);
            if (!popup) return "'" + words[1].text + "' is not a popup";
            const std::string& label = words[2].text;
            UI_PopupItem* chosen = nullptr;
            std::int32_t wantedValue = 0;
            const bool byValue = !words[2].quoted && label.size() > 1 && label[0] == '#';
            if (byValue && !ParseInt(label.substr(1), wantedValue)) return "bad item value '" + label + "'";
            for (std::size_t i = 0; i < popup->GetItemCount() && !chosen; ++i) {
                UI_PopupItem* item = popup->GetItem(i);
                if (byValue ? item->GetValue() == wantedValue : EqualsIgnoringAsciiCase(item->GetName(), label))
                    chosen = item;
            }
            if (!chosen) return "no item '" + label + "' in '" + words[1].text + "'";
            popup->SetValue(chosen->GetValue());
            popup->NotifyChanged();
            return {};
        }
        if (verb == "press") {
            if (words.size() != 2) return "press takes an identifier";
            UI_Node* node = find(words[1].text);
            if (!node) return "no node '" + words[1].text + "'";
            auto* button = dynamic_cast<UI_Button*>(node);
            if (!button) return "'" + words[1].text + "' is not a button";
            button->Press();
            return {};
        }
        if (verb == "close") {
            std::int32_t response = 0;
            if (words.size() != 2 || !ParseInt(words[1].text, response)) return "close takes a response number";
            dialog->SetActionResponse(response);
            dialog->Close();
            dialog->SetActionResponse(std::nullopt);
            return {};
        }
        return "unknown step '" + verb + "'";
    };

    auto dismiss = [&](const std::string& why) {
        Trace("dismiss: " + why);
        if (auto* cancel = dynamic_cast<UI_Button*>(GetUINodePtr(u"cancelButton", true))) {
            Trace("press cancelButton");
            cancel->Press();
        }
        if (!dialog->IsClosed()) {
            dialog->SetActionResponse(0);
            dialog->Close();
            dialog->SetActionResponse(std::nullopt);
        }
    };

    const auto provider = zelui::host::GetResponseProvider();
    int steps = 0;
    while (!dialog->IsClosed()) {
        if (!provider) {
            dismiss("no provider");
            break;
        }
        if (steps == kStepLimit) {
            dismiss("step limit");
            break;
        }
        const auto step = provider->NextStep();
        if (!step) {
            dismiss("no more steps");
            break;
        }
        ++steps;
        Trace("step " + *step);
        const std::string failure = runStep(*step);
        if (!failure.empty()) {
            Trace("failed: " + failure);
            dismiss("step failed");
            break;
        }
    }
    scope.ended = true;
    dialog->EndModal();
    Trace("response " + std::to_string(dialog->GetResponse()));
}

}  // namespace zeltavi

namespace zelui::host {

ResponseProvider::~ResponseProvider() = default;

void SetResponseProvider(std::shared_ptr<ResponseProvider> provider) {
    std::lock_guard lock(zeltavi::gProviderMutex);
    zeltavi::gProvider = std::move(provider);
}

std::shared_ptr<ResponseProvider> GetResponseProvider() {
    std::lock_guard lock(zeltavi::gProviderMutex);
    return zeltavi::gProvider;
}

std::shared_ptr<ResponseProvider> ParseScript(std::string_view script) {
    const std::string whole = zeltavi::Trim(script);
    if (zeltavi::EqualsIgnoringAsciiCase(whole, "none")) return nullptr;
    std::vector<std::string> steps;
    std::string current;
    bool quoted = false;
    for (char c : script) {
        if (c == '\'') quoted = !quoted;  // "''" toggles twice: stays inside
        if (c == ';' && !quoted) {
            if (auto s = zeltavi::Trim(current); !s.empty()) steps.push_back(std::move(s));
            current.clear();
            continue;
        }
        current += c;
    }
    if (auto s = zeltavi::Trim(current); !s.empty()) steps.push_back(std::move(s));
    return std::make_shared<zeltavi::ScriptedProvider>(std::move(steps));
}

}  // namespace zelui::host
