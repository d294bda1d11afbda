// Imports foreign rows of every kind into small fast frame buffers, runs
// conversions, resizes, flips, rectangle copies, canvas and shape changes,
// exports into other buffers, mosaics and recorded recipes replayed, and
// exports the result. Every caller row is allocated at
// exactly the length a caller may give, so ASan sees a read or write past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tinctor/framebuffer/FastFrameBuffer.h"

namespace {

// FASTFB_FUZZ_TRACE=1 prints what an input does, for turning a finding into a test.
const bool kTrace = std::getenv("FASTFB_FUZZ_TRACE") != nullptr;

// Cursor over the fuzz input that all steps share. Reads past the end give 0 instead of failing,
// so an input of any length decodes to a complete run, and the bytes a step takes decide where the
// next one starts.
class CBytes {
 public:
  CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // Takes two bytes, high byte first, whatever the count: bytes 1 and 2 give 258, and Take(39)
  // turns that into 258 % 39 = 24. Counts above 65536 would never reach their upper values.
  uint32_t Take(uint32_t count) {  // a value in 0..count-1
    uint32_t v = 0;
    for (int i = 0; i < 2; ++i) v = v << 8 | (m_pos < m_size ? m_data[m_pos++] : 0);
    // A count of 0 gives 0 rather than a division by zero.
    return count ? v % count : 0;
  }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  void Fill(uint8_t* p, size_t n) {
    // The XOR with the index keeps the rows varied once the input has run out: the bytes then go
    // 0, 37, 74 and so on instead of staying at zero.
    for (size_t i = 0; i < n; ++i) p[i] = Byte() ^ uint8_t(i * 37);
  }

