// COpChain: recipes run row by row from source buffers into a destination
// buffer or caller memory, through two scratch rows (slots 4 and 5).
#pragma once

#include "tinctor/framebuffer/FastFrameBuffer.h"

class CMvFastFrameBuffer::COpChain {
 public:
  static constexpr u32 kMaxSteps = 16;
  struct SStep {
    i32 dstSlot;
    i32 srcSlot;
    COpRecipe* recipe;
  };

  COpChain(CMvFastFrameBuffer* destination, CMvFastFrameBuffer* source, CMvFastFrameBuffer* secondSource,
           u32 planeMask, bool ownsRecipes);
  // Rows of the source written to memory, stride bytes apart.
  COpChain(u8* memoryDestination, CMvFastFrameBuffer* source, i32 stride, bool ownsRecipes);
  ~COpChain();
  COpChain(const COpChain&) = delete;
  COpChain& operator=(const COpChain&) = delete;

  // A refused step leaves the chain invalid; an owning chain frees its recipe.
  bool AddStep(i32 dstSlot, i32 srcSlot, COpRecipe* recipe);
  bool SetExtraSource(CMvFastFrameBuffer* buffer);
  bool RemoveStep(u32 index);
  bool FinishForOutput();
  bool Run(bool bottomUp);

  bool IsValid() const { return m_valid; }
  u32 GetStepCount() const { return m_stepCount; }
  const SStep& GetStep(u32 index) const { return m_steps[index % kMaxSteps]; }
  bool IsPlaneMajor() const { return m_planeMajor; }
  bool UsesScratchA() const { return m_usesScratchA; }
  bool UsesScratchB() const { return m_usesScratchB; }
  u32 GetRows() const { return m_rows; }

 private:
  CMvFastFrameBuffer* SlotBuffer(i32 slot) const { return slot >= 0 && slot < 4 ? m_slots[slot] : nullptr; }
  u32 AbsStride() const { return m_destStride < 0 ? u32(-i64(m_destStride)) : u32(m_destStride); }
  bool ComputeCounts(u32 counts[kMaxSteps], u32& largest) const;

  bool m_valid;
  u32 m_rows;
  CMvFastFrameBuffer* m_slots[4];
  u32 m_misalign[3];
  bool m_usesScratchA, m_usesScratchB;
  u8* m_foreignRows;
  i32 m_destStride;
  bool m_planeMajor;
  bool m_ownsRecipes;
  u32 m_planeMask;
  SStep m_steps[kMaxSteps];
  u32 m_stepCount;
};
