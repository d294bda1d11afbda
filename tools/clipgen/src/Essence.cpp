/*
 * Computes sound, picture and timecode content from position and format alone, keeping no state
 * between calls, so a frame can be rebuilt with identical bytes. Sound starts from
 * FirstSampleOfFrame, which fixes the frame boundaries, and AppendPcm fills the samples between
 * them. BuildPayload writes a header, then rows that pass through SceneCode, StoreSample and, if
 * asked, Pack12, and last the checksum. ParseTimecode turns text into a frame count and
 * FormatTimecode does the reverse.
 */
#include "clipgen/Essence.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace clipgen {

// ---- sound ----

uint64_t FirstSampleOfFrame(uint64_t frame, Rate rate) {
  // round(i * 48000 * d / n), halves up, in integers.
  const uint64_t num = frame * kAudioRate * uint64_t(rate.denominator);
  const uint64_t den = uint64_t(rate.numerator);
  // Adding den before dividing by 2 * den does the rounding. Frame 1 at 30000/1001 starts at
  // 1601.6, which gives 1602.
  return (2 * num + den) / (2 * den);
}

// The difference of two rounded starts, so rounding errors do not add up over a long clip.
uint32_t SamplesInFrame(uint64_t frame, Rate rate) {
  return uint32_t(FirstSampleOfFrame(frame + 1, rate) - FirstSampleOfFrame(frame, rate));
}

// At 30000/1001 this gives 1602, 1601, 1602, 1601, 1602, in total exactly 8008 samples, after
// which the pattern repeats.
std::array<uint32_t, 5> Cadence(Rate rate) {
  std::array<uint32_t, 5> c{};
  for (uint32_t i = 0; i < 5; ++i) c[i] = SamplesInFrame(i, rate);
  return c;
}

// A sawtooth that wraps at 2^bits, steeper and shifted for each higher channel. At t 0 with 16
// bits, channel 0 gives -32768 and channel 1 gives -28669.
int32_t SampleValue(uint64_t t, uint32_t channel, uint32_t bits) {
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  const uint64_t v = (t * (channel + 1) * 131 + uint64_t(channel) * 4099) & mask;
  return int32_t(int64_t(v) - (int64_t(1) << (bits - 1)));
}

void AppendPcm(std::vector<uint8_t>& out, uint64_t firstSample, uint32_t count, uint32_t channel,
               uint32_t bits, uint32_t bytesPerSample) {
  // Low byte first. Negative values are sign-extended into spare bits: the 4-bit value -8 in one
  // byte is F8.
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t v = uint32_t(SampleValue(firstSample + k, channel, bits));
    for (uint32_t b = 0; b < bytesPerSample; ++b) out.push_back(uint8_t(v >> (8 * b)));
  }
}

// ---- picture ----

uint64_t SampleBytes(const PictureFormat& f) {
  const uint64_t n = uint64_t(f.width) * f.height;
  return f.packed ? n / 2 * 3 : n * 2;
}

uint64_t PayloadSize(const PictureFormat& f) { return kPayloadHeaderSize + SampleBytes(f); }

uint32_t CfaChannel(uint8_t cfa, uint32_t x, uint32_t y) {
  // Colours at (0,0), (1,0), (0,1), (1,1).
  static const uint8_t kPattern[4][4] = {
      {0, 1, 1, 2},  // RGGB
      {1, 0, 2, 1},  // GRBG
      {1, 2, 0, 1},  // GBRG
      {2, 1, 1, 0},  // BGGR
  };
  // The results 0, 1 and 2 are red, green and blue, the column order of kBars. GRBG at x 3, y 2
  // picks index 1, red.
  return kPattern[cfa & 3][(x & 1) + 2 * (y & 1)];
}

