// Writes one clip and its manifest. Frames are streamed to the file one at a time.
#pragma once

#include <nlohmann/json.hpp>

#include "clipgen/Options.h"

namespace clipgen {

// Writes o.output and returns the manifest (also written to o.ManifestPath()).
// Throws std::runtime_error on invalid options or I/O failure.
nlohmann::json WriteClip(const Options& o);

std::string HexBytes(const uint8_t* p, size_t n);

}  // namespace clipgen
