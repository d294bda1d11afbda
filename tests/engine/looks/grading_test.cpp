// Gradings: names and ids, copy on write and undo, the layer list, link
// chains, groups, the multi-layer edits, colour groups, queries and neutrality.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "grading_test_folder.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;
using Tinctor::CMvShadingMask;

namespace {

// Builds small gradings from short layer specs and checks what their operations do to the layer
// list, the selection, the links, the undo records and neutrality. In most tests Fill parses the
// specs and hands the layers to AddShader, one operation runs, and Names flattens the list into
// strings to compare with the wanted ones. The neutrality tests build their layers with P instead,
// which also sets parameter values and defaults. Where a test walks a table of rows, a grading or
// layer is made afresh for each row, so no case depends on the one before it.
CMvShaderParamStorage* L(const char* shader, const char* custom = "") {
  auto* l = new CMvShaderParamStorage;
  l->SetName(shader);
  // An empty custom name is not set at all, so the layer stays in the state a new one has, and
  // Names later prints it without a colon.
  if (*custom) l->SetCustomName(custom);
  return l;
}

// Layers written "name" or "name:custom"; a leading '~' links the layer.
void Fill(CMvGradingParamStorage& g, std::initializer_list<const char*> layers) {
  for (const char* spec : layers) {
    std::string s(spec);
    bool linked = false;
    // The link mark has to come off before the colon is looked for, or it would end up in the
    // shader name. With "~B:warm" the flag is set, s becomes "B:warm", the colon is at 1, and the
    // layer gets shader "B" and custom name "warm".
    if (!s.empty() && s[0] == '~') {
      linked = true;
      s.erase(0, 1);
    }
    const size_t colon = s.find(':');
    // Without a colon, substr(0, npos) gives the whole spec as the shader name. The temporary
    // strings live until the end of this statement, so both c_str() pointers hold for the length
    // of the call to L.
    CMvShaderParamStorage* l =
        L(s.substr(0, colon).c_str(), colon == std::string::npos ? "" : s.substr(colon + 1).c_str());
    l->SetLinked(linked);
    // From here the layer belongs to the grading, which is why no test deletes a layer it passed
    // to Fill.
    g.AddShader(l);
  }
}

std::vector<std::string> Names(const CMvGradingParamStorage& g) {
  std::vector<std::string> out;
  for (u32 i = 0; i < g.GetLayerCount(); ++i) {
    const CMvShaderParamStorage* l = g.GetShader(i);
    std::string s = l->GetName().GetText();
    // The suffix appears just for layers with a custom name, so a wanted list can tell a plain
    // "__GroupEnd" from "__GroupEnd:Untitled".
    if (!l->GetCustomName().IsEmpty()) s += std::string(":") + l->GetCustomName().GetText();
    out.push_back(s);
  }
  return out;
}

using V = std::vector<std::string>;

TEST(Grading, NamesFollowIds) {
  CMvGradingParamStorage g;
  EXPECT_EQ(std::string(g.GetName()), "*grading" + std::to_string(g.GetUniqueId()));
  // Held as a std::string so that it keeps the old text after RenewId has changed the grading's
  // name.
  const std::string before = g.GetName().GetText();
  g.RenewId();
  EXPECT_NE(std::string(g.GetName()), before);
  EXPECT_EQ(std::string(g.GetName()), "*grading" + std::to_string(g.GetUniqueId()));
  CMvGradingParamStorage copy(g);
  EXPECT_NE(copy.GetName(), g.GetName());
  const std::string copyName = copy.GetName().GetText();
  // Even assigning from another grading gives the target a new id, so its name differs from the
  // one it had a moment ago; copyName must be taken before the call.
  copy.Assign(g, false);
  EXPECT_NE(std::string(copy.GetName()), copyName);
  // The order counts as well as the content: the base types come first and the grading's own type
  // last.
  const std::vector<u32> want = {CMvRunTimeTypeInfo::ClassTypeId(), CMvUndoData::ClassTypeId(),
                                 CMvGradingParamStorage::ClassTypeId()};
  std::vector<u32> got;
  for (u32 i = 0; i < g.GetTypeIdCount(); ++i) got.push_back(g.GetTypeIdAt(i));
  EXPECT_EQ(got, want);
  // The cast matters, because a base class may lie at another address inside the object than the
  // object itself.
  EXPECT_EQ(g.AsUndoData(), static_cast<CMvUndoData*>(&g));
}

#if defined(__GNUC__) && defined(__x86_64__)
// Itanium ABI: a pointer to a virtual member holds 1 + its byte offset in the
// virtual table; the destructor takes two entries.
template <class F>
std::ptrdiff_t Slot(F f) {
  // Mirrors the two words of a pointer to member so that the first can be read as a number; the
  // static_assert stops the build if the sizes differ. The adjustment word is copied but not used.
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } r;
  static_assert(sizeof(r) == sizeof(f));
  std::memcpy(&r, &f, sizeof r);
  // With 8-byte pointers, a method in entry 2 has byte offset 16 and is stored as 17, and (17 - 1)
  // / 8 gives 2 again.
  return std::ptrdiff_t(r.ptr - 1) / std::ptrdiff_t(sizeof(void*));
}

