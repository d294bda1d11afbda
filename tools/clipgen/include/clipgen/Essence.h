// The generated essence: sound cadence and signal, the synthetic scene, the RAW mosaic payload
// and start timecodes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "clipgen/Options.h"

namespace clipgen {

// ---- sound ----
inline constexpr uint32_t kAudioRate = 48000;
// Samples of frame i: round((i+1)*48000*d/n) - round(i*48000*d/n), halves up.
uint32_t SamplesInFrame(uint64_t frame, Rate rate);
// First sample (from the clip start) of frame i.
uint64_t FirstSampleOfFrame(uint64_t frame, Rate rate);
std::array<uint32_t, 5> Cadence(Rate rate);
// Sample t of channel c at the given bits, as a signed value.
int32_t SampleValue(uint64_t t, uint32_t channel, uint32_t bits);
// Little-endian PCM of one frame of one channel, bytesPerSample bytes a sample.
void AppendPcm(std::vector<uint8_t>& out, uint64_t firstSample, uint32_t count, uint32_t channel,
               uint32_t bits, uint32_t bytesPerSample);

// ---- picture ----
struct PictureFormat {
  uint32_t width = 0, height = 0;
  uint32_t bits = 16;   // 12 or 16
  bool packed = false;  // 12-bit samples two in three bytes
  uint8_t cfa = 0;      // 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
  uint16_t black = 512, white = 5472;
};
inline constexpr uint32_t kPayloadHeaderSize = 32;
uint64_t SampleBytes(const PictureFormat& f);
uint64_t PayloadSize(const PictureFormat& f);

// Scene code value of channel (0 R, 1 G, 2 B) at (x, y) of frame.
uint16_t SceneCode(const PictureFormat& f, uint32_t x, uint32_t y, uint32_t channel, uint32_t frame);
// Channel the colour-filter pattern samples at (x, y).
uint32_t CfaChannel(uint8_t cfa, uint32_t x, uint32_t y);
// Code value to stored sample: itself at 16 bits, round(code / 16) clamped to 4095 at 12.
uint16_t StoreSample(uint16_t code, uint32_t bits);

// Packs 12-bit samples two in three bytes (count even); and back.
void Pack12(const uint16_t* samples, size_t count, uint8_t* out);
void Unpack12(const uint8_t* in, size_t count, uint16_t* samples);
// Sum mod 2^32 of the bytes as little-endian u32 words, the last one zero-padded.
uint32_t PayloadChecksum(const uint8_t* bytes, size_t size);

// The whole payload (header and samples) of one frame, into out (resized).
void BuildPayload(const PictureFormat& f, uint32_t frame, std::vector<uint8_t>& out);

// ---- timecode ----
struct StartTimecode {
  uint64_t frames = 0;
  bool drop = false;
  std::string text;
};
uint32_t NominalFps(Rate rate);
// Parses HH:MM:SS:FF, or HH:MM:SS;FF for drop-frame. False with a reason when invalid.
bool ParseTimecode(const std::string& text, Rate rate, StartTimecode& out, std::string& error);
std::string FormatTimecode(uint64_t frames, uint32_t fps, bool drop);

}  // namespace clipgen
