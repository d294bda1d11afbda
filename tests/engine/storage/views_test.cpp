// Storage views, the validated storage and the prefixed copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tinctor/storage/MvPropertyList.h"
#include "tinctor/storage/MvStorageViews.h"

namespace {

// These tests cover the layers on top of a plain storage. A sub-level view keeps no values itself:
// it puts its prefix before each name and passes the call to the parent. The validated storage
// runs each set through an optional validator, which may change the value, and then tells its
// listeners the outcome. The copy functions move all values under one prefix to another prefix,
// between storages or to and from a property list.
CMvString S(const char* s) { return CMvString(s); }

TEST(SubLevel, ForwardsUnderThePrefixAndDoesNotEnumerate) {
  CMvString text;
  CMvStorageXMLFile parent(&text, S("values"), false);
  CMvStorageSubLevel view(&parent, S("Audio"));
  view.SetU32(S("Volume"), 7);
  EXPECT_EQ(parent.GetU32(S("Audio.Volume"), 0), 7u);
  EXPECT_EQ(view.GetU32(S("volume"), 0), 7u);
  // The view finds single names but does not list them: its count is 0 although Volume is there.
  // Code that needs to walk the values must use the parent.
  EXPECT_EQ(view.GetValueCount(), 0u);
  EXPECT_EQ(view.GetValueAt(0), nullptr);
  EXPECT_NE(view.FindValue(S("Volume")), nullptr);
  EXPECT_EQ(view.GetOrAddInt(S("Pan"), -3), -3);
  EXPECT_STREQ(parent.GetString(S("Audio.Pan"), S("")).GetText(), "-3");
}

TEST(SubLevel, ClearDeletesOnlyItsPrefix) {
  CMvString text;
  CMvStorageXMLFile parent(&text, S("values"), false);
  parent.SetU32(S("Audio.Volume"), 1);
  parent.SetU32(S("audio.mute"), 1);
  // Begins with the same letters but has no dot after "Audio", so Clear must leave it. Of the four
  // values, the two under "Audio." go, whatever their case.
  parent.SetU32(S("AudioX.Gain"), 1);
  parent.SetU32(S("Video.Size"), 1);
  CMvStorageSubLevel view(&parent, S("Audio"));
  view.Clear();
  EXPECT_EQ(parent.GetValueCount(), 2u);
  EXPECT_NE(parent.FindValue(S("AudioX.Gain")), nullptr);
  EXPECT_NE(parent.FindValue(S("Video.Size")), nullptr);
}

TEST(SubLevel, SaveWritesTheWholeParentUnsorted) {
  CMvString viaView, unsorted;
  CMvStorageXMLFile parent(&viaView, S("values"), false);
  // B.x before a.y and Item10 before Item2 are out of order for a sort that ignores case and
  // compares numbers by value, so such a sort would change the text.
  for (const char* n : {"B.x", "a.y", "Item10", "Item2"}) parent.SetString(S(n), "1");
  CMvStorageSubLevel view(&parent, S("B"));
  EXPECT_TRUE(view.Save(true));
  const CMvString saved = viaView;
  // Points the parent at a second string, so the same values can be saved again, this time
  // directly and unsorted, and compared with what the view wrote when asked with true.
  parent.BindText(&unsorted);
  parent.Save(false);
  EXPECT_STREQ(saved.GetText(), unsorted.GetText());
}

// Holds copies of one notification, so a test can look at it after the callback's arguments are
// gone.
struct SNote {
  std::string name;
  std::string text;
  bool accepted;
  std::string message;
};

class CListener : public CMvStorageValidated::INotify {
 public:
  // Takes the value's text at the time of the call, so a change made by the validator is already
  // in it.
  void OnValueChanged(const CMvString& name, CMvStorageValidated*, CMvValue* value, bool accepted,
                      const CMvString& message) override {
    notes.push_back({name.GetText(), value->GetText().GetText(), accepted, message.GetText()});
  }
  std::vector<SNote> notes;
};

// Refuses odd numbers, clamps above 100, and reads the storage under its lock.
class CValidator : public CMvStorageValidated::IValidator {
 public:
  bool Validate(const CMvString&, CMvStorageValidated* storage, CMvValue* value, CMvString* message) override {
    storage->GetU32(S("Other"), 0);
    // The number is read before clamping, so the parity test sees the original: 500 is stored as
    // 100 and accepted, while 101 would be clamped to 100 and still refused.
    const i32 v = value->GetInt(0);
    if (v > 100) value->SetInt(100);
    if (v % 2) {
      *message = S("odd");
      return false;
    }
    return true;
  }
};

TEST(Validated, SettersValidateAndNotifyGetOrAddOnlyNotifies) {
  CMvString text;
  CMvStorageValidated st(&text, S("values"), false);
  CListener a, b;
  st.AddListener(&a);
  st.AddListener(&b);
  st.SetInt(S("N"), 4);
  ASSERT_EQ(a.notes.size(), 1u);
  EXPECT_TRUE(a.notes[0].accepted);
  EXPECT_EQ(a.notes[0].message, "");
  EXPECT_EQ(b.notes.size(), 1u);
  // N exists and is readable, so nothing is written and nobody is told. M below is missing, so
  // adding it sends a note.
  st.GetOrAddInt(S("N"), 9);
  EXPECT_EQ(a.notes.size(), 1u);
  st.GetOrAddInt(S("M"), 9);
  ASSERT_EQ(a.notes.size(), 2u);
  EXPECT_EQ(a.notes[1].name, "M");
  EXPECT_TRUE(a.notes[1].accepted);

  CValidator v;
  st.SetValidator(&v);
  st.SetInt(S("N"), 7);
  ASSERT_EQ(a.notes.size(), 3u);
  EXPECT_FALSE(a.notes[2].accepted);
  EXPECT_EQ(a.notes[2].message, "odd");
  EXPECT_EQ(st.GetInt(S("N"), 0), 7);  // a refusal does not undo the write
  // 500 is even and above 100. The validator rewrites the value in place, and both the storage and
  // the note show 100.
  st.SetInt(S("N"), 500);
  EXPECT_EQ(st.GetInt(S("N"), 0), 100);
  EXPECT_EQ(a.notes[3].text, "100");
  st.SetString(S("S"), "8");  // the char* form goes through the same path
  EXPECT_EQ(a.notes.size(), 5u);

  st.RemoveListener(&a);
  // Removing a listener that is no longer there has no effect.
  st.RemoveListener(&a);
  st.SetValidator(nullptr);
  st.SetU32(S("N"), 1);
  EXPECT_EQ(a.notes.size(), 5u);
  // Listener b got the same five notes as a, plus the one sent after a was removed. Clear then
  // adds none.
  EXPECT_EQ(b.notes.size(), 6u);
  EXPECT_TRUE(b.notes.back().accepted);
  st.Clear();
  EXPECT_EQ(b.notes.size(), 6u);
}

TEST(Copies, StorageToStorage) {
  CMvString t1, t2;
  CMvStorageXMLFile src(&t1, S("values"), false), dst(&t2, S("values"), false);
  src.SetString(S("Look.A"), "1");
  src.SetDouble(S("look.B.c"), 0.5);
  // Shares the letters of "Look" but has no dot after them, so it is not copied. "look.B.c" is,
  // because case does not matter.
  src.SetString(S("LookAlike"), "no");
  EXPECT_TRUE(CopyStorageValues(&src, &dst, S("Look"), S("Saved")));
  EXPECT_EQ(dst.GetValueCount(), 2u);
  EXPECT_STREQ(dst.GetString(S("Saved.A"), S("")).GetText(), "1");
  EXPECT_EQ(dst.GetDouble(S("Saved.B.c"), 0), 0.5);
  CMvString t3;
  CMvStorageXMLFile dst2(&t3, S("values"), false);
  // A prefix may be given with or without its closing dot, and the result is the same.
  EXPECT_TRUE(CopyStorageValues(&src, &dst2, S("Look."), S("Saved")));
  EXPECT_EQ(dst2.GetValueCount(), 2u);
  EXPECT_FALSE(CopyStorageValues(&src, &dst2, S("None"), S("X")));
}

TEST(Copies, StorageToPropertyListAndBack) {
  CMvString t1, t2;
  CMvStorageXMLFile src(&t1, S("values"), false), back(&t2, S("values"), false);
  src.SetString(S("Look.A"), "1");
  src.SetString(S("Other"), "2");
  CMvPropertyList list;
  EXPECT_TRUE(CopyStorageToPropertyList(&src, &list, S("Look"), S("Prop.")));
  ASSERT_NE(list.FindValue(S("Prop.A")), nullptr);
  // Unlike a value in a storage, a value in the list carries its full name itself.
  EXPECT_STREQ(list.FindValue(S("Prop.A"))->Name.GetText(), "Prop.A");
  EXPECT_EQ(list.GetCount(), 1u);
  // The order is turned round here: target before source, and the target's prefix before the
  // source's. "prop." still finds "Prop.A" because case is ignored.
  CopyPropertyListToStorage(&back, &list, S("Again."), S("prop."));
  EXPECT_STREQ(back.GetString(S("Again.A"), S("")).GetText(), "1");
}

}  // namespace
