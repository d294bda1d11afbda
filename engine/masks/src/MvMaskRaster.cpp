// The CPU mask rasteriser: scan-line crossings of the band cells, the span
// array, and the row fill.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <sched.h>

#include <immintrin.h>

#include "MvMaskFill.h"
#include "tinctor/masks/MvShadingMask.h"

namespace Tinctor {

namespace {

using CContour = CMvShadingMask::CContour;
using SVertexPair = CContour::SVertexPair;
using SSpan = CContour::SSpan;

static_assert(sizeof(SSpan) == 40, "the span record is uploaded as 40 bytes");

struct SEnd {
  float x, value, exponent, weight;
  u32 inner;
};

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool SameSide(double a, double b) { return (a >= 0 && b >= 0) || (a < 0 && b < 0); }

u32 EdgeClass(const SVertexPair& P, const SVertexPair& Q) {
  if (!P.detached || !Q.detached) return 1;
  const bool t1 = SameSide(Cross(P.outerX - P.innerX, P.outerY - P.innerY, Q.outerX - P.innerX, Q.outerY - P.innerY),
                           Cross(Q.innerX - P.innerX, Q.innerY - P.innerY, Q.outerX - P.innerX, Q.outerY - P.innerY));
  const bool t2 = SameSide(Cross(Q.outerX - Q.innerX, Q.outerY - Q.innerY, P.outerX - Q.innerX, P.outerY - Q.innerY),
                           Cross(P.innerX - Q.innerX, P.innerY - Q.innerY, P.outerX - Q.innerX, P.outerY - Q.innerY));
  const bool t3 = SameSide(Cross(Q.outerX - Q.innerX, Q.outerY - Q.innerY, P.innerX - Q.innerX, P.innerY - Q.innerY),
                           Cross(P.outerX - Q.innerX, P.outerY - Q.innerY, P.innerX - Q.innerX, P.innerY - Q.innerY));
  if (t2 && t1) return t3 ? 4 : 2;
  if (t2) return 3;
  if (t1) return 2;
  return 1;
}

// Where a line's spans go: the contour's own array (RasterizeLine) or a
// worker's (RasterizeRows), so that threads never share one.
struct SSpanList {
  SSpan*& spans;
  u32& count;
  u32& capacity;
};

// The span array grows by 64 records when full; a span that finds no room
// is dropped.
void InsertSpanAt(SSpanList c, const SSpan& span, u32 at) {
  if (c.count == c.capacity) {
    auto* grown = static_cast<SSpan*>(::operator new(sizeof(SSpan) * (c.capacity + 64), std::nothrow));
    if (!grown) return;
    if (c.count) std::memcpy(grown, c.spans, sizeof(SSpan) * c.count);
    ::operator delete(c.spans);
    c.spans = grown;
    c.capacity += 64;
  }
  std::memmove(c.spans + at + 1, c.spans + at, sizeof(SSpan) * (c.count - at));
  c.spans[at] = span;
  ++c.count;
}

// Before the first span of at least its right x.
void InsertSpanSorted(SSpanList c, const SSpan& span) {
  u32 at = 0;
  while (at < c.count && c.spans[at].rightX < span.rightX) ++at;
  InsertSpanAt(c, span, at);
}

// Sorts n distinct keys; the result is in `keys` or in `spare`, returned.
// A row meets the ring's cells in a few rising and falling stretches, so
// those are found and merged.
const u64* SortUniqueKeys(u64* keys, u64* spare, u32 n) {
  u32 start[130];
  u32 runs = 0;
  for (u32 i = 0; i < n;) {
    u32 j = i + 1;
    if (j < n && keys[j] < keys[i]) {
      while (j < n && keys[j] < keys[j - 1]) ++j;
      std::reverse(keys + i, keys + j);
    } else {
      while (j < n && keys[j] > keys[j - 1]) ++j;
    }
    start[runs++] = i;
    i = j;
  }
  start[runs] = n;
  u64* from = keys;
  u64* to = spare;
  while (runs > 1) {
    u32 merged = 0;
    for (u32 r = 0; r < runs; r += 2) {
      const u32 a = start[r], m = start[std::min(r + 1, runs)], z = start[std::min(r + 2, runs)];
      std::merge(from + a, from + m, from + m, from + z, to + a);
      start[merged++] = a;
    }
    start[merged] = n;
    runs = merged;
    std::swap(from, to);
  }
  return from;
}

// One scan line's work on one cell: crossings held and spans emitted.
struct SCell {
  SSpanList list;
  double y;
  float xStart, xEndLimit;
  SEnd ends[2];
  u32 held = 0;
  bool firstIsInner = false;
  // Spans are appended as they come and put in order once the line is
  // walked (Finish): by right x, later arrivals first among equal ones,
  // which is where inserting each before the first span of at least its
  // right x leaves them. A right end without order (NaN) makes that a
  // plain scan's result: from then on spans go in one by one.
  bool unordered = false;

  void Insert(const SSpan& span) {
    if (!unordered && span.rightX != span.rightX) {
      Finish();
      unordered = true;
    }
    if (unordered) {
      InsertSpanSorted(list, span);
      return;
    }
    if (list.count < list.capacity) {
      list.spans[list.count++] = span;
      return;
    }
    InsertSpanAt(list, span, list.count);
  }
  // A key whose unsigned order is the order of right x, then of `pos`
  // (-0 and +0 are one key).
  static u64 OrderKey(float rightX, u32 pos) {
    u32 b;
    const float x = rightX + 0.f;
    std::memcpy(&b, &x, sizeof b);
    b = (b & 0x80000000u) ? ~b : (b | 0x80000000u);
    return (u64(b) << 32) | u64(pos);
  }
  void Finish() {
    if (unordered) return;
    SSpan* b = list.spans;
    SSpan* e = b + list.count;
    // A row usually meets the ring in one rising stretch that may wrap
    // round where the ring starts, or in one falling stretch: then a
    // rotation (after a reversal) puts it in order.
    const auto rising = [](const SSpan& p, const SSpan& q) { return !(p.rightX < q.rightX); };
    SSpan* turn = std::adjacent_find(b, e, rising);
    if (turn == e) return;  // strictly growing: already in place
    if (std::adjacent_find(turn + 1, e, rising) == e && e[-1].rightX < b[0].rightX) {
      std::rotate(b, turn + 1, e);
      return;
    }
    const auto falling = [](const SSpan& p, const SSpan& q) { return !(p.rightX > q.rightX); };
    turn = std::adjacent_find(b, e, falling);
    if (turn == e || (std::adjacent_find(turn + 1, e, falling) == e && e[-1].rightX > b[0].rightX)) {
      std::reverse(b, e);
      if (turn != e) std::rotate(b, b + (e - turn - 1), e);
      return;
    }
    // A few spans are sorted as keys, later arrivals first among equal right
    // x, and gathered, without allocation.
    constexpr u32 kSmall = 128;
    const u32 n = list.count;
    if (n <= kSmall) {
      u64 keys[kSmall], spare[kSmall];
      SSpan sorted[kSmall];
      for (u32 i = 0; i < n; ++i) keys[i] = OrderKey(b[i].rightX, n - 1 - i);
      const u64* in = SortUniqueKeys(keys, spare, n);
      for (u32 i = 0; i < n; ++i) sorted[i] = b[n - 1 - u32(in[i])];
      std::memcpy(b, sorted, sizeof(SSpan) * n);
      return;
    }
    std::reverse(b, e);
    if (std::adjacent_find(b, e, [](const SSpan& p, const SSpan& q) { return !(p.rightX < q.rightX); }) == e)
      return;
    std::stable_sort(b, e, [](const SSpan& p, const SSpan& q) { return p.rightX < q.rightX; });
  }