// Colour bars on top, a black-to-white ramp in the middle and the frame number below. At height
// 2160 the bands change at rows 1260 and 1800.
uint16_t SceneCode(const PictureFormat& f, uint32_t x, uint32_t y, uint32_t channel, uint32_t frame) {
  const uint32_t W = f.width, H = f.height, B = f.black, Wc = f.white;
  if (y < 7 * H / 12) {
    // white, yellow, cyan, green, magenta, red, blue, black
    static const uint8_t kBars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                        {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    const uint32_t k = uint32_t(uint64_t(8) * x / W);
    // A channel missing from the bar stays at black. With black 512 and white 5472 a present one
    // becomes 4232.
    if (!kBars[k][channel]) return uint16_t(B);
    // round(0.75 * (Wc - B)), halves up, exactly.
    return uint16_t(B + (3 * (Wc - B) + 2) / 4);
  }
  if (y < 10 * H / 12) {
    // A width of 1 would divide by zero in the ramp.
    if (W < 2) return uint16_t(B);
    return uint16_t(B + uint64_t(x) * (Wc - B) / (W - 1));
  }
  // Sixteen columns show the low 16 bits of the frame number, highest bit on the left. Frame 5
  // lights columns 13 and 15.
  const uint32_t j = uint32_t(uint64_t(16) * x / W);
  return ((frame & 0xFFFF) >> (15 - j)) & 1 ? uint16_t(Wc) : uint16_t(B);
}

uint16_t StoreSample(uint16_t code, uint32_t bits) {
  if (bits == 16) return code;
  // Scales 16 bits to 12 with rounding. 65535 would round to 4096, one too many for 12 bits, hence
  // the clamp.
  const uint32_t v = (uint32_t(code) + 8) / 16;
  return uint16_t(v > 4095 ? 4095 : v);
}

// Samples 0xABC and 0x123 become BC 3A 12. Values must already fit 12 bits, and an odd last sample
// is not written.
void Pack12(const uint16_t* s, size_t count, uint8_t* out) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    const uint16_t a = s[i], b = s[i + 1];
    *out++ = uint8_t(a & 0xFF);
    *out++ = uint8_t(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
    *out++ = uint8_t(b >> 4);
  }
}

void Unpack12(const uint8_t* in, size_t count, uint16_t* s) {
  for (size_t i = 0; i + 1 < count; i += 2, in += 3) {
    s[i] = uint16_t(in[0] | ((in[1] & 0x0F) << 8));
    s[i + 1] = uint16_t((in[1] >> 4) | (in[2] << 4));
  }
}

// Adds little-endian 32-bit words modulo 2^32; one to three leftover bytes count as a zero-padded
// word. The bytes 01 00 00 00 02 give 3.
uint32_t PayloadChecksum(const uint8_t* p, size_t size) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) sum += uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
                                       uint32_t(p[i + 3]) << 24;
  uint32_t last = 0;
  for (size_t k = 0; i + k < size; ++k) last |= uint32_t(p[i + k]) << (8 * k);
  return sum + last;
}

namespace {

void PutLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void PutLe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Stored samples of one mosaic row.
void MosaicRow(const PictureFormat& f, uint32_t y, uint32_t frame, std::vector<uint16_t>& row) {
  row.resize(f.width);
  for (uint32_t x = 0; x < f.width; ++x)
    row[x] = StoreSample(SceneCode(f, x, y, CfaChannel(f.cfa, x, y), frame), f.bits);
}

// Rows with the same band and parity are equal; the bands change only at these rows.
uint32_t BandOf(const PictureFormat& f, uint32_t y) {
  // These limits must match those in SceneCode, or BuildPayload would reuse a cached row in the
  // wrong band.
  return y < 7 * f.height / 12 ? 0 : y < 10 * f.height / 12 ? 1 : 2;
}

}  // namespace

void BuildPayload(const PictureFormat& f, uint32_t frame, std::vector<uint8_t>& out) {
  const uint64_t total = PayloadSize(f);
  out.resize(total);
  uint8_t* h = out.data();
  std::memcpy(h, "MOSA", 4);
  PutLe16(h + 4, 1);
  PutLe16(h + 6, uint16_t(kPayloadHeaderSize));
  PutLe32(h + 8, f.width);
  PutLe32(h + 12, f.height);
  h[16] = uint8_t(f.bits);
  h[17] = f.cfa;
  h[18] = f.packed ? 1 : 0;
  h[19] = 0;
  PutLe32(h + 20, frame);
  PutLe32(h + 24, uint32_t(uint64_t(f.width) * f.height));

  const uint64_t rowBytes = f.packed ? uint64_t(f.width) / 2 * 3 : uint64_t(f.width) * 2;
  uint8_t* samples = h + kPayloadHeaderSize;
  std::vector<uint16_t> row;
  // Cache of encoded rows by (band, parity).
  std::vector<uint8_t> cache[3][2];
  for (uint32_t y = 0; y < f.height; ++y) {
    std::vector<uint8_t>& enc = cache[BandOf(f, y)][y & 1];
    // Empty means not encoded yet, so at most six rows are computed per frame. Parity is part of
    // the key because the colour pattern repeats every two rows. The cache is local since the
    // bottom band changes with the frame.
    if (enc.empty()) {
      MosaicRow(f, y, frame, row);
      enc.resize(rowBytes);
      if (f.packed) {
        Pack12(row.data(), row.size(), enc.data());
      } else {
        for (uint32_t x = 0; x < f.width; ++x) PutLe16(enc.data() + 2 * x, row[x]);
      }
    }
    std::memcpy(samples + rowBytes * y, enc.data(), rowBytes);
  }
  // Covers the samples only, not the header, and so has to wait until the rows are in place.
  PutLe32(h + 28, PayloadChecksum(samples, SampleBytes(f)));
}

