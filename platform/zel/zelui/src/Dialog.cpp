#include <mutex>
#include <vector>

#include "Trace.h"
#include "zelcore/utility.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/host.h"
#include "zelui/ui/UI_Node.h"
#include "zeltavi/UI_Tavi.h"

namespace zelui {

namespace {
std::mutex gTraceMutex;
std::vector<std::string> gTrace;
}  // namespace

void detail::Trace(std::string line) {
    std::lock_guard lock(gTraceMutex);
    gTrace.push_back(std::move(line));
}

std::vector<std::string> host::TakeDialogTrace() {
    std::lock_guard lock(gTraceMutex);
    std::vector<std::string> taken;
    taken.swap(gTrace);
    return taken;
}

namespace ui {

void UI_ControlView::NotifyChanged() {
    zelui::detail::Trace("notify " + zelcore::utility::UTF16to8(GetIdentifier()));
    // A copy: a notification may register another.
    const auto notifications = mNotifications;
    for (const auto& notify : notifications) notify();
}

UI_Dialog::UI_Dialog() : UI_View("zel_dialog") {}
UI_Dialog::~UI_Dialog() = default;

void UI_Dialog::Close() {
    if (mClosed) return;
    mClosed = true;
    mResponse = mActionResponse.value_or(0);
    zelui::detail::Trace("close " + std::to_string(mResponse));
    if (!mModal && !mClosedHandled) {
        mClosedHandled = true;
        HandleClosed(mResponse);
    }
}

void UI_Dialog::EndModal(bool handleClose) {
    mModal = false;
    if (handleClose && mClosed && !mClosedHandled) {
        mClosedHandled = true;
        HandleClosed(mResponse);
    }
}

void UI_Dialog::HandleClosed(std::int32_t) {}

}  // namespace ui

namespace controls {

void UI_Button::Press() {
    ui::UI_Dialog* dialog = nullptr;
    for (ui::UI_Node* n = GetParent(); n && !dialog; n = n->GetParent()) dialog = dynamic_cast<ui::UI_Dialog*>(n);
    if (!dialog) {
        NotifyChanged();
        return;
    }
    struct Restore {
        ui::UI_Dialog* dialog;
        std::optional<std::int32_t> saved;
        ~Restore() { dialog->SetActionResponse(saved); }
    } restore{dialog, dialog->GetActionResponse()};
    dialog->SetActionResponse(mResponse);
    NotifyChanged();
}

}  // namespace controls

}  // namespace zelui

namespace zeltavi {

UI_TaviDialog::UI_TaviDialog() = default;
UI_TaviDialog::~UI_TaviDialog() = default;

void UI_TaviDialog::SetOnHandlePostClosedFnx(std::function<bool(std::int32_t)> handler) {
    mPostClosed = std::move(handler);
}

void UI_TaviDialog::HandleClosed(std::int32_t response) {
    if (!mPostClosed) return;
    const bool answer = mPostClosed(response);
    zelui::detail::Trace("post-closed " + std::to_string(response) + " -> " + (answer ? "true" : "false"));
}

}  // namespace zeltavi