  // Edge a->b with the band values and falloff at both ends.
  bool Edge(double ax, double ay, double bx, double by, double va, double vb, double ea, double eb, double wa,
            double wb, u32 inner) {
    if (held >= 2) return false;
    if ((y <= ay) == (y <= by)) return false;
    const double f = (y - ay) / (by - ay);
    SEnd& e = ends[held];
    e.x = float(ax + f * (bx - ax));
    e.value = float(va + f * (vb - va));
    e.exponent = float(ea + f * (eb - ea));
    e.weight = float(wa + f * (wb - wa));
    e.inner = inner;
    if (held == 0) firstIsInner = inner != 0;
    ++held;
    return true;
  }
  bool InnerEdge(const SVertexPair& P, const SVertexPair& Q) {
    return Edge(P.innerX, P.innerY, Q.innerX, Q.innerY, 1, 1, P.exponent, Q.exponent, P.weight, Q.weight, 1);
  }
  bool OuterEdge(const SVertexPair& P, const SVertexPair& Q) {
    return Edge(P.outerX, P.outerY, Q.outerX, Q.outerY, 0, 0, P.exponent, Q.exponent, P.weight, Q.weight, 0);
  }
  // Neighbouring cells share a connector and are met one after the other:
  // the last crossing is kept for the next cell.
  const SVertexPair* lastConnector = nullptr;
  bool lastCrossed = false;
  SEnd lastEnd{};
  bool Connector(const SVertexPair& V) {
    if (held >= 2) return false;
    if (&V == lastConnector) {
      if (!lastCrossed) return false;
      ends[held] = lastEnd;
      if (held == 0) firstIsInner = false;
      ++held;
      return true;
    }
    lastConnector = &V;
    lastCrossed = Edge(V.outerX, V.outerY, V.innerX, V.innerY, 0, 1, V.exponent, V.exponent, V.weight, V.weight, 0);
    if (lastCrossed) lastEnd = ends[held - 1];
    return lastCrossed;
  }
  // From o's outer corner to i's inner corner.
  bool Diagonal(const SVertexPair& o, const SVertexPair& i) {
    return Edge(o.outerX, o.outerY, i.innerX, i.innerY, 0, 1, o.exponent, i.exponent, o.weight, i.weight, 0);
  }
  void Emit() {
    if (held == 2 || (held == 1 && firstIsInner)) {
      const SEnd& a = ends[0];
      const SEnd& b = held == 2 ? ends[1] : ends[0];
      const bool aLeft = a.x < b.x;
      const SEnd& l = aLeft ? a : b;
      const SEnd& r = aLeft ? b : a;
      bool keep = true;
      if (!firstIsInner && (l.x == r.x || r.x < xStart || l.x > xEndLimit)) keep = false;
      if (!keep) return;
      if (!unordered && r.x == r.x && list.count < list.capacity) {
        // Field by field into place: a record built on the stack and copied
        // whole would be read before its parts reach the cache.
        SSpan& d = list.spans[list.count++];
        d.leftX = l.x;
        d.leftValue = l.value;
        d.leftExponent = l.exponent;
        d.leftWeight = l.weight;
        d.leftInner = l.inner;
        d.rightX = r.x;
        d.rightValue = r.value;
        d.rightExponent = r.exponent;
        d.rightWeight = r.weight;
        d.rightInner = r.inner;
        return;
      }
      Insert(SSpan{l.x, l.value, l.exponent, l.weight, l.inner, r.x, r.value, r.exponent, r.weight, r.inner});
    }
  }
  void Drop() { held = 0; }
  // After an emit: a diagonal crossing stays as the next span's first end.
  void CarryOver(bool diagonalCrossed) {
    if (diagonalCrossed) {
      ends[0] = ends[held - 1];
      held = 1;
      firstIsInner = ends[0].inner != 0;
    } else {
      held = 0;
    }
  }
};

}  // namespace

float CContour::SpanProfile(const SSpan& s, float x) {
  const float dL = std::fabs(x - s.leftX), dR = std::fabs(x - s.rightX);
  float v, e, w;
  if (dL + dR > 0.001f) {
    const float d = dL + dR;
    v = (dR * s.leftValue + dL * s.rightValue) / d;
    e = (dR * s.leftExponent + dL * s.rightExponent) / d;
    w = (dR * s.leftWeight + dL * s.rightWeight) / d;
  } else {
    v = 0.5f * (s.leftValue + s.rightValue);
    e = 0.5f * (s.leftExponent + s.rightExponent);
    w = 0.5f * (s.leftWeight + s.rightWeight);
  }
  const float g = 2 * e + 1;
  float p, q;
  if (g == 3.f) {  // the default exponent
    p = v * v * v;
    q = (1 - v) * (1 - v) * (1 - v);
  } else {
    p = std::pow(v, g);
    q = std::pow(1 - v, g);
  }
  auto clamp01 = [](float a) { return a < 0.f ? 0.f : (a > 1.f ? 1.f : a); };
  const float lo = clamp01(2 * w - 1), hi = clamp01(2 * w);
  return ((hi - lo) * v + lo) * (1 - q - p) + p;
}

namespace {

// The first index from `from` on where the monotone test `stops` holds
// (width when none): xs advances by about dx, so the estimate from
// `target` is only a few steps off.
template <class Stops>
[[gnu::always_inline]] inline u32 Boundary(const float* xs, u32 from, u32 width, double perX, float target, Stops stops) {
  const double est = (double(target) - xs[from]) * perX;
  u32 e = !(est > 0) ? from : (est >= double(width - from) ? width : from + u32(est));
  while (e > from && stops(xs[e - 1])) --e;
  while (e < width && !stops(xs[e])) ++e;
  return e;
}

// For xs that grow by 1 / perX a pixel: the first index from `from` on
// whose x is above `right` or not below `left` (width when there is none).
[[gnu::always_inline]] inline u32 RunEnd(const float* xs, u32 from, u32 width, double perX, float right, float left) {
  if (from >= width) return width;
  // x grows, so whichever bound comes first ends the run alone.
  if (left <= right) return Boundary(xs, from, width, perX, left, [left](float x) { return !(x < left); });
  if (left > right) return Boundary(xs, from, width, perX, right, [right](float x) { return x > right; });
  const u32 a = Boundary(xs, from, width, perX, right, [right](float x) { return x > right; });
  const u32 b = Boundary(xs, from, a, perX, left, [left](float x) { return !(x < left); });
  return b;
}

// The default exponent's profile (e is exactly 1 at every x, so g is 3):
// SpanProfile's arithmetic with selects instead of branches, over the ends
// held as plain values.
struct SCubicEnds {
  float lx, rx, lv, rv, lw, rw, midV, midW;
  explicit SCubicEnds(const SSpan& s)
      : lx(s.leftX), rx(s.rightX), lv(s.leftValue), rv(s.rightValue), lw(s.leftWeight), rw(s.rightWeight),
        midV(0.5f * (s.leftValue + s.rightValue)), midW(0.5f * (s.leftWeight + s.rightWeight)) {}
};

inline float CubicProfile(const SCubicEnds& s, float x) {
  const float dL = std::fabs(x - s.lx), dR = std::fabs(x - s.rx);
  const float d = dL + dR;
  const bool apart = d > 0.001f;
  // Both quotients are taken (by 1 when the ends meet) so that the choice is
  // a select, not a branch around a division.
  const float dd = apart ? d : 1.f;
  const float vq = (dR * s.lv + dL * s.rv) / dd, wq = (dR * s.lw + dL * s.rw) / dd;
  const float v = apart ? vq : s.midV;
  const float w = apart ? wq : s.midW;
  const float p = v * v * v;
  const float u = 1 - v;
  const float q = u * u * u;
  const float lo0 = 2 * w - 1, hi0 = 2 * w;
  const float lo1 = lo0 > 1.f ? 1.f : lo0, hi1 = hi0 > 1.f ? 1.f : hi0;
  const float lo = lo0 < 0.f ? 0.f : lo1, hi = hi0 < 0.f ? 0.f : hi1;
  return ((hi - lo) * v + lo) * (1 - q - p) + p;
}

// Whether CubicProfile holds over xs[0 .. count-1] (the ends' exponents are
// 1 and no distance can overflow).
bool IsCubic(const SSpan& s, const float* xs, u32 count) {
  return s.leftExponent == 1.f && s.rightExponent == 1.f && std::fabs(s.leftX) < 1e30f &&
         std::fabs(s.rightX) < 1e30f && std::fabs(xs[0]) < 1e30f && std::fabs(xs[count - 1]) < 1e30f;
}

// Raises value[k] to the span's profile at xs[k] where that is larger.
[[gnu::always_inline]] inline void RaiseToProfileBody(const SSpan& span, const float* __restrict xs, u32 count,
                                                      float* __restrict value) {
  if (!IsCubic(span, xs, count)) {
    for (u32 k = 0; k < count; ++k) {
      const float pr = CContour::SpanProfile(span, xs[k]);
      if (pr > value[k]) value[k] = pr;
    }
    return;
  }
  const SCubicEnds s(span);  // held apart from the rows it writes
  for (u32 k = 0; k < count; ++k) {
    const float pr = CubicProfile(s, xs[k]);
    value[k] = pr > value[k] ? pr : value[k];
  }
}

// A run that one default-exponent span reaches: its profile, limited to 1,
// written where it is above 0.
[[gnu::always_inline]] inline void WriteCubicRunBody(const SSpan& span, const float* __restrict xs, u32 count,
                                                     bool positive, float* __restrict out) {
  const SCubicEnds s(span);  // held apart from the row it writes
  // v or 1 - v, exactly, without a choice in the loop.
  const float base = positive ? 0.f : 1.f, sign = positive ? 1.f : -1.f;
  for (u32 k = 0; k < count; ++k) {
    const float pr = CubicProfile(s, xs[k]);
    const float v = pr < 1.f ? pr : 1.f;
    const float r = base + sign * v;
    const float kept = out[k];
    out[k] = pr > 0.f ? r : kept;  // a pixel without coverage keeps its value
  }
}

// The same loops compiled for AVX2 and chosen once at run time (not through
// an ifunc: its resolver runs before a sanitizer's run time is ready).
__attribute__((target("avx2"))) void RaiseToProfileAvx2(const SSpan& span, const float* __restrict xs, u32 count,
                                                        float* __restrict value) {
  RaiseToProfileBody(span, xs, count, value);
}
void RaiseToProfilePlain(const SSpan& span, const float* __restrict xs, u32 count, float* __restrict value) {
  RaiseToProfileBody(span, xs, count, value);
}
// CubicProfile in eight lanes, op for op (no fused steps: the file is built
// without contraction and these intrinsics have none). With both weights
// 0.5 the weight is 0.5 at every x (halving is exact and d / d is 1), so
// its quotient and clamps are left out. kWithin: every x lies in
// [left x, right x] and the ends are so far apart that d exceeds 0.001 at
// every x; then |x - left x| is x - left x, |x - right x| is right x - x
// (rounding is symmetric) and no lane takes the means.
template <bool kHalfWeight, bool kWithin>
__attribute__((target("avx2"), always_inline)) inline __m256 CubicProfile8(const SCubicEnds& s, __m256 x) {
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256 dL = kWithin ? _mm256_sub_ps(x, _mm256_set1_ps(s.lx))
                            : _mm256_and_ps(_mm256_sub_ps(x, _mm256_set1_ps(s.lx)), absMask);
  const __m256 dR = kWithin ? _mm256_sub_ps(_mm256_set1_ps(s.rx), x)
                            : _mm256_and_ps(_mm256_sub_ps(x, _mm256_set1_ps(s.rx)), absMask);
  const __m256 d = _mm256_add_ps(dL, dR);
  const __m256 apart = kWithin ? _mm256_castsi256_ps(_mm256_set1_epi32(-1))
                               : _mm256_cmp_ps(d, _mm256_set1_ps(0.001f), _CMP_GT_OQ);
  // Lanes that are not apart take the means: their quotients (by d, which
  // may be 0) are dropped by the select and raise nothing.
  const __m256 vq = _mm256_div_ps(
      _mm256_add_ps(_mm256_mul_ps(dR, _mm256_set1_ps(s.lv)), _mm256_mul_ps(dL, _mm256_set1_ps(s.rv))), d);
  const __m256 v = kWithin ? vq : _mm256_blendv_ps(_mm256_set1_ps(s.midV), vq, apart);
  const __m256 p = _mm256_mul_ps(_mm256_mul_ps(v, v), v);
  const __m256 u = _mm256_sub_ps(one, v);
  const __m256 q = _mm256_mul_ps(_mm256_mul_ps(u, u), u);
  const __m256 band = _mm256_sub_ps(_mm256_sub_ps(one, q), p);
  if constexpr (kHalfWeight) {
    // (hi - lo) v + lo with lo 0 and hi 1 is v (v is never -0).
    return _mm256_add_ps(_mm256_mul_ps(v, band), p);
  } else {
    const __m256 wq = _mm256_div_ps(
        _mm256_add_ps(_mm256_mul_ps(dR, _mm256_set1_ps(s.lw)), _mm256_mul_ps(dL, _mm256_set1_ps(s.rw))), d);
    const __m256 w = kWithin ? wq : _mm256_blendv_ps(_mm256_set1_ps(s.midW), wq, apart);
    const __m256 two = _mm256_set1_ps(2.f);
    const __m256 hi0 = _mm256_mul_ps(two, w);
    const __m256 lo0 = _mm256_sub_ps(hi0, one);
    const __m256 lo1 = _mm256_blendv_ps(lo0, one, _mm256_cmp_ps(lo0, one, _CMP_GT_OQ));
    const __m256 hi1 = _mm256_blendv_ps(hi0, one, _mm256_cmp_ps(hi0, one, _CMP_GT_OQ));
    const __m256 lo = _mm256_blendv_ps(lo1, zero, _mm256_cmp_ps(lo0, zero, _CMP_LT_OQ));
    const __m256 hi = _mm256_blendv_ps(hi1, zero, _mm256_cmp_ps(hi0, zero, _CMP_LT_OQ));
    return _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(hi, lo), v), lo), band), p);
  }
}

