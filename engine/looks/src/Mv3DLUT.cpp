// The LUT object: data, domain, sampling, resampling and the digest.
#include "tinctor/looks/Mv3DLUT.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/geometry/MvAnimation.h"

namespace Tinctor {

namespace {

// A fresh block of n floats, 16-byte aligned; null when it cannot be had.
std::shared_ptr<SMvLUTBlock> NewBlock(u64 floats) {
  // Both the record and its floats come from calls that report failure by null, so running out of
  // memory here reaches callers as a null block.
  std::shared_ptr<SMvLUTBlock> block(new (std::nothrow) SMvLUTBlock);
  if (!block) return nullptr;
  // The extra 16 bytes leave room to round the start up: an allocation ending in hex 8 moves
  // forward 8 bytes to the next multiple of 16. SampleUnchecked loads entries with aligned SSE
  // loads and depends on this.
  block->allocation = AlignedAlloc(floats * 4 + 16);
  if (!block->allocation) return nullptr;
  block->data = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block->allocation) + 15) &
                                         ~uintptr_t(15));
  return block;
}

}  // namespace

// Frees the pointer as allocated, not the rounded data pointer, once the last LUT sharing the
// block lets go.
SMvLUTBlock::~SMvLUTBlock() { AlignedFree(allocation); }

// Zero passes too, so UpsampleToPowerOfTwo reports success on an empty LUT without resampling.
bool IsPowerOfTwo(u32 v) { return (v & (v - 1)) == 0; }

// Doubles start until it reaches target: target 20 from start 3 goes 3, 6, 12, 24. A start of zero
// would never grow, hence the early return; 64-bit arithmetic lets the result saturate instead of
// wrapping.
u32 RoundUpByDoubling(u32 target, u32 start) {
  if (start == 0) return 0;
  u64 v = start;
  while (v < target) v *= 2;
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(v);
}

CMv3DLUT::CMv3DLUT() : timeStamp(CMvDateTime::Now()) {
  for (int c = 0; c < 4; ++c) {
    domainMin[c] = 0.0f;
    domainMax[c] = 1.0f;
  }
}

CMv3DLUT::~CMv3DLUT() { Clear(); }

// The raw pointers are only views into the block and must change together with it. Size, strides
// and domain are left to the caller.
void CMv3DLUT::AttachBlock(std::shared_ptr<SMvLUTBlock> block) {
  m_block = std::move(block);
  allocation = m_block ? m_block->allocation : nullptr;
  data = m_block ? m_block->data : nullptr;
  subLUT = m_block ? m_block->subLUT.get() : nullptr;
}

// Takes ownership of sub in either case: without a block to hold it, sub is deleted on return. The
// digest covers the sub-LUT's data, so a cached one is dropped.
bool CMv3DLUT::SetSubLUT(CMv3DLUT* sub) {
  std::shared_ptr<CMv3DLUT> owned(sub);
  if (!m_block) return false;
  m_block->subLUT = std::move(owned);
  subLUT = m_block->subLUT.get();
  delete[] digest;
  digest = nullptr;
  return true;
}

// Shares the source's block rather than copying its floats. The digest is copied by value because
// each LUT deletes its own array.
void CMv3DLUT::CopyFields(const CMv3DLUT& source) {
  is3D = source.is3D;
  size = source.size;
  rowStride = source.rowStride;
  sliceStride = source.sliceStride;
  AttachBlock(source.m_block);
  fileName = source.fileName;
  std::memcpy(domainMin, source.domainMin, sizeof domainMin);
  std::memcpy(domainMax, source.domainMax, sizeof domainMax);
  std::memcpy(textureScale, source.textureScale, sizeof textureScale);
  std::memcpy(textureOffset, source.textureOffset, sizeof textureOffset);
  std::memcpy(indexScale, source.indexScale, sizeof indexScale);
  m_madeByScript = source.m_madeByScript;
  if (source.digest) {
    if (!digest) digest = new u8[16];
    std::memcpy(digest, source.digest, 16);
  } else {
    delete[] digest;
    digest = nullptr;
  }
}

