/*
 * Runs a sequence of row kernels from source buffers to a destination, carrying intermediate rows
 * through scratch memory. Slots 0 to 3 name the destination, source, second source and extra
 * source; 4 and 5 are scratch rows. Steps are added in order, FinishForOutput turns steps without
 * a recipe into copies and settles how the last step reaches the destination, and Run sizes each
 * step, allocates scratch and walks the rows. A setup failure clears m_valid, which nothing sets
 * again after construction, and Run then refuses the chain.
 */
#include "tinctor/framebuffer/OpChain.h"

#include <cstdint>

#include "tinctor/framebuffer/RecipeBuilders.h"

namespace {
// Rounds up to a multiple, so 100 to a multiple of 64 gives 128; a multiple of zero leaves v as it
// is instead of dividing by it.
u64 RoundUp(u64 v, u64 to) { return to ? (v + to - 1) / to * to : v; }
bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }
}  // namespace

using COpChain = CMvFastFrameBuffer::COpChain;

// Widths of destination and source may differ, since a resampling step changes the width; height,
// layout and channel count must agree. Any early return leaves the chain invalid.
COpChain::COpChain(CMvFastFrameBuffer* destination, CMvFastFrameBuffer* source, CMvFastFrameBuffer* secondSource,
                   u32 planeMask, bool ownsRecipes)
    : m_valid(false),
      m_rows(0),
      m_slots{destination, source, secondSource, nullptr},
      m_misalign{0, 0, 0},
      m_usesScratchA(false),
      m_usesScratchB(false),
      m_foreignRows(nullptr),
      m_destStride(0),
      m_planeMajor(true),
      m_ownsRecipes(ownsRecipes),
      m_planeMask(15),
      m_steps{},
      m_stepCount(0) {
  if (!destination || !source || !destination->IsAllocated() || !source->IsAllocated()) return;
  if (destination->GetHeight() != source->GetHeight() || destination->IsPlanar() != source->IsPlanar() ||
      destination->GetChannelCount() != source->GetChannelCount())
    return;
  // The second source must match the source in width too, unlike the destination.
  if (secondSource &&
      (!secondSource->IsAllocated() || secondSource->GetWidth() != source->GetWidth() ||
       secondSource->GetHeight() != source->GetHeight() || secondSource->IsPlanar() != source->IsPlanar() ||
       secondSource->GetChannelCount() != source->GetChannelCount()))
    return;
  m_rows = destination->GetHeight();
  m_destStride = i32(destination->GetLineStride());
  // The mask selects planes only for a planar destination; packed data always runs with all bits
  // set.
  m_planeMask = destination->IsPlanar() ? planeMask : 15;
  m_valid = true;
}

// Writes to caller memory, from a single-plane source only. The stride may be negative but not
// zero.
COpChain::COpChain(u8* memoryDestination, CMvFastFrameBuffer* source, i32 stride, bool ownsRecipes)
    : m_valid(false),
      m_rows(0),
      m_slots{nullptr, source, nullptr, nullptr},
      m_misalign{0, 0, 0},
      m_usesScratchA(false),
      m_usesScratchB(false),
      m_foreignRows(memoryDestination),
      m_destStride(stride),
      m_planeMajor(true),
      m_ownsRecipes(ownsRecipes),
      m_planeMask(15),
      m_steps{},
      m_stepCount(0) {
  if (!memoryDestination || !source || !source->IsAllocated() || source->GetPlaneCount() != 1 || stride == 0) return;
  m_rows = source->GetHeight();
  // Bytes of a caller's row past its last whole 64-byte block: a stride of 1000 gives 40.
  // FinishForOutput hands this to the copy recipe as its tail.
  m_misalign[0] = AbsStride() & 63;
  m_valid = true;
}

COpChain::~COpChain() {
  if (!m_ownsRecipes) return;
  for (u32 i = 0; i < m_stepCount; ++i) delete m_steps[i].recipe;
}

// A null recipe is accepted as a placeholder that FinishForOutput fills or removes. When the chain
// owns its recipes, a rejected one is deleted here, so the caller must not touch it after a
// failure. The result is also false when the step was stored in an already invalid chain.
bool COpChain::AddStep(i32 dstSlot, i32 srcSlot, COpRecipe* recipe) {
  if (m_stepCount == kMaxSteps || dstSlot < 0 || dstSlot > 5 || srcSlot < 0 || srcSlot > 5) {
    m_valid = false;
    if (m_ownsRecipes) delete recipe;
    return false;
  }
  m_steps[m_stepCount++] = {dstSlot, srcSlot, recipe};
  if (dstSlot == 4 || srcSlot == 4) m_usesScratchA = true;
  if (dstSlot == 5 || srcSlot == 5) m_usesScratchB = true;
  // One recipe that needs all planes at once switches the whole chain to row-by-row order across
  // planes.
  if (recipe && recipe->planeArrays) m_planeMajor = false;
  return m_valid;
}

