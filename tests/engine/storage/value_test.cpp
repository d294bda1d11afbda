// Values and the storage contracts of the typed operations, through the
// string-mode file storage.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "tinctor/storage/MvStorageXMLFile.h"
#include "tinctor/storage/MvXMLFile.h"

namespace {

// These tests pin down how CMvValue holds text, an exact double and a default, and how a storage
// reads and writes such values by name. The first group works on CMvValue alone. The StorageTest
// group runs the same types through CMvStorageXMLFile, where the Get calls leave the storage as it
// is and the GetOrAdd calls may write back what they return. The last two tests cover objects that
// live beside the values, counting live instances to show who owns them.
CMvString S(const char* s) { return CMvString(s); }

// The storage is built with the address of text, so text is declared first: it is constructed
// before st and destroyed after it. GoogleTest builds a new fixture for each TEST_F, so every test
// starts with an empty storage.
class StorageTest : public ::testing::Test {
 protected:
  CMvString text;
  CMvStorageXMLFile st{&text, S("values"), false};
  // Reads the stored text without a typed getter, so a test can tell what a GetOrAdd call wrote
  // from what it returned. An absent name gives nullptr, which EXPECT_STREQ reports as a mismatch.
  const char* Stored(const char* name) {
    const CMvValue* v = st.FindValue(S(name));
    return v ? v->GetText().GetText() : nullptr;
  }
};

// The text is rounded and loses trailing zeros, so 0.123456789 shows as 0.12346 and 1e-7 as 0. The
// double is kept beside the text, which is why the last check can ask for exact equality.
TEST(Value, NumbersRenderWithFiveDecimalsButStayExact) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{2.0, "2"}, {0.5, "0.5"}, {0.123456789, "0.12346"}, {1e-7, "0"}, {0.1, "0.1"}, {-3.25, "-3.25"}};
  for (const auto& c : cases) {
    CMvValue v(S(""), c.v);
    EXPECT_STREQ(v.GetText().GetText(), c.text);
    EXPECT_TRUE(v.IsDouble);
    EXPECT_EQ(v.GetDouble(0), c.v);
  }
}

TEST(Value, TextFormsOfTheTypedSetters) {
  CMvValue v;
  // The lowest byte is red and the top byte is alpha. Full alpha (0xFF) is left out of the text,
  // while 0x80 is added as a fourth number, 128.
  v.SetColor(0xFF0000FFu);
  EXPECT_STREQ(v.GetText().GetText(), "255,0,0");
  v.SetColor(0x800000FFu);
  EXPECT_STREQ(v.GetText().GetText(), "255,0,0,128");
  v.SetBool(true);
  EXPECT_STREQ(v.GetText().GetText(), "1");
  // The largest u64, which would come out as -1 if it were printed as a signed number.
  v.SetU64(18446744073709551615ull);
  EXPECT_STREQ(v.GetText().GetText(), "18446744073709551615");
  v.SetInt(-5);
  EXPECT_STREQ(v.GetText().GetText(), "-5");
  v.SetPoint(CMvPoint(3, -4));
  EXPECT_STREQ(v.GetText().GetText(), "3,-4");
  v.SetRect(CMvRect(1, 2, 3, 4));
  EXPECT_STREQ(v.GetText().GetText(), "1,2,3,4");
  const u8 blob[] = {0x0A, 0xFF};
  v.SetBlob(blob, 2);
  EXPECT_STREQ(v.GetText().GetText(), "0AFF");
  // Sets the double flag first, so that the next check shows an integer setter clearing it.
  v.SetDouble(1.5);
  v.SetU8(7);
  EXPECT_FALSE(v.IsDouble);
}

