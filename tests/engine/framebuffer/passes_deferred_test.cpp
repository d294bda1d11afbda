// Halving and doubling passes that give the buffer new planes of its own,
// and deferred buffers whose recorded recipes replay as the direct run.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "fastfb_test_util.h"
#include "tinctor/foundation/MvCPUInfo.h"
#include "tinctor/framebuffer/HalfFloat.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"

using Buffer = CMvFastFrameBuffer;
using fastfb_test::Row;

namespace {

// Samples of every depth from a seed: floats and halves from -0.25 to 1.25,
// so that clamps and inversions have work, integers over their range.
void Scribble(Buffer& b, u32 seed) {
  for (u32 p = 0; p < b.GetPlaneCount(); ++p)
    for (u32 y = 0; y < b.GetHeight(); ++y) {
      u8* row = Row(b, p, y);
      const u32 samples = b.GetLineStride() / b.GetBytesPerSample();
      for (u32 i = 0; i < samples; ++i) {
        const u32 n = (i * 37 + y * 101 + p * 13 + seed) % 61;
        const float v = float(n) / 40.0f - 0.25f;
        switch (b.GetDepth()) {
          case 1:
            row[i] = u8(n * 4 + (i & 3));
            break;
          case 2:
            std::memcpy(row + 4 * i, &v, 4);
            break;
          case 3: {
            const u16 h = fastfb::FloatToHalfFlushed(v);
            std::memcpy(row + 2 * i, &h, 2);
            break;
          }
          default: {
            const u16 s = u16((n * 1031 + i) % (Buffer::MaxSampleValue(b.GetDepth()) + 1));
            std::memcpy(row + 2 * i, &s, 2);
          }
        }
      }
    }
}

std::vector<u8> PlaneBytes(const Buffer& b, u32 plane) {
  return std::vector<u8>(b.GetPlaneData(plane), b.GetPlaneData(plane) + b.GetPlaneBytes());
}

// The used bytes of every row of every plane.
bool SamePixels(const Buffer& a, const Buffer& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetRowBytes() != b.GetRowBytes() ||
      a.GetPlaneCount() != b.GetPlaneCount())
    return false;
  for (u32 p = 0; p < a.GetPlaneCount(); ++p)
    for (u32 y = 0; y < a.GetHeight(); ++y)
      if (std::memcmp(Row(a, p, y), Row(b, p, y), a.GetRowBytes()) != 0) return false;
  return true;
}

const double kMatrix[12] = {0.5, 0.25, 0.125, 0.0625, -0.25, 1.0, 0.5, 0.0, 0.3, 0.3, 0.4, -0.1};
const double kOtherMatrix[12] = {1.0, 0.0, 0.25, 0.0, 0.0, 0.75, 0.0, 0.125, 0.5, 0.0, 1.0, 0.0};

}  // namespace