bool COpChain::SetExtraSource(CMvFastFrameBuffer* buffer) {
  m_slots[3] = buffer;
  m_valid = m_valid && buffer && buffer->IsAllocated();
  return m_valid;
}

bool COpChain::RemoveStep(u32 index) {
  if (index >= m_stepCount) return false;
  SStep removed = m_steps[index];
  delete removed.recipe;
  // Readers of what the removed step wrote, up to the step that writes that
  // slot anew (an in-place step reads the old contents, its followers its
  // own).
  for (u32 j = index + 1; j < m_stepCount; ++j) {
    // With steps 1 to 4, 4 to 4 and 4 to 0, removing the first makes the second read slot 1. The
    // second also writes slot 4, so the loop stops there and the third still reads slot 4.
    if (m_steps[j].srcSlot == removed.dstSlot) m_steps[j].srcSlot = removed.srcSlot;
    if (m_steps[j].dstSlot == removed.dstSlot) break;
  }
  // Removing the last step would leave its destination unwritten, so the step that fed it writes
  // there directly: 1 to 4, 4 to 0 becomes 1 to 0.
  if (index + 1 == m_stepCount && index > 0 && m_steps[index - 1].dstSlot == removed.srcSlot)
    m_steps[index - 1].dstSlot = removed.dstSlot;
  for (u32 j = index + 1; j < m_stepCount; ++j) m_steps[j - 1] = m_steps[j];
  --m_stepCount;
  m_steps[m_stepCount] = {};
  return true;
}

bool COpChain::FinishForOutput() {
  const u8* destRow = m_foreignRows ? m_foreignRows : (m_slots[0] ? m_slots[0]->GetPlaneData(0) : nullptr);
  const bool destAligned = destRow && Aligned32(destRow) && m_misalign[0] == 0;
  // The copies made of placeholders, with their source's alignment.
  u32 placed[kMaxSteps];
  bool placedAligned[kMaxSteps];
  u32 placedCount = 0;
  for (u32 i = 0; i < m_stepCount;) {
    SStep& step = m_steps[i];
    if (step.recipe) {
      ++i;
      continue;
    }
    // Only a placeholder that copies a buffer into the destination becomes a real copy. Others are
    // dropped with their readers redirected, and i stays put because the next step has moved into
    // this index.
    if (step.dstSlot != 0 || step.srcSlot < 0 || step.srcSlot > 2) {
      RemoveStep(i);
      continue;
    }
    const CMvFastFrameBuffer* read = SlotBuffer(step.srcSlot);
    const u32 srcMisalign = m_misalign[u32(step.srcSlot) % 3];
    const bool srcAligned = read && read->GetPlaneData(0) && Aligned32(read->GetPlaneData(0)) && srcMisalign == 0;
    // The tail is what the destination row holds past its whole 64-byte
    // blocks (the count is cut to those); the smaller misalignment would be
    // 0 for every buffer source and lose the row's last bytes.
    const u32 tail = srcMisalign > m_misalign[0] ? srcMisalign : m_misalign[0];
    step.recipe = fastfb::BuildCopyRecipe(srcAligned, destAligned, tail);
    if (!step.recipe) m_valid = false;
    placed[placedCount] = i;
    placedAligned[placedCount++] = srcAligned;
    ++i;
  }
  // Past this point every step has a recipe, which the unit estimate below relies on.
  if (!m_valid || m_stepCount == 0) return m_valid && m_stepCount > 0;

  // Follows the row size in 16-byte units through the whole chain, rounding each output up to what
  // the next step consumes, to learn how much the last step writes.
  const CMvFastFrameBuffer* first = SlotBuffer(m_steps[0].srcSlot);
  u64 units = first ? first->GetStrideUnits() : 0;
  for (u32 i = 0; i < m_stepCount; ++i) {
    units = m_steps[i].recipe->InputToOutputUnits(u32(units));
    units = RoundUp(units, i + 1 < m_stepCount ? m_steps[i + 1].recipe->inputUnits : 1);
  }
  // A caller's row that holds the whole output takes no tail: the count is
  // not cut there, so a tail would read past the source row (the buffer's
  // last row ends its plane) and write past the output.
  const bool fits = u64(AbsStride()) >= units * 16;
  if (m_foreignRows && fits) {
    for (u32 k = 0; k < placedCount; ++k) {
      SStep& step = m_steps[placed[k]];
      COpRecipe* copy = fastfb::BuildCopyRecipe(placedAligned[k], destAligned, 0);
      if (!copy) {
        m_valid = false;
        return false;
      }
      // The replacement is built before the old copy goes, so a failed build leaves the step with
      // a recipe it can still release.
      delete step.recipe;
      step.recipe = copy;
    }
  }
  const COpRecipe* last = m_steps[m_stepCount - 1].recipe;
  // The last step may write straight to the destination if the row is aligned and long enough, or
  // if its kernel accepts unaligned output.
  if ((destRow && Aligned32(destRow) && fits) || last->unalignedOutput) return true;

  if (m_stepCount == kMaxSteps) {
    m_valid = false;
    return false;
  }
  // Otherwise the last step is diverted to scratch slot 4 and an added copy moves the row out,
  // which needs one free step.
  m_steps[m_stepCount - 1].dstSlot = 4;
  return AddStep(0, 4, fastfb::BuildCopyRecipe(true, destAligned, m_foreignRows && fits ? 0 : m_misalign[0]));
}

