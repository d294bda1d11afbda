// UTF-8 <-> UTF-16 / UTF-32, including invalid sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failing_allocator.h"
#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// Reading stops at the count or at a zero unit, whichever comes first. A lead and a trail
// surrogate form one code point: 0xD83D and 0xDE00 give 0x1F600, which takes four bytes. The count
// may split such a pair, and then the lead is treated as a lone one.
TEST(Utf16, ToUtf8Table) {
  struct Case {
    std::vector<u16> in;
    u32 count;
    std::string want;
  } cases[] = {
      {{'A', 'b', 0}, kMvWholeText, "Ab"},
      {{0xE9, 0}, kMvWholeText, "\xC3\xA9"},
      {{0x20AC, 0}, kMvWholeText, "\xE2\x82\xAC"},
      {{0xD83D, 0xDE00, 0}, kMvWholeText, "\xF0\x9F\x98\x80"},
      {{'x', 0xD83D, 'A', 0}, kMvWholeText, "x"},         // lone lead: stop before it
      {{'x', 0xD83D, 0xDE00, 0}, 2, "x"},                  // trail outside the count
      {{0xDC00, 'z', 0}, kMvWholeText, "\xED\xB0\x80z"},  // lone trail: encoded as is
      {{'a', 'b', 'c', 0}, 2, "ab"},
      {{'a', 0, 'c', 0}, 3, "a"},
  };
  for (const auto& c : cases) {
    CMvString s("previous");
    s.SetUtf16(c.in.data(), c.count);
    EXPECT_EQ(S(s), c.want);
  }
  CMvString n("x");
  // A null source clears the string even when the count is not zero.
  n.SetUtf16(nullptr, 5);
  EXPECT_TRUE(n.IsEmpty());
}

// The encoder does not stop at the Unicode limit of 0x10FFFF: 0x200000 takes five bytes and
// 0x4000000 takes six.
TEST(Utf32, ToUtf8Table) {
  struct Case {
    u32 cp;
    std::string want;
  } cases[] = {
      {0x41, "A"},
      {0x7FF, "\xDF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {0x80000000u, "\xBD"},
  };
  for (const auto& c : cases) {
    // No count is passed below, so the zero after the code point is what ends the text.
    u32 in[2] = {c.cp, 0};
    CMvString s;
    s.SetUtf32(in);
    EXPECT_EQ(S(s), c.want) << std::hex << c.cp;
    EXPECT_EQ(s.GetLength(), c.want.size());
    char buf[8];
    char* out = buf;
    // The call moves the pointer past the bytes it wrote, so out - buf is the length; no
    // terminator is relied on.
    CMvString::EncodeUtf8(c.cp, out);
    EXPECT_EQ(std::string(buf, out - buf), c.want);
  }
}

// Length 0 marks a stray or cut sequence, and the decoder then returns 0 without moving, so a loop
// that ignores this would never end. The terminator also decodes as 0 but does move by one. Only
// the lead byte sets the length: "\xC3X" yields 0xD8 from the low bits of 'X'.
TEST(Utf8, SequenceLengthAndDecode) {
  struct Case {
    const char* p;
    u32 length;
    u32 cp;
  } cases[] = {
      {"A", 1, 'A'},
      {"", 1, 0},
      {"\x80", 0, 0},
      {"\xBF", 0, 0},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xE2", 0, 0},                          // cut by the NUL
      {"\xE2\x82", 0, 0},
      {"\xC3X", 2, 0xD8},                      // continuation bits are not checked
      {"\xF8\x88\x80\x80\x80", 5, 0},          // longer than 4: decodes as 0
      {"\xFF\x80\x80\x80\x80\x80\x80\x80", 8, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8SequenceLength(c.p), c.length) << int(u8(c.p[0]));
    const char* p = c.p;
    EXPECT_EQ(Utf8DecodeNext(p), c.cp) << int(u8(c.p[0]));
    EXPECT_EQ(p, c.p + c.length);
  }
}

// Both conversions end at the first sequence they cannot decode and drop the rest. They differ at
// 0x1FFFFF: UTF-16 cannot hold it and gets 0xFFFD, while UTF-32 keeps the value.
TEST(Utf8, ToWideAndToUtf32) {
  struct Case {
    const char* text;
    std::vector<u16> wide;
    std::vector<u32> cps;
  } cases[] = {
      {"A\xC3\xA9", {'A', 0xE9, 0}, {'A', 0xE9, 0}},
      {"\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, '!', 0}, {0x1F600, '!', 0}},
      {"ab\x80" "cd", {'a', 'b', 0}, {'a', 'b', 0}},          // stray continuation ends it
      {"ab\xE2", {'a', 'b', 0}, {'a', 'b', 0}},               // cut sequence ends it
      {"a\xF8\x88\x80\x80\x80z", {'a', 0}, {'a', 0}},         // 5-byte lead ends it
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF, 0}, {0x10FFFF, 0}},
      {"\xF7\xBF\xBF\xBF", {0xFFFD, 0}, {0x1FFFFF, 0}},       // beyond UTF-16
      {"", {0}, {0}},
  };
  for (const auto& c : cases) {
    CMvString s(c.text);
    // The returned array belongs to the caller and must be freed with delete[].
    u16* w = s.ToWide();
    std::vector<u16> got;
    for (u16* p = w;; ++p) {
      got.push_back(*p);
      if (!*p) break;
    }
    delete[] w;
    EXPECT_EQ(got, c.wide) << c.text;
    u32* u = s.ToUtf32();
    std::vector<u32> got32;
    for (u32* p = u;; ++p) {
      got32.push_back(*p);
      if (!*p) break;
    }
    delete[] u;
    EXPECT_EQ(got32, c.cps) << c.text;
  }
}

