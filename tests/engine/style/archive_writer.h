// Builds "MVRF" archives for the tests, entries in directory order.
#pragma once

#include <cstring>
#include <string>
#include <vector>

// BuildArchive copies exactly four bytes of the tag, so a tag needs four characters. A name is cut
// at 32 bytes, and a shorter one is padded with zeros.
struct ArchiveEntry {
  std::string tag;
  std::string name;
  std::vector<unsigned char> content;
  long long offsetOverride = -1;  // a hostile directory's own offset
};

// Low byte first, over bytes that must already exist: 100 becomes 100, 0, 0, 0.
inline void PutU32(std::vector<unsigned char>& out, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 12-byte header, then 40-byte records with the tag at 0, the name at 4 and the offset at 36.
// With two entries the first content starts at 92.
inline std::vector<unsigned char> BuildArchive(const std::vector<ArchiveEntry>& entries, unsigned version = 100,
                                               long long countOverride = -1) {
  const size_t directory = 12 + 40 * entries.size();
  std::vector<unsigned char> out(directory, 0);
  std::memcpy(out.data(), "MVRF", 4);
  PutU32(out, 4, version);
  PutU32(out, 8, countOverride >= 0 ? unsigned(countOverride) : unsigned(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = 12 + 40 * i;
    std::memcpy(out.data() + at, entries[i].tag.data(), 4);
    std::memcpy(out.data() + at + 4, entries[i].name.data(), std::min<size_t>(32, entries[i].name.size()));
    const size_t offset = out.size();
    // An override changes the recorded offset only; the content is still appended in its usual
    // place.
    PutU32(out, at + 36, entries[i].offsetOverride >= 0 ? unsigned(entries[i].offsetOverride) : unsigned(offset));
    out.insert(out.end(), entries[i].content.begin(), entries[i].content.end());
  }
  return out;
}

// An image entry's content: width, height, bytes per pixel, rows bottom first.
inline std::vector<unsigned char> ImageContent(unsigned w, unsigned h, unsigned bpp,
                                               const std::vector<unsigned char>& rows) {
  // The sizes are not compared with the rows, so a header may claim far more pixels than follow.
  std::vector<unsigned char> c(12, 0);
  PutU32(c, 0, w);
  PutU32(c, 4, h);
  PutU32(c, 8, bpp);
  c.insert(c.end(), rows.begin(), rows.end());
  return c;
}
