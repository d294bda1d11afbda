// CMvTimeCode: SMPTE-style timecode with rate and drop-frame flag. Problems
// never throw: they go into the value's error text (and most mark it invalid).
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvTimeCode {
 public:
  CMvTimeCode(u32 hours = 0, u32 minutes = 0, u32 seconds = 0, u32 frames = 0, double fps = 0.0,
              bool dropFrame = false, bool negative = false);

  bool IsNegative() const { return m_negative != 0; }
  u32 GetHours() const { return m_hours; }
  u32 GetMinutes() const { return m_minutes; }
  u32 GetSeconds() const { return m_seconds; }
  u32 GetFrames() const { return m_frames; }
  bool IsDropFrame() const { return m_dropFrame != 0; }
  double GetFps() const { return m_fps; }
  u32 GetWholeFps() const { return m_wholeFps; }
  bool IsInvalid() const { return m_invalid != 0; }
  const CMvString& GetErrorText() const { return m_errorText; }
  i32 GetPackedValue() const;

  void SetFrameRate(double fps, bool dropFrame);
  void ConvertFrameRate(double newFps, bool dropFrame);
  void AddError(const CMvString& text);
  void AddWarning(const CMvString& text);
  static u32 FramesPerDay(double fps, bool dropFrame);

  i32 ToFrameCount() const;
  static CMvTimeCode FromFrameCount(i32 count, double fps, bool dropFrame);

  bool operator==(const CMvTimeCode& o) const;
  bool operator!=(const CMvTimeCode& o) const { return !(*this == o); }
  bool operator<(const CMvTimeCode& o) const { return GetPackedValue() < o.GetPackedValue(); }
  bool operator<=(const CMvTimeCode& o) const { return GetPackedValue() <= o.GetPackedValue(); }
  bool operator>(const CMvTimeCode& o) const { return GetPackedValue() > o.GetPackedValue(); }
  bool operator>=(const CMvTimeCode& o) const { return GetPackedValue() >= o.GetPackedValue(); }
  friend CMvTimeCode operator+(const CMvTimeCode& a, const CMvTimeCode& b);
  friend CMvTimeCode operator-(const CMvTimeCode& a, const CMvTimeCode& b);
  CMvTimeCode& operator+=(u32 frames);
  void AddSeconds(u32 seconds);

  u32 ToBCD() const;
  u32 ToBCDReversed() const;
  static CMvTimeCode FromBCD(u32 bcd);
  static CMvTimeCode FromBCDReversed(u32 bcd, double fps, bool dropFrame);
  static CMvTimeCode FromSMPTE12M(u64 word, double fps, bool dropFrame, u32* userBits);
  u32 ToPacked32() const;
  static CMvTimeCode FromPacked32(u32 packed);
  static CMvTimeCode FromDecimal(i32 value, double fps, bool dropFrame);
  static CMvTimeCode FromDecimalText(const CMvString& text, double fps, bool dropFrame);
  static CMvTimeCode FromDigits(CMvString text, double fps, bool dropFrame);

  // 0: hh:mm:ss:ff; 2: shortest of ss:ff, mm:ss:ff, hh:mm:ss:ff; any other
  // mode adds " (<fps> fps[, DropFrame])" when a rate is set.
  CMvString ToString(i32 mode) const;
  void Parse(const CMvString& text, double fps, bool dropFrame);

  // Frame numbers dropped at each minute but every tenth: 2, and 4 at 60
  // (2 per multiple of 30), as SMPTE drop-frame counting has it.
  static u32 DroppedPerMinute(u32 wholeFps);

 private:
  double RateOr24() const;

  u8 m_negative;
  u8 m_hours;
  u8 m_minutes;
  u8 m_seconds;
  u8 m_frames;
  u8 m_dropFrame;
  double m_fps;
  u32 m_wholeFps;
  CMvString m_errorText;
  u8 m_invalid;
};