// The default passed in is 9. "-1" wraps to the largest unsigned value, and 4294967296 (2 to the
// 32nd) is too big for u32 and i32, which give 9, but fits u64. Text that is no number gives 0
// from GetU64, not the default.
TEST(Value, TypedGettersParseOrGiveTheDefault) {
  const struct {
    const char* text;
    bool b;
    u32 u;
    u64 u64v;
    i32 i;
  } cases[] = {
      {"Yes", true, 9, 0, 9},     {"maybe", false, 9, 0, 9},   {"abc", false, 9, 0, 9},
      {"42", false, 42, 42, 42},  {"-1", false, 4294967295u, 18446744073709551615ull, -1},
      {"off", false, 9, 0, 9},    {"4294967296", false, 9, 4294967296ull, 9},
  };
  for (const auto& c : cases) {
    CMvValue v(S(""), S(c.text));
    EXPECT_EQ(v.GetBool(false), c.b) << c.text;
    EXPECT_EQ(v.GetU32(9), c.u) << c.text;
    EXPECT_EQ(v.GetU64(9), c.u64v) << c.text;
    EXPECT_EQ(v.GetInt(9), c.i) << c.text;
  }
  // A point is read part by part: x is 9 from the text, and the unreadable y falls back to the
  // default's 2.
  CMvValue p(S(""), S("9,abc"));
  EXPECT_EQ(p.GetPoint(CMvPoint(1, 2)), CMvPoint(9, 2));
  // Reading stops at the first bad part. The 4 after the x is not used, so the third and fourth
  // numbers are the default's 7 and 8.
  CMvValue r(S(""), S("1,2,x,4"));
  EXPECT_EQ(r.GetRect(CMvRect(5, 6, 7, 8)), CMvRect(1, 2, 7, 8));
  // With too few parts nothing is taken from the text, not even the readable 1 and 2.
  CMvValue r2(S(""), S("1,2"));
  EXPECT_EQ(r2.GetRect(CMvRect(5, 6, 7, 8)), CMvRect(5, 6, 7, 8));
}

TEST(Value, Blobs) {
  u8 buf[4];
  CMvValue v(S(""), S("0A0B"));
  EXPECT_EQ(v.GetBlobSize(), 2u);
  // Two bytes are stored and four are asked for, so the rest of the buffer gets the fill byte.
  EXPECT_TRUE(v.GetBlob(buf, 4, 0xFF));
  EXPECT_EQ(buf[0], 0x0A);
  EXPECT_EQ(buf[1], 0x0B);
  EXPECT_EQ(buf[2], 0xFF);
  EXPECT_EQ(buf[3], 0xFF);
  // Five bytes do not fit in four. The call fails and fills the whole buffer, so no partial blob
  // is left in it.
  CMvValue big(S(""), S("0A0B0C0D0E"));
  EXPECT_FALSE(big.GetBlob(buf, 4, 0xFF));
  for (u8 b : buf) EXPECT_EQ(b, 0xFF);
  EXPECT_FALSE(CMvValue(S(""), S("")).GetBlob(buf, 4, 0));
}

TEST(Value, CopiesAssignAndDefaults) {
  CMvValue a(S("a"), 0.25);
  a.Default = S("d");
  a.Weak = 1;
  // Copying under a new name takes over everything but the name: text, number flag, Weak and
  // Default.
  CMvValue named(S("b"), a);
  EXPECT_STREQ(named.Name.GetText(), "b");
  EXPECT_STREQ(named.Value.GetText(), "0.25");
  EXPECT_TRUE(named.IsDouble);
  EXPECT_EQ(named.Weak, 1);
  EXPECT_STREQ(named.Default.GetText(), "d");
  CMvValue target(S("t"), S("x"));
  target.Default = S("keep");
  // Assign takes the value and its number only. Name, Default and Weak stay those of the target.
  target.Assign(a);
  EXPECT_STREQ(target.Name.GetText(), "t");
  EXPECT_STREQ(target.Default.GetText(), "keep");
  EXPECT_EQ(target.GetDouble(0), 0.25);
  EXPECT_EQ(target.Weak, 0);
  CMvValue copy = a;
  EXPECT_STREQ(copy.Name.GetText(), "a");

  CMvValue p(S("p"), S("old"));
  p.SetTextAndNumber(S("1.5"));
  EXPECT_TRUE(p.IsDouble);
  EXPECT_EQ(p.dValue, 1.5);
  // Text that is no number must clear the flag, or the old 1.5 would still count as the value.
  p.SetTextAndNumber(S("wide"));
  EXPECT_FALSE(p.IsDouble);
  EXPECT_STREQ(p.GetText().GetText(), "wide");
  p.SetDefaultTextAndNumber(S("2"));
  EXPECT_TRUE(p.IsDefaultDouble);
  EXPECT_EQ(p.dDefault, 2.0);
  // Here dDefault keeps its old 2.0 although the flag is cleared, so dDefault means something only
  // while IsDefaultDouble is true.
  p.SetDefaultTextAndNumber(S("x"));
  EXPECT_FALSE(p.IsDefaultDouble);
  EXPECT_EQ(p.dDefault, 2.0);
}

