/*
 * Turns the bytes of acquisition entries into typed metadata objects. Parser walks an entry as a
 * run of KLV triplets, chooses a decoder by the set key and appends the result, so objects come
 * out in stream order. The decoder then walks the set's items, each a 2-byte tag, a 2-byte length
 * and a value. Unknown sets and items are stepped over by their length, while a wrong length on a
 * known fixed-size item raises an error.
 */
#include "smdk/acquisition.h"

#include <cstring>

#include "klv.h"

namespace smdk {

using detail::Fail;
using detail::Klv;
using detail::ParseKlv;
using detail::Span;

namespace {

constexpr uint32_t kAcquisitionTag = 136;
// The two set keys differ in byte 13, counted from 0; UlEqual ignores byte 7, so another version
// still matches.
constexpr UL kCameraUnitSet = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                               0x0F, 0x42, 0x52, 0x44, 0x02, 0x01, 0x00, 0x00};
constexpr UL kUserDefinedSet = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                                0x0F, 0x42, 0x52, 0x44, 0x02, 0x02, 0x00, 0x00};

// The offset is that of the item's tag, not its value. Item 1 with length 3 is reported as having
// length 3, expected 2.
void NeedLength(uint16_t t, uint16_t len, uint16_t want, uint64_t offset) {
  if (len != want)
    Fail(offset, "acquisition item " + std::to_string(t) + " has length " + std::to_string(len) +
                     ", expected " + std::to_string(want));
}

}  // namespace

bool UserDefinedAcquisitionMetadata::HasDarkProperty(const UL& key) const {
  for (const auto& [k, v] : dark_)
    if (k == key) return true;
  return false;
}

// Searches backwards so the last of several equal keys wins. When nothing matches, value is left
// as it was.
bool UserDefinedAcquisitionMetadata::GetDarkProperty(const UL& key, Bytes& value) const {
  for (auto it = dark_.rbegin(); it != dark_.rend(); ++it)
    if (it->first == key) {
      value = it->second;
      return true;
    }
  return false;
}

// An empty result can also mean a key stored with an empty value; the bool overload tells the two
// apart.
Bytes UserDefinedAcquisitionMetadata::GetDarkProperty(const UL& key) const {
  Bytes b;
  GetDarkProperty(key, b);
  return b;
}

// Stays outside the unnamed namespace because the header befriends this exact name to let it fill
// private fields.
struct AcquisitionDecoder {
  static std::shared_ptr<CameraUnitMetadata> Camera(Span s) {
    auto m = std::make_shared<CameraUnitMetadata>();
    while (s.Left() > 0) {
      const uint64_t at = s.Offset();
      const uint16_t t = s.U16("acquisition item");
      const uint16_t len = s.U16("acquisition item");
      s.Need(len, "acquisition item value");
      // The value gets its own span and s moves past it at once, so the next item is found
      // whatever the case below reads.
      Span v(s.Here(), len, s.Offset());
      s.Skip(len);
      switch (t) {
        case 1: NeedLength(t, len, 2, at); m->iso_ = v.U16(); m->hasIso_ = true; break;
        case 2: NeedLength(t, len, 2, at); m->ei_ = v.U16(); m->hasEi_ = true; break;
        case 3: NeedLength(t, len, 2, at); m->wb_ = v.U16(); m->hasWb_ = true; break;
        case 4: NeedLength(t, len, 1, at); m->gamma_ = v.U8(); m->hasGamma_ = true; break;
        case 5: {
          NeedLength(t, len, 20, at);
          m->cdl_.clear();
          for (int i = 0; i < 10; ++i) {
            const uint16_t p = v.U16();
            Binary16 b;
            // Splits a half float into 1 sign, 5 exponent and 10 fraction bits, keeping the
            // exponent biased: 0x3C00 gives sign 0, exponent 15, fraction 0, which is 1.0.
            b.sign = static_cast<uint8_t>(p >> 15);
            b.exponent = static_cast<uint8_t>((p >> 10) & 31);
            b.fraction = static_cast<uint16_t>(p & 1023);
            m->cdl_.push_back(b);
          }
          m->hasCdl_ = true;
          break;
        }
        case 6:
          m->attributes_.assign(reinterpret_cast<const char*>(v.Here()), len);
          m->hasAttributes_ = true;
          break;
        case 7: NeedLength(t, len, 1, at); m->awb_ = v.U8(); m->hasAwb_ = true; break;
        default: break;
      }
    }
    return m;
  }

  static std::shared_ptr<UserDefinedAcquisitionMetadata> UserDefined(Span s) {
    auto m = std::make_shared<UserDefinedAcquisitionMetadata>();
    while (s.Left() > 0) {
      const uint64_t at = s.Offset();
      const uint16_t t = s.U16("acquisition item");
      const uint16_t len = s.U16("acquisition item");
      s.Need(len, "acquisition item value");
      const uint8_t* v = s.Here();
      const uint64_t vOffset = s.Offset();
      s.Skip(len);
      if (t == 1) {
        NeedLength(t, len, 16, at);
        std::memcpy(m->setIdentifier_.data(), v, 16);
      } else if (t == 2) {
        // A second list replaces the first; equal keys within one list are all kept.
        m->dark_.clear();
        uint64_t pos = 0;
        while (pos < len) {
          const Klv k = ParseKlv(v, len, pos, vOffset, true);
          m->dark_.emplace_back(k.key, Bytes(v + k.valueOffset, v + k.End()));
          pos = k.End();
        }
      }
    }
    return m;
  }
};

namespace {

class Parser final : public MXFAcquisitionMetadataModelParser {
 public:
  std::vector<std::shared_ptr<AcquisitionMetadataObject>> Parse(
      const std::vector<AcquisitionMetadataEntry>& entries) override {
    std::vector<std::shared_ptr<AcquisitionMetadataObject>> out;
    for (const AcquisitionMetadataEntry& e : entries) {
      // Entries with other tags are skipped before parsing, so bad bytes in them raise nothing.
      if (e.tag != kAcquisitionTag) continue;
      const uint8_t* p = e.bytes.data();
      const uint64_t n = e.bytes.size();
      uint64_t pos = 0;
      while (pos < n) {
        const Klv k = ParseKlv(p, n, pos, 0);
        Span value(p + k.valueOffset, k.length, k.valueOffset);
        if (UlEqual(k.key, kCameraUnitSet))
          out.push_back(AcquisitionDecoder::Camera(value));
        else if (UlEqual(k.key, kUserDefinedSet))
          out.push_back(AcquisitionDecoder::UserDefined(value));
        pos = k.End();
      }
    }
    return out;
  }
};

}  // namespace

std::shared_ptr<MXFAcquisitionMetadataModelParser> createMXFAcquisitionMetadataModelParser() {
  return std::make_shared<Parser>();
}

}  // namespace smdk
