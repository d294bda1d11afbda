// The simple data provider: case-insensitive registries, the references it
// holds on shared inputs, frames through a frame source and the pending list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/frame/MvSimpleFrameBuffer.h"
#include "tinctor/looks/Mv3DLUT.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/reframing/MvFloatingWindow.h"
#include "tinctor/reframing/MvFraming.h"
#include "tinctor/reframing/MvPanAndScan.h"
#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvValue.h"

// Defined apart: a release seen beside the grading's new draws a false
// free-nonheap-object warning (the shared base sits at an offset).
void ReleaseShared(Tinctor::CMvSharedObject* object);

namespace {

using Tinctor::CMvSharedObject;

// Out of line, or GCC warns wrongly about the delete through the shared base.
[[gnu::noinline]] void Release(CMvSharedObject* o) { o->ReleaseReference(); }

// One kind of reference-holding registry, seen through the shared base.
struct SharedKind {
  const char* name;
  // Returns a new object whose single reference belongs to the caller.
  std::function<CMvSharedObject*()> make;
  // A null object asks the provider to remove the name.
  std::function<bool(CMvSimpleCompDataProvider&, const CMvString&, CMvSharedObject*)> reg;
  // Returns null for an unknown name and takes no reference for the caller.
  std::function<CMvSharedObject*(CMvSimpleCompDataProvider&, const CMvString&)> find;
};

// Wraps one kind's typed member functions in functions over the shared base, so that a single test
// body can check the same rules for each kind.
template <class T>
SharedKind Kind(const char* name, std::function<T*()> make,
                bool (CMvSimpleCompDataProvider::*reg)(const CMvString&, T*),
                T* (CMvSimpleCompDataProvider::*find)(const CMvString&)) {
  return {name, [make] { return static_cast<CMvSharedObject*>(make()); },
          [reg](CMvSimpleCompDataProvider& p, const CMvString& n, CMvSharedObject* o) {
            // Goes back from the shared base to the registry's own type. An object of another type
            // would turn into null here, and so into a removal.
            return (p.*reg)(n, o ? dynamic_cast<T*>(o) : nullptr);
          },
          [find](CMvSimpleCompDataProvider& p, const CMvString& n) {
            T* t = (p.*find)(n);
            // Converted to the shared base again, so that it compares equal to the pointer that
            // make returned.
            return t ? static_cast<CMvSharedObject*>(t) : nullptr;
          }};
}

// The type is spelled out in each call because it cannot be deduced from a lambda passed as a
// std::function.
std::vector<SharedKind> Kinds() {
  return {
      Kind<Tinctor::CMvShadingMask>("shading mask", [] { return new Tinctor::CMvShadingMask(); },
                                    &CMvSimpleCompDataProvider::RegisterShadingMask,
                                    &CMvSimpleCompDataProvider::FindShadingMask),
      Kind<CMvPanAndScan>("pan and scan", [] { return new CMvPanAndScan(0); },
                          &CMvSimpleCompDataProvider::RegisterPanAndScan, &CMvSimpleCompDataProvider::FindPanAndScan),
      Kind<CMvFloatingWindow>("floating window", [] { return new CMvFloatingWindow(); },
                              &CMvSimpleCompDataProvider::RegisterFloatingWindow,
                              &CMvSimpleCompDataProvider::FindFloatingWindow),
  };
}

// Follows the reference counts through registering, a refused duplicate, removal and the
// provider's end. A new object has 1 reference and a registered one 2, so a count off by one shows
// a leaked or missing reference.
TEST(ProviderReferences, RegistrationRulesPerKind) {
  for (const SharedKind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    CMvSharedObject* first = k.make();
    CMvSharedObject* second = k.make();
    {
      CMvSimpleCompDataProvider p;
      ASSERT_TRUE(k.reg(p, CMvString("Shape"), first));
      EXPECT_EQ(first->GetReferenceCount(), 2u);
      // A taken name keeps the first object and takes no second reference.
      EXPECT_FALSE(k.reg(p, CMvString("SHAPE"), second));
      EXPECT_FALSE(k.reg(p, CMvString("shape"), first));
      EXPECT_EQ(first->GetReferenceCount(), 2u);
      EXPECT_EQ(second->GetReferenceCount(), 1u);
      // The refused duplicate must not have disturbed the entry, whichever way the name is
      // written.
      EXPECT_EQ(k.find(p, CMvString("sHaPe")), first);
      // Null releases the provider's reference; a second null finds nothing.
      EXPECT_TRUE(k.reg(p, CMvString("shape"), nullptr));
      EXPECT_EQ(first->GetReferenceCount(), 1u);
      EXPECT_EQ(k.find(p, CMvString("shape")), nullptr);
      EXPECT_FALSE(k.reg(p, CMvString("shape"), nullptr));
      ASSERT_TRUE(k.reg(p, CMvString("other"), second));
      EXPECT_EQ(second->GetReferenceCount(), 2u);
      // The caller's own reference goes; the provider's keeps it alive.
      CMvSharedObject* third = k.make();
      ASSERT_TRUE(k.reg(p, CMvString("third"), third));
      third->ReleaseReference();
      EXPECT_EQ(k.find(p, CMvString("third"))->GetReferenceCount(), 1u);
    }
    // The provider's end gives back its reference to an object that is still registered. The third
    // object had no other reference and goes with it.
    EXPECT_EQ(second->GetReferenceCount(), 1u);
    second->ReleaseReference();
    first->ReleaseReference();
  }
}

// Framing has one slot instead of a registry: setting a new one releases the old at once, without
// a null in between.
TEST(ProviderReferences, FramingIsHeldOnceAndReplaced) {
  auto* a = new CMvFraming();
  auto* b = new CMvFraming();
  {
    CMvSimpleCompDataProvider p;
    EXPECT_EQ(p.GetFraming(), nullptr);
    p.SetFraming(a);
    EXPECT_EQ(a->GetReferenceCount(), 2u);
    p.SetFraming(b);
    EXPECT_EQ(a->GetReferenceCount(), 1u);
    EXPECT_EQ(b->GetReferenceCount(), 2u);
    EXPECT_EQ(p.GetFraming(), b);
  }
  // The slot's reference is given back when the provider ends.
  EXPECT_EQ(b->GetReferenceCount(), 1u);
  Release(a);
  Release(b);
}

// Frames follow looser rules than the other registries: a second frame under a taken name replaces
// the first, where a LUT or host video frame is refused.
TEST(ProviderLookup, NamesIgnoreCaseAndUnregisteredAreNull) {
  CMvSimpleCompDataProvider p;
  CMvSimpleFrameBuffer f1, f2;
  Tinctor::CMv3DLUT lut;
  CMvHostVideoFrameRef video;
  ASSERT_TRUE(p.RegisterFrame(CMvString("Buffer"), &f1, nullptr));
  EXPECT_EQ(p.FindFrame(CMvString("BUFFER")), &f1);
  // Without a source, a frame of the same name replaces the first.
  ASSERT_TRUE(p.RegisterFrame(CMvString("buffer"), &f2, nullptr));
  EXPECT_EQ(p.FindFrame(CMvString("Buffer")), &f2);
  // Removing an absent frame name is not an error.
  EXPECT_TRUE(p.RegisterFrame(CMvString("absent"), nullptr, nullptr));

  ASSERT_TRUE(p.RegisterLUT(CMvString("a.cube"), &lut));
  EXPECT_FALSE(p.RegisterLUT(CMvString("A.CUBE"), &lut));
  EXPECT_EQ(p.FindLUT(CMvString("A.Cube")), &lut);
  EXPECT_TRUE(p.RegisterLUT(CMvString("a.cube"), nullptr));
  // Removing an absent LUT returns false, unlike removing an absent frame.
  EXPECT_FALSE(p.RegisterLUT(CMvString("a.cube"), nullptr));

  ASSERT_TRUE(p.RegisterHostVideoFrame(CMvString("v"), &video));
  EXPECT_EQ(p.FindHostVideoFrame(CMvString("V")), &video);
  EXPECT_FALSE(p.RegisterHostVideoFrame(CMvString("v"), &video));

  for (const char* n : {"x", "buffer2"}) {
    const CMvString name(n);
    EXPECT_EQ(p.FindLUT(name), nullptr);
    EXPECT_EQ(p.FindGrading(name), nullptr);
    EXPECT_EQ(p.FindShadingMask(name), nullptr);
    EXPECT_EQ(p.FindPanAndScan(name), nullptr);
    EXPECT_EQ(p.FindFloatingWindow(name), nullptr);
    EXPECT_EQ(p.FindComplexTransformation(name), nullptr);
    EXPECT_EQ(p.FindHostVideoFrame(name), nullptr);
  }
  // From here on, the answers of a provider on which nothing of the kind was set.
  EXPECT_TRUE(p.IsAvailable());
  EXPECT_FALSE(p.GetFlag());
  EXPECT_FALSE(p.IsDeferred());
  EXPECT_EQ(p.GetSequenceNotes()->GetCount(), 0u);
  EXPECT_FALSE(p.ContainsGrading(nullptr));
}

// Drops a grading however the grading model holds it.
template <class G>
void DropGrading(G* g) {
  // Chosen at compile time, so the branch that does not fit the type is not instantiated and need
  // not compile for it.
  if constexpr (std::is_base_of_v<CMvSharedObject, G>)
    ReleaseShared(g);
  else
    delete g;
}

// Both gradings are freshly made with the same contents, so ContainsGrading can only tell them
// apart by address.
TEST(ProviderLookup, GradingsAreContainedByIdentity) {
  auto* g = new Tinctor::CMvGradingParamStorage();
  auto* other = new Tinctor::CMvGradingParamStorage();
  {
    CMvSimpleCompDataProvider p;
    ASSERT_TRUE(p.RegisterGrading(CMvString("*grading7"), g));
    EXPECT_FALSE(p.RegisterGrading(CMvString("*GRADING7"), other));
    EXPECT_EQ(p.FindGrading(CMvString("*Grading7")), g);
    EXPECT_TRUE(p.ContainsGrading(g));
    EXPECT_FALSE(p.ContainsGrading(other));
    EXPECT_TRUE(p.RegisterGrading(CMvString("*grading7"), nullptr));
    EXPECT_FALSE(p.ContainsGrading(g));
    EXPECT_FALSE(p.RegisterGrading(CMvString("*grading7"), nullptr));
  }
  // Dropped after the provider's block, so no registry still refers to them.
  DropGrading(g);
  DropGrading(other);
}

// An expression is stored per eye and the suffix is added on request: eye 1 with the suffix gives
// "right|*g2" + "|*sfx". With both eyes empty the suffix comes back alone.
TEST(ProviderLookup, DefaultExpressionPerEye) {
  struct Case {
    const char* eye0;
    const char* eye1;
    bool withSuffix;
    u8 eye;
    const char* expected;
  };
  const Case cases[] = {
      {"frame|*g1", "", true, 1, "frame|*g1|*sfx"},  // empty eye 1 falls back to eye 0
      {"frame|*g1", "right|*g2", true, 1, "right|*g2|*sfx"},
      {"frame|*g1", "right|*g2", false, 1, "right|*g2"},
      {"frame|*g1", "right|*g2", true, 0, "frame|*g1|*sfx"},
      {"", "", true, 0, "|*sfx"},
  };
  for (const Case& c : cases) {
    CMvSimpleCompDataProvider p;
    p.SetDefaultExpression(CMvString(c.eye0), CMvString("|*sfx"), 0);
    // Eye 1 is left unset for an empty row, so the fallback is tested on an expression that was
    // not given at all.
    if (*c.eye1) p.SetDefaultExpression(CMvString(c.eye1), CMvString("|*sfx"), 1);
    EXPECT_STREQ(p.GetDefaultExpression(c.withSuffix, c.eye).GetText(), c.expected) << c.eye0 << " / " << c.eye1;
  }
}

TEST(ProviderLookup, PendingFlagOfRegisteredFramesOnly) {
  CMvSimpleCompDataProvider p;
  CMvSimpleFrameBuffer a, b;
  p.RegisterFrame(CMvString("a"), &a, nullptr);
  p.RegisterFrame(CMvString("b"), &b, nullptr);
  EXPECT_FALSE(p.HasPendingFrames());
  // Set after registration, so the provider must read the flag from the frame when asked. One such
  // frame among several is enough.
  b.SetNeedsLogEncoding(true);
  EXPECT_TRUE(p.HasPendingFrames());
}

// A source that answers a fetch after a number of polls, or gives up then.
class FakeSource : public IMvFrameCache {
 public:
  // A fetch answers null pollsBeforeAnswer times; after that it reports failure if giveUp is set,
  // or else delivers the frame.
  struct Plan {
    int pollsBeforeAnswer;
    bool giveUp;
    CMvFrameBuffer* frame;
  };
  std::map<std::string, Plan> plans;
  std::map<std::string, int> fetches;
  std::vector<std::string> calls;
  std::vector<CMvFrameCacheEntry*> released;
  // While this is false a request returns null, and the provider has to keep the name waiting.
  bool answerRequests = false;
  CMvFrameBuffer* requestFrame = nullptr;
  // The source owns its entries. They are allocated one by one, so pointers handed out stay valid
  // while the vector grows and after an entry is released.
  std::vector<std::unique_ptr<CMvFrameCacheEntry>> entries;

