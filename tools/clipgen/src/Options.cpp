/*
 * Turns the command line into a checked Options value and supplies the names and help text that go
 * with it. ParseOptions fills a local Options, testing single values as it meets them and
 * combinations only after the last argument, so the order of options does not affect those checks.
 * BrokenVariants is the one table behind the --broken parser, the variant names and the help list,
 * so an entry added there reaches all three.
 */
#include "clipgen/Options.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace clipgen {

// Built on the first call and kept for the whole run, so references to its entries stay valid. The
// help text lists variants in this order.
const std::vector<BrokenInfo>& BrokenVariants() {
  static const std::vector<BrokenInfo> kList = {
      {Broken::NonRaw, "non-raw", "picture essence coding is a plain uncompressed label, not Sony RAW"},
      {Broken::TwoIndex, "two-index", "the index table segment is repeated in the header partition"},
      {Broken::VbrIndex, "vbr-index", "EditUnitByteCount 0 with one index entry per frame"},
      {Broken::AncSeq, "anc-seq", "ANC packet sequence numbers 1 then 3"},
      {Broken::AncDc, "anc-dc", "first ANC packet has data count 10 but only 12 payload bytes"},
      {Broken::AncCoding, "anc-coding", "first ANC packet has payload sample coding 1"},
      {Broken::AncExtra, "anc-extra", "ANC element says 0 packets and still holds bytes"},
      {Broken::AncElemSize0, "anc-elemsize0", "first ANC packet's payload array has element size 0"},
      {Broken::AncShort, "anc-short", "ANC element value ends inside its last packet"},
      {Broken::DarkBlack3, "dark-black-3", "raw black dark property of 3 bytes"},
      {Broken::DarkBlack1, "dark-black-1", "raw black dark property of 1 byte"},
      {Broken::Anc10Bit, "anc-10bit", "an extra 10-bit ANC packet (coding 7) first; readers ignore it"},
      {Broken::AncDid, "anc-did", "an extra ANC packet with DID 0x45 first; readers ignore it"},
      {Broken::StreamGarbage, "stream-garbage", "a truncated set at the end of the acquisition-metadata stream"},
      {Broken::Truncated, "truncated", "file cut inside the last picture element (no footer, index, RIP)"},
      {Broken::Bits20, "bits20", "sound QuantizationBits 20 with 3-byte samples"},
      {Broken::Bits4, "bits4", "sound QuantizationBits 4 with 1-byte samples"},
      {Broken::ZeroEditRate, "zero-edit-rate", "picture descriptor SampleRate 0/1"},
      {Broken::ZeroAudioRate, "zero-audio-rate", "AudioSamplingRate 48000/0"},
      {Broken::HugeElement, "huge-element", "index EditUnitByteCount 0xFFFFFF00 (use with --frames 1 --channels 0)"},
  };
  return kList;
}

// None is not in the table and gives an empty string, as does a value without an entry.
const char* BrokenName(Broken b) {
  if (b == Broken::None) return "";
  for (const auto& v : BrokenVariants())
    if (v.id == b) return v.name;
  return "";
}

// The spellings are those that --camera accepts, so a change here needs the same change in
// ParseOptions.
const char* CameraName(Camera c) {
  switch (c) {
    case Camera::F65: return "f65";
    case Camera::F55: return "f55";
    case Camera::F5: return "f5";
    case Camera::FS700: return "fs700";
  }
  return "";
}

// The index follows the order of kNames in ParseOptions and of the pattern rows in CfaChannel; all
// three must agree. Other values give an empty string.
const char* CfaName(uint8_t cfa) {
  static const char* kNames[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
  return cfa < 4 ? kNames[cfa] : "";
}

// -2 stands for the camera's own default. Any other value is returned as it is, including the -1
// that --udam none stores for no set.
int Options::EffectiveUdam() const {
  if (udam != -2) return udam;
  switch (camera) {
    case Camera::F65: return 0;
    case Camera::F55: return 2;
    case Camera::F5: return 1;
    case Camera::FS700: return 3;
  }
  return -1;
}

namespace {

// Accepts a number only if it uses up the whole string and does not exceed max; on failure out
// keeps its value. With base 0 the prefix decides, so 0x10 is 16 and 010 is 8.
bool ParseUnsigned(const std::string& s, uint64_t max, uint64_t& out, int base = 10) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoull reports overflow through errno but does not clear it on success, so an old value
  // would look like a failure.
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, base);
  // The minus sign needs its own test because strtoull accepts it and wraps: -1 would become the
  // largest value.
  if (errno || *end || v > max || s[0] == '-') return false;
  out = v;
  return true;
}