bool CMv3DLUT::Allocate(u32 n, bool cube) {
  if ((cube && n > kMaxCubeSize) || n > kMaxTableSize) return false;
  // A block of the same shape is reused only when no other LUT holds it; its old values and domain
  // then stay in place.
  if (m_block && !shared && m_block.use_count() == 1 && n == size && u8(cube) == is3D) return true;
  Clear();
  const u64 floats = cube ? u64(n) * n * n * 4 : u64(n) * 4;
  std::shared_ptr<SMvLUTBlock> block = NewBlock(floats);
  if (!block) return false;
  AttachBlock(std::move(block));
  size = n;
  is3D = cube ? 1 : 0;
  rowStride = cube ? n * 4 : 0;
  sliceStride = cube ? n * n * 4 : 0;
  // Must follow the assignment of size, from which the index and texture scales are derived.
  SetDomain(0.0f, 1.0f);
  return true;
}

void CMv3DLUT::Clear() {
  ReleaseData();
  data = nullptr;
  allocation = nullptr;
  subLUT = nullptr;
  size = 0;
  is3D = 0;
  rowStride = sliceStride = 0;
  delete[] digest;
  digest = nullptr;
  fileName.Empty();
  m_madeByScript = false;
}

u32 CMv3DLUT::GetDataSize() const { return is3D ? size * size * size * 16 : size * 16; }

// Call after size is set. The index scale maps the domain onto nodes 0 to size - 1, so 33 entries
// over 0..1 give 32; a range of 0.0001 or less is treated as 0.0001 to avoid dividing by almost
// nothing.
void CMv3DLUT::SetDomain(const float mn[4], const float mx[4]) {
  std::memcpy(domainMin, mn, sizeof domainMin);
  std::memcpy(domainMax, mx, sizeof domainMax);
  const float n = float(size);
  for (int c = 0; c < 3; ++c) {
    const float range = domainMax[c] - domainMin[c];
    indexScale[c] = std::fabs(double(range)) > 0.0001 ? (n - 1) / range : (n - 1) * 10000.0f;
  }
  // Maps the domain ends to the centres of the first and last texels: with 33 entries over 0..1, 0
  // becomes 0.5/33 and 1 becomes 32.5/33.
  for (int c = 0; c < 4; ++c) {
    textureScale[c] = (1.0f - 1.0f / n) / (domainMax[c] - domainMin[c]);
    textureOffset[c] = 0.5f / n - textureScale[c] * domainMin[c];
  }
}

void CMv3DLUT::SetDomain(float lo, float hi) {
  const float mn[4] = {lo, lo, lo, lo};
  const float mx[4] = {hi, hi, hi, hi};
  SetDomain(mn, mx);
}

// Computed on first request and then cached, so later writes through data do not show in it until
// the cached digest is dropped.
const u8* CMv3DLUT::GetDigest() {
  if (digest) return digest;
  if (!data || size == 0) return nullptr;
  CMvMD5CheckSum md5;
  md5.Add(reinterpret_cast<const u8*>(data), GetDataSize());
  if (subLUT && subLUT->data) md5.Add(reinterpret_cast<const u8*>(subLUT->data), subLUT->GetDataSize());
  digest = new u8[16];
  std::memcpy(digest, md5.GetDigest(), 16);
  return digest;
}

CMvString CMv3DLUT::GetDigestText() {
  CMvString text;
  if (const u8* d = GetDigest()) {
    text.EncodeBinary(d, 16, true);
    text.MakeUpper();
  }
  return text;
}

// The sub-LUT runs first, and its output is the input to this LUT's own lookup.
void CMv3DLUT::Apply(float rgb[3]) const {
  if (subLUT) subLUT->Apply(rgb);
  Sample(rgb);
}

void CMv3DLUT::Sample(float rgb[3]) const {
  if (size < 2 || !data) return;
  SampleUnchecked(rgb);
}

