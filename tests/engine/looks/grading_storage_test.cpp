// Metadata storages and layers: copy on write, undo, in-place flags, masks
// of link chains, estimates and the parameter helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvMetaDataStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/masks/MvShadingMask.h"
#include "tinctor/masks/MvTypedNotify.h"

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvMetaDataStorage;
using Tinctor::CMvShaderParamStorage;
using Tinctor::CMvShadingMask;

namespace {

// Keeps the ids in the order the object reports them, so comparing two such vectors checks the
// order and the length of the list as well as its members.
std::vector<u32> Ids(const CMvRunTimeTypeInfo& o) {
  std::vector<u32> ids;
  for (u32 i = 0; i < o.GetTypeIdCount(); ++i) ids.push_back(o.GetTypeIdAt(i));
  return ids;
}

// A record is counted once for each handle that holds it and once for each GetUndoData call not
// yet released. GetData adds nothing, so it can be called freely while counting.
u32 Count(CMvUndoData* d) { return d->GetReferenceCount(); }
// Masks are counted through their CMvUndoData base, the same base the tests below use to add and
// release references on them.
u32 MaskCount(CMvShadingMask* m) { return static_cast<CMvUndoData*>(m)->GetReferenceCount(); }

// Root id of the run-time type lists; every expected list in TypeIdLists starts with it.
const u32 kRtti = CMvRunTimeTypeInfo::ClassTypeId();

// How a handle was constructed shows in its list: a default-made metadata storage adds its own id,
// while a copied or adopting one reports the root id alone. A copied layer differs and still
// reports its own id.
TEST(MetaDataStorage, TypeIdLists) {
  CMvMetaDataStorage made;
  CMvMetaDataStorage copied(made);
  CMvMetaDataStorage adopted(new CMvMetaDataStorage::CData);
  CMvShaderParamStorage layer;
  CMvShaderParamStorage layerCopy(layer);
  const u32 meta = CMvMetaDataStorage::ClassTypeId();
  const u32 data = CMvMetaDataStorage::CData::ClassTypeId();
  const u32 undo = CMvUndoData::ClassTypeId();
  struct Row {
    const char* what;
    std::vector<u32> got, want;
  } rows[] = {
      {"default", Ids(made), {kRtti, meta}},
      {"copy", Ids(copied), {kRtti}},
      {"adopting", Ids(adopted), {kRtti}},
      {"record", Ids(*made.GetData()), {kRtti, undo, data}},
      {"layer", Ids(layer), {kRtti, CMvShaderParamStorage::ClassTypeId()}},
      {"layer copy", Ids(layerCopy), {kRtti, CMvShaderParamStorage::ClassTypeId()}},
      {"layer record",
       Ids(*layer.Data()),
       {kRtti, undo, data, CMvShaderParamStorage::CShaderData::ClassTypeId()}},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // Each level draws an id of its own.
  EXPECT_NE(meta, data);
  EXPECT_NE(meta, CMvShaderParamStorage::ClassTypeId());
}

#if defined(__GNUC__) && defined(__x86_64__)
// Itanium ABI: a pointer to a virtual member holds 1 + its byte offset in the
// virtual table. Entry numbers: a destructor takes two entries, so a slot
// after it is its entry less one.
template <class F>
std::ptrdiff_t Slot(F f) {
  // Mirrors the two words of a member pointer; adj is copied along but plays no part in the slot
  // number.
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } r;
  // The copy below reads sizeof r bytes from f, so the build must stop if a member pointer has
  // another size.
  static_assert(sizeof(r) == sizeof(f));
  std::memcpy(&r, &f, sizeof r);
  // Example: a stored value of 17 gives (17 - 1) / 8 = 2, the slot of RenewId.
  return std::ptrdiff_t(r.ptr - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST(MetaDataStorage, VirtualSlotOrder) {
  using M = CMvMetaDataStorage;
  using S = CMvShaderParamStorage;
  // SetParameter is overloaded, so each cast picks the signature whose slot is wanted. Reordering
  // the virtual declarations changes these numbers even when every other test still passes.
  const std::vector<std::ptrdiff_t> got = {
      Slot(&M::RenewId),
      Slot(static_cast<void (M::*)(const CMvString&, double, const CMvString&)>(&M::SetParameter)),
      Slot(static_cast<void (M::*)(const CMvString&, const CMvString&, const CMvString&)>(&M::SetParameter)),
      Slot(&M::RemoveParameters),
      Slot(&M::FindParameter),
      Slot(&M::GetParameterAt),
      Slot(&M::GetOrAddParameter),
      Slot(&M::GetParameterAtForEdit),
      Slot(&M::GetOrAddDouble),
      Slot(&M::GetOrAddText),
      Slot(&M::CreateData),
      // Overrides keep their slots.
      Slot(static_cast<void (S::*)(const CMvString&, double, const CMvString&)>(&S::SetParameter)),
      Slot(&S::FindParameter),
      Slot(&S::GetOrAddParameter),
      Slot(&S::CreateData),
  };
  // Slots 1 to 11 after the destructor's two entries.
  const std::vector<std::ptrdiff_t> want = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 3, 6, 8, 12};
  // The last four numbers repeat 3, 6, 8 and 12 from the base list. An override whose signature
  // drifted would become a new virtual with a slot past 12, or no virtual at all.
  EXPECT_EQ(got, want);
  // Undo part: GetUndoData, RestoreUndoData, the own-record query, then the destructor.
  EXPECT_EQ(Slot(&CMvUndoableObject::GetUndoData), 0);
  // These slots count within the undo part's own table, which is why they start again at 0.
  EXPECT_EQ(Slot(&CMvUndoableObject::RestoreUndoData), 1);
  EXPECT_EQ(Slot(&CMvUndoableObject::GetOwnUndoData), 2);
  // Record: destructor, then Clone; its undo part: destructor, then the estimate.
  EXPECT_EQ(Slot(&M::CData::Clone), 2);
  EXPECT_EQ(Slot(&S::CShaderData::Clone), 2);
}
#endif

// Copying a metadata storage shares the record; the first write through either handle moves the
// writer to a record of its own and leaves the other handle where it was.
TEST(MetaDataStorage, WriteThroughOneSharerLeavesTheOther) {
  CMvMetaDataStorage a;
  a.SetParameter("Gain", 1.0, "1.0");
  CMvMetaDataStorage b(a);
  CMvMetaDataStorage::CData* shared = a.GetData();
  ASSERT_EQ(shared, b.GetData());
  EXPECT_EQ(Count(shared), 2u);
  // The key differs from "Gain" in case only. Lookup ignores case, so this must overwrite the
  // copied parameter and leave the count at 1.
  b.SetParameter("gain", 2.5, "1.0");
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetData(), shared);
  EXPECT_EQ(Count(shared), 1u);
  EXPECT_DOUBLE_EQ(a.FindParameter("GAIN")->GetDouble(0), 1.0);
  EXPECT_DOUBLE_EQ(b.FindParameter("Gain")->GetDouble(0), 2.5);
  EXPECT_EQ(b.GetParameterCount(), 1u);  // replaced, not added
}

// GetUndoData returns the current record with a reference for the caller, who has to release it.
// That extra reference is also what makes the next write detach, so the saved state stays as it
// was.
TEST(MetaDataStorage, UndoRestoresTheSavedRecord) {
  CMvMetaDataStorage s;
  s.SetParameter("Lift", "0.1", "");
  CMvUndoData* saved = s.GetUndoData();
  EXPECT_EQ(Count(saved), 2u);
  s.SetParameter("Lift", "0.7", "");
  // The write moved the handle to another record, so only the caller's reference is left on the
  // saved one.
  EXPECT_EQ(Count(saved), 1u);
  EXPECT_STREQ(s.FindParameter("Lift")->GetText(), "0.7");
  s.RestoreUndoData(saved);
  EXPECT_STREQ(s.FindParameter("Lift")->GetText(), "0.1");
  // Restoring takes a reference of the handle's own and does not use up the caller's, hence the
  // release that follows.
  EXPECT_EQ(Count(saved), 2u);
  saved->ReleaseReference();
  EXPECT_EQ(s.AsUndoData(), nullptr);
}

// A restore checks the kind of record first. A record of another kind or null leaves the storage
// on the record it had.
TEST(MetaDataStorage, ForeignRecordsAreRefused) {
  CMvGradingParamStorage grading;
  CMvUndoData* gradingRecord = grading.GetUndoData();
  CMvMetaDataStorage s;
  s.SetParameter("A", 1.0, "");
  CMvMetaDataStorage::CData* before = s.GetData();
  s.RestoreUndoData(gradingRecord);
  s.RestoreUndoData(nullptr);
  EXPECT_EQ(s.GetData(), before);
  // One reference is held by grading and one by this test; the refused restore must not have taken
  // a third.
  EXPECT_EQ(Count(gradingRecord), 2u);
  gradingRecord->ReleaseReference();

  // A layer record is a metadata record.
  CMvShaderParamStorage layer;
  layer.SetParameter("B", 2.0, "");
  CMvUndoData* layerRecord = layer.GetUndoData();
  s.RestoreUndoData(layerRecord);
  // The restored record is shared, not cloned, so the pointers are equal even though the handle is
  // a plain metadata storage.
  EXPECT_EQ(s.GetData(), layerRecord);
  ASSERT_NE(s.FindParameter("B"), nullptr);
  layerRecord->ReleaseReference();
}

TEST(ShaderParamStorage, PlainMetadataRecordIsRefusedByALayer) {
  // The layer reads its fields from the record: a plain one has none.
  CMvMetaDataStorage plain;
  plain.SetParameter("X", 1.0, "");
  CMvUndoData* record = plain.GetUndoData();
  CMvShaderParamStorage layer;
  layer.SetName("Primary");
  layer.RestoreUndoData(record);
  EXPECT_STREQ(layer.GetName(), "Primary");
  EXPECT_EQ(layer.FindParameter("X"), nullptr);
  // Held by plain and by this test only; the layer took no reference when it refused the record.
  EXPECT_EQ(Count(record), 2u);
  record->ReleaseReference();
}

// A default counts as a number only if the whole text parses and fits a double: "1.5x" has a tail,
// "1e400" overflows, and "N0.5" and the empty text do not start a number. The text itself is kept
// in every case.
TEST(MetaDataStorage, SetParameterParsesTheDefault) {
  struct Row {
    const char* deflt;
    bool isNumber;
    double number;
  } rows[] = {{"1.5", true, 1.5}, {"-2", true, -2.0}, {"N0.5", false, 0}, {"", false, 0},
              {"1.5x", false, 0}, {"1e400", false, 0}};
  for (const Row& r : rows) {
    CMvMetaDataStorage s;
    s.SetParameter("P", 0.25, r.deflt);
    const CMvValue* v = s.FindParameter("p");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsDouble);
    EXPECT_DOUBLE_EQ(v->dValue, 0.25);
    EXPECT_STREQ(v->Default, r.deflt);
    EXPECT_EQ(v->IsDefaultDouble, r.isNumber) << r.deflt;
    // For a text default only the flag is checked; dDefault is left open.
    if (r.isNumber) {
      EXPECT_DOUBLE_EQ(v->dDefault, r.number);
    }
  }
}

