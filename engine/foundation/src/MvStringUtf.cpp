// UTF-8 <-> UTF-16 / UTF-32 conversions of CMvString.
#include <cstring>
#include <new>

#include "tinctor/foundation/MvString.h"

namespace {

// Bytes of the UTF-8 form of a code point, up to the 6-byte form; the single
// byte 0xBD stands for code points from 0x80000000 on.
inline u32 EncodedSize(u32 c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  if (c < 0x200000) return 4;
  if (c < 0x4000000) return 5;
  if (c < 0x80000000u) return 6;
  return 1;
}

}  // namespace

void CMvString::EncodeUtf8(u32 c, char*& out) {
  auto cont = [&](int shift) { *out++ = char(0x80 | ((c >> shift) & 0x3F)); };
  if (c < 0x80) {
    *out++ = char(c);
  } else if (c < 0x800) {
    *out++ = char(0xC0 | (c >> 6));
    cont(0);
  } else if (c < 0x10000) {
    *out++ = char(0xE0 | (c >> 12));
    cont(6);
    cont(0);
  } else if (c < 0x200000) {
    *out++ = char(0xF0 | (c >> 18));
    cont(12);
    cont(6);
    cont(0);
  } else if (c < 0x4000000) {
    *out++ = char(0xF8 | (c >> 24));
    cont(18);
    cont(12);
    cont(6);
    cont(0);
  } else if (c < 0x80000000u) {
    *out++ = char(0xFC | (c >> 30));
    cont(24);
    cont(18);
    cont(12);
    cont(6);
    cont(0);
  } else {
    *out++ = char(0xBD);
  }
}

void CMvString::SetUtf16(const u16* text, u32 count) {
  if (!text) {
    Empty();
    return;
  }
  // Pass 1 sizes, pass 2 writes; both stop before a lead surrogate that has
  // no trail surrogate within the count.
  auto walk = [&](auto&& emit) {
    for (u32 i = 0; i < count && text[i]; ++i) {
      u32 c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
          ++i;
        } else {
          return;
        }
      }
      emit(c);
    }
  };
  u64 size = 0;
  walk([&](u32 c) { size += EncodedSize(c); });
  // Room first: a failed growth throws with the old text still in place.
  if (size + 1 > 0xFFFFFFFEull) throw std::bad_alloc();
  Reserve(u32(size) + 1);
  m_text = m_buffer;
  char* out = m_text;
  walk([&](u32 c) { EncodeUtf8(c, out); });
  *out = 0;
  m_length = u32(out - m_text);
}

void CMvString::SetUtf32(const u32* text, u32 count) {
  if (!text) {
    Empty();
    return;
  }
  u64 size = 0;
  for (u32 i = 0; i < count && text[i]; ++i) size += EncodedSize(text[i]);
  if (size + 1 > 0xFFFFFFFEull) throw std::bad_alloc();
  Reserve(u32(size) + 1);  // as above: the old text survives a failure
  m_text = m_buffer;
  char* out = m_text;
  for (u32 i = 0; i < count && text[i]; ++i) EncodeUtf8(text[i], out);
  *out = 0;
  m_length = u32(out - m_text);
}

u32 Utf8SequenceLength(const char* p) {
  u8 b = u8(*p);
  if (b < 0x80) return 1;
  if (b < 0xC0) return 0;
  u32 n = 0;
  while (n < 8 && (b & (0x80 >> n))) ++n;
  for (u32 k = 1; k < n; ++k)
    if (p[k] == 0) return 0;
  return n;
}

u32 Utf8DecodeNext(const char*& p) {
  u32 n = Utf8SequenceLength(p);
  u32 c = 0;
  const u8* b = reinterpret_cast<const u8*>(p);
  switch (n) {
    case 1: c = b[0]; break;
    case 2: c = b[0] & 0x1F; break;
    case 3: c = b[0] & 0x0F; break;
    case 4: c = b[0] & 0x07; break;
    default: c = 0; break;
  }
  if (n >= 2 && n <= 4)
    for (u32 k = 1; k < n; ++k) c = (c << 6) | (b[k] & 0x3F);
  p += n;
  return c;
}

namespace {

// Code points of the text up to the first that decodes as 0: a stray
// continuation byte, a sequence cut by the NUL or a lead byte announcing
// more than 4 bytes ends the text.
template <class Emit>
void WalkCodePoints(const char* p, Emit&& emit) {
  for (;;) {
    u32 n = Utf8SequenceLength(p);
    if (n == 0 || n > 4) return;
    u32 c = Utf8DecodeNext(p);
    if (c == 0) return;
    emit(c);
  }
}

}  // namespace

u16* CMvString::ToWide() const {
  u64 units = 0;
  WalkCodePoints(m_text, [&](u32 c) { units += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1; });
  u16* out = new u16[units + 1];
  u16* w = out;
  WalkCodePoints(m_text, [&](u32 c) {
    if (c > 0x10FFFF) c = 0xFFFD;  // no UTF-16 form: the replacement character
    if (c >= 0x10000) {
      *w++ = u16(0xD800 + ((c - 0x10000) >> 10));
      *w++ = u16(0xDC00 + (c & 0x3FF));
    } else {
      *w++ = u16(c);
    }
  });
  *w = 0;
  return out;
}

u32* CMvString::ToUtf32() const {
  u64 count = 0;
  WalkCodePoints(m_text, [&](u32) { ++count; });
  u32* out = new u32[count + 1];
  u32* w = out;
  WalkCodePoints(m_text, [&](u32 c) { *w++ = c; });
  *w = 0;
  return out;
}
