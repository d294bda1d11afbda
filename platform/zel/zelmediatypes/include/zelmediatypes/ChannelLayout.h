#pragma once

#include <cstdint>
#include <vector>

#include "zelcore/Export.h"

namespace zelmediatypes {

enum class ChannelLabel : std::uint8_t {
    Discrete,
    Mono,
    Left,
    Right,
    Center,
    LFE,
    LeftSurround,
    RightSurround,
};

// An audio channel layout: a channel count with one label per channel.
class ZEL_EXPORT ChannelLayout {
public:
    ChannelLayout();
    explicit ChannelLayout(std::vector<ChannelLabel> labels);

    static ChannelLayout Multichannel(std::uint32_t channels);  // every channel discrete
    static ChannelLayout Mono();
    static ChannelLayout Stereo();                 // L R
    static ChannelLayout FivePointOne();           // L R C LFE Ls Rs
    static ChannelLayout LegacyFivePointOne();     // L R Ls Rs C LFE

    std::uint32_t ChannelCount() const;
    ChannelLabel Label(std::uint32_t channel) const;  // Discrete beyond the last channel
    const std::vector<ChannelLabel>& Labels() const { return mLabels; }

    bool operator==(const ChannelLayout& other) const { return mLabels == other.mLabels; }

private:
    std::vector<ChannelLabel> mLabels;
};

}  // namespace zelmediatypes
