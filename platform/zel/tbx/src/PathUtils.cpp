/*
 * Converts UTF-8 text to the host's UTF-16 string and rewrites paths purely as text, without
 * asking the file system. MakeString decodes one sequence at a time and hands each valid code
 * point to AppendUtf16. The two path functions take views and return new strings, and neither
 * calls the other. A caller that needs both has to strip the prefix first, because normalizing
 * turns its backslashes into slashes that StripUNC no longer matches.
 */
#include "TBX/PathUtils.h"

#include <cstring>
#include <vector>

namespace TBX {

namespace {

void AppendUtf16(zelcore::UTF16String& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The pair carries the 20 bits left after the subtraction: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool IsCont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

zelcore::UTF16String MakeString(const char* utf8) {
    zelcore::UTF16String out;
    if (!utf8) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    const std::size_t n = std::strlen(utf8);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        std::size_t len = 0;
        char32_t c = 0;
        // Smallest code point that needs this length: E0 80 80 decodes to 0, below 0x800, and is
        // refused as overlong.
        char32_t min = 0;
        if (b < 0x80) {
            len = 1, c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, c = b & 0x07, min = 0x10000;
        }
        // len stays 0 for a byte that cannot start a sequence; the length test keeps a cut-off
        // sequence from reading past the end.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if (!IsCont(s[i + k])) ok = false;
            else c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (ok && len > 1 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out += u'\uFFFD';
            ++i;  // resynchronise on the next byte
            continue;
        }
        AppendUtf16(out, c);
        i += len;
    }
    return out;
}

namespace PathUtils {

zelcore::UTF16String ToNormalizedPath(std::u16string_view path) {
    const bool absolute = !path.empty() && (path[0] == u'/' || path[0] == u'\\');
    std::vector<std::u16string_view> segments;
    std::size_t start = 0;
    // An empty path still makes one pass, over an empty segment; after the last segment start is
    // size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && path[end] != u'/' && path[end] != u'\\') ++end;
        const auto seg = path.substr(start, end - start);
        if (seg.empty() || seg == u".") {
            // nothing
        } else if (seg == u"..") {
            // Relative "a/../../b" pops a, keeps the second ".." and gives "../b"; absolute
            // "/a/../../b" gives "/b".
            if (!segments.empty() && segments.back() != u"..") segments.pop_back();
            else if (!absolute) segments.push_back(seg);
        } else {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    zelcore::UTF16String out;
    if (absolute) out += u'/';
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += u'/';
        out.append(segments[i].begin(), segments[i].end());
    }
    return out;
}

namespace Win {

zelcore::UTF16String StripUNC(std::u16string_view path) {
    constexpr std::u16string_view kLong = u"\\\\?\\";
    if (path.substr(0, kLong.size()) == kLong) {
        auto rest = path.substr(kLong.size());
        const bool unc = rest.size() >= 4 && (rest[0] == u'U' || rest[0] == u'u') &&
                         (rest[1] == u'N' || rest[1] == u'n') && (rest[2] == u'C' || rest[2] == u'c') &&
                         rest[3] == u'\\';
        zelcore::UTF16String out;
        if (unc) {
            // The two backslashes replace the dropped "UNC\", so "\\?\UNC\srv\x" becomes
            // "\\srv\x".
            out = u"\\\\";
            rest = rest.substr(4);
        }
        out.append(rest.begin(), rest.end());
        return out;
    }
    return zelcore::UTF16String(path.begin(), path.end());
}

}  // namespace Win
}  // namespace PathUtils
}  // namespace TBX
