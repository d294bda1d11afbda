// Grading animations: evaluation and easing, keyframe edits, shifts and
// retimes, undo, and the animation XML (written times mapped on a copy).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "grading_test_folder.h"
#include "tinctor/geometry/MvAnimation.h"
#include "tinctor/looks/MvGradingAnimation.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvTypedNotify.h"
#include "tinctor/storage/MvError.h"
#include "tinctor/storage/MvXMLFile.h"

using Tinctor::CMvGradingAnimation;
using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

// GCC's speculative devirtualisation of the deleting destructor reports a
// free at the shared-object offset, which the virtual destructor adjusts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
__attribute__((noinline)) void Drop(CMvUndoData* record) { record->ReleaseReference(); }
#pragma GCC diagnostic pop

// Builds a bare keyframe. The animation takes it over when Fill inserts it, so the tests do not
// release it. Ease values of 1 and 1 leave the blend linear.
CMvGradingParamStorage* Key(double t, u8 tween, double easeIn = 1.0, double easeOut = 1.0) {
  auto* g = new CMvGradingParamStorage;
  g->SetTime(t);
  g->SetTween(tween);
  g->SetEaseIn(easeIn);
  g->SetEaseOut(easeOut);
  return g;
}

// An animation of keyframes; the default keyframe at 0 is replaced by the first.
void Fill(CMvGradingAnimation& a, std::initializer_list<CMvGradingParamStorage*> keys) {
  // The edits go straight to the data instead of through the animation's own methods, so the owner
  // is not told about them; EditsDetachAndNotify counts on that.
  CMvGradingAnimation::CData* d = a.GetData();
  bool first = true;
  for (CMvGradingParamStorage* k : keys) {
    // Read before ReplaceKeyframe overwrites it, so that it can be set again afterwards.
    const double t = k->GetTime();
    if (first) {
      d->ReplaceKeyframe(0, k);  // takes the old keyframe's time
      k->SetTime(t);
      first = false;
    } else {
      d->InsertSorted(k, true);
    }
  }
  // One Refresh after the last direct change brings the data up to date with its new keyframes.
  d->Refresh();
}

TEST(GradingAnimation, Evaluation) {
  struct Row {
    const char* what;
    u8 tween;
    double easeIn, easeOut, t;
    // The fraction of the span after easing. At 2.5 of 10 the fraction is 0.25; with both eases 0
    // the smoothstep gives 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125 = 0.15625.
    double blend;
    bool hasNext;
  } rows[] = {
      {"linear", 1, 1, 1, 2.5, 0.25, true},
      {"held", 0, 1, 1, 2.5, 0.0, false},
      {"smoothstep middle", 1, 0, 0, 5, 0.5, true},
      {"smoothstep quarter", 1, 0, 0, 2.5, 0.15625, true},
      {"on the first", 1, 1, 1, 0, 0.0, false},
      {"before the first", 1, 1, 1, -3, 0.0, false},
      {"after the last", 1, 1, 1, 12, 0.0, false},
  };
  for (const Row& r : rows) {
    CMvGradingAnimation a;
    // The row's tween and eases go on the second keyframe, while the first is held in each row.
    // That the linear row still blends shows that a span is governed by the keyframe it leads to.
    Fill(a, {Key(0, 0), Key(10, r.tween, r.easeIn, r.easeOut)});
    a.SetTime(r.t);
    const CMvGradingAnimation::CData* d = a.GetData();
    EXPECT_DOUBLE_EQ(d->GetBlend(), r.blend) << r.what;
    // With nothing to blend towards, the next keyframe is null. That covers a held span, a time
    // exactly on or before the first keyframe, and one after the last.
    EXPECT_EQ(d->GetNextKeyframe() != nullptr, r.hasNext) << r.what;
    if (r.hasNext) {
      EXPECT_EQ(d->GetNextKeyframe(), d->GetKeyframe(1)) << r.what;
    }
    // Before the first keyframe the first one is current, and after the last the last one is.
    EXPECT_EQ(d->GetCurrentKeyframe(), d->GetKeyframe(r.t >= 10 ? 1 : 0)) << r.what;
  }
  EXPECT_DOUBLE_EQ(CMvGradingAnimation::Ease(0.3, 1, 1), 0.3);
}