// Lanes k < n of eight.
__attribute__((target("avx2"), always_inline)) inline __m256i FirstLanes(u32 n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The profile limited to 1 (or 1 minus that), where it is above 0; `kept`
// elsewhere. The written lanes hold v > 0, so 0 + 1 v is v and 1 + -1 v is
// 1 - v.
template <bool kHalfWeight, bool kPositive, bool kWithin>
__attribute__((target("avx2"), always_inline)) inline __m256 CubicResult8(const SCubicEnds& s, __m256 x,
                                                                         __m256 kept) {
  const __m256 one = _mm256_set1_ps(1.f);
  const __m256 pr = CubicProfile8<kHalfWeight, kWithin>(s, x);
  const __m256 v = _mm256_blendv_ps(one, pr, _mm256_cmp_ps(pr, one, _CMP_LT_OQ));
  const __m256 r = kPositive ? v : _mm256_sub_ps(one, v);
  return _mm256_blendv_ps(kept, r, _mm256_cmp_ps(pr, _mm256_setzero_ps(), _CMP_GT_OQ));
}

template <bool kHalfWeight, bool kPositive, bool kWithin>
__attribute__((target("avx2"), always_inline)) inline void WriteCubicRun8(const SSpan& span,
                                                                         const float* __restrict xs, u32 count,
                                                                         float* __restrict out) {
  const SCubicEnds s(span);
  if (count >= 8) {
    // The last eight pixels are read before anything is stored, and written
    // again after the loop: the lanes both cover get the same values twice,
    // and no masked store is needed.
    const __m256 lastX = _mm256_loadu_ps(xs + count - 8), lastKept = _mm256_loadu_ps(out + count - 8);
    u32 k = 0;
    for (; k + 8 <= count; k += 8)
      _mm256_storeu_ps(out + k, CubicResult8<kHalfWeight, kPositive, kWithin>(s, _mm256_loadu_ps(xs + k),
                                                                              _mm256_loadu_ps(out + k)));
    if (k < count)
      _mm256_storeu_ps(out + count - 8, CubicResult8<kHalfWeight, kPositive, kWithin>(s, lastX, lastKept));
    return;
  }
  // A short run: masked loads and stores touch nothing past count.
  const __m256i m = FirstLanes(count);
  _mm256_maskstore_ps(out, m,
                      CubicResult8<kHalfWeight, kPositive, kWithin>(s, _mm256_maskload_ps(xs, m),
                                                                    _mm256_maskload_ps(out, m)));
}

// Which form of a one-span run holds over xs[0 .. count-1]: 4 when both
// weights are 0.5, 2 for a positive contour, 1 when the run lies within the
// span far from its ends (kWithin).
inline int CubicRunForm(const SSpan& span, const float* xs, u32 count, bool positive) {
  const bool half = span.leftWeight == 0.5f && span.rightWeight == 0.5f;
  // xs grows. d is (x - left x)(1 + e1) + (right x - x)(1 + e2), rounded
  // once more, |e| <= 2^-24: at least (right x - left x)(1 - 2^-22).
  const bool within = xs[0] >= span.leftX && xs[count - 1] <= span.rightX &&
                      (double(span.rightX) - double(span.leftX)) * (1.0 - 0x1p-22) > double(0.001f);
  return (half ? 4 : 0) | (positive ? 2 : 0) | (within ? 1 : 0);
}

__attribute__((target("avx2"))) void WriteCubicRunAvx2(const SSpan& span, const float* __restrict xs, u32 count,
                                                       bool positive, float* __restrict out) {
  switch (CubicRunForm(span, xs, count, positive)) {
    case 7: return WriteCubicRun8<true, true, true>(span, xs, count, out);
    case 6: return WriteCubicRun8<true, true, false>(span, xs, count, out);
    case 5: return WriteCubicRun8<true, false, true>(span, xs, count, out);
    case 4: return WriteCubicRun8<true, false, false>(span, xs, count, out);
    case 3: return WriteCubicRun8<false, true, true>(span, xs, count, out);
    case 2: return WriteCubicRun8<false, true, false>(span, xs, count, out);
    case 1: return WriteCubicRun8<false, false, true>(span, xs, count, out);
    default: return WriteCubicRun8<false, false, false>(span, xs, count, out);
  }
}
void WriteCubicRunPlain(const SSpan& span, const float* __restrict xs, u32 count, bool positive,
                        float* __restrict out) {
  WriteCubicRunBody(span, xs, count, positive, out);
}

// The same profile in sixteen lanes, op for op as CubicProfile8; the masks
// take the place of the blends.
template <bool kHalfWeight, bool kWithin>
__attribute__((target("avx2,avx512f"), always_inline)) inline __m512 CubicProfile16(const SCubicEnds& s, __m512 x) {
  const __m512 one = _mm512_set1_ps(1.f), zero = _mm512_setzero_ps();
  const __m512 dL = kWithin ? _mm512_sub_ps(x, _mm512_set1_ps(s.lx)) : _mm512_abs_ps(_mm512_sub_ps(x, _mm512_set1_ps(s.lx)));
  const __m512 dR = kWithin ? _mm512_sub_ps(_mm512_set1_ps(s.rx), x) : _mm512_abs_ps(_mm512_sub_ps(x, _mm512_set1_ps(s.rx)));
  const __m512 d = _mm512_add_ps(dL, dR);
  const __m512 vq = _mm512_div_ps(
      _mm512_add_ps(_mm512_mul_ps(dR, _mm512_set1_ps(s.lv)), _mm512_mul_ps(dL, _mm512_set1_ps(s.rv))), d);
  __m512 v = vq;
  __mmask16 apart = 0xffff;
  if constexpr (!kWithin) {
    apart = _mm512_cmp_ps_mask(d, _mm512_set1_ps(0.001f), _CMP_GT_OQ);
    v = _mm512_mask_blend_ps(apart, _mm512_set1_ps(s.midV), vq);
  }
  const __m512 p = _mm512_mul_ps(_mm512_mul_ps(v, v), v);
  const __m512 u = _mm512_sub_ps(one, v);
  const __m512 q = _mm512_mul_ps(_mm512_mul_ps(u, u), u);
  const __m512 band = _mm512_sub_ps(_mm512_sub_ps(one, q), p);
  if constexpr (kHalfWeight) {
    return _mm512_add_ps(_mm512_mul_ps(v, band), p);
  } else {
    const __m512 wq = _mm512_div_ps(
        _mm512_add_ps(_mm512_mul_ps(dR, _mm512_set1_ps(s.lw)), _mm512_mul_ps(dL, _mm512_set1_ps(s.rw))), d);
    const __m512 w = kWithin ? wq : _mm512_mask_blend_ps(apart, _mm512_set1_ps(s.midW), wq);
    const __m512 hi0 = _mm512_mul_ps(_mm512_set1_ps(2.f), w);
    const __m512 lo0 = _mm512_sub_ps(hi0, one);
    const __m512 lo1 = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(lo0, one, _CMP_GT_OQ), lo0, one);
    const __m512 hi1 = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hi0, one, _CMP_GT_OQ), hi0, one);
    const __m512 lo = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(lo0, zero, _CMP_LT_OQ), lo1, zero);
    const __m512 hi = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(hi0, zero, _CMP_LT_OQ), hi1, zero);
    return _mm512_add_ps(_mm512_mul_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(hi, lo), v), lo), band), p);
  }
}

