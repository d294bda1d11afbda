// The build history: an owned, ordered array of steps.
#include <new>
#include <utility>

#include "tinctor/frame/MvFrameBuffer.h"

// Keeps a build history as an ordered array that owns its steps. AddStep and InsertAt take over
// the step they are given and delete it if it cannot be stored, whereas Add returns -1 and leaves
// it with the caller. Copies between paths go through Clone, which gives null when memory runs
// out. SwapWith exchanges the arrays and leaves the steps where they are.
CMvPipelineStep* CMvPipelinePath::CStringStep::Clone() const { return new (std::nothrow) CStringStep(m_text); }

CMvPipelineStep* Tinctor::CMvFrameBufferFormatStep::Clone() const {
  return new (std::nothrow) CMvFrameBufferFormatStep(m_text);
}

CMvPipelinePath::~CMvPipelinePath() { Clear(); }

void CMvPipelinePath::AddStep(CMvPipelineStep* step) {
  if (Add(step) < 0) delete step;
}

void CMvPipelinePath::AddText(const CMvString& text) {
  if (auto* s = new (std::nothrow) CStringStep(text)) AddStep(s);
}

i32 CMvPipelinePath::Add(CMvPipelineStep* step) {
  if (!step) return -1;
  if (m_count == m_capacity && !Grow(m_capacity + m_growBy)) return -1;
  m_items[m_count] = step;
  return i32(m_count++);
}

void CMvPipelinePath::InsertAt(u32 index, CMvPipelineStep* step) {
  if (!step) return;
  if (index > m_count || !InsertAtCore(index, step)) delete step;
}

// Walking backwards while inserting at the front keeps the order: A, B before C passes through B,
// C to A, B, C. A step that fails to clone is left out.
void CMvPipelinePath::PrependCopies(const CMvPipelinePath& other) {
  for (u32 i = other.GetCount(); i-- > 0;)
    if (CMvPipelineStep* c = other.GetAt(i)->Clone()) InsertAt(0, c);
}

void CMvPipelinePath::Clear() {
  for (u32 i = 0; i < m_count; ++i) delete static_cast<CMvPipelineStep*>(m_items[i]);
  // The array itself is kept for reuse; just the count drops.
  m_count = 0;
}

bool CMvPipelinePath::Grow(u32 n) { return Reserve(n); }

CMvString CMvPipelinePath::Describe() const {
  CMvString out;
  for (u32 i = 0; i < m_count; ++i) {
    GetAt(i)->Describe(out);
    out += '\n';
  }
  return out;
}

void CMvPipelinePath::SwapWith(CMvPipelinePath& other) {
  std::swap(m_count, other.m_count);
  std::swap(m_capacity, other.m_capacity);
  std::swap(m_growBy, other.m_growBy);
  std::swap(m_items, other.m_items);
}