// Needs data and a size of at least 2, because it reads node idx + 1; Sample checks both.
void CMv3DLUT::SampleUnchecked(float rgb[3]) const {
  const i32 last = i32(size) - 1;
  i32 idx[3];
  float frac[3];
  for (int c = 0; c < 3; ++c) {
    // Clamp as a float before truncating: NaN and huge inputs must not
    // reach the integer conversion. Less than one step below the minimum
    // still extrapolates from the first two nodes.
    const float x = (rgb[c] - domainMin[c]) * indexScale[c];
    // The top end uses the last cell with fraction 1, which keeps idx + 1 inside the table. With
    // 33 nodes over 0..1, an input of 0.51 gives x = 16.32, so index 16 and fraction 0.32.
    if (x >= float(last)) {
      idx[c] = last - 1;
      frac[c] = 1.0f;
    } else if (x > -1.0f) {
      idx[c] = i32(x);
      frac[c] = x - float(idx[c]);
    } else {
      // NaN fails both comparisons above and so lands on the first node.
      idx[c] = 0;
      frac[c] = 0.0f;
    }
  }
  if (!is3D) {
    for (int c = 0; c < 3; ++c) {
      const float a = data[idx[c] * 4 + c];
      const float b = data[(idx[c] + 1) * 4 + c];
      rgb[c] = a + (b - a) * frac[c];
    }
    return;
  }
  // Entries are 16-byte aligned RGBA quads: the seven lerps run on all four
  // channels at once, in the same order of operations as one channel.
  const float* p = data + idx[0] * 4 + idx[1] * rowStride + idx[2] * sliceStride;
  const u32 dg = rowStride, db = sliceStride;
  const __m128 fr = _mm_set1_ps(frac[0]), fg = _mm_set1_ps(frac[1]), fb = _mm_set1_ps(frac[2]);
  auto lerp = [](__m128 a, __m128 b, __m128 f) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)); };
  // The digits name the green and blue neighbour: red is blended first, then green, then blue.
  const __m128 c00 = lerp(_mm_load_ps(p), _mm_load_ps(p + 4), fr);
  const __m128 c10 = lerp(_mm_load_ps(p + dg), _mm_load_ps(p + dg + 4), fr);
  const __m128 c01 = lerp(_mm_load_ps(p + db), _mm_load_ps(p + db + 4), fr);
  const __m128 c11 = lerp(_mm_load_ps(p + db + dg), _mm_load_ps(p + db + dg + 4), fr);
  const __m128 c = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
  alignas(16) float out[4];
  _mm_store_ps(out, c);
  rgb[0] = out[0];
  rgb[1] = out[1];
  rgb[2] = out[2];
}

// The maximum caps the rounded size: 33 becomes 64 under a limit of 256, but 200 under a limit of
// 128 shrinks to 128.
bool CMv3DLUT::UpsampleToPowerOfTwo(u32 maximum) {
  if (IsPowerOfTwo(size)) return true;
  u32 p = 1;
  while (p < size) p *= 2;
  return Resample(p < maximum ? p : maximum);
}

namespace {

// Three curves through n values (component c of each of n entries spaced by
// stride floats), evaluated at m new times into out (same spacing rule).
struct SCurveLine {
  CMvAnimation curve[3];
  SCurveLine() {
    for (auto& a : curve) {
      a.SetInterpolation(CMvAnimation::kFiniteDiff);
      a.SetExtrapolation(CMvAnimation::kHold);
    }
  }
};

// Keys are spread evenly over 0..1, whatever the LUT's domain. Old keys go first because callers
// reuse the same curves for many lines.
bool Fit(CMvAnimation (&curves)[3], const float* in, u32 n, u64 stride) {
  for (auto& a : curves) a.RemoveAllKeys();
  for (u32 k = 0; k < n; ++k) {
    const double t = n > 1 ? double(k) / double(n - 1) : 0.0;
    for (int c = 0; c < 3; ++c)
      if (curves[c].SetKey(in[k * stride + c], t, true) == CMvAnimation::kNoKey) return false;
  }
  return true;
}

void Evaluate(const CMvAnimation (&curves)[3], float* out, u32 m, u64 stride) {
  for (u32 j = 0; j < m; ++j) {
    const double t = m > 1 ? double(j) / double(m - 1) : 0.0;
    for (int c = 0; c < 3; ++c) out[j * stride + c] = float(curves[c].Evaluate(t));
    out[j * stride + 3] = 1.0f;
  }
}

}  // namespace

