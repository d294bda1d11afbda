/*
 * Draws a host frame centred in a view. SetFrame only stores the handle and render identifier;
 * Draw then asks the host's suite for the frame's bounds, lets FitFrame work out the placement and
 * passes both to the draw supplier. If a step fails, nothing is drawn.
 */
#include "SourceSettingsDialogPreview.h"

#include <atomic>

#include "SuiteCache.h"
#include "hostapi/suites.h"

using namespace hostapi;

namespace Dialog {

namespace {

// Taken from the suite cache on first use and kept for the module's lifetime.
std::atomic<const void*> gMPixSuite{nullptr};

// Threads that race on the first call may each ask the cache, and each stores what it got. A null
// answer is not kept, so a later call asks again.
const void* MPixSuite() {
    const void* suite = gMPixSuite.load(std::memory_order_acquire);
    if (suite == nullptr) {
        suite = SuiteCache::Instance().GetSuite(kMPixSuite.name, kMPixSuite.version);
        if (suite != nullptr) gMPixSuite.store(suite, std::memory_order_release);
    }
    return suite;
}

}  // namespace

PreviewSubView::PreviewSubView() = default;
PreviewSubView::~PreviewSubView() = default;

void PreviewSubView::SetFrame(uint64_t hostFrame, int32_t renderId) {
    frame_ = hostFrame;
    renderId_ = renderId;
}

void PreviewSubView::Draw(zelui::ui::UI_DrawSupplier* supplier) {
    if (supplier == nullptr || frame_ == 0) return;
    const void* suite = MPixSuite();
    if (suite == nullptr) return;
    HostRect bounds{};
    if (SlotOf<MPixBoundsFn>(suite, kMPixBounds)(frame_, &bounds) != 0) return;
    zelui::ui::UI_Rect target;
    zelui::ui::UI_Matrix3 transform;
    if (!FitFrame(bounds.right - bounds.left, bounds.bottom - bounds.top, GetBounds(), target, transform)) return;
    supplier->DrawHostFrame(frame_, renderId_, target, transform);
}

bool FitFrame(int32_t frameWidth, int32_t frameHeight, const zelui::ui::UI_Rect& view, zelui::ui::UI_Rect& target,
              zelui::ui::UI_Matrix3& transform) {
    const int64_t viewWidth = int64_t(view.right) - view.left, viewHeight = int64_t(view.bottom) - view.top;
    if (frameWidth <= 0 || frameHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return false;
    int64_t width = viewWidth, height = viewHeight;
    // Compares the aspect ratios by cross-multiplying in 64 bits, which avoids rounding. For
    // 1920x1080 in an 800x600 view, 1152000 >= 864000 keeps the full width; the height becomes 450
    // and the top moves down by 75.
    if (int64_t(frameWidth) * viewHeight >= int64_t(frameHeight) * viewWidth)
        height = int64_t(double(viewWidth) * frameHeight / frameWidth + 0.5);
    else
        width = int64_t(double(viewHeight) * frameWidth / frameHeight + 0.5);
    target.left = int32_t(view.left + (viewWidth - width) / 2);
    target.top = int32_t(view.top + (viewHeight - height) / 2);
    target.right = int32_t(target.left + width);
    target.bottom = int32_t(target.top + height);
    const double sx = double(width) / frameWidth, sy = double(height) / frameHeight;
    // The vertical scale is negative and the offset is the bottom edge, so frame row 0 lands at
    // the target's bottom.
    transform = zelui::ui::UI_Matrix3{{sx, 0, double(target.left), 0, -sy, double(target.bottom), 0, 0, 1}};
    return true;
}

}  // namespace Dialog