TEST(Value, IsAtDefault) {
  CMvValue v(S(""), 1.0);
  // No default has been set yet, so the value cannot be at it.
  EXPECT_FALSE(v.IsAtDefault());
  // Numbers are compared with a tolerance: a difference of 1e-10 counts as equal, one of 0.01 does
  // not.
  v.SetDefaultTextAndNumber(S("1.0000000001"));
  EXPECT_TRUE(v.IsAtDefault());
  v.SetDefaultTextAndNumber(S("1.01"));
  EXPECT_FALSE(v.IsAtDefault());
  // Texts are compared without regard to case. With true as argument the same match gives false,
  // while a default of "None" gives true although the value is still "Linear".
  CMvValue t(S(""), S("Linear"));
  t.Default = S("linear");
  EXPECT_TRUE(t.IsAtDefault());
  EXPECT_FALSE(t.IsAtDefault(true));
  t.Default = S("None");
  EXPECT_TRUE(t.IsAtDefault(true));
}

TEST_F(StorageTest, GettersGiveDefaultsAndNeverCreate) {
  EXPECT_EQ(st.GetU32(S("a"), 7), 7u);
  EXPECT_STREQ(st.GetString(S("a"), S("d")).GetText(), "d");
  // Both reads above missed, and neither left an entry behind.
  EXPECT_EQ(st.GetValueCount(), 0u);
  st.SetString(S("a"), "abc");
  // The two getters differ on unreadable text: GetU64 gives 0, GetU32 the default.
  EXPECT_EQ(st.GetU64(S("a"), 5), 0u);
  EXPECT_EQ(st.GetU32(S("a"), 5), 5u);
}

TEST_F(StorageTest, DoublesExactThroughGetButRoundedThroughGetOrAdd) {
  st.SetDouble(S("x"), 1.0 / 3.0);
  EXPECT_EQ(st.GetDouble(S("x"), 0), 1.0 / 3.0);
  // GetOrAddDouble goes by the five-decimal text, so a third comes back as 0.33333, while
  // GetDouble above returned the stored double.
  EXPECT_EQ(st.GetOrAddDouble(S("x"), 0), 0.33333);
  st.SetDouble(S("y"), 0.1);
  EXPECT_STREQ(st.GetString(S("y"), S("")).GetText(), "0.1");
  EXPECT_EQ(st.GetOrAddDouble(S("new"), 2.5), 2.5);
  EXPECT_TRUE(st.FindValue(S("new"))->IsDouble);
}

TEST_F(StorageTest, GetOrAddAddsRewritesOrLeaves) {
  EXPECT_EQ(st.GetOrAddInt(S("i"), 5), 5);
  EXPECT_STREQ(Stored("i"), "5");
  // Unreadable text is replaced: the default 5 is returned and also stored. The readable 7 below
  // is returned and left alone.
  st.SetString(S("i"), "x");
  EXPECT_EQ(st.GetOrAddInt(S("i"), 5), 5);
  EXPECT_STREQ(Stored("i"), "5");
  st.SetString(S("i"), "7");
  EXPECT_EQ(st.GetOrAddInt(S("i"), 5), 7);
  EXPECT_STREQ(Stored("i"), "7");

  // A partly readable point is completed from the default, and the result is written back as 9,2.
  // A lone "9" has too few parts, so the whole default replaces it.
  st.SetString(S("p"), "9,abc");
  EXPECT_EQ(st.GetOrAddPoint(S("p"), CMvPoint(1, 2)), CMvPoint(9, 2));
  EXPECT_STREQ(Stored("p"), "9,2");
  st.SetString(S("p"), "9");
  EXPECT_EQ(st.GetOrAddPoint(S("p"), CMvPoint(1, 2)), CMvPoint(1, 2));
  EXPECT_STREQ(Stored("p"), "1,2");

  st.SetString(S("s"), "text");
  EXPECT_STREQ(st.GetOrAddString(S("s"), S("d")).GetText(), "text");
  // GetOrAddU64 is the exception: junk reads as 0, the default 3 is not used and the stored text
  // stays.
  st.SetString(S("u"), "junk");
  EXPECT_EQ(st.GetOrAddU64(S("u"), 3), 0u);
  EXPECT_STREQ(Stored("u"), "junk");
  EXPECT_EQ(st.GetOrAddColor(S("c"), 0x800000FFu), 0x800000FFu);
  EXPECT_STREQ(Stored("c"), "255,0,0,128");
}