// Every attribute but size and depth stays; the planes are new, sized for
// the new geometry and held only by the buffer.
TEST(HalveDoublePass, KeepAttributesAndTakeNewPlanesOfTheirOwn) {
  struct {
    const char* name;
    u32 width, height;
    bool planar;
    u32 depth, layout, order, pattern, channel;
    bool bottomUp, mirrored;
    int pass;  // 0 halve both, 1 halve width, 2 halve height, 3 double
    u32 outDepth;
  } cases[] = {
      {"packed BGRA bottom-up mirrored", 10, 7, false, 1, 1, 6, 0, 4, true, true, 0, 1},
      {"packed YCbCr float to 8-bit", 12, 6, false, 2, 3, 22, 0, 128, false, true, 0, 1},
      {"mosaic with its pattern", 8, 8, true, 1, 15, 33, 3, 512, true, false, 1, 1},
      {"mosaic and alpha, height only", 6, 9, true, 4, 13, 31, 2, 1024, true, false, 2, 4},
      {"planar RGB half to float", 9, 5, true, 3, 6, 27, 0, 2, false, false, 0, 2},
      {"planar RGBA doubled", 5, 3, true, 1, 1, 9, 0, 1024, true, true, 3, 1},
      {"packed RGBA doubled into float", 7, 4, false, 1, 1, 17, 0, 0, false, true, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(c.width, c.height, c.planar, c.depth, c.layout, c.order, c.bottomUp, c.mirrored);
    ASSERT_TRUE(b.Allocate());
    Scribble(b, c.width);
    ASSERT_TRUE(b.SetMatrix(kMatrix, true));
    ASSERT_TRUE(b.SetMatrix(kOtherMatrix, false));
    if (c.pattern) {
      ASSERT_TRUE(b.SetBayerPattern(c.pattern));
    }
    if (c.channel) {
      ASSERT_TRUE(b.SelectChannel(c.channel));
    }
    // A recorded list and the flag ride along (the passes themselves run).
    std::unique_ptr<Buffer::COpRecipe> marker(fastfb::BuildPowerRecipe(1, 2, 2, 2, 0x3F800000u));
    ASSERT_TRUE(b.AppendRecipe(marker.get()));
    b.SetDeferred(true, b.GetRecipes());
    u32 masks[4];
    for (u32 p = 0; p < 4; ++p) masks[p] = b.GetChannelMask(p);
    std::unique_ptr<Buffer> before(b.Clone(2));
    std::vector<std::vector<u8>> old;
    u8* oldData[4] = {};
    for (u32 p = 0; p < b.GetPlaneCount(); ++p) old.push_back(PlaneBytes(b, p)), oldData[p] = b.GetPlaneData(p);

    const bool ok = c.pass == 3 ? b.DoublePass(c.outDepth) : b.HalvePass(c.outDepth, c.pass != 2, c.pass != 1);
    ASSERT_TRUE(ok);
    const u32 w = c.pass == 3 ? 2 * c.width : c.pass == 2 ? c.width : c.width / 2;
    const u32 h = c.pass == 3 ? 2 * c.height : c.pass == 1 ? c.height : c.height / 2;
    EXPECT_EQ(b.GetWidth(), w);
    EXPECT_EQ(b.GetHeight(), h);
    EXPECT_EQ(b.GetDepth(), c.outDepth);
    EXPECT_EQ(b.IsPlanar(), c.planar);
    EXPECT_EQ(b.GetLayout(), c.layout);
    EXPECT_EQ(b.GetChannelOrder(), c.order);
    EXPECT_EQ(b.IsBottomUp(), c.bottomUp);
    EXPECT_EQ(b.IsMirrored(), c.mirrored);
    EXPECT_EQ(b.GetBayerPattern(), c.pattern);
    EXPECT_EQ(b.GetSelectedChannel(), c.channel);
    EXPECT_EQ(0, std::memcmp(b.GetDecodeMatrix(), kMatrix, sizeof kMatrix));
    EXPECT_EQ(0, std::memcmp(b.GetEncodeMatrix(), kOtherMatrix, sizeof kOtherMatrix));
    EXPECT_TRUE(b.IsDeferred());
    ASSERT_TRUE(b.GetRecipes());
    EXPECT_EQ(b.GetRecipes()->GetCount(), 1u);
    EXPECT_FALSE(b.IsAttached());
    EXPECT_EQ(b.GetState(), u32(Buffer::kAllocated));
    u32 stride = 0;
    const u64 size = Buffer::PlaneSizeFor(w, h, c.outDepth, c.planar, &stride);
    EXPECT_EQ(b.GetLineStride(), stride);
    EXPECT_EQ(b.GetPlaneBytes(), size);
    for (u32 p = 0; p < 4; ++p) EXPECT_EQ(b.GetChannelMask(p), masks[p]) << p;
    for (u32 p = 0; p < b.GetPlaneCount(); ++p) {
      ASSERT_TRUE(b.GetPlane(p));
      EXPECT_NE(b.GetPlaneData(p), oldData[p]);
      EXPECT_EQ(b.GetPlane(p)->GetReferenceCount(), 1u);
      EXPECT_EQ(b.GetPlane(p)->GetCapacity(), size);
      // The clone taken before still holds the old pixels, alone.
      EXPECT_EQ(before->GetPlaneData(p), oldData[p]);
      EXPECT_EQ(before->GetPlane(p)->GetReferenceCount(), 1u);
      EXPECT_EQ(PlaneBytes(*before, p), old[p]);
    }
    for (u32 p = b.GetPlaneCount(); p < 4; ++p) EXPECT_EQ(b.GetPlane(p), nullptr);
  }
}

TEST(HalveDoublePass, AFailureLeavesTheBufferAsItWas) {
  for (int pass = 0; pass < 2; ++pass) {
    Buffer b(16, 6, false, 1, 1, 6, true, false);
    ASSERT_TRUE(b.Allocate());
    Scribble(b, 5);
    const std::vector<u8> old = PlaneBytes(b, 0);
    u8* const data = b.GetPlaneData(0);
    {
      fastfb_test::CFailingAllocations failing;
      EXPECT_FALSE(pass ? b.DoublePass(1) : b.HalvePass(1, true, true));
    }
    EXPECT_EQ(b.GetWidth(), 16u);
    EXPECT_EQ(b.GetHeight(), 6u);
    EXPECT_EQ(b.GetDepth(), 1u);
    EXPECT_EQ(b.GetChannelOrder(), 6u);
    EXPECT_TRUE(b.IsBottomUp());
    EXPECT_FALSE(b.IsAttached());
    EXPECT_EQ(b.GetPlaneData(0), data);
    EXPECT_EQ(PlaneBytes(b, 0), old);
  }
  // Refused combinations change nothing either.
  Buffer half(8, 8, false, 3, 1, 1, false, false);
  ASSERT_TRUE(half.Allocate());
  u8* const data = half.GetPlaneData(0);
  EXPECT_FALSE(half.HalvePass(3, true, false));
  Buffer one(1, 4, true, 1, 15, 33, false, false);
  ASSERT_TRUE(one.Allocate());
  EXPECT_FALSE(one.HalvePass(1, true, true));
  EXPECT_EQ(half.GetPlaneData(0), data);
  EXPECT_EQ(half.GetWidth(), 8u);
  EXPECT_EQ(one.GetWidth(), 1u);
}

// Stored rows pair from the image's top: a bottom-up buffer of odd height
// skips its first stored row (the image's last).
TEST(HalveDoublePass, BottomUpOddHeightPairsFromTheTop) {
  for (bool bottomUp : {false, true}) {
    Buffer b(16, 5, true, 1, 15, 33, bottomUp, false);
    ASSERT_TRUE(b.Allocate());
    for (u32 y = 0; y < 5; ++y) std::memset(Row(b, 0, y), int(40 * y), 16);
    ASSERT_TRUE(b.HalvePass(1, false, true));
    ASSERT_EQ(b.GetHeight(), 2u);
    // Stored rows 0+1 and 2+3 top-down; 1+2 and 3+4 bottom-up.
    const int want[2] = {bottomUp ? 60 : 20, bottomUp ? 140 : 100};
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 16; ++x) EXPECT_NEAR(Row(b, 0, y)[x], want[y], 1) << bottomUp << " " << x << "," << y;
  }
}