  CMvFrameCacheEntry* NewEntry(CMvFrameBuffer* f) {
    entries.push_back(std::make_unique<CMvFrameCacheEntry>());
    entries.back()->frame = f;
    return entries.back().get();
  }
  CMvFrameCacheEntry* FetchFrame(const CMvString& name, i32 limit, bool* failed, CMvString* error,
                                 void* reserved) override {
    // These checks pin what the provider must pass with each fetch: the largest limit, no reserved
    // argument and a place for the error text.
    EXPECT_EQ(limit, 0x7FFFFFFF);
    EXPECT_EQ(reserved, nullptr);
    EXPECT_NE(error, nullptr);
    calls.push_back("fetch " + std::string(name.GetText()));
    // at() throws for a name without a plan, so an unexpected fetch ends the test.
    Plan& plan = plans.at(name.GetText());
    // Counts first and compares then: with 3 polls, fetches 1 to 3 return null and the fourth
    // answers.
    if (++fetches[name.GetText()] <= plan.pollsBeforeAnswer) return nullptr;
    // Null alone means "not yet"; null with the failed flag set means that the caller should stop
    // asking.
    if (plan.giveUp) {
      *failed = true;
      return nullptr;
    }
    return NewEntry(plan.frame);
  }
  CMvFrameCacheEntry* RequestFrame(const CMvString& name, const CMvFrameBuffer*, CMvPropertyList*) override {
    calls.push_back("request " + std::string(name.GetText()));
    return answerRequests ? NewEntry(requestFrame) : nullptr;
  }
  // Only notes the entry, so a test can still compare the pointers once the provider has gone.
  void ReleaseFrame(CMvFrameCacheEntry* entry) override { released.push_back(entry); }
};

// Makes a property list on the heap to go with a request. The provider it is passed to takes it
// over, so the tests do not delete it.
CMvPropertyList* Properties(std::initializer_list<std::pair<const char*, const char*>> values) {
  auto* list = new CMvPropertyList;
  for (const auto& [n, t] : values) list->SetValue(new CMvValue(CMvString(n), t));
  return list;
}

TEST(ProviderSource, AnsweredRequestIsCachedAndReleasedAtTheEnd) {
  FakeSource source;
  CMvSimpleFrameBuffer frame;
  source.answerRequests = true;
  source.requestFrame = &frame;
  {
    CMvSimpleCompDataProvider p(&source);
    ASSERT_TRUE(p.RegisterFrame(CMvString("clip"), &frame, nullptr));
    EXPECT_EQ(p.FindFrame(CMvString("CLIP")), &frame);
    EXPECT_FALSE(p.HasPendingFrames());
    p.ResolvePendingFrames();  // nothing pending: no fetch
    EXPECT_EQ(source.calls, std::vector<std::string>{"request clip"});
  }
  ASSERT_EQ(source.released.size(), 1u);
  // The entry given back at the end is the very one that the request returned.
  EXPECT_EQ(source.released[0], source.entries[0].get());
}

// ResolvePendingFrames must return only when each waiting name has been answered or given up. Two
// names wait, so the test also shows that the fate of one leaves the other alone.
TEST(ProviderSource, PendingFramesPollUntilAnsweredOrGivenUp) {
  struct Case {
    const char* name;
    int polls;
    bool giveUp;
    bool found;
  };
  const Case cases[] = {
      {"answered at once", 0, false, true},
      {"answered after three polls", 3, false, true},
      {"given up after two polls", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source;
    CMvSimpleFrameBuffer delivered;
    // Both names deliver the same frame object, so the property check below works with whichever
    // name brought it.
    source.plans["late"] = {c.polls, c.giveUp, &delivered};
    source.plans["next"] = {0, false, &delivered};
    CMvSimpleCompDataProvider p(&source);
    // With a null frame and a source that does not answer, registering still succeeds: the name is
    // put on the waiting list with its properties.
    ASSERT_TRUE(p.RegisterFrame(CMvString("late"), nullptr, Properties({{"Internal.RenderSize", "halfw"}})));
    ASSERT_TRUE(p.RegisterFrame(CMvString("next"), nullptr, nullptr));
    // Waiting names are not pending frames of the registry.
    EXPECT_FALSE(p.HasPendingFrames());
    EXPECT_EQ(p.FindFrame(CMvString("late")), nullptr);
    p.ResolvePendingFrames();
    // The last fetch is the one that answers or gives up, so three polls make 4 fetches and two
    // polls before giving up make 3.
    EXPECT_EQ(source.fetches["late"], c.polls + 1);
    EXPECT_EQ(source.fetches["next"], 1);  // the source's giving up ends only that name
    EXPECT_EQ(p.FindFrame(CMvString("late")), c.found ? &delivered : nullptr);
    EXPECT_EQ(p.FindFrame(CMvString("next")), &delivered);
    if (c.found) {
      // The properties given at registration must be copied to the frame once it arrives, marked
      // weak.
      const CMvValue* v = delivered.GetProperties().FindValue(CMvString("Internal.RenderSize"));
      ASSERT_NE(v, nullptr);
      EXPECT_STREQ(v->GetText().GetText(), "halfw");
      EXPECT_EQ(v->Weak, 1);
    }
  }
}

TEST(ProviderSource, AspectCorrectionOfAPendingRequestReachesTheFrame) {
  FakeSource source;
  CMvSimpleFrameBuffer delivered;
  // The first fetch goes unanswered, so the properties have to outlast at least one poll.
  source.plans["clip"] = {1, false, &delivered};
  CMvSimpleCompDataProvider p(&source);
  // The second request's properties replace the first's.
  p.RegisterFrame(CMvString("clip"), nullptr, Properties({{"Internal.AspectRatioCorrection", "1:1"}}));
  p.RegisterFrame(CMvString("clip"), nullptr, Properties({{"Internal.AspectRatioCorrection", "2:1"}}));
  p.ResolvePendingFrames();
  ASSERT_TRUE(delivered.IsAspectCorrectionSet());
  // The ratio "2:1" is split into 2.0 and 1.0; the first request's "1:1" would have left 1.0 here.
  EXPECT_DOUBLE_EQ(delivered.GetAspectCorrection()[0], 2.0);
  EXPECT_DOUBLE_EQ(delivered.GetAspectCorrection()[1], 1.0);
  // A name requested twice is fetched twice.
  EXPECT_EQ(source.fetches["clip"], 3);
  EXPECT_EQ(source.calls.front(), "request clip");
}

}  // namespace

namespace {

TEST(ProviderSource, DestructionGivesBackEveryEntryAndPendingList) {
  FakeSource source;
  CMvSimpleFrameBuffer frame;
  source.answerRequests = true;
  source.requestFrame = &frame;
  auto* mask = new Tinctor::CMvShadingMask();
  {
    CMvSimpleCompDataProvider p(&source);
    // The source makes entries 0, 1 and 2 for a, b and c; the repeated b below gets entry 3.
    for (const char* n : {"a", "b", "c"}) p.RegisterFrame(CMvString(n), &frame, nullptr);
    // Re-registering a name replaces its entry in the index; only the
    // entries in the index are given back.
    p.RegisterFrame(CMvString("b"), &frame, nullptr);
    // Switched off so that the next name is left waiting when the provider ends.
    source.answerRequests = false;
    // Waiting names and their properties are the provider's (a leak shows
    // under ASan).
    p.RegisterFrame(CMvString("late"), nullptr, Properties({{"Internal.RenderSize", "halfh"}}));
    p.RegisterShadingMask(CMvString("m"), mask);
  }
  // Entries 0, 2 and 3 are expected: a, c and the second b.
  ASSERT_EQ(source.released.size(), 3u);
  for (CMvFrameCacheEntry* e : source.released)
    EXPECT_NE(e, source.entries[1].get()) << "the replaced entry of b is not in the index";
  // Only the test's own reference is left, so the provider gave its one back.
  EXPECT_EQ(mask->GetReferenceCount(), 1u);
  Release(mask);
}

}  // namespace