TEST_F(StorageTest, TimecodesParseWithTheirRates) {
  st.SetString(S("t"), "00:00:01:05");
  // A default-constructed timecode has a rate of 0. GetTimeCode passes that on, while
  // GetOrAddTimeCode puts 24 in its place.
  const CMvTimeCode noRate;
  const CMvTimeCode a = st.GetTimeCode(S("t"), noRate);
  const CMvTimeCode b = st.GetOrAddTimeCode(S("t"), noRate);
  EXPECT_EQ(a.GetFps(), 0.0);
  EXPECT_EQ(b.GetFps(), 24.0);
  // This is the frames field of the timecode, not a total, which would be 29 at 24 frames per
  // second.
  EXPECT_EQ(b.GetFrames(), 5u);
  const CMvTimeCode at25(0, 0, 0, 0, 25.0, false);
  EXPECT_EQ(st.GetTimeCode(S("t"), at25).GetFps(), 25.0);
  st.SetString(S("bad"), "not a timecode");
  // On unreadable text the default comes back whole, rate included. Only the GetOrAdd form also
  // stores it, as the text of ToString(1).
  const CMvTimeCode deflt(1, 2, 3, 4, 25.0, false);
  EXPECT_EQ(st.GetTimeCode(S("bad"), deflt), deflt);
  EXPECT_EQ(st.GetOrAddTimeCode(S("bad"), deflt), deflt);
  EXPECT_STREQ(Stored("bad"), deflt.ToString(1).GetText());
}

TEST_F(StorageTest, BlobsThroughTheStorage) {
  u8 buf[3] = {1, 2, 3};
  EXPECT_EQ(st.GetBlobSize(S("b")), 0u);
  // A missing name still counts as success and fills the buffer, unlike GetBlob on a CMvValue with
  // empty text, which returns false.
  EXPECT_TRUE(st.GetBlob(S("b"), buf, 3, 0xEE));
  EXPECT_EQ(buf[0], 0xEE);
  const u8 data[] = {0xDE, 0xAD};
  st.SetBlob(S("b"), data, 2);
  EXPECT_EQ(st.GetBlobSize(S("b")), 2u);
  EXPECT_TRUE(st.GetBlob(S("b"), buf, 3, 0));
  EXPECT_EQ(buf[1], 0xAD);
}

TEST_F(StorageTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  st.SetU32(S("Foo.Bar"), 3);
  EXPECT_EQ(st.GetU32(S("foo.bar"), 0), 3u);
  st.SetU32(S("FOO.BAR"), 4);
  EXPECT_EQ(st.GetValueCount(), 1u);
  EXPECT_STREQ(st.GetNameAt(0)->GetText(), "Foo.Bar");
  // The name belongs to the storage's entry and not to the value, whose own Name stays empty. Use
  // GetNameAt to learn it.
  EXPECT_TRUE(st.FindValue(S("foo.BAR"))->Name.IsEmpty());
}