bool COpChain::ComputeCounts(u32 counts[kMaxSteps], u32& largest) const {
  u64 carried[6] = {};
  largest = 0;
  const CMvFastFrameBuffer* s0 = m_slots[0];
  const CMvFastFrameBuffer* s1 = m_slots[1];
  for (u32 i = 0; i < m_stepCount; ++i) {
    const SStep& step = m_steps[i];
    const COpRecipe& r = *step.recipe;
    u64 count, out;
    if (r.countMode == 2) {
      // A resampled row is as wide as the destination. Written into it, its
      // pixels are the destination's: a replayed depth change before it
      // leaves the source's pixel size behind.
      const CMvFastFrameBuffer* format = step.dstSlot == 0 && s0 ? s0 : s1;
      const u64 width = s0 ? s0->GetWidth() : s1->GetWidth();
      // A row of 100 float pixels at 16 bytes each is 1600 bytes, rounded to 1664, hence 104
      // units.
      const u64 bytes =
          RoundUp(width * format->GetPixelBytes(), format->GetDepth() == fastfb::kDepthFloat ? 128 : 64);
      count = out = bytes / 16;
    } else {
      if (step.srcSlot < 4) {
        const CMvFastFrameBuffer* src = m_slots[step.srcSlot];
        if (!src) return false;
        count = src->GetStrideUnits();
      } else {
        // A scratch row has no stride of its own; its size is what the latest step writing that
        // slot produced.
        count = RoundUp(carried[step.srcSlot], r.inputUnits);
      }
      if (step.dstSlot == 0) {
        const u64 limit = AbsStride() / 16;
        // Cuts the count to whole 64-byte blocks when the output would overrun the row. A stride
        // of 1000 gives 62 units, masked to 60, or 960 bytes; the copy's tail of 40 covers the
        // rest.
        if (u64(r.InputToOutputUnits(u32(count))) * 16 > AbsStride()) count = r.OutputToInputUnits(u32(limit & ~u64(3)));
      }
      out = r.InputToOutputUnits(u32(count));
    }
    if (count > 0xFFFFFFFFull || out > 0xFFFFFFFFull) return false;
    counts[i] = u32(count);
    carried[step.dstSlot] = out;
    if (count > largest) largest = u32(count);
    // The output can exceed the input when a step widens samples, so scratch must be sized for
    // both.
    if (out > largest) largest = u32(out);
  }
  return true;
}