// CubicResult8's stores in sixteen lanes: lanes in `lanes` whose profile is
// above 0 get it limited to 1 (or 1 minus that); the pixel is not read.
// (min(pr, 1) is pr < 1 ? pr : 1, NaN included.)
template <bool kHalfWeight, bool kPositive, bool kWithin>
__attribute__((target("avx2,avx512f"), always_inline)) inline void CubicStore16(const SCubicEnds& s, __m512 x,
                                                                              __mmask16 lanes, float* out) {
  const __m512 one = _mm512_set1_ps(1.f);
  const __m512 pr = CubicProfile16<kHalfWeight, kWithin>(s, x);
  const __m512 v = _mm512_maskz_min_ps(0xffff, pr, one);  // the unmasked form warns in GCC 12
  const __m512 r = kPositive ? v : _mm512_sub_ps(one, v);
  _mm512_mask_storeu_ps(out, lanes & _mm512_cmp_ps_mask(pr, _mm512_setzero_ps(), _CMP_GT_OQ), r);
}

template <bool kHalfWeight, bool kPositive, bool kWithin>
__attribute__((target("avx2,avx512f"), always_inline)) inline void WriteCubicRun16(const SSpan& span,
                                                                                 const float* __restrict xs, u32 count,
                                                                                 float* __restrict out) {
  const SCubicEnds s(span);
  u32 k = 0;
  for (; k + 16 <= count; k += 16)
    CubicStore16<kHalfWeight, kPositive, kWithin>(s, _mm512_loadu_ps(xs + k), 0xffff, out + k);
  if (k < count) {
    // Masked lanes are neither read nor written.
    const __mmask16 m = __mmask16((1u << (count - k)) - 1);
    CubicStore16<kHalfWeight, kPositive, kWithin>(s, _mm512_maskz_loadu_ps(m, xs + k), m, out + k);
  }
}

__attribute__((target("avx2,avx512f"))) void WriteCubicRunAvx512(const SSpan& span, const float* __restrict xs,
                                                                 u32 count, bool positive, float* __restrict out) {
  switch (CubicRunForm(span, xs, count, positive)) {
    case 7: return WriteCubicRun16<true, true, true>(span, xs, count, out);
    case 6: return WriteCubicRun16<true, true, false>(span, xs, count, out);
    case 5: return WriteCubicRun16<true, false, true>(span, xs, count, out);
    case 4: return WriteCubicRun16<true, false, false>(span, xs, count, out);
    case 3: return WriteCubicRun16<false, true, true>(span, xs, count, out);
    case 2: return WriteCubicRun16<false, true, false>(span, xs, count, out);
    case 1: return WriteCubicRun16<false, false, true>(span, xs, count, out);
    default: return WriteCubicRun16<false, false, false>(span, xs, count, out);
  }
}

}  // namespace

MaskFill::EIsa MaskFill::BestIsa() {
  static const EIsa best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2")) return EIsa::kAvx512;
    return __builtin_cpu_supports("avx2") ? EIsa::kAvx2 : EIsa::kPlain;
  }();
  return best;
}