// ---- timecode ----

uint32_t NominalFps(Rate rate) {
  // A result of 0 makes ParseTimecode reject every frame number as out of range.
  if (rate.denominator == 0) return 0;
  return uint32_t((uint64_t(rate.numerator) + rate.denominator / 2) / rate.denominator);
}

namespace {
bool DropRate(Rate rate) {
  return (rate.numerator == 30000 || rate.numerator == 60000) && rate.denominator == 1001;
}
}  // namespace

bool ParseTimecode(const std::string& text, Rate rate, StartTimecode& out, std::string& error) {
  unsigned hh = 0, mm = 0, ss = 0, ff = 0;
  char sep = 0;
  int used = 0;
  // Digits are checked first because sscanf's %2u would also accept blanks and signs.
  bool digits = text.size() == 11;
  for (size_t i = 0; digits && i < 11; ++i)
    if (i % 3 != 2 && (text[i] < '0' || text[i] > '9')) digits = false;
  if (!digits ||
      std::sscanf(text.c_str(), "%2u:%2u:%2u%c%2u%n", &hh, &mm, &ss, &sep, &ff, &used) != 5 || used != 11 ||
      (sep != ':' && sep != ';')) {
    error = "timecode must be HH:MM:SS:FF or HH:MM:SS;FF";
    return false;
  }
  const uint32_t fps = NominalFps(rate);
  const bool drop = sep == ';';
  if (drop && !DropRate(rate)) {
    error = "drop-frame timecode needs --rate 30000/1001 or 60000/1001";
    return false;
  }
  if (hh > 23 || mm > 59 || ss > 59 || ff >= fps) {
    error = "timecode field out of range";
    return false;
  }
  // Drop-frame counting skips 2 frame numbers per minute at a nominal 30 and 4 at 60. The frames
  // themselves are not lost.
  const uint32_t dropPerMinute = drop ? 2 * fps / 30 : 0;
  if (drop && ss == 0 && mm % 10 != 0 && ff < dropPerMinute) {
    error = "frame number skipped by drop-frame counting";
    return false;
  }
  const uint64_t minutes = 60ull * hh + mm;
  // Every tenth minute skips nothing. 01:00:00;00 at 30000/1001 is 108000 - 2 * 54 = 107892
  // frames.
  out.frames = (uint64_t(hh) * 3600 + mm * 60 + ss) * fps + ff - dropPerMinute * (minutes - minutes / 10);
  out.drop = drop;
  out.text = FormatTimecode(out.frames, fps, drop);
  return true;
}

std::string FormatTimecode(uint64_t frames, uint32_t fps, bool drop) {
  uint64_t n = frames;
  if (drop) {
    const uint64_t d = 2 * fps / 30;
    // Real frames in ten minutes and in one dropping minute: 17982 and 1798 at a nominal 30.
    const uint64_t f10 = 600ull * fps - 9 * d, f1 = 60ull * fps - d;
    const uint64_t q = n / f10, r = n % f10;
    // Puts the skipped numbers back so that plain division works below. The first minute of each
    // ten is d frames longer, hence r - d. Frame 1800 becomes 1802, shown as 00:01:00;02.
    n += 9 * d * q + (r >= d ? d * ((r - d) / f1) : 0);
  }
  const uint64_t ff = n % fps, s = n / fps;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u%c%02u", unsigned(s / 3600 % 24), unsigned(s / 60 % 60),
                unsigned(s % 60), drop ? ';' : ':', unsigned(ff));
  return buf;
}

}  // namespace clipgen