TEST(GradingAnimation, EqualTimesUseTheLaterKeyframe) {
  CMvGradingAnimation a;
  Fill(a, {Key(0, 0), Key(0, 1), Key(10, 1)});
  a.SetTime(5);
  EXPECT_EQ(a.GetData()->GetCurrentIndex(), 1u);
  EXPECT_EQ(a.GetData()->GetCurrentKeyframe(), a.GetData()->GetKeyframe(1));
  // The span is measured from the later of the two keyframes at 0: 5 / 10.
  EXPECT_DOUBLE_EQ(a.GetData()->GetBlend(), 0.5);
}

TEST(GradingAnimation, Searches) {
  CMvGradingAnimation a;
  Fill(a, {Key(0, 0), Key(10, 1), Key(20, 0)});
  const CMvGradingAnimation::CData* d = a.GetData();
  EXPECT_EQ(d->FindNearestKeyframe(5), 0u);  // a tie goes to the earlier
  EXPECT_EQ(d->FindNearestKeyframe(6), 1u);
  EXPECT_EQ(d->FindNearestKeyframe(-4), 0u);
  struct Row {
    double key;
    // As the rows show, mode 0 wants the exact time, 1 gives the keyframe after it and 3 the one
    // before. Modes 2 and 4 accept a keyframe at the time itself, and 4 still finds the last one
    // for 25. 0xFFFFFFFF means none was found.
    u32 mode, want;
  } rows[] = {{10, 0, 1}, {11, 0, 0xFFFFFFFFu}, {10, 1, 2}, {10, 2, 1}, {10, 3, 0}, {10, 4, 1},
              {-1, 3, 0xFFFFFFFFu}, {25, 1, 0xFFFFFFFFu}, {25, 4, 2}};
  for (const Row& r : rows) EXPECT_EQ(d->FindKeyframe(r.key, r.mode), r.want) << r.key << " " << r.mode;
  // Starts at a value that neither check expects, so the 1 below must have been written by the
  // call.
  u32 kind = 7;
  EXPECT_EQ(a.GetNextKeyframeTime(10, &kind), 20.0);
  EXPECT_EQ(kind, 1u);  // held
  // Nothing follows the keyframe at 20. The call then returns one less than the time asked, which
  // a caller can tell from a real next keyframe because it is earlier.
  EXPECT_EQ(a.GetNextKeyframeTime(20, &kind), 19.0);
  EXPECT_TRUE(a.HasKeyframes());
}

TEST(GradingAnimation, EditsDetachAndNotify) {
  // Changes are announced twice, to the global listener list and to the animation's owner. Both
  // are counted to show that each edit reaches them once.
  struct SListener : CMvTypedNotify {
    int calls = 0;
    void Notify(CMvRunTimeTypeInfo*) override { ++calls; }
  } listener;
  struct SOwner : IMvKeyframeOwner {
    int calls = 0;
    void OnKeyframesChanged() override { ++calls; }
  } owner;
  CMvGradingAnimation a;
  a.SetOwner(&owner);
  Fill(a, {Key(0, 0), Key(10, 1)});
  // While this reference is held, an edit must not touch the saved data. MoveKeyframe therefore
  // works on a copy, which gives the new pointer and leaves 10 in the saved keyframe.
  CMvUndoData* saved = a.GetUndoData();
  GradingAnimationNotifications.AddListener(&listener);
  a.MoveKeyframe(10, 4);
  EXPECT_NE(a.GetData(), saved);
  EXPECT_EQ(a.GetData()->GetKeyframe(1)->GetTime(), 4.0);
  EXPECT_EQ(static_cast<CMvGradingAnimation::CData*>(saved)->GetKeyframe(1)->GetTime(), 10.0);
  // AddKeyframeOrToggleTween acts at the current time, so SetTime decides which of its two effects
  // happens.
  a.SetTime(4);
  a.AddKeyframeOrToggleTween();  // on a keyframe: toggles
  EXPECT_EQ(a.GetData()->GetKeyframe(1)->GetTween(), 0);
  a.SetTime(2);
  a.AddKeyframeOrToggleTween();  // between: a copy of the current one
  ASSERT_EQ(a.GetData()->GetKeyframeCount(), 3u);
  EXPECT_EQ(a.GetData()->GetKeyframe(1)->GetTime(), 2.0);
  // The new keyframe copies the one at 0, whose tween is 0, but gets tween 1 itself.
  EXPECT_EQ(a.GetData()->GetKeyframe(1)->GetTween(), 1);
  // The time is still 2, so this removes the keyframe just added.
  EXPECT_TRUE(a.DeleteCurrentKeyframe());
  EXPECT_EQ(a.GetData()->GetKeyframeCount(), 2u);
  // These deletions go by time. After the second one no keyframe would be left, so a default one
  // at 0 takes its place.
  a.DeleteKeyframe(0);
  a.DeleteKeyframe(4);
  ASSERT_EQ(a.GetData()->GetKeyframeCount(), 1u);  // a new default keyframe
  EXPECT_EQ(a.GetData()->GetKeyframe(0)->GetTime(), 0.0);
  // The listener is a local object and the list is global, so it has to be taken off before the
  // test returns.
  GradingAnimationNotifications.RemoveListener(&listener);
  // Move, toggle, add, delete current and two deletes make six. SetTime is not counted as an edit.
  EXPECT_EQ(listener.calls, 6);
  EXPECT_EQ(owner.calls, 6);
  a.RestoreUndoData(saved);
  // Undo puts the saved object itself back, not a copy of it.
  EXPECT_EQ(a.GetData(), saved);
  EXPECT_EQ(a.GetData()->GetKeyframeCount(), 2u);
  Drop(saved);
}

