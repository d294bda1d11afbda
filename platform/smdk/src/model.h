#pragma once
// Decoded set behind every header-metadata object.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "smdk/metadata.h"

namespace smdk::detail {

using Value = std::variant<std::monostate, uint64_t, int64_t, Rational, Timestamp, UL, UMID,
                           std::u16string, std::vector<UL>, std::vector<int32_t>>;

struct SetData {
  UL key{};
  bool hasInstanceUID = false;
  UL instanceUID{};
  std::map<uint16_t, Value> values;                 // by static local tag
  std::map<uint16_t, std::vector<UL>> refUIDs;      // strong references as read
  std::map<uint16_t, std::vector<std::shared_ptr<MetadataRoot>>> refs;  // resolved
  std::vector<std::pair<UL, Bytes>> dark;           // by primer UL
};

}  // namespace smdk::detail