// An output depth wider than the work depth widens whole rows after the
// work: the pass equals the pass in the work depth followed by the depth
// conversion, also for rows wider than a work stride (which scratch rows
// of one work stride were overrun by).
TEST(HalveDoublePass, WiderOutputDepthEqualsTheConversionAfterwards) {
  for (u32 width : {5u, 40u, 100u, 200u}) {
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(width);
      Buffer b(width, 4, false, 1, 1, 1, false, false);
      ASSERT_TRUE(b.Allocate());
      Scribble(b, width);
      std::unique_ptr<Buffer> ref(b.Clone(1));
      ASSERT_TRUE(pass ? b.DoublePass(2) : b.HalvePass(2, true, true));
      ASSERT_TRUE(pass ? ref->DoublePass(1) : ref->HalvePass(1, true, true));
      ASSERT_TRUE(ref->ConvertDepth(2));
      EXPECT_TRUE(SamePixels(b, *ref)) << pass;
    }
  }
}

namespace {

struct SDeferredCase {
  const char* name;
  u32 width, height, depth, order;
  u32 recipes;  // how many the operation records
  // Runs the operation; a new buffer holding the result goes to made.
  std::function<bool(Buffer&, std::unique_ptr<Buffer>&)> run;
  bool keepsWidth = false;  // recorded resampling keeps the size
};

bool Op(Buffer& b, std::unique_ptr<Buffer>&, const std::function<bool(Buffer&)>& f) { return f(b); }

std::function<bool(Buffer&, std::unique_ptr<Buffer>&)> InPlace(std::function<bool(Buffer&)> f) {
  return [f](Buffer& b, std::unique_ptr<Buffer>& made) { return Op(b, made, f); };
}

Buffer::COpRecipe* Power() { return fastfb::BuildPowerRecipe(6, 2.0f, 0.5f, 1.0f, 0x40400000u); }

}  // namespace