namespace {

// A run of pixels that the same spans reach, outside the inner area: the
// largest profile, limited to 1, where it is above 0; other pixels are left.
template <MaskFill::EIsa kIsa>
[[gnu::always_inline]] inline void FillBand(const SSpan* s, const u32* active, u32 activeCount, const float* xs,
                                            u32 count, bool positive, float* out) {
  if (activeCount == 1 && IsCubic(s[active[0]], xs, count)) {
    if constexpr (kIsa == MaskFill::EIsa::kAvx512)
      WriteCubicRunAvx512(s[active[0]], xs, count, positive, out);
    else if constexpr (kIsa == MaskFill::EIsa::kAvx2)
      WriteCubicRunAvx2(s[active[0]], xs, count, positive, out);
    else
      WriteCubicRunPlain(s[active[0]], xs, count, positive, out);
    return;
  }
  constexpr u32 kChunk = 256;
  float value[kChunk];
  for (u32 at = 0; at < count; at += kChunk) {
    const u32 m = std::min(kChunk, count - at);
    std::fill(value, value + m, 0.f);
    for (u32 k = 0; k < activeCount; ++k) {
      if constexpr (kIsa != MaskFill::EIsa::kPlain)
        RaiseToProfileAvx2(s[active[k]], xs + at, m, value);
      else
        RaiseToProfilePlain(s[active[k]], xs + at, m, value);
    }
    float* o = out + at;
    for (u32 k = 0; k < m; ++k) {
      const float v = value[k] < 1.f ? value[k] : 1.f;
      const float r = positive ? v : 1.f - v;
      const float kept = o[k];
      o[k] = value[k] > 0.f ? r : kept;  // a pixel without coverage keeps its value
    }
  }
}

// The first index from `from` on whose x is not below t (xs grows).
[[gnu::always_inline]] inline u32 FirstAtLeast(const float* xs, u32 from, u32 width, double perX, float t) {
  if (from >= width) return width;
  // Touching spans: the next one starts where the last run stopped.
  if (!(xs[from] < t)) return from;
  return Boundary(xs, from, width, perX, t, [t](float x) { return !(x < t); });
}
// The first index from `from` on whose x is above t (xs grows).
[[gnu::always_inline]] inline u32 FirstAbove(const float* xs, u32 from, u32 width, double perX, float t) {
  if (from >= width) return width;
  // Pixels exactly on a shared end are rare: usually none is left.
  if (xs[from] > t) return from;
  return Boundary(xs, from, width, perX, t, [t](float x) { return x > t; });
}

// A row whose spans follow one another (each starts at or after the end of
// the one before) reaches every pixel with one span, or with two where one
// ends exactly where the next starts: the general walk's runs come straight
// from the span ends, without the active list. False (nothing written) when
// spans overlap, a span of no width or an inner left end touches another,
// or an end has no order.
template <MaskFill::EIsa kIsa>
[[gnu::always_inline]] inline bool FillSeparated(const SSpan* s, u32 n, bool positive, const float* xs, float dx,
                                                 u32 width, float* out) {
  if (n == 0 || !(s[0].leftX <= s[0].rightX)) return false;
  for (u32 i = 1; i < n; ++i) {
    const float l = s[i].leftX, r = s[i].rightX, before = s[i - 1].rightX;
    if (!(l <= r)) return false;
    if (l > before) continue;
    if (!(l == before && l < r && s[i - 1].leftX < before && !s[i].leftInner)) return false;
  }
  const double perX = 1.0 / dx;
  const float inside = positive ? 1.f : 0.f;
  bool parity = false;
  u32 px = 0;
  for (u32 i = 0; i < n && px < width; ++i) {
    // Up to the span's left end nothing reaches a pixel.
    const float right = s[i].rightX;
    const u32 gapEnd = FirstAtLeast(xs, px, width, perX, s[i].leftX);
    if (parity) std::fill(out + px, out + gapEnd, inside);
    px = gapEnd;
    const bool touches = i + 1 < n && s[i + 1].leftX == right;
    bool local = parity != (s[i].leftInner != 0);
    const u32 end = touches ? FirstAtLeast(xs, px, width, perX, right) : FirstAbove(xs, px, width, perX, right);
    if (end > px) {
      if (local) {
        std::fill(out + px, out + end, inside);
      } else {
        const u32 one = i;
        FillBand<kIsa>(s, &one, 1, xs + px, end - px, positive, out + px);
      }
    }
    px = end;
    if (touches) {
      // Pixels at the shared end: both spans reach them (the next one's left
      // end is not inner, so the parity there is the same).
      const u32 shared = FirstAbove(xs, px, width, perX, right);
      if (shared > px) {
        if (local) {
          std::fill(out + px, out + shared, inside);
        } else {
          const u32 both[2] = {i, i + 1};
          FillBand<kIsa>(s, both, 2, xs + px, shared - px, positive, out + px);
        }
      }
      px = shared;
    }
    if (s[i].leftInner || s[i].rightInner) parity = !parity;
  }
  return true;
}

// xs[px]: the pixel's x, accumulated from xStart by dx in f32 (the same for
// every row of a buffer, so it is computed once). Built once plain and once
// for AVX2 with the band runs inlined: a row has a run per span.
template <MaskFill::EIsa kIsa>
[[gnu::always_inline]] inline void FillRowBody(const SSpan* s, u32 n, bool positive, const float* xs, float dx,
                                               u32 width, float* out, float* suffixMinLeft, u32* order,
                                               u32* active) {
  if (dx > 0.f && FillSeparated<kIsa>(s, n, positive, xs, dx, width, out)) return;
  // suffixMinLeft[i]: the smallest left x of spans i..n-1. While x is below
  // it and not past span i's right end, no span reaches x and nothing
  // changes: such pixels are inside (parity) or skipped.
  float m = INFINITY;
  for (u32 i = n; i-- > 0;) {
    const float l = s[i].leftX;
    suffixMinLeft[i] = m = (l < m || m != m) ? l : m;  // fmin, without the call
  }
  // With x growing, the spans reaching x (left x <= x, not yet passed) are
  // kept in an active list fed in order of left x.
  const bool growing = dx > 0.f;
  const double perX = 1.0 / dx;
  for (u32 i = 0; i < n; ++i) order[i] = i;
  // Spans that do not overlap come sorted by left x already. (The order of
  // spans with equal left x does not matter: they are fed together and only
  // their largest profile and their parity count.)
  const auto byLeft = [s](u32 a, u32 b) { return s[a].leftX < s[b].leftX; };
  if (growing && !std::is_sorted(order, order + n, byLeft)) std::sort(order, order + n, byLeft);
  u32 fed = 0, activeCount = 0;
  const float inside = positive ? 1.f : 0.f;
  bool parity = false;
  u32 index = 0;
  u32 px = 0;
  while (px < width) {
    const float x = xs[px];
    while (index < n && s[index].rightX < x) {
      if (s[index].leftInner || s[index].rightInner) parity = !parity;
      ++index;
    }
    if (index >= n) return;
    if (x < suffixMinLeft[index]) {
      const float right = s[index].rightX, left = suffixMinLeft[index];
      u32 end;
      if (growing) {
        // xs never decreases: the run ends at the first x above right or
        // at least left.
        end = RunEnd(xs, px + 1, width, perX, right, left);
      } else {
        end = px + 1;
        while (end < width && xs[end] <= right && xs[end] < left) ++end;
      }
      if (parity) std::fill(out + px, out + end, inside);
      px = end;
      continue;
    }
    if (growing) {
      while (fed < n && s[order[fed]].leftX <= x) active[activeCount++] = order[fed++];
      u32 kept = 0;
      bool local = parity;
      for (u32 k = 0; k < activeCount; ++k) {
        const u32 i = active[k];
        if (i < index) continue;  // passed for good
        active[kept++] = i;
        if (s[i].leftInner) local = !local;
      }
      activeCount = kept;
      // The active spans stay the same up to the first x above the indexed
      // span's right end or at the next span's left end.
      const float right = s[index].rightX;
      const float nextLeft = fed < n ? s[order[fed]].leftX : INFINITY;
      const u32 end = RunEnd(xs, px + 1, width, perX, right, nextLeft);
      if (local) {
        std::fill(out + px, out + end, inside);
      } else {
        FillBand<kIsa>(s, active, activeCount, xs + px, end - px, positive, out + px);
      }
      px = end;
      continue;
    }
    bool local = parity;
    float value = 0.f;
    for (u32 i = index; i < n; ++i) {
      if (!(s[i].leftX <= x)) continue;
      if (s[i].leftInner) local = !local;
      const float pr = CContour::SpanProfile(s[i], x);
      if (pr > value) value = pr;
    }
    float result = -1.f;
    if (local) result = 1.f;
    else if (value > 0.f) result = value < 1.f ? value : 1.f;
    if (result >= 0.f) out[px] = positive ? result : 1.f - result;
    ++px;
  }
}

__attribute__((target("avx2,avx512f"), flatten)) void FillRowAvx512(const SSpan* s, u32 n, bool positive,
                                                                   const float* xs, float dx, u32 width, float* out,
                                                                   float* suffixMinLeft, u32* order, u32* active) {
  FillRowBody<MaskFill::EIsa::kAvx512>(s, n, positive, xs, dx, width, out, suffixMinLeft, order, active);
}
__attribute__((target("avx2"), flatten)) void FillRowAvx2(const SSpan* s, u32 n, bool positive, const float* xs,
                                                          float dx, u32 width, float* out, float* suffixMinLeft,
                                                          u32* order, u32* active) {
  FillRowBody<MaskFill::EIsa::kAvx2>(s, n, positive, xs, dx, width, out, suffixMinLeft, order, active);
}
void FillRowPlain(const SSpan* s, u32 n, bool positive, const float* xs, float dx, u32 width, float* out,
                  float* suffixMinLeft, u32* order, u32* active) {
  FillRowBody<MaskFill::EIsa::kPlain>(s, n, positive, xs, dx, width, out, suffixMinLeft, order, active);
}

}  // namespace

