/*
 * Keeps one main window for the process, built on first use with a workspace as its first child.
 * The find, set and create calls share it under one mutex. A window set to null stays null until
 * another is set or created, because the static is initialised only once.
 */
#include <mutex>

#include "zelui/ui/UI_Node.h"
#include "zelworkspace/workspace/WorkspaceUtils.h"

namespace zelworkspace {

namespace {

class MainWindow : public zelui::ui::UI_View {
public:
    MainWindow() : UI_View("main_window") {
        SetIdentifier(u"MainWindow");
        auto* workspace = new UI_View("workspace");
        workspace->SetIdentifier(u"Workspace");
        AddChild(workspace);
    }
};

std::mutex gMutex;
zelui::ui::UI_NodePtr& Window() {
    static zelui::ui::UI_NodePtr window(new MainWindow);
    return window;
}

}  // namespace

zelui::ui::UI_Node* workspace::WorkspaceUtils::FindMainTopLevelWindow() {
    std::lock_guard lock(gMutex);
    return Window().get();
}

zelui::ui::UI_Node* workspace::WorkspaceUtils::FindWorkspaceOfWindow(zelui::ui::UI_Node* window) {
    // A null or foreign node fails the cast and gives null; child 0 is the workspace added by the
    // constructor.
    if (!dynamic_cast<MainWindow*>(window)) return nullptr;
    return window->GetChild(0);
}

void host::SetMainTopLevelWindow(zelui::ui::UI_Node* window) {
    std::lock_guard lock(gMutex);
    Window() = window;
}

zelui::ui::UI_Node* host::CreateMainTopLevelWindow() {
    std::lock_guard lock(gMutex);
    Window() = new MainWindow;
    return Window().get();
}

}  // namespace zelworkspace
