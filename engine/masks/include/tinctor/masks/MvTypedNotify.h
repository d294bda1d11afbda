// Change notification: listeners and distributors, and the four
// process-wide distributors of masks, shader parameters, gradings and
// grading animations.
#pragma once

#include <pthread.h>

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvTypes.h"

class CMvTypedNotify {
 public:
  constexpr CMvTypedNotify() = default;
  virtual void Notify(CMvRunTimeTypeInfo*) {}
  virtual void NotifySecond(CMvRunTimeTypeInfo*) {}
  virtual void NotifyThird(CMvRunTimeTypeInfo*) {}

 protected:
  // Listeners are not deleted through this base.
  ~CMvTypedNotify() = default;
};

// Listeners in registration order. A notification walks them under an
// internal mutex that is dropped around each handler call, so handlers may
// notify again and add or remove listeners of the same distributor, also
// from several threads at once.
//
// A listener removed during a walk is only marked; nodes are unlinked when
// no walk is running, so a walk never reads a freed node, and a marked
// listener is not called again by any walk. Registration and removal from
// outside a notification wait until no thread is inside one of this
// distributor; from inside a handler they cannot (two such threads would
// wait on each other), so they take effect at once without waiting.
// A listener added during a walk is not called by that walk.
//
// Constant-initialised, so usable from any static initialiser.
class CMvTypedNotifyDistributor : public CMvTypedNotify {
 public:
  constexpr CMvTypedNotifyDistributor() = default;
  CMvTypedNotifyDistributor(const CMvTypedNotifyDistributor&) = delete;
  CMvTypedNotifyDistributor& operator=(const CMvTypedNotifyDistributor&) = delete;

  void Notify(CMvRunTimeTypeInfo* object) override { Walk(0, object, nullptr); }
  void NotifySecond(CMvRunTimeTypeInfo* object) override { Walk(1, object, nullptr); }
  void NotifyThird(CMvRunTimeTypeInfo* object) override { Walk(2, object, nullptr); }
  virtual ~CMvTypedNotifyDistributor();
  virtual void NotifyExcept(CMvRunTimeTypeInfo* object, CMvTypedNotify* skipped) {
    Walk(0, object, skipped);
  }
  virtual void NotifySecondExcept(CMvRunTimeTypeInfo* object, CMvTypedNotify* skipped) {
    Walk(1, object, skipped);
  }
  virtual void NotifyThirdExcept(CMvRunTimeTypeInfo* object, CMvTypedNotify* skipped) {
    Walk(2, object, skipped);
  }

  // A listener added twice is called twice.
  void AddListener(CMvTypedNotify* listener);
  // Drops the first registration of listener; nothing when there is none.
  void RemoveListener(CMvTypedNotify* listener);

  // Registrations that are not marked removed.
  u32 GetListenerCount() const;

 private:
  struct SNode {
    SNode* next;
    CMvTypedNotify* listener;
    bool removed;
  };
  struct SGuard;
  void Walk(int kind, CMvRunTimeTypeInfo* object, CMvTypedNotify* skipped);
  bool InsideNotification() const;  // the calling thread is in one of ours
  void PurgeLocked();

  mutable pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t m_idle = PTHREAD_COND_INITIALIZER;
  SNode* m_head = nullptr;
  SNode* m_tail = nullptr;
  u32 m_walks = 0;     // walks in progress, all threads
  u32 m_removed = 0;   // marked nodes awaiting unlinking
};

// The process-wide distributors are never destroyed: listeners with static
// storage may still remove themselves while the process exits.
extern CMvTypedNotifyDistributor& g_MaskChangeDistributor;
extern CMvTypedNotifyDistributor& g_ShaderParamChangeDistributor;
extern CMvTypedNotifyDistributor& g_GradingChangeDistributor;
extern CMvTypedNotifyDistributor& g_GradingAnimationChangeDistributor;

// The names the compositing and grading code use for the same objects.
inline CMvTypedNotifyDistributor& MaskNotifications = g_MaskChangeDistributor;
inline CMvTypedNotifyDistributor& ShaderParameterNotifications = g_ShaderParamChangeDistributor;
inline CMvTypedNotifyDistributor& GradingNotifications = g_GradingChangeDistributor;
inline CMvTypedNotifyDistributor& GradingAnimationNotifications = g_GradingAnimationChangeDistributor;
