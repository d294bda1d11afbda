#include <gtest/gtest.h>

#include "zelmediatypes/ChannelLayout.h"

namespace {

using zelmediatypes::ChannelLabel;
using zelmediatypes::ChannelLayout;
using L = ChannelLabel;

TEST(ChannelLayouts, Makers) {
    struct Case {
        const char* why;
        ChannelLayout layout;
        std::vector<ChannelLabel> labels;
    };
    const Case cases[] = {
        {"multichannel 0", ChannelLayout::Multichannel(0), {}},
        {"multichannel 4", ChannelLayout::Multichannel(4), {L::Discrete, L::Discrete, L::Discrete, L::Discrete}},
        {"mono", ChannelLayout::Mono(), {L::Mono}},
        {"stereo", ChannelLayout::Stereo(), {L::Left, L::Right}},
        {"5.1", ChannelLayout::FivePointOne(),
         {L::Left, L::Right, L::Center, L::LFE, L::LeftSurround, L::RightSurround}},
        {"legacy 5.1", ChannelLayout::LegacyFivePointOne(),
         {L::Left, L::Right, L::LeftSurround, L::RightSurround, L::Center, L::LFE}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.layout.ChannelCount(), c.labels.size()) << c.why;
        EXPECT_EQ(c.layout.Labels(), c.labels) << c.why;
        for (std::uint32_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(c.layout.Label(i), c.labels[i]) << c.why;
        EXPECT_EQ(c.layout.Label(static_cast<std::uint32_t>(c.labels.size())), L::Discrete) << c.why;
    }
    EXPECT_EQ(ChannelLayout::Multichannel(32).ChannelCount(), 32u);
    EXPECT_FALSE(ChannelLayout::FivePointOne() == ChannelLayout::LegacyFivePointOne());
    EXPECT_TRUE(ChannelLayout::Multichannel(0) == ChannelLayout());
}

}  // namespace
