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
  if (m_state != kAllocated) return false;
  // The plane that receives the rows.
  u32 plane = 0;
  if (m_planar) {
    if (image.channelBit == 0) {
      if (m_planeCount != 1) return false;
    } else {
      plane = 4;
      for (u32 i = 0; i < m_planeCount && plane == 4; ++i)
        if (m_channelMasks[i] & image.channelBit) plane = i;
      if (plane == 4) return false;
    }
    const i32 k = image.kind;
    if (!(k == 1 || (k >= 6 && k <= 25) || k >= 34)) return false;
  } else if (image.channelBit != 0) {
    return false;
  }
  const u32 lastRow = image.lastRow >= m_height ? m_height - 1 : image.lastRow;
  if (image.firstRow > lastRow) return false;
  if (!image.rows && !image.rowTable) return false;
  // Paired pixels: each foreign unit covers two buffer pixels, a row holds
  // width / 2 of them and fills the first width / 2 pixels of the buffer row.
  const bool paired = image.pairedPixels != 0;
  if (paired && (image.rowTable || m_width % 2)) return false;
  const u32 pixels = paired ? m_width / 2 : m_width;
  const u32 foreignOrder = image.channelOrder ? image.channelOrder : m_channelOrder;

  // The buffer's own memory in its own form: nothing to do.
  const bool plain = !image.rowTable && !image.lookupTable && !image.levelMode && !image.swapBytes && !paired &&
                     foreignOrder == m_channelOrder && image.firstRow == 0 && lastRow == m_height - 1;
  if (plain && image.rows == GetPlaneData(plane) && image.stride == m_lineStride) {
    const u32 d = image.depth ? image.depth : m_depth;
    if (image.kind == 0) return true;
    if (d == m_depth && ((image.kind == 1 && m_channelCount == 1) || (image.kind == 3 && m_channelCount == 4)))
      return true;
  }

  SKindInfo info;
  u32 sampleDepth = m_depth;
  if (image.kind == 0) {
    if (m_planar) return false;
    info = {m_pixelBytes, 1, 1, m_depth, 4, SKindInfo::kAny, 1, 17};
  } else {
    const u32 given = image.depth ? image.depth : m_depth;
    if (!fastfb::IsValidDepth(given) || !KindInfo(image.kind, given, info)) return false;
    sampleDepth = info.depth;
  }
  if ((m_layout < info.layoutFrom || m_layout > info.layoutTo) && m_layout != info.layoutAlso) return false;
  const bool chromaPlane = image.kind == 6 || image.kind == 7;
  if (chromaPlane && m_channelMasks[plane] != 128 && m_channelMasks[plane] != 256) return false;
  if ((info.storage == SKindInfo::kPlanar && !m_planar) || (info.storage == SKindInfo::kPacked && m_planar))
    return false;
  // Samples a pixel after unpacking must be what the plane holds.
  const u32 planeSamples = m_planar ? 1 : 4;
  if (info.samples != planeSamples) return false;
  const u16* table = reinterpret_cast<const u16*>(static_cast<std::uintptr_t>(image.lookupTable));
  if (table) {
    if (sampleDepth < 3 || image.tableDepth < 3 || !fastfb::IsValidDepth(image.tableDepth)) return false;
  }
  if (image.levelMode) {
    if (image.levelMode > 2 || sampleDepth == fastfb::kDepthFloat || image.rowTable) return false;
    if (image.kind >= 5 && image.kind <= 7) return false;
    if (sampleDepth == fastfb::kDepthHalf) return false;
  }
  // Rows are read as far as their stated length and no further: the
  // caller's last row may end there.
  const u64 sourceBytes = StatedRowBytes(info, pixels);
  if (sourceBytes > 0xFFFFFFFull) return false;
  // v210 in the buffer's own form: one pass, no scratch rows.
  if (image.kind == 27 && !image.swapBytes && !table && !image.levelMode && !paired && m_depth == 10 &&
      foreignOrder == m_channelOrder && fastfb::V210DirectAvailable())
    return fastfb::ImportV210Direct(image, GetPlaneData(plane), m_lineStride, m_rowBytes, m_planeBytes, lastRow,
                                    sourceBytes) &&
           CompleteLastPairs(plane, image.kind, pixels, image.firstRow, lastRow);


  // The stages, in running order.
  // pipeOdd differs only in the level factors; only the pair mode runs it.
  CRowPipe pipe, pipeOdd;
  const bool oddRows = image.levelMode == 2;
  bool ok = true;
  const u32 foreignBytes = fastfb::BytesPerSample(sampleDepth);
  auto addBoth = [&](Recipe* r) {
    if (!r) return false;
    if (!oddRows) return pipe.Add(r);
    Recipe* copy = Recipe::Copy(*r);
    return pipe.Add(r) && pipeOdd.Add(copy);
  };
  if (image.swapBytes) {
    u32 width = image.swapWidth;
    // 10-bit fields are packed into 32-bit words; 10-bit samples of their
    // own (kinds 0-4 and 8) and kind 38 are 16-bit words.
    const bool packedWords = (image.kind >= 27 && image.kind != 38) || (sampleDepth == 10 && image.kind > 8);
    if (!width) width = packedWords ? 4 : foreignBytes;
    if (image.kind >= 8 && image.kind != 37 && !image.swapWidth && width == 1) width = 2;
    if (width > 1) ok = ok && addBoth(fastfb::BuildByteSwapRecipe(SwapKindFor(width)));
  }
  if (ok && table) {
    ok = addBoth(fastfb::BuildLookupRecipe(table));
    sampleDepth = image.tableDepth;
  }
  if (ok && image.kind >= 8) {
    Recipe* unpack = fastfb::BuildImportUnpackRecipe(u32(image.kind));
    if (unpack) ok = addBoth(unpack);
  }
  if (ok && image.kind >= 2) {
    Recipe* arrange = fastfb::BuildImportArrangeRecipe(u32(image.kind), fastfb::BytesPerSample(sampleDepth));
    // The arrangement's opaque fourth word is 0xFFFF, above the largest
    // 10-bit value: ORed onto the 10-bit word it moves there, 0x03FF makes
    // exactly 1023.
    if (arrange && (image.kind == 20 || image.kind == 22)) arrange->BroadcastU64(0, 0x03FFull << 48);
    if (arrange) ok = addBoth(arrange);
    // The fourth sample the arrangement adds is all ones: a NaN as a half,
    // above the largest value at 9 to 15 bits (64.06 once in float). Those
    // pixels take their depth's 1.0 there, as kinds 20 and 22 do.
    const bool twoBytes = sampleDepth == fastfb::kDepthHalf || (sampleDepth >= 5 && sampleDepth <= 11);
    if (ok && image.kind == 2 && twoBytes) {
      const u16 opaque = sampleDepth == fastfb::kDepthHalf ? u16(0x3C00) : u16(fastfb::MaxSampleValue(sampleDepth));
      u8 keep[16], one[16] = {};
      for (u32 i = 0; i < 16; ++i) keep[i] = i % 8 < 6 ? 0xFF : 0;
      for (u32 i = 6; i < 16; i += 8) std::memcpy(one + i, &opaque, 2);
      ok = addBoth(fastfb::BuildFillRecipe(keep, one));
    }
  }
  // The chroma step reads Y Cb Y Cr; this kind unpacks to Cb Y Cr Y, so each
  // group of four words first swaps its neighbours (lanes 1 0 3 2).
  if (ok && image.kind == 27) ok = addBoth(fastfb::BuildSwizzleRecipe(8, sampleDepth));
  const bool pairs = image.kind == 4 || (image.kind >= 23 && image.kind <= 29);
  if (ok && pairs) ok = addBoth(fastfb::BuildImportChromaRecipe(u32(image.kind), sampleDepth));
  if (ok && image.kind == 5) {
    ok = addBoth(fastfb::BuildHueModelRecipe(1));
    sampleDepth = fastfb::kDepthFloat;
  }
  // The swizzle runs where the samples are smaller.
  u32 relative = planeSamples == 4 ? fastfb::RelativeOrder(foreignOrder, m_channelOrder) : 1;
  if (planeSamples == 4 && relative == 0) return false;
  // These kinds hold Cr before Cb: lanes 1 and 2 change places first.
  if (image.kind == 21 || image.kind == 22) {
    u32 lanes[4];
    fastfb::GetOrderLanes(relative, lanes);
    for (u32& l : lanes) l = l == 1 ? 2 : l == 2 ? 1 : l;
    relative = fastfb::OrderFromLanes(lanes, 4);
  }
  const bool widening = fastfb::BytesPerSample(image.levelMode ? u32(fastfb::kDepthFloat) : m_depth) >
                        fastfb::BytesPerSample(sampleDepth);
  auto addSwizzle = [&](u32 depth) {
    if (relative == 1) return true;
    return addBoth(fastfb::BuildSwizzleRecipe(relative, depth));
  };
  if (ok && widening) ok = addSwizzle(sampleDepth);
  if (ok && image.levelMode) {
    const float even[4] = {image.levels[0], image.levels[1], image.levels[2], image.levels[3]};
    float evenLanes[4], oddLanes[4];
    if (image.levelMode == 1) {
      std::memcpy(evenLanes, even, sizeof evenLanes);
      std::memcpy(oddLanes, even, sizeof oddLanes);
    } else {
      evenLanes[0] = evenLanes[2] = image.levels[0];
      evenLanes[1] = evenLanes[3] = image.levels[1];
      oddLanes[0] = oddLanes[2] = image.levels[2];
      oddLanes[1] = oddLanes[3] = image.levels[3];
    }
    Recipe* a = fastfb::BuildConvertDepthRecipe(sampleDepth, fastfb::kDepthFloat, evenLanes);
    Recipe* b = oddRows ? fastfb::BuildConvertDepthRecipe(sampleDepth, fastfb::kDepthFloat, oddLanes) : nullptr;
    ok = a && (b || !oddRows) && pipe.Add(a) && (!oddRows || pipeOdd.Add(b));
    if (!ok) {
      if (!a) delete b;
      if (!b) delete a;
    }
    sampleDepth = fastfb::kDepthFloat;
  }
  if (ok && sampleDepth != m_depth) {
    ok = addBoth(fastfb::BuildConvertDepthRecipe(sampleDepth, m_depth, nullptr));
    sampleDepth = m_depth;
  }
  if (ok && !widening) ok = addSwizzle(m_depth);
  if (!ok) return false;

  const u32 startUnits = u32((sourceBytes + 63) / 64 * 4);
  const u64 scratchBytes = u64(std::max(pipe.Largest(startUnits), m_strideUnits) + 16) * 16;
  RowPtr a(static_cast<u8*>(AlignedAlloc(scratchBytes))), b(static_cast<u8*>(AlignedAlloc(scratchBytes)));
  if (!a || !b) return false;
  std::memset(a.get(), 0, scratchBytes);
  // 4:2:0 chroma: one foreign row for every even buffer row, the odd rows
  // cleared.
  const bool halfHeight = image.kind == 7;
  auto foreignRow = [&](u32 y) {
    const u32 r = halfHeight ? y / 2 : y;
    return image.rowTable ? image.rowTable[r] : image.rows + u64(r) * image.stride;
  };
  for (u32 y = image.firstRow; y <= lastRow; ++y)
    if (!foreignRow(y)) return false;
  if (halfHeight && !FillAlternateRows(plane, image.firstRow, lastRow)) return false;
  const u32 firstIn = pipe.steps.empty() ? 1 : pipe.steps[0]->inputUnits;
  const u32 readUnits = (startUnits + firstIn - 1) / firstIn * firstIn;
  u8* planeData = GetPlaneData(plane);
  for (u32 y = image.firstRow; y <= lastRow; ++y) {
    if (halfHeight && (y & 1)) continue;
    u8* row = a.get();
    u8* spare = b.get();
    // The rest of the scratch row is cleared, so a part-filled group never
    // takes bits of the row before.
    std::memcpy(row, foreignRow(y), sourceBytes);
    std::memset(row + sourceBytes, 0, u64(readUnits) * 16 - sourceBytes);
    const CRowPipe& p = oddRows && (y & 1) ? pipeOdd : pipe;
    p.Run(row, spare, startUnits);
    std::memcpy(planeData + u64(y) * m_lineStride, row, u64(pixels) * m_pixelBytes);
  }
  return CompleteLastPairs(plane, image.kind, pixels, image.firstRow, lastRow);
}

