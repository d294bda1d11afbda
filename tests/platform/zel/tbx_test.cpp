/*
 * Checks path clean-up and UTF-8 to UTF-16 conversion through tables of input and expected output.
 * Each result passes through Plain, which copies it into a std::u16string, so the comparison is by
 * code unit and shows differences in surrogate pairs or replacement characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "TBX/PathUtils.h"
#include "zelcore/utility.h"

namespace {

struct PathCase {
    const char* why;
    std::u16string in;
    std::u16string out;
};

std::u16string Plain(const zelcore::UTF16String& s) { return std::u16string(s.begin(), s.end()); }

TEST(TbxStripUNC, Cases) {
    const PathCase cases[] = {
        {"long UNC", u"\\\\?\\UNC\\server\\share\\clip.mxf", u"\\\\server\\share\\clip.mxf"},
        {"long UNC, lower case", u"\\\\?\\unc\\server\\share", u"\\\\server\\share"},
        {"long drive path", u"\\\\?\\C:\\clips\\a.mxf", u"C:\\clips\\a.mxf"},
        {"long prefix only", u"\\\\?\\", u""},
        {"UNC without its backslash", u"\\\\?\\UNC", u"UNC"},
        {"UNC-like folder name", u"\\\\?\\UNCLE\\x", u"UNCLE\\x"},
        {"plain UNC", u"\\\\server\\share\\a.mxf", u"\\\\server\\share\\a.mxf"},
        {"device path", u"\\\\.\\PhysicalDrive0", u"\\\\.\\PhysicalDrive0"},
        {"Linux path", u"/tmp/clips/a.mxf", u"/tmp/clips/a.mxf"},
        {"prefix not at start", u"/x\\\\?\\UNC\\s", u"/x\\\\?\\UNC\\s"},
        {"empty", u"", u""},
        {"non-ASCII kept", u"\\\\?\\UNC\\h\\\u00e9\U0001F600", u"\\\\h\\\u00e9\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plain(TBX::PathUtils::Win::StripUNC(c.in)), c.out) << c.why;
}

TEST(TbxToNormalizedPath, Cases) {
    // A dot-dot removes the last kept segment. With none left it is dropped in an absolute path
    // but kept in a relative one: in a/../../b the first removes a, the second stays, giving ../b.
    const PathCase cases[] = {
        {"already normal", u"/a/b/c.xml", u"/a/b/c.xml"},
        {"backslashes", u"C:\\Users\\me\\settings\\Crop.vkps", u"C:/Users/me/settings/Crop.vkps"},
        {"repeated separators", u"/a//b///c", u"/a/b/c"},
        {"mixed separators", u"a\\/b", u"a/b"},
        {"dot segments", u"/a/./b/.", u"/a/b"},
        {"dot-dot", u"/a/b/../c", u"/a/c"},
        {"dot-dot twice", u"/a/b/c/../../d", u"/a/d"},
        {"dot-dot above root", u"/../a", u"/a"},
        {"relative dot-dot kept", u"../a/b", u"../a/b"},
        {"relative dot-dot run", u"a/../../b", u"../b"},
        {"relative collapses to nothing", u"a/..", u""},
        {"trailing separator", u"/a/b/", u"/a/b"},
        {"root", u"/", u"/"},
        {"root from backslash", u"\\", u"/"},
        {"empty", u"", u""},
        {"dots in names", u"/a/..b/.c/...", u"/a/..b/.c/..."},
        {"non-ASCII", u"/d\u00e9j\u00e0/./x", u"/d\u00e9j\u00e0/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plain(TBX::PathUtils::ToNormalizedPath(c.in)), c.out) << c.why;
}

TEST(TbxMakeString, Cases) {
    struct Case {
        const char* why;
        const char* in;
        std::u16string out;
    };
    // Each byte of a malformed sequence becomes its own U+FFFD, so the two bytes E2 82 give two
    // and an encoded surrogate gives three. The literal after \x80 is split because b is a hex
    // digit and would otherwise join the escape.
    const Case cases[] = {
        {"null", nullptr, u""},
        {"match name", "Jq.QRVL SonyRawF65.SourceSettings", u"Jq.QRVL SonyRawF65.SourceSettings"},
        {"two-byte", "\xC3\xA9", u"\u00e9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20ac"},
        {"four-byte to pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"lone continuation", "a\x80" "b", u"a\uFFFD" "b"},
        {"truncated sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plain(TBX::MakeString(c.in)), c.out) << c.why;
}

TEST(TbxMakeString, RoundTripsThroughUtf16to8) {
    // Holds characters of two, three and four bytes, the last needing a surrogate pair, and all
    // must come back byte for byte.
    const char* text = "Kl\xC3\xA4ppe \xE2\x82\xAC \xF0\x9F\x8E\xAC /tmp/x.mxf";
    EXPECT_EQ(zelcore::utility::UTF16to8(TBX::MakeString(text)), text);
}

}  // namespace