// Covers the three outcomes: a name that is already there is returned as it stands, a name found
// only in the template is copied in, and a name found in neither gives null and adds nothing.
TEST(MetaDataStorage, GetOrAddParameter) {
  CMvMetaDataStorage s;
  EXPECT_EQ(s.GetOrAddParameter("Absent", nullptr), nullptr);
  EXPECT_EQ(s.GetParameterCount(), 0u);

  CMvMetaDataStorage templ;
  templ.SetParameter("Gamma", 3.0, "1.0");
  EXPECT_EQ(s.GetOrAddParameter("Other", &templ), nullptr);
  CMvValue* v = s.GetOrAddParameter("Gamma", &templ);
  ASSERT_NE(v, nullptr);
  // The storage must get a parameter of its own, or edits through the returned pointer would reach
  // the template.
  EXPECT_NE(v, templ.FindParameter("Gamma"));
  EXPECT_DOUBLE_EQ(v->GetDouble(0), 1.0);  // reset from the default text
  EXPECT_STREQ(v->Default, "1.0");
  // The existing entry is found before any template is needed, so null is accepted here and the
  // same pointer comes back.
  EXPECT_EQ(s.GetOrAddParameter("gamma", nullptr), v);
  EXPECT_DOUBLE_EQ(templ.FindParameter("Gamma")->GetDouble(0), 3.0);
}

