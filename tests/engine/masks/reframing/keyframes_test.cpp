// Pan and scan and floating windows as keyframe editors: the interface's
// slots, the owner's change callback and the floating window's key edits.
#include <gtest/gtest.h>

#include <cfloat>

#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvPanAndScan.h"

namespace {

struct SOwner : IMvKeyframeOwner {
  int changes = 0;
  void OnKeyframesChanged() override { ++changes; }
};

// Out of line: GCC otherwise pairs the new with the shared base's delete
// and warns of a non-heap pointer.
[[gnu::noinline]] void Release(Tinctor::CMvSharedObject* o) { o->ReleaseReference(); }

template <class T>
struct SRef {
  T* p;
  explicit SRef(T* q) : p(q) {}
  ~SRef() {
    if (p) Release(p);
  }
  T* operator->() const { return p; }
};

// Every curve holds keys at exactly these times.
template <class T>
void ExpectKeyTimes(const T& object, u32 curves, std::initializer_list<double> times, const char* what) {
  for (u32 c = 0; c < curves; ++c) {
    const CMvAnimation& a = object.Curve(c);
    ASSERT_EQ(a.GetKeyCount(), times.size()) << what << " curve " << c;
    u32 k = 0;
    for (double t : times) EXPECT_EQ(a.GetKeys()[k++].time, t) << what << " curve " << c;
  }
}

struct SWindow {
  CMvFloatingWindow* w;
  const CMvAnimation& Curve(u32 c) const { return w->Corner(c); }
};

// The same sequence of edits through the interface for both kinds; the
// owner hears each of the three edits that change keys.
template <class T, class Curves>
void RunKeyframeEditing(T* object, const Curves& view, u32 curves) {
  SOwner owner;
  CMvKeyframeEditorInterface* e = object;
  e->SetOwner(&owner);
  EXPECT_EQ(e->GetOwner(), &owner);
  EXPECT_FALSE(e->HasKeyframes());
  EXPECT_EQ(e->GetFirstKeyframeTime(nullptr), 0.0);

  object->SetTime(10);
  EXPECT_FALSE(object->HasKeyAtCurrentTime());
  object->ToggleKeyframe();
  EXPECT_EQ(owner.changes, 1);
  EXPECT_TRUE(object->HasKeyAtCurrentTime());
  EXPECT_TRUE(e->HasKeyframes());
  ExpectKeyTimes(view, curves, {0.0, 10.0}, "keyed");
  u32 kind = 9;
  EXPECT_EQ(e->GetNextKeyframeTime(0, &kind), 10.0);
  EXPECT_EQ(kind, CMvKeyframeEditorInterface::kKeyHeld);

  object->ToggleKeyframe();  // on a key: flips its flag on every curve
  EXPECT_EQ(owner.changes, 2);
  EXPECT_EQ(e->GetNextKeyframeTime(0, &kind), 10.0);
  EXPECT_EQ(kind, CMvKeyframeEditorInterface::kKeyInterpolated);
  for (u32 c = 0; c < curves; ++c) EXPECT_TRUE(view.Curve(c).GetKeys()[1].interpolateInto) << c;

  kind = 9;
  EXPECT_EQ(e->GetNextKeyframeTime(10, &kind), 9.0);  // past the last key
  EXPECT_EQ(kind, 9u);

  e->MoveKeyframe(10, 12);
  ExpectKeyTimes(view, curves, {0.0, 12.0}, "moved");
  e->DeleteKeyframe(11);  // no key there
  ExpectKeyTimes(view, curves, {0.0, 12.0}, "kept");

  object->SetTime(12);
  object->DeleteCurrentKeyframe();
  EXPECT_EQ(owner.changes, 3);
  EXPECT_FALSE(object->HasKeyAtCurrentTime());
  ExpectKeyTimes(view, curves, {0.0}, "deleted");
  object->DeleteCurrentKeyframe();  // the last key stays, nobody is told
  EXPECT_EQ(owner.changes, 3);
  ExpectKeyTimes(view, curves, {0.0}, "last key");

  object->RemoveAnimation();
  EXPECT_EQ(owner.changes, 4);

  // Undo data carries the owner.
  CMvUndoData* undo = e->GetUndoData();
  ASSERT_NE(undo, nullptr);
  e->SetOwner(nullptr);
  e->RestoreUndoData(undo);
  EXPECT_EQ(e->GetOwner(), &owner);
  Release(undo);
  e->SetOwner(nullptr);
}

TEST(Keyframes, PanAndScanThroughTheEditorInterface) {
  SRef<CMvPanAndScan> p(new CMvPanAndScan(0));
  RunKeyframeEditing(p.p, *p.p, CMvPanAndScan::kCurveCount);
}

TEST(Keyframes, FloatingWindowThroughTheEditorInterface) {
  SRef<CMvFloatingWindow> w(new CMvFloatingWindow());
  RunKeyframeEditing(w.p, SWindow{w.p}, CMvFloatingWindow::kCornerCount);
}

// A toggle tells the owner even when there was no key to flip.
TEST(Keyframes, ToggleWithoutKeysStillTellsTheOwner) {
  SOwner owner;
  SRef<CMvPanAndScan> p(new CMvPanAndScan(0));
  SRef<CMvFloatingWindow> w(new CMvFloatingWindow());
  for (u32 c = 0; c < CMvPanAndScan::kCurveCount; ++c) p->Curve(c).RemoveAllKeys();
  for (u32 c = 0; c < CMvFloatingWindow::kCornerCount; ++c) w->Corner(c).RemoveAllKeys();
  p->SetOwner(&owner);
  w->SetOwner(&owner);
  ASSERT_TRUE(p->HasKeyAtCurrentTime());
  ASSERT_TRUE(w->HasKeyAtCurrentTime());
  p->ToggleKeyframe();
  w->ToggleKeyframe();
  EXPECT_EQ(owner.changes, 2);
  EXPECT_EQ(p->Curve(0).GetKeyCount(), 0u);
  p->SetOwner(nullptr);
  w->SetOwner(nullptr);
}

TEST(Keyframes, FloatingWindowKeysTheCurrentValuesAndRemovesAnimation) {
  SRef<CMvFloatingWindow> w(new CMvFloatingWindow());
  w->SetTime(10);
  w->ToggleKeyframe();
  for (u32 c = 0; c < 8; ++c) w->SetCornerValueAtCurrentTime(c, 2.0 * c);
  w->SetTime(5);
  w->ToggleKeyframe();  // keys the values evaluated at 5 on every curve
  for (u32 c = 0; c < 8; ++c) {
    ASSERT_EQ(w->Corner(c).GetKeyCount(), 3u) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[1].time, 5.0) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[1].value, w->Corner(c).Evaluate(5.0)) << c;
    EXPECT_FALSE(w->Corner(c).GetKeys()[1].interpolateInto) << c;
  }
  w->SetTime(10);
  w->RemoveAnimation();  // one key at the first time, holding the value at 10
  EXPECT_FALSE(w->HasKeyAtCurrentTime());
  for (u32 c = 0; c < 8; ++c) {
    ASSERT_EQ(w->Corner(c).GetKeyCount(), 1u) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[0].time, 0.0) << c;
    EXPECT_EQ(w->Corner(c).GetKeys()[0].value, 2.0 * c) << c;
  }
  w->SetTime(3);
  w->SetTime(0);
  w->RemoveAnimation();
  EXPECT_TRUE(w->HasKeyAtCurrentTime());
}

TEST(Keyframes, FloatingWindowHoldStart) {
  SRef<CMvFloatingWindow> w(new CMvFloatingWindow());
  // Keys at 0, 10 (held into) and 20 (interpolated into).
  for (double t : {10.0, 20.0}) {
    w->SetTime(t);
    w->ToggleKeyframe();
  }
  w->ToggleKeyframe();
  ASSERT_TRUE(w->Corner(0).GetKeys()[2].interpolateInto);
  const struct {
    double now;
    bool held;
    double start;
  } cases[] = {{-5, false, 0}, {0, true, 0}, {5, true, 0}, {10, false, 0}, {15, false, 0}, {25, true, 20}};
  for (const auto& c : cases) {
    w->SetTime(c.now);
    double start = -1;
    EXPECT_EQ(w->GetHoldStart(&start), c.held) << c.now;
    if (c.held) {
      EXPECT_EQ(start, c.start) << c.now;
    }
  }
}

}  // namespace
