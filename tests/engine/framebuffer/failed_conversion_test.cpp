// A failed ConvertFormat or Resize leaves the buffer byte for byte as it
// was: every route is run with its first, second, ... allocation refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fastfb_test_util.h"

namespace {

using Buffer = CMvFastFrameBuffer;

// Refuses the n-th aligned allocation (1-based) and every block of at least
// limit bytes while in scope; counts the calls.
class CRefusingAllocations {
 public:
  CRefusingAllocations(u64 refuse, u64 limit) {
    s_calls = 0;
    s_refuse = refuse;
    s_limit = limit;
    s_refused = false;
    SetAllocatorHooks(
        [](u64 size) -> void* {
          ++s_calls;
          if (s_calls == s_refuse || size >= s_limit) {
            s_refused = true;
            return nullptr;
          }
          return std::malloc(size ? size : 1);
        },
        [](void* p) { std::free(p); });
  }
  ~CRefusingAllocations() { SetAllocatorHooks(nullptr, nullptr); }
  static bool Refused() { return s_refused; }

 private:
  static inline u64 s_calls = 0, s_refuse = 0, s_limit = 0;
  static inline bool s_refused = false;
};

struct SShape {
  u32 width, height;
  bool planar;
  u32 depth, layout, order;
};

// Every plane byte and every field a caller can see.
struct SSnapshot {
  std::vector<u32> fields;
  std::vector<const u8*> data;
  std::vector<std::vector<u8>> bytes;
  explicit SSnapshot(const Buffer& b) {
    fields = {b.GetState(),  b.GetWidth(),      b.GetHeight(),       b.IsPlanar(),   b.GetDepth(),
              b.GetLayout(), b.GetChannelOrder(), b.GetChannelCount(), b.GetPlaneCount(), b.GetLineStride()};
    for (u32 p = 0; p < 4; ++p) {
      fields.push_back(b.GetChannelMask(p));
      data.push_back(b.GetPlaneData(p));
      if (p < b.GetPlaneCount())
        bytes.emplace_back(b.GetPlaneData(p), b.GetPlaneData(p) + b.GetPlaneBytes());
    }
  }
  bool operator==(const SSnapshot&) const = default;
};

// Rec. 709 luma and chroma, so that a matrix step changes the samples.
const double kEncode[12] = {0.2126, 0.7152, 0.0722, 0, -0.1146, -0.3854, 0.5, 0.5, 0.5, -0.4542, -0.0458, 0.5};

void Fill(Buffer& b) {
  b.SetMatrix(kEncode, false);
  for (u32 p = 0; p < b.GetPlaneCount(); ++p) {
    u8* d = b.GetPlaneData(p);
    for (u64 i = 0; i < b.GetPlaneBytes(); ++i) d[i] = u8(i * 37 + p * 11 + (i >> 8));
    // Float and half samples stay finite and small.
    if (b.GetDepth() == 2)
      for (u64 i = 3; i < b.GetPlaneBytes(); i += 4) d[i] = 0x3E;
    if (b.GetDepth() == 3)
      for (u64 i = 1; i < b.GetPlaneBytes(); i += 2) d[i] = 0x38;
  }
}

// Runs op on a fresh buffer of the shape with the first, second, ...
// allocation refused until it succeeds untouched by a refusal; every failure
// must leave the buffer as it was. Returns how many refusals were tried.
template <class Op>
u32 EveryRefusal(const SShape& s, Op op, const std::string& what) {
  for (u32 n = 1; n < 200; ++n) {
    Buffer b(s.width, s.height, s.planar, s.depth, s.layout, s.order, false, false);
    if (!b.Allocate()) {
      ADD_FAILURE() << what;
      return n;
    }
    Fill(b);
    const SSnapshot before(b);
    bool ok, refused;
    {
      CRefusingAllocations refuse(n, ~u64(0));
      ok = op(b);
      refused = CRefusingAllocations::Refused();
    }
    if (!ok) {
      EXPECT_TRUE(SSnapshot(b) == before) << what << ": refusing allocation " << n;
      if (!refused) {
        ADD_FAILURE() << what << " fails without a refusal";
        return n;
      }
    }
    if (!refused) {
      EXPECT_TRUE(ok) << what;
      return n;
    }
  }
  ADD_FAILURE() << what << ": too many allocations";
  return 0;
}

struct SConvertCase {
  SShape from;
  u32 depth, layout, order;
  bool planar;
};

constexpr u32 k8 = 1, kFloat = 2, kHalf = 3, k16 = 4, k10 = 10;

// One case per route of the conversion, and the in-place steps each route
// takes on the caller's planes: swizzles, same-size depth changes, matrices
// and hue models in float.
const SConvertCase kConvertCases[] = {
    {{16, 4, false, k8, 1, 1}, k8, 1, 6, false},       // swizzle alone
    {{16, 4, false, k16, 1, 6}, kHalf, 1, 6, false},   // same-size depth alone
    {{16, 4, true, k8, 6, 25}, kFloat, 6, 25, true},   // wider planes alone
    {{64, 64, false, k8, 1, 1}, k16, 1, 6, false},     // swizzle, then widen
    {{64, 8, false, k8, 1, 1}, kFloat, 3, 1, false},   // matrix through float, then widen
    {{16, 4, false, kHalf, 3, 1}, kFloat, 1, 6, false},  // half to float, layout 3
    {{16, 4, false, k16, 1, 1}, kHalf, 1, 6, false},   // same size in place, then swizzle
    {{16, 4, false, k16, 1, 6}, k10, 3, 1, false},     // same size, matrix in float
    {{16, 4, true, k8, 6, 25}, k16, 1, 6, false},      // planar packed wider
    {{16, 4, true, k8, 6, 25}, kFloat, 1, 1, false},   // planar packed wider in one pass
    {{16, 4, true, k16, 6, 25}, k8, 1, 6, false},      // planar packed narrower
    {{16, 4, true, kFloat, 6, 25}, kFloat, 7, 25, true},  // hue model in float in place
    {{16, 4, true, k8, 6, 25}, k8, 7, 25, true},       // hue model through float
    {{16, 4, false, k8, 4, 1}, k8, 1, 6, false},       // 4:2:2 to RGBA
    {{16, 4, false, k16, 5, 1}, kFloat, 1, 1, false},  // 4:2:0 to RGBA
    {{16, 4, false, kFloat, 1, 6}, k8, 6, 25, true},   // narrower to planes
    {{16, 4, false, kHalf, 1, 1}, k16, 8, 25, true},   // same size, then matrix
    {{16, 4, true, k8, 15, 33}, k16, 1, 6, false},     // mosaic to RGBA
    {{16, 4, true, k16, 6, 25}, kHalf, 6, 25, true},   // same size on three planes in turn
    {{16, 4, true, k16, 1, 1}, k10, 1, 1, true},       // same size on four planes
};

TEST(FailedConversion, EveryRefusedAllocationLeavesTheBufferAsItWas) {
  for (const SConvertCase& c : kConvertCases) {
    const std::string what = std::to_string(c.from.depth) + "/" + std::to_string(c.from.layout) + "/" +
                             std::to_string(c.from.order) + (c.from.planar ? "p" : "") + " -> " +
                             std::to_string(c.depth) + "/" + std::to_string(c.layout) + "/" + std::to_string(c.order) +
                             (c.planar ? "p" : "");
    EveryRefusal(c.from, [&](Buffer& b) { return b.ConvertFormat(c.depth, c.layout, c.order, c.planar); }, what);
  }
}

// A block limit that lets the same-size scratch through but not the wider
// plane: the swizzle and the half-to-float chain had already changed the
// caller's samples when the widening failed.
TEST(FailedConversion, RefusedWiderPlaneKeepsTheSamples) {
  struct SCase {
    SShape from;
    u32 depth, layout, order;
    u64 limit;
  } cases[] = {
      {{64, 64, false, k8, 1, 1}, k16, 1, 6, 16 << 10},
      {{64, 32, false, kHalf, 1, 1}, kFloat, 3, 1, 32 << 10},
  };
  for (const SCase& c : cases) {
    Buffer b(c.from.width, c.from.height, c.from.planar, c.from.depth, c.from.layout, c.from.order, false, false);
    ASSERT_TRUE(b.Allocate());
    Fill(b);
    const SSnapshot before(b);
    {
      CRefusingAllocations refuse(0, c.limit);
      EXPECT_FALSE(b.ConvertFormat(c.depth, c.layout, c.order, false));
    }
    EXPECT_EQ(b.GetChannelOrder(), c.from.order);
    EXPECT_TRUE(SSnapshot(b) == before) << c.from.depth;
  }
}

struct SResizeCase {
  SShape from;
  u32 width, height, reduce, enlarge;
  bool keepFloat;
};

const SResizeCase kResizeCases[] = {
    {{32, 16, false, k8, 1, 1}, 8, 4, 2, 2, false},       // halvings
    {{8, 4, false, k16, 1, 1}, 16, 8, 2, 2, false},       // doubling
    {{16, 8, false, kHalf, 1, 1}, 8, 4, 2, 2, false},     // half through float
    {{20, 10, false, k8, 1, 1}, 7, 5, 2, 4, false},       // halve, resample, halve
    {{20, 10, true, k8, 6, 25}, 30, 15, 3, 3, false},     // resample planes
    {{20, 10, false, kHalf, 1, 1}, 13, 7, 1, 4, false},   // half in float and back
    {{20, 10, false, kHalf, 1, 1}, 13, 7, 3, 3, false},   // half resampled directly
    {{24, 12, false, kFloat, 1, 1}, 5, 5, 5, 3, false},   // box pyramid
};

TEST(FailedResize, EveryRefusedAllocationLeavesTheBufferAsItWas) {
  for (const SResizeCase& c : kResizeCases) {
    const std::string what = std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " depth " +
                             std::to_string(c.from.depth) + " -> " + std::to_string(c.width) + "x" +
                             std::to_string(c.height);
    EveryRefusal(c.from, [&](Buffer& b) { return b.Resize(c.width, c.height, c.reduce, c.enlarge, c.keepFloat); },
                 what);
  }
}

}  // namespace