TEST(GradingAnimation, ShiftOnlyWhenAnimated) {
  CMvGradingAnimation a;
  // With the second argument true, a lone keyframe stays where it is; with false it moves. Two
  // keyframes move even with true.
  a.ShiftKeyframes(5, true, true);
  EXPECT_EQ(a.GetData()->GetKeyframe(0)->GetTime(), 0.0);
  a.ShiftKeyframes(5, false, true);
  EXPECT_EQ(a.GetData()->GetKeyframe(0)->GetTime(), 5.0);
  CMvGradingAnimation b;
  Fill(b, {Key(0, 0), Key(10, 1)});
  b.ShiftKeyframes(2, true, false);
  EXPECT_EQ(b.GetData()->GetKeyframe(1)->GetTime(), 12.0);
}

// Doubles on the way out, adds one on the way back: no round trip.
struct SSkewMapper : CMvTimeMapper {
  double MapForward(double t) const override { return 2 * t; }
  double MapBackward(double t) const override { return t / 2 + 1; }
};

// WriteAnimationXML writes just the contents. The element added here gives the text the single
// root that xmllint and the reader need.
std::string WriteWrapped(const CMvGradingAnimation& a) {
  CMvString out("<animation>\n");
  a.WriteAnimationXML(out, 2);
  out += "</animation>\n";
  return out.GetText();
}

