/*
 * Checks two value types: channel layouts, whose makers must give the right labels in the right
 * order, and pixel format codes, which must decode to known fields and encode back to the same
 * number. Both tests are tables walked by a loop, and neither shares state with the other.
 */
#include <gtest/gtest.h>

#include "zelmediatypes/ChannelLayout.h"
#include "zelmediatypes/PixelFormat.h"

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
        // The index one past the end is a legal question and answers Discrete, also for the layout
        // with no channels.
        EXPECT_EQ(c.layout.Label(static_cast<std::uint32_t>(c.labels.size())), L::Discrete) << c.why;
    }
    EXPECT_EQ(ChannelLayout::Multichannel(32).ChannelCount(), 32u);
    // Both hold the same six labels, so equality has to depend on their order: centre and LFE come
    // third and fourth in one, last in the other.
    EXPECT_FALSE(ChannelLayout::FivePointOne() == ChannelLayout::LegacyFivePointOne());
    EXPECT_TRUE(ChannelLayout::Multichannel(0) == ChannelLayout());
}

// Fields sit in the high word: bit k of it is bit 32 + k of the code.
TEST(PixelFormats, FieldsOfTheHighWord) {
    using namespace zelmediatypes;
    struct Case {
        std::uint64_t code;
        PixelFormatFields f;
    };
    // Each row sets a single field so that a wrong shift shows up in a neighbour. For example 5 <<
    // 33 sets bits 33 and 35, and must read as depthCode 5 with flagA (bit 32) and isFloat (bit
    // 36) clear.
    const Case cases[] = {
        {std::uint64_t(1) << 32, {true, 0, false, 0, 0, 0, 0}},
        {std::uint64_t(5) << 33, {false, 5, false, 0, 0, 0, 0}},
        {std::uint64_t(1) << 36, {false, 0, true, 0, 0, 0, 0}},
        {std::uint64_t(7) << 39, {false, 0, false, 7, 0, 0, 0}},
        {std::uint64_t(3) << 42, {false, 0, false, 0, 3, 0, 0}},
        {std::uint64_t(12) << 46, {false, 0, false, 0, 0, 12, 0}},
        {(std::uint64_t(1) << 50) | 0xffffffffu, {false, 0, false, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const PixelFormatFields d = Decode(PixelFormat(c.code));
        EXPECT_EQ(d.flagA, c.f.flagA) << std::hex << c.code;
        EXPECT_EQ(d.depthCode, c.f.depthCode) << std::hex << c.code;
        EXPECT_EQ(d.isFloat, c.f.isFloat) << std::hex << c.code;
        EXPECT_EQ(d.subCode, c.f.subCode) << std::hex << c.code;
        EXPECT_EQ(d.layout, c.f.layout) << std::hex << c.code;
        EXPECT_EQ(d.codeB, c.f.codeB) << std::hex << c.code;
        EXPECT_EQ(d.family, c.f.family) << std::hex << c.code;
        // The low word is no part of the fields and is passed to Encode separately. The last row
        // fills it with ones to show that it neither leaks into the fields nor gets lost.
        EXPECT_EQ(std::uint64_t(Encode(c.f, std::uint32_t(c.code))), c.code);
    }
}

}  // namespace