void MaskFill::FillRow(EIsa isa, const SSpan* s, u32 n, bool positive, const float* xs, float dx, u32 width,
                       float* out, float* suffixMinLeft, u32* order, u32* active) {
  // Never more than the processor has.
  if (isa > BestIsa()) isa = BestIsa();
  (isa == EIsa::kAvx512 ? FillRowAvx512 : isa == EIsa::kAvx2 ? FillRowAvx2 : FillRowPlain)(
      s, n, positive, xs, dx, width, out, suffixMinLeft, order, active);
}

namespace {

void FillRow(const SSpan* s, u32 n, bool positive, const float* xs, float dx, u32 width, float* out,
             float* suffixMinLeft, u32* order, u32* active) {
  MaskFill::FillRow(MaskFill::BestIsa(), s, n, positive, xs, dx, width, out, suffixMinLeft, order, active);
}

// x of every pixel, accumulated from x0 by dx in f32 as the fill expects.
void PixelXs(std::vector<float>& xs, u32 width, float x0, float dx) {
  xs.resize(width);
  float x = x0;
  for (u32 i = 0; i < width; ++i, x += dx) xs[i] = x;
}

// Cell q (ending at ring vertex q) goes into every row from floor(min y) to
// floor(max y). Outlines too tall for a table keep the full walk.
void BuildCellIndex(CContour& c) {
  CContour::SCellIndex& ix = c.cellIndex;
  ix.valid = true;
  ix.usable = false;
  ix.ring.clear();
  ix.rowStart.clear();
  ix.cells.clear();
  for (CMvListNode* n = c.vertices.GetHeadPosition(); n; n = n->next) ix.ring.push_back(CMvList<SVertexPair>::ItemOf(n));
  const size_t nv = ix.ring.size();
  if (nv < 3) return;
  double lo = INFINITY, hi = -INFINITY;
  for (const SVertexPair* v : ix.ring) {
    lo = std::fmin(lo, std::fmin(v->innerY, v->outerY));
    hi = std::fmax(hi, std::fmax(v->innerY, v->outerY));
  }
  if (!(hi - lo < 65536.0)) return;
  ix.base = std::floor(lo);
  const size_t rows = size_t(std::floor(hi) - ix.base) + 1;
  std::vector<u32> first(nv), last(nv);
  size_t total = 0;
  for (size_t q = 0; q < nv; ++q) {
    const SVertexPair& P = *ix.ring[q ? q - 1 : nv - 1];
    const SVertexPair& Q = *ix.ring[q];
    const double a = std::fmin(std::fmin(P.innerY, Q.innerY), std::fmin(P.outerY, Q.outerY));
    const double b = std::fmax(std::fmax(P.innerY, Q.innerY), std::fmax(P.outerY, Q.outerY));
    first[q] = u32(std::floor(a) - ix.base);
    last[q] = u32(std::floor(b) - ix.base);
    total += last[q] - first[q] + 1;
  }
  if (total > (size_t(1) << 24)) return;
  ix.rowStart.assign(rows + 1, 0);
  for (size_t q = 0; q < nv; ++q)
    for (u32 r = first[q]; r <= last[q]; ++r) ++ix.rowStart[r + 1];
  for (size_t r = 0; r < rows; ++r) ix.rowStart[r + 1] += ix.rowStart[r];
  ix.cells.resize(total);
  std::vector<u32> fill(ix.rowStart.begin(), ix.rowStart.end() - 1);
  for (size_t q = 0; q < nv; ++q)
    for (u32 r = first[q]; r <= last[q]; ++r) ix.cells[fill[r]++] = u32(q);
  ix.usable = true;
}

// Contour c's spans on the line at y, sorted, into `list`. The cell index
// and the cells' edge classes are made here when missing (RasterizeRows
// makes them all before its workers start, so these only read then).
void WalkLine(CContour& c, SSpanList list, double y, double xStart, double xEnd) {
  list.count = 0;
  const u32 nv = c.vertices.GetCount();
  if (nv < 3) return;
  SCell cell{list, y, float(xStart), float(xEnd - 1.0), {}, 0, false, false};
  CContour::SCellIndex& ix = c.cellIndex;
  if (!ix.valid) BuildCellIndex(c);
  const u32* begin = nullptr;
  const u32* end = nullptr;
  u32 all = 0;
  if (ix.usable) {
    const double r = std::floor(y - ix.base);
    if (!(r >= 0) || r >= double(ix.rowStart.size() - 1)) return;
    begin = ix.cells.data() + ix.rowStart[size_t(r)];
    end = ix.cells.data() + ix.rowStart[size_t(r) + 1];
  } else {
    all = nv;
  }
  for (u32 k = 0;; ++k) {
    u32 qi;
    if (ix.usable) {
      if (begin == end) break;
      qi = *begin++;
    } else {
      if (k == all) break;
      qi = k;
    }
    const SVertexPair& P = *ix.ring[qi ? qi - 1 : nv - 1];
    SVertexPair& Q = *ix.ring[qi];
    // No edge can cross: a crossing needs one end at or above y and one below.
    const bool above = y <= P.innerY;
    if ((y <= Q.innerY) == above && (y <= P.outerY) == above && (y <= Q.outerY) == above) continue;
    if (Q.edgeClass == 0) Q.edgeClass = EdgeClass(P, Q);
    cell.held = 0;
    switch (Q.edgeClass) {
      case 1:
        cell.InnerEdge(P, Q);
        cell.OuterEdge(P, Q);
        if (P.detached) cell.Connector(P);
        if (Q.detached) cell.Connector(Q);
        cell.Emit();
        break;
      case 2: {
        cell.InnerEdge(P, Q);
        cell.Connector(P);
        const bool d = cell.Diagonal(P, Q);
        cell.Emit();
        cell.CarryOver(d);
        cell.OuterEdge(P, Q);
        cell.Connector(Q);
        cell.Emit();
        break;
      }
      case 3: {
        cell.InnerEdge(P, Q);
        cell.Connector(Q);
        const bool d = cell.Diagonal(Q, P);
        cell.Emit();
        cell.CarryOver(d);
        cell.OuterEdge(P, Q);
        cell.Connector(P);
        cell.Emit();
        break;
      }
      default:
        cell.InnerEdge(P, Q);
        cell.OuterEdge(P, Q);
        cell.Diagonal(Q, P);
        cell.Diagonal(P, Q);
        cell.Emit();
        break;
    }
  }
  cell.Finish();
}

// Everything WalkLine would make lazily, made now: afterwards lines of c
// can be walked on several threads at once.
void BuildLazyParts(CContour& c) {
  const u32 nv = c.vertices.GetCount();
  if (nv < 3) return;
  if (!c.cellIndex.valid) BuildCellIndex(c);
  const std::vector<SVertexPair*>& ring = c.cellIndex.ring;
  for (size_t q = 0; q < ring.size(); ++q) {
    SVertexPair& Q = *ring[q];
    if (Q.edgeClass == 0) Q.edgeClass = EdgeClass(*ring[q ? q - 1 : ring.size() - 1], Q);
  }
}

// One worker's row state: RasterizeContourLine's contour spans and the
// mask's fill arrays, owned by the worker.
struct SRowScratch {
  SSpan* spans = nullptr;
  u32 spanCount = 0, spanCapacity = 0;
  std::vector<float> suffixMinLeft;
  std::vector<u32> order;  // the span order, then the active list
  SRowScratch() = default;
  SRowScratch(const SRowScratch&) = delete;
  SRowScratch& operator=(const SRowScratch&) = delete;
  ~SRowScratch() { ::operator delete(spans); }
};

// What RasterizeLine does to one row without collecting, over the worker's
// scratch. Throws std::bad_alloc when the fill arrays cannot grow.
void RasterizeRowInto(const CMvShadingMask::CData& contours, SRowScratch& w, double y, double xStart, double xEnd,
                      const float* xs, float dx, u32 width, float* out) {
  for (u32 i = 0; i < contours.GetCount(); ++i) {
    CContour& c = *contours.GetAt(i);
    WalkLine(c, SSpanList{w.spans, w.spanCount, w.spanCapacity}, y, xStart, xEnd);
    if (!w.spanCount) continue;
    if (w.spanCount > w.suffixMinLeft.size()) {
      w.suffixMinLeft.resize(w.spanCapacity);
      w.order.resize(2 * size_t(w.spanCapacity));
    }
    FillRow(w.spans, w.spanCount, c.positive != 0, xs, dx, width, out, w.suffixMinLeft.data(), w.order.data(),
            w.order.data() + w.suffixMinLeft.size());
  }
}

// Threads kept for RasterizeRows: starting and joining a thread costs about
// as much as a small mask, so they wait between calls. One call uses them at
// a time; a call that finds them busy (another mask, or a call from inside a
// job) works alone. Never destroyed: the threads wait until the process ends.
class CRowPool {
 public:
  static CRowPool& Get() {
    static CRowPool* const pool = new CRowPool;
    return *pool;
  }
  // job(arg, slot) on the calling thread (slot 0) and on up to `helpers`
  // pool threads, pool thread k always in slot k + 1 (so that a job can give
  // each thread the same part of its work every time); back when every
  // thread that took the job has returned. Threads that come after the
  // caller's own run are not waited for (the job is closed to them): waking
  // a thread can cost more than a band of rows. False (nothing run) when the
  // pool is busy.
  bool Run(void (*job)(void*, u32), void* arg, u32 helpers) {
    std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    helpers = std::min(helpers, kMaxHelpers);
    // Threads that cannot be started leave their share to the others.
    try {
      while (m_threads.size() < helpers)
        m_threads.emplace_back([this, seen = m_generation, slot = u32(m_threads.size()) + 1] { Loop(seen, slot); });
    } catch (...) {
    }
    m_job.store(job, std::memory_order_relaxed);
    m_arg.store(arg, std::memory_order_relaxed);
    m_finished.store(0, std::memory_order_relaxed);
    ++m_generation;
    // Threads that spin see the job without a lock; sleeping ones are woken
    // (the job and its count are in one word, taken with a compare-exchange:
    // a lock here made the threads queue for it at every job).
    m_state.store(State(m_generation, helpers, 0), std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst)) {
      { std::lock_guard<std::mutex> lock(m_mutex); }
      m_wake.notify_all();
    }
    job(arg, 0);
    const u32 taken = u32(m_state.exchange(State(m_generation, 0, 0), std::memory_order_acq_rel) & 0xffff);
    // The threads that took the job are at most a band from the end: a
    // short spin saves the sleep and wake-up.
    for (u32 spin = 0; spin < kSpins && m_finished.load(std::memory_order_acquire) != taken; ++spin) _mm_pause();
    if (m_finished.load(std::memory_order_acquire) != taken) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_callerWaits.store(true, std::memory_order_seq_cst);
      m_done.wait(lock, [&] { return m_finished.load(std::memory_order_acquire) == taken; });
      m_callerWaits.store(false, std::memory_order_relaxed);
    }
    return true;
  }

 private:
  static constexpr u32 kMaxHelpers = 63;
  static constexpr u32 kSpins = 20000;
  static constexpr int kIdleSpinUs = 200;

  // The job's generation, the threads it may have (0 once closed) and the
  // threads that took it.
  static u64 State(u32 generation, u32 open, u32 taken) { return (u64(generation) << 32) | (open << 16) | taken; }
  static u32 Generation(u64 state) { return u32(state >> 32); }

  void Loop(u32 seen, u32 slot) {
    for (;;) {
      // Masks come a frame after another: a thread that stays awake a
      // little after its job takes the next one without a wake-up.
      u64 s = m_state.load(std::memory_order_acquire);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kIdleSpinUs);
      while (Generation(s) == seen) {
        for (int k = 0; k < 64; ++k) _mm_pause();
        s = m_state.load(std::memory_order_acquire);
        if (Generation(s) == seen && std::chrono::steady_clock::now() > until) break;
      }
      if (Generation(s) == seen) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sleepers.fetch_add(1, std::memory_order_seq_cst);
        m_wake.wait(lock, [&] { return Generation(m_state.load(std::memory_order_seq_cst)) != seen; });
        m_sleepers.fetch_sub(1, std::memory_order_relaxed);
        s = m_state.load(std::memory_order_acquire);
      }
      seen = Generation(s);
      // Take the job if this slot is one of its own and it is still open.
      bool took = false;
      while (Generation(s) == seen && slot <= ((s >> 16) & 0xffff) && (s & 0xffff) < ((s >> 16) & 0xffff)) {
        if (m_state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
          took = true;
          break;
        }
      }
      if (!took) continue;
      // The caller changes the job only after the threads that took it are
      // back.
      m_job.load(std::memory_order_relaxed)(m_arg.load(std::memory_order_relaxed), slot);
      m_finished.fetch_add(1, std::memory_order_seq_cst);
      if (m_callerWaits.load(std::memory_order_seq_cst)) {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_done.notify_one();
      }
    }
  }

  std::mutex m_busy;   // held by the call using the threads (it alone changes what follows up to m_state)
  std::vector<std::thread> m_threads;
  u32 m_generation = 0;
  std::atomic<void (*)(void*, u32)> m_job{nullptr};
  std::atomic<void*> m_arg{nullptr};
  std::atomic<u64> m_state{0};
  std::atomic<u32> m_finished{0};
  std::mutex m_mutex;  // for sleeping and waking only
  std::condition_variable m_wake, m_done;
  std::atomic<u32> m_sleepers{0};
  std::atomic<bool> m_callerWaits{false};
};

}  // namespace

