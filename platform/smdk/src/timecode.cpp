/*
 * Converts frame or field counts to packed BCD timecode and splits such values again. From the top
 * byte down, the result holds hours, minutes, seconds and frames, and hours wrap at 24. Splitting
 * uses none of the calculator's settings.
 */
#include "smdk/timecode.h"

namespace smdk {
namespace {

// Puts the tens in the high nibble: 29 becomes 0x29.
uint8_t ToBcd(uint32_t v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }
uint8_t FromBcd(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

class Calculator final : public TimecodeCalculator {
 public:
  Calculator(uint8_t fps, bool drop, bool fieldBased)
      : fps_(fps), drop_(drop && fps != 0 && fps % 30 == 0), fieldBased_(fieldBased) {}

  uint32_t FramesToTimecode(uint32_t n) override {
    if (fps_ == 0) return 0;
    uint64_t count = n;
    uint32_t mark = 0;
    if (fieldBased_) {
      mark = static_cast<uint32_t>(count % 2);
      count /= 2;
    }
    if (drop_) {
      // D frame numbers are skipped at every minute not divisible by ten.
      const uint64_t d = 2u * fps_ / 30u;
      const uint64_t f10 = 600u * fps_ - 9 * d;
      const uint64_t f1 = 60u * fps_ - d;
      const uint64_t q = count / f10, r = count % f10;
      // Adds the skipped numbers back. At 30 fps d is 2 and f1 is 1798, so frame 1800 becomes
      // 1802, shown as 00:01:00 frame 02. The r >= d test stops the unsigned subtraction from
      // wrapping.
      count += 9 * d * q + (r >= d ? d * ((r - d) / f1) : 0);
    }
    const uint32_t frames = static_cast<uint32_t>(count % fps_);
    const uint64_t secondsTotal = count / fps_;
    const uint32_t seconds = static_cast<uint32_t>(secondsTotal % 60);
    const uint32_t minutes = static_cast<uint32_t>((secondsTotal / 60) % 60);
    const uint32_t hours = static_cast<uint32_t>((secondsTotal / 3600) % 24);
    // Seconds reach only 0x59, which leaves bit 7 free for the field mark.
    return (uint32_t(ToBcd(hours)) << 24) | (uint32_t(ToBcd(minutes)) << 16) |
           (uint32_t(ToBcd(seconds) | (mark ? 0x80 : 0)) << 8) | ToBcd(frames);
  }

  void SplitTimecode(uint32_t tc, uint8_t& h, uint8_t& m, uint8_t& s, uint8_t& f,
                     uint8_t& fieldMark) override {
    h = FromBcd(static_cast<uint8_t>(tc >> 24));
    m = FromBcd(static_cast<uint8_t>(tc >> 16));
    const uint8_t sb = static_cast<uint8_t>(tc >> 8);
    s = FromBcd(sb & 0x7F);
    fieldMark = (sb & 0x80) ? 1 : 0;
    f = FromBcd(static_cast<uint8_t>(tc));
  }

  void Release() override { delete this; }

 private:
  uint8_t fps_;
  bool drop_;
  bool fieldBased_;
};

}  // namespace

TimecodeCalculator* createTimecodeCalculator(uint8_t fps, bool drop, bool fieldBased) {
  return new Calculator(fps, drop, fieldBased);
}

}  // namespace smdk