// Pins the order in which virtual methods are declared. Moving one of these, or putting a new
// virtual method in front of it, shifts its index and fails here.
TEST(Grading, MainSlotsAfterTheDestructor) {
  using G = CMvGradingParamStorage;
  EXPECT_EQ(Slot(&G::RenewId), 2);  // slot 1
  EXPECT_EQ(Slot(&G::Detach), 3);   // slot 2
  EXPECT_EQ(Slot(&IMvXMLObject::WriteXML), 2);
  EXPECT_EQ(Slot(&IMvXMLObject::Clone), 3);
  EXPECT_EQ(Slot(&IMvXMLObject::Release), 4);
  // Index 0 leaves no room for a virtual destructor ahead of this method, unlike the classes
  // above, whose first two entries belong to theirs.
  EXPECT_EQ(Slot(&IMvXMLObjectFactory::CreateFromXML), 0);
}
#endif

TEST(Grading, CopiesShareNothingAndOwnTheirLayers) {
  CMvGradingParamStorage g;
  Fill(g, {"Primary", "~Secondary"});
  g.SetSelectedLayer(1);
  g.SetTime(2.5);
  CMvGradingParamStorage copy(g);
  ASSERT_EQ(copy.GetLayerCount(), 2u);
  EXPECT_NE(copy.GetShader(0), g.GetShader(0));
  // Different layer objects could still share one record through copy on write, so the records are
  // compared too.
  EXPECT_NE(copy.GetShader(0)->GetData(), g.GetShader(0)->GetData());
  // A copied layer must name the copy as its owner; with the old owner it would look for its
  // neighbours in the wrong grading.
  EXPECT_EQ(copy.GetShader(1)->GetOwner(), &copy);
  EXPECT_EQ(copy.GetSelectedLayer(), 1u);
  EXPECT_EQ(copy.GetTime(), 2.5);
}

TEST(Grading, UndoRecordsDetachAndRestore) {
  CMvGradingParamStorage g;
  Fill(g, {"Primary"});
  CMvUndoData* saved = g.GetUndoData();
  // One reference is the grading's own and the other came with GetUndoData. The caller has to give
  // that one back, as the last line of this test does.
  EXPECT_EQ(saved->GetReferenceCount(), 2u);
  g.AddShader(L("Sharpen"));
  EXPECT_EQ(saved->GetReferenceCount(), 1u);  // the edit detached
  EXPECT_EQ(g.GetLayerCount(), 2u);
  EXPECT_EQ(g.GetShader(0)->GetOwner(), &g);  // copied layers keep the grading as owner

  // Writes down which callback ran, as 0 or 2, and for which object, so that the kind, the order
  // and the number of calls can be checked in one comparison.
  struct SListener : CMvTypedNotify {
    std::vector<std::pair<int, CMvRunTimeTypeInfo*>> calls;
    void Notify(CMvRunTimeTypeInfo* o) override { calls.push_back({0, o}); }
    void NotifyThird(CMvRunTimeTypeInfo* o) override { calls.push_back({2, o}); }
  } listener;
  // Added after the first edits, so the list of calls starts with the restore below.
  GradingNotifications.AddListener(&listener);
  g.RestoreUndoData(saved);
  EXPECT_EQ(Names(g), (V{"Primary"}));
  EXPECT_EQ(saved->GetReferenceCount(), 2u);
  // A layer record is not a grading record.
  CMvShaderParamStorage layer;
  CMvUndoData* foreign = layer.GetUndoData();
  // A record of the wrong type must leave the layers alone and send no notification; the wanted
  // list further down has no entry for this call.
  g.RestoreUndoData(foreign);
  foreign->ReleaseReference();
  EXPECT_EQ(Names(g), (V{"Primary"}));
  CMvRunTimeTypeInfo* heapAsType;
  {
    auto* heap = new CMvGradingParamStorage;
    // The address is taken while the object still exists. Afterwards it serves for comparison
    // alone and is not followed.
    heapAsType = static_cast<CMvUndoData*>(heap);
    heap->Release();
  }
  // This must happen before the scope ends. The listener is declared after g and is destroyed
  // first, so g's own destruction would otherwise notify a listener that is gone.
  GradingNotifications.RemoveListener(&listener);
  const std::vector<std::pair<int, CMvRunTimeTypeInfo*>> want = {{0, static_cast<CMvUndoData*>(&g)},
                                                                  {2, heapAsType}};
  EXPECT_EQ(listener.calls, want);
  saved->ReleaseReference();
}