// The value argument works both ways: if the name is absent the caller's value is stored, and if
// it is present the stored value overwrites the caller's variable.
TEST(MetaDataStorage, GetOrAddDoubleAndText) {
  CMvMetaDataStorage s;
  double d = 4.0;
  s.GetOrAddDouble("D", d, "0");
  EXPECT_DOUBLE_EQ(s.FindParameter("D")->GetDouble(0), 4.0);
  d = 9.0;
  s.GetOrAddDouble("d", d, "0");
  // The second call found 4.0 under the same key, so the caller's 9.0 was replaced and never
  // stored.
  EXPECT_DOUBLE_EQ(d, 4.0);
  CMvString t("abc");
  s.GetOrAddText("T", t, "");
  t = "zzz";
  s.GetOrAddText("t", t, "");
  EXPECT_STREQ(t, "abc");
}

// Patterns are separated by semicolons and ignore case; * stands for any run of characters and ?
// for one. So "g?in*" removes both Gain.Y and GainX.
TEST(MetaDataStorage, RemoveParametersByPattern) {
  struct Row {
    const char* patterns;
    std::vector<const char*> left;
  } rows[] = {{"Gain*", {"Lift.X", "Gamma"}},
              {"*.X;Gamma", {"Gain.Y", "GainX"}},
              {"g?in*", {"Lift.X", "Gamma"}},
              {"none", {"Lift.X", "Gain.Y", "GainX", "Gamma"}}};
  for (const Row& r : rows) {
    CMvMetaDataStorage s;
    for (const char* n : {"Lift.X", "Gain.Y", "GainX", "Gamma"}) s.SetParameter(n, 1.0, "");
    // Shares the record, so the removal has to detach first. Removing in place would also empty
    // this handle and fail the count of 4 below.
    CMvMetaDataStorage sharer(s);
    s.RemoveParameters(r.patterns);
    EXPECT_EQ(s.GetParameterCount(), r.left.size()) << r.patterns;
    for (const char* n : r.left) EXPECT_NE(s.FindParameter(n), nullptr) << r.patterns << " " << n;
    EXPECT_EQ(sharer.GetParameterCount(), 4u);
  }
}

TEST(MetaDataStorage, ScriptText) {
  CMvMetaDataStorage empty;
  EXPECT_STREQ(empty.GetScriptText(), "");
  CMvMetaDataStorage one;
  one.SetParameter("my name", "say \"hi\"", "");
  // A blank in the name and quotes in the value are escaped with a $$ prefix, as $$_ and $$'.
  // Unescaped, the quotes would end the value early.
  EXPECT_STREQ(one.GetScriptText(), "my$$_name=\"say $$'hi$$'\";");
  CMvMetaDataStorage two;
  two.SetParameter("A", "1", "");
  two.SetParameter("B", 2.5, "");
  const CMvString text = two.GetScriptText();
  // Index order is hash order; both orders are checked through the pieces.
  EXPECT_TRUE(text == "A=\"1\";B=\"2.5\";" || text == "B=\"2.5\";A=\"1\";") << text.GetText();
  // Rebuilds the text by index, which ties the order of the script to the order GetParameterAt
  // reports.
  CMvString expect;
  for (u32 i = 0; i < 2; ++i) {
    const CMvValue* v = two.GetParameterAt(i);
    expect += v->Name + "=\"" + v->GetText() + "\";";
  }
  EXPECT_EQ(text, expect);
  // An index equal to the count gives null, so a loop may run until the first null.
  EXPECT_EQ(two.GetParameterAt(2), nullptr);
}