 private:
  const uint8_t* m_data;
  size_t m_size, m_pos = 0;
};

// Depth 0 would count as 2 bytes here, so the callers replace it with the buffer's own depth
// before they ask.
uint32_t BytesPerSample(uint32_t depth) { return depth == 1 ? 1 : depth == 2 ? 4 : 2; }

// Bytes of one foreign row as a caller may give them: ceil(width x bytes a
// pixel), rounded up to the kind's unit. 0: a kind the import has no size for.
uint64_t ForeignRowBytes(int kind, uint32_t depth, const CMvFastFrameBuffer& fb, uint32_t width) {
  uint32_t num = 0, den = 1, unit = 1;
  const uint32_t bps = BytesPerSample(depth);
  switch (kind) {
    case 0: num = fb.GetPixelBytes(); break;
    case 1: num = bps; break;
    case 2: num = 3 * bps; break;
    case 3: num = 4 * bps; break;
    case 4: num = 2 * bps; break;
    case 5: num = 4; break;
    // Two pixels share a byte and the division rounds up, so a row of 5 pixels takes 3 bytes.
    case 6: case 7: num = 1; den = 2; break;
    case 8: num = 2; break;
    case 9: num = 16; den = 9; unit = 16; break;
    case 38: num = 2; unit = 16; break;  // 16-bit words, one a pixel
    case 10: case 11: case 37: num = 3; den = 2; unit = 3; break;
    case 12: num = 7; den = 4; unit = 7; break;
    case 13: case 14: num = 5; den = 4; unit = 5; break;
    case 15: case 16: case 17: case 18: case 26: num = 5; den = 2; unit = 5; break;
    case 19: case 20: case 21: case 22: case 23: case 24: case 25: num = 5; break;
    case 27: case 28: num = 8; den = 3; unit = 8; break;
    case 29: case 30: case 31: num = 4; break;
    case 32: case 33: num = 16; den = 3; unit = 16; break;
    case 34: case 35: case 36: num = 4; den = 3; unit = 4; break;
    default: return 0;
  }
  // Rounds up twice, first to whole bytes and then to whole units. Kind 9 at width 10: (160 + 8) /
  // 9 = 18 bytes, which becomes 32 with a unit of 16.
  const uint64_t bytes = (uint64_t(width) * num + den - 1) / den;
  return (bytes + unit - 1) / unit * unit;
}

// Bytes ExportToMemory writes a row for a kind.
uint64_t ExportRowBytes(int kind, uint32_t depth, const CMvFastFrameBuffer& fb) {
  // Kept in 64 bits so that the products below cannot wrap before the caller compares them with
  // its limit.
  const uint64_t w = fb.GetWidth();
  switch (kind) {
    case 0: return w * fb.GetPixelBytes();
    // Depth 0 stands for the buffer's own depth here, as in Import.
    case 1: return w * 3 * BytesPerSample(depth ? depth : fb.GetDepth());
    case 2: return w * 4 * BytesPerSample(depth ? depth : fb.GetDepth());
    case 3: return w * 4;
    // The count of 4-byte words is width x 4 / 3 rounded up: 3 pixels give 14 / 3 = 4 words, or 16
    // bytes, and 4 pixels give 18 / 3 = 6 words, or 24 bytes.
    case 4: return (w * 4 + 2) / 3 * 4;
    default: return 0;
  }
}

// Draws an image description from the input, then allocates the rows it calls for and imports
// them. The result is only traced: whether or not the import succeeds, the caller goes on to
// convert and export the buffer.
void Import(CMvFastFrameBuffer& fb, CBytes& in) {
  CMvFastFrameBuffer::SForeignImage image;
  image.kind = int(in.Take(39));
  image.depth = in.Take(12);
  image.swapBytes = in.Take(4) == 0;
  // Declared at function level because the image holds only the table's address, which must stay
  // valid until ImportFromMemory returns.
  std::unique_ptr<uint16_t[]> table;
  if (in.Take(6) == 0) {
    table.reset(new uint16_t[65536]);
    // An odd multiplier makes i * a + b run through all 65536 values once, so the unmasked table
    // is a permutation. The mask 0x0FFF limits the entries to 4095 instead.
    const uint32_t a = in.Take(65536) | 1, b = in.Take(65536);
    const uint16_t mask = in.Take(2) ? 0xFFFF : 0x0FFF;
    for (uint32_t i = 0; i < 65536; ++i) table[i] = uint16_t((i * a + b) & mask);
    image.lookupTable = uint64_t(reinterpret_cast<uintptr_t>(table.get()));
    image.tableDepth = in.Take(12);
  }
  // The second draw happens only when the first gives 0, so the bytes taken, and with them the
  // meaning of the rest of the input, depend on the branch.
  image.channelOrder = in.Take(3) ? 0 : in.Take(34);
  static const uint32_t kBits[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
  // Planar buffers get any of the twelve values; for the others seven draws in eight leave 0.
  image.channelBit = fb.IsPlanar() ? kBits[in.Take(12)] : (in.Take(8) ? 0 : kBits[in.Take(12)]);
  const uint32_t height = fb.GetHeight();
  image.firstRow = in.Take(4) ? 0 : in.Take(height + 1);
  // Can reach height + 1, or the largest 32-bit value, so the import also meets ranges that end
  // past the buffer or before firstRow.
  image.lastRow = in.Take(3) ? 0xFFFFFFFFu : in.Take(height + 2);
  image.levelMode = in.Take(4) ? 0 : in.Take(3);
  // Quarter steps from 0 to 2, so the levels lie on both sides of 1 and may come in any order.
  for (float& l : image.levels) l = float(in.Take(9)) * 0.25f;
  if (in.Take(3) == 0) image.swapWidth = 1u << in.Take(4);
  const bool useTable = in.Take(3) == 0;

  const uint32_t given = image.depth ? image.depth : fb.GetDepth();
  const uint64_t rowBytes = ForeignRowBytes(image.kind, given, fb, fb.GetWidth());
  // Leaves before anything is allocated; the buffer then goes on to the conversions with the
  // pixels it already had.
  if (rowBytes == 0 || rowBytes > 4096) return;
  // Rows the caller holds: up to the last asked for.
  const uint32_t last = image.lastRow >= height ? height - 1 : image.lastRow;
  // Kind 7 holds one row for two buffer rows: with last = 4 or 5 the caller gives 5 / 2 + 1 = 3
  // rows. Fewer would make a correct read look like an overrun.
  const uint32_t rowCount = (image.kind == 7 ? last / 2 : last) + 1;
  // Owns the row memory until the function returns, as the image carries only raw pointers to it.
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::unique_ptr<const uint8_t*[]> rowTable;
  if (useTable) {
    rowTable.reset(new const uint8_t*[rowCount]);
    for (uint32_t r = 0; r < rowCount; ++r) {
      // One allocation a row lets ASan catch an overrun on every row. In the single block of the
      // other branch an overrun of an inner row lands in the next row, and only the block's ends
      // are guarded.
      blocks.emplace_back(new uint8_t[rowBytes]);
      in.Fill(blocks.back().get(), rowBytes);
      rowTable[r] = blocks.back().get();
    }
    image.rowTable = rowTable.get();
  } else {
    blocks.emplace_back(new uint8_t[rowBytes * rowCount]);
    in.Fill(blocks.back().get(), rowBytes * rowCount);
    image.rows = blocks.back().get();
    image.stride = uint32_t(rowBytes);
  }
  const bool ok = fb.ImportFromMemory(image);
  if (kTrace)
    std::fprintf(stderr,
                 "import kind %d depth %u swap %u table %d/%u order %u bit %u rows %u..%u level %u swapWidth %u "
                 "rowTable %d rowBytes %llu: %d\n",
                 image.kind, image.depth, image.swapBytes, table != nullptr, image.tableDepth, image.channelOrder,
                 image.channelBit, image.firstRow, image.lastRow, image.levelMode, image.swapWidth, useTable,
                 static_cast<unsigned long long>(rowBytes), ok);
}

// Operations recorded on a deferred copy, replayed from the buffer into a
// buffer described as the copy ends up. A recorded width change keeps the
// copy's size, and its rows are as wide as the new width: the replay's
// destination takes that width, and it is the last step.
void Replay(CMvFastFrameBuffer& fb, CBytes& in) {
  // Recording goes to a clone, so fb keeps its format and can serve as the source of the replay.
  std::unique_ptr<CMvFastFrameBuffer> recorder(fb.Clone(2));
  if (!recorder) return;
  recorder->SetDeferred(true, nullptr);
  const uint32_t steps = 1 + in.Take(4);
  uint32_t outWidth = fb.GetWidth();
  // Stops once a resample pass has changed the width. A pass to the same width leaves outWidth
  // equal, and recording goes on.
  for (uint32_t s = 0; s < steps && outWidth == fb.GetWidth(); ++s) {
    const uint32_t step = in.Take(8);
    if (kTrace) std::fprintf(stderr, "  recorded step %u\n", step);
    switch (step) {
      case 0: recorder->SetChannelOrder(in.Take(34), false); break;
      case 1: recorder->ConvertDepth(in.Take(12)); break;
      case 2: recorder->FillChannels(in.Take(16), 0.25f, 0.5f, float(in.Take(5)) - 2.0f, 1.0f); break;
      case 3: recorder->ApplyPowers(2.0f, 0.5f, float(in.Take(4)), 0x3F800000u); break;
      case 4: recorder->ClampChannels(0.1f, 0.9f, 0, 1, 0.2f, 0.5f, 0, float(in.Take(3))); break;
      case 5: recorder->InvertChannels(in.Take(16)); break;
      case 6: {
        const uint32_t w = 1 + in.Take(40);
        if (recorder->ResamplePass(w, recorder->GetHeight(), in.Take(6), in.Take(6))) outWidth = w;
        break;
      }
      case 7: {
        float v[6];
        // The six values are not read afterwards; the call is made for the step it adds to the
        // recording.
        recorder->GetChannelRange(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], false);
        break;
      }
    }
  }
  CMvFastFrameBuffer out, statistics;
  // Must follow the loop, since the planar flag, depth, layout and channel order are those the
  // recorder ends up with. Only the width comes from outWidth.
  if (!out.Describe(outWidth, fb.GetHeight(), recorder->IsPlanar(), recorder->GetDepth(), recorder->GetLayout(),
                    recorder->GetChannelOrder(), false, false) ||
      !out.Allocate())
    return;
  const bool ok = CMvFastFrameBuffer::RunRecipes(&fb, &out, recorder->GetRecipes(), &statistics);
  if (kTrace)
    std::fprintf(stderr, "RunRecipes(%u recipes): %d\n", recorder->GetRecipes() ? recorder->GetRecipes()->GetCount() : 0,
                 ok);
}

// Runs up to three operations on the same buffer. A failed one does not end the loop, so the next
// starts from whatever state the buffer was left in.
void Convert(CMvFastFrameBuffer& fb, CBytes& in) {
  const uint32_t steps = in.Take(4);
  for (uint32_t s = 0; s < steps; ++s) {
    switch (in.Take(12)) {
      case 0: {
        // Each declarator is evaluated in turn, so the input bytes map to d, l, o and p in a fixed
        // order. Unlike case 9, the first three may be 0 here.
        const uint32_t d = in.Take(12), l = in.Take(18), o = in.Take(34), p = in.Take(2);
        const bool ok = fb.ConvertFormat(d, l, o, p);
        if (kTrace) std::fprintf(stderr, "ConvertFormat(%u, %u, %u, %u): %d\n", d, l, o, p, ok);
        break;
      }
      case 1: {
        const uint32_t p = in.Take(2);
        const bool ok = fb.SetPlanar(p);
        if (kTrace) std::fprintf(stderr, "SetPlanar(%u): %d\n", p, ok);
        break;
      }
      case 2: {
        const uint32_t o = in.Take(34), r = in.Take(2);
        const bool ok = fb.SetChannelOrder(o, r);
        if (kTrace) std::fprintf(stderr, "SetChannelOrder(%u, %u): %d\n", o, r, ok);
        break;
      }
      case 3: {
        const uint32_t l = in.Take(18), k = in.Take(2);
        const bool ok = fb.ConvertLayout(l, k);
        if (kTrace) std::fprintf(stderr, "ConvertLayout(%u, %u): %d\n", l, k, ok);
        break;
      }
      case 4: {
        const uint32_t w = 1 + in.Take(40), h = 1 + in.Take(6), r = in.Take(6), e = in.Take(6), k = in.Take(2);
        const bool ok = fb.Resize(w, h, r, e, k);
        if (kTrace) std::fprintf(stderr, "Resize(%u, %u, %u, %u, %u): %d\n", w, h, r, e, k, ok);
        break;
      }
      case 5: {
        const uint32_t v = in.Take(4), h = in.Take(4);
        const bool ok = fb.Flip(v, h);
        if (kTrace) std::fprintf(stderr, "Flip(%u, %u): %d\n", v, h, ok);
        break;
      }
      // The rectangle's values run from -5 to 44 and from -2 to 7, and nothing orders them, so
      // empty and reversed rectangles occur too.
      case 6: {
        // A rectangle that may reach past either buffer, into a copy of
        // this one or into a buffer of another size and format.
        const int32_t rect[4] = {int32_t(in.Take(50)) - 5, int32_t(in.Take(10)) - 2, int32_t(in.Take(50)) - 5,
                                 int32_t(in.Take(10)) - 2};
        const uint32_t x = in.Take(50), y = in.Take(8);
        std::unique_ptr<CMvFastFrameBuffer> dst(fb.Clone(in.Take(3)));
        // The draw stands before the null test, so it takes its bytes even when Clone gave
        // nothing.
        if (in.Take(2) && dst) {
          dst.reset(new CMvFastFrameBuffer);
          if (!dst->Describe(1 + in.Take(60), 1 + in.Take(8), fb.IsPlanar(), fb.GetDepth(), fb.GetLayout(),
                             fb.GetChannelOrder(), in.Take(2), in.Take(2)) ||
              !dst->Allocate())
            break;
        }
        // One draw in four passes no rectangle at all.
        const bool ok = fb.CopyRect(in.Take(4) ? rect : nullptr, dst.get(), x, y);
        if (kTrace)
          std::fprintf(stderr, "CopyRect(%d %d %d %d, %u, %u): %d\n", rect[0], rect[1], rect[2], rect[3], x, y, ok);
        break;
      }
      case 7: {
        const uint32_t w = 1 + in.Take(90), h = 1 + in.Take(10);
        const bool ok = fb.SetCanvasSize(w, h);
        if (kTrace) std::fprintf(stderr, "SetCanvasSize(%u, %u): %d\n", w, h, ok);
        break;
      }
      case 8: {
        const uint32_t w = 1 + in.Take(160), h = 1 + in.Take(12);
        const bool ok = fb.Reshape(w, h);
        if (kTrace) std::fprintf(stderr, "Reshape(%u, %u): %d\n", w, h, ok);
        break;
      }
      case 9: {
        const uint32_t d = 1 + in.Take(11), l = 1 + in.Take(17), o = 1 + in.Take(33), p = in.Take(2), b = in.Take(2);
        const uint32_t m = in.Take(2), t = in.Take(2);
        // Gets a description but no Allocate call here, which is why IsAllocated is asked before
        // the swap.
        CMvFastFrameBuffer dst;
        if (!dst.Describe(fb.GetWidth(), fb.GetHeight(), p, d, l, o, b, fb.IsMirrored())) break;
        const bool ok = fb.ExportInto(&dst, m, t);
        if (kTrace) std::fprintf(stderr, "ExportInto(%u, %u, %u, %u, %u, %u, %u): %d\n", d, l, o, p, b, m, t, ok);
        // After the swap the later steps and the final export work on the exported buffer, in its
        // new format.
        if (ok && dst.IsAllocated()) fb.Swap(dst);
        break;
      }
      case 10: {
        const uint32_t p = in.Take(6), r = in.Take(2), a = in.Take(2);
        const bool ok = fb.ToBayerMosaic(p, r, a);
        if (kTrace) std::fprintf(stderr, "ToBayerMosaic(%u, %u, %u): %d\n", p, r, a, ok);
        break;
      }
      case 11:
        // Draws its own steps from the same cursor, so the next operation decodes from where the
        // replay stopped.
        Replay(fb, in);
        break;
    }
  }
}

void Export(CMvFastFrameBuffer& fb, CBytes& in) {
  if (!fb.IsAllocated()) return;
  CMvFastFrameBuffer::SForeignExport image;
  // Kind 5 has no row size and ends the export at the check below.
  image.kind = int(in.Take(6));
  image.depth = in.Take(12);
  image.swapBytes = in.Take(3) == 0;
  image.bottomUp = in.Take(2);
  if (in.Take(3) == 0) image.swapWidth = 1u << in.Take(4);
  // Measured on the buffer as the conversions left it; its width, height and depth may no longer
  // be those it started with.
  const uint64_t rowBytes = ExportRowBytes(image.kind, image.depth, fb);
  if (rowBytes == 0 || rowBytes > 8192) return;
  // Rows of the stride the caller gives: the export may fill the whole
  // stride (up to the row's 64-byte blocks), never more; the block ends with
  // the last row, so ASan sees a write past it.
  const uint64_t stride = rowBytes + (in.Take(3) == 0 ? in.Take(80) : 0);
  std::unique_ptr<uint8_t[]> out(new uint8_t[stride * fb.GetHeight()]);
  image.rows = out.get();
  // Fits easily: at most 8192 row bytes plus 79 of padding. The stride stays positive and rows
  // points at the block's start for bottomUp as well.
  image.stride = int32_t(stride);
  if (kTrace)
    std::fprintf(stderr, "export kind %d depth %u swap %u bottomUp %u swapWidth %u stride %llu into %ux%u\n",
                 image.kind, image.depth, image.swapBytes, image.bottomUp, image.swapWidth,
                 static_cast<unsigned long long>(stride), fb.GetWidth(), fb.GetHeight());
  fb.ExportToMemory(image);
}

}  // namespace

