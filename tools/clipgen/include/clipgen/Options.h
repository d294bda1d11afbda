// Command line of clipgen: every clip property and every deliberately broken variant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace clipgen {

struct Rate {
  int32_t numerator = 24000;
  int32_t denominator = 1001;
};

enum class Camera { F65, F55, F5, FS700 };
enum class SoundContainer { Aes3, Bwf };

// Every deliberately broken variant a reader must notice.
enum class Broken {
  None,
  NonRaw,
  TwoIndex,
  VbrIndex,
  AncSeq,
  AncDc,
  AncCoding,
  AncExtra,
  AncElemSize0,
  AncShort,
  DarkBlack3,
  DarkBlack1,
  Anc10Bit,
  AncDid,
  StreamGarbage,
  Truncated,
  Bits20,
  Bits4,
  ZeroEditRate,
  ZeroAudioRate,
  HugeElement,
};

struct BrokenInfo {
  Broken id;
  const char* name;
  const char* description;
};
const std::vector<BrokenInfo>& BrokenVariants();
const char* BrokenName(Broken b);

struct Options {
  std::string output;
  std::string manifest;  // empty: output + ".json"
  Camera camera = Camera::F65;
  uint32_t width = 4096, height = 2160;
  Rate aspect{256, 135};
  Rate rate;
  uint32_t frames = 12;
  uint32_t channels = 4;
  uint32_t bits = 24;
  SoundContainer soundContainer = SoundContainer::Aes3;
  std::string timecode = "01:00:00:00";
  std::string creation = "2026-01-02 03:04:05";
  uint16_t recordingMode = 0x10;
  bool metadata = true;
  uint16_t iso = 1600, ei = 800, wb = 5600;
  uint8_t awb = 0, gamma = 3;
  std::array<double, 10> cdl = {1.125, 1, 0.875, 0.0625, 0, -0.0625, 1, 1, 1, 1};
  std::string attributes = "clipgen synthetic scene";
  uint16_t black = 512, white = 5472;
  int udam = -2;  // -2: camera default, -1: none, 0..3
  uint32_t sampleBits = 16;
  bool packed12 = false;
  uint8_t cfa = 0;  // 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
  uint32_t payloadWidth = 0, payloadHeight = 0;  // 0: the clip size
  uint32_t bodyPartitions = 1;
  uint64_t seed = 1;
  Broken broken = Broken::None;
  std::vector<std::string> arguments;  // as given, for the manifest

  int EffectiveUdam() const;  // -1 none
  uint32_t PayloadWidth() const { return payloadWidth ? payloadWidth : width; }
  uint32_t PayloadHeight() const { return payloadHeight ? payloadHeight : height; }
  std::string ManifestPath() const { return manifest.empty() ? output + ".json" : manifest; }
};

// Parses the arguments after the program name. Returns false with a message on bad input;
// sets help when --help was given.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error, bool& help);
std::string HelpText();

const char* CameraName(Camera c);
const char* CfaName(uint8_t cfa);

}  // namespace clipgen
