// Value notations: writing and parsing numbers, booleans, points, colours,
// IPv4 addresses, binary text and the XML/HTML builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

TEST(ConvertWrite, Integers) {
  EXPECT_EQ(S(CMvString::FromByte(255)), "255");
  EXPECT_EQ(S(CMvString::FromInt(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(S(CMvString::FromUInt(4294967295u)), "4294967295");
  EXPECT_EQ(S(CMvString::FromInt64(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(S(CMvString::FromUInt64(UINT64_MAX)), "18446744073709551615");
  EXPECT_EQ(S(CMvString::FromBool(true)), "1");
  EXPECT_EQ(S(CMvString::FromBool(false)), "0");
  CMvString s;
  s.SetUInt(7);
  EXPECT_EQ(S(s), "7");
}

TEST(ConvertWrite, Doubles) {
  struct Case {
    double v;
    u32 decimals;
    bool strip, trim;
    const char* want;
  } cases[] = {
      {0.5, 3, true, true, ".5"},
      {2.0, 3, true, true, "2"},
      {0.0, 3, true, true, "0"},
      {-0.25, 2, true, true, "-0.25"},
      {0.5, 3, false, true, "0.5"},
      {0.5, 3, false, false, "0.500"},
      {1.0 / 3.0, 15, false, true, "0.333333333333333"},
      {100.0, 2, false, true, "100"},
      {2.5, 0, false, true, "2"},  // printf rounds to even
      {1234.5678, 2, false, false, "1234.57"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(CMvString::FromDouble(c.v, c.decimals, c.strip, c.trim)), c.want) << c.v;
}

TEST(ConvertWrite, TrimNumberZeros) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"007.100", "7.1"}, {"0.000", "0"}, {"100", "100"}, {"000", "0"},
               {"0.50", "0.5"},    {"", "0"},      {"10.0", "10"}};
  for (const auto& c : cases) {
    CMvString s(c.in);
    s.TrimNumberZeros();
    EXPECT_EQ(S(s), c.want) << c.in;
  }
}

TEST(ConvertWrite, PointsVectorsColours) {
  i32 p[2] = {3, -4};
  i32 r[4] = {1, 2, 3, 4};
  double pd[2] = {0.5, 1e-7};
  double v3[3] = {1, 2.25, -3};
  float cf[4] = {0.5f, 1.0f, 0.0f, 0.25f};
  EXPECT_EQ(S(CMvString::FromPoint(p)), "3,-4");
  EXPECT_EQ(S(CMvString::FromRect(r)), "1,2,3,4");
  EXPECT_EQ(S(CMvString::FromPointD(pd)), "0.5,1e-07");
  EXPECT_EQ(S(CMvString::FromVector3D(v3)), "1,2.25,-3");
  EXPECT_EQ(S(CMvString::FromColor(0xFF0080FFu)), "255,128,0");
  EXPECT_EQ(S(CMvString::FromColor(0x400080FFu)), "255,128,0,64");
  EXPECT_EQ(S(CMvString::FromColorF(cf)), "0.5, 1, 0, 0.25");
}

TEST(ConvertWrite, Timecode) {
  struct Case {
    double fps;
    u32 frame;
    const char* want;
  } cases[] = {
      {25, 0, "00:00:00:00"},        {25, 24, "00:00:00:24"},  {25, 25, "00:00:01:00"},
      {25, 90000, "01:00:00:00"},    {24, 2073600, "24:00:00:00"},  // hours do not wrap
      {29.97, 30, "00:00:01:01"},    {0, 7, "00:00:00:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(CMvString::FromTimecode(c.fps, c.frame)), c.want);
}

TEST(ConvertParse, UnsignedAndSigned) {
  struct Case {
    const char* text;
    bool ok;
    u32 value;
  } u[] = {{"42", true, 42},        {" 42", true, 42},      {"42 ", false, 0},
           {"", false, 0},          {"4294967295", true, 4294967295u},
           {"4294967296", false, 0}, {"-1", true, 4294967295u},  // strtoul wraps
           {"0x10", false, 0},      {"+7", true, 7},        {"12abc", false, 0}};
  for (const auto& c : u) {
    u32 v = 99;
    EXPECT_EQ(CMvString(c.text).ParseUInt(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99u) << c.text;
  }
  struct ICase {
    const char* text;
    bool ok;
    i32 value;
  } s[] = {{"-12", true, -12},      {"12abc", false, 0},   {"", false, 0},
           {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
           {"-2147483648", true, INT32_MIN}, {" \t5", true, 5}, {"-", false, 0}};
  for (const auto& c : s) {
    i32 v = 99;
    EXPECT_EQ(CMvString(c.text).ParseInt(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
  }
  i32 v = 0;
  EXPECT_FALSE(CMvString("11").ParseInt(v, 0, 10));
  EXPECT_TRUE(CMvString("10").ParseInt(v, 0, 10));
  u8 b = 0;
  EXPECT_FALSE(CMvString("256").ParseByte(b));
  EXPECT_TRUE(CMvString("255").ParseByte(b));
  EXPECT_EQ(b, 255);
}

TEST(ConvertParse, SixtyFourBit) {
  i64 v = 5;
  EXPECT_TRUE(CMvString("12abc").ParseInt64(v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(CMvString("").ParseInt64(v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(CMvString(" -9223372036854775808").ParseInt64(v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(CMvString("100").ParseInt64(v, 0, 99));
  u64 u = 0;
  EXPECT_TRUE(CMvString("18446744073709551615").ParseUInt64(u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_TRUE(CMvString("-1").ParseUInt64(u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_FALSE(CMvString("-1").ParseUInt64(u, 0, 100));
  EXPECT_EQ(CMvString::FromUInt64(UINT64_MAX).AsUInt64(), UINT64_MAX);
}

TEST(ConvertParse, Doubles) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1.5", true, 1.5},   {" -2e3", true, -2000}, {"1.5x", false, 0},
               {"", false, 0},       {"1,5", false, 0},      {"nan", false, 0},
               {"1e999", false, 0},  {".25", true, 0.25}};
  for (const auto& c : cases) {
    double v = 99;
    EXPECT_EQ(CMvString(c.text).ParseDouble(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99.0) << c.text;
  }
  double v = 0;
  EXPECT_FALSE(CMvString("2").ParseDouble(v, 0, 1));
  EXPECT_EQ(CMvString("junk").AsDouble(), 0.0);
}

TEST(ConvertParse, Booleans) {
  struct Case {
    const char* text;
    bool ok, value;
  } cases[] = {{"Yes", true, true},  {"OFF", true, false}, {"1", true, true},  {"0", true, false},
               {"true", true, true}, {"No", true, false},  {"on", true, true}, {"2", false, false},
               {" 1", false, false}, {"TRUE ", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    bool v = !c.value;
    bool before = v;
    EXPECT_EQ(CMvString(c.text).ParseBool(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : before) << c.text;
  }
}

TEST(ConvertParse, PointsRectsVectors) {
  i32 p[2] = {9, 9};
  EXPECT_TRUE(CMvString("3,-4").ParsePoint(p));
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], -4);
  i32 q[2] = {9, 9};
  EXPECT_FALSE(CMvString("5,x").ParsePoint(q));
  EXPECT_EQ(q[0], 5);  // the first part is stored anyway
  EXPECT_EQ(q[1], 9);
  EXPECT_FALSE(CMvString("1,2,3").ParsePoint(q));
  i32 r[4] = {0, 0, 0, 0};
  EXPECT_TRUE(CMvString("1,2,3,4").ParseRect(r));
  EXPECT_EQ(r[3], 4);
  i32 r2[4] = {9, 9, 9, 9};
  EXPECT_FALSE(CMvString("1,2,x,4").ParseRect(r2));
  EXPECT_EQ(r2[1], 2);
  EXPECT_EQ(r2[2], 9);
  double d[2];
  EXPECT_TRUE(CMvString("0.5,-1").ParsePointD(d));
  EXPECT_EQ(d[1], -1.0);
  double v[3] = {0, 0, 0};
  EXPECT_TRUE(CMvString("1,2.5,3").ParseVector3D(v));
  EXPECT_EQ(v[1], 2.5);
  EXPECT_FALSE(CMvString("1,2").ParseVector3D(v));
}

TEST(ConvertParse, Colours) {
  struct Case {
    const char* text;
    bool ok;
    u32 value;
  } cases[] = {
      {"dark red", true, 0xFF000080u},
      {"light blue", true, 0xFFFF8080u},
      {"transparent black", true, 0x80000000u},
      {"Transparent Dark Green", true, 0x80008000u},
      {"medium yellow", true, 0xFF00FFFFu},
      {"255,128,0", true, 0xFF0080FFu},
      {"1.0,0.5,0,0.5", true, 0x7F007FFFu},
      {"300,-1,0", true, 0xFF00FFFFu},
      {"0x10, 0x20 ,0x30", true, 0xFF302010u},
      {"FF8000", true, 0xFF0080FFu},
      {"FF800040", true, 0x400080FFu},
      {"1234", true, 0xFF003412u},
      {"255", true, 255u},
      {"1234567890", true, 1234567890u},  // five bytes are no colour block
      {"purple", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"1,x,3", false, 0},
      {"0xZZ,0,0", false, 0},
      {",,7", true, 0xFF000007u},  // empty parts are skipped
  };
  for (const auto& c : cases) {
    u32 v = 0x12345678u;
    EXPECT_EQ(CMvString(c.text).ParseColor(v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 0x12345678u) << c.text;
  }
}

TEST(ConvertParse, FloatColours) {
  struct Case {
    const char* text;
    bool ok;
    float v[4];
  } cases[] = {
      {"0.5", true, {0.5f, 0.5f, 0.5f, 1}},
      {"0.5, 0.25", true, {0.5f, 0.5f, 0.5f, 0.25f}},
      {"1,2,3", true, {1, 2, 3, 1}},
      {"1,2,3,4", true, {1, 2, 3, 4}},
      {"1,2,3,", true, {1, 2, 3, 1}},
      {"1,2,3,4,5", false, {}},
      {"1,,3", false, {}},
      {"x", false, {}},
  };
  for (const auto& c : cases) {
    float out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(CMvString(c.text).ParseColorF(out), c.ok) << c.text;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.ok ? c.v[k] : -1.0f) << c.text << " " << k;
  }
}

TEST(ConvertParse, IPv4) {
  struct Case {
    const char* text;
    bool ok;
    u8 b[4];
  } cases[] = {
      {"192.168.1.20", true, {192, 168, 1, 20}},
      {"1.2.3", false, {}},
      {"1.2.3.256", false, {}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {" 10 . 0 .0. 1", true, {10, 0, 0, 1}},
      {"1..2.3.4", true, {1, 2, 3, 4}},
      {"0001.2.3.4", false, {}},
  };
  for (const auto& c : cases) {
    u8 out[4] = {7, 7, 7, 7};
    EXPECT_EQ(CMvString(c.text).ParseIPv4(out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::memcmp(out, c.b, 4), 0) << c.text;
    }
  }
  EXPECT_TRUE(CMvString("1.2.3.4").ParseIPv4(nullptr));
  CMvString n(" 10. 0.0.1 ");
  EXPECT_TRUE(n.NormalizeIPv4());
  EXPECT_EQ(S(n), "10.0.0.1");
  CMvString bad("x");
  EXPECT_FALSE(bad.NormalizeIPv4());
  EXPECT_EQ(S(bad), "x");
}

TEST(BinaryText, EncodeDecodeRoundTrips) {
  const u8 four[] = {1, 2, 3, 4};
  CMvString hex;
  EXPECT_EQ(hex.EncodeBinary(four, 4, true), 8u);
  EXPECT_EQ(S(hex), "01020304");
  CMvString x;
  x.EncodeBinary(four, 4, false);
  EXPECT_EQ(x.GetLength(), 7u);
  EXPECT_EQ(x[0], 'X');
  u8 back[4] = {};
  EXPECT_TRUE(x.DecodeBinary(back, 4));
  EXPECT_EQ(std::memcmp(back, four, 4), 0);
  for (u32 n = 0; n < 12; ++n) {
    u8 data[12];
    for (u32 i = 0; i < n; ++i) data[i] = u8(0xF7 * (i + 1));
    for (bool asHex : {true, false}) {
      CMvString t;
      t.EncodeBinary(data, n, asHex);
      u32 want = asHex ? 2 * n : 1 + 4 * (n / 3) + (n % 3 == 1 ? 2 : n % 3 == 2 ? 3 : 0);
      EXPECT_EQ(t.GetLength(), want);
      EXPECT_EQ(t.DecodedSize(), n) << S(t);
      u8 out[12] = {};
      EXPECT_EQ(t.DecodeBinary(out, 12), n != 0);
      EXPECT_EQ(std::memcmp(out, data, n), 0) << S(t);
      if (n) {
        EXPECT_FALSE(t.DecodeBinary(out, n - 1));  // too small
      }
    }
  }
}

TEST(BinaryText, KnownXFormAndSizes) {
  const u8 abc[] = {'a', 'b', 'c'};
  CMvString x;
  x.EncodeBinary(abc, 3, false);
  // v = 0x636261: 0x21, 0x09, 0x26, 0x18 in the alphabet.
  EXPECT_EQ(S(x), "XV7qM");
  struct Case {
    const char* text;
    u32 size;
  } cases[] = {{"X", 0}, {"XAB", 1}, {"XABC", 2}, {"XABCD", 3}, {"XABCDE", 0}, {"0a", 1},
               {"0", 0}, {"0g", 0},  {"", 0},     {"ABCDEF", 3}};
  for (const auto& c : cases) EXPECT_EQ(CMvString(c.text).DecodedSize(), c.size) << c.text;
  EXPECT_FALSE(CMvString("XABCDE").IsBinaryText());
  u8 b = 0;
  EXPECT_TRUE(CMvString("fF").DecodeBinary(&b, 1));
  EXPECT_EQ(b, 0xFF);
}

TEST(XmlText, EscapeAndElements) {
  EXPECT_EQ(S(CMvString("a&b\"<c>").XmlEscaped()), "a&amp;b&quot;&lt;c&gt;");
  EXPECT_EQ(S(CMvString("a &amp;amp; b &copy;").XmlUnescaped()), "a &amp; b &copy;");
  EXPECT_EQ(S(CMvString("&lt;&QUOT;&gt&quot;").XmlUnescaped()), "<&QUOT;&gt\"");
  EXPECT_EQ(S(CMvString::XmlElement("Gamma", 4, "2.2")), "    <Gamma>\"2.2\"</Gamma>\n");
  EXPECT_EQ(S(CMvString::XmlElementBool("On", 0, true)), "<On>\"1\"</On>\n");
  EXPECT_EQ(S(CMvString::XmlElementUInt("N", 1, 7)), " <N>\"7\"</N>\n");
  EXPECT_EQ(S(CMvString::XmlElementDouble("D", 0, 0.5, 3, true)), "<D>\".5\"</D>\n");
  double v[3] = {1, 2, 3};
  EXPECT_EQ(S(CMvString::XmlElementVector3D("V", 0, v)), "<V>\"1,2,3\"</V>\n");
  EXPECT_EQ(S(CMvString::XmlElementText("T", 0, "a<b")), "<T>\"a<b\"</T>\n");  // raw
}

TEST(HtmlText, ParagraphsAndHeader) {
  EXPECT_EQ(S(CMvString("a<b\nc").ToHtmlParagraphs()), "<p>a&lt;b</p><p>c</p>");
  EXPECT_EQ(S(CMvString("x\n").ToHtmlParagraphs()), "<p>x</p><p></p>");
  EXPECT_EQ(S(CMvString("\"&").ToHtmlParagraphs()), "<p>\"&amp;</p>");
  EXPECT_EQ(S(CMvString::HtmlPageHeader("T", "")),
            "<HTML><HEAD><TITLE>T</TITLE>\n<body topmargin=\"20\" leftmargin=\"20\" "
            "bgcolor=\"#FFFFFF\">\n");
  CMvString withSheet = CMvString::HtmlPageHeader("T", "s.css");
  EXPECT_TRUE(withSheet.Contains("<link REL=\"stylesheet\" HREF=\"s.css\" TYPE=\"text/css\">\n"));
  CMvString sheet = CMvString::HelpStyleSheet();
  EXPECT_TRUE(sheet.Contains("#0033BB"));
  EXPECT_TRUE(sheet.Contains("20pt"));
}

}  // namespace