// Each operation that records when deferred: the recipes it leaves replay
// (from the original pixels into a buffer of the result's format) as the
// bytes of the direct run, and the deferred buffer's pixels stay as they
// were.
TEST(Deferred, RecordedRecipesReplayAsTheDirectRun) {
  const std::vector<SDeferredCase> cases = {
      {"channel order", 13, 3, 1, 1, 1, InPlace([](Buffer& b) { return b.SetChannelOrder(6, false); })},
      {"depth 16-bit to half", 9, 3, 4, 1, 1, InPlace([](Buffer& b) { return b.ConvertDepth(3); })},
      {"depth 8-bit to float", 20, 3, 1, 6, 1, InPlace([](Buffer& b) { return b.ConvertDepth(2); })},
      {"masked fill", 11, 2, 1, 6, 1, InPlace([](Buffer& b) { return b.FillChannels(9, 0.25f, 0, 0, 0.5f); })},
      {"plain fill", 11, 2, 2, 1, 1, InPlace([](Buffer& b) { return b.FillChannels(15, 0.25f, 2, -1, 0.5f); })},
      {"powers", 7, 3, 2, 6, 1, InPlace([](Buffer& b) { return b.ApplyPowers(2.0f, 0.5f, 1.5f, 0x40000000u); })},
      {"clamp float", 7, 3, 2, 6, 1,
       InPlace([](Buffer& b) { return b.ClampChannels(0, 1, 0.1f, 0.9f, -1, 0.5f, 0.2f, 0.3f); })},
      {"clamp 8-bit", 7, 3, 1, 6, 1, InPlace([](Buffer& b) { return b.ClampChannels(0.25f, 0.75f, 0, 1, 0, 1, 0, 0.5f); })},
      {"clamp 12-bit", 7, 3, 8, 1, 1, InPlace([](Buffer& b) { return b.ClampChannels(0.25f, 0.75f, 0, 1, 0, 1, 0, 0.5f); })},
      {"clamped copy", 7, 3, 2, 1, 1,
       [](Buffer& b, std::unique_ptr<Buffer>& made) {
         made.reset(b.ClampedCopy(0, 1, 0.1f, 0.9f, -1, 0.5f, 0.2f, 0.3f));
         return made != nullptr;
       }},
      {"clamped copy half", 7, 3, 3, 6, 1,
       [](Buffer& b, std::unique_ptr<Buffer>& made) {
         made.reset(b.ClampedCopy(0, 1, 0.1f, 0.9f, -1, 0.5f, 0.2f, 0.3f));
         return made != nullptr;
       }},
      {"invert 8-bit", 9, 3, 1, 6, 1, InPlace([](Buffer& b) { return b.InvertChannels(5); })},
      {"invert float", 9, 3, 2, 1, 1, InPlace([](Buffer& b) { return b.InvertChannels(10); })},
      {"invert half through float", 9, 3, 3, 6, 3, InPlace([](Buffer& b) { return b.InvertChannels(7); })},
      {"matrix float", 9, 3, 2, 6, 1, InPlace([](Buffer& b) { return b.ApplyMatrix(kMatrix, false); })},
      {"matrix 8-bit through float", 9, 3, 1, 1, 3, InPlace([](Buffer& b) { return b.ApplyMatrix(kMatrix, false); })},
      {"matrix 16-bit kept float", 9, 3, 4, 6, 2, InPlace([](Buffer& b) { return b.ApplyMatrix(kMatrix, true); })},
      {"in float, back", 9, 3, 4, 6, 3, InPlace([](Buffer& b) { return b.ApplyInFloat(Power(), 1, false); })},
      {"in float, kept", 9, 3, 1, 6, 2, InPlace([](Buffer& b) { return b.ApplyInFloat(Power(), 3, true); })},
      {"luma weights", 9, 3, 1, 6, 3, InPlace([](Buffer& b) { return b.ApplyLumaWeights(0.2, 0.7, 0.1, false); })},
      {"layout 1 to 3", 9, 3, 1, 1, 3, InPlace([](Buffer& b) { return b.ConvertLayout(3, false); })},
      {"layout 1 to 3 in float", 9, 3, 2, 6, 1, InPlace([](Buffer& b) { return b.ConvertLayout(3, true); })},
      {"convert format order and wider", 9, 3, 1, 1, 2, InPlace([](Buffer& b) { return b.ConvertFormat(4, 1, 6, false); })},
      {"convert format same size", 9, 3, 4, 1, 2, InPlace([](Buffer& b) { return b.ConvertFormat(3, 1, 6, false); })},
      {"convert format to layout 3 in float", 9, 3, 1, 6, 5,
       InPlace([](Buffer& b) { return b.ConvertFormat(2, 3, 1, false); })},
      {"convert format narrower", 9, 3, 2, 6, 2, InPlace([](Buffer& b) { return b.ConvertFormat(1, 1, 1, false); })},
      {"nearest pass narrower", 40, 3, 1, 1, 1, InPlace([](Buffer& b) { return b.ResamplePass(23, 3, 3, 3); }), true},
      {"linear pass wider", 17, 3, 2, 6, 1, InPlace([](Buffer& b) { return b.ResamplePass(45, 3, 4, 4); }), true},
      {"resize linear narrower", 40, 3, 4, 1, 1, InPlace([](Buffer& b) { return b.Resize(29, 3, 4, 4, false); }), true},
      {"resize nearest half", 21, 3, 3, 1, 1, InPlace([](Buffer& b) { return b.Resize(50, 3, 3, 3, false); }), true},
  };
  for (const SDeferredCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer source(c.width, c.height, false, c.depth, 1, c.order, false, false);
    ASSERT_TRUE(source.Allocate());
    Scribble(source, c.width + c.depth);

    std::unique_ptr<Buffer> direct(source.Clone(1)), directMade;
    ASSERT_TRUE(c.run(*direct, directMade));
    const Buffer& want = directMade ? *directMade : *direct;
    EXPECT_EQ(want.GetRecipes(), nullptr);

    std::unique_ptr<Buffer> recorder(source.Clone(1)), recorded;
    recorder->SetDeferred(true, nullptr);
    std::unique_ptr<Buffer> keep(recorder->Clone(2));
    const std::vector<u8> before = PlaneBytes(*recorder, 0);
    u8* const plane = recorder->GetPlaneData(0);
    ASSERT_TRUE(c.run(*recorder, recorded));
    const Buffer& got = recorded ? *recorded : *recorder;
    ASSERT_TRUE(got.IsDeferred());
    ASSERT_TRUE(got.GetRecipes());
    EXPECT_EQ(got.GetRecipes()->GetCount(), c.recipes);
    // Nothing ran over the pixels: the planes held before are unchanged,
    // and a buffer that kept its planes kept its bytes.
    EXPECT_EQ(PlaneBytes(*keep, 0), before);
    if (recorder->GetPlaneData(0) == plane) {
      EXPECT_EQ(PlaneBytes(*recorder, 0), before);
    }
    if (recorded) {
      EXPECT_EQ(recorder->GetRecipes(), nullptr);
    }
    // The recorder is described as the result, so that later recipes fit.
    EXPECT_EQ(got.GetDepth(), want.GetDepth());
    EXPECT_EQ(got.GetLayout(), want.GetLayout());
    EXPECT_EQ(got.GetChannelOrder(), want.GetChannelOrder());
    EXPECT_EQ(got.GetChannelMask(0), want.GetChannelMask(0));
    EXPECT_EQ(got.GetWidth(), c.keepsWidth ? c.width : want.GetWidth());

    Buffer out(want.GetWidth(), want.GetHeight(), false, want.GetDepth(), want.GetLayout(), want.GetChannelOrder(),
               false, false);
    ASSERT_TRUE(out.Allocate());
    ASSERT_TRUE(Buffer::RunRecipes(&source, &out, got.GetRecipes(), nullptr));
    EXPECT_TRUE(SamePixels(out, want));
  }
}

