// OpenCL C source of the "ShadingMask" module. Both kernels shade a pixel at
// (x, y + 0.5), the sample of the CPU rasteriser's lines, with its band profile.
#include <mutex>

#include "tinctor/masks/MvMaskGpu.h"

namespace Tinctor {

namespace {

// The host must match this text by hand: Span is ten 4-byte fields, the layout uploaded from
// CContour::SSpan, and the parameters follow the order in which the host binds them. BandProfile
// runs from 0 at v = 0 to 1 at v = 1, and w bends the middle: with v = 0.5 and e = 1, p and q are
// 0.125, so w = 0.5 gives 0.5 and w = 1 gives 0.875. Overlapping spans or triangles combine by
// maximum, so the order of triangles within a tile does not change the result.
const char* const kShadingMaskSource = R"CL(
typedef struct {
  float lx, lv, le, lw;
  uint li;
  float rx, rv, re, rw;
  uint ri;
} Span;

float BandProfile(float v, float e, float w) {
  float g = 2.0f * e + 1.0f;
  float p, q;
  if (g == 3.0f) {
    p = v * v * v;
    q = (1.0f - v) * (1.0f - v) * (1.0f - v);
  } else {
    p = pow(v, g);
    q = pow(1.0f - v, g);
  }
  float lo = clamp(2.0f * w - 1.0f, 0.0f, 1.0f), hi = clamp(2.0f * w, 0.0f, 1.0f);
  return ((hi - lo) * v + lo) * (1.0f - q - p) + p;
}

float SpanProfile(Span s, float x) {
  float dl = fabs(x - s.lx), dr = fabs(x - s.rx);
  float v, e, w;
  if (dl + dr > 0.001f) {
    float d = dl + dr;
    v = (dr * s.lv + dl * s.rv) / d;
    e = (dr * s.le + dl * s.re) / d;
    w = (dr * s.lw + dl * s.rw) / d;
  } else {
    v = 0.5f * (s.lv + s.rv);
    e = 0.5f * (s.le + s.re);
    w = 0.5f * (s.lw + s.rw);
  }
  return BandProfile(v, e, w);
}

// data: the row table (height + 1 words), then the spans of all rows. The
// host checks the table against the span count before the upload.
__kernel void ShadingMaskKernel(float lineEnd, float lineStart, uint width, uint height, __global float* out,
                                __global const uint* data) {
  uint px = get_global_id(0), py = get_global_id(1);
  if (px >= width || py >= height) return;
  float x = lineStart + (float)px * ((lineEnd - lineStart) / (float)width);
  __global const Span* spans = (__global const Span*)(data + height + 1);
  bool inside = false;
  float value = 0.0f;
  for (uint i = data[py]; i < data[py + 1]; ++i) {
    Span s = spans[i];
    if (s.rx < x) {
      if (s.li || s.ri) inside = !inside;
      continue;
    }
    if (!(s.lx <= x)) continue;
    if (s.li) inside = !inside;
    value = fmax(value, SpanProfile(s, x));
  }
  out[py * width + px] = inside ? 1.0f : fmin(value, 1.0f);
}

// data: layers x tileCount blocks of 256 words, then 18 floats a triangle.
// An edge equation's sign tells the vertex order: with their sum negative the
// stored vertices 1 and 2 are the caller's 2 and 1.
__kernel void RasterizationKernel(__global float* out, __global const uint* data, uint outputWidth, uint4 rect,
                                  uint4 fullRect, uint2 fullSize, uint tilesAcross, uint tileCount, uint layers) {
  uint px = get_global_id(0), py = get_global_id(1);
  if (px < rect.x || py < rect.y || px >= rect.z || py >= rect.w) return;
  uint tile = (py / 32) * tilesAcross + px / 32;
  if (tile >= tileCount) return;
  float x = (float)px, y = (float)py + 0.5f;
  __global const float* tris = (__global const float*)(data + (size_t)layers * tileCount * 256);
  float value = 0.0f;
  for (uint l = 0; l < layers; ++l) {
    __global const uint* block = data + ((size_t)l * tileCount + tile) * 256;
    uint n;
    if (block[254] == 0xFFFFFFFFu) n = block[255] == 0xFFFFFFFFu ? 0u : block[255];
    else n = block[255] == 0xFFFFFFFFu ? 255u : 256u;
    for (uint k = 0; k < n; ++k) {
      __global const float* t = tris + 18 * (size_t)block[k];
      float e0 = t[0] * x + t[1] * y + t[2];
      float e1 = t[3] * x + t[4] * y + t[5];
      float e2 = t[6] * x + t[7] * y + t[8];
      float sum = e0 + e1 + e2;
      if (sum == 0.0f) continue;
      if (sum > 0.0f ? (e0 < 0.0f || e1 < 0.0f || e2 < 0.0f) : (e0 > 0.0f || e1 > 0.0f || e2 > 0.0f)) continue;
      float l0 = e0 / sum, l1 = (sum > 0.0f ? e1 : e2) / sum, l2 = (sum > 0.0f ? e2 : e1) / sum;
      float v = l0 * t[9] + l1 * t[10] + l2 * t[11];
      float e = l0 * t[12] + l1 * t[13] + l2 * t[14];
      float w = l0 * t[15] + l1 * t[16] + l2 * t[17];
      value = fmax(value, BandProfile(clamp(v, 0.0f, 1.0f), e, w));
    }
    if (n < 256u) break;
  }
  out[(size_t)(py - rect.y) * outputWidth + (px - rect.x)] = fmin(value, 1.0f);
}
)CL";

}  // namespace

// CGpuKernelCache::LookUp calls this before each module search, so repeated calls must stay cheap
// and calls from several threads must be allowed.
void RegisterShadingMaskModule() {
  // call_once makes other callers wait until the first registration has finished, so none of them
  // searches for the module too early. If the registration throws, the flag stays unset and the
  // next call tries again.
  static std::once_flag once;
  // The name must equal the module name given to g_spanKernels and g_triangleKernels, since LookUp
  // searches by that one. The source is a string literal, so its pointer stays valid for the whole
  // run.
  std::call_once(once, [] { GBR::RegisterModuleSource("ShadingMask", kShadingMaskSource); });
}

}  // namespace Tinctor
