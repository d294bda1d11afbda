/*
 * Converts between UTF-16 and UTF-8 without throwing on malformed text: bad input turns into
 * U+FFFD and conversion carries on. Both UTF-16 entry points share Convert, which joins surrogate
 * pairs into code points and hands each to Append for encoding. They differ in how they find the
 * length and whether the caller learns of a replacement.
 */
#include "Utf.h"

#include "hostsim/Host.h"

namespace hostsim {

namespace {

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes the UTF-16 run; unpaired surrogates become U+FFFD and clear *valid.
std::string Convert(const char16_t* p, size_t n, bool* valid) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            *valid = false;
            c = 0xFFFD;
        }
        Append(out, c);
    }
    return out;
}

}  // namespace

// The text must be non-null and NUL-terminated; *out is overwritten even when the result is false.
bool Utf16ToUtf8Strict(const char16_t* text, std::string* out) {
    size_t n = 0;
    while (text[n]) ++n;
    bool valid = true;
    *out = Convert(text, n, &valid);
    return valid;
}

// Takes the length from the string, so embedded NULs are converted too; the validity flag is
// dropped.
std::string ToUtf8(const std::u16string& utf16) {
    bool valid = true;
    return Convert(utf16.data(), utf16.size(), &valid);
}

std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        char32_t c = p[i];
        // The lead byte's high bits give the count of continuation bytes, so 0xE2 yields 2; 4
        // marks a byte that cannot start a sequence.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        // The bounds test must come before the loop, which reads up to p[i + extra].
        bool ok = extra < 4 && i + extra < n;
        if (ok) {
            c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
            for (size_t k = 1; k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) ok = false;
                c = (c << 6) | (p[i + k] & 0x3F);
            }
        }
        if (!ok) {  // a stray or cut sequence: one replacement per byte
            out += char16_t(0xFFFD);
            // Stepping one byte lets a good character after a broken lead survive: E2 41 becomes
            // U+FFFD, then 'A'.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

}  // namespace hostsim