// One run: describe and fill a buffer, then import, convert and export, all fed from one cursor.
// The buffer and cursor are local, so an input behaves the same whatever ran before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBytes in(data, size);
  const uint32_t width = 1 + in.Take(80), height = 1 + in.Take(6);
  const bool planar = in.Take(2);
  // These start at 1, so the first buffer always names a depth, a layout and an order; 0 is left
  // to the later steps.
  const uint32_t depth = 1 + in.Take(11), layout = 1 + in.Take(17), order = 1 + in.Take(33);
  const bool bottomUp = in.Take(4) == 0, mirrored = in.Take(4) == 0;
  CMvFastFrameBuffer fb;
  // Combinations the buffer refuses end the run here, before anything touches its planes.
  if (!fb.Describe(width, height, planar, depth, layout, order, bottomUp, mirrored) || !fb.Allocate()) return 0;
  if (kTrace)
    std::fprintf(stderr, "buffer %ux%u planar %d depth %u layout %u order %u bottomUp %d mirrored %d\n", width,
                 height, planar, depth, layout, order, bottomUp, mirrored);
  // Start from fuzz pixels, so export and conversions see any value.
  for (uint32_t p = 0; p < fb.GetPlaneCount(); ++p)
    if (uint8_t* plane = fb.GetPlaneData(p)) in.Fill(plane, fb.GetPlaneBytes());
  Import(fb, in);
  Convert(fb, in);
  Export(fb, in);
  return 0;
}
