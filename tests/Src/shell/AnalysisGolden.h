// The analysis text a clip must give, derived from the clip writer's manifest: one entry
// per line kind, in order (the camera-attributes line only when the clip carries them).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace analysis_test {

inline std::vector<std::string> GoldenLines(const nlohmann::json& m, const std::string& clientVersion) {
    // "YYYY-MM-DD HH:MM:SS" -> year without leading zeros, "/MM/DD, HH:MM:SS"
    const std::string when = m["creation_time"].get<std::string>();
    const std::string date = std::to_string(std::stoi(when.substr(0, 4))) + "/" + when.substr(5, 2) + "/" +
                             when.substr(8, 2) + ", " + when.substr(11, 8);
    const nlohmann::json& a = m["acquisition"];
    const bool present = a["present"].get<bool>();
    const std::string using_ = present ? "" : "Not found in file. Using: ";
    auto value = [&](const char* key, int fallback) {
        return using_ + std::to_string(present ? a[key].get<int>() : fallback);
    };
    static const char* const kModels[] = {"", "F65", "F55", "F5", "FS700"};
    static const char* const kModes[] = {"", "HQ", "SQ", "Lite", "NC"};
    static const char* const kAwb[] = {"Preset", "Auto", "Hold", "One Push"};
    const int model = m["camera_model"].get<int>();
    const int recording = m["recording_mode"].get<int>() & 0xFF;
    const int awb = present ? a["auto_white_balance_mode"].get<int>() : 255;

    std::vector<std::string> lines = {
        "Creation Date: " + date + " UTC\n\nLarkspan plug-in version: " + clientVersion + "\n",
        "Decoder mode: CPU (Using: Internal SonyRaw device)\n",
        std::string("\nSource Video Format: ") + (model >= 1 && model <= 4 ? kModels[model] : "") + " " +
            ((recording >> 4) <= 4 ? kModes[recording >> 4] : "") + ((recording & 0x0F) == 2 ? " HFR" : "") + "\n",
        "\nAcquisition Metadata:\nWhite Balance: " + value("white_balance", 3200) + "\n",
        "Auto White Balance Mode: " + using_ + (awb >= 0 && awb <= 3 ? kAwb[awb] : "Undefined") + "\n",
        "Exposure Index: " + value("exposure_index", 800) + "\n",
        "ISO Sensitivity: " + value("iso", 800) + "\n",
        "Raw Black Code Value: " + value("raw_black", 512) + "\n",
        "Raw White Code Value: " + value("raw_white", 5472) + "\n",
    };
    if (present) lines.push_back("Camera Attributes: \"" + a["camera_attributes"].get<std::string>() + "\"\n");
    return lines;
}

inline std::string Joined(const std::vector<std::string>& lines, size_t count = size_t(-1)) {
    std::string text;
    for (size_t i = 0; i < lines.size() && i < count; ++i) text += lines[i];
    return text;
}

// What a buffer of size bytes holds: the whole lines that fit with the terminator.
inline std::string FittingPrefix(const std::vector<std::string>& lines, size_t size) {
    std::string text;
    for (const std::string& line : lines) {
        if (text.size() + line.size() + 1 > size) break;
        text += line;
    }
    return text;
}

}  // namespace analysis_test