// Each parameter adds 112 plus the allocated sizes of its name and value strings. The sum is
// divided by the reference count in whole numbers: 301 would read 150 with two sharers and 100
// with three.
TEST(MetaDataStorage, MemoryEstimateIsSplitBetweenSharers) {
  CMvMetaDataStorage s;
  s.SetParameter("Alpha", "some text", "");
  s.SetParameter("B", 1.0, "");
  u32 expect = 0;
  for (u32 i = 0; i < 2; ++i) {
    const CMvValue* v = s.GetParameterAt(i);
    expect += 112 + v->Name.GetAllocatedSize() + v->Value.GetAllocatedSize();
  }
  const u32 alone = s.GetData()->GetMemorySize();
  EXPECT_EQ(alone, expect);
  CMvMetaDataStorage sharer(s);
  EXPECT_EQ(s.GetData()->GetMemorySize(), alone / 2);
  CMvMetaDataStorage third(s);
  EXPECT_EQ(s.GetData()->GetMemorySize(), alone / 3);
}

// Only a single letter after a dot is mapped, and the dot needs something before it: "a.r"
// changes, ".r" does not. An unknown letter keeps its case, and { and ^ are there because they lie
// just outside or between the ASCII letter ranges, where a table lookup could slip.
TEST(ShaderParamStorage, CanonicalName) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"Gain.r", "Gain.X"}, {"Gain.R", "Gain.X"}, {"Gain.h", "Gain.X"}, {"Gain.x", "Gain.X"},
              {"Gain.g", "Gain.Y"}, {"Gain.L", "Gain.Y"}, {"Gain.y", "Gain.Y"}, {"Gain.b", "Gain.Z"},
              {"Gain.S", "Gain.Z"}, {"Gain.z", "Gain.Z"}, {"Gain.a", "Gain.W"}, {"Gain.A", "Gain.W"},
              {"Gain.w", "Gain.W"}, {"Gain.X", "Gain.X"}, {"Gain.W", "Gain.W"}, {"Gain.q", "Gain.q"},
              {"Gain.1", "Gain.1"}, {".r", ".r"},         {"a.r", "a.X"},       {"Gainr", "Gainr"},
              {"", ""},             {"Gain.{", "Gain.{"}, {"Gain.^", "Gain.^"}};
  for (const Row& r : rows) EXPECT_STREQ(CMvShaderParamStorage::CanonicalName(r.in), r.out) << r.in;
}

TEST(ShaderParamStorage, NamesAreCanonicalisedThroughEveryLookup) {
  CMvShaderParamStorage layer;
  layer.SetParameter("Gain.X", 2.0, "1.0");
  ASSERT_NE(layer.FindParameter("gain.r"), nullptr);
  // Both names resolve to Gain.X, so the very same entry must come back.
  EXPECT_EQ(layer.FindParameter("Gain.h"), layer.FindParameter("Gain.X"));
  layer.SetParameter("Gain.q", 1.0, "");
  EXPECT_NE(layer.FindParameter("Gain.q"), nullptr);
  EXPECT_EQ(layer.FindParameter("Gain.Q"), layer.FindParameter("Gain.q"));  // keys without case
  layer.SetParameter("Lift.b", 0.5, "0");
  EXPECT_NE(layer.FindParameter("Lift.Z"), nullptr);
  // Three entries remain: Gain.X, Gain.q and the one set as Lift.b, which is also found as Lift.Z.
  EXPECT_EQ(layer.GetParameterCount(), 3u);
  // Through the virtual table.
  double d = 7.0;
  // Had "Gain.R" been taken literally, it would have been added as a fourth parameter and d would
  // have stayed 7.0.
  layer.GetOrAddDouble("Gain.R", d, "1.0");
  EXPECT_DOUBLE_EQ(d, 2.0);
  EXPECT_NE(layer.GetOrAddParameter("gain.x", nullptr), nullptr);
  EXPECT_EQ(layer.GetParameterCount(), 3u);
}

TEST(ShaderParamStorage, DefaultsAndCopies) {
  CMvGradingParamStorage grading;
  // Handed over to grading by AddShader; the test does not delete it.
  CMvShaderParamStorage* layer = new CMvShaderParamStorage;
  grading.AddShader(layer);
  const CMvShaderParamStorage::CShaderData& d = *layer->Data();
  EXPECT_TRUE(d.shaderName.IsEmpty() && d.customName.IsEmpty());
  EXPECT_EQ(d.visible, 1);
  EXPECT_EQ(d.lockedVisible, 0);
  EXPECT_EQ(d.enabled, 1);
  EXPECT_EQ(d.marked, 0);
  EXPECT_EQ(d.opacity, 1.0f);
  EXPECT_EQ(d.maskActive + d.linked + d.mask + d.vectorMask, 0u);
  EXPECT_EQ(d.shadingMask, nullptr);

  layer->SetName("Primary");
  layer->SetCustomName("Mine");
  layer->SetOpacity(0.5f);
  layer->SetMask(2);
  layer->SetVectorMask(1);
  layer->SetParameter("Gain.X", 2.0, "1.0");
  CMvShaderParamStorage copy(*layer);
  // Unlike a metadata storage, a copied layer clones the record at once, which is why both counts
  // are 1 straight after copying. To make two layers share a record, use RestoreUndoData.
  EXPECT_NE(copy.GetData(), layer->GetData());
  EXPECT_EQ(Count(copy.GetData()), 1u);
  EXPECT_EQ(Count(layer->GetData()), 1u);
  // The copy takes over the owner pointer although it was never added to grading.
  EXPECT_EQ(copy.GetOwner(), &grading);
  EXPECT_STREQ(copy.GetCustomName(), "Mine");
  EXPECT_TRUE(CMvShaderParamStorage::IsEqual(*layer->Data(), *copy.Data()));
}