bool ParsePair(const std::string& s, char sep, uint64_t& a, uint64_t& b) {
  auto p = s.find(sep);
  if (p == std::string::npos) return false;
  // The limit keeps both halves within int32_t, as --aspect needs. If only the second half is bad,
  // a has already been set.
  return ParseUnsigned(s.substr(0, p), 0x7FFFFFFF, a) && ParseUnsigned(s.substr(p + 1), 0x7FFFFFFF, b);
}

}  // namespace

std::string HelpText() {
  std::ostringstream o;
  o << "usage: clipgen -o OUT.mxf [options]\n"
       "Writes a synthetic OP1a frame-wrapped camera-RAW MXF clip and a JSON manifest beside it.\n"
       "Output is byte-for-byte deterministic for given options.\n\n"
       "  -o OUT.mxf                 output clip (required)\n"
       "  --manifest PATH            manifest path (default OUT.mxf.json)\n"
       "  --camera f65|f55|f5|fs700  camera model (f65); f65 writes the F65 RAW coding label,\n"
       "                             the others the F55 label\n"
       "  --size 4096x2160|2048x1080 frame size (4096x2160; f65 allows only 4096x2160)\n"
       "  --aspect N/D               display aspect ratio (256/135)\n"
       "  --rate R                   edit rate: 24000/1001, 24, 25, 30000/1001, 50, 60000/1001 (24000/1001)\n"
       "  --frames N                 number of frames (12)\n"
       "  --channels 0..8            mono sound channels (4)\n"
       "  --bits 16|24               sound quantization bits (24)\n"
       "  --sound-container aes3|bwf sound mapping (aes3)\n"
       "  --timecode HH:MM:SS:FF     start timecode (01:00:00:00); HH:MM:SS;FF for drop-frame,\n"
       "                             allowed at 30000/1001 and 60000/1001 only\n"
       "  --creation \"YYYY-MM-DD HH:MM:SS\"  creation time (2026-01-02 03:04:05)\n"
       "  --recording-mode 0xNN      recording mode on the picture descriptor (0x10)\n"
       "  --metadata on|off          acquisition metadata in the ANC element (on)\n"
       "  --iso N (1600)  --ei N (800)  --wb KELVIN (5600)  --awb N (0)  --gamma N (3)\n"
       "  --cdl s,s,s,o,o,o,p,p,p,sat  ASC CDL (1.125,1,0.875,0.0625,0,-0.0625,1,1,1,1)\n"
       "  --attributes TEXT          camera attributes (\"clipgen synthetic scene\")\n"
       "  --black N (512)  --white N (5472)  raw black and white code values\n"
       "  --udam none|0|1|2|3        user-defined metadata set (0 for f65, 2 f55, 1 f5, 3 fs700)\n"
       "  --sample-bits 16|12        RAW sample bits (16)\n"
       "  --packing 16|12p           one u16 per sample, or two 12-bit samples in 3 bytes (16)\n"
       "  --cfa RGGB|GRBG|GBRG|BGGR  colour-filter pattern (RGGB)\n"
       "  --payload-size WxH         RAW payload of another size than the frame (reader-only clips)\n"
       "  --body-partitions 1|2      body partitions (1)\n"
       "  --seed N                   seed of the UID generator (1)\n"
       "  --broken NAME              write a deliberately broken variant:\n";
  for (const auto& v : BrokenVariants()) {
    std::string n = v.name;
    // Pads names to 16 columns, so vbr-index gets 7 blanks. The size test keeps the unsigned
    // subtraction from wrapping; a longer name gets one blank.
    o << "      " << n << std::string(n.size() < 16 ? 16 - n.size() : 1, ' ') << v.description << "\n";
  }
  o << "  --help                     this text\n";
  return o.str();
}