// Where no half clamp exists (no "F16C"), the clamp goes through float in
// three recorded steps.
TEST(Deferred, HalfClampWithoutF16cRecordsItsThreeSteps) {
  CMvCPUInfo& cpu = CMvCPUInfo::GetInstance();
  const CMvString features = cpu.GetFeatureText(), secondary = cpu.GetSecondaryFeatureText();
  cpu.DisableFeature(Tinctor::kCpuF16C);
  for (int copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    Buffer source(11, 3, false, 3, 1, 6, false, false);
    ASSERT_TRUE(source.Allocate());
    Scribble(source, 9);
    auto run = [&](Buffer& b, std::unique_ptr<Buffer>& made) {
      if (!copy) return b.ClampChannels(0, 1, 0.1f, 0.9f, -1, 0.5f, 0.2f, 0.3f);
      made.reset(b.ClampedCopy(0, 1, 0.1f, 0.9f, -1, 0.5f, 0.2f, 0.3f));
      return made != nullptr;
    };
    std::unique_ptr<Buffer> direct(source.Clone(1)), directMade, recorder(source.Clone(1)), recorded;
    ASSERT_TRUE(run(*direct, directMade));
    recorder->SetDeferred(true, nullptr);
    const std::vector<u8> before = PlaneBytes(*recorder, 0);
    ASSERT_TRUE(run(*recorder, recorded));
    const Buffer& got = recorded ? *recorded : *recorder;
    ASSERT_TRUE(got.GetRecipes());
    EXPECT_EQ(got.GetRecipes()->GetCount(), 3u);
    EXPECT_EQ(PlaneBytes(*recorder, 0), before);
    Buffer out(11, 3, false, 3, 1, 6, false, false);
    ASSERT_TRUE(out.Allocate());
    ASSERT_TRUE(Buffer::RunRecipes(&source, &out, got.GetRecipes(), nullptr));
    EXPECT_TRUE(SamePixels(out, directMade ? *directMade : *direct));
  }
  cpu.RestrictFeatures(features);
  cpu.OverrideFeatures(secondary);
}