TEST(Grading, SelectionFollowsInsertAndRemove) {
  // The wanted index keeps the selection on the same layer where that layer survives. Removing 0
  // with C selected at 2 gives 1, still C; inserting at 1 with B selected at 1 gives 2, still B.
  // Removing the selected last layer falls back to the new last one, index 1 of the two left.
  struct Row {
    const char* what;
    u32 selectBefore;
    int removeAt;  // -1: none
    int insertAt;  // -1: none
    u32 want;
  } rows[] = {
      {"remove selected last", 2, 2, -1, 1},
      {"remove after selected", 1, 2, -1, 1},
      {"remove before selected", 2, 0, -1, 1},
      {"remove out of range", 2, 7, -1, 2},
      {"insert before selected", 1, -1, 0, 2},
      {"insert at selected", 1, -1, 1, 2},
      {"insert after selected", 1, -1, 2, 1},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    Fill(g, {"A", "B", "C"});
    g.SetSelectedLayer(r.selectBefore);
    // The sign is tested before the cast, since -1 as a u32 would be a huge index and no longer
    // mean that the step is left out.
    if (r.removeAt >= 0) g.RemoveShader(u32(r.removeAt));
    if (r.insertAt >= 0) {
      EXPECT_TRUE(g.InsertShader(u32(r.insertAt), L("X")));
    }
    EXPECT_EQ(g.GetSelectedLayer(), r.want) << r.what;
  }
  CMvGradingParamStorage g;
  Fill(g, {"A", "B"});
  // An index past the end is cut to the last layer, so 9 with two layers selects 1.
  g.SetSelectedLayer(9);
  EXPECT_EQ(g.GetSelectedLayer(), 1u);
  EXPECT_TRUE(g.InsertShader(99, L("Z")));  // past the end appends
  EXPECT_EQ(Names(g), (V{"A", "B", "Z"}));
  EXPECT_EQ(g.GetShader(2)->GetOwner(), &g);
}

TEST(Grading, VisibilityWalksTheLinkChain) {
  CMvGradingParamStorage g;
  Fill(g, {"A", "~B", "~C", "D"});
  // Layer 0 is the anchor of the chain A, B, C, so B and C are hidden with it, while D is unlinked
  // and stays as it was.
  g.SetLayerVisible(0, 0);
  auto flags = [&] {
    std::vector<int> v;
    for (u32 i = 0; i < 4; ++i) {
      v.push_back(g.GetShader(i)->IsVisible());
      v.push_back(g.GetShader(i)->IsLockedVisible());
    }
    return v;
  };
  // Read the numbers in pairs of visible and locked for each layer: A is 0 0, B and C are 0 1, D
  // is 1 0. The followers carry the lock, the anchor does not.
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 1, 0, 1, 1, 0}));
  // Showing the anchor again undoes both effects: the followers become visible and lose the lock.
  g.SetLayerVisible(0, 1);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(Grading, BalanceGroups) {
  // A missing end is appended with the custom name "Untitled", while missing begins go to the very
  // front. In the row with two ends, neither has a begin, so two begins are inserted before the
  // first end and the depth runs 1, 2, 1, 1, 0.
  struct Row {
    const char* what;
    std::initializer_list<const char*> in;
    V want;
  } rows[] = {
      {"missing end", {"__GroupBegin", "Primary", "Sharpen"}, {"__GroupBegin", "Primary", "Sharpen", "__GroupEnd:Untitled"}},
      {"two ends", {"__GroupEnd", "Primary", "__GroupEnd"}, {"__GroupBegin", "__GroupBegin", "__GroupEnd", "Primary", "__GroupEnd"}},
      {"balanced", {"__GroupBegin", "__GroupEnd"}, {"__GroupBegin", "__GroupEnd"}},
      {"case of names", {"__groupbegin", "X"}, {"__groupbegin", "X", "__GroupEnd:Untitled"}},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    Fill(g, r.in);
    g.BalanceGroups();
    EXPECT_EQ(Names(g), r.want) << r.what;
  }
  // The first layer is unlinked; each chain's anchor holds the chain's mask.
  CMvGradingParamStorage g;
  // The first layer has nothing before it to link to, so its mark must go. The list then holds two
  // chains, A with B and C with D.
  Fill(g, {"~A", "~B", "C", "~D"});
  g.BalanceGroups();
  EXPECT_FALSE(g.GetShader(0)->IsLinked());
  EXPECT_NE(g.GetShader(0)->Data()->shadingMask, nullptr);
  EXPECT_EQ(g.GetShader(1)->Data()->shadingMask, nullptr);
  EXPECT_NE(g.GetShader(2)->Data()->shadingMask, nullptr);
  EXPECT_EQ(g.GetShader(3)->Data()->shadingMask, nullptr);
  // The field in the follower's record is null, but GetShadingMask goes to the chain's anchor, so
  // D answers with C's mask.
  EXPECT_EQ(g.GetShader(3)->GetShadingMask(), g.GetShader(2)->Data()->shadingMask);
}