// Has three outcomes: false with error set, true with help set and out untouched, or true with out
// filled.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error, bool& help) {
  help = false;
  Options o;
  o.arguments = args;
  // Held as text until the loop ends, because its check depends on --sample-bits, which may come
  // later.
  std::string packing = "16";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Stops at once, leaving later arguments unchecked. It counts only where an option is
    // expected: after -o it would be taken as the file name.
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    // Every option past this point takes exactly one value, so the check can be made once for all
    // of them.
    if (i + 1 >= args.size()) {
      error = "missing value after " + a;
      return false;
    }
    const std::string v = args[++i];
    uint64_t n = 0, m = 0;
    // Sets the message and returns false, so a branch can reject its value with return bad().
    auto bad = [&]() {
      error = "bad value '" + v + "' for " + a;
      return false;
    };
    if (a == "-o") {
      o.output = v;
    } else if (a == "--manifest") {
      o.manifest = v;
    } else if (a == "--camera") {
      if (v == "f65") o.camera = Camera::F65;
      else if (v == "f55") o.camera = Camera::F55;
      else if (v == "f5") o.camera = Camera::F5;
      else if (v == "fs700") o.camera = Camera::FS700;
      else return bad();
    } else if (a == "--size") {
      if (v == "4096x2160") { o.width = 4096; o.height = 2160; }
      else if (v == "2048x1080") { o.width = 2048; o.height = 1080; }
      else return bad();
    } else if (a == "--aspect") {
      // Zero is refused in either half, so the ratio is defined both ways up.
      if (!ParsePair(v, '/', n, m) || n == 0 || m == 0) return bad();
      o.aspect = {int32_t(n), int32_t(m)};
    } else if (a == "--rate") {
      // Only these spellings match: 24/1 is refused although it equals 24.
      static const std::pair<const char*, Rate> kRates[] = {
          {"24000/1001", {24000, 1001}}, {"24", {24, 1}}, {"25", {25, 1}},
          {"30000/1001", {30000, 1001}}, {"50", {50, 1}}, {"60000/1001", {60000, 1001}}};
      bool found = false;
      for (const auto& r : kRates)
        if (v == r.first) { o.rate = r.second; found = true; }
      if (!found) return bad();
    } else if (a == "--frames") {
      if (!ParseUnsigned(v, 1000000, n) || n == 0) return bad();
      o.frames = uint32_t(n);
    } else if (a == "--channels") {
      if (!ParseUnsigned(v, 8, n)) return bad();
      o.channels = uint32_t(n);
    } else if (a == "--bits") {
      if (v != "16" && v != "24") return bad();
      // v is known to be 16 or 24 here, so stoul cannot throw.
      o.bits = uint32_t(std::stoul(v));
    } else if (a == "--sound-container") {
      if (v == "aes3") o.soundContainer = SoundContainer::Aes3;
      else if (v == "bwf") o.soundContainer = SoundContainer::Bwf;
      else return bad();
    } else if (a == "--timecode") {
      // Stored as text without a check. ParseTimecode also needs the rate, which a later option
      // can still change.
      o.timecode = v;
    } else if (a == "--creation") {
      o.creation = v;
    } else if (a == "--recording-mode") {
      // Base 0 admits both 0x10 and 16.
      if (!ParseUnsigned(v, 0xFFFF, n, 0)) return bad();
      o.recordingMode = uint16_t(n);
    } else if (a == "--metadata") {
      if (v == "on") o.metadata = true;
      else if (v == "off") o.metadata = false;
      else return bad();
    } else if (a == "--iso" || a == "--ei" || a == "--wb" || a == "--black" || a == "--white") {
      // These five share one 16-bit range; the conditional below selects the field that receives
      // the number.
      if (!ParseUnsigned(v, 0xFFFF, n)) return bad();
      (a == "--iso" ? o.iso : a == "--ei" ? o.ei : a == "--wb" ? o.wb : a == "--black" ? o.black : o.white) =
          uint16_t(n);
    } else if (a == "--awb" || a == "--gamma") {
      if (!ParseUnsigned(v, 0xFF, n)) return bad();
      (a == "--awb" ? o.awb : o.gamma) = uint8_t(n);
    } else if (a == "--cdl") {
      std::istringstream in(v);
      std::string part;
      size_t k = 0;
      while (std::getline(in, part, ',')) {
        // Tested before the store, so an eleventh number cannot be written past the tenth.
        if (k >= 10) return bad();
        char* end = nullptr;
        o.cdl[k++] = std::strtod(part.c_str(), &end);
        // An empty part needs its own test: strtod leaves end on the terminator, so *end alone
        // would pass it as 0.
        if (part.empty() || *end) return bad();
      }
      // Fewer than ten numbers are refused too, so a partial list does not mix with the defaults.
      if (k != 10) return bad();
    } else if (a == "--attributes") {
      o.attributes = v;
    } else if (a == "--udam") {
      if (v == "none") o.udam = -1;
      else if (ParseUnsigned(v, 3, n)) o.udam = int(n);
      else return bad();
    } else if (a == "--sample-bits") {
      if (v != "16" && v != "12") return bad();
      o.sampleBits = uint32_t(std::stoul(v));
    } else if (a == "--packing") {
      if (v != "16" && v != "12p") return bad();
      packing = v;
    } else if (a == "--cfa") {
      static const char* kNames[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
      bool found = false;
      for (uint8_t k = 0; k < 4; ++k)
        if (v == kNames[k]) { o.cfa = k; found = true; }
      if (!found) return bad();
    } else if (a == "--payload-size") {
      // Independent of --size. Each side must be from 1 to 16384.
      if (!ParsePair(v, 'x', n, m) || n == 0 || m == 0 || n > 16384 || m > 16384) return bad();
      o.payloadWidth = uint32_t(n);
      o.payloadHeight = uint32_t(m);
    } else if (a == "--body-partitions") {
      if (v != "1" && v != "2") return bad();
      o.bodyPartitions = uint32_t(std::stoul(v));
    } else if (a == "--seed") {
      // Takes the full 64-bit range, in decimal or with a 0x prefix.
      if (!ParseUnsigned(v, UINT64_MAX, n, 0)) return bad();
      o.seed = n;
    } else if (a == "--broken") {
      bool found = false;
      for (const auto& b : BrokenVariants())
        if (v == b.name) { o.broken = b.id; found = true; }
      if (!found) return bad();
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // From here on the checks concern combinations, so they must wait until every argument has been
  // read.
  if (o.output.empty()) {
    error = "no output file (-o OUT.mxf)";
    return false;
  }
  // Testing the width is enough, since --size sets width and height together.
  if (o.camera == Camera::F65 && o.width == 2048) {
    error = "f65 clips are 4096x2160 only";
    return false;
  }
  o.packed12 = packing == "12p";
  // Packed storage has room for 12 bits per sample, so 16-bit codes would lose their top bits.
  if (o.packed12 && o.sampleBits != 12) {
    error = "--packing 12p needs --sample-bits 12";
    return false;
  }
  // Pack12 works on pairs and would leave out the last sample of an odd row.
  if (o.packed12 && o.PayloadWidth() % 2) {
    error = "--packing 12p needs an even payload width";
    return false;
  }
  // Variants that alter something the clip must then carry.
  const Broken b = o.broken;
  const bool needsMetadata = b == Broken::AncSeq || b == Broken::AncDc || b == Broken::AncCoding ||
                             b == Broken::AncExtra || b == Broken::AncElemSize0 || b == Broken::AncShort ||
                             b == Broken::DarkBlack3 || b == Broken::DarkBlack1 || b == Broken::Anc10Bit ||
                             b == Broken::AncDid || b == Broken::StreamGarbage;
  // These faults sit in the acquisition stream or its packets. With metadata off BuildAncElement
  // returns before using either, so the fault would silently vanish.
  if (needsMetadata && !o.metadata) {
    error = std::string("--broken ") + BrokenName(b) + " needs --metadata on";
    return false;
  }
  // Raw black is written only inside the user-defined set, which BuildAcquisitionStream leaves out
  // for a negative number.
  if ((b == Broken::DarkBlack3 || b == Broken::DarkBlack1) && o.EffectiveUdam() < 0) {
    error = std::string("--broken ") + BrokenName(b) + " needs a user-defined set (--udam 0..3)";
    return false;
  }
  if ((b == Broken::Bits20 || b == Broken::Bits4 || b == Broken::ZeroAudioRate) && o.channels == 0) {
    error = std::string("--broken ") + BrokenName(b) + " needs at least one sound channel";
    return false;
  }
  // Eight header bytes plus 11 per entry must fit a 16-bit length. 5957 frames give exactly 65535
  // and 5958 give 65546. The ull suffix keeps the product in 64 bits.
  if (b == Broken::VbrIndex && 8 + 11ull * o.frames > 0xFFFF) {
    error = "--broken vbr-index holds at most 5957 index entries (frames)";
    return false;
  }
  // SceneCode subtracts black from white in unsigned arithmetic, so a reversed pair would wrap to
  // a huge range.
  if (o.white <= o.black) {
    error = "--white must exceed --black";
    return false;
  }
  // The only write to out, so after an error the caller's options are as they were.
  out = std::move(o);
  return true;
}

}  // namespace clipgen
