/*
 * Keeps four process-wide listener lists that threads may walk and change at the same time. A walk
 * counts itself in m_walks and calls listeners with the mutex released, so they may add or remove
 * entries. Removed nodes are only marked while walks run; the last walk to end frees them and
 * wakes waiting threads. Per-thread frames tell changes made inside a walk, which must not wait,
 * from those made outside.
 */
#include "tinctor/masks/MvTypedNotify.h"

#include <new>

namespace {

// Storage whose destructor does not run.
union UForever {
  constexpr UForever() : value() {}
  ~UForever() {}
  CMvTypedNotifyDistributor value;
};
// constinit builds these before any dynamic initializer runs, so start-up code can already use
// them; as no destructor runs, they also last until the process ends.
constinit UForever s_mask, s_shaderParam, s_grading, s_gradingAnimation;

// The walks the calling thread is inside, innermost first; frames live on
// the walking thread's stack.
struct SWalkFrame {
  const void* distributor;
  SWalkFrame* outer;
};
constinit thread_local SWalkFrame* t_walks = nullptr;

struct SLock {
  explicit SLock(pthread_mutex_t* m) : mutex(m) { pthread_mutex_lock(mutex); }
  ~SLock() { pthread_mutex_unlock(mutex); }
  SLock(const SLock&) = delete;
  SLock& operator=(const SLock&) = delete;
  pthread_mutex_t* mutex;
};

}  // namespace

constinit CMvTypedNotifyDistributor& g_MaskChangeDistributor = s_mask.value;
constinit CMvTypedNotifyDistributor& g_ShaderParamChangeDistributor = s_shaderParam.value;
constinit CMvTypedNotifyDistributor& g_GradingChangeDistributor = s_grading.value;
constinit CMvTypedNotifyDistributor& g_GradingAnimationChangeDistributor = s_gradingAnimation.value;

CMvTypedNotifyDistributor::~CMvTypedNotifyDistributor() {
  SLock lock(&m_mutex);
  while (m_head) {
    SNode* n = m_head;
    m_head = n->next;
    delete n;
  }
  m_tail = nullptr;
  m_removed = 0;
}

bool CMvTypedNotifyDistributor::InsideNotification() const {
  // Reads only the calling thread's own frames, so no lock is needed. Outer walks count too, as
  // when a listener of one distributor sets off another.
  for (SWalkFrame* f = t_walks; f; f = f->outer)
    if (f->distributor == this) return true;
  return false;
}

void CMvTypedNotifyDistributor::PurgeLocked() {
  // The caller holds m_mutex. A walk keeps node pointers between its locks, so nothing may be
  // freed before the count is 0.
  if (m_walks != 0 || m_removed == 0) return;
  SNode* prev = nullptr;
  for (SNode* n = m_head; n;) {
    SNode* next = n->next;
    if (n->removed) {
      (prev ? prev->next : m_head) = next;
      if (m_tail == n) m_tail = prev;
      delete n;
    } else {
      prev = n;
    }
    n = next;
  }
  m_removed = 0;
}

// Ends a walk on every way out, exceptions included.
struct CMvTypedNotifyDistributor::SGuard {
  CMvTypedNotifyDistributor* self;
  SWalkFrame frame;
  explicit SGuard(CMvTypedNotifyDistributor* d) : self(d), frame{d, t_walks} {
    t_walks = &frame;
  }
  ~SGuard() {
    t_walks = frame.outer;
    SLock lock(&self->m_mutex);
    if (--self->m_walks == 0) {
      self->PurgeLocked();
      pthread_cond_broadcast(&self->m_idle);
    }
  }
  SGuard(const SGuard&) = delete;
  SGuard& operator=(const SGuard&) = delete;
};

void CMvTypedNotifyDistributor::Walk(int kind, CMvRunTimeTypeInfo* object,
                                     CMvTypedNotify* skipped) {
  SNode* node;
  SNode* last;
  {
    SLock lock(&m_mutex);
    if (!m_head) return;
    // Counted under the same lock that reads head and tail, so no purge can come between; the
    // guard below takes the count back.
    ++m_walks;
    node = m_head;
    // Nodes added during the walk land behind this one and are not called: with A and B listed, a
    // C added by A is left to later walks.
    last = m_tail;
  }
  SGuard guard(this);
  // Nodes stay linked while m_walks > 0, so node and last remain valid.
  for (;;) {
    CMvTypedNotify* listener = nullptr;
    bool end;
    {
      SLock lock(&m_mutex);
      if (!node->removed && node->listener != skipped) listener = node->listener;
    }
    if (listener) {
      switch (kind) {
        case 0: listener->Notify(object); break;
        case 1: listener->NotifySecond(object); break;
        default: listener->NotifyThird(object); break;
      }
    }
    {
      SLock lock(&m_mutex);
      end = node == last;
      node = node->next;
    }
    if (end || !node) break;
  }
}

void CMvTypedNotifyDistributor::AddListener(CMvTypedNotify* listener) {
  SNode* n = new (std::nothrow) SNode{nullptr, listener, false};
  if (!n) return;
  // A thread inside a walk of this distributor would wait for itself forever, so only outside
  // threads wait for idle.
  const bool inside = InsideNotification();
  SLock lock(&m_mutex);
  if (!inside)
    while (m_walks != 0) pthread_cond_wait(&m_idle, &m_mutex);
  (m_tail ? m_tail->next : m_head) = n;
  m_tail = n;
}

void CMvTypedNotifyDistributor::RemoveListener(CMvTypedNotify* listener) {
  const bool inside = InsideNotification();
  SLock lock(&m_mutex);
  if (!inside)
    while (m_walks != 0) pthread_cond_wait(&m_idle, &m_mutex);
  for (SNode* n = m_head; n; n = n->next) {
    // One call takes out one entry: a listener added twice needs two removals, and the second
    // skips the node already marked.
    if (n->removed || n->listener != listener) continue;
    n->removed = true;
    ++m_removed;
    break;
  }
  PurgeLocked();
}

u32 CMvTypedNotifyDistributor::GetListenerCount() const {
  SLock lock(&m_mutex);
  u32 count = 0;
  for (SNode* n = m_head; n; n = n->next)
    if (!n->removed) ++count;
  return count;
}