TEST(Grading, MarkLinkChains) {
  struct Row {
    const char* what;
    std::initializer_list<const char*> in;
    u32 selected;
    int marked;  // -1: none
    std::vector<int> want;
  } rows[] = {
      // The selected layer counts as marked without being marked itself.
      {"selected in a chain marks the rest of its chain", {"A", "~B", "~C", "D"}, 1, -1, {1, 0, 1, 0}},
      {"marked anchor marks its followers", {"A", "B", "~C", "~D"}, 3, 1, {0, 1, 1, 1}},
      {"selected first layer marks nothing", {"A", "~B", "C"}, 0, -1, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    Fill(g, r.in);
    g.SetSelectedLayer(r.selected);
    if (r.marked >= 0) g.GetShader(u32(r.marked))->SetMarked(1);
    // The first and last rows differ on purpose. Selecting the follower B marks A and C and leaves
    // B itself unmarked, but selecting layer 0 does not mark its follower. In the middle row the
    // anchor's own mark spreads to C and to the selected D.
    g.MarkLinkChains();
    std::vector<int> got;
    for (u32 i = 0; i < g.GetLayerCount(); ++i) got.push_back(g.GetShader(i)->IsMarked());
    EXPECT_EQ(got, r.want) << r.what;
  }
}

TEST(Grading, DeleteAndCopyMarked) {
  // The selected layer is handled like a marked one: in the last row A is selected and C marked,
  // so both are copied and deleted and B is left. In the first row the mark on the group's end
  // draws in the whole group, and the selected D goes too.
  struct Row {
    const char* what;
    std::initializer_list<const char*> in;
    u32 selected;
    std::vector<u32> marked;
    V afterDelete, copied;
  } rows[] = {
      {"marked group end takes its group",
       {"A", "__GroupBegin", "B", "C", "__GroupEnd:G", "D"}, 5, {4},
       {"A"}, {"__GroupBegin", "B", "C", "__GroupEnd:G", "D"}},
      {"a lone begin stays and is balanced",
       {"A", "__GroupBegin", "B", "__GroupEnd"}, 1, {},
       {"A", "__GroupBegin", "B", "__GroupEnd"}, {}},
      {"plain layers", {"A", "B", "C"}, 0, {2}, {"B"}, {"A", "C"}},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    Fill(g, r.in);
    g.SetSelectedLayer(r.selected);
    for (u32 m : r.marked) g.GetShader(m)->SetMarked(1);
    // The copy is made before DeleteMarked runs, since both start from the same marks and the
    // second changes the list. The caller owns the copy and releases it.
    CMvGradingParamStorage* copy = g.CopyMarked();
    EXPECT_EQ(Names(*copy), r.copied) << r.what;
    copy->Release();
    u32 tracked = g.GetLayerCount() - 1;
    g.DeleteMarked(&tracked);
    EXPECT_EQ(Names(g), r.afterDelete) << r.what;
  }
  // The copy's selection follows the copied selected layer.
  CMvGradingParamStorage g;
  Fill(g, {"A", "B", "C"});
  g.SetSelectedLayer(1);
  g.GetShader(0)->SetMarked(1);
  CMvGradingParamStorage* copy = g.CopyMarked();
  EXPECT_EQ(Names(*copy), (V{"A", "B"}));
  copy->Release();
  // The tracked index moves down with layers removed before it.
  CMvGradingParamStorage t;
  Fill(t, {"A", "B", "C", "D"});
  t.SetSelectedLayer(0);
  t.GetShader(1)->SetMarked(1);
  // Tracks D at index 3. The selected A and the marked B are both removed from before it, so the
  // index drops by two to 1, which is D in the list C, D.
  u32 tracked = 3;
  t.DeleteMarked(&tracked);
  EXPECT_EQ(Names(t), (V{"C", "D"}));
  EXPECT_EQ(tracked, 1u);
}

TEST(Grading, InsertGrading) {
  struct Row {
    const char* what;
    std::initializer_list<const char*> source;
    const char* group;
    bool keepGroup;
    V want;
  } rows[] = {
      {"plain", {"X", "Y"}, "", false, {"A", "X", "Y", "B"}},
      {"new group", {"X", "Y"}, "G", false, {"A", "__GroupBegin", "X", "Y", "__GroupEnd:G", "B"}},
      {"kept group renamed", {"__GroupBegin", "X", "__GroupEnd:Old"}, "New", true,
       {"A", "__GroupBegin", "X", "__GroupEnd:New", "B"}},
      {"group not kept", {"__GroupBegin", "X", "__GroupEnd:Old"}, "New", false,
       {"A", "__GroupBegin", "__GroupBegin", "X", "__GroupEnd:Old", "__GroupEnd:New", "B"}},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g, src;
    Fill(g, {"A", "B"});
    Fill(src, r.source);
    src.SetSelectedLayer(1);
    // A mark set before the insertion is expected to be cleared by it, so that afterwards the
    // marks show what was inserted.
    g.GetShader(0)->SetMarked(1);
    ASSERT_TRUE(g.InsertGrading(1, src, r.group, r.keepGroup, false)) << r.what;
    EXPECT_EQ(Names(g), r.want) << r.what;
    EXPECT_FALSE(g.GetShader(0)->IsMarked()) << r.what;
    // Picks the first layer that came from the source. It lies at 1, or at 2 when a new group
    // begin was put in front of it: a group name is given and the source's own group is not kept.
    EXPECT_EQ(g.GetShader(1 + (r.group[0] && !r.keepGroup))->GetOwner(), &g);
  }
  CMvGradingParamStorage g, src;
  Fill(g, {"A", "B"});
  Fill(src, {"X", "Y"});
  src.SetSelectedLayer(1);
  ASSERT_TRUE(g.InsertGrading(1, src, "", false, false));
  // The source is inserted at 1 and its selected index is 1, which gives 1 + 1 = 2.
  EXPECT_EQ(g.GetSelectedLayer(), 2u);  // follows the source's selected "Y"
  EXPECT_TRUE(g.GetShader(1)->IsMarked());
  EXPECT_TRUE(g.GetShader(2)->IsMarked());
}

TEST(Grading, ColorGroups) {
  CMvGradingParamStorage g;
  Fill(g, {"__GroupBegin", "__GroupBegin", "Primary", "__GroupEnd", "__GroupEnd:Color", "Sharpen"});
  EXPECT_FALSE(g.IsColorGroup());
  EXPECT_EQ(g.GetColorGroupEnd(), 0u);
  // The parameter on the opening marker is what makes this a colour group; the same layers without
  // it gave false and an end of 0 just above.
  g.GetShader(0)->SetParameter("__MnColor", CMvString("1"), CMvString());
  g.GetShader(2)->SetParameter("__Inner", 1.0, "1");
  g.GetShader(2)->SetParameter("Gain", 1.0, "1");
  EXPECT_TRUE(g.IsColorGroup());
  // The end is one past the closing marker. The inner end at 3 closes the inner begin, the outer
  // end is at 4, so the answer is 5.
  EXPECT_EQ(g.GetColorGroupEnd(), 5u);
  g.StripInternalParameters();
  // "__Inner" is taken out and "Gain" stays. The "__MnColor" parameter is internal too and goes
  // with it, so it has to be set again before RemoveColorGroup can find the group.
  EXPECT_EQ(g.GetShader(2)->GetParameterCount(), 1u);
  EXPECT_EQ(g.GetShader(0)->GetParameterCount(), 0u);
  g.GetShader(0)->SetParameter("__MnColor", CMvString("1"), CMvString());
  g.RemoveColorGroup();
  EXPECT_EQ(Names(g), (V{"Sharpen"}));
  CMvGradingParamStorage open;
  Fill(open, {"__GroupBegin", "Primary"});
  open.GetShader(0)->SetParameter("__MnColor", CMvString("1"), CMvString());
  // Without a closing marker the group reaches to the end of the list, so the answer is the layer
  // count.
  EXPECT_EQ(open.GetColorGroupEnd(), 2u);
}

TEST(Grading, UnlistedShaderKeys) {
  // The named keys are the CRC-32 of the upper-cased names.
  struct Row {
    const char* shader;
    bool unlisted;
  } rows[] = {{"Secondary", false}, {"gaussianblur", false}, {"GaussianBlur(Range)", false},
              {"Sharpen", false},   {"Soften", false},       {"fxEmboss", false},
              {"fxOutline", false}, {"Primary", true},       {"", true}};
  for (const Row& r : rows) {
    CMvShaderParamStorage l;
    l.SetName(r.shader);
    EXPECT_EQ(CMvGradingParamStorage::IsUnlistedShader(l), r.unlisted) << r.shader;
  }
  CMvGradingParamStorage g;
  // An empty grading has no layer that could break the rule, so the answer is true; a single
  // listed layer such as Sharpen makes it false.
  EXPECT_TRUE(g.HasOnlyUnlistedShaders());
  Fill(g, {"Primary", "Sharpen"});
  EXPECT_FALSE(g.HasOnlyUnlistedShaders());
}

TEST(Grading, Queries) {
  CMvGradingParamStorage g;
  Fill(g, {"Primary", "LumaToAlpha"});
  EXPECT_TRUE(g.HasAlphaShader());
  EXPECT_FALSE(g.HasVectorMask());
  EXPECT_FALSE(g.HasGrayOut());
  g.GetShader(0)->SetParameter("GrayOut", 1.0, "0");
  EXPECT_TRUE(g.HasGrayOut());
  g.ClearGrayOutAll();
  EXPECT_FALSE(g.HasGrayOut());
  g.GetShaderForEdit(1)->SetVectorMask(2);
  EXPECT_TRUE(g.HasVectorMask());
  EXPECT_FALSE(g.HasAnimatedMasks());
  // One array serves as all three outputs, filled with 7 so that a write would show. A false
  // answer must leave the caller's values as they were.
  double s[3] = {7, 7, 7};
  EXPECT_FALSE(g.GetAscCdl(s, s, s));
  EXPECT_EQ(s[0], 7.0);
  // No layer has been marked yet, so this 1 is the selected layer. Marking layer 1 raises the
  // count to 2, which shows that the selection is on layer 0.
  EXPECT_EQ(g.CountMarked(), 1u);
  g.GetShader(1)->SetMarked(1);
  EXPECT_EQ(g.CountMarked(), 2u);
  g.SetLayerEnabled(1, 0);
  EXPECT_FALSE(g.GetShader(1)->IsEnabled());
  g.EnableAllLayers();
  EXPECT_TRUE(g.GetShader(1)->IsEnabled());
  CMvShadingMask* m = g.GetShader(0)->GetShadingMask();
  EXPECT_TRUE(g.ContainsShadingMask(m));
}

TEST(Grading, MemoryEstimates) {
  CMvGradingParamStorage g;
  Fill(g, {"Primary", "Sharpen"});
  u32 layers = 0;
  for (u32 i = 0; i < 2; ++i) layers += g.GetShader(i)->GetMemorySize();
  // The list is charged by capacity and not by count, so slots that are allocated but empty add 8
  // each. These sums must be changed together with the fields of the record.
  const u32 record = 104 + 8 * g.GetData()->layers.GetCapacity() + layers;
  EXPECT_EQ(g.GetData()->GetMemorySize(), record);
  EXPECT_EQ(g.GetMemorySize(), 168 + g.GetName().GetAllocatedSize() + record);
  CMvUndoData* saved = g.GetUndoData();  // shared by two: each is charged half
  // With a second holder the integer quotient of the whole size is reported, so the shares of all
  // holders add up to about one record and not two.
  EXPECT_EQ(g.GetData()->GetMemorySize(), record / 2);
  saved->ReleaseReference();
}

TEST(Grading, ImporterNamesAliasTheParameterOperations) {
  CMvShaderParamStorage l;
  // One value is set through the suffix r and then found through X and h, so the three suffixes
  // lead to the same component.
  l.SetDoubleValue("Gain.r", 1.5, "");
  ASSERT_NE(l.FindValue("Gain.X"), nullptr);
  EXPECT_EQ(l.FindValue("Gain.h")->GetDouble(0), 1.5);
}

TEST(Grading, AssignKeepsOrCopiesKeyframeFields) {
  CMvGradingParamStorage src, dst;
  Fill(src, {"Primary"});
  // These four values differ from what a new grading has, so the checks can tell whether they were
  // copied.
  src.SetTime(3);
  src.SetTween(1);
  src.SetEaseIn(2);
  src.SetEaseOut(0.5);
  // With true the target takes the layers and keeps its own time and easing, here the 0 and 1 of a
  // new grading. With false the fields come over as well.
  dst.Assign(src, true);
  EXPECT_EQ(dst.GetTime(), 0.0);
  EXPECT_EQ(dst.GetEaseIn(), 1.0);
  EXPECT_EQ(Names(dst), (V{"Primary"}));
  EXPECT_EQ(dst.GetShader(0)->GetOwner(), &dst);
  dst.Assign(src, false);
  EXPECT_EQ(dst.GetTime(), 3.0);
  EXPECT_EQ(dst.GetTween(), 1);
  EXPECT_EQ(dst.GetEaseIn(), 2.0);
  EXPECT_EQ(dst.GetEaseOut(), 0.5);
}

// ---- neutrality ----

CMvShaderParamStorage* P(const char* shader, std::initializer_list<std::pair<const char*, const char*>> params) {
  // The layer belongs to the caller: a grading takes it over through AddShader, or the test
  // deletes it.
  CMvShaderParamStorage* l = L(shader);
  for (const auto& [name, spec] : params) {
    // "value|default"
    std::string s(spec);
    const size_t bar = s.find('|');
    // The text before the bar is the value and the rest is the default, so "1.2|1" gives 1.2 with
    // default "1". A spec without a bar has an empty default.
    const std::string value = s.substr(0, bar), deflt = bar == std::string::npos ? "" : s.substr(bar + 1);
    char* end;
    const double d = std::strtod(value.c_str(), &end);
    // A value is stored as a number if strtod consumes all of it, and as text otherwise, as with
    // "a.cube". The empty value needs its own test: strtod stops at its end at once, and it would
    // be taken for the number 0.
    if (!value.empty() && *end == 0)
      l->SetParameter(name, d, deflt.c_str());
    else
      l->SetParameter(name, CMvString(value.c_str()), CMvString(deflt.c_str()));
  }
  return l;
}

TEST(Neutrality, Layers) {
  struct Row {
    const char* what;
    CMvShaderParamStorage* layer;
    bool neutral, neutralIgnoringGrayOut;
  } rows[] = {
      {"primary at defaults", P("Primary", {{"Gain", "1|1"}, {"Lift", "0.3|N0.0"}}), true, true},
      {"primary effective", P("Primary", {{"Gain", "1.2|1"}}), false, false},
      {"gray out only", P("Primary", {{"GrayOut", "1|0"}, {"Gain", "1|1"}}), false, true},
      {"empty default fails", P("Sharpen", {{"Amount", "0|"}}), false, false},
      {"underscore passed over", P("Sharpen", {{"_Tag", "x|"}}), true, true},
      {"tab passed over", P("Secondary", {{"TabPage", "3|"}}), true, true},
      {"unknown shader", P("Mystery", {}), false, false},
      {"noop", P("noop", {{"A", "1|"}}), true, true},
      {"unnamed", P("", {{"A", "1|"}}), true, true},
      {"LUT without file", P("LUT", {{"LUT", "|"}}), true, true},
      {"LUT with file", P("LUT", {{"LUT", "a.cube|"}}), false, false},
      {"hue sat flat", P("HueSatCurve", {{"HueSatCurve", "x:1@0;1@0.5;junk|"}}), true, true},
      {"hue sat bent", P("HueSatCurve", {{"HueSatCurve", "x:1@0;0.8@0.5|"}}), false, false},
      {"tone curves identity", P("ToneCurves", {{"ToneCurvesLuma", "k:0@0;1@1|"}}), true, true},
      {"tone curves bent", P("ToneCurves", {{"ToneCurvesRed", "k:0@0;0.5@1|"}}), false, false},
      {"rgb curves missing", P("RGBCurves", {}), true, true},
      {"colour space", P("MORVEK.ColorSpace", {{"InputLUT", "*|"}, {"Mode", "2|2"}}), true, true},
      {"colour space with LUT", P("MORVEK.ColorSpace", {{"InputLUT", "a.cube|"}}), false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.layer->IsNeutral(false), r.neutral) << r.what;
    EXPECT_EQ(r.layer->IsNeutral(true), r.neutralIgnoringGrayOut) << r.what;
    delete r.layer;
  }
  CMvShaderParamStorage* hidden = P("Primary", {{"Gain", "2|1"}});
  hidden->SetVisible(0);
  EXPECT_TRUE(hidden->IsNeutral(false));
  // Made visible again first, so that the next check rests on the disabled flag alone.
  hidden->SetVisible(1);
  hidden->SetEnabled(0);
  EXPECT_TRUE(hidden->IsNeutral(false));
  delete hidden;
}

TEST(Neutrality, LinearisingPairs) {
  struct Row {
    const char* what;
    const char* between;  // "" for a neutral layer
    bool hideBetween;
    bool neutral;
  } rows[] = {
      {"neutral between", "1|1", false, true},
      {"effect between", "2|1", false, false},
      {"hidden effect between", "2|1", true, true},
  };
  for (const Row& r : rows) {
    CMvGradingParamStorage g;
    g.AddShader(P("Linearize", {{"Gamma", "2.2|1.0"}}));
    CMvShaderParamStorage* mid = P("Primary", {{"Gain", r.between}});
    mid->SetVisible(!r.hideBetween);
    g.AddShader(mid);
    g.AddShader(P("Linearize", {{"Gamma", "0.45|1.0"}}));
    // Both partners are asked, because each must find the other across the layers between them,
    // one looking forward and the other back. This works through the owning grading, so the layers
    // have to be added before the question is put.
    EXPECT_EQ(g.GetShader(0)->IsNeutral(false), r.neutral) << r.what;
    EXPECT_EQ(g.GetShader(2)->IsNeutral(false), r.neutral) << r.what;
  }
  // An effect inside a hidden group does not stop the pairing.
  CMvGradingParamStorage g;
  g.AddShader(P("Linearize", {{"Gamma", "2.2|1.0"}}));
  g.AddShader(L("__GroupBegin"));
  g.AddShader(P("Primary", {{"Gain", "2|1"}}));
  g.AddShader(L("__GroupEnd"));
  g.AddShader(P("HighlightRecovery", {{"Gamma", "2.2|1.0"}}));
  EXPECT_FALSE(g.GetShader(0)->IsNeutral(false));
  // The switch is on the group's end marker at 3, and it takes the Gain layer inside the group out
  // of the way. Before this, that visible effect kept the partners at 0 and 4 from pairing.
  g.GetShader(3)->SetEnabled(0);
  EXPECT_TRUE(g.GetShader(0)->IsNeutral(false));
  EXPECT_TRUE(g.GetShader(4)->IsNeutral(false));
  // Group markers between partners are passed over, whatever their case.
  CMvGradingParamStorage lower;
  lower.AddShader(P("Linearize", {{"Gamma", "2.2|1.0"}}));
  lower.AddShader(L("__groupbegin"));
  lower.AddShader(P("Primary", {{"Gain", "1|1"}}));
  lower.AddShader(L("__groupend"));
  lower.AddShader(P("Linearize", {{"Gamma", "0.45|1.0"}}));
  EXPECT_TRUE(lower.GetShader(0)->IsNeutral(false));
  EXPECT_TRUE(lower.GetShader(4)->IsNeutral(false));
  // A lone linearising layer is effective, but a grading of only it is neutral.
  CMvGradingParamStorage lone;
  lone.AddShader(P("Linearize", {{"Gamma", "2.2|1.0"}}));
  EXPECT_FALSE(lone.GetShader(0)->IsNeutral(false));
  EXPECT_TRUE(lone.IsNeutral(false));
}

TEST(Neutrality, GradingHonoursHiddenGroups) {
  CMvGradingParamStorage g;
  g.AddShader(L("__GroupBegin"));
  g.AddShader(P("Primary", {{"Gain", "2|1"}}));
  g.AddShader(L("__GroupEnd"));
  EXPECT_FALSE(g.IsNeutral(false));
  // Hiding the end marker hides the group's content, so the doubled Gain no longer counts.
  g.GetShaderForEdit(2)->SetVisible(0);
  EXPECT_TRUE(g.IsNeutral(false));
  // Appended after the group's end, so the hidden state does not reach it and the grading has an
  // effect again.
  g.AddShader(P("Sharpen", {{"Amount", "1|0"}}));
  EXPECT_FALSE(g.IsNeutral(false));
}

}  // namespace