TEST(GradingAnimation, WritingMapsTimesWithoutChangingTheAnimation) {
  CMvGradingAnimation a;
  Fill(a, {Key(0, 0), Key(10, 1, 0.5, 2)});
  // Holds quotes, an ampersand and angle brackets, so the text is well formed and reads back equal
  // just when the name is escaped.
  a.SetName("Shot \"A\" & <B>");
  auto* l = new CMvShaderParamStorage;
  l->SetName("Primary");
  l->SetParameter("Gain", 1.5, "1");
  a.GetData()->GetKeyframe(1)->AddShader(l);
  // With this reference held, any edit made while writing would detach the data and change the
  // pointer compared below.
  CMvUndoData* saved = a.GetUndoData();
  SSkewMapper mapper;
  a.SetTimeMapper(&mapper);
  const std::string t1 = WriteWrapped(a);
  // If the first write had left mapped times behind, the second would write 40 instead of 20.
  const std::string t2 = WriteWrapped(a);
  EXPECT_EQ(t1, t2);
  EXPECT_NE(t1.find("<time>\"20\"</time>"), std::string::npos) << t1;
  EXPECT_EQ(a.GetData(), saved);
  // Mapping the times in place and back again would turn 10 into 20 / 2 + 1 = 11 and 0 into 1, so
  // the exact values rule that out.
  EXPECT_EQ(a.GetData()->GetKeyframe(1)->GetTime(), 10.0);
  EXPECT_EQ(a.GetData()->GetKeyframe(0)->GetTime(), 0.0);

  char tmpl[] = "/tmp/looks_anim_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/a.xml") << t1;
  // xmllint returns 0 for well-formed input. It must be installed: without it the shell returns a
  // nonzero status and this check fails.
  EXPECT_EQ(std::system(("xmllint --noout '" + dir + "/a.xml' 2>/dev/null").c_str()), 0);
  std::system(("rm -rf '" + dir + "'").c_str());

  // Read back: names unescaped, the keyframe at 0 replaces the default one.
  CMvGradingAnimation b;
  CMvXMLFile file;
  ASSERT_TRUE(file.Open(CMvString(t1.c_str()), false));
  bool end = false;
  // Steps over the opening animation tag, since ReadAnimationXML starts from inside the element.
  file.ReadNextTag(&end);
  CMvError* error = nullptr;
  ASSERT_TRUE(b.ReadAnimationXML(file, &error));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(std::string(b.GetName()), "Shot \"A\" & <B>");
  ASSERT_EQ(b.GetData()->GetKeyframeCount(), 2u);
  // This animation has no time mapper, so the mapped time is read as written.
  EXPECT_EQ(b.GetData()->GetKeyframe(1)->GetTime(), 20.0);
  EXPECT_EQ(b.GetData()->GetKeyframe(1)->GetEaseIn(), 0.5);
  EXPECT_EQ(b.GetData()->GetKeyframe(1)->GetEaseOut(), 2.0);
  EXPECT_EQ(b.GetData()->GetKeyframe(1)->GetLayerCount(), 1u);
  Drop(saved);
}

TEST(GradingAnimation, KeyframeReaderFailures) {
  struct SDestroyed : CMvTypedNotify {
    int count = 0;
    void NotifyThird(CMvRunTimeTypeInfo*) override { ++count; }
  };
  // The reader fails in three ways: false with a report, false without one, and an exception. The
  // row that throws leaves no report.
  struct Row {
    const char* what;
    const char* text;
    bool throws;
    const char* report;  // null: none
  } rows[] = {
      {"empty keyframe", "<keyframe></keyframe>", false, "Empty <keyframe> tag in grading definition"},
      {"older format", "<keyframe><base>\"1\"</base></keyframe>", false,
       "Backwards compatibility with older MVCPs is currently not implemented."},
      {"empty shader", "<keyframe><shader></shader></keyframe>", false, nullptr},
      {"tag error inside", "<keyframe><time>\"3\"</time><shader><name>\"A\"</name><x y>", true, nullptr},
  };
  for (const Row& r : rows) {
    CMvGradingAnimation a;
    CMvXMLFile file;
    ASSERT_TRUE(file.Open(CMvString(r.text), false));
    bool end = false;
    file.ReadNextTag(&end);
    CMvError* error = nullptr;
    SDestroyed gradings;
    // Listening starts after the animation is built and stops before it is destroyed, so its own
    // default keyframe is not counted, just gradings that go away during the read.
    GradingNotifications.AddListener(&gradings);
    if (r.throws) {
      EXPECT_THROW(a.ReadKeyframe(file, &error), CMvXMLParseError) << r.what;
    } else {
      EXPECT_FALSE(a.ReadKeyframe(file, &error)) << r.what;
    }
    GradingNotifications.RemoveListener(&gradings);
    EXPECT_EQ(error != nullptr, r.report != nullptr) << r.what;
    if (error && r.report) {
      EXPECT_EQ(error->GetSeverity(), 2u) << r.what;
      EXPECT_EQ(std::string(error->GetMessage()), r.report) << r.what;
    }
    delete error;
    // The partly read keyframe is freed; the animation keeps its default one.
    EXPECT_EQ(gradings.count, std::string(r.what) == "empty keyframe" ? 0 : 1) << r.what;
    // A failed read adds nothing to the animation, whichever way it failed.
    EXPECT_EQ(a.GetData()->GetKeyframeCount(), 1u) << r.what;
  }
}

}  // namespace
