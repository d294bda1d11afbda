/*
 * Builds channel layouts as label lists in which the position is the channel index. The channel
 * count is the list's length, so the two cannot disagree.
 */
#include "zelmediatypes/ChannelLayout.h"

namespace zelmediatypes {

using L = ChannelLabel;

ChannelLayout::ChannelLayout() = default;
ChannelLayout::ChannelLayout(std::vector<ChannelLabel> labels) : mLabels(std::move(labels)) {}

ChannelLayout ChannelLayout::Multichannel(std::uint32_t channels) {
    return ChannelLayout(std::vector<ChannelLabel>(channels, L::Discrete));
}
ChannelLayout ChannelLayout::Mono() { return ChannelLayout({L::Mono}); }
ChannelLayout ChannelLayout::Stereo() { return ChannelLayout({L::Left, L::Right}); }
ChannelLayout ChannelLayout::FivePointOne() {
    return ChannelLayout({L::Left, L::Right, L::Center, L::LFE, L::LeftSurround, L::RightSurround});
}
// Holds the same six labels as FivePointOne in another order, so the two compare unequal; channel
// 2 is LeftSurround here and Center there.
ChannelLayout ChannelLayout::LegacyFivePointOne() {
    return ChannelLayout({L::Left, L::Right, L::LeftSurround, L::RightSurround, L::Center, L::LFE});
}

std::uint32_t ChannelLayout::ChannelCount() const { return static_cast<std::uint32_t>(mLabels.size()); }

ChannelLabel ChannelLayout::Label(std::uint32_t channel) const {
    // An index past the end gives Discrete, so an empty layout answers Discrete for every channel.
    return channel < mLabels.size() ? mLabels[channel] : L::Discrete;
}

}  // namespace zelmediatypes
