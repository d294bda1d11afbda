// The clip fixtures every test folder can use: name, clipgen options, and whether a reader must
// accept the clip.
#pragma once

#include <string>
#include <vector>

namespace clipgen_fixtures {

struct Fixture {
  std::string name;
  std::string options;  // clipgen arguments, blank-separated; ';' in a timecode is literal
  bool good;
};

// Small by default: 6 frames, 12-bit packed samples, 2048x1080 where the camera allows it, a
// 64x32 payload where only the reader looks at the clip.
inline const std::vector<Fixture>& Fixtures() {
  static const std::string kSmall = "--frames 6 --sample-bits 12 --packing 12p";
  static const std::string kReader = kSmall + " --payload-size 64x32";
  static const std::vector<Fixture> kList = {
      {"f65-2398", "--camera f65 --rate 24000/1001 --channels 4 --bits 24 " + kSmall, true},
      {"f55-2997df",
       "--camera f55 --size 2048x1080 --rate 30000/1001 --timecode 01:00:00;00 --channels 2 --bits 16 " + kSmall,
       true},
      {"f5", "--camera f5 --size 2048x1080 " + kSmall, true},
      {"f65-udam1", "--camera f65 --udam 1 " + kReader, true},
      {"fs700-2k", "--camera fs700 --size 2048x1080 " + kSmall, true},
      {"f65-hfr", "--camera f65 --rate 60000/1001 --recording-mode 0x12 " + kSmall, true},
      {"silent", "--channels 0 " + kReader, true},
      {"no-metadata", "--metadata off " + kReader, true},
      {"two-bodies", "--body-partitions 2 " + kReader, true},
      {"non-raw", "--broken non-raw " + kReader, false},
      {"two-index", "--broken two-index " + kReader, false},
      {"vbr-index", "--broken vbr-index " + kReader, false},
      {"anc-seq", "--broken anc-seq " + kReader, false},
      {"anc-dc", "--broken anc-dc " + kReader, false},
      {"anc-coding", "--broken anc-coding " + kReader, false},
      {"anc-extra", "--broken anc-extra " + kReader, false},
      {"anc-elemsize0", "--broken anc-elemsize0 " + kReader, false},
      {"anc-short", "--broken anc-short " + kReader, false},
      {"dark-black-3", "--broken dark-black-3 " + kReader, false},
      {"dark-black-1", "--broken dark-black-1 " + kReader, false},
      // These two open: the extra packet is ignored.
      {"anc-10bit", "--broken anc-10bit " + kReader, false},
      {"anc-did", "--broken anc-did " + kReader, false},
      {"stream-garbage", "--broken stream-garbage " + kReader, false},
      {"truncated", "--broken truncated " + kReader, false},
      {"bits20", "--broken bits20 " + kReader, false},
      {"bits4", "--broken bits4 " + kReader, false},
      {"zero-edit-rate", "--broken zero-edit-rate " + kReader, false},
      {"zero-audio-rate", "--broken zero-audio-rate " + kReader, false},
      {"huge-element", "--broken huge-element --sample-bits 12 --packing 12p --payload-size 64x32 --frames 1 --channels 0",
       false},
  };
  return kList;
}

inline std::vector<std::string> SplitOptions(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace clipgen_fixtures
