#include "zelcore/config.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/ui/UI_DrawSupplier.h"
#include "zelui/ui/UI_Node.h"

namespace zelui::ui {

void intrusive_ptr_add_ref(const UI_Node* node) noexcept { node->mRefs.fetch_add(1, std::memory_order_relaxed); }

void intrusive_ptr_release(const UI_Node* node) noexcept {
    if (node->mRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
}

UI_Node::UI_Node(std::string kind) : mKind(std::move(kind)) {}

UI_Node::~UI_Node() { RemoveChildren(); }

void UI_Node::SetName(std::string_view text) {
    // Only "$$$/" texts are localisation keys; their default follows the first "=".
    const auto eq = text.find('=');
    if (text.substr(0, 4) == "$$$/" && eq != std::string_view::npos) text = text.substr(eq + 1);
    mName = std::string(text);
}

const std::string* UI_Node::FindAttribute(std::string_view name) const {
    for (const auto& [key, value] : mAttributes)
        if (key == name) return &value;
    return nullptr;
}

void UI_Node::SetAttribute(std::string name, std::string value) {
    for (auto& [key, old] : mAttributes) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    mAttributes.emplace_back(std::move(name), std::move(value));
}

void UI_Node::AddChild(UI_Node* child) {
    if (!child) return;
    child->mParent = this;
    mChildren.emplace_back(child);
}

void UI_Node::RemoveChildren() {
    for (auto& child : mChildren) child->mParent = nullptr;
    mChildren.clear();
}

namespace detail {
void ThrowInvalidTypeConversion() {
    zelcore::config::ThrowError(u"$$$/zelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.", 1, 105,
                                21);
}
}  // namespace detail

UI_View::UI_View(std::string kind) : UI_Node(std::move(kind)) {}
UI_View::~UI_View() = default;

UI_ControlView::UI_ControlView(std::string kind) : UI_View(std::move(kind)) {}
UI_ControlView::~UI_ControlView() = default;

void UI_ControlView::NotifyWhenChanged(std::function<void()> notification) {
    if (notification) mNotifications.push_back(std::move(notification));
}

UI_SubView::UI_SubView() : UI_View("zel_subview") {}
UI_SubView::~UI_SubView() = default;
void UI_SubView::Draw(UI_DrawSupplier*) {}

UI_NodeManager::UI_NodeManager() = default;
UI_NodeManager::~UI_NodeManager() = default;

UI_NodeManager* UI_NodeManager::Get(bool) {
    static UI_NodeManager manager;
    return &manager;
}

UI_DrawSupplier* UI_NodeManager::GetDefaultDrawSupplier() { return &mDrawSupplier; }

UI_DrawSupplier::UI_DrawSupplier() = default;
UI_DrawSupplier::~UI_DrawSupplier() = default;

void UI_DrawSupplier::Record(std::string call) {
    std::lock_guard lock(mMutex);
    mCalls.push_back(std::move(call));
}

std::vector<std::string> UI_DrawSupplier::TakeCalls() {
    std::lock_guard lock(mMutex);
    std::vector<std::string> calls;
    calls.swap(mCalls);
    return calls;
}

static std::string RectText(const UI_Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void UI_DrawSupplier::FillRect(const UI_Rect& rect, std::uint32_t colour) {
    char c[16];
    std::snprintf(c, sizeof c, "%08X", colour);
    Record("FillRect " + RectText(rect) + " " + c);
}

void UI_DrawSupplier::DrawHostFrame(std::uint64_t hostFrame, std::int32_t renderID, const UI_Rect& target,
                                    const UI_Matrix3& transform) {
    std::string call = "DrawHostFrame " + std::to_string(hostFrame) + " " + std::to_string(renderID) + " " +
                       RectText(target);
    for (double v : transform.m) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %g", v);
        call += buf;
    }
    Record(std::move(call));
}

}  // namespace zelui::ui

namespace zelui::controls {

UI_StaticText::UI_StaticText() : UI_ControlView("zel_static_text") {}
UI_StaticText::~UI_StaticText() = default;

UI_PopupItem::UI_PopupItem(std::int32_t value) : UI_Node("zel_popup_item"), mValue(value) {}
UI_PopupItem::~UI_PopupItem() = default;

UI_Popup::UI_Popup() : UI_ControlView("zel_popup") {}
UI_Popup::~UI_Popup() = default;

std::size_t UI_Popup::GetItemCount() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (dynamic_cast<UI_PopupItem*>(GetChild(i))) ++n;
    return n;
}

UI_PopupItem* UI_Popup::GetItem(std::size_t index) const {
    for (std::size_t i = 0; i < GetChildCount(); ++i) {
        if (auto* item = dynamic_cast<UI_PopupItem*>(GetChild(i))) {
            if (index == 0) return item;
            --index;
        }
    }
    return nullptr;
}

UI_Button::UI_Button(std::int32_t response) : UI_ControlView("zel_button"), mResponse(response) {}
UI_Button::~UI_Button() = default;

}  // namespace zelui::controls
