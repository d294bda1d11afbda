// A view that shows a host frame inside a dialog, fitted to the view with its aspect kept.
// No selector builds one; it is kept for dialogs that preview a frame.
#pragma once

#include <cstdint>

#include "zelui/ui/UI_DrawSupplier.h"
#include "zelui/ui/UI_Node.h"

namespace Dialog {

class PreviewSubView : public zelui::ui::UI_SubView {
public:
    PreviewSubView();
    ~PreviewSubView() override;

    // The host frame to show (0: none) and the host's render identifier for it.
    void SetFrame(uint64_t hostFrame, int32_t renderId);
    // Draws the frame into the view's bounds; nothing without a frame, its bounds or room.
    void Draw(zelui::ui::UI_DrawSupplier* supplier) override;

private:
    uint64_t frame_ = 0;
    int32_t renderId_ = 0;
};

// Where a frame of the given size goes in view: full width with bars above and below, or
// full height with bars left and right, sizes rounded; the transformation scales, moves and
// turns the rows upside down. False for an empty frame or view.
bool FitFrame(int32_t frameWidth, int32_t frameHeight, const zelui::ui::UI_Rect& view, zelui::ui::UI_Rect& target,
              zelui::ui::UI_Matrix3& transform);

}  // namespace Dialog