// All checks and allocations come before the first kernel call, so a false result means that no
// row was written.
bool COpChain::Run(bool bottomUp) {
  if (!m_valid || !m_slots[1] || m_stepCount == 0) return false;
  const u32 planes = m_slots[1]->GetPlaneCount();
  for (u32 i = 0; i < m_stepCount; ++i) {
    const SStep& step = m_steps[i];
    if (!step.recipe || !step.recipe->kernel) return false;
    for (i32 slot : {step.dstSlot, step.srcSlot}) {
      if (slot >= 4) continue;
      // Caller memory has no buffer in slot 0, so it is exempt only as a destination; a step that
      // reads slot 0 fails the check below.
      if (slot == 0 && m_foreignRows && slot == step.dstSlot) continue;
      const CMvFastFrameBuffer* b = m_slots[slot];
      if (!b || !b->IsAllocated()) return false;
      for (u32 p = 0; p < planes; ++p)
        if (!b->GetPlaneData(p)) return false;
    }
  }
  u32 counts[kMaxSteps];
  u32 largest;
  if (!ComputeCounts(counts, largest)) return false;

  // Scratch rows hold the largest count or output with 16 spare units.
  const u64 scratchBytes = (u64(largest) + 16) * 16;
  // Plane by plane, one scratch row serves every plane in turn; row by row, each plane needs its
  // own.
  const u64 scratchPlanes = m_planeMajor ? 1 : planes;
  u8* scratch[2] = {nullptr, nullptr};
  const bool uses[2] = {m_usesScratchA, m_usesScratchB};
  for (int k = 0; k < 2; ++k) {
    if (!uses[k]) continue;
    scratch[k] = static_cast<u8*>(AlignedAlloc(scratchBytes * scratchPlanes));
    if (!scratch[k]) {
      AlignedFree(scratch[0]);
      return false;
    }
  }

  struct SRow {
    u8* at;
    i64 advance;
  };
  SRow dst[kMaxSteps][4], src[kMaxSteps][4];
  auto rowOf = [&](i32 slot, u32 p, bool isDestination) -> SRow {
    // Scratch does not advance: each row overwrites the one before.
    if (slot >= 4) return {scratch[slot - 4] + (m_planeMajor ? 0 : p * scratchBytes), 0};
    if (isDestination && slot == 0 && m_foreignRows) {
      if (bottomUp) return {m_foreignRows + i64(m_rows - 1) * m_destStride, -i64(m_destStride)};
      return {m_foreignRows, m_destStride};
    }
    const CMvFastFrameBuffer* b = m_slots[slot];
    // A buffer of a single row gets stride 0, so the same row is used again for every output row.
    const i64 stride = b->GetHeight() < 2 ? 0 : i64(b->GetLineStride());
    u8* first = b->GetPlaneData(p & 3);
    // Only writes to the destination run upwards while sources are read from the top, which flips
    // the image vertically.
    if (isDestination && slot == 0 && bottomUp) return {first + i64(b->GetHeight() - 1) * stride, -stride};
    return {first, stride};
  };
  for (u32 i = 0; i < m_stepCount; ++i)
    for (u32 p = 0; p < planes; ++p) {
      dst[i][p] = rowOf(m_steps[i].dstSlot, p, true);
      src[i][p] = rowOf(m_steps[i].srcSlot, p, false);
    }

  if (!m_planeMajor) {
    for (u32 y = 0; y < m_rows; ++y) {
      for (u32 i = 0; i < m_stepCount; ++i) {
        const COpRecipe& r = *m_steps[i].recipe;
        void* dstRows[4] = {};
        const void* srcRows[4] = {};
        for (u32 p = 0; p < planes; ++p) {
          if (r.planeArrays) {
            dstRows[p] = dst[i][p].at;
            srcRows[p] = src[i][p].at;
          } else {
            r.kernel(dst[i][p].at, src[i][p].at, counts[i], r.parameters);
          }
          // The pointers in dstRows and srcRows were taken before this advance, so the plane-array
          // call below still sees the current row.
          dst[i][p].at += dst[i][p].advance;
          src[i][p].at += src[i][p].advance;
        }
        if (r.planeArrays) r.kernel(dstRows, srcRows, counts[i], r.parameters);
      }
    }
  } else {
    for (u32 p = 0; p < planes; ++p) {
      // A mask of 5 processes planes 0 and 2 and leaves the others untouched.
      if (!(m_planeMask & (1u << p))) continue;
      for (u32 y = 0; y < m_rows; ++y)
        for (u32 i = 0; i < m_stepCount; ++i) {
          const COpRecipe& r = *m_steps[i].recipe;
          r.kernel(dst[i][p].at, src[i][p].at, counts[i], r.parameters);
          dst[i][p].at += dst[i][p].advance;
          src[i][p].at += src[i][p].advance;
        }
    }
  }
  AlignedFree(scratch[0]);
  AlignedFree(scratch[1]);
  return true;
}