// Group markers are recognised by shader name without regard to case. The display name is the
// custom name if there is one and the shader name otherwise.
TEST(ShaderParamStorage, DisplayNameAndGroupMarkers) {
  CMvShaderParamStorage l;
  l.SetName("__groupbegin");
  EXPECT_TRUE(l.IsGroupBegin());
  EXPECT_FALSE(l.IsGroupEnd());
  EXPECT_STREQ(l.GetDisplayName(), "__groupbegin");
  l.SetName("__GroupEnd");
  l.SetCustomName("Skin");
  EXPECT_TRUE(l.IsGroupEnd());
  EXPECT_STREQ(l.GetDisplayName(), "Skin");
}

// With a saved reference outstanding, each of these setters must move the layer to another record;
// one that wrote in place would alter the saved undo state.
TEST(ShaderParamStorage, SettersDetach) {
  struct Row {
    const char* what;
    void (*set)(CMvShaderParamStorage&);
  } rows[] = {
      {"name", [](CMvShaderParamStorage& s) { s.SetName("N"); }},
      {"custom", [](CMvShaderParamStorage& s) { s.SetCustomName("C"); }},
      {"visible", [](CMvShaderParamStorage& s) { s.SetVisible(0); }},
      {"lockedvisible", [](CMvShaderParamStorage& s) { s.SetLockedVisible(1); }},
      {"maskactive", [](CMvShaderParamStorage& s) { s.SetMaskActive(1); }},
      {"opacity", [](CMvShaderParamStorage& s) { s.SetOpacity(0.2f); }},
      {"mask", [](CMvShaderParamStorage& s) { s.SetMask(1); }},
      {"vectormask", [](CMvShaderParamStorage& s) { s.SetVectorMask(2); }},
      {"linked", [](CMvShaderParamStorage& s) { s.SetLinked(1); }},
      {"shadingmask", [](CMvShaderParamStorage& s) { s.SetShadingMask(nullptr); }},
  };
  for (const Row& r : rows) {
    CMvShaderParamStorage s;
    CMvUndoData* saved = s.GetUndoData();
    r.set(s);
    EXPECT_NE(s.GetData(), saved) << r.what;
    // The count falls from 2 to 1, which shows that the layer also let go of the old record.
    EXPECT_EQ(Count(saved), 1u) << r.what;
    saved->ReleaseReference();
  }
}

// These two flags bypass copy on write, so a change to them reaches every holder of the record,
// saved undo records included.
TEST(ShaderParamStorage, EnabledAndMarkedAreWrittenInPlace) {
  CMvShaderParamStorage a;
  CMvUndoData* saved = a.GetUndoData();
  a.SetEnabled(0);
  a.SetMarked(1);
  EXPECT_EQ(a.GetData(), saved);  // no copy made
  a.SetOpacity(0.5f);             // now the handle has its own record
  // This lands on the new record only; the saved one keeps enabled 0, which the restore then
  // brings back.
  a.SetEnabled(1);
  a.RestoreUndoData(saved);
  // The saved record was changed in place, so undo brings the flags back as written then.
  EXPECT_FALSE(a.IsEnabled());
  EXPECT_TRUE(a.IsMarked());
  saved->ReleaseReference();
}

// A linked layer uses the mask of the nearest layer before it that is not linked. Here layers 2
// and 3 are linked, so both lead back to layer 1, and layer 0 stays out of the chain.
TEST(ShaderParamStorage, MaskOfALinkChainLivesOnItsAnchor) {
  CMvGradingParamStorage grading;
  CMvShaderParamStorage* l[4];
  for (auto*& p : l) {
    p = new CMvShaderParamStorage;
    grading.AddShader(p);
  }
  l[2]->SetLinked(1);
  l[3]->SetLinked(1);
  // The extra reference makes the anchor's record shared, so a mask created through copy on write
  // would show up as a different record pointer.
  CMvUndoData* anchorRecord = l[1]->GetUndoData();
  CMvShadingMask* m = l[3]->GetShadingMask();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(l[1]->Data()->shadingMask, m);
  EXPECT_EQ(l[1]->GetData(), anchorRecord);  // made in place, no copy
  EXPECT_EQ(l[3]->Data()->shadingMask, nullptr);
  EXPECT_EQ(l[2]->GetShadingMask(), m);
  EXPECT_EQ(l[1]->GetShadingMask(), m);
  // The anchor's record holds the only reference; GetShadingMask lends the pointer and adds none,
  // however many layers of the chain ask.
  EXPECT_EQ(MaskCount(m), 1u);
  EXPECT_NE(l[0]->GetShadingMask(), m);
  anchorRecord->ReleaseReference();

  // A linked first layer is its own anchor.
  l[0]->SetLinked(1);
  // There is no layer before it to lead back to.
  EXPECT_EQ(l[0]->GetAnchor(), l[0]);

  // Not held by its owner: treated as having none.
  CMvShaderParamStorage stray;
  // The owner is set, but the layer was never added, so the search for an anchor cannot find it in
  // the owner's list and falls back to the layer itself.
  stray.SetOwner(&grading);
  stray.SetLinked(1);
  EXPECT_EQ(stray.GetAnchor(), &stray);
  CMvShadingMask* own = stray.GetShadingMask();
  EXPECT_EQ(stray.Data()->shadingMask, own);
}

