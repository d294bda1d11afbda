// CMvAnimation: the engine's keyframe curve, one scalar value as a function of
// time, with one interpolation and one extrapolation mode for the whole curve,
// and its one-line text form.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

// Maps key times; expected to keep their order.
class CMvTimeMapper {
 public:
  virtual double MapForward(double time) const = 0;
  virtual double MapBackward(double time) const = 0;
  virtual ~CMvTimeMapper() = default;
};

class CMvAnimation {
 public:
  // Interpolation modes.
  enum : u32 {
    kLinear = 0,
    kStep = 1,
    kCubic = 2,          // natural cubic spline through all keys
    kHermite = 3,        // tangents as set by the caller
    kFiniteDiff = 4,     // tangents: mean of the adjacent slopes
    kNonOvershoot = 5,   // as 4, clamped so that no segment overshoots
    kKeepConst = 6,      // as 4, flat next to a neighbour of equal value
    kNonOverConst = 7,   // as 5
  };
  // Extrapolation modes.
  enum : u32 { kHold = 0, kSlope = 1, kRepeat = 2, kMirror = 3, kOffset = 4 };

  struct SKey {
    double value;
    double time;
    double inTangent;  // in the cubic mode: the spline's second derivative
    double outTangent;
    double spline[3];  // working rows of the cubic mode's tridiagonal system
    u8 interpolateInto;  // false: the previous key's value is held up to this key
  };

  static constexpr u32 kNoKey = 0xFFFFFFFFu;

  CMvAnimation();
  CMvAnimation(u32 interpolation, u32 extrapolation);
  CMvAnimation(const CMvAnimation& other);
  CMvAnimation& operator=(const CMvAnimation& other);
  virtual ~CMvAnimation();

  u32 GetInterpolation() const { return m_interpolation; }
  u32 GetExtrapolation() const { return m_extrapolation; }
  void SetInterpolation(u32 mode);
  void SetExtrapolation(u32 mode) { m_extrapolation = mode; }

  u32 GetKeyCount() const { return m_count; }
  const SKey* GetKeys() const { return m_keys; }
  // Drops every key; the modes stay.
  void RemoveAllKeys();

  // Inserts a key, or replaces the value and flag of the key within 1e-9 of
  // time. kNoKey when the array cannot grow.
  u32 SetKey(double value, double time, bool interpolateInto);
  // Null outputs are skipped; false for an index out of range.
  bool GetKey(u32 index, double* value, double* time, double* inTangent, double* outTangent,
              bool* interpolateInto) const;
  void SetKeyValue(u32 index, double value);
  void SetKeyInterpolateInto(u32 index, bool interpolateInto);
  // Turns an auto-tangent curve into a hermite one.
  void SetKeyTangents(u32 index, double inTangent, double outTangent);
  void RemoveKey(u32 index);
  void MoveKey(u32 index, double time);
  void AddKeysFrom(const CMvAnimation& other);
  // Both leave the curve that the remaining keys would build afresh.
  void RemoveKeysAfter(double time);
  void RemoveKeysBefore(double time);
  void OffsetTime(double offset);
  void ScaleTime(double centre, double factor);
  void RemapTimes(const CMvTimeMapper& mapper, bool forward);

  // Reads only: safe from several threads at once while nobody edits.
  double Evaluate(double time) const;
  // Evaluate at count times into values, bit for bit; the key search walks on
  // from the last segment, so ascending times (a table's sample axis) cost no search.
  void EvaluateMany(const double* times, double* values, u32 count) const;
  // mode -1 floor, 0 nearest (a tie goes to the earlier key), 1 ceiling.
  u32 FindKey(double time, i32 mode) const;
  // mode 0 equal, 1 first later, 2 first at or after, 3 last earlier, 4 last at or before.
  static u32 SearchKeys(const SKey* keys, u32 count, double time, u32 mode);
  double GetLastKeyTime() const { return m_count ? m_keys[m_count - 1].time : 0.0; }

  // The largest change that removing key index would make, sampled; DBL_MAX
  // for the first key and out of range. The curve is left as it was.
  double GetRemovalError(u32 index);
  // errors[k] (one per key): DBL_MAX for keys to keep, else the error at which
  // the key could go. The curve is not changed.
  void Simplify(double* errors, double tolerance, bool keepHeldKeys) const;
  static void Simplify(double* errors, const CMvAnimation* const* curves, u32 curveCount,
                       double tolerance, bool keepHeldKeys);

  void UpdateAutoTangents(u32 index);
  void ComputeSpline();

  // Text form: "[interpolation,extrapolation:]value[/in|out][!]@time;...".
  // False only for a text with two or more ':' (the curve is then empty).
  bool FromString(const CMvString& text);
  CMvString ToString() const;
  // Several curves sharing key times: "v0,v1@t;...".
  static bool FromStringMulti(const CMvString& text, u32 curveCount, CMvAnimation* const* curves);
  static CMvString ToStringMulti(u32 curveCount, const CMvAnimation* const* curves);

  static const char* InterpolationWord(u32 mode);
  static const char* ExtrapolationWord(u32 mode);

 private:
  bool Grow();
  void InsertAt(u32 index, const SKey& key);
  void EraseAt(u32 index);
  // Neighbour refresh after a key's value or flag changed.
  void Refresh(u32 index);
  // After keys moved or went: spline in the cubic mode, all tangents in the auto modes.
  void RebuildAll();
  bool IsAuto() const { return m_interpolation >= kFiniteDiff; }
  // Hands the key array over, sorted and owned.
  void AdoptKeys(SKey* keys, u32 count);
  static bool ReadText(const CMvString& text, u32 curveCount, CMvAnimation* const* curves, bool multi);
  // Evaluate's body; floor(x) gives the key index of FindKey(x, -1) for a time inside the keys.
  template <class F>
  double EvaluateWith(double x, F&& floor) const;

  SKey* m_keys = nullptr;
  u32 m_count = 0;
  u32 m_capacity = 0;
  // In the cubic mode the second derivatives in the keys are kept current by
  // every edit (a solve over all keys each time; AddKeysFrom and the text
  // readers solve once), so Evaluate never writes.
  u8 m_splineValid = 0;
  u32 m_interpolation = kFiniteDiff;
  u32 m_extrapolation = kHold;
};
