/*
 * Drives CMvTypedNotifyDistributor with small listeners and checks who is called, in what order
 * and with which kind of call. The recording listeners append short strings to a log owned by the
 * test, so one comparison covers both the calls and their order. The tests go from plain walks and
 * skipped listeners to handlers that remove, add or throw while a walk is running. The last ones
 * use the process-wide distributors, which outlive a test, so a local listener must be removed
 * before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tinctor/masks/MvTypedNotify.h"

namespace {

class CObj : public CMvRunTimeTypeInfo {};

// Records "<name><kind>" for every call.
struct CRecorder final : CMvTypedNotify {
  // The log is borrowed and must outlive the recorder. Several recorders share one log, which is
  // what turns their calls into a single sequence.
  CRecorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void Notify(CMvRunTimeTypeInfo*) override { log->push_back(name + "0"); }
  void NotifySecond(CMvRunTimeTypeInfo*) override { log->push_back(name + "1"); }
  void NotifyThird(CMvRunTimeTypeInfo*) override { log->push_back(name + "2"); }
  std::vector<std::string>* log;
  std::string name;
};

TEST(Notify, EmptyDistributorReturns) {
  CMvTypedNotifyDistributor d;
  CObj o;
  d.Notify(&o);
  d.NotifySecond(&o);
  d.NotifyThirdExcept(&o, nullptr);
  EXPECT_EQ(d.GetListenerCount(), 0u);
}

// Listeners are called in the order they were added, and the Except variants leave out just the
// one given. With kind 1 and except set, NotifySecondExcept(&o, &b) has to log a1, c1.
TEST(Notify, KindsAndSkippedListener) {
  struct SCase {
    int kind;
    bool except;
    std::vector<std::string> want;
  };
  const SCase cases[] = {
      {0, false, {"a0", "b0", "c0"}}, {1, false, {"a1", "b1", "c1"}}, {2, false, {"a2", "b2", "c2"}},
      {0, true, {"a0", "c0"}},        {1, true, {"a1", "c1"}},        {2, true, {"a2", "c2"}},
  };
  for (const SCase& c : cases) {
    std::vector<std::string> log;
    CRecorder a(&log, "a"), b(&log, "b"), cc(&log, "c");
    CMvTypedNotifyDistributor d;
    d.AddListener(&a);
    d.AddListener(&b);
    d.AddListener(&cc);
    CObj o;
    if (!c.except) {
      if (c.kind == 0) d.Notify(&o);
      if (c.kind == 1) d.NotifySecond(&o);
      if (c.kind == 2) d.NotifyThird(&o);
    } else {
      if (c.kind == 0) d.NotifyExcept(&o, &b);
      if (c.kind == 1) d.NotifySecondExcept(&o, &b);
      if (c.kind == 2) d.NotifyThirdExcept(&o, &b);
    }
    EXPECT_EQ(log, c.want) << c.kind << c.except;
  }
}

// A null second argument matches no registered listener, so l is still called, and it receives the
// very pointer the caller passed.
TEST(Notify, NullSkipsNobodyAndObjectIsPassed) {
  struct CSeen : CMvTypedNotify {
    void Notify(CMvRunTimeTypeInfo* o) override { seen = o; }
    CMvRunTimeTypeInfo* seen = nullptr;
  } l;
  CMvTypedNotifyDistributor d;
  d.AddListener(&l);
  CObj o;
  d.NotifyExcept(&o, nullptr);
  EXPECT_EQ(l.seen, &o);
}

// The list keeps duplicates, and a removal takes out the first matching entry only: a, b, a
// becomes b, a. Removing a listener that was never added changes nothing.
TEST(Notify, TwiceRegisteredTwiceCalledRemoveOneLeavesOne) {
  std::vector<std::string> log;
  CRecorder a(&log, "a"), b(&log, "b");
  CMvTypedNotifyDistributor d;
  d.AddListener(&a);
  d.AddListener(&b);
  d.AddListener(&a);
  CObj o;
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "a0"}));
  log.clear();
  d.RemoveListener(&a);
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"b0", "a0"}));
  log.clear();
  CRecorder stranger(&log, "s");
  d.RemoveListener(&stranger);
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"b0", "a0"}));
}

// A handler that removes a listener (itself or another) from inside the walk.
struct CRemover : CMvTypedNotify {
  CRemover(std::vector<std::string>* l, CMvTypedNotifyDistributor* dd, CMvTypedNotify* t)
      : log(l), d(dd), target(t) {}
  void Notify(CMvRunTimeTypeInfo*) override {
    log->push_back("r");
    if (target) d->RemoveListener(target);
    // Cleared so that the removal happens once. In the test that deletes its target between two
    // walks, the second call would otherwise pass on a dangling pointer.
    target = nullptr;
  }
  std::vector<std::string>* log;
  CMvTypedNotifyDistributor* d;
  CMvTypedNotify* target;
};

// The first walk logs r, then b0, although r left the list during its own call. The second walk
// reaches b alone, which gives the final b0 and a count of 1.
TEST(Notify, ListenerRemovingItselfIsNotCalledAgainAndWalkGoesOn) {
  std::vector<std::string> log;
  CMvTypedNotifyDistributor d;
  CRemover r(&log, &d, nullptr);
  r.target = &r;
  CRecorder b(&log, "b");
  d.AddListener(&r);
  d.AddListener(&b);
  CObj o;
  d.Notify(&o);
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"r", "b0", "b0"}));
  EXPECT_EQ(d.GetListenerCount(), 1u);
}

// Removing the listener that follows during the walk: its node must stay
// readable, and it is not called. Under ASan the freed node is caught too.
TEST(Notify, RemovingTheNextListenerInAHandler) {
  std::vector<std::string> log;
  CMvTypedNotifyDistributor d;
  // Allocated on the heap so that it can be destroyed between the two walks while the distributor
  // lives on.
  auto* b = new CRecorder(&log, "b");
  CRemover r(&log, &d, b);
  CRecorder c(&log, "c");
  d.AddListener(&r);
  d.AddListener(b);
  d.AddListener(&c);
  CObj o;
  d.Notify(&o);
  delete b;  // removed, so it must never be called again
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"r", "c0", "r", "c0"}));
}

// A listener added by a handler is called by the next walk, not this one.
TEST(Notify, ListenerAddedInAHandlerWaitsForTheNextWalk) {
  std::vector<std::string> log;
  CMvTypedNotifyDistributor d;
  CRecorder late(&log, "late");
  struct CAdder : CMvTypedNotify {
    void Notify(CMvRunTimeTypeInfo*) override {
      // The flag keeps late registered once; without it the second walk would add it again.
      if (!done) d->AddListener(late);
      done = true;
    }
    CMvTypedNotifyDistributor* d;
    CMvTypedNotify* late;
    bool done = false;
  } adder;
  adder.d = &d;
  adder.late = &late;
  d.AddListener(&adder);
  CObj o;
  d.Notify(&o);
  EXPECT_TRUE(log.empty());
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"late0"}));
}

// The exception leaves Notify and reaches the caller, so the first walk ends at t and never gets
// to a. The single a0 in the log comes from the second walk, after t was removed.
TEST(Notify, ThrowingHandlerLeavesAWorkingDistributor) {
  struct CThrower : CMvTypedNotify {
    void Notify(CMvRunTimeTypeInfo*) override { throw 7; }
  } t;
  std::vector<std::string> log;
  CRecorder a(&log, "a");
  CMvTypedNotifyDistributor d;
  d.AddListener(&t);
  d.AddListener(&a);
  CObj o;
  EXPECT_THROW(d.Notify(&o), int);
  d.RemoveListener(&t);  // must not wait for a walk that has ended
  d.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"a0"}));
}

// Both names of a pair must be the same object, hence the comparison of addresses. The log then
// shows that the distributors are separate: a hears the grading call of the third kind, but
// neither the shader parameter call nor the one made after its removal.
TEST(Notify, ProcessWideDistributorsAndTheirOtherNames) {
  EXPECT_EQ(&MaskNotifications, &g_MaskChangeDistributor);
  EXPECT_EQ(&ShaderParameterNotifications, &g_ShaderParamChangeDistributor);
  EXPECT_EQ(&GradingNotifications, &g_GradingChangeDistributor);
  EXPECT_EQ(&GradingAnimationNotifications, &g_GradingAnimationChangeDistributor);
  std::vector<std::string> log;
  CRecorder a(&log, "a");
  g_GradingChangeDistributor.AddListener(&a);
  CObj o;
  g_GradingChangeDistributor.NotifyThird(&o);
  g_ShaderParamChangeDistributor.NotifyThird(&o);
  g_GradingChangeDistributor.RemoveListener(&a);
  g_GradingChangeDistributor.Notify(&o);
  EXPECT_EQ(log, (std::vector<std::string>{"a2"}));
}

// A static listener registering before main and leaving after it.
struct CStaticListener : CMvTypedNotify {
  CStaticListener() { g_MaskChangeDistributor.AddListener(this); }
  ~CStaticListener() { g_MaskChangeDistributor.RemoveListener(this); }
  void Notify(CMvRunTimeTypeInfo*) override { ++calls; }
  int calls = 0;
};
// Constructed during static initialisation, whose order across translation units is not fixed. The
// distributor therefore has to accept a listener however early this runs, and a removal during
// shutdown.
CStaticListener s_static;

TEST(Notify, UsableFromStaticInitialisers) {
  CObj o;
  // This listener stays registered for the whole run, so other notifications may already have
  // raised the count; only the difference is checked.
  int before = s_static.calls;
  g_MaskChangeDistributor.Notify(&o);
  EXPECT_EQ(s_static.calls, before + 1);
}

}  // namespace