TEST(ShaderParamStorage, SetShadingMask) {
  CMvGradingParamStorage grading;
  CMvShaderParamStorage* anchor = new CMvShaderParamStorage;
  CMvShaderParamStorage* linked = new CMvShaderParamStorage;
  grading.AddShader(anchor);
  grading.AddShader(linked);
  linked->SetLinked(1);

  // The mask a layer already holds, count 1: still alive.
  CMvShadingMask* m = anchor->GetShadingMask();
  ASSERT_EQ(MaskCount(m), 1u);
  // The order matters inside the setter: releasing the old mask before referencing the new one
  // would drop this single reference to 0 and destroy the mask being set.
  anchor->SetShadingMask(m);
  EXPECT_EQ(anchor->Data()->shadingMask, m);
  EXPECT_EQ(MaskCount(m), 1u);
  EXPECT_TRUE(m->IsEmpty());

  // Through a linked layer it goes to the anchor.
  CMvShadingMask* n = new CMvShadingMask(CMvShadingMask::kFree);
  // The anchor held the only reference to m, so m is not touched again after this replacement.
  linked->SetShadingMask(n);
  EXPECT_EQ(anchor->Data()->shadingMask, n);
  EXPECT_EQ(linked->Data()->shadingMask, nullptr);
  // One reference belongs to the creator and one to the anchor's record. The setter adds its own,
  // so the creator still has to release.
  EXPECT_EQ(MaskCount(n), 2u);
  static_cast<CMvUndoData*>(n)->ReleaseReference();  // ours

  // A linked layer without owner keeps nothing.
  CMvShaderParamStorage alone;
  alone.SetLinked(1);
  CMvShadingMask* k = new CMvShadingMask(CMvShadingMask::kFree);
  alone.SetShadingMask(k);
  EXPECT_EQ(alone.Data()->shadingMask, nullptr);
  // No reference was taken, so the release below is the last one.
  EXPECT_EQ(MaskCount(k), 1u);
  static_cast<CMvUndoData*>(k)->ReleaseReference();
}

TEST(ShaderParamStorage, LinkingReleasesTheOwnMask) {
  CMvShaderParamStorage l;
  CMvShadingMask* m = l.GetShadingMask();
  // Keeps the mask alive past the linking, so that its count can still be read: 2 before, 1 after.
  static_cast<CMvUndoData*>(m)->AddReference();
  l.SetLinked(1);
  EXPECT_EQ(l.Data()->shadingMask, nullptr);
  EXPECT_EQ(MaskCount(m), 1u);
  static_cast<CMvUndoData*>(m)->ReleaseReference();
  // Unlinking does not bring the old mask back; the layer has none until the getter makes a new
  // one.
  l.SetLinked(0);
  EXPECT_EQ(l.Data()->shadingMask, nullptr);
  EXPECT_NE(l.GetShadingMask(), nullptr);
}

// Compares what the layer does with its settings, not its labels: custom name, marked and mask
// active are ignored. Shader names match without case, text values with case. Opacity passes when
// off by 5e-7 and fails at 1e-5; numbers pass at 5e-10 and fail at 1e-8.
TEST(ShaderParamStorage, IsEqual) {
  using D = CMvShaderParamStorage::CShaderData;
  struct Row {
    const char* what;
    void (*change)(CMvShaderParamStorage&);
    bool equal;
  } rows[] = {
      {"nothing", [](CMvShaderParamStorage&) {}, true},
      {"name case", [](CMvShaderParamStorage& s) { s.SetName("PRIMARY"); }, true},
      {"custom name", [](CMvShaderParamStorage& s) { s.SetCustomName("x"); }, true},
      {"marked", [](CMvShaderParamStorage& s) { s.SetMarked(1); }, true},
      {"mask active", [](CMvShaderParamStorage& s) { s.SetMaskActive(1); }, true},
      {"opacity within", [](CMvShaderParamStorage& s) { s.SetOpacity(0.5f + 5e-7f); }, true},
      {"number within", [](CMvShaderParamStorage& s) { s.SetParameter("Gain.X", 2.0 + 5e-10, "1"); }, true},
      {"name", [](CMvShaderParamStorage& s) { s.SetName("Other"); }, false},
      {"visible", [](CMvShaderParamStorage& s) { s.SetVisible(0); }, false},
      {"lockedvisible", [](CMvShaderParamStorage& s) { s.SetLockedVisible(1); }, false},
      {"enabled", [](CMvShaderParamStorage& s) { s.SetEnabled(0); }, false},
      {"opacity", [](CMvShaderParamStorage& s) { s.SetOpacity(0.5f + 1e-5f); }, false},
      {"mask", [](CMvShaderParamStorage& s) { s.SetMask(1); }, false},
      {"vectormask", [](CMvShaderParamStorage& s) { s.SetVectorMask(1); }, false},
      {"linked", [](CMvShaderParamStorage& s) { s.SetLinked(1); }, false},
      {"number", [](CMvShaderParamStorage& s) { s.SetParameter("Gain.X", 2.0 + 1e-8, "1"); }, false},
      {"text case", [](CMvShaderParamStorage& s) { s.SetParameter("Mode", "Abc", ""); }, false},
      {"count", [](CMvShaderParamStorage& s) { s.SetParameter("Extra", 1.0, ""); }, false},
      {"shading mask", [](CMvShaderParamStorage& s) { s.GetShadingMask(); }, false},
  };
  for (const Row& r : rows) {
    CMvShaderParamStorage a;
    a.SetName("Primary");
    a.SetOpacity(0.5f);
    a.SetParameter("Gain.X", 2.0, "1");
    a.SetParameter("Mode", "abc", "");
    // The copy has its own record, so each change touches b alone and a stays the fixed reference.
    // For the last row the getter is enough, since it creates a mask where there was none.
    CMvShaderParamStorage b(a);
    r.change(b);
    EXPECT_EQ(CMvShaderParamStorage::IsEqual(*a.Data(), *b.Data()), r.equal) << r.what;
  }
  // A copy holds another mask object.
  CMvShaderParamStorage withMask;
  withMask.GetShadingMask();
  CMvShaderParamStorage copy(withMask);
  EXPECT_NE(copy.Data()->shadingMask, nullptr);
  // Masks are compared by identity, so a layer with a mask is unequal to its own fresh copy.
  EXPECT_FALSE(CMvShaderParamStorage::IsEqual(*withMask.Data(), *copy.Data()));
  CMvShaderParamStorage sharer(withMask);
  const D& self = *withMask.Data();
  EXPECT_TRUE(CMvShaderParamStorage::IsEqual(self, self));
}

