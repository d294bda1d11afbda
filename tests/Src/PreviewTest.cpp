// The frame preview view: placement with the frame's aspect kept, and drawing through the
// drawing supplier with the frame's bounds from the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostSuites.h"
#include "SourceSettingsDialogPreview.h"
#include "SuiteCache.h"
#include "hostsim/Host.h"

using namespace hostapi;
using zelui::ui::UI_Matrix3;
using zelui::ui::UI_Rect;

namespace {

// The view and the target are left, top, right, bottom with top below bottom in value, so a
// target's height is bottom minus top.
struct FitCase {
    int32_t width, height;
    UI_Rect view;
    UI_Rect target;
    const char* why;
};

TEST(Preview, FramesFitTheViewWithTheirAspectKept) {
    // The smaller of the two scales wins and the rest is split into bars. For 400x200 in 300x300
    // the scale is 0.75, the height 150 and the top (300 - 150) / 2 = 75. An odd rest puts the
    // smaller bar first: 100x400 becomes 75 wide, 225 is left over, and the left edge is 112, not
    // 112.5.
    const FitCase cases[] = {
        {400, 200, {0, 0, 300, 300}, {0, 75, 300, 225}, "wide: full width, bars above and below"},
        {100, 400, {0, 0, 300, 300}, {112, 0, 187, 300}, "tall: full height, bars left and right"},
        {1920, 1080, {10, 20, 650, 500}, {10, 80, 650, 440}, "16:9 in a 4:3 view that does not start at 0"},
        {4096, 2160, {0, 0, 101, 100}, {0, 23, 101, 76}, "the height rounded: 53.26 to 53"},
        {300, 300, {0, 0, 300, 300}, {0, 0, 300, 300}, "same size"},
    };
    for (const FitCase& c : cases) {
        UI_Rect target;
        UI_Matrix3 m;
        ASSERT_TRUE(Dialog::FitFrame(c.width, c.height, c.view, target, m)) << c.why;
        EXPECT_EQ(target.left, c.target.left) << c.why;
        EXPECT_EQ(target.top, c.target.top) << c.why;
        EXPECT_EQ(target.right, c.target.right) << c.why;
        EXPECT_EQ(target.bottom, c.target.bottom) << c.why;
        // Pixel (0, 0) lands at the target's bottom left, (width, height) at its top right.
        EXPECT_DOUBLE_EQ(m.m[0] * 0 + m.m[2], target.left) << c.why;
        EXPECT_DOUBLE_EQ(m.m[4] * 0 + m.m[5], target.bottom) << c.why;
        EXPECT_DOUBLE_EQ(m.m[0] * c.width + m.m[2], target.right) << c.why;
        EXPECT_DOUBLE_EQ(m.m[4] * c.height + m.m[5], target.top) << c.why;
        // Frame rows count upwards and view rows downwards, so the vertical scale has to be
        // negative.
        EXPECT_LT(m.m[4], 0) << "rows turned upside down";
    }
    UI_Rect target;
    UI_Matrix3 m;
    // A frame without width, or a view whose left equals its right, has no scale and is refused.
    EXPECT_FALSE(Dialog::FitFrame(0, 10, {0, 0, 10, 10}, target, m));
    EXPECT_FALSE(Dialog::FitFrame(10, 10, {5, 5, 5, 10}, target, m));
}

TEST(Preview, DrawsTheHostFrameThroughTheSupplier) {
    hostsim::Host host;
    HostSuites::SetSuitesRecord(host.SuitesRecord());
    FrameHandle frame = 0;
    const HostRect bounds{0, 0, 400, 200};
    ASSERT_EQ(HostSuites::CreateMPix(&frame, 2, kBgrx8, &bounds), 0u);

    zelui::ui::UI_DrawSupplier supplier;
    zelui::ui::UI_NodePtr view(new Dialog::PreviewSubView);
    auto& preview = static_cast<Dialog::PreviewSubView&>(*view);
    preview.SetBounds({0, 0, 300, 300});
    preview.SetFrame(frame, 7);

    // The preview gets its suite through this cache, so it is set up before the first draw.
    SuiteCache::Instance().Initialize(host.RealBasicSuite());
    preview.Draw(&supplier);
    preview.Draw(&supplier);
    const std::vector<std::string> calls = supplier.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The line holds the frame, the second SetFrame value, the target and the nine matrix numbers
    // row by row: 300 / 400 = 0.75 across, -150 / 200 = -0.75 down, starting at the target's
    // bottom, 225.
    EXPECT_EQ(calls[0], "DrawHostFrame " + std::to_string(frame) + " 7 0,75,300,225 0.75 0 0 0 -0.75 225 0 0 1");
    EXPECT_EQ(host.GetCounters().Acquires(kMPixSuite), 1u) << "acquired once";

    preview.SetFrame(0, 7);
    preview.Draw(&supplier);
    // Taking the calls also empties the list, so the two earlier draws cannot show up here.
    EXPECT_TRUE(supplier.TakeCalls().empty()) << "no frame, nothing drawn";

    // The frame is disposed of while the suites record is still set, and the record is reset
    // before the local host goes away.
    SuiteCache::Instance().Shutdown();
    EXPECT_EQ(HostSuites::DisposeMPix(frame), 0u);
    HostSuites::SetSuitesRecord(nullptr);
}

}  // namespace
