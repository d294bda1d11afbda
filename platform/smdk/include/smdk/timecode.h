#pragma once
// Frame count to SMPTE 12M timecode.

#include <cstdint>

namespace smdk {

struct TimecodeCalculator {
  // BCD value: byte 3 hours, byte 2 minutes, byte 1 seconds (bit 7 the field
  // mark), byte 0 frames. Hours wrap at 24.
  virtual uint32_t FramesToTimecode(uint32_t frames) = 0;
  virtual void SplitTimecode(uint32_t timecode, uint8_t& hours, uint8_t& minutes,
                             uint8_t& seconds, uint8_t& frames, uint8_t& fieldMark) = 0;
  virtual void Release() = 0;

 protected:
  virtual ~TimecodeCalculator() = default;
};

// Drop-frame counting applies only when fps is a multiple of 30.
TimecodeCalculator* createTimecodeCalculator(uint8_t fps, bool drop, bool fieldBased);

}  // namespace smdk