// The range's recipe replays into the statistics row, which folds into the
// direct run's values.
TEST(Deferred, ChannelRangeReplaysIntoTheStatisticsRow) {
  for (u32 depth : {2u, 3u}) {
    SCOPED_TRACE(depth);
    Buffer b(11, 4, false, depth, 1, 6, false, false);
    ASSERT_TRUE(b.Allocate());
    Scribble(b, depth);
    float want[6], got[6];
    ASSERT_TRUE(b.GetChannelRange(&want[0], &want[1], &want[2], &want[3], &want[4], &want[5], false));
    b.SetDeferred(true, nullptr);
    ASSERT_TRUE(b.GetChannelRange(&got[0], &got[1], &got[2], &got[3], &got[4], &got[5], false));
    ASSERT_TRUE(b.GetRecipes());
    ASSERT_EQ(b.GetRecipes()->GetCount(), 1u);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(got[i], i % 2 ? -FLT_MAX : FLT_MAX);
    Buffer out(11, 4, false, depth, 1, 6, false, false), stats;
    ASSERT_TRUE(out.Allocate());
    ASSERT_TRUE(Buffer::RunRecipes(&b, &out, b.GetRecipes(), &stats));
    const float* s = reinterpret_cast<const float*>(stats.GetPlaneData(0));
    // Lane j of order 6 (BGRA) holds canonical channel 2 - j below alpha;
    // padding beyond the row's 44 samples is left out as the direct run
    // does.
    const u32 sample = depth == 2 ? 4 : 2;
    const u32 pad = (b.GetLineStride() - b.GetRowBytes()) / sample;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (u32 k = 0; k + pad < 40; ++k) {
      if ((k & 3) == 3) continue;
      const u32 c = 2 - (k & 3);
      lo[c] = std::fmin(lo[c], s[k]);
      hi[c] = std::fmax(hi[c], s[40 + k]);
    }
    for (u32 c = 0; c < 3; ++c) {
      EXPECT_EQ(lo[c], want[2 * c]) << c;
      EXPECT_EQ(hi[c], want[2 * c + 1]) << c;
    }
  }
}