TEST(ShaderParamStorage, MemoryEstimate) {
  CMvShaderParamStorage l;
  l.SetName("Primary");
  l.SetCustomName("A longer custom name");
  l.SetParameter("Gain.X", 1.0, "1");
  // The qualified call skips virtual dispatch and gives the metadata part alone, without the two
  // name strings the layer's record adds.
  const u32 base = l.CMvMetaDataStorage::GetData()->CMvMetaDataStorage::CData::GetMemorySize();
  const u32 record = base + l.GetName().GetAllocatedSize() + l.GetCustomName().GetAllocatedSize();
  EXPECT_EQ(l.GetData()->GetMemorySize(), record);
  // The layer's own figure is 96 plus twice its record's estimate: a record of 400 gives 896.
  EXPECT_EQ(l.GetMemorySize(), 96 + 2 * record);
}

// The switch is on when its text reads as a number clearly different from zero; 1e-10 counts as
// zero, and text that is no number counts as off.
TEST(ShaderParamStorage, GrayOut) {
  struct Row {
    const char* text;
    bool grayed;
  } rows[] = {{nullptr, false}, {"0", false}, {"1e-10", false}, {"1", true}, {"0.5", true}, {"abc", false}};
  for (const Row& r : rows) {
    CMvShaderParamStorage l;
    if (r.text) l.SetParameter("GrayOut", CMvString(r.text), "");
    EXPECT_EQ(l.IsGrayedOut(), r.grayed) << (r.text ? r.text : "absent");
    CMvShaderParamStorage sharer;
    // Puts both layers on one record, which copying would not do. Clearing must then detach l and
    // leave the sharer grayed.
    sharer.RestoreUndoData(l.GetData());
    l.ClearGrayOut();
    EXPECT_FALSE(l.IsGrayedOut());
    if (r.grayed) {
      // Clearing writes "0" and keeps the parameter in place.
      EXPECT_STREQ(l.FindParameter("GrayOut")->GetText(), "0");
      EXPECT_TRUE(sharer.IsGrayedOut());
    } else {
      EXPECT_EQ(l.GetData(), sharer.GetData());  // nothing to clear, no copy
    }
  }
}

// A range on one axis brings in the middles of all three axes but a tolerance for its own axis
// only: 1 + 3 + 1 = 5 parameters.
TEST(ShaderParamStorage, UpgradeHLSRangesOfOneAxis) {
  CMvShaderParamStorage l;
  l.SetParameter("RangeHLS2.Y", 0.3, "");
  l.UpgradeHLSRanges();
  struct Row {
    const char* name;
    double value;
    const char* deflt;
  } rows[] = {{"RangeHLS2.Y", 0.3, ""},         {"MiddleHLS2.X", 0.0, "N180.0"},
              {"MiddleHLS2.Y", 0.0, "N0.5"},    {"MiddleHLS2.Z", 0.0, "N0.5"},
              {"ToleranceHLS2.Y", 1.0, "N0.0"}};
  EXPECT_EQ(l.GetParameterCount(), 5u);
  for (const Row& r : rows) {
    const CMvValue* v = l.FindParameter(r.name);
    ASSERT_NE(v, nullptr) << r.name;
    // The fallback of -1 differs from every expected value, so a parameter without a usable number
    // cannot pass as 0.
    EXPECT_DOUBLE_EQ(v->GetDouble(-1), r.value) << r.name;
    EXPECT_STREQ(v->Default, r.deflt) << r.name;
    EXPECT_FALSE(v->IsDefaultDouble) << r.name;
  }
}

