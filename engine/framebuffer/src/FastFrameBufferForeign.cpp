// Import from and export to memory the buffer does not own.
#include <cstring>
#include <memory>
#include <vector>

#include "FastFrameBufferRows.h"
#include "ForeignV210.h"
#include "tinctor/foundation/MvHeap.h"
#include "tinctor/framebuffer/FastFrameBuffer.h"
#include "tinctor/framebuffer/OpChain.h"
#include "tinctor/framebuffer/PixelRecipeBuilders.h"
#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {

using Recipe = CMvFastFrameBuffer::COpRecipe;
using RecipePtr = std::unique_ptr<Recipe>;

using fastfb_rows::RowPtr;

// What a kind's row looks like before the sample steps.
struct SKindInfo {
  u32 num, den;  // bytes a pixel = num / den
  u32 unit;      // a row's byte length is rounded up to this
  u32 depth;     // sample depth after unpacking (0: the given one)
  u32 samples;   // samples a pixel after the arrangement
  enum { kAny, kPlanar, kPacked } storage;
  u32 layoutFrom, layoutTo;  // accepted buffer layouts
  u32 layoutAlso = 0;        // one more accepted layout
};

bool KindInfo(i32 kind, u32 depth, SKindInfo& k) {
  const u32 bps = fastfb::BytesPerSample(depth);
  switch (kind) {
    case 1:
      k = {bps, 1, 1, depth, 1, SKindInfo::kPlanar, 1, 17};
      return true;
    case 2:
      k = {3 * bps, 1, 1, depth, 4, SKindInfo::kPacked, 1, 17};
      return true;
    case 3:
      k = {4 * bps, 1, 1, depth, 4, SKindInfo::kPacked, 1, 17};
      return true;
    case 4:
      // Y0 Cb Y1 Cr pairs; the chroma step gives four samples a pixel.
      k = {2 * bps, 1, 1, depth, 4, SKindInfo::kPacked, 4, 4};
      return depth != fastfb::kDepthFloat && depth != fastfb::kDepthHalf;
    case 5:
      // Four bytes of inverted luma, chroma and a weight, decoded into float.
      k = {4, 1, 1, fastfb::kDepth8, 4, SKindInfo::kPacked, 1, 17};
      return true;
    case 6:
      // Half-width chroma: each byte becomes a sample and a zero beside it.
      k = {1, 2, 1, fastfb::kDepth8, 1, SKindInfo::kPlanar, 4, 4, 9};
      return true;
    case 7:
      k = {1, 2, 1, fastfb::kDepth8, 1, SKindInfo::kPlanar, 5, 5, 10};
      return true;
    case 8:
      k = {2, 1, 1, depth >= 4 && depth <= 11 ? depth : 4, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 9:
      k = {16, 9, 16, 8, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 10:
    case 11:
      k = {3, 2, 3, 8, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 37:
      k = {3, 2, 3, 4, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 12:
      k = {7, 4, 7, 6, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 13:
    case 14:
      k = {5, 4, 5, 10, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 15:
    case 16:
    case 17:
    case 18:
      k = {5, 2, 5, 10, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 19:
    case 20:
      k = {5, 1, 1, 10, 4, SKindInfo::kPacked, 1, 1};
      return true;
    case 21:
    case 22:
      k = {5, 1, 1, 10, 4, SKindInfo::kPacked, 3, 3};
      return true;
    case 23:
    case 24:
    case 25:
      // Two four-sample groups a pixel pair, one of them kept.
      k = {5, 1, 1, 10, 4, SKindInfo::kPacked, 4, 4};
      return true;
    case 26:
      k = {5, 2, 5, 10, 4, SKindInfo::kPacked, 4, 4};
      return true;
    case 28:
      k = {8, 3, 8, 10, 4, SKindInfo::kPacked, 4, 4};
      return true;
    case 29:
      k = {4, 1, 1, 10, 4, SKindInfo::kPacked, 4, 4};
      return true;
    case 38:
      // 16-bit words of companded 12-bit values, decompanded to 16 bits.
      k = {2, 1, 16, fastfb::kDepth16, 1, SKindInfo::kAny, 13, 17};
      return true;
    case 27:
      // Cb Y Cr Y in 32-bit words of three 10-bit samples, six pixels a 16 bytes.
      k = {8, 3, 8, 10, 4, SKindInfo::kPacked, 4, 4};
      return true;
    case 30:
      k = {4, 1, 1, 10, 4, SKindInfo::kPacked, 3, 3};
      return true;
    case 31:
      k = {4, 1, 1, 10, 4, SKindInfo::kPacked, 1, 1};
      return true;
    case 32:
    case 33:
      // Four samples a pixel in words of three: three pixels a 16 bytes.
      k = {16, 3, 16, 10, 4, SKindInfo::kPacked, 1, 1};
      return true;
    case 34:
    case 35:
    case 36:
      k = {4, 3, 4, 10, 1, SKindInfo::kAny, 13, 17};
      return true;
    default:
      return false;
  }
}

// One foreign row through a list of recipes, two scratch rows taking turns.
class CRowPipe {
 public:
  bool Add(Recipe* r) {
    if (!r) return false;
    steps.emplace_back(r);
    return true;
  }
  // units: 16-byte units of the row in scratch. Returns the units written.
  u32 Run(u8*& row, u8*& spare, u32 units) const {
    for (const auto& s : steps) {
      const u32 in = (units + s->inputUnits - 1) / s->inputUnits * s->inputUnits;
      s->Apply(spare, row, in);
      units = s->InputToOutputUnits(in);
      std::swap(row, spare);
    }
    return units;
  }
  // Largest row in units for a start of units.
  u32 Largest(u32 units) const {
    u32 most = units;
    for (const auto& s : steps) {
      const u32 in = (units + s->inputUnits - 1) / s->inputUnits * s->inputUnits;
      units = s->InputToOutputUnits(in);
      most = std::max(most, std::max(in, units));
    }
    return most;
  }
  std::vector<RecipePtr> steps;
};

// The length of a caller's row: ceil(width x bytes a pixel), rounded up to
// the kind's unit.
u64 StatedRowBytes(const SKindInfo& k, u32 width) {
  const u64 bytes = (u64(width) * k.num + k.den - 1) / k.den;
  return (bytes + k.unit - 1) / k.unit * k.unit;
}

// Canonical channels (bit c for channel c) of an odd width's last pixel that
// lie past the row: a 4:2:2 pair keeps Cr in its second half (kind 25 all
// of its samples), a v210 group of 6k + 3 pixels the last Cr in the word
// after the row.
u32 MissingOfLastPixel(i32 kind, u32 width) {
  if (width % 2 == 0) return 0;
  switch (kind) {
    case 4:
    case 29:
      return 4;
    case 27:
    case 28:
      return width % 6 == 3 ? 4 : 0;
    case 25:
      return 7;
    default:
      return 0;
  }
}

u32 SwapKindFor(u32 bytes) { return bytes == 2 ? 2 : bytes == 4 ? 4 : bytes == 8 ? 5 : 0; }

// What one import reads and where it writes.
struct SImportPlan {
  u32 plane = 0;             // the plane that receives the rows
  u32 lastRow = 0;           // clamped to the buffer
  u32 pixels = 0;            // foreign pixels a row (half the width when paired)
  u32 foreignOrder = 0;      // the order of the foreign pixels
  SKindInfo info = {};       // the kind's row form
  u32 sampleDepth = 0;       // depth of the samples after unpacking
  const u16* table = nullptr;
  u64 sourceBytes = 0;       // a caller's row, read this far and no further
};

// The target plane, the rows asked for and the pairing.
bool ChooseTarget(const CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image, SImportPlan& plan) {
  if (!b.IsAllocated()) return false;
  if (b.IsPlanar()) {
    if (image.channelBit == 0) {
      if (b.GetPlaneCount() != 1) return false;
    } else {
      plan.plane = 4;
      for (u32 i = 0; i < b.GetPlaneCount() && plan.plane == 4; ++i)
        if (b.GetChannelMask(i) & image.channelBit) plan.plane = i;
      if (plan.plane == 4) return false;
    }
    const i32 k = image.kind;
    if (!(k == 1 || (k >= 6 && k <= 25) || k >= 34)) return false;
  } else if (image.channelBit != 0) {
    return false;
  }
  plan.lastRow = image.lastRow >= b.GetHeight() ? b.GetHeight() - 1 : image.lastRow;
  if (image.firstRow > plan.lastRow) return false;
  if (!image.rows && !image.rowTable) return false;
  // Paired pixels: each foreign unit covers two buffer pixels, a row holds
  // width / 2 of them and fills the first width / 2 pixels of the buffer row.
  if (image.pairedPixels && (image.rowTable || b.GetWidth() % 2)) return false;
  plan.pixels = image.pairedPixels ? b.GetWidth() / 2 : b.GetWidth();
  plan.foreignOrder = image.channelOrder ? image.channelOrder : b.GetChannelOrder();
  return true;
}

// The buffer's own memory in its own form: nothing to do.
bool IsOwnMemory(const CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image, const SImportPlan& plan) {
  const bool plain = !image.rowTable && !image.lookupTable && !image.levelMode && !image.swapBytes &&
                     !image.pairedPixels && plan.foreignOrder == b.GetChannelOrder() && image.firstRow == 0 &&
                     plan.lastRow == b.GetHeight() - 1;
  if (!plain || image.rows != b.GetPlaneData(plan.plane) || image.stride != b.GetLineStride()) return false;
  const u32 d = image.depth ? image.depth : b.GetDepth();
  if (image.kind == 0) return true;
  return d == b.GetDepth() && ((image.kind == 1 && b.GetChannelCount() == 1) || (image.kind == 3 && b.GetChannelCount() == 4));
}

// The kind against the buffer, the lookup table and the levels; the row
// length.
bool CheckKind(const CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image, SImportPlan& plan) {
  SKindInfo& info = plan.info;
  plan.sampleDepth = b.GetDepth();
  if (image.kind == 0) {
    if (b.IsPlanar()) return false;
    info = {b.GetPixelBytes(), 1, 1, b.GetDepth(), 4, SKindInfo::kAny, 1, 17};
  } else {
    const u32 given = image.depth ? image.depth : b.GetDepth();
    if (!fastfb::IsValidDepth(given) || !KindInfo(image.kind, given, info)) return false;
    plan.sampleDepth = info.depth;
  }
  const u32 layout = b.GetLayout();
  if ((layout < info.layoutFrom || layout > info.layoutTo) && layout != info.layoutAlso) return false;
  const u32 mask = b.GetChannelMask(plan.plane);
  if ((image.kind == 6 || image.kind == 7) && mask != 128 && mask != 256) return false;
  if ((info.storage == SKindInfo::kPlanar && !b.IsPlanar()) || (info.storage == SKindInfo::kPacked && b.IsPlanar()))
    return false;
  // Samples a pixel after unpacking must be what the plane holds.
  if (info.samples != (b.IsPlanar() ? 1u : 4u)) return false;
  plan.table = reinterpret_cast<const u16*>(static_cast<std::uintptr_t>(image.lookupTable));
  if (plan.table && (plan.sampleDepth < 3 || image.tableDepth < 3 || !fastfb::IsValidDepth(image.tableDepth)))
    return false;
  if (image.levelMode) {
    if (image.levelMode > 2 || plan.sampleDepth == fastfb::kDepthFloat || image.rowTable) return false;
    if (image.kind >= 5 && image.kind <= 7) return false;
    if (plan.sampleDepth == fastfb::kDepthHalf) return false;
  }
  plan.sourceBytes = StatedRowBytes(info, plan.pixels);
  return plan.sourceBytes <= 0xFFFFFFFull;
}

// v210 in the buffer's own form: one pass, no scratch rows.
bool TakesV210Direct(const CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image,
                     const SImportPlan& plan) {
  return image.kind == 27 && !image.swapBytes && !plan.table && !image.levelMode && !image.pairedPixels &&
         b.GetDepth() == 10 && plan.foreignOrder == b.GetChannelOrder() && fastfb::V210DirectAvailable();
}

// The row stages, in running order. The odd-row pipe differs only in the
// level factors; only the alternating level mode runs it.
class CImportPipes {
 public:
  CImportPipes(const CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image, const SImportPlan& plan)
      : m_b(b), m_image(image), m_kind(image.kind), m_depth(plan.sampleDepth), m_plan(plan),
        m_oddRows(image.levelMode == 2) {}

  bool Build() {
    return AddByteSwap() && AddLookup() && AddUnpackAndArrange() && AddChroma() && AddSamplesToBuffer();
  }
  const CRowPipe& For(u32 y) const { return m_oddRows && (y & 1) ? m_odd : m_even; }
  const CRowPipe& Even() const { return m_even; }

 private:
  bool AddBoth(Recipe* r) {
    if (!r) return false;
    if (!m_oddRows) return m_even.Add(r);
    Recipe* copy = Recipe::Copy(*r);
    return m_even.Add(r) && m_odd.Add(copy);
  }

  bool AddByteSwap() {
    if (!m_image.swapBytes) return true;
    u32 width = m_image.swapWidth;
    // 10-bit fields are packed into 32-bit words; 10-bit samples of their
    // own (kinds 0-4 and 8) and kind 38 are 16-bit words.
    const bool packedWords = (m_kind >= 27 && m_kind != 38) || (m_depth == 10 && m_kind > 8);
    if (!width) width = packedWords ? 4 : fastfb::BytesPerSample(m_depth);
    if (m_kind >= 8 && m_kind != 37 && !m_image.swapWidth && width == 1) width = 2;
    return width <= 1 || AddBoth(fastfb::BuildByteSwapRecipe(SwapKindFor(width)));
  }

  bool AddLookup() {
    if (!m_plan.table) return true;
    m_depth = m_image.tableDepth;
    return AddBoth(fastfb::BuildLookupRecipe(m_plan.table));
  }

  bool AddUnpackAndArrange() {
    if (m_kind >= 8) {
      Recipe* unpack = fastfb::BuildImportUnpackRecipe(u32(m_kind));
      if (unpack && !AddBoth(unpack)) return false;
    }
    if (m_kind < 2) return true;
    Recipe* arrange = fastfb::BuildImportArrangeRecipe(u32(m_kind), fastfb::BytesPerSample(m_depth));
    // The arrangement's opaque fourth word is 0xFFFF, above the largest
    // 10-bit value: ORed onto the 10-bit word it moves there, 0x03FF makes
    // exactly 1023.
    if (arrange && (m_kind == 20 || m_kind == 22)) arrange->BroadcastU64(0, 0x03FFull << 48);
    if (arrange && !AddBoth(arrange)) return false;
    // The fourth sample the arrangement adds is all ones: a NaN as a half,
    // above the largest value at 9 to 15 bits (64.06 once in float). Those
    // pixels take their depth's 1.0 there, as kinds 20 and 22 do.
    const bool twoBytes = m_depth == fastfb::kDepthHalf || (m_depth >= 5 && m_depth <= 11);
    if (m_kind != 2 || !twoBytes) return true;
    const u16 opaque = m_depth == fastfb::kDepthHalf ? u16(0x3C00) : u16(fastfb::MaxSampleValue(m_depth));
    u8 keep[16], one[16] = {};
    for (u32 i = 0; i < 16; ++i) keep[i] = i % 8 < 6 ? 0xFF : 0;
    for (u32 i = 6; i < 16; i += 8) std::memcpy(one + i, &opaque, 2);
    return AddBoth(fastfb::BuildFillRecipe(keep, one));
  }

  bool AddChroma() {
    // The chroma step reads Y Cb Y Cr; kind 27 unpacks to Cb Y Cr Y, so each
    // group of four words first swaps its neighbours (lanes 1 0 3 2).
    if (m_kind == 27 && !AddBoth(fastfb::BuildSwizzleRecipe(8, m_depth))) return false;
    const bool pairs = m_kind == 4 || (m_kind >= 23 && m_kind <= 29);
    if (pairs && !AddBoth(fastfb::BuildImportChromaRecipe(u32(m_kind), m_depth))) return false;
    if (m_kind == 5) {
      m_depth = fastfb::kDepthFloat;
      return AddBoth(fastfb::BuildHueModelRecipe(1));
    }
    return true;
  }

  // Levels, the buffer's depth and its order; the swizzle runs where the
  // samples are smaller.
  bool AddSamplesToBuffer() {
    const bool packed = !m_b.IsPlanar();
    u32 relative = packed ? fastfb::RelativeOrder(m_plan.foreignOrder, m_b.GetChannelOrder()) : 1;
    if (packed && relative == 0) return false;
    // These kinds hold Cr before Cb: lanes 1 and 2 change places first.
    if (m_kind == 21 || m_kind == 22) {
      u32 lanes[4];
      fastfb::GetOrderLanes(relative, lanes);
      for (u32& l : lanes) l = l == 1 ? 2 : l == 2 ? 1 : l;
      relative = fastfb::OrderFromLanes(lanes, 4);
    }
    const u32 to = m_b.GetDepth();
    const bool widening =
        fastfb::BytesPerSample(m_image.levelMode ? u32(fastfb::kDepthFloat) : to) > fastfb::BytesPerSample(m_depth);
    auto addSwizzle = [&](u32 depth) { return relative == 1 || AddBoth(fastfb::BuildSwizzleRecipe(relative, depth)); };
    if (widening && !addSwizzle(m_depth)) return false;
    if (m_image.levelMode && !AddLevels()) return false;
    if (m_depth != to) {
      if (!AddBoth(fastfb::BuildConvertDepthRecipe(m_depth, to, nullptr))) return false;
      m_depth = to;
    }
    return widening || addSwizzle(to);
  }

  // To float with lane factors: all rows alike, or pairs of factors on
  // alternating rows (the gains of a 2 x 2 mosaic cell).
  bool AddLevels() {
    const float* l = m_image.levels;
    float evenLanes[4] = {l[0], l[1], l[2], l[3]}, oddLanes[4] = {l[0], l[1], l[2], l[3]};
    if (m_image.levelMode == 2) {
      evenLanes[0] = evenLanes[2] = l[0];
      evenLanes[1] = evenLanes[3] = l[1];
      oddLanes[0] = oddLanes[2] = l[2];
      oddLanes[1] = oddLanes[3] = l[3];
    }
    RecipePtr even(fastfb::BuildConvertDepthRecipe(m_depth, fastfb::kDepthFloat, evenLanes));
    RecipePtr odd(m_oddRows ? fastfb::BuildConvertDepthRecipe(m_depth, fastfb::kDepthFloat, oddLanes) : nullptr);
    m_depth = fastfb::kDepthFloat;
    if (!even || (m_oddRows && !odd)) return false;
    if (!m_even.Add(even.release())) return false;
    return !m_oddRows || m_odd.Add(odd.release());
  }

  const CMvFastFrameBuffer& m_b;
  const CMvFastFrameBuffer::SForeignImage& m_image;
  const i32 m_kind;
  u32 m_depth;  // of the samples after the stages so far
  const SImportPlan& m_plan;
  const bool m_oddRows;
  CRowPipe m_even, m_odd;
};

// Every asked-for row through the pipes into the plane. 4:2:0 chroma takes
// one foreign row for every even buffer row, the odd rows cleared.
bool ImportRows(CMvFastFrameBuffer& b, const CMvFastFrameBuffer::SForeignImage& image, const SImportPlan& plan,
                const CImportPipes& pipes) {
  const u64 sourceBytes = plan.sourceBytes;
  const u32 startUnits = u32((sourceBytes + 63) / 64 * 4);
  const u64 scratchBytes = u64(std::max(pipes.Even().Largest(startUnits), b.GetStrideUnits()) + 16) * 16;
  RowPtr a(static_cast<u8*>(AlignedAlloc(scratchBytes))), spareRow(static_cast<u8*>(AlignedAlloc(scratchBytes)));
  if (!a || !spareRow) return false;
  std::memset(a.get(), 0, scratchBytes);
  const bool halfHeight = image.kind == 7;
  auto foreignRow = [&](u32 y) {
    const u32 r = halfHeight ? y / 2 : y;
    return image.rowTable ? image.rowTable[r] : image.rows + u64(r) * image.stride;
  };
  for (u32 y = image.firstRow; y <= plan.lastRow; ++y)
    if (!foreignRow(y)) return false;
  if (halfHeight && !b.FillAlternateRows(plan.plane, image.firstRow, plan.lastRow)) return false;
  const auto& steps = pipes.Even().steps;
  const u32 firstIn = steps.empty() ? 1 : steps[0]->inputUnits;
  const u32 readUnits = (startUnits + firstIn - 1) / firstIn * firstIn;
  u8* planeData = b.GetPlaneData(plan.plane);
  for (u32 y = image.firstRow; y <= plan.lastRow; ++y) {
    if (halfHeight && (y & 1)) continue;
    u8* row = a.get();
    u8* spare = spareRow.get();
    // The rest of the scratch row is cleared, so a part-filled group never
    // takes bits of the row before.
    std::memcpy(row, foreignRow(y), sourceBytes);
    std::memset(row + sourceBytes, 0, u64(readUnits) * 16 - sourceBytes);
    pipes.For(y).Run(row, spare, startUnits);
    std::memcpy(planeData + u64(y) * b.GetLineStride(), row, u64(plan.pixels) * b.GetPixelBytes());
  }
  return true;
}

// The samples of the last of an odd number of imported pixels that their row
// does not hold: luma from the pixel before, chroma from the last even pixel
// before; zero luma and neutral chroma (half the range, 0.5 in float and
// half) in a one-pixel row.
bool CompleteLastPairs(CMvFastFrameBuffer& b, i32 kind, const SImportPlan& plan, u32 firstRow) {
  const u32 missing = MissingOfLastPixel(kind, plan.pixels);
  if (!missing) return true;
  u32 lanes[4];
  if (fastfb::GetOrderLanes(b.GetChannelOrder(), lanes) != 4) return false;
  const u32 bps = b.GetBytesPerSample(), pixelBytes = b.GetPixelBytes(), last = plan.pixels - 1, depth = b.GetDepth();
  u8 neutral[4] = {};
  if (depth == fastfb::kDepth8) {
    neutral[0] = 128;
  } else if (depth == fastfb::kDepthFloat) {
    const float half = 0.5f;
    std::memcpy(neutral, &half, 4);
  } else {
    const u16 v = depth == fastfb::kDepthHalf ? u16(0x3800) : u16((fastfb::MaxSampleValue(depth) + 1) / 2);
    std::memcpy(neutral, &v, 2);
  }
  for (u32 y = firstRow; y <= plan.lastRow; ++y) {
    u8* row = b.GetPlaneData(plan.plane) + u64(y) * b.GetLineStride();
    for (u32 c = 0; c < 3; ++c) {
      if (!(missing & (1u << c))) continue;
      u8* to = row + u64(last) * pixelBytes + lanes[c] * bps;
      const u32 back = c == 0 ? 1 : 2;
      if (last >= back)
        std::memcpy(to, to - u64(back) * pixelBytes, bps);
      else if (c == 0)
        std::memset(to, 0, bps);
      else
        std::memcpy(to, neutral, bps);
    }
  }
  return true;
}

}  // namespace

bool CMvFastFrameBuffer::FillAlternateRows(u32 plane, u32 firstRow, u32 lastRow) {
  if (m_state != kAllocated || plane >= m_planeCount) return false;
  if (lastRow >= m_height) lastRow = m_height - 1;
  const u8 zero[16] = {};
  RecipePtr fill(fastfb::BuildFillRecipe(zero, nullptr));
  if (!fill) return false;
  for (u32 y = firstRow | 1; y <= lastRow; y += 2) fill->Apply(GetPlaneData(plane) + u64(y) * m_lineStride, nullptr, m_strideUnits);
  return true;
}

bool CMvFastFrameBuffer::ImportFromMemory(const SForeignImage& image) {
  SImportPlan plan;
  if (!ChooseTarget(*this, image, plan)) return false;
  if (IsOwnMemory(*this, image, plan)) return true;
  if (!CheckKind(*this, image, plan)) return false;
  if (TakesV210Direct(*this, image, plan))
    return fastfb::ImportV210Direct(image, GetPlaneData(plan.plane), m_lineStride, m_rowBytes, m_planeBytes,
                                    plan.lastRow, plan.sourceBytes) &&
           CompleteLastPairs(*this, image.kind, plan, image.firstRow);
  CImportPipes pipes(*this, image, plan);
  return pipes.Build() && ImportRows(*this, image, plan, pipes) && CompleteLastPairs(*this, image.kind, plan, image.firstRow);
}

bool CMvFastFrameBuffer::ExportToMemory(const SForeignExport& image) {
  if (m_state != kAllocated || m_planeCount != 1) return false;
  if (image.kind < 0 || image.kind > 4 || !image.rows || image.stride == 0) return false;
  u32 depth = m_depth;
  if (image.kind == 1 || image.kind == 2) depth = image.depth ? image.depth : m_depth;
  if (image.kind >= 3) depth = 10;
  if (!fastfb::IsValidDepth(depth)) return false;
  // A plane holds one sample a pixel: nothing to drop or pack three of.
  if ((image.kind == 1 || image.kind == 3 || image.kind == 4) && m_planar) return false;
  COpChain chain(image.rows, this, image.stride, true);
  bool ok = chain.IsValid();
  if (ok) {
    // The three-samples-a-word packing runs whole passes of six units,
    // which a buffer row need not hold: it reads a scratch row (with room
    // past the row) and never writes more than it counts.
    Recipe* first = nullptr;
    if (depth != m_depth) {
      first = fastfb::BuildConvertDepthRecipe(m_depth, depth, nullptr);
      if (!first) ok = false;
    } else if (image.kind == 4) {
      first = fastfb::BuildCopyRecipe(true, true, 0);
      if (!first) ok = false;
    }
    chain.AddStep(4, 1, first);
    Recipe* swizzle = nullptr;
    if (!m_planar && m_channelOrder != 1) {
      const u32 relative = fastfb::RelativeOrder(m_channelOrder, 1);
      swizzle = relative ? fastfb::BuildSwizzleRecipe(relative, depth) : nullptr;
      if (!swizzle) ok = false;
    }
    chain.AddStep(4, 4, swizzle);
    Recipe* pack = nullptr;
    if (image.kind == 1 || image.kind == 3 || image.kind == 4) {
      pack = fastfb::BuildExportPackRecipe(u32(image.kind), depth);
      if (!pack) ok = false;
    }
    chain.AddStep(5, 4, pack);
    Recipe* swap = nullptr;
    if (image.swapBytes) {
      u32 width = image.swapWidth;
      if (!width) width = image.kind >= 3 ? 4 : fastfb::BytesPerSample(depth);
      if (width > 1) {
        swap = fastfb::BuildByteSwapRecipe(SwapKindFor(width));
        if (!swap) ok = false;
      }
    }
    chain.AddStep(0, 5, swap);
  }
  if (!ok || !chain.FinishForOutput()) return false;
  return chain.Run(image.bottomUp != 0);
}
