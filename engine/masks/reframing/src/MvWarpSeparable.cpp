// The general sampling of an axis-aligned transformation, filtered
// separably: the weight of tap (n, m) is wy[m]·wx[n] in the scalar rule, so
// each destination row is a vertical sum over the source rows followed by a
// horizontal sum per pixel, and S = seed + Σwy·Σwx. Taps, table positions
// and weights are those of ScalarRow; only the order of the sums differs.
#include <algorithm>
#include <new>
#include <vector>

#include "tinctor/kernels/resample.h"
#include "warp_internal.h"

namespace MvWarpDetail {
namespace {

// One pixel's four channels; the unaligned form for rows of the caller's.
typedef float Pixel4 __attribute__((vector_size(16)));
typedef float Pixel4u __attribute__((vector_size(16), aligned(4)));

// Every destination position along one axis: its taps inside the source
// and the sum of all its visited weights (outside taps included).
struct SAxisTaps {
  std::vector<i32> first;
  std::vector<u32> count;
  std::vector<u32> offset;
  std::vector<float> total;
  std::vector<u8> visited;
  std::vector<float> weights;
};

// Positions start at `start` and advance by `step` in single precision, as
// the scalar loop walks them.
void MeasureAxis(const float* table, float start, float step, u32 outputs, float radius, float k, u32 taps,
                 u32 size, SAxisTaps& a) {
  a.first.resize(outputs);
  a.count.resize(outputs);
  a.offset.resize(outputs);
  a.total.resize(outputs);
  a.visited.resize(outputs);
  a.weights.reserve(std::min<u64>(u64(outputs) * taps, u64(outputs) * (u64(size) + 1)));
  float p = start;
  for (u32 i = 0; i < outputs; ++i, p += step) {
    const i32 k0 = FloorToInt(p - radius) + 1;
    a.visited[i] = k0 < static_cast<i64>(size) && static_cast<i64>(k0) + taps >= 0;
    a.first[i] = 0;
    a.count[i] = 0;
    a.offset[i] = static_cast<u32>(a.weights.size());
    float sum = 0;
    if (a.visited[i]) {
      float u = (static_cast<float>(k0) - p) * k;
      for (u32 n = 0; n < taps; ++n, u += k) {
        const float w = TableEntry(table, u);
        sum += w;
        const i64 at = static_cast<i64>(k0) + n;
        if (at < 0 || at >= static_cast<i64>(size)) continue;
        if (!a.count[i]) a.first[i] = static_cast<i32>(at);
        a.weights.push_back(w);
        ++a.count[i];
      }
    }
    a.total[i] = sum;
  }
}

void ZeroRow(float* out, u32 wd) { std::fill(out, out + u64(wd) * 4, 0.0f); }

}  // namespace

bool SeparableRows(const SFootprint& fp, const u8* src, i64 srcStep, u32 ws, u32 hs, u32 wd, u32 hd, u32 nx,
                   u32 ny, float x0, float y0, float dx, float dy, const std::function<float*(u32)>& rowAt,
                   const std::function<void(u32)>& done) {
  // Tables past this size are not worth building (a reduction near the cap).
  constexpr u64 kMaxTableEntries = u64(1) << 26;
  if (u64(wd) * nx > kMaxTableEntries || u64(hd) * ny > kMaxTableEntries) return false;
  SAxisTaps cols, rows;
  std::vector<Pixel4> vertical;
  std::vector<float> reciprocal;
  i32 c0 = 0, c1 = 0;
  try {
    MeasureAxis(fp.table, x0, dx, wd, fp.rx, fp.kx, nx, ws, cols);
    MeasureAxis(fp.table, y0, dy, hd, fp.ry, fp.ky, ny, hs, rows);
    bool any = false;
    for (u32 i = 0; i < wd; ++i) {
      if (!cols.count[i]) continue;
      const i32 end = cols.first[i] + static_cast<i32>(cols.count[i]);
      c0 = any ? std::min(c0, cols.first[i]) : cols.first[i];
      c1 = any ? std::max(c1, end) : end;
      any = true;
    }
    vertical.resize(static_cast<size_t>(c1 - c0));
    reciprocal.resize(wd);
  } catch (const std::bad_alloc&) {
    return false;
  }

  for (u32 j = 0; j < hd; ++j) {
    float* out = rowAt(j);
    if (!rows.visited[j] || !rows.count[j] || c1 <= c0) {
      ZeroRow(out, wd);
      done(j);
      continue;
    }
    // Columns c0 .. c1 - 1 summed down the row's taps.
    Pixel4* v = vertical.data();
    const u32 span = static_cast<u32>(c1 - c0);
    const float* wy = rows.weights.data() + rows.offset[j];
    for (u32 m = 0; m < rows.count[j]; ++m) {
      const Pixel4u* line = reinterpret_cast<const Pixel4u*>(src + i64(rows.first[j] + i32(m)) * srcStep) + c0;
      const float w = wy[m];
      if (m == 0) {
        for (u32 c = 0; c < span; ++c) v[c] = w * line[c];
      } else {
        for (u32 c = 0; c < span; ++c) v[c] += w * line[c];
      }
    }
    // The row's reciprocals in one pass, which the vectoriser takes four
    // or more at a time.
    const float sy = rows.total[j];
    float* inv = reciprocal.data();
    const float* sx = cols.total.data();
    for (u32 i = 0; i < wd; ++i) inv[i] = 1.0f / (Tinctor::kWeightSumSeed + sy * sx[i]);
    Pixel4u* o = reinterpret_cast<Pixel4u*>(out);
    for (u32 i = 0; i < wd; ++i) {
      if (!cols.visited[i]) {
        o[i] = Pixel4{0, 0, 0, 0};
        continue;
      }
      const float* wx = cols.weights.data() + cols.offset[i];
      const Pixel4* p = v + (cols.first[i] - c0);
      Pixel4 acc = {0, 0, 0, 0};
      const u32 taps = cols.count[i];
      if (taps == 4) {  // every inner column of an enlargement
        acc += wx[0] * p[0];
        acc += wx[1] * p[1];
        acc += wx[2] * p[2];
        acc += wx[3] * p[3];
      } else {
        for (u32 n = 0; n < taps; ++n) acc += wx[n] * p[n];
      }
      o[i] = acc * inv[i];
    }
    done(j);
  }
  return true;
}

}  // namespace MvWarpDetail
