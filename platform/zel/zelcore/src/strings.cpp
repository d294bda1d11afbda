/*
 * Counts the live blocks of the string allocator and converts UTF-16 to UTF-8. Allocation and
 * release meet in one atomic counter, which LiveSmallBlocks reads. UTF16to8 joins surrogate pairs
 * and passes each code point to AppendUtf8.
 */
#include <atomic>
#include <cstdlib>

#include "zelcore/UTF16String.h"
#include "zelcore/utility.h"

namespace zelcore {

namespace {
std::atomic<std::int64_t> gLiveBlocks{0};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the top bits go in the lead byte, the low six in the continuation
        // byte.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

namespace detail {
void* AllocateSmallBlock(std::size_t bytes) {
    void* block = ::operator new(bytes);
    // Counted only after operator new succeeds, so a throw leaves the count unchanged. Relaxed
    // order is enough because the counter guards no other data.
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void FreeSmallBlock(void* block, std::size_t) noexcept {
    // Null was never counted, so it must not lower the count.
    if (!block) return;
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    ::operator delete(block);
}
}  // namespace detail

namespace host {
std::int64_t LiveSmallBlocks() noexcept { return gLiveBlocks.load(std::memory_order_relaxed); }
}  // namespace host

namespace utility {
std::string UTF16to8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600; the extra step of i
                // skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}
}  // namespace utility

}  // namespace zelcore