// A deferred buffer records a width change as one pass; a plan that cannot
// be that one pass is refused and changes nothing. With the width kept the
// steps run, and the flag and list stay.
TEST(Deferred, ResizeRecordsOnlyAOnePassWidthChange) {
  Buffer b(32, 8, false, 1, 1, 1, false, false);
  ASSERT_TRUE(b.Allocate());
  Scribble(b, 2);
  b.SetDeferred(true, nullptr);
  const std::vector<u8> before = PlaneBytes(b, 0);
  EXPECT_FALSE(b.Resize(16, 4, 4, 4, false));  // the height cannot follow
  EXPECT_FALSE(b.Resize(10, 8, 2, 4, false));  // halvings first
  EXPECT_FALSE(b.Resize(10, 8, 5, 4, false));  // a pyramid
  EXPECT_EQ(b.GetRecipes(), nullptr);
  EXPECT_EQ(b.GetWidth(), 32u);
  EXPECT_EQ(PlaneBytes(b, 0), before);
  ASSERT_TRUE(b.Resize(20, 8, 3, 3, false));
  EXPECT_EQ(b.GetWidth(), 32u);
  ASSERT_TRUE(b.GetRecipes());
  EXPECT_EQ(b.GetRecipes()->GetCount(), 1u);
  EXPECT_EQ(PlaneBytes(b, 0), before);

  // Height only: runs as on any buffer, through a pyramid as well.
  for (u32 filter : {4u, 5u}) {
    std::unique_ptr<Buffer> direct(b.Clone(1));
    direct->SetDeferred(false, nullptr);
    std::unique_ptr<Buffer> deferred(b.Clone(1));
    ASSERT_TRUE(direct->Resize(32, 3, filter, 4, false));
    ASSERT_TRUE(deferred->Resize(32, 3, filter, 4, false));
    EXPECT_EQ(deferred->GetHeight(), 3u);
    EXPECT_TRUE(deferred->IsDeferred());
    ASSERT_TRUE(deferred->GetRecipes());
    EXPECT_EQ(deferred->GetRecipes()->GetCount(), 1u);
    EXPECT_TRUE(SamePixels(*deferred, *direct)) << filter;
  }
}

// A recorded width change after a recorded depth change replays into a
// destination of the result's format: the resampled rows are as wide as the
// destination's pixels, not the source's, and nothing is written past its
// plane.
TEST(Deferred, ResampleAfterADepthChangeReplaysWithinTheDestination) {
  const u32 w = 21, h = 2, to = 13;
  Buffer source(w, h, false, 4, 1, 1, false, false);
  ASSERT_TRUE(source.Allocate());
  Scribble(source, 5);
  std::unique_ptr<Buffer> direct(source.Clone(1));
  ASSERT_TRUE(direct->ConvertDepth(1) && direct->ResamplePass(to, h, 3, 3));
  std::unique_ptr<Buffer> recorder(source.Clone(1));
  recorder->SetDeferred(true, nullptr);
  ASSERT_TRUE(recorder->ConvertDepth(1) && recorder->ResamplePass(to, h, 3, 3));
  ASSERT_TRUE(recorder->GetRecipes());
  ASSERT_EQ(recorder->GetRecipes()->GetCount(), 2u);
  // The destination's plane sits at the start of a larger block whose rest
  // shows any write past it.
  Buffer out(to, h, false, 1, 1, 1, false, false);
  const u64 bytes = out.GetPlaneBytes(), block = bytes + bytes / 4;
  auto* plane = new Tinctor::CMvSharedBuffer(block);
  ASSERT_NE(plane->GetData(), nullptr);
  std::memset(plane->GetData(), 0xC3, block);
  ASSERT_TRUE(out.AttachBuffers(plane, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Buffer::RunRecipes(&source, &out, recorder->GetRecipes(), nullptr));
  EXPECT_TRUE(SamePixels(out, *direct));
  u64 past = 0;
  for (u64 i = bytes; i < block; ++i) past += plane->GetData()[i] != 0xC3;
  EXPECT_EQ(past, 0u) << "bytes written past the plane";
  out.Reset();
  // The last reference (deleted as the class, not through its second base).
  delete plane;
}
