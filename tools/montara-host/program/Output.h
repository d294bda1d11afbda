// Files the program writes: frames as PNG, audio as float WAV.
#pragma once

#include <string>
#include <vector>

#include "hostsim/Host.h"

namespace montara {

// 'bgrx' as 8-bit RGB; 'BGrx' as 16-bit RGB (clamped to [0, 1], x 65535, rounded).
bool WritePng(const std::string& path, const hostsim::HostFrame& frame, std::string* error);

// The 16-bit value of a float channel as WritePng stores it.
uint16_t FloatTo16(float v);

// Channels interleaved: samples[c][i].
bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& samples, int sampleRate,
              std::string* error);

}  // namespace montara
