#pragma once

#include "zelcore/Export.h"
#include "zelui/ui/UI_Node.h"

namespace zelworkspace::workspace {

class ZEL_EXPORT WorkspaceUtils {
public:
    // The host's main top-level window, or null when it has none.
    static zelui::ui::UI_Node* FindMainTopLevelWindow();
    // The workspace shown in a top-level window made by the host; null for any other node.
    static zelui::ui::UI_Node* FindWorkspaceOfWindow(zelui::ui::UI_Node* window);
};

}  // namespace zelworkspace::workspace

namespace zelworkspace::host {

// Host side: sets (holding a reference) or clears the main top-level window. A window exists
// from the start.
ZEL_EXPORT void SetMainTopLevelWindow(zelui::ui::UI_Node* window);
// Host side: a fresh window node, set as the main top-level window.
ZEL_EXPORT zelui::ui::UI_Node* CreateMainTopLevelWindow();

}  // namespace zelworkspace::host