// An existing tolerance keeps its value if the range on its axis is not zero (X: range 20, stays
// 7) and is set to 0 if the range is zero (Z: 3 becomes 0). Either way its default becomes "N0.0".
// Existing middles keep both value and default.
TEST(ShaderParamStorage, UpgradeHLSRangesKeepsOrClearsTolerances) {
  CMvShaderParamStorage l;
  l.SetParameter("RangeHLS5.X", 20.0, "");
  l.SetParameter("RangeHLS5.Z", 0.0, "");
  l.SetParameter("ToleranceHLS5.X", 7.0, "2.0");
  l.SetParameter("ToleranceHLS5.Z", 3.0, "2.0");
  l.SetParameter("MiddleHLS5.X", 90.0, "0");
  l.SetParameter("ToleranceHLS1.X", 4.0, "1.0");  // range 1 absent: untouched
  l.UpgradeHLSRanges();
  const CMvValue* tx = l.FindParameter("ToleranceHLS5.X");
  EXPECT_DOUBLE_EQ(tx->GetDouble(0), 7.0);
  EXPECT_STREQ(tx->Default, "N0.0");
  EXPECT_FALSE(tx->IsDefaultDouble);
  const CMvValue* tz = l.FindParameter("ToleranceHLS5.Z");
  EXPECT_DOUBLE_EQ(tz->GetDouble(-1), 0.0);
  EXPECT_STREQ(tz->Default, "N0.0");
  // Axis Y has no range, so no tolerance is made for it.
  EXPECT_EQ(l.FindParameter("ToleranceHLS5.Y"), nullptr);
  EXPECT_DOUBLE_EQ(l.FindParameter("MiddleHLS5.X")->GetDouble(0), 90.0);
  EXPECT_STREQ(l.FindParameter("MiddleHLS5.X")->Default, "0");
  EXPECT_STREQ(l.FindParameter("ToleranceHLS1.X")->Default, "1.0");
}

// An LMH name picks its range by channel, X low, Y mid and Z high, while a Low, Mid or High suffix
// decides by itself whatever the channel: ShadowHigh.Y is high, not mid. Known names without a
// suffix count as overall, unknown ones as nothing.
TEST(ShaderParamStorage, PrimaryRanges) {
  struct Row {
    const char* shader;
    const char* name;
    double value;
    const char* deflt;
    bool overall, low, mid, high;
  } rows[] = {
      {"Primary", "GainLMH.X", 2, "1", false, true, false, false},
      {"primary", "GainLMH.Y", 2, "1", false, false, true, false},
      {"Primary", "gainlmh.z", 2, "1", false, false, false, true},
      {"Primary", "LiftLow.X", 2, "1", false, true, false, false},
      {"Primary", "GammaMID", 2, "1", false, false, true, false},
      {"Primary", "ShadowHigh.Y", 2, "1", false, false, false, true},
      {"Primary", "Contrast", 2, "1", true, false, false, false},
      {"Primary", "gain.X", 2, "1", true, false, false, false},
      {"Primary", "POSTSAT", 2, "1", true, false, false, false},
      {"Primary", "Something", 2, "1", false, false, false, false},
      {"Primary", "Contrast", 1, "1", false, false, false, false},       // at default
      {"Primary", "Contrast", 2, "N1", false, false, false, false},      // never compared
      {"Primary", "Contrast", 2, "", true, false, false, false},         // no default: counts
      {"Primary", "GrayOutLow", 2, "1", false, false, false, false},     // gray-out switch
      {"Secondary", "Contrast", 2, "1", false, false, false, false},
  };
  for (const Row& r : rows) {
    CMvShaderParamStorage l;
    l.SetName(r.shader);
    l.SetParameter(r.name, r.value, r.deflt);
    // All four start as true, so a flag that the call failed to write would show up, also for a
    // layer that is not a Primary.
    bool o = true, lo = true, mi = true, hi = true;
    l.GetPrimaryRanges(&o, &lo, &mi, &hi);
    EXPECT_EQ(o, r.overall) << r.shader << " " << r.name;
    EXPECT_EQ(lo, r.low) << r.name;
    EXPECT_EQ(mi, r.mid) << r.name;
    EXPECT_EQ(hi, r.high) << r.name;
  }
}

// Logs which of the three notifications came, as 0, 1 or 2, with the object it was about, so that
// order and number can be compared in one step.
struct CountingListener : CMvTypedNotify {
  std::vector<std::pair<int, CMvRunTimeTypeInfo*>> calls;
  void Notify(CMvRunTimeTypeInfo* o) override { calls.push_back({0, o}); }
  void NotifySecond(CMvRunTimeTypeInfo* o) override { calls.push_back({1, o}); }
  void NotifyThird(CMvRunTimeTypeInfo* o) override { calls.push_back({2, o}); }
};

TEST(ShaderParamStorage, ListenersHearRestoreAndDestruction) {
  CountingListener listener;
  ShaderParameterNotifications.AddListener(&listener);
  CMvShaderParamStorage* l = new CMvShaderParamStorage;
  // Taken while the layer is alive: converting to the base may shift the address, and after the
  // delete this pointer is only compared, never followed.
  CMvRunTimeTypeInfo* asType = l;
  CMvUndoData* saved = l->GetUndoData();
  l->SetName("A");
  l->SetEnabled(0);
  l->SetShadingMask(nullptr);
  // Setters are silent, whether they detach or write in place; only the restore and the
  // destruction are announced.
  EXPECT_TRUE(listener.calls.empty());
  l->RestoreUndoData(saved);
  saved->ReleaseReference();
  CMvGradingParamStorage grading;
  CMvUndoData* foreign = grading.GetUndoData();
  l->RestoreUndoData(foreign);  // refused: nothing to tell
  foreign->ReleaseReference();
  delete l;
  // Must come after the delete, or the destruction would go unheard, and before the listener goes
  // out of scope, or the global list would keep a dangling pointer.
  ShaderParameterNotifications.RemoveListener(&listener);
  const std::vector<std::pair<int, CMvRunTimeTypeInfo*>> want = {{0, asType}, {2, asType}};
  EXPECT_EQ(listener.calls, want);
}

}  // namespace