// Works along one axis at a time, red, green, then blue, into a new block. The LUT itself is
// untouched until that block is complete, so a failure leaves it as it was.
bool CMv3DLUT::Resample(u32 m) {
  const u32 n = size;
  if (m == n) return true;
  if (m == 0 || n == 0 || !data) return false;
  if ((is3D && m > kMaxCubeSize) || m > kMaxTableSize) return false;
  std::shared_ptr<SMvLUTBlock> block;
  try {
    if (!is3D) {
      block = NewBlock(u64(m) * 4);
      if (!block) return false;
      SCurveLine line;
      if (!Fit(line.curve, data, n, 4)) return false;
      Evaluate(line.curve, block->data, m, 4);
    } else {
      const u64 mm = u64(m) * m;
      // Holds the larger of the old and new slice counts, since the blue pass reads n slices and
      // writes m in the same memory. Going from 64 to 33 needs 64 slices of 33 x 33, of which 33
      // remain in use.
      block = NewBlock(mm * (m > n ? m : n) * 4);
      if (!block) return false;
      SCurveLine line;
      std::vector<float> reds(u64(m) * 4);
      // One green curve for each new red position, gaining a key from every green row of the
      // current blue slice.
      std::vector<SCurveLine> perRed(m);
      std::vector<float> column(u64(n) * 4);
      for (u32 b = 0; b < n; ++b) {
        for (u32 j = 0; j < m; ++j)
          for (auto& a : perRed[j].curve) a.RemoveAllKeys();
        for (u32 g = 0; g < n; ++g) {
          const float* row = data + u64(b) * sliceStride + u64(g) * rowStride;
          if (!Fit(line.curve, row, n, 4)) return false;
          Evaluate(line.curve, reds.data(), m, 4);
          const double t = n > 1 ? double(g) / double(n - 1) : 0.0;
          for (u32 j = 0; j < m; ++j)
            for (int c = 0; c < 3; ++c)
              if (perRed[j].curve[c].SetKey(reds[j * 4 + c], t, true) == CMvAnimation::kNoKey)
                return false;
        }
        float* slice = block->data + u64(b) * mm * 4;
        // Starts at red j and steps a whole row at a time, so each curve fills one line along
        // green.
        for (u32 j = 0; j < m; ++j) Evaluate(perRed[j].curve, slice + u64(j) * 4, m, u64(m) * 4);
      }
      // Pass 2: along blue, in place; each column is read before it is written.
      for (u32 g = 0; g < m; ++g)
        for (u32 r = 0; r < m; ++r) {
          float* base = block->data + (u64(g) * m + r) * 4;
          for (u32 b = 0; b < n; ++b)
            for (int c = 0; c < 3; ++c) column[b * 4 + c] = base[u64(b) * mm * 4 + c];
          if (!Fit(line.curve, column.data(), n, 4)) return false;
          Evaluate(line.curve, base, m, mm * 4);
        }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Taken over before Clear, so the sub-LUT stays alive when the old block is released.
  block->subLUT = m_block ? m_block->subLUT : nullptr;
  // The new data is this LUT's own: a share of a cache entry ends here.
  const CMvString name = fileName;
  const bool script = m_madeByScript;
  float mn[4], mx[4];
  std::memcpy(mn, domainMin, sizeof mn);
  std::memcpy(mx, domainMax, sizeof mx);
  const u8 cube = is3D;
  Clear();
  AttachBlock(std::move(block));
  fileName = name;
  m_madeByScript = script;
  is3D = cube;
  size = m;
  rowStride = cube ? m * 4 : 0;
  sliceStride = cube ? m * m * 4 : 0;
  // The domain is unchanged, but its scales depend on the new size.
  SetDomain(mn, mx);
  return true;
}

// Samples each channel along its own axis with the other two held at the domain minimum, going
// through Apply so that a sub-LUT is included. The caller owns the result.
CMv3DLUT* CMv3DLUT::ExtractCurves(u32 minimumSize) const {
  if (!is3D || size < 2 || !data) return nullptr;
  const u32 n = size > minimumSize ? size : minimumSize;
  CMv3DLUT* out = new (std::nothrow) CMv3DLUT;
  if (!out) return nullptr;
  if (!out->Allocate(n, false)) {
    delete out;
    return nullptr;
  }
  float step[3];
  for (int c = 0; c < 3; ++c) step[c] = (domainMax[c] - domainMin[c]) / float(n - 1);
  for (u32 k = 0; k < n; ++k) {
    float* e = out->data + k * 4;
    for (int c = 0; c < 3; ++c) {
      float rgb[3] = {domainMin[0], domainMin[1], domainMin[2]};
      rgb[c] = domainMin[c] + float(k) * step[c];
      Apply(rgb);
      e[c] = rgb[c];
    }
    e[3] = 1.0f;
  }
  out->SetDomain(domainMin, domainMax);
  return out;
}

}  // namespace Tinctor