TEST(Utf8, RoundTripThroughUtf16) {
  const char* texts[] = {"plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"};
  for (const char* t : texts) {
    CMvString s(t);
    u16* w = s.ToWide();
    CMvString back;
    back.SetUtf16(w);
    delete[] w;
    EXPECT_EQ(S(back), t);
  }
}

// A setter whose result needs a larger buffer, with the allocator refusing:
// the allocator's exception reaches the caller and the old text stays, also
// when the text no longer starts at the buffer.
TEST(SetFailure, OldTextSurvivesAFailedGrowth) {
  // These two arrays have no closing zero, so the setters must stop at the count of 100.
  const std::vector<u16> wide(100, u16('w'));
  const std::vector<u32> points(100, 0x20AC);
  const std::string narrow(100, 'n');
  // The setters take different source types, so each is wrapped in a function with one common
  // signature and the source travels as an untyped pointer.
  struct Setter {
    const char* name;
    void (*set)(CMvString&, const void*);
    const void* source;
    std::string want;
  };
  const Setter setters[] = {
      {"SetUtf16", [](CMvString& s, const void* p) { s.SetUtf16(static_cast<const u16*>(p), 100); }, wide.data(),
       std::string(100, 'w')},
      {"SetUtf32", [](CMvString& s, const void* p) { s.SetUtf32(static_cast<const u32*>(p), 100); }, points.data(),
       [] {
         std::string e;
         // Each code point takes three bytes, so 100 of them need 300; room reckoned at one byte
         // per code point would be too small.
         for (int i = 0; i < 100; ++i) e += "\xE2\x82\xAC";
         return e;
       }()},
      {"Set", [](CMvString& s, const void* p) { s.Set(static_cast<const char*>(p), 100); }, narrow.data(),
       narrow},
  };
  for (const Setter& c : setters)
    for (u32 cut : {0u, 3u}) {
      CMvString s("previous text");
      s.DeleteLeft(cut);
      // This copy allocates memory itself and so has to be made before allocations are refused.
      const std::string before = S(s);
      bool threw = false;
      {
        // The refusal covers only the setter call and ends with this block, because the checks
        // below need memory of their own.
        foundation_test::ScopedAllocationFailure refuse;
        try {
          c.set(s, c.source);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
      }
      EXPECT_TRUE(threw) << c.name;
      EXPECT_EQ(S(s), before) << c.name << ", front cut " << cut;
      EXPECT_EQ(std::string(s.GetText()), before) << c.name << ": the terminator is where the length says";
      // The same call is repeated to show that the failure left the string fit for use, not just
      // readable.
      c.set(s, c.source);
      EXPECT_EQ(S(s), c.want) << c.name << " once memory is there";
    }
}

}  // namespace