TEST_F(StorageTest, EnumerationAndDetach) {
  st.SetU32(S("a"), 1);
  st.SetU32(S("b"), 2);
  EXPECT_EQ(st.GetValueAt(2), nullptr);
  EXPECT_EQ(st.GetNameAt(2), nullptr);
  // Detaching removes the entry and hands the value to the caller, who must delete it. Which of
  // the two values comes first is left open here.
  CMvValue* v = st.DetachValueAt(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(st.GetValueCount(), 1u);
  EXPECT_FALSE(v->GetText().IsEmpty());
  delete v;
  EXPECT_EQ(st.DetachValueAt(5), nullptr);
  st.Clear();
  EXPECT_EQ(st.GetValueCount(), 0u);
}

TEST_F(StorageTest, SetValueCopiesNewValuesAndAssignsExistingOnes) {
  CMvValue src(S("ignored"), S("t"));
  src.Default = S("dflt");
  // A new entry is a copy that includes Default but drops the source's name. The second SetValue
  // finds the entry and assigns only the value, so "dflt" survives although other has no default.
  st.SetValue(S("v"), src);
  EXPECT_STREQ(st.FindValue(S("v"))->Default.GetText(), "dflt");
  EXPECT_TRUE(st.FindValue(S("v"))->Name.IsEmpty());
  CMvValue other(S(""), 4.5);
  st.SetValue(S("v"), other);
  EXPECT_STREQ(st.FindValue(S("v"))->Default.GetText(), "dflt");
  EXPECT_EQ(st.GetDouble(S("v"), 0), 4.5);
}

// Adds one to a shared counter on construction and takes one off on destruction, so a leak or a
// double release shows as a wrong count. Release deletes at once, so an object has exactly one
// owner.
class CCounted : public IMvXMLObject {
 public:
  explicit CCounted(int* live) : m_live(live) { ++*m_live; }
  ~CCounted() override { --*m_live; }
  void WriteXML(CMvString& out, u32 indent) override {
    out += CMvString::Spaces(indent);
    out += "<obj>\"1\"</obj>\n";
  }
  IMvXMLObject* Clone() override { return new CCounted(m_live); }
  void Release() override { delete this; }

 private:
  int* m_live;
};

TEST(StorageObjects, RegistryHoldsOneReferenceEach) {
  // Declared outside the inner block because the storage's destructor still changes it through the
  // registered objects.
  int live = 0;
  {
    CMvString text;
    CMvStorageXMLFile st(&text, S("values"), false);
    EXPECT_TRUE(st.RegisterObject(S("Mask"), new CCounted(&live)));
    // The name matches the first one without regard to case, so the new object replaces the old
    // one, which is released: the count stays at 1.
    EXPECT_TRUE(st.RegisterObject(S("mask"), new CCounted(&live)));
    EXPECT_EQ(live, 1);
    // A value and an object may share a name without displacing each other.
    st.SetU32(S("Mask"), 1);
    EXPECT_NE(st.FindObject(S("MASK")), nullptr);
    // Unregistering passes the reference to the caller, who must release it. A second call finds
    // nothing.
    IMvXMLObject* o = st.UnregisterObject(S("Mask"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(st.UnregisterObject(S("Mask")), nullptr);
    o->Release();
    // Stays registered to the end, so the final count of 0 proves that the storage releases what
    // it still holds.
    st.RegisterObject(S("Shape"), new CCounted(&live));
    st.Save(false);
    EXPECT_NE(text.Find("<obj>\"1\"</obj>"), kMvNotFound) << text.GetText();
  }
  EXPECT_EQ(live, 0);
}

// A factory's subtree goes to the factory as a text of its own, and the
// object it builds is registered under the element's path.
class CMaskFactory : public IMvXMLObjectFactory {
 public:
  explicit CMaskFactory(int* live) : m_live(live) {}
  IMvXMLObject* CreateFromXML(CMvXMLFile& reader) override {
    bool isEnd;
    // Reads just one tag. It is point.x and not Mask, so the factory's text starts inside the
    // element it is called for.
    reader.ReadNextTag(&isEnd);
    seenTag = reader.GetTag().GetText();
    seenValue = reader.GetValue().GetText();
    return new CCounted(m_live);
  }
  std::string seenTag, seenValue;

 private:
  int* m_live;
};

TEST(StorageObjects, FactoriesBuildObjectsFromTheirSubtrees) {
  int live = 0;
  {
    CMvString text("<values><Grade><Mask><point.x>\"3\"</point.x></Mask></Grade><plain>1</plain></values>");
    CMvStorageXMLFile st(&text, S("values"), false);
    // The factory lives on the stack, so the storage only borrows the pointer. "mask" matches the
    // element <Mask> in any case.
    CMaskFactory factory(&live);
    ASSERT_TRUE(st.RegisterFactory(S("mask"), &factory));
    ASSERT_TRUE(st.Load());
    EXPECT_EQ(factory.seenTag, "point.x");
    EXPECT_EQ(factory.seenValue, "3");
    EXPECT_NE(st.FindObject(S("Grade.Mask")), nullptr);
    // Only "plain" became a value. The point.x inside the mask went to the factory and is not
    // stored a second time.
    EXPECT_EQ(st.GetValueCount(), 1u);
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
}

}  // namespace