void CContour::InsertSpan(const SSpan& span) { InsertSpanSorted(SSpanList{spans, spanCount, spanCapacity}, span); }

void CMvShadingMask::RasterizeContourLine(CContour* c, double y, double xStart, double xEnd, u32 width, u32 row,
                                          float* buffer, bool collectSpans) {
  WalkLine(*c, SSpanList{c->spans, c->spanCount, c->spanCapacity}, y, xStart, xEnd);
  if (!collectSpans && c->spanCount && buffer) {
    if (c->spanCount > m_fillScratchSize) {
      delete[] m_fillScratch;
      m_fillScratch = new float[c->spanCapacity];
      m_fillScratchSize = c->spanCapacity;
      m_fillOrder.resize(2 * size_t(c->spanCapacity));
    }
    u32* order = m_fillOrder.data();
    const float x0 = float(xStart), dx = float((xEnd - xStart) / width);
    if (m_pixelXs.size() != width || m_pixelXStart != x0 || m_pixelDx != dx) {
      PixelXs(m_pixelXs, width, x0, dx);
      m_pixelXStart = x0;
      m_pixelDx = dx;
    }
    FillRow(c->spans, c->spanCount, c->positive != 0, m_pixelXs.data(), dx, width, buffer + size_t(row) * width,
            m_fillScratch, order, order + m_fillScratchSize);
  }
}