bool CMvFastFrameBuffer::CompleteLastPairs(u32 plane, i32 kind, u32 pixels, u32 firstRow, u32 lastRow) {
  const u32 missing = MissingOfLastPixel(kind, pixels);
  if (!missing) return true;
  u32 lanes[4];
  if (fastfb::GetOrderLanes(m_channelOrder, lanes) != 4) return false;
  const u32 bps = m_bytesPerSample, last = pixels - 1;
  // Neutral chroma: half the range, 0.5 in float and half.
  u8 neutral[4] = {};
  if (m_depth == fastfb::kDepth8) {
    neutral[0] = 128;
  } else if (m_depth == fastfb::kDepthFloat) {
    const float half = 0.5f;
    std::memcpy(neutral, &half, 4);
  } else {
    const u16 v = m_depth == fastfb::kDepthHalf ? u16(0x3800) : u16((fastfb::MaxSampleValue(m_depth) + 1) / 2);
    std::memcpy(neutral, &v, 2);
  }
  for (u32 y = firstRow; y <= lastRow; ++y) {
    u8* row = GetPlaneData(plane) + u64(y) * m_lineStride;
    for (u32 c = 0; c < 3; ++c) {
      if (!(missing & (1u << c))) continue;
      u8* to = row + u64(last) * m_pixelBytes + lanes[c] * bps;
      // Luma from the pixel before, chroma from the last even pixel before.
      const u32 back = c == 0 ? 1 : 2;
      if (last >= back)
        std::memcpy(to, to - u64(back) * m_pixelBytes, bps);
      else if (c == 0)
        std::memset(to, 0, bps);
      else
        std::memcpy(to, neutral, bps);
    }
  }
  return true;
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
