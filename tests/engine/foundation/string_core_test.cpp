// CMvString: memory rule, assignment, formatting, comparison, search,
// editing, case and tokens.
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvString.h"

namespace {

// Copies GetLength() bytes instead of stopping at the first NUL, so a comparison through S also
// fails when the stored length and the text disagree.
std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// A buffer that is too small grows to the largest of three sizes: one and a half times the old
// allocation, the size asked for, and 32. The constructor takes a character count and adds one
// byte for the terminator, while Reserve takes a size in bytes: Reserve(100) ends at 100, not 101.
TEST(StringMemory, GrowthTakesLargestOfOneAndAHalfNeededAnd32) {
  struct Case {
    u32 capacity, need, allocated;
  } cases[] = {
      {32, 40, 49},   // 33 * 3 / 2 = 49
      {9, 11, 32},    // 10 -> 15, but at least 32
      {32, 100, 100}, // the size needed wins
      {32, 20, 33},   // fits: no growth
  };
  for (const auto& c : cases) {
    CMvString s(c.capacity);
    ASSERT_EQ(s.GetAllocatedSize(), c.capacity + 1);
    s.Set("abc");
    // The text is set before the growth, so the check below also proves that a reallocation
    // carries the old characters over.
    s.Reserve(c.need);
    EXPECT_EQ(s.GetAllocatedSize(), c.allocated) << c.capacity << " -> " << c.need;
    EXPECT_EQ(S(s), "abc");
  }
}

// Cutting at the front leaves the text further inside its buffer, so the room left is counted from
// the text and not from the buffer start. When that is too little, the text is moved back.
TEST(StringMemory, ReserveMovesCutTextBackWhenItNoLongerFits) {
  CMvString s(10u);
  s.Set("0123456789");
  s.DeleteLeft(6);
  s.Reserve(8);  // 6 + 8 > 11: the text returns to the buffer start
  EXPECT_EQ(S(s), "6789");
  // The 4 remaining characters, 6 new ones and the terminator need exactly the 11 allocated bytes,
  // so the append works right up to the end of the buffer.
  s.Append("abcdef");
  EXPECT_EQ(S(s), "6789abcdef");
}

TEST(StringAssign, SetAndAppendStopAtEmbeddedNul) {
  const char withNul[] = {'a', 'b', 0, 'c', 'd'};
  CMvString s;
  // The count is only an upper limit: 5 bytes are offered, but the NUL at index 2 ends the copy,
  // so the length becomes 2. Append follows the same rule and gives 4.
  s.Set(withNul, 5);
  EXPECT_EQ(s.GetLength(), 2u);
  EXPECT_EQ(S(s), "ab");
  s.Append(withNul, 5);
  EXPECT_EQ(s.GetLength(), 4u);
  EXPECT_EQ(S(s), "abab");
  // A null source counts as empty text: Set clears the string and Append adds nothing.
  s.Set(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.Append(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(StringAssign, SetFromOwnTextAfterFrontCut) {
  CMvString s("abcdefgh");
  s.DeleteLeft(3);
  // The source lies in the string's own buffer, 3 bytes behind its start. Set must cope with the
  // overlap, because moving the text down to the buffer start would overwrite part of what is
  // still to be read.
  s.Set(s.GetText());
  EXPECT_EQ(S(s), "defgh");
  // The terminator has to follow the moved text. At index 5 it ends "defgh" and hides leftovers of
  // the longer old text.
  EXPECT_EQ(s.GetText()[5], 0);
}

TEST(StringAssign, AppendToItselfDoublesAlsoWhenGrowing) {
  // The source pointer points into the string that is being extended. If the append needs a new
  // buffer, the old one must live until its text has been copied twice, once as the old content
  // and once as the addition. The lengths run from short to long so that the append is tried with
  // and without growth.
  for (u32 n : {3u, 20u, 31u, 100u}) {
    std::string text(n, 'x');
    // A different first character marks where each copy begins, so a second copy that is shifted
    // by a byte does not pass unnoticed.
    text[0] = 'a';
    CMvString s(text.c_str());
    s.Append(s.GetText(), s.GetLength());
    EXPECT_EQ(S(s), text + text);
    CMvString t(text.c_str());
    t += t;
    EXPECT_EQ(S(t), text + text);
  }
}

TEST(StringAssign, ConcatenationForms) {
  CMvString a("ab"), b("cd");
  EXPECT_EQ(S(a + b), "abcd");
  EXPECT_EQ(S(a + "x"), "abx");
  EXPECT_EQ(S("x" + a), "xab");
  EXPECT_EQ(S('/' + a), "/ab");
  EXPECT_EQ(S(a + '/'), "ab/");
  // A NUL character makes an empty string, not a string of length 1, in keeping with the rule that
  // text ends at the first NUL.
  EXPECT_EQ(S(CMvString('\0')), "");
  CMvString moved(std::move(a));
  EXPECT_EQ(S(moved), "ab");
  a = "again";  // a moved-from string stays usable
  EXPECT_EQ(S(a), "again");
}

TEST(StringAccess, CharAtAndSetCharAtStayInsideTheText) {
  CMvString s("abc");
  EXPECT_EQ(s.CharAt(2), 'c');
  EXPECT_EQ(s.CharAt(3), 0);
  EXPECT_EQ(s.CharAt(1000), 0);
  s.SetCharAt(3, 'X');  // the terminator is never overwritten
  s.SetCharAt(40, 'Y');
  EXPECT_EQ(S(s), "abc");
  EXPECT_EQ(s.GetText()[3], 0);
  s.SetCharAt(1, 'B');
  EXPECT_EQ(S(s), "aBc");
  s.SetCharAt(1, 0);  // a NUL cuts the text
  EXPECT_EQ(s.GetLength(), 1u);
  EXPECT_EQ(S(s), "a");
  // An empty string has no character at length - 1, so both ends report 0 instead of reading
  // outside the text.
  EXPECT_EQ(CMvString().FirstChar(), 0);
  EXPECT_EQ(CMvString().LastChar(), 0);
  EXPECT_EQ(CMvString("xyz").LastChar(), 'z');
}

TEST(StringAccess, BufferAndRelease) {
  CMvString s;
  // GetBuffer hands out raw storage for direct writing. The stored length knows nothing of those
  // writes until ReleaseBuffer takes it from the text, so the caller must write the terminator
  // first; here it stands at index 5 and gives length 5.
  char* p = s.GetBuffer(10);
  std::memcpy(p, "hello", 5);
  p[5] = 0;
  EXPECT_EQ(s.ReleaseBuffer(), 5u);
  EXPECT_EQ(S(s), "hello");
}

TEST(StringFormat, ResultsAroundTheFirstBufferComeOutWhole) {
  // The lengths sit on both sides of 1024 and 2048 bytes: with its terminator a text of 1023
  // characters fills 1024 bytes exactly, and one of 1024 characters no longer fits. The returned
  // count must be the full length and not that of a cut result.
  for (u32 n : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 5000u}) {
    std::string want(n, 'q');
    CMvString s("old");
    EXPECT_EQ(s.Format("%s", want.c_str()), n);
    EXPECT_EQ(S(s), want);
  }
}

TEST(StringFormat, ConversionsTheEngineUses) {
  struct Case {
    std::string got, want;
  };
  // The arguments pass by value into a C-style variable argument list, so each must have exactly
  // the type its conversion expects. That is why the table writes 4294967295u, -9000000000LL and
  // 7u.
  auto f = [](auto... args) {
    CMvString s;
    s.Format(args...);
    return S(s);
  };
  // Run-time formats so that the Windows length prefixes reach the rewrite.
  const char* i64d = "%I64d";
  const char* i64u = "%I64u";
  // 5000000000 does not fit in 32 bits, so losing the I64 prefix would show. The %I32u behind it
  // checks that the next argument is still read correctly, and %% must stay a plain percent sign.
  const char* mixed = "%s=%I64d/%I32u%%";
  Case cases[] = {
      {f("%d", -42), "-42"},
      {f("%u", 4294967295u), "4294967295"},
      {f("%i,%i", 3, -4), "3,-4"},
      {f("%02i:%02i", 5, 7), "05:07"},
      {f("%g", 0.5), "0.5"},
      {f("%g", 1e20), "1e+20"},
      {f("%.3f", 2.5), "2.500"},
      {f("%lld", -9000000000LL), "-9000000000"},
      {f("%llu", 18446744073709551615ULL), "18446744073709551615"},
      {f(i64d, -9000000000LL), "-9000000000"},
      {f(i64u, 18446744073709551615ULL), "18446744073709551615"},
      {f(mixed, "k", 5000000000LL, 7u), "k=5000000000/7%"},
      {f("%08X", 0xBEEFu), "0000BEEF"},
      {f("%c%s", 'a', "bc"), "abc"},
      {f("%-4s|", "ab"), "ab  |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StringFormat, ArgumentMayBeTheStringItself) {
  CMvString s(std::string(3000, 'z').c_str());
  // The argument is the text that the call replaces, so the result has to be complete before the
  // old buffer is overwritten or released.
  s.Format("<%s>", s.GetText());
  EXPECT_EQ(S(s), "<" + std::string(3000, 'z') + ">");
}

// Mode 0 compares the bytes as they are and mode 1 ignores case. Mode 2 compares as paths: case,
// the kind of slash and a trailing slash do not count, and ".." is resolved first. With numbers
// set, digit runs compare by value, so "a10" follows "a9" and "a01" equals "a1".
TEST(StringCompare, Table) {
  struct Case {
    const char* a;
    const char* b;
    u32 mode;
    bool numbers;
    int sign;
  } cases[] = {
      {"a10", "a9", 0, true, 1},
      {"a10", "a9", 0, false, -1},
      {"a01", "a1", 0, true, 0},
      {"x1y", "x1z", 0, true, -1},  // remaining texts differ: whole texts
      {"ABC", "abc", 0, false, -1},
      {"ABC", "abc", 1, false, 0},
      {"C:\\Dir\\", "c:/dir", 2, false, 0},
      {"", "", 2, false, 0},
      {"", "a", 2, false, -1},
      {"a", "", 2, false, 1},
      {"/Clips/", "/clips", 2, false, 0},
      {"/a/b/../c", "/A/C", 2, false, 0},
      // Large numbers must not wrap into the wrong order.
      {"f4000000000", "f1", 0, true, 1},
      {"f1", "f4000000000", 0, true, -1},
      {"f3000000000", "f2000000000", 0, true, 1},
      {"_x", "ax", 1, false, -1},  // '_' sorts before letters when folded
  };
  for (const auto& c : cases) {
    i32 r = CMvString(c.a).Compare(CMvString(c.b), c.mode, c.numbers);
    // Only the sign is compared, as the size of the result is not the same for all inputs. The
    // large numbers show why a plain 32-bit subtraction will not do: 4000000000 - 1 would wrap to
    // -294967297 and reverse the order.
    int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b << " mode " << c.mode;
  }
  EXPECT_EQ(CMvString("a10").Compare("a9", 0, true), 1);  // the difference
  EXPECT_EQ(CMvString("abc").CompareExact("abd"), -1);
  // The byte values differ by 136, so the 1 is a mere sign here and not the difference that the
  // numeric comparison above returns. With signed characters 0xE9 would be negative and sort
  // before 'a'.
  EXPECT_EQ(CMvString("\xE9").CompareExact("a"), 1);  // bytes unsigned
}

TEST(StringCompare, PrefixesAndSuffixes) {
  // An empty part matches only an empty text: "abc" neither starts nor ends with "". A part longer
  // than the text never matches, which also keeps the comparison from reading past the end.
  struct Case {
    const char* text;
    const char* part;
    bool cs, starts, ends;
  } cases[] = {
      {"Hello", "he", false, true, false},
      {"Hello", "he", true, false, false},
      {"Hello", "LO", false, false, true},
      {"", "", true, true, true},
      {"abc", "", true, false, false},
      {"", "a", true, false, false},
      {"ab", "abc", true, false, false},
  };
  for (const auto& c : cases) {
    CMvString t(c.text);
    EXPECT_EQ(t.StartsWith(c.part, c.cs), c.starts) << c.text << "/" << c.part;
    EXPECT_EQ(t.EndsWith(c.part, c.cs), c.ends) << c.text << "/" << c.part;
  }
  CMvString s("prefix_rest");
  // The return value tells whether a prefix was cut; without a match the text stays as it is.
  EXPECT_TRUE(s.RemovePrefix("PREFIX_", false));
  EXPECT_EQ(S(s), "rest");
  EXPECT_FALSE(s.RemovePrefix("x"));
}

TEST(StringSearch, Table) {
  CMvString t("abab");
  // An empty search text is reported as not found and not as a match at position 0.
  EXPECT_EQ(t.Find(""), kMvNotFound);
  // The text ends in the middle of a possible match, so the search must stop there and not compare
  // beyond the terminator.
  EXPECT_EQ(CMvString("xab").Find("abc"), kMvNotFound);
  EXPECT_EQ(t.ReverseFind("ab"), 2u);
  // The second argument limits where a match may start. "ab" stands at 0 and 2, and 2 lies behind
  // the limit of 1, which leaves 0.
  EXPECT_EQ(t.ReverseFind("ab", 1), 0u);
  EXPECT_EQ(t.Find("b", 2), 3u);
  EXPECT_EQ(t.Find("AB", 1, false), 2u);
  EXPECT_EQ(t.Find("AB", 1, true), kMvNotFound);
  EXPECT_EQ(t.FindChar('a', 1), 2u);
  // A start position equal to the length is allowed and finds nothing.
  EXPECT_EQ(t.FindChar('a', 4), kMvNotFound);
  EXPECT_EQ(t.FindOneOf("xb"), 1u);
  EXPECT_EQ(t.ReverseFindChar('a'), 2u);
  EXPECT_EQ(t.ReverseFindChar('b', 2), 1u);
  EXPECT_EQ(CMvString().ReverseFindChar('a'), kMvNotFound);
  EXPECT_EQ(t.ReverseFindOneOf("a"), 2u);
  // kMvNotFound as the position sets no limit, so the search begins at the end of the text and the
  // case flag can still be given.
  EXPECT_EQ(t.ReverseFind("BA", kMvNotFound, false), 1u);
  EXPECT_EQ(t.CountChar('b'), 2u);
  EXPECT_TRUE(t.ContainsOnly("ab"));
  EXPECT_FALSE(t.ContainsOnly("a"));
  // With no characters to object to, an empty text passes even against an empty set.
  EXPECT_TRUE(CMvString().ContainsOnly(""));
  EXPECT_TRUE(t.Contains("BAB", 0, false));
}

TEST(StringEdit, PartsAndCuts) {
  CMvString s("abcdef");
  EXPECT_EQ(S(s.Left(2)), "ab");
  // Counts beyond the length are cut down to it, so callers need not check the length first. Mid
  // likewise accepts a start equal to the length and returns an empty text.
  EXPECT_EQ(S(s.Left(99)), "abcdef");
  EXPECT_EQ(S(s.Mid(2, 3)), "cde");
  EXPECT_EQ(S(s.Mid(4)), "ef");
  EXPECT_EQ(S(s.Mid(6)), "");
  EXPECT_EQ(S(s.Right(2)), "ef");
  EXPECT_EQ(S(s.Right(9)), "abcdef");
  EXPECT_EQ(S(CMvString::Repeat('-', 3)), "---");
  EXPECT_EQ(S(CMvString::Repeat('-', 0)), "");
  EXPECT_EQ(S(CMvString::Spaces(2)), "  ");

  CMvString a("abc");
  // Deleting more characters than there are empties the string; the unsigned length must not drop
  // below zero.
  a.DeleteLeft(4);
  EXPECT_TRUE(a.IsEmpty());
  CMvString b("abc");
  b.DeleteRight(4);
  EXPECT_TRUE(b.IsEmpty());
  CMvString c("abc");
  // Cutting exactly the whole text moves the start onto the terminator, so GetText() must still
  // give a readable empty string.
  c.DeleteLeft(3);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetText()[0], 0);
  CMvString d("abc");
  d.DeleteRight(1);
  EXPECT_EQ(S(d), "ab");
}

TEST(StringEdit, TrimRemoveAndIndent) {
  CMvString s("\n\t  text \r\n");
  // The argument is a set of characters, not a sequence. They are removed from both ends in any
  // order until a character outside the set is met.
  s.Trim("\n\t \r");
  EXPECT_EQ(S(s), "text");
  CMvString r("a-b_c-d");
  r.RemoveChars("-_");
  EXPECT_EQ(S(r), "abcd");
  CMvString i("a\nb\n");
  // Spaces go in at the start and after each newline, also after the last one, which is why the
  // result ends in two spaces with no text behind them.
  i.Indent(2);
  EXPECT_EQ(S(i), "  a\n  b\n  ");
  CMvString z("x");
  z.Indent(0);
  EXPECT_EQ(S(z), "x");
}

// The result tells whether anything matched, not whether text is left: "abab" without "ab" is
// empty and still returns true. The search goes on behind each match, so "aaa" with "aa" replaced
// by "b" gives "ba". An empty search text matches nothing and changes nothing.
TEST(StringEdit, ReplaceTable) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    bool cs;
    const char* want;
    bool result;
  } cases[] = {
      {"Zz", "z", "y", false, "yy", true},
      {"a-b-c", "-", "+", false, "a+b+c", true},
      {"abab", "ab", "", true, "", true},
      {"aaa", "aa", "b", true, "ba", true},  // no overlaps
      {"abc", "x", "y", true, "abc", false},
      {"abc", "", "y", true, "abc", false},
      {"Hello hello", "HELLO", "bye", false, "bye bye", true},
      {"Hello", "HELLO", "bye", true, "Hello", false},
      {"1.2.3", ".", "::", false, "1::2::3", true},
  };
  for (const auto& c : cases) {
    CMvString s(c.text);
    EXPECT_EQ(s.Replace(c.find, c.with, c.cs), c.result) << c.text;
    EXPECT_EQ(S(s), c.want) << c.text;
  }
  CMvString f("a.b.c");
  EXPECT_TRUE(f.ReplaceFirst(".", "/"));
  EXPECT_EQ(S(f), "a/b.c");
  EXPECT_TRUE(f.ReplaceLast(".", "/"));
  EXPECT_EQ(S(f), "a/b/c");
  // The two calls before have used up both dots, so this one finds nothing and must return false.
  EXPECT_FALSE(f.ReplaceLast(".", "/"));
  CMvString g("xAbxab");
  // Ignoring case, "ab" matches at 1 and at 4; only the later match is replaced.
  EXPECT_TRUE(g.ReplaceLast("AB", "-", false));
  EXPECT_EQ(S(g), "xAbx-");
  CMvString h("aXa");
  EXPECT_EQ(h.ReplaceChar('a', 'b'), 2u);
  EXPECT_EQ(S(h), "bXb");
}

TEST(StringEdit, LineEnds) {
  // Mode 2 writes "\r\n", modes 1 and 0 write "\n". Two different characters side by side, "\r\n"
  // or "\n\r", count as one line end, while two equal ones are two ends. So "\r\n\r" holds two
  // ends and becomes "\r\n\r\n" in mode 2.
  struct Case {
    const char* in;
    u32 mode;
    const char* want;
  } cases[] = {
      {"a\r\nb\n\rc\rd\n", 1, "a\nb\nc\nd\n"},
      {"a\nb", 2, "a\r\nb"},
      {"a\r\nb\n\rc\rd", 2, "a\r\nb\r\nc\r\nd"},
      {"\r\n\r", 2, "\r\n\r\n"},
      {"\n\n", 1, "\n\n"},
      {"\r\r", 0, "\n\n"},
      {"plain", 2, "plain"},
  };
  for (const auto& c : cases) {
    CMvString s(c.in);
    s.NormalizeLineEnds(c.mode);
    EXPECT_EQ(S(s), c.want) << c.in;
  }
}

TEST(StringEdit, ExtractNumbersAndCase) {
  CMvString s("a12b007c4294967295d");
  CMvDeletingList<u32> numbers;
  // Each run of digits leaves the text and goes to the list in text order. Leading zeros do not
  // matter, so "007" gives 7, and 4294967295 is the largest value a u32 can hold.
  s.ExtractNumbers(numbers);
  EXPECT_EQ(S(s), "abcd");
  ASSERT_EQ(numbers.GetCount(), 3u);
  EXPECT_EQ(*numbers.GetAt(0), 12u);
  EXPECT_EQ(*numbers.GetAt(1), 7u);
  EXPECT_EQ(*numbers.GetAt(2), 4294967295u);
  CMvString m("hello world");
  m.MatchCase("Ab");
  EXPECT_EQ(S(m), "Hello world");  // 'b' lower decides the rest
  CMvString m2("hello");
  // The first letter of the pattern sets the case of the first letter, and the second sets that of
  // all the others: 'a' keeps the h small and 'B' raises the rest. An empty pattern changes
  // nothing.
  m2.MatchCase("aB");
  EXPECT_EQ(S(m2), "hELLO");
  CMvString m3("abc");
  m3.MatchCase("");
  EXPECT_EQ(S(m3), "abc");
  CMvString u("aZ\xC3\xA9");
  u.MakeUpper();
  EXPECT_EQ(S(u), "AZ\xC3\xA9");  // ASCII only
  u.MakeLower();
  EXPECT_EQ(S(u), "az\xC3\xA9");
}

// The fixed values pin the hash itself, so any change to its calculation fails here. With true the
// text is hashed as if in upper case, which gives "base" the value of "BASE", and an empty text
// gives all bits set, not 0.
TEST(StringHash, RegisterOfTextAndOfUpperCasedText) {
  EXPECT_EQ(CMvString("BASE").GetHash(false), 0x09DEEC2Au);
  EXPECT_EQ(CMvString("base").GetHash(true), 0x09DEEC2Au);
  EXPECT_EQ(CMvString("abc").GetHash(false), 0xCADBBE3Du);
  EXPECT_EQ(CMvString().GetHash(false), 0xFFFFFFFFu);
}

// NextToken skips leading delimiters, takes the text up to the next one and cuts both from the
// front, together with any further delimiters that follow: "a;,b" leaves "b". Quotes and escape
// characters keep a delimiter from ending the token but stay in it, so "a\,b" comes out with its
// backslash.
TEST(StringToken, Table) {
  struct Case {
    const char* text;
    const char* delims;
    bool quotes;
    char escape;
    bool result;
    const char* token;
    const char* rest;
  } cases[] = {
      {",,a,b", ",", false, 0, true, "a", "b"},
      {"a\\,b,c", ",", false, '\\', true, "a\\,b", "c"},
      {"\"x,y\",z", ",", true, 0, true, "\"x,y\"", "z"},
      {"\"x,y\",z", ",", false, 0, true, "\"x", "y\",z"},
      {",,,", ",", false, 0, false, "", ""},
      {"a \"b c", " ", true, 0, true, "a", "\"b c"},
      {"\"b c", " ", true, 0, true, "\"b c", ""},  // no closing quote: to the end
      {"last", ",", false, 0, true, "last", ""},
      {"a;,b", ";,", false, 0, true, "a", "b"},
  };
  for (const auto& c : cases) {
    // The old token text shows that a string of delimiters alone clears the token although the
    // call returns false.
    CMvString s(c.text), token("old");
    EXPECT_EQ(s.NextToken(c.delims, token, c.quotes, c.escape), c.result) << c.text;
    EXPECT_EQ(S(token), c.token) << c.text;
    EXPECT_EQ(S(s), c.rest) << c.text;
  }
  CMvString empty, token("kept");
  // An empty string returns false without touching the token, unlike the ",,," row above, so
  // callers must go by the result and not by the token.
  EXPECT_FALSE(empty.NextToken(",", token));
  EXPECT_EQ(S(token), "kept");
}

// Calling until false yields only tokens with text: doubled or trailing delimiters add no empty
// ones. In a"b,c"d"e,f" the first quoted pair covers the comma after b, the third quote opens
// nothing, and so the comma after e ends the token.
TEST(StringToken, WholeLinesInTokens) {
  struct Case {
    const char* text;
    const char* delims;
    bool quotes;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a|b||c|", "|", false, {"a", "b", "c"}},
      {"  1 2\t3 ", " \t", false, {"1", "2", "3"}},
      {"\"a b\" c \"d e\"", " ", true, {"\"a b\"", "c", "\"d e\""}},
      {"a\"b,c\"d\"e,f\"", ",", true, {"a\"b,c\"d\"e", "f\""}},  // only the first pair counts
      {"x,;y;,z", ",;", false, {"x", "y", "z"}},
      {"", ",", false, {}},
  };
  for (const auto& c : cases) {
    CMvString s(c.text), token;
    std::vector<std::string> got;
    while (s.NextToken(c.delims, token, c.quotes)) got.push_back(S(token));
    EXPECT_EQ(got, c.tokens) << c.text;
    EXPECT_TRUE(s.IsEmpty()) << c.text;
  }
}

TEST(StringToken, CuttingAtTheFrontCopiesNothing) {
  CMvString s("one two three");
  const char* base = s.GetText();
  CMvString t;
  ASSERT_TRUE(s.NextToken(" ", t));
  // "one " is 4 characters, so the text pointer moves on by 4 while the buffer stays in place.
  // Splitting a long line therefore does not shift the remaining text for each token.
  EXPECT_EQ(s.GetText(), base + 4);
  ASSERT_TRUE(s.NextToken(" ", t));
  EXPECT_EQ(S(t), "two");
  EXPECT_EQ(S(s), "three");
}

}  // namespace