void CMvShadingMask::RasterizeLine(double y, double xStart, double xEnd, u32 width, u32 row, float* buffer,
                                   bool collectSpans) {
  for (u32 i = 0; i < m_data->GetCount(); ++i) {
    CContour* c = m_data->GetAt(i);
    RasterizeContourLine(c, y, xStart, xEnd, width, row, buffer, collectSpans);
    if (!collectSpans) continue;
    if (m_spanCount + c->spanCount > m_spanCapacity) {
      const u32 capacity = m_spanCapacity + c->spanCount + 1000;
      void* grown = ::operator new(sizeof(CContour::SSpan) * capacity, std::nothrow);
      if (!grown) continue;
      if (m_spanCount) std::memcpy(grown, m_spans, sizeof(CContour::SSpan) * m_spanCount);
      ::operator delete(m_spans);
      m_spans = grown;
      m_spanCapacity = capacity;
    }
    if (c->spanCount)
      std::memcpy(static_cast<CContour::SSpan*>(m_spans) + m_spanCount, c->spans,
                  sizeof(CContour::SSpan) * c->spanCount);
    m_spanCount += c->spanCount;
    if (m_rowTable && row < m_rasterHeight) {
      // Rows skipped since the last store get empty ranges; entries never
      // fall below an earlier one.
      const u32 before = m_rowTable[m_rowsStored];
      for (u32 k = m_rowsStored + 1; k <= row; ++k) m_rowTable[k] = before;
      for (u32 k = row + 1; k <= m_rasterHeight; ++k) m_rowTable[k] = m_spanCount;
      if (row + 1 > m_rowsStored) m_rowsStored = row + 1;
    }
  }
  if (collectSpans && row == 0) {
    m_lineStartX = xStart;
    m_lineEndX = xEnd;
  }
}

u32 CMvShadingMask::RasterThreads() {
  u32 n = std::thread::hardware_concurrency();
  // A process kept to some cores gains nothing from more threads than those.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int allowed = CPU_COUNT(&set);
    if (allowed > 0 && (n == 0 || u32(allowed) < n)) n = u32(allowed);
  }
  return std::clamp(n, 1u, 8u);
}

bool CMvShadingMask::RasterizeRows(double yFirst, double yScale, double yOffset, double xStart, double xEnd,
                                   u32 width, u32 firstRow, u32 rowCount, float* buffer, u32 threads,
                                   const std::atomic<u8>* cancel, bool clearRows) {
  const auto clear = [=](u32 from, u32 to) {
    if (clearRows && buffer && from < to)
      std::memset(buffer + (size_t(firstRow) + from) * width, 0, sizeof(float) * width * (to - from));
  };
  const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed) != 0; };
  if (!rowCount || !width || !buffer) return !cancelled();
  if (cancelled()) {
    clear(0, rowCount);
    return false;
  }
  const float x0 = float(xStart), dx = float((xEnd - xStart) / width);
  std::vector<float> xs;
  try {
    for (u32 i = 0; i < m_data->GetCount(); ++i) BuildLazyParts(*m_data->GetAt(i));
    PixelXs(xs, width, x0, dx);
  } catch (const std::bad_alloc&) {
    clear(0, rowCount);
    return false;
  }
  MaskFill::BestIsa();  // settled before the workers ask
  // Each worker owns a stretch of the rows and takes bands from its front;
  // a worker done with its own takes bands from the back of the stretch with
  // the most rows left. With the same mask again (the next frame's) each
  // thread then writes mostly the rows it wrote last time, which are still in
  // its own cache: lines that move to another core's cost several times more.
  constexpr u32 kBandRows = 32, kMinBandRows = 4;
  // Below this many pixels the threads cost more than they save.
  constexpr u64 kThreadedPixels = u64(1) << 16;
  const u32 bands = (rowCount + kBandRows - 1) / kBandRows;
  if (rowCount < 2 * kBandRows || u64(width) * rowCount < kThreadedPixels) threads = 1;
  threads = std::min(threads ? threads : 1u, bands);
  // Rows [front, back) of a stretch are not taken yet: front in the low
  // half, back in the high one, changed together.
  struct alignas(64) SStretch {
    std::atomic<u64> range;
  };
  std::vector<SStretch> stretches;
  try {
    stretches = std::vector<SStretch>(threads);
  } catch (const std::bad_alloc&) {
    clear(0, rowCount);
    return false;
  }
  for (u32 k = 0; k < threads; ++k) {
    const u64 front = u64(rowCount) * k / threads, back = u64(rowCount) * (k + 1) / threads;
    stretches[k].range.store(front | (back << 32), std::memory_order_relaxed);
  }
  // A band from the front or the back of stretch k: whole bands while the
  // stretch is long, shrinking towards its end so that the workers finish
  // together (rows can differ in cost by far more than their count).
  const auto take = [&](u32 k, bool fromFront, u32& first, u32& last) {
    u64 v = stretches[k].range.load(std::memory_order_relaxed);
    for (;;) {
      const u32 front = u32(v), back = u32(v >> 32);
      if (front >= back) return false;
      const u32 left = back - front;
      const u32 n = std::min(left, left > 2 * kBandRows ? kBandRows : std::clamp(left / 2, kMinBandRows, kBandRows));
      const u64 next = fromFront ? v + n : v - (u64(n) << 32);
      if (stretches[k].range.compare_exchange_weak(v, next, std::memory_order_relaxed)) {
        first = fromFront ? front : back - n;
        last = first + n;
        return true;
      }
    }
  };
  const auto nextBand = [&](u32 own, u32& first, u32& last) {
    if (take(own, true, first, last)) return true;
    for (;;) {
      u32 most = 0, victim = threads;
      for (u32 k = 0; k < threads; ++k) {
        const u64 v = stretches[k].range.load(std::memory_order_relaxed);
        const u32 left = u32(v >> 32) > u32(v) ? u32(v >> 32) - u32(v) : 0;
        if (left > most) most = left, victim = k;
      }
      if (victim == threads) return false;
      if (take(victim, false, first, last)) return true;
    }
  };

  const CData& contours = *m_data;
  std::atomic<bool> stop{false}, failed{false}, stopped{false};
  // A worker that stops clears what is left of its band (the row it was on
  // included); rows no band reached are cleared at the end.
  const auto work = [&](u32 slot) noexcept {
    u32 r = 0, last = 0;
    try {
      SRowScratch scratch;
      u32 first;
      while (nextBand(slot % threads, first, last)) {
        for (r = first; r < last; ++r) {
          if (stop.load(std::memory_order_relaxed)) return clear(r, last);
          if (cancelled()) {
            stopped.store(true, std::memory_order_relaxed);
            stop.store(true, std::memory_order_relaxed);
            return clear(r, last);
          }
          float* out = buffer + (size_t(firstRow) + r) * width;
          if (clearRows) std::memset(out, 0, sizeof(float) * width);
          RasterizeRowInto(contours, scratch, (yFirst + r) * yScale + yOffset, xStart, xEnd, xs.data(), dx, width,
                           out);
        }
      }
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
      stop.store(true, std::memory_order_relaxed);
      clear(r, last);
    }
  };
  const auto run = [](void* job, u32 slot) { (*static_cast<decltype(work)*>(job))(slot); };
  if (threads <= 1 || !CRowPool::Get().Run(run, const_cast<void*>(static_cast<const void*>(&work)), threads - 1))
    work(0);
  for (u32 k = 0; k < threads; ++k) {
    const u64 v = stretches[k].range.load();
    if (u32(v) < u32(v >> 32)) clear(u32(v), u32(v >> 32));
  }
  return !failed.load() && !stopped.load();
}

}  // namespace Tinctor
