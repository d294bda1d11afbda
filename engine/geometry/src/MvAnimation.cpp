/*
 * Keeps a scalar curve as an array of keys in ascending time order, and evaluates, edits and thins
 * it. Edits such as SetKey and RemoveKey rebuild what the interpolation mode derives from the
 * keys: automatic tangents from direct neighbours, or a natural cubic spline solved over the whole
 * curve. In cubic mode inTangent holds a second derivative, not a slope, and evaluation reads it
 * that way. Evaluation maps a time outside the keys according to the extrapolation mode, then
 * finds the segment and blends its two keys. Simplification works on copies and takes keys out
 * while the error stays within a tolerance.
 */
#include "tinctor/geometry/MvAnimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "tinctor/geometry/MvMatrix.h"

namespace {

// SetKey treats times closer than this as the same key; kKeepConst also uses it to decide that two
// values are equal.
constexpr double kTimeTolerance = 1e-9;
constexpr u32 kGrowBy = 100;
// The removal error takes about 20 samples a side; this bounds it whatever
// the times look like (huge magnitudes where t + step == t).
constexpr u32 kMaxSamplesPerSide = 64;

CMvAnimation::SKey NewKey(double value, double time, bool flag) {
  CMvAnimation::SKey k;
  std::memset(&k, 0, sizeof k);
  k.value = value;
  k.time = time;
  k.interpolateInto = flag;
  return k;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

CMvAnimation::CMvAnimation() = default;

CMvAnimation::CMvAnimation(u32 interpolation, u32 extrapolation)
    : m_interpolation(interpolation), m_extrapolation(extrapolation) {}

CMvAnimation::CMvAnimation(const CMvAnimation& o)
    : m_splineValid(o.m_splineValid), m_interpolation(o.m_interpolation), m_extrapolation(o.m_extrapolation) {
  if (o.m_count) {
    m_keys = new SKey[o.m_count];
    std::memcpy(m_keys, o.m_keys, sizeof(SKey) * o.m_count);
    m_count = m_capacity = o.m_count;
  }
}

// Reuses a buffer that is large enough. Otherwise the new one is allocated before the old is
// freed, so a throwing new leaves this curve as it was.
CMvAnimation& CMvAnimation::operator=(const CMvAnimation& o) {
  if (this == &o) return *this;
  if (m_capacity < o.m_count) {
    SKey* keys = new SKey[o.m_count];
    delete[] m_keys;
    m_keys = keys;
    m_capacity = o.m_count;
  }
  if (o.m_count) std::memcpy(m_keys, o.m_keys, sizeof(SKey) * o.m_count);
  m_count = o.m_count;
  m_splineValid = o.m_splineValid;
  m_interpolation = o.m_interpolation;
  m_extrapolation = o.m_extrapolation;
  return *this;
}

CMvAnimation::~CMvAnimation() { delete[] m_keys; }

// ---------------------------------------------------------------- storage

bool CMvAnimation::Grow() {
  if (m_count < m_capacity) return true;
  // Near the u32 limit the sum below would wrap to a small capacity.
  if (m_capacity > 0xFFFFFFFFu - kGrowBy) return false;
  const u32 capacity = m_capacity + kGrowBy;
  SKey* keys = new (std::nothrow) SKey[capacity];
  if (!keys) return false;
  if (m_count) std::memcpy(keys, m_keys, sizeof(SKey) * m_count);
  delete[] m_keys;
  m_keys = keys;
  m_capacity = capacity;
  return true;
}

// Needs index <= m_count and a free slot, which SetKey gets from Grow. The key must not refer into
// m_keys, because the move shifts elements before it is read.
void CMvAnimation::InsertAt(u32 index, const SKey& key) {
  std::memmove(m_keys + index + 1, m_keys + index, sizeof(SKey) * (m_count - index));
  m_keys[index] = key;
  ++m_count;
}

// Needs index < m_count, or the unsigned length wraps. Capacity stays, which lets GetRemovalError
// put a key back without calling Grow.
void CMvAnimation::EraseAt(u32 index) {
  std::memmove(m_keys + index, m_keys + index + 1, sizeof(SKey) * (m_count - index - 1));
  --m_count;
}

// Takes ownership of keys, which must come from new[] and already ascend in time, as nothing sorts
// them here.
void CMvAnimation::AdoptKeys(SKey* keys, u32 count) {
  delete[] m_keys;
  m_keys = keys;
  m_count = m_capacity = count;
  RebuildAll();
}

void CMvAnimation::RemoveAllKeys() {
  m_count = 0;
  m_splineValid = m_interpolation == kCubic;
}

// ---------------------------------------------------------------- modes and refreshes

void CMvAnimation::SetInterpolation(u32 mode) {
  if (mode == m_interpolation) return;
  m_interpolation = mode;
  m_splineValid = 0;
  RebuildAll();
}

void CMvAnimation::RebuildAll() {
  if (m_interpolation == kCubic) {
    ComputeSpline();
  } else {
    m_splineValid = 0;
    if (IsAuto())
      for (u32 i = 0; i < m_count; ++i) UpdateAutoTangents(i);
  }
}

// An automatic tangent depends on a key and its direct neighbours, so a change at i reaches i - 1,
// i and i + 1. A spline couples all keys and is solved anew.
void CMvAnimation::Refresh(u32 i) {
  if (m_interpolation == kCubic) {
    ComputeSpline();
  } else if (IsAuto()) {
    if (i > 0) UpdateAutoTangents(i - 1);
    UpdateAutoTangents(i);
    if (i + 1 < m_count) UpdateAutoTangents(i + 1);
  }
}

// Sets both tangents to the mean slope of the adjoining segments, leaving out a side that is
// missing or held; with neither side the tangent is 0. Adjoining times must differ, since the
// slopes divide by their distance.
void CMvAnimation::UpdateAutoTangents(u32 i) {
  if (i >= m_count) return;
  SKey* k = m_keys;
  const bool hasPrev = i > 0 && k[i].interpolateInto;
  const bool hasNext = i + 1 < m_count && k[i + 1].interpolateInto;
  double m = 0.0;
  int c = 0;
  if (hasPrev) {
    m += (k[i].value - k[i - 1].value) / (k[i].time - k[i - 1].time);
    ++c;
  }
  if (hasNext) {
    m += (k[i + 1].value - k[i].value) / (k[i + 1].time - k[i].time);
    ++c;
  }
  if (c) m /= c;
  // Limits the tangent to between 0 and three times each adjoining slope, which keeps a Hermite
  // segment from passing its end values. Slopes 1 and 10 average 5.5, cut to 3 by the first limit;
  // slopes 2 and -4 average -1, raised to 0, so a peak gets a flat tangent.
  if (m_interpolation == kNonOvershoot || m_interpolation == kNonOverConst) {
    auto clamp = [&m](double s) {
      if (s < 0) {
        if (m < s) m = s;
        if (m > 0) m = 0;
      } else {
        if (m > s) m = s;
        if (m < 0) m = 0;
      }
    };
    if (hasPrev) clamp(3 * (k[i].value - k[i - 1].value) / (k[i].time - k[i - 1].time));
    if (hasNext) clamp(3 * (k[i + 1].value - k[i].value) / (k[i + 1].time - k[i].time));
  } else if (m_interpolation == kKeepConst) {
    if (hasPrev && std::fabs(k[i].value - k[i - 1].value) < kTimeTolerance)
      m = 0;
    else if (hasNext && std::fabs(k[i].value - k[i + 1].value) < kTimeTolerance)
      m = 0;
  }
  k[i].inTangent = k[i].outTangent = m;
}

// Solves for the natural spline's second derivative at each key and leaves it in inTangent;
// spline[0..2] hold the matrix row's entries below, on and above the diagonal. For times 0, 1, 2
// and values 0, 1, 0 the middle row is 1/6, 2/3, 1/6 with right side -2, giving -3, and the ends
// are 0.
void CMvAnimation::ComputeSpline() {
  m_splineValid = 1;
  const u32 n = m_count;
  // With fewer than three keys evaluation uses a straight line, so there is nothing to solve.
  if (n < 3) return;
  SKey* k = m_keys;
  for (u32 i = 0; i < n; ++i) {
    double* s = k[i].spline;
    if (i == 0 || i == n - 1) {
      s[0] = 0;
      s[1] = 1;
      s[2] = 0;
      k[i].inTangent = 0;
    } else {
      const double h0 = k[i].time - k[i - 1].time, h1 = k[i + 1].time - k[i].time;
      s[0] = h0 / 6;
      s[1] = (k[i + 1].time - k[i - 1].time) / 3;
      s[2] = h1 / 6;
      k[i].inTangent = (k[i + 1].value - k[i].value) / h1 - (k[i].value - k[i - 1].value) / h0;
    }
  }
  // Clears the entries below the diagonal; row i relies on row i - 1 being reduced already, so the
  // order is ascending.
  for (u32 i = 1; i < n; ++i) {
    const double f = k[i].spline[0] / k[i - 1].spline[1];
    k[i].spline[1] -= f * k[i - 1].spline[2];
    k[i].spline[0] = 0;
    k[i].inTangent -= f * k[i - 1].inTangent;
  }
  // Clears the entries above the diagonal from row n - 2 up to 0, which leaves one division per
  // row.
  for (u32 i = n - 1; i-- > 0;) {
    const double f = k[i].spline[2] / k[i + 1].spline[1];
    k[i].spline[1] -= f * k[i + 1].spline[0];
    k[i].spline[2] = 0;
    k[i].inTangent -= f * k[i + 1].inTangent;
  }
  for (u32 i = 0; i < n; ++i) k[i].inTangent /= k[i].spline[1];
}

// ---------------------------------------------------------------- key editing

u32 CMvAnimation::SetKey(double value, double time, bool flag) {
  if (std::isnan(time)) return kNoKey;  // no place in the order
  u32 index;
  if (m_count == 0) {
    if (!Grow()) return kNoKey;
    index = 0;
  } else {
    // The nearest key settles both cases: within the tolerance it is overwritten, otherwise the
    // new key goes on the side where time falls. With keys at 0 and 10, time 7 finds key 1 and
    // goes before it, time 4 finds key 0 and goes after it; both give index 1.
    const u32 n = FindKey(time, 0);
    if (std::fabs(time - m_keys[n].time) < kTimeTolerance) {
      m_keys[n].interpolateInto = flag;
      SetKeyValue(n, value);
      return n;
    }
    if (!Grow()) return kNoKey;
    index = time > m_keys[n].time ? n + 1 : n;
  }
  // The value goes in through SetKeyValue, whose refresh then sees the key in place with its final
  // value.
  InsertAt(index, NewKey(0.0, time, flag));
  SetKeyValue(index, value);
  return index;
}

// Each out pointer may be null. On a solved cubic curve inTangent returns the second derivative.
bool CMvAnimation::GetKey(u32 index, double* value, double* time, double* inTangent,
                          double* outTangent, bool* flag) const {
  if (index >= m_count) return false;
  const SKey& k = m_keys[index];
  if (value) *value = k.value;
  if (time) *time = k.time;
  if (inTangent) *inTangent = k.inTangent;
  if (outTangent) *outTangent = k.outTangent;
  if (flag) *flag = k.interpolateInto != 0;
  return true;
}

void CMvAnimation::SetKeyValue(u32 index, double value) {
  if (index >= m_count) return;
  m_keys[index].value = value;
  Refresh(index);
}

void CMvAnimation::SetKeyInterpolateInto(u32 index, bool flag) {
  if (index >= m_count) return;
  m_keys[index].interpolateInto = flag;
  Refresh(index);
}

void CMvAnimation::SetKeyTangents(u32 index, double inTangent, double outTangent) {
  if (index >= m_count) return;
  // An automatic mode would overwrite these tangents at the next refresh, so the whole curve
  // becomes kHermite; other keys keep the tangents last computed for them.
  if (IsAuto()) m_interpolation = kHermite;
  m_keys[index].inTangent = inTangent;
  m_keys[index].outTangent = outTangent;
}

void CMvAnimation::RemoveKey(u32 index) {
  if (index >= m_count) return;
  EraseAt(index);
  if (m_interpolation == kCubic) {
    ComputeSpline();
  } else if (IsAuto()) {
    // After the erase, index names the key that followed the removed one; it and the key before it
    // are now neighbours.
    if (index < m_count) UpdateAutoTangents(index);
    if (index > 0) UpdateAutoTangents(index - 1);
  }
}

// Removes the key and sets it again, so its index may change and a key already at the target time
// is overwritten. Explicit tangents are restored afterwards, since SetKey does not take them.
void CMvAnimation::MoveKey(u32 index, double time) {
  if (index >= m_count) return;
  const SKey k = m_keys[index];
  RemoveKey(index);
  const u32 n = SetKey(k.value, time, k.interpolateInto);
  if (m_interpolation == kHermite && n != kNoKey) {
    m_keys[n].inTangent = k.inTangent;
    m_keys[n].outTangent = k.outTangent;
  }
}

void CMvAnimation::AddKeysFrom(const CMvAnimation& other) {
  // Adding a curve to itself reads from a copy, because SetKey writes to the array being read.
  const CMvAnimation copy = &other == this ? other : CMvAnimation();
  const CMvAnimation& src = &other == this ? copy : other;
  // A cubic curve solves its spline once at the end, not after every key
  // (linear keys refresh nothing; the solve ignores the old second derivatives).
  const bool cubic = m_interpolation == kCubic;
  if (cubic) m_interpolation = kLinear;
  for (u32 i = 0; i < src.m_count; ++i) {
    const SKey& k = src.m_keys[i];
    const u32 n = SetKey(k.value, k.time, k.interpolateInto);
    if (m_interpolation == kHermite && n != kNoKey) SetKeyTangents(n, k.inTangent, k.outTangent);
  }
  if (cubic) {
    m_interpolation = kCubic;
    ComputeSpline();
  }
}

void CMvAnimation::RemoveKeysAfter(double time) {
  // A key within kTimeTolerance past the limit stays, so rounding does not drop one that lies on
  // it.
  const u32 before = m_count;
  while (m_count && m_keys[m_count - 1].time > time + kTimeTolerance) --m_count;
  if (m_count == before) return;
  // The new last key has lost its right neighbour.
  if (m_interpolation == kCubic)
    ComputeSpline();
  else if (IsAuto() && m_count)
    UpdateAutoTangents(m_count - 1);
}

void CMvAnimation::RemoveKeysBefore(double time) {
  u32 n = 0;
  while (n < m_count && m_keys[n].time < time - kTimeTolerance) ++n;
  if (n == 0) return;
  std::memmove(m_keys, m_keys + n, sizeof(SKey) * (m_count - n));
  m_count -= n;
  if (m_interpolation == kCubic)
    ComputeSpline();
  else if (IsAuto() && m_count)
    UpdateAutoTangents(0);
}

// Slopes and second derivatives depend on time differences, which a common shift leaves alone, so
// nothing is refreshed.
void CMvAnimation::OffsetTime(double offset) {
  for (u32 i = 0; i < m_count; ++i) m_keys[i].time += offset;
}

void CMvAnimation::ScaleTime(double centre, double factor) {
  // A positive factor keeps the keys from reversing their order and the divisions below from
  // dividing by zero.
  const double f = factor > 1e-9 ? factor : 1e-9;
  for (u32 i = 0; i < m_count; ++i) {
    SKey& k = m_keys[i];
    k.time = (k.time - centre) * f + centre;
    // Slopes shrink as time stretches: a factor of 2 halves them.
    k.inTangent /= f;
    k.outTangent /= f;
  }
  // Second derivatives scale with 1 / f squared, so the spline is solved again and replaces the
  // values divided above.
  if (m_interpolation == kCubic) ComputeSpline();
}

// Keys are not sorted again, so the mapping must keep their times ascending. It may change the
// spacing unevenly, hence the full rebuild.
void CMvAnimation::RemapTimes(const CMvTimeMapper& mapper, bool forward) {
  for (u32 i = 0; i < m_count; ++i)
    m_keys[i].time = forward ? mapper.MapForward(m_keys[i].time) : mapper.MapBackward(m_keys[i].time);
  RebuildAll();
}

// ---------------------------------------------------------------- search and evaluation

u32 CMvAnimation::SearchKeys(const SKey* keys, u32 count, double time, u32 mode) {
  if (count == 0 || std::isnan(time)) return kNoKey;
  const u32 last = count - 1;
  if (time < keys[0].time) return (mode == 1 || mode == 2) ? 0 : kNoKey;
  if (time > keys[last].time) return (mode == 3 || mode == 4) ? last : kNoKey;
  const auto byTime = [](const SKey& k, double t) { return k.time < t; };
  const u32 lb = u32(std::lower_bound(keys, keys + count, time, byTime) - keys);
  // Modes: 0 exact match, 1 first key after time, 2 first at or after, 3 last before, 4 last at or
  // before. With keys at 0, 5 and 10, time 5 gives 1, 2, 1, 0 and 1.
  switch (mode) {
    case 0: return lb < count && keys[lb].time == time ? lb : kNoKey;
    case 1: {
      // No key is later than the last, so its own index is returned instead of one past the end.
      if (time == keys[last].time) return last;
      const auto later = [](double t, const SKey& k) { return t < k.time; };
      return u32(std::upper_bound(keys, keys + count, time, later) - keys);
    }
    case 2: return lb;
    case 3: return lb == 0 ? kNoKey : lb - 1;
    // lb - 1 cannot wrap: lb is 0 here only when time equals the first key's time, which is the
    // exact match.
    case 4: return lb < count && keys[lb].time == time ? lb : lb - 1;
    default: return kNoKey;
  }
}

// Mode -1 gives the last key at or before time, 0 the nearest, 1 the first at or after. Mode -1
// ahead of the first key and mode 1 past the last give kNoKey, while mode 0 finds a key for any
// time but NaN unless the curve is empty.
u32 CMvAnimation::FindKey(double time, i32 mode) const {
  if (m_count == 0 || std::isnan(time)) return kNoKey;
  const u32 last = m_count - 1;
  const SKey* k = m_keys;
  if (mode == 1) return time > k[last].time ? kNoKey : SearchKeys(k, m_count, time, 2);
  if (mode != -1 && mode != 0) return kNoKey;
  if (time < k[0].time) return mode == 0 ? 0 : kNoKey;
  if (time > k[last].time) return last;
  const u32 c = SearchKeys(k, m_count, time, 2);
  const u32 f = k[c].time == time ? c : c - 1;
  if (mode == -1 || f == last) return f;
  // Only a strictly nearer key wins, so a tie goes to the earlier one.
  return std::fabs(time - k[f + 1].time) < std::fabs(time - k[f].time) ? f + 1 : f;
}

// Shared by Evaluate and EvaluateMany, which differ in their lookup: floor returns the last key at
// or before a time, or kNoKey ahead of the first. An empty curve gives 0, a single key its value
// at any time.
template <class F>
inline double CMvAnimation::EvaluateWith(double x, F&& floor) const {
  if (m_count == 0) return 0.0;
  const SKey* k = m_keys;
  if (m_count == 1) return k[0].value;
  if (std::isnan(x)) return x;
  const u32 last = m_count - 1;
  const double t0 = k[0].time, v0 = k[0].value, tn = k[last].time, vn = k[last].value;
  const double span = tn - t0;
  double offset = 0.0;
  if (x < t0 || x > tn) {
    switch (m_extrapolation) {
      case kSlope:
        if (x < t0) return std::fabs(k[0].inTangent) < 1e6 ? v0 + (x - t0) * k[0].outTangent : v0;
        return std::fabs(k[last].outTangent) < 1e6 ? vn + (x - tn) * k[last].inTangent : vn;
      case kRepeat:
      case kOffset: {
        // In kOffset each whole period adds the rise from first to last value. With keys from 0 to
        // 10, x = 23 maps to 3 plus two rises; x = -4 maps to 6 minus one rise, as the negative
        // remainder is lifted by span.
        if (m_extrapolation == kOffset) offset = std::floor((x - t0) / span) * (vn - v0);
        double r = std::fmod(x - t0, span);
        if (r < 0) r += span;
        x = r + t0;
        break;
      }
      case kMirror: {
        // The copy's parity in doubles: no integer to overflow far from the keys.
        const bool odd = std::fmod(std::trunc((x - t0) / span), 2.0) != 0.0;
        // With keys from 0 to 10, x = 13 lies in the odd copy and maps to 7; x = -3 is mirrored
        // about the first key and maps to 3.
        const double r = std::fabs(std::fmod(x - t0, span));
        x = t0 + (odd ? span - r : r);
        break;
      }
      default:
        return x < t0 ? v0 : vn;
    }
    if (std::isnan(x)) return x;  // infinite times, or keys collapsed onto one time
  }
  u32 i = floor(x);
  if (i == kNoKey) i = 0;  // rounding just below the first key
  // The last key has no segment to its right, so k[i + 1] below would run past the keys.
  if (i >= last) return vn + offset;
  // The flag sits on the segment's right key; when clear, the left value holds until that key's
  // time.
  if (!k[i + 1].interpolateInto) return k[i].value + offset;
  const double h = k[i + 1].time - k[i].time;
  const double u = (x - k[i].time) / h;
  switch (m_interpolation) {
    case kLinear:
      return (1 - u) * k[i].value + u * k[i + 1].value + offset;
    case kStep:
      return k[i].value + offset;
    case kCubic: {
      if (m_count < 3) return (1 - u) * k[i].value + u * k[i + 1].value + offset;
      // The line between the keys plus a bend from the second derivatives. For times 0, 1, 2 and
      // values 0, 1, 0 the middle one is -3, so x = 0.5 gives 0.5 + 0.375 * 3 / 6 = 0.6875.
      const double a = 1 - u, b = u;
      return a * k[i].value + b * k[i + 1].value + offset +
             ((a * a * a - a) * k[i].inTangent + (b * b * b - b) * k[i + 1].inTangent) * h * h / 6;
    }
    default: {
      // Hermite blend: the tangents are slopes per unit of time, so h scales them to the segment,
      // and their weights vanish at both ends.
      const double u2 = u * u, u3 = u2 * u;
      return (2 * u3 - 3 * u2 + 1) * k[i].value + offset + (3 * u2 - 2 * u3) * k[i + 1].value +
             (u3 - 2 * u2 + u) * h * k[i].outTangent + (u3 - u2) * h * k[i + 1].inTangent;
    }
  }
}

double CMvAnimation::Evaluate(double x) const {
  return EvaluateWith(x, [this](double t) { return FindKey(t, -1); });
}

void CMvAnimation::EvaluateMany(const double* times, double* values, u32 count) const {
  // c = the number of keys before the time, which FindKey's lower bound finds;
  // it only moves forward while the (mapped) times ascend.
  const SKey* k = m_keys;
  const u32 n = m_count;
  u32 c = 0;
  double previous = -HUGE_VAL;
  const auto floor = [&](double t) -> u32 {
    if (t < k[0].time) return kNoKey;
    if (t > k[n - 1].time) return n - 1;
    // A time below the previous one restarts the scan, so unsorted input is slower but finds the
    // same key.
    if (!(t >= previous)) c = 0;
    previous = t;
    while (c < n && k[c].time < t) ++c;
    return c < n && k[c].time == t ? c : c - 1;
  };
  const bool cubic = m_interpolation == kCubic && n >= 3;
  const double offset = 0.0;
  for (u32 j = 0; j < count;) {
    const double t = times[j];
    // Inside the keys a cubic segment takes the run of times that falls in it in
    // one branch-free loop, with Evaluate's expression term for term.
    if (cubic && t >= k[0].time && t < k[n - 1].time) {
      const u32 i = floor(t);
      const SKey& k0 = k[i];
      const SKey& k1 = k[i + 1];
      u32 e = j;
      while (e < count && times[e] >= k0.time && times[e] < k1.time) ++e;
      // A held segment is left to EvaluateWith, which returns its left value.
      if (e > j && k1.interpolateInto) {
        // The keys in locals: values cannot alias them, so the loop vectorises.
        const double t0 = k0.time, h = k1.time - k0.time;
        const double v0 = k0.value, v1 = k1.value, m0 = k0.inTangent, m1 = k1.inTangent;
        const double* in = times + j;
        double* out = values + j;
        for (u32 q = 0, m = e - j; q < m; ++q) {
          const double u = (in[q] - t0) / h;
          const double a = 1 - u, b = u;
          out[q] = a * v0 + b * v1 + offset + ((a * a * a - a) * m0 + (b * b * b - b) * m1) * h * h / 6;
        }
        previous = times[e - 1] > previous ? times[e - 1] : previous;
        j = e;
        continue;
      }
    }
    values[j] = EvaluateWith(t, floor);
    ++j;
  }
}

// ---------------------------------------------------------------- simplification

double CMvAnimation::GetRemovalError(u32 i) {
  // Removes the key, samples the curve, puts the key back and returns the largest difference at
  // the samples. The curve is altered during the call, which is why Simplify passes copies.
  // DBL_MAX marks the first key as not removable.
  if (i == 0 || i >= m_count) return DBL_MAX;
  const SKey removed = m_keys[i];
  EraseAt(i);
  if (m_interpolation == kCubic) {
    ComputeSpline();
  } else if (IsAuto()) {
    UpdateAutoTangents(i - 1);
    if (i < m_count) UpdateAutoTangents(i);
  }
  const double t = removed.time;
  double lo = m_keys[i - 1].time + 1.0;
  double hi = i < m_count ? m_keys[i].time - 1.0 : 0.0;
  lo = std::min(lo, t);
  hi = std::max(hi, t);
  // Doubling the step bounds the samples: neighbours at 0 and 100 with the key at 50 give lo 1, hi
  // 99 and step 8.
  double step = 1.0;
  while ((hi - lo + 1) / step > 20) step *= 2;

  CMv2Vector samples[2 * kMaxSamplesPerSide];
  u32 n = 0;
  u32 side = 0;
  for (double s = lo; s < t - 1e-9 && side < kMaxSamplesPerSide; s += step, ++side) {
    samples[n++].Set(s, Evaluate(s));
    if (s + step == s) break;
  }
  // The second pass starts at t itself, so the removed key's own time is compared too.
  side = 0;
  for (double s = t; s <= hi + 1e-9 && side < kMaxSamplesPerSide; s += step, ++side) {
    samples[n++].Set(s, Evaluate(s));
    if (s + step == s) break;
  }

  // The saved key brings back its own tangents, so in the automatic modes just its neighbours need
  // a refresh.
  InsertAt(i, removed);
  if (m_interpolation == kCubic) {
    ComputeSpline();
  } else if (IsAuto()) {
    UpdateAutoTangents(i - 1);
    if (i + 1 < m_count) UpdateAutoTangents(i + 1);
  }
  double worst = 0.0;
  for (u32 j = 0; j < n; ++j) worst = std::max(worst, std::fabs(samples[j].y - Evaluate(samples[j].x)));
  return worst;
}

void CMvAnimation::Simplify(double* errors, double tolerance, bool keepHeldKeys) const {
  const CMvAnimation* self = this;
  Simplify(errors, &self, 1, tolerance, keepHeldKeys);
}

// errors needs one element for each key of the first curve. On return a key that can go holds the
// error it had when taken out, a kept one DBL_MAX. Curves are matched by key position, not time,
// and lose keys together, so a position must mean the same key in each. Without a first curve or
// keys in it, errors is left unwritten.
void CMvAnimation::Simplify(double* errors, const CMvAnimation* const* curves, u32 curveCount,
                            double tolerance, bool keepHeldKeys) {
  if (curveCount == 0 || !curves[0]) return;
  const CMvAnimation& first = *curves[0];
  const u32 count = first.m_count;
  if (count == 0) return;
  std::vector<CMvAnimation> copies;
  copies.reserve(curveCount);
  for (u32 c = 0; c < curveCount; ++c) copies.push_back(curves[c] ? *curves[c] : CMvAnimation());
  std::vector<u32> left(count);  // original index of each key still in the copies
  for (u32 k = 0; k < count; ++k) left[k] = k;
  auto errorAt = [&copies](u32 position) {
    double e = 0.0;
    for (CMvAnimation& c : copies) e = std::max(e, c.GetRemovalError(position));
    return e;
  };
  errors[0] = DBL_MAX;
  for (u32 k = 1; k < count; ++k)
    errors[k] = keepHeldKeys && !first.m_keys[k].interpolateInto ? DBL_MAX : errorAt(k);
  // The first smallest error; DBL_MAX marks a key that stays whatever the tolerance.
  auto candidate = [&]() {
    u32 best = kNoKey;
    for (u32 p = 1; p < left.size(); ++p)
      if (errors[left[p]] < DBL_MAX && (best == kNoKey || errors[left[p]] < errors[left[best]])) best = p;
    return best;
  };
  for (u32 p = candidate(); p != kNoKey && errors[left[p]] <= tolerance; p = candidate()) {
    for (CMvAnimation& c : copies) c.RemoveKey(p);
    // Keeps left in step with the copies; left[p] is now the key that followed the removed one.
    left.erase(left.begin() + p);
    // The neighbours now border a wider gap, so their errors are measured again, while other keys
    // keep their earlier figures. Position 0 is skipped because the first key stays.
    if (p > 1 && errors[left[p - 1]] < DBL_MAX) errors[left[p - 1]] = errorAt(p - 1);
    if (p < left.size() && errors[left[p]] < DBL_MAX) errors[left[p]] = errorAt(p);
  }
  for (u32 k : left) errors[k] = DBL_MAX;
  for (u32 k = 0; k < count; ++k)
    if (errors[k] > tolerance) errors[k] = DBL_MAX;
}
