/*
 * Implements signed arbitrary-precision integers and modular arithmetic on them. A number is a
 * sign flag plus an array of 32-bit words, least significant first, with a length picked by
 * RoundedSize; the helpers at the top work on raw magnitudes, and the class operators add signs
 * and storage. Addition, multiplication and division build their result in a local number and swap
 * it in, so an output may also be an input. Exponentiation with an odd modulus goes through the
 * Montgomery class, which replaces division by multiplications. Products and squares of the
 * modular classes are returned by reference to one member, so copy a result before the next call.
 */
#include "tinctor/bigint/MvHugeInteger.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "tinctor/foundation/MvCipher.h"
#include "tinctor/kernels/memory.h"

namespace {

using u64w = unsigned long long;

// Bit positions are u32: no number holds more than 2^32 bits.
constexpr u64 kMaxWords = u64(1) << 27;

void CopyWords(u32* dst, const u32* src, u32 n) {
  // The zero count must leave before the pointers are used: Grow on a moved-from number passes a
  // null source with size 0.
  if (n == 0 || dst == src) return;
  if (n >= 32)
    Tinctor::CopyBlockDispatch(dst, src, u64(n) * 4);
  else
    std::memcpy(dst, src, size_t(n) * 4);
}

void ClearWords(u32* dst, u32 n) {
  if (n >= 32)
    Tinctor::FillBlockDispatch(dst, 0, n);
  else
    for (u32 i = 0; i < n; ++i) dst[i] = 0;
}

u32* AllocWords(u32 n) {
  // The nothrow form turns a failed allocation into COutOfMemory, the one exception type that
  // Decode catches and reports as false.
  u32* p = new (std::nothrow) u32[n];
  if (!p) throw CMvHugeInteger::COutOfMemory();
  return p;
}

// Gives the length without leading zero words, 0 for the value zero. Arrays are usually longer
// than their value, so sizes for arithmetic come from here and not from m_size.
u32 CountWords(const u32* w, u32 n) {
  while (n > 0 && w[n - 1] == 0) --n;
  return n;
}

// r = a + b over n words; the carry out.
u32 AddWords(u32* r, const u32* a, const u32* b, u32 n) {
  u64 carry = 0;
  for (u32 i = 0; i < n; ++i) {
    carry += u64(a[i]) + b[i];
    r[i] = u32(carry);
    carry >>= 32;
  }
  return u32(carry);
}

// r = a - b over n words; the borrow out.
u32 SubWords(u32* r, const u32* a, const u32* b, u32 n) {
  u64 borrow = 0;
  for (u32 i = 0; i < n; ++i) {
    const u64 d = u64(a[i]) - b[i] - borrow;
    r[i] = u32(d);
    // A negative difference wraps in 64 bits and sets bit 32. For 0 - 1, d is all ones: the stored
    // word is 0xFFFFFFFF and the borrow is 1.
    borrow = (d >> 32) & 1;
  }
  return u32(borrow);
}

// Adds value into r[0, n) and carries upward; the carry out of the top.
u32 AddWordInto(u32* r, u32 n, u32 value) {
  // Stops as soon as nothing is left to carry, so the usual cost is one or two words however long
  // r is.
  for (u32 i = 0; i < n && value; ++i) {
    const u64 s = u64(r[i]) + value;
    r[i] = u32(s);
    value = u32(s >> 32);
  }
  return value;
}

int CompareWords(const u32* a, const u32* b, u32 n) {
  for (u32 i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Joins two words as one 64-bit digit, the lower word in the lower half. This matches the word
// order on a little-endian host only. memcpy avoids any alignment demand on p.
inline u64 Load64(const u32* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(u32* p, u64 v) { std::memcpy(p, &v, 8); }

// r[0, na + nb) = a · b, schoolbook; r must not overlap the operands.
void SchoolMultiply(u32* r, const u32* a, u32 na, const u32* b, u32 nb) {
  ClearWords(r, na + nb);
  if ((na | nb) % 2 == 0) {
    // Even counts (the rounded sizes): two words a step.
    const u32 na2 = na / 2, nb2 = nb / 2;
    for (u32 i = 0; i < na2; ++i) {
      const u64 ai = Load64(a + 2 * i);
      // Skipping a zero digit is sound because r was cleared first: the carry position this row
      // would have written still holds zero.
      if (ai == 0) continue;
      unsigned __int128 carry = 0;
      u32* ri = r + 2 * i;
      for (u32 j = 0; j < nb2; ++j) {
        // The sum cannot overflow: with B = 2^64, (B-1)² + 2(B-1) is exactly B² - 1, the largest
        // 128-bit value.
        const unsigned __int128 t =
            (unsigned __int128)ai * Load64(b + 2 * j) + Load64(ri + 2 * j) + (u64)carry;
        Store64(ri + 2 * j, u64(t));
        carry = t >> 64;
      }
      Store64(ri + 2 * nb2, u64(carry));
    }
    return;
  }
  for (u32 i = 0; i < na; ++i) {
    const u64 ai = a[i];
    if (ai == 0) continue;
    u64 carry = 0;
    u32* ri = r + i;
    for (u32 j = 0; j < nb; ++j) {
      const u64 t = ai * b[j] + ri[j] + carry;
      ri[j] = u32(t);
      carry = t >> 32;
    }
    ri[nb] = u32(carry);
  }
}

constexpr u32 kKaratsubaBase = 16;

// r[0, 2n) = a[0, n) · b[0, n), n a power of two (or at most the base);
// t holds 6n scratch words.
void KaratsubaMultiply(u32* r, const u32* a, const u32* b, u32 n, u32* t) {
  if (n <= kKaratsubaBase) {
    SchoolMultiply(r, a, n, b, n);
    return;
  }
  const u32 h = n / 2;
  const u32 *a0 = a, *a1 = a + h, *b0 = b, *b1 = b + h;
  // The two outer products fill r completely, low half and high half. Each may use t freely, since
  // the differences are written there only afterwards.
  KaratsubaMultiply(r, a0, b0, h, t);
  KaratsubaMultiply(r + n, a1, b1, h, t);
  // The middle term's sign from the two differences (A0 - A1)(B1 - B0).
  const int ca = CompareWords(a0, a1, h);
  const int cb = CompareWords(b1, b0, h);
  // Layout of t: the two differences in the first n words, their product in the next n, the middle
  // term in the next n, and 3n words for the recursion, which needs 6h = 3n. Together that is the
  // 6n the caller provides.
  u32* da = t;
  u32* db = t + h;
  u32* p = t + n;
  u32* mid = t + 2 * n;
  // Magnitudes are unsigned, so the smaller half is taken from the larger and the sign is kept
  // apart in ca and cb.
  if (ca >= 0) SubWords(da, a0, a1, h); else SubWords(da, a1, a0, h);
  if (cb >= 0) SubWords(db, b1, b0, h); else SubWords(db, b0, b1, h);
  const bool productZero = ca == 0 || cb == 0;
  const bool productPositive = (ca > 0) == (cb > 0);
  if (!productZero) KaratsubaMultiply(p, da, db, h, t + 3 * n);
  // Middle term A0·B1 + A1·B0 = low + high + (A0 - A1)(B1 - B0). With halves A = (1, 2) and B =
  // (3, 4), low is 3, high is 8 and the product is -1, giving 10 = 1·4 + 2·3. The carry is signed
  // because the subtraction may take back what the addition carried out.
  i64 carry = AddWords(mid, r, r + n, n);
  if (!productZero) {
    if (productPositive)
      carry += AddWords(mid, mid, p, n);
    else
      carry -= SubWords(mid, mid, p, n);
  }
  carry += AddWords(r + h, r + h, mid, n);
  // By now the carry is 0, 1 or 2, never negative, because the true middle term is a sum of two
  // products. It belongs just above the n words added at r + h.
  AddWordInto(r + h + n, n - h, u32(carry));
}

// Scratch of the calling thread, grown on demand, so products allocate only
// when they are larger than any before.
u32* Scratch(u32 slot, size_t words) {
  thread_local std::vector<u32> buffers[4];
  std::vector<u32>& b = buffers[slot];
  if (b.size() < words) b.resize(words);
  return b.data();
}

// r[0, na + nb) = a · b for any counts (r not overlapping).
void MultiplyWords(u32* r, const u32* a, u32 na, const u32* b, u32 nb) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  if (nb == 0) {
    ClearWords(r, na);
    return;
  }
  if (nb < kKaratsubaBase) {
    SchoolMultiply(r, a, na, b, nb);
    return;
  }
  const u32 n = CMvHugeInteger::RoundedSize(nb);
  u32* scratch = Scratch(0, 6 * size_t(n));
  if (na == n && nb == n) {
    KaratsubaMultiply(r, a, b, n, scratch);
    return;
  }
  u32* bb = Scratch(1, n);
  u32* blk = Scratch(2, n);
  u32* prod = Scratch(3, 2 * size_t(n));
  std::memcpy(bb, b, size_t(nb) * 4);
  // Karatsuba needs two operands of n words with n a power of two, so the short factor, and below
  // also the last block, is padded with zeros.
  std::memset(bb + nb, 0, size_t(n - nb) * 4);
  ClearWords(r, na + nb);
  // The larger factor block by block in pieces of the smaller's size.
  for (u32 off = 0; off < na; off += n) {
    const u32 len = std::min(n, na - off);
    std::memcpy(blk, a + off, size_t(len) * 4);
    std::memset(blk + len, 0, size_t(n - len) * 4);
    KaratsubaMultiply(prod, blk, bb, n, scratch);
    // A padded product can reach past the end of r, so it is cut there. With na = 40 and nb = 20,
    // n is 32; the second block starts at 32 and keeps 60 - 32 = 28 words. It holds 8 words, so
    // its product has at most 8 + 20 = 28 and the dropped words are zero.
    const u32 keep = std::min(2 * n, na + nb - off);
    const u32 c = AddWords(r + off, r + off, prod, keep);
    AddWordInto(r + off + keep, na + nb - off - keep, c);
  }
}

// Knuth's long division of magnitudes: q[0, na - nb + 1), rem[0, nb).
void DivideWords(u32* q, u32* rem, const u32* a, u32 na, const u32* b, u32 nb) {
  if (nb == 1) {
    u64 r = 0;
    for (u32 i = na; i-- > 0;) {
      // r is below b[0], so the quotient of this 64-bit value always fits one word.
      const u64 cur = (r << 32) | a[i];
      q[i] = u32(cur / b[0]);
      r = cur % b[0];
    }
    rem[0] = u32(r);
    return;
  }
  // Shifts both operands left until the divisor's top bit is set, which keeps the quotient guess
  // below at most slightly too large. The quotient is unaffected, and the remainder is shifted
  // back at the end. The tests on s avoid a shift by 32, which is undefined.
  const int s = __builtin_clz(b[nb - 1]);
  std::vector<u32> un(na + 1), vn(nb);
  for (u32 i = nb - 1; i > 0; --i)
    vn[i] = s ? (b[i] << s) | (b[i - 1] >> (32 - s)) : b[i];
  vn[0] = b[0] << s;
  un[na] = s ? a[na - 1] >> (32 - s) : 0;
  for (u32 i = na - 1; i > 0; --i)
    un[i] = s ? (a[i] << s) | (a[i - 1] >> (32 - s)) : a[i];
  un[0] = a[0] << s;
  const u64 vTop = vn[nb - 1], vNext = vn[nb - 2];
  for (u32 j = na - nb + 1; j-- > 0;) {
    const u64 num = (u64(un[j + nb]) << 32) | un[j + nb - 1];
    u64 qhat = num / vTop;
    u64 rhat = num % vTop;
    // Guesses a quotient digit from the top two words of the running remainder and corrects it
    // with the divisor's second word. The first test comes first because qhat · vNext is sure to
    // fit 64 bits only for a one-word qhat. Once rhat passes 32 bits the comparison can no longer
    // succeed, and rhat << 32 would lose bits, hence the break.
    while (qhat >= (1ull << 32) || qhat * vNext > ((rhat << 32) | un[j + nb - 2])) {
      --qhat;
      rhat += vTop;
      if (rhat >= (1ull << 32)) break;
    }
    // un[j .. j+nb] -= qhat · vn
    i64 borrow = 0;
    u64 carry = 0;
    for (u32 i = 0; i < nb; ++i) {
      const u64 p = qhat * vn[i] + carry;
      carry = p >> 32;
      // borrow is 0 or -1, so it is added; the signed shift below turns a negative t into -1 for
      // the next word.
      const i64 t = i64(un[i + j]) - i64(u32(p)) + borrow;
      un[i + j] = u32(t);
      borrow = t >> 32;
    }
    const i64 t = i64(un[j + nb]) - i64(carry) + borrow;
    un[j + nb] = u32(t);
    if (t < 0) {
      // One too many: add the divisor back.
      --qhat;
      u64 c = 0;
      for (u32 i = 0; i < nb; ++i) {
        c += u64(un[i + j]) + vn[i];
        un[i + j] = u32(c);
        c >>= 32;
      }
      // The carry cancels the borrow left in the top word, and the wrap to zero is intended.
      un[j + nb] += u32(c);
    }
    q[j] = u32(qhat);
  }
  for (u32 i = 0; i < nb - 1; ++i) rem[i] = s ? (un[i] >> s) | (un[i + 1] << (32 - s)) : un[i];
  rem[nb - 1] = un[nb - 1] >> s;
}

}  // namespace

// ---------------------------------------------------------------------------

CMvHugeInteger::CDivideByZero::CDivideByZero()
    : CMvError("CMvHugeInteger: division by zero.", CMvError::kError, "") {}
CMvHugeInteger::COutOfMemory::COutOfMemory()
    : CMvError("CMvHugeInteger: out of memory.", CMvError::kError, "") {}

// Returns the allocated length for n words: a power of two, at least 2. Karatsuba relies on the
// power of two, and constructors rely on words 0 and 1 existing even when n is 0. For example, 5
// gives 8 and 65 gives 128.
u32 CMvHugeInteger::RoundedSize(u32 n) {
  static const u32 kSmall[9] = {2, 2, 2, 4, 4, 8, 8, 8, 8};
  if (n <= 8) return kSmall[n];
  if (n <= 16) return 16;
  if (n <= 32) return 32;
  if (n <= 64) return 64;
  u32 p = 128;
  while (p < n) {
    // Doubling 0x80000000 would wrap to 0 and the loop would never end.
    if (p >= 0x80000000u) throw COutOfMemory();
    p <<= 1;
  }
  return p;
}

CMvHugeInteger::CMvHugeInteger() : m_words(AllocWords(2)), m_size(2), m_sign(0) {
  m_words[0] = m_words[1] = 0;
}

CMvHugeInteger::CMvHugeInteger(i32 value) : CMvHugeInteger() {
  if (value < 0) {
    // Widening before the negation matters for the smallest i32: -2147483648 has no positive i32,
    // but as i64 it becomes 2147483648 and fits the word.
    m_words[0] = u32(-(i64(value)));
    m_sign = 1;
  } else {
    m_words[0] = u32(value);
  }
}

CMvHugeInteger::CMvHugeInteger(u32 value, u32 words)
    : m_words(nullptr), m_size(RoundedSize(words)), m_sign(0) {
  m_words = AllocWords(m_size);
  ClearWords(m_words, m_size);
  m_words[0] = value;
}

CMvHugeInteger::CMvHugeInteger(const CMvHugeInteger& other)
    : m_words(AllocWords(other.m_size)), m_size(other.m_size), m_sign(other.m_sign) {
  CopyWords(m_words, other.m_words, m_size);
}

CMvHugeInteger::CMvHugeInteger(CMvHugeInteger&& other) noexcept
    : m_words(other.m_words), m_size(other.m_size), m_sign(other.m_sign) {
  // Leaves the source without an array and with size 0. WordCount reports 0 for such a number, and
  // Grow, Reset or an assignment gives it storage again.
  other.m_words = nullptr;
  other.m_size = 0;
  other.m_sign = 0;
}

CMvHugeInteger::CMvHugeInteger(const u8* bytes, u32 count, bool isSigned) : CMvHugeInteger() {
  // The delegated constructor has already finished, so throwing here runs the destructor and frees
  // the array.
  if (!Decode(bytes, count, isSigned)) throw COutOfMemory();
}

CMvHugeInteger::CMvHugeInteger(CMvRandomNumberGenerator& generator, u32 bits) : CMvHugeInteger() {
  // A generator failure is not reported by this constructor: the number is simply zero. Call
  // Randomize directly where the caller must know.
  if (!Randomize(generator, bits)) *this = Zero();
}

CMvHugeInteger::~CMvHugeInteger() { delete[] m_words; }

CMvHugeInteger& CMvHugeInteger::operator=(const CMvHugeInteger& other) {
  if (this == &other) return *this;
  if (m_size != other.m_size || !m_words) {
    // Allocates before freeing, so a failed allocation leaves this number unchanged. Reset and
    // Grow keep the same order.
    u32* w = AllocWords(other.m_size);
    delete[] m_words;
    m_words = w;
    m_size = other.m_size;
  }
  CopyWords(m_words, other.m_words, m_size);
  m_sign = other.m_sign;
  return *this;
}

CMvHugeInteger& CMvHugeInteger::operator=(CMvHugeInteger&& other) noexcept {
  // Swapping hands the old array to other, whose destructor frees it; other therefore holds this
  // number's former value, not zero.
  if (this != &other) Swap(other);
  return *this;
}

void CMvHugeInteger::Swap(CMvHugeInteger& other) noexcept {
  std::swap(m_words, other.m_words);
  std::swap(m_size, other.m_size);
  std::swap(m_sign, other.m_sign);
}

const CMvHugeInteger& CMvHugeInteger::Zero() {
  // A local static is built on first use, so the constants also work while other static objects
  // are being initialised.
  static const CMvHugeInteger z;
  return z;
}
const CMvHugeInteger& CMvHugeInteger::One() {
  static const CMvHugeInteger v(1u, 2u);
  return v;
}
const CMvHugeInteger& CMvHugeInteger::Two() {
  static const CMvHugeInteger v(2u, 2u);
  return v;
}

// Enlarges storage but keeps value and sign. New words are cleared because WordCount scans the
// whole array, and stray data there would become part of the value.
void CMvHugeInteger::Grow(u32 words) {
  if (m_words && words <= m_size) return;
  const u32 n = RoundedSize(words);
  u32* w = AllocWords(n);
  CopyWords(w, m_words, m_size);
  ClearWords(w + m_size, n - m_size);
  delete[] m_words;
  m_words = w;
  m_size = n;
}

// Gives a zero with room for the given words, dropping the old value. Unlike Grow it may also
// shrink the array.
void CMvHugeInteger::Reset(u32 words) {
  const u32 n = RoundedSize(words);
  if (n != m_size || !m_words) {
    u32* w = AllocWords(n);
    delete[] m_words;
    m_words = w;
    m_size = n;
  }
  ClearWords(m_words, m_size);
  m_sign = 0;
}

// Keeps the rule that zero carries no sign. Compare looks at the signs first, so a negative zero
// would count as less than zero.
void CMvHugeInteger::Normalize() {
  if (IsZero()) m_sign = 0;
}

u32 CMvHugeInteger::WordCount() const { return m_words ? CountWords(m_words, m_size) : 0; }

u32 CMvHugeInteger::ByteCount() const {
  const u32 wc = WordCount();
  if (wc == 0) return 0;
  const u32 top = m_words[wc - 1];
  u32 b = 4;
  while (b > 1 && (top >> (8 * (b - 1))) == 0) --b;
  return (wc - 1) * 4 + b;
}

u32 CMvHugeInteger::BitCount() const {
  const u32 wc = WordCount();
  if (wc == 0) return 0;
  // The top counted word is nonzero, as __builtin_clz requires. For 2^32 + 5 there are two words
  // and the top one is 1, giving 32 + (32 - 31) = 33.
  return (wc - 1) * 32 + (32 - __builtin_clz(m_words[wc - 1]));
}

bool CMvHugeInteger::GetBit(u32 i) const {
  if (i / 32 >= m_size) return false;
  return (m_words[i / 32] >> (i % 32)) & 1;
}

u8 CMvHugeInteger::GetByte(u32 i) const {
  if (i / 4 >= m_size) return 0;
  return u8(m_words[i / 4] >> (8 * (i % 4)));
}

u32 CMvHugeInteger::GetBits(u32 start, u32 count) const {
  if (count > 32) count = 32;
  u32 v = 0;
  for (u32 k = 0; k < count; ++k)
    if (GetBit(start + k)) v |= 1u << k;
  return v;
}

i32 CMvHugeInteger::ConvertToLong() const {
  const u32 w = GetWord(0);
  return IsNegative() ? i32(0u - w) : i32(w);
}

u32 CMvHugeInteger::MinEncodedSize(bool isSigned) const {
  u32 n = std::max(1u, ByteCount());
  if (isSigned) {
    if (IsNonNegative()) {
      // A signed encoding must show the sign in its top bit. 127 fits one byte, but 128 is 0x80
      // and needs a zero byte in front. A negative value fits n bytes up to a magnitude of
      // 2^(8n-1): -128 takes one byte, -129 two.
      if (GetByte(n - 1) & 0x80) ++n;
    } else if (PositiveCompare(*this, Power2(8 * n - 1)) > 0) {
      ++n;
    }
  }
  return n;
}

void CMvHugeInteger::SetBit(u32 i, bool value) {
  if (value) {
    Grow(i / 32 + 1);
    m_words[i / 32] |= 1u << (i % 32);
  } else if (i / 32 < m_size) {
    m_words[i / 32] &= ~(1u << (i % 32));
    Normalize();
  }
}

void CMvHugeInteger::SetByte(u32 i, u8 value) {
  // Clearing a byte past the end changes nothing, so the array is not grown for it.
  if (value == 0 && i / 4 >= m_size) return;
  Grow(i / 4 + 1);
  const u32 shift = 8 * (i % 4);
  m_words[i / 4] = (m_words[i / 4] & ~(0xFFu << shift)) | (u32(value) << shift);
  Normalize();
}

CMvHugeInteger& CMvHugeInteger::Negate() {
  if (IsNonZero()) m_sign ^= 1;
  return *this;
}

CMvHugeInteger CMvHugeInteger::AbsoluteValue() const {
  CMvHugeInteger r(*this);
  r.m_sign = 0;
  return r;
}

int CMvHugeInteger::PositiveCompare(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  const u32 wa = a.WordCount(), wb = b.WordCount();
  if (wa != wb) return wa < wb ? -1 : 1;
  return CompareWords(a.m_words, b.m_words, wa);
}

int CMvHugeInteger::Compare(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  // Among negative numbers the larger magnitude is the smaller number, hence the flipped result
  // below.
  if (a.m_sign != b.m_sign) return a.m_sign ? -1 : 1;
  const int c = PositiveCompare(a, b);
  return a.m_sign ? -c : c;
}

// ---------------------------------------------------------------------------
// Addition and subtraction work on magnitudes.

void CMvHugeInteger::AddMagnitudes(CMvHugeInteger& r, const CMvHugeInteger& a,
                                   const CMvHugeInteger& b) {
  const u32 n = std::max(a.WordCount(), b.WordCount());
  CMvHugeInteger out;
  out.Reset(n);
  u64 carry = 0;
  for (u32 i = 0; i < n; ++i) {
    carry += u64(a.GetWord(i)) + b.GetWord(i);
    out.m_words[i] = u32(carry);
    carry >>= 32;
  }
  if (carry) {
    // A carry out of the top grows the array (doubling a full one).
    out.Grow(n + 1);
    // The sum of two n-word magnitudes is below 2 · 2^(32n), so the carry is at most 1.
    out.m_words[n] = 1;
  }
  r.Swap(out);
}

// |a| >= |b|.
void CMvHugeInteger::SubMagnitudes(CMvHugeInteger& r, const CMvHugeInteger& a,
                                   const CMvHugeInteger& b) {
  const u32 n = a.WordCount();
  CMvHugeInteger out;
  out.Reset(n);
  u64 borrow = 0;
  for (u32 i = 0; i < n; ++i) {
    const u64 d = u64(a.m_words[i]) - b.GetWord(i) - borrow;
    out.m_words[i] = u32(d);
    borrow = (d >> 32) & 1;
  }
  r.Swap(out);
}

// Adds a and b with b's sign given by the caller, so subtraction needs no negated copy. Equal
// signs add magnitudes; otherwise the smaller is taken from the larger, whose sign the result
// gets. For 3 and -5 this gives 5 - 3 with the minus sign.
void CMvHugeInteger::SignedAdd(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b,
                               u32 bSign) {
  // Read before any call: when r is also a, the swap inside the helpers replaces the sign.
  const u32 aSign = a.m_sign;
  if (aSign == bSign) {
    AddMagnitudes(r, a, b);
    r.m_sign = aSign;
  } else if (PositiveCompare(a, b) >= 0) {
    SubMagnitudes(r, a, b);
    r.m_sign = aSign;
  } else {
    SubMagnitudes(r, b, a);
    r.m_sign = bSign;
  }
  r.Normalize();
}

CMvHugeInteger& CMvHugeInteger::operator+=(const CMvHugeInteger& b) {
  SignedAdd(*this, *this, b, b.m_sign);
  return *this;
}

CMvHugeInteger& CMvHugeInteger::operator-=(const CMvHugeInteger& b) {
  SignedAdd(*this, *this, b, b.IsZero() ? 0 : b.m_sign ^ 1);
  return *this;
}

void CMvHugeInteger::Multiply(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b) {
  const u32 na = a.WordCount(), nb = b.WordCount();
  CMvHugeInteger out;
  if (na == 0 || nb == 0) {
    r.Swap(out);
    return;
  }
  out.Reset(na + nb);
  MultiplyWords(out.m_words, a.m_words, na, b.m_words, nb);
  out.m_sign = a.m_sign ^ b.m_sign;
  out.Normalize();
  r.Swap(out);
}

CMvHugeInteger& CMvHugeInteger::operator*=(const CMvHugeInteger& b) {
  Multiply(*this, *this, b);
  return *this;
}

CMvHugeInteger CMvHugeInteger::Squared() const {
  CMvHugeInteger r;
  Multiply(r, *this, *this);
  return r;
}

// Divides so that a = q·b + r with 0 <= r < |b|, whatever the signs. The rest of the code counts
// on this, since x % m then lands in the range of residues even for a negative x. A zero divisor
// throws before either output changes.
void CMvHugeInteger::Divide(CMvHugeInteger& r, CMvHugeInteger& q, const CMvHugeInteger& a,
                            const CMvHugeInteger& b) {
  const u32 nb = b.WordCount();
  if (nb == 0) throw CDivideByZero();
  const u32 na = a.WordCount();
  CMvHugeInteger quot, rem;
  if (PositiveCompare(a, b) < 0) {
    rem = a;
    rem.m_sign = 0;
  } else {
    quot.Reset(na - nb + 1);
    rem.Reset(nb);
    DivideWords(quot.m_words, rem.m_words, a.m_words, na, b.m_words, nb);
  }
  // The remainder is never negative.
  if (a.IsNegative()) {
    quot.m_sign = quot.IsZero() ? 0 : 1;
    if (rem.IsNonZero()) {
      // For -7 / 3 the magnitudes give 2 and 1. The quotient becomes -2, then -3, and the
      // remainder 3 - 1 = 2, and indeed -3·3 + 2 = -7.
      --quot;
      CMvHugeInteger absB = b.AbsoluteValue();
      SubMagnitudes(rem, absB, rem);
    }
  }
  // Changing the divisor's sign flips only the quotient: 7 / -3 gives -2 remainder 1.
  if (b.IsNegative()) quot.Negate();
  quot.Normalize();
  rem.Normalize();
  r.Swap(rem);
  q.Swap(quot);
}

CMvHugeInteger& CMvHugeInteger::operator/=(const CMvHugeInteger& b) {
  CMvHugeInteger r;
  Divide(r, *this, *this, b);
  return *this;
}

CMvHugeInteger& CMvHugeInteger::operator%=(const CMvHugeInteger& b) {
  CMvHugeInteger q;
  Divide(*this, q, *this, b);
  return *this;
}

u32 CMvHugeInteger::DivideByWord(CMvHugeInteger& q, const CMvHugeInteger& a, u32 d) {
  if (d == 0) throw CDivideByZero();
  const u32 n = a.WordCount();
  CMvHugeInteger out;
  u32 r;
  if ((d & (d - 1)) == 0) {
    // A power of two shifts and masks.
    r = a.GetWord(0) & (d - 1);
    out = a.AbsoluteValue();
    out >>= u32(__builtin_ctz(d));
  } else {
    out.Reset(n);
    u64 rem = 0;
    for (u32 i = n; i-- > 0;) {
      const u64 cur = (rem << 32) | a.m_words[i];
      out.m_words[i] = u32(cur / d);
      rem = cur % d;
    }
    r = u32(rem);
  }
  if (a.IsNegative()) {
    out.m_sign = out.IsZero() ? 0 : 1;
    if (r) {
      // Same rule as Divide: -5 / 4 gives magnitudes 1 and 1, which become -2 and 3.
      --out;
      r = d - r;
    }
  }
  q.Swap(out);
  return r;
}

u32 CMvHugeInteger::ModWord(u32 d) const {
  if (d == 0) throw CDivideByZero();
  const u32 n = WordCount();
  u32 r;
  if ((d & (d - 1)) == 0) {
    r = GetWord(0) & (d - 1);
  } else if (d == 3 || d == 5) {
    // 2^32 leaves remainder 1 for both, so the words' sum has the remainder.
    u64 sum = 0;
    for (u32 i = 0; i < n; ++i) sum += m_words[i];
    r = u32(sum % d);
  } else {
    u64 rem = 0;
    for (u32 i = n; i-- > 0;) rem = ((rem << 32) | m_words[i]) % d;
    r = u32(rem);
  }
  // Agrees with DivideByWord for negatives: -7 mod 3 is 3 - 1 = 2. A zero remainder must stay 0
  // and not become d.
  if (IsNegative() && r) r = d - r;
  return r;
}

CMvHugeInteger& CMvHugeInteger::operator/=(u32 d) {
  DivideByWord(*this, *this, d);
  return *this;
}

CMvHugeInteger& CMvHugeInteger::operator%=(u32 d) {
  return *this = CMvHugeInteger(ModWord(d), 2);
}

CMvHugeInteger& CMvHugeInteger::operator<<=(u32 bits) {
  const u32 wc = WordCount();
  if (wc == 0 || bits == 0) return *this;
  const u32 ws = bits / 32, bs = bits % 32;
  // Reckoned in 64 bits: a count near 2^32 must not wrap to a small size.
  const u64 words = u64(wc) + (u64(bits) + 31) / 32;
  if (words > kMaxWords) throw COutOfMemory();
  Grow(u32(words));
  // Works from the top down because it shifts in place and reads lower words that must still be
  // old. Shifting 1 by 33 gives ws = 1 and bs = 1, so word 1 becomes 1 << 1 = 2, which is 2^33.
  for (u32 i = wc + ws + 1; i-- > 0;) {
    // For a whole-word shift the loop starts one word above what Grow was asked for; that word
    // would be zero and may lie outside the array.
    if (i >= m_size) continue;
    u32 hi = (i >= ws && i - ws < wc) ? m_words[i - ws] : 0;
    u32 lo = (i >= ws + 1 && i - ws - 1 < wc) ? m_words[i - ws - 1] : 0;
    m_words[i] = bs ? (hi << bs) | (lo >> (32 - bs)) : hi;
  }
  return *this;
}

// Shifts the magnitude and keeps the sign, so negatives round toward zero: -5 >> 1 is -2, while -5
// / 2 is -3.
CMvHugeInteger& CMvHugeInteger::operator>>=(u32 bits) {
  const u32 wc = WordCount();
  const u32 ws = bits / 32, bs = bits % 32;
  if (ws >= wc) {
    ClearWords(m_words, m_size);
    m_sign = 0;
    return *this;
  }
  // Runs upward, since each word reads only from itself and above. Covering all wc words also
  // writes zeros to the vacated top.
  for (u32 i = 0; i < wc; ++i) {
    const u32 lo = i + ws < wc ? m_words[i + ws] : 0;
    const u32 hi = i + ws + 1 < wc ? m_words[i + ws + 1] : 0;
    m_words[i] = bs ? (lo >> bs) | (hi << (32 - bs)) : lo;
  }
  Normalize();
  return *this;
}

CMvHugeInteger& CMvHugeInteger::operator++() { return *this += One(); }
CMvHugeInteger& CMvHugeInteger::operator--() { return *this -= One(); }
CMvHugeInteger CMvHugeInteger::operator++(int) {
  CMvHugeInteger old(*this);
  ++*this;
  return old;
}
CMvHugeInteger CMvHugeInteger::operator--(int) {
  CMvHugeInteger old(*this);
  --*this;
  return old;
}
CMvHugeInteger CMvHugeInteger::operator-() const {
  CMvHugeInteger r(*this);
  return r.Negate();
}

CMvHugeInteger operator+(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger(a) += b; }
CMvHugeInteger operator-(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger(a) -= b; }
CMvHugeInteger operator*(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger(a) *= b; }
CMvHugeInteger operator/(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  CMvHugeInteger q, r;
  CMvHugeInteger::Divide(r, q, a, b);
  return q;
}
CMvHugeInteger operator%(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  CMvHugeInteger q, r;
  CMvHugeInteger::Divide(r, q, a, b);
  return r;
}
CMvHugeInteger operator/(const CMvHugeInteger& a, u32 d) {
  CMvHugeInteger q;
  CMvHugeInteger::DivideByWord(q, a, d);
  return q;
}
u32 operator%(const CMvHugeInteger& a, u32 d) { return a.ModWord(d); }
CMvHugeInteger operator<<(const CMvHugeInteger& a, u32 bits) { return CMvHugeInteger(a) <<= bits; }
CMvHugeInteger operator>>(const CMvHugeInteger& a, u32 bits) { return CMvHugeInteger(a) >>= bits; }

// ---------------------------------------------------------------------------
// Number theory.

CMvHugeInteger CMvHugeInteger::Gcd(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  CMvHugeInteger g[3] = {a.AbsoluteValue(), b.AbsoluteValue(), CMvHugeInteger()};
  if (g[1].IsZero()) return g[0];
  u32 i0 = 0, i1 = 1, i2 = 2;
  for (;;) {
    g[i2] = g[i0] % g[i1];
    if (g[i2].IsZero()) return g[i1];
    const u32 t = i0;
    i0 = i1;
    i1 = i2;
    i2 = t;
  }
}

CMvHugeInteger CMvHugeInteger::InverseMod(const CMvHugeInteger& m) const {
  if (m.IsZero()) throw CDivideByZero();
  const CMvHugeInteger mod = m.AbsoluteValue();
  CMvHugeInteger r0 = mod, r1 = *this % mod;
  CMvHugeInteger t0(0), t1(1);
  // Extended Euclid: each r stays congruent to its t times this number, modulo mod. For 3 mod 7, t
  // runs 0, 1, -2 while r runs 7, 3, 1, and -2 % 7 = 5, as 3·5 = 15 = 2·7 + 1.
  while (r1.IsNonZero()) {
    CMvHugeInteger q, rem;
    Divide(rem, q, r0, r1);
    r0.Swap(r1);
    r1.Swap(rem);
    CMvHugeInteger t2 = t0 - q * t1;
    t0.Swap(t1);
    t1.Swap(t2);
  }
  // Zero is the answer for "no inverse"; callers have to test for it. Modulus 1 also yields zero.
  if (Compare(r0, One()) != 0) return CMvHugeInteger();
  return t0 % mod;
}

u32 CMvHugeInteger::InverseMod(u32 m) const {
  if (m == 0) throw CDivideByZero();
  i64 r0 = m, r1 = ModWord(m), t0 = 0, t1 = 1;
  while (r1 != 0) {
    const i64 q = r0 / r1;
    i64 t = r0 - q * r1;
    r0 = r1;
    r1 = t;
    t = t0 - q * t1;
    t0 = t1;
    t1 = t;
  }
  if (r0 != 1) return 0;
  if (t0 < 0) t0 += m;
  return u32(t0 % m);
}

// Newton's iteration for the rounded-down root, 0 for zero and negative numbers. The start lies
// above the root, so values fall until they stop falling. For 10 it goes 8, 4, 3, and 3 again ends
// it.
CMvHugeInteger CMvHugeInteger::SquareRoot() const {
  if (!IsPositive()) return CMvHugeInteger();
  CMvHugeInteger x;
  CMvHugeInteger y = Power2((BitCount() + 2) / 2);
  do {
    x = y;
    y = (x + *this / x) >> 1;
  } while (y < x);
  return x;
}

bool CMvHugeInteger::IsSquare() const {
  const CMvHugeInteger r = SquareRoot();
  return r.Squared() == *this;
}

CMvHugeInteger CMvHugeInteger::PowerMod(const CMvHugeInteger& x, const CMvHugeInteger& e,
                                        const CMvHugeInteger& m) {
  if (e.IsNegative()) {
    // With modulus 1 a valid inverse is zero, which the test below would take for a missing one.
    if (Compare(m.AbsoluteValue(), One()) == 0) return CMvHugeInteger();
    const CMvHugeInteger inverse = (x % m).InverseMod(m);
    if (inverse.IsZero()) throw CDivideByZero();
    return PowerMod(inverse, e.AbsoluteValue(), m);
  }
  CMvModularArithmetic ma(m);
  return ma.Exponentiate(x % m, e);
}

CMvHugeInteger CMvHugeInteger::TimesMod(const CMvHugeInteger& a, const CMvHugeInteger& b,
                                        const CMvHugeInteger& m) {
  return (a * b) % m;
}

CMvHugeInteger CMvHugeInteger::ChineseRemainder(const CMvHugeInteger& xp, const CMvHugeInteger& p,
                                                const CMvHugeInteger& xq, const CMvHugeInteger& q,
                                                const CMvHugeInteger& u) {
  // x = xp + p·((xq - xp)·u mod q)
  return xp + p * TimesMod(xq - xp, u, q);
}

CMvHugeInteger CMvHugeInteger::ModularRoot(const CMvHugeInteger& a, const CMvHugeInteger& dp,
                                           const CMvHugeInteger& dq, const CMvHugeInteger& p,
                                           const CMvHugeInteger& q, const CMvHugeInteger& u) {
  const CMvHugeInteger xp = PowerMod(a % p, dp, p);
  const CMvHugeInteger xq = PowerMod(a % q, dq, q);
  return ChineseRemainder(xp, p, xq, q, u);
}

CMvHugeInteger CMvHugeInteger::ModularRoot(const CMvHugeInteger& a, const CMvHugeInteger& e,
                                           const CMvHugeInteger& p, const CMvHugeInteger& q) {
  // Exponents work modulo p - 1 and q - 1 when p and q are prime, so e is inverted there. p and q
  // must be distinct primes and e coprime to both p - 1 and q - 1 for the result to be an e-th
  // root of a modulo p·q.
  const CMvHugeInteger dp = e.InverseMod(p - One());
  const CMvHugeInteger dq = e.InverseMod(q - One());
  const CMvHugeInteger u = p.InverseMod(q);
  return ModularRoot(a, dp, dq, p, q, u);
}

CMvHugeInteger CMvHugeInteger::Power2(u32 k) {
  CMvHugeInteger r;
  r.SetBit(k, true);
  return r;
}

// ---------------------------------------------------------------------------
// Encoding.

void CMvHugeInteger::Encode(u8* output, u32 count, bool isSigned) const {
  if (isSigned && IsNegative()) {
    // Two's complement over max(byte count, count) bytes.
    const CMvHugeInteger t = Power2(8 * std::max(ByteCount(), count)) + *this;
    for (u32 i = 0; i < count; ++i) output[i] = t.GetByte(count - 1 - i);
    return;
  }
  for (u32 i = 0; i < count; ++i) output[i] = GetByte(count - 1 - i);
}

bool CMvHugeInteger::Decode(const u8* input, u32 count, bool isSigned) {
  try {
    const bool negative = isSigned && count > 0 && input[0] > 127;
    const u8 skip = negative ? 0xFF : 0x00;
    u32 start = 0;
    while (start < count && input[start] == skip) ++start;
    const u32 k = count - start;
    CMvHugeInteger v;
    v.Reset((k + 3) / 4);
    for (u32 i = 0; i < k; ++i) {
      const u32 pos = k - 1 - i;
      v.m_words[pos / 4] |= u32(input[start + i]) << (8 * (pos % 4));
    }
    if (negative) {
      // Undoes two's complement over the bytes kept. FF FE leaves FE after the skip, and 256 - 254
      // = 2 gives -2. Input of only FF bytes leaves nothing, and 2^0 - 0 = 1 gives -1.
      v = Power2(8 * k) - v;
      v.m_sign = 1;
    }
    // The value is built in v, so a failed decode leaves this number as it was.
    Swap(v);
    return true;
  } catch (const COutOfMemory&) {
    return false;
  }
}

bool CMvHugeInteger::Randomize(CMvRandomNumberGenerator& generator, u32 bits) {
  if (bits == 0) {
    *this = Zero();
    return true;
  }
  const u32 bytes = (bits + 7) / 8;
  const u8* p = generator.GetRandomBytes(bytes);
  if (!p) return false;
  if (!Decode(p, bytes, false)) return false;
  // No more bits than asked for.
  for (u32 i = bits; i < bytes * 8; ++i) SetBit(i, false);
  return true;
}

bool CMvHugeInteger::Randomize(CMvRandomNumberGenerator& generator, const CMvHugeInteger& min,
                               const CMvHugeInteger& max) {
  if (max < min) return false;
  const CMvHugeInteger range = max - min;
  const u32 bits = range.BitCount();
  CMvHugeInteger v;
  // Draws again instead of reducing, which would favour some values. With a range of 9, four bits
  // give 0 to 15 and 10 to 15 are thrown away. The top bit of the range is set, so more than half
  // of the possible draws are kept. Both bounds can be returned.
  do {
    if (!v.Randomize(generator, bits)) return false;
  } while (v > range);
  *this = v + min;
  return true;
}

// ---------------------------------------------------------------------------
// Modular arithmetic.

CMvModularArithmetic::CMvModularArithmetic(const CMvHugeInteger& modulus)
    : m_modulus(modulus), m_workspace(0u, modulus.GetSize()), m_result() {
  if (modulus.IsZero()) throw CMvHugeInteger::CDivideByZero();
}

CMvModularArithmetic::~CMvModularArithmetic() = default;

CMvHugeInteger CMvModularArithmetic::ConvertIn(const CMvHugeInteger& x) const { return x % m_modulus; }

const CMvHugeInteger& CMvModularArithmetic::MultiplicativeIdentity() { return CMvHugeInteger::One(); }

const CMvHugeInteger& CMvModularArithmetic::Multiply(const CMvHugeInteger& a, const CMvHugeInteger& b) {
  // The product is finished before m_result changes, so either argument may be the reference
  // returned by an earlier call.
  CMvHugeInteger t = (a * b) % m_modulus;
  m_result.Swap(t);
  return m_result;
}

const CMvHugeInteger& CMvModularArithmetic::Square(const CMvHugeInteger& a) {
  CMvHugeInteger t = a.Squared() % m_modulus;
  m_result.Swap(t);
  return m_result;
}

CMvHugeInteger CMvModularArithmetic::Exponentiate(const CMvHugeInteger& base,
                                                  const CMvHugeInteger& exponent) {
  CMvHugeInteger result;
  SimultaneousExponentiate(&result, base, &exponent, 1);
  return result;
}

void CMvModularArithmetic::SimultaneousExponentiate(CMvHugeInteger* results,
                                                    const CMvHugeInteger& base,
                                                    const CMvHugeInteger* exponents, u32 count) {
  // Montgomery form needs an odd modulus; an even one uses plain multiply and divide. The base is
  // converted in before, and each result out after, the shared loop.
  if (!m_modulus.IsEven()) {
    CMvMontgomeryRepresentation dr(m_modulus);
    dr.GenericSimultaneousExponentiate(results, dr.ConvertIn(base), exponents, count);
    for (u32 i = 0; i < count; ++i) results[i] = dr.ConvertOut(results[i]);
  } else {
    GenericSimultaneousExponentiate(results, base % m_modulus, exponents, count);
  }
}

u32 CMvModularArithmetic::WindowSize(u32 bits) {
  if (bits <= 17) return 1;
  if (bits <= 24) return 2;
  if (bits <= 70) return 3;
  if (bits <= 197) return 4;
  if (bits <= 539) return 5;
  if (bits <= 1434) return 6;
  return 7;
}

namespace {
// Cuts an exponent, from its low end, into windows that start at a set bit. windowBegin is the
// window's bit position and expWindow its value, which is therefore odd.
struct WindowSlider {
  CMvHugeInteger exp;
  u32 windowSize = 1;
  u32 windowBegin = 0;
  u32 expWindow = 0;
  bool firstTime = true;
  bool finished = false;

  void FindNextWindow() {
    const u32 expLen = exp.WordCount() * 32;
    // Later calls first step over the window already used. With exponent 44 and window size 3, the
    // first window is 3 at position 2 and the next is 1 at position 5: 3·4 + 1·32 = 44.
    u32 skip = firstTime ? 0 : windowSize;
    firstTime = false;
    while (!exp.GetBit(skip)) {
      if (skip >= expLen) {
        finished = true;
        return;
      }
      ++skip;
    }
    exp >>= skip;
    windowBegin += skip;
    expWindow = exp.GetBits(0, windowSize);
  }
};
}  // namespace

// Raises one base to several exponents with a single chain of squarings. Bucket k collects the
// powers of the base whose window value is 2k + 1, and the buckets are combined at the end.
// Exponent signs are ignored. A zero exponent has no window, so its buckets stay at the identity,
// as does its result.
void CMvModularArithmetic::GenericSimultaneousExponentiate(CMvHugeInteger* results,
                                                           const CMvHugeInteger& base,
                                                           const CMvHugeInteger* exponents,
                                                           u32 count) {
  std::vector<WindowSlider> sliders(count);
  std::vector<std::vector<CMvHugeInteger>> buckets(count);
  for (u32 i = 0; i < count; ++i) {
    sliders[i].exp = exponents[i].AbsoluteValue();
    sliders[i].windowSize = WindowSize(exponents[i].BitCount());
    buckets[i].assign(size_t(1) << (sliders[i].windowSize - 1), MultiplicativeIdentity());
    sliders[i].FindNextWindow();
  }
  CMvHugeInteger g = base;
  for (u32 position = 0;; ++position) {
    bool notDone = false;
    for (u32 i = 0; i < count; ++i) {
      WindowSlider& s = sliders[i];
      if (!s.finished && position == s.windowBegin) {
        // g is the base raised to 2^position here, so it must go into the buckets before it is
        // squared. Odd window values 1, 3, 5 map to 0, 1, 2.
        CMvHugeInteger& b = buckets[i][s.expWindow / 2];
        b = Multiply(b, g);
        s.FindNextWindow();
      }
      notDone = notDone || !s.finished;
    }
    if (!notDone) break;
    g = Square(g);
  }
  for (u32 i = 0; i < count; ++i) {
    std::vector<CMvHugeInteger>& b = buckets[i];
    CMvHugeInteger r = b.back();
    if (b.size() > 1) {
      // Computes the product of b[k]^(2k+1) by running products instead of separate powers. With
      // two buckets, r = b1 and b[0] becomes b0·b1, so r²·b[0] = b0·b1³.
      for (size_t j = b.size() - 2; j >= 1; --j) {
        b[j] = Multiply(b[j], b[j + 1]);
        r = Multiply(r, b[j]);
      }
      b[0] = Multiply(b[0], b[1]);
      CMvHugeInteger sq = Square(r);
      r = Multiply(sq, b[0]);
    }
    results[i] = r;
  }
}

const CMvHugeInteger& CMvModularArithmetic::MultiplicativeInverse(const CMvHugeInteger& a) {
  CMvHugeInteger t = a.InverseMod(m_modulus);
  m_result.Swap(t);
  return m_result;
}

CMvHugeInteger CMvModularArithmetic::Add(const CMvHugeInteger& a, const CMvHugeInteger& b) const {
  CMvHugeInteger r = a + b;
  // One correction is enough only because a and b are expected to be in [0, modulus). The other
  // additive methods rest on the same range.
  if (r >= m_modulus) r -= m_modulus;
  return r;
}

CMvHugeInteger CMvModularArithmetic::Subtract(const CMvHugeInteger& a, const CMvHugeInteger& b) const {
  CMvHugeInteger r = a - b;
  if (r.IsNegative()) r += m_modulus;
  return r;
}

CMvHugeInteger& CMvModularArithmetic::Accumulate(CMvHugeInteger& a, const CMvHugeInteger& b) const {
  a += b;
  if (a >= m_modulus) a -= m_modulus;
  return a;
}

CMvHugeInteger& CMvModularArithmetic::Reduce(CMvHugeInteger& a, const CMvHugeInteger& b) const {
  a -= b;
  if (a.IsNegative()) a += m_modulus;
  return a;
}

CMvHugeInteger CMvModularArithmetic::Inverse(const CMvHugeInteger& a) const {
  // The general formula would give the modulus itself for zero, which is outside the range.
  if (a.IsZero()) return CMvHugeInteger();
  return m_modulus - a;
}

CMvHugeInteger CMvModularArithmetic::Half(const CMvHugeInteger& a) const {
  if (a.IsEven()) return a >> 1;
  // Adding an odd modulus makes an odd value even without changing its residue: half of 3 mod 7 is
  // (3 + 7) / 2 = 5, and 5·2 = 10 leaves 3.
  return (a + m_modulus) >> 1;
}

// ---------------------------------------------------------------------------
// Montgomery form, R = 2^(32·n).

CMvMontgomeryRepresentation::CMvMontgomeryRepresentation(const CMvHugeInteger& modulus)
    : CMvModularArithmetic(modulus), m_u(), m_scratch(nullptr), m_scratchLength(0) {
  const u32 n = CMvHugeInteger::RoundedSize(modulus.WordCount());
  // u = modulus^-1 mod R by Newton's iteration, doubling the precision.
  u64 x = modulus.GetWord(0) | (u64(modulus.GetWord(1)) << 32);
  const u64 a64 = x;
  x = a64 % 8;  // right to 3 bits for an odd number
  // Unsigned wraparound serves as reduction mod 2^64. Five rounds take the correct bits from 3
  // through 6, 12, 24 and 48 to 64. For 3, the start is 3 since 3·3 = 9 leaves 1 mod 8, and the
  // next x is -21, where 3·(-21) = -63 leaves 1 mod 64.
  for (u32 bits = 3; bits < 64; bits *= 2) x = x * (2 - a64 * x);
  CMvHugeInteger u(0u, 2);
  u.m_words[0] = u32(x);
  u.m_words[1] = u32(x >> 32);
  for (u32 words = 2; words < n; words *= 2) {
    // One Newton step lifts the inverse from 32·words to 64·words bits.
    const CMvHugeInteger p2 = CMvHugeInteger::Power2(64 * words);
    const CMvHugeInteger mlow = modulus % p2;
    const CMvHugeInteger t = (CMvHugeInteger::Two() - mlow * u) % p2;
    u = (u * t) % p2;
  }
  u %= CMvHugeInteger::Power2(32 * n);
  m_u = u;
  // Reduce2N reads n words straight from the array, but a remainder may be stored in fewer.
  m_u.Grow(n);
  m_scratchLength = 5 * n;
  m_scratch = new (std::nothrow) u32[m_scratchLength];
  if (!m_scratch) throw CMvHugeInteger::COutOfMemory();
}

CMvMontgomeryRepresentation::~CMvMontgomeryRepresentation() { delete[] m_scratch; }

// Sets out to X / R mod modulus for a 2n-word X below modulus · R. Subtracting r·modulus clears
// the low n words, so dividing by R just means taking the high half. With R = 16, modulus 7, u = 7
// and X = 20: r = 4·7 mod 16 = 12, r·7 = 84, and the high parts give 1 - 5 = -4, then +7 = 3. It
// writes m_scratch although const, so two threads must not share one object.
void CMvMontgomeryRepresentation::Reduce2N(CMvHugeInteger& out, const u32* x) const {
  const u32 n = m_scratchLength / 5;
  u32* r = m_scratch;           // 2n: (X mod R)·u, low half kept
  u32* t = m_scratch + 2 * n;   // 2n: r·modulus
  // Both hold at least n words: the modulus its rounded size, u grown to n.
  const u32* mod = m_modulus.m_words;
  MultiplyWords(r, x, n, m_u.m_words, n);
  MultiplyWords(t, r, n, mod, n);
  CMvHugeInteger res;
  res.Reset(n);
  const u32 borrow = SubWords(res.m_words, x + n, t + n, n);
  // The addition is always made; the borrow chooses.
  u32* alt = m_scratch + 4 * n;
  AddWords(alt, res.m_words, mod, n);
  if (borrow) CopyWords(res.m_words, alt, n);
  res.Normalize();
  out.Swap(res);
}

CMvHugeInteger CMvMontgomeryRepresentation::ConvertIn(const CMvHugeInteger& x) const {
  const u32 n = m_scratchLength / 5;
  // Enters the form by multiplying with R, which costs a real division; the products that follow
  // avoid it.
  return (x << (32 * n)) % m_modulus;
}

CMvHugeInteger CMvMontgomeryRepresentation::ConvertOut(const CMvHugeInteger& x) const {
  const u32 n = m_scratchLength / 5;
  std::vector<u32> w(2 * size_t(n), 0);
  for (u32 i = 0; i < n; ++i) w[i] = x.GetWord(i);
  CMvHugeInteger r;
  // Reducing x with a zero upper half divides by R once, which removes the factor ConvertIn put
  // in.
  Reduce2N(r, w.data());
  return r;
}

const CMvHugeInteger& CMvMontgomeryRepresentation::MultiplicativeIdentity() {
  const u32 n = m_scratchLength / 5;
  // One in this form is R mod modulus. It fills the starting buckets of the exponentiation.
  CMvHugeInteger t = CMvHugeInteger::Power2(32 * n) % m_modulus;
  m_result.Swap(t);
  return m_result;
}

const CMvHugeInteger& CMvMontgomeryRepresentation::Multiply(const CMvHugeInteger& a,
                                                            const CMvHugeInteger& b) {
  const u32 n = m_scratchLength / 5;
  // Kept apart from the Scratch slots, which MultiplyWords overwrites while it reads these
  // operands. Copying pads both to exactly n words, and the product of two values in this form
  // carries R², of which Reduce2N removes one R.
  thread_local std::vector<u32> work;
  if (work.size() < 4 * size_t(n)) work.resize(4 * size_t(n));
  u32* aw = work.data();
  u32* bw = aw + n;
  u32* prod = bw + n;
  for (u32 i = 0; i < n; ++i) {
    aw[i] = a.GetWord(i);
    bw[i] = b.GetWord(i);
  }
  MultiplyWords(prod, aw, n, bw, n);
  CMvHugeInteger t;
  Reduce2N(t, prod);
  m_result.Swap(t);
  return m_result;
}

const CMvHugeInteger& CMvMontgomeryRepresentation::Square(const CMvHugeInteger& a) {
  return Multiply(a, a);
}

void CMvMontgomeryRepresentation::SimultaneousExponentiate(CMvHugeInteger* results,
                                                           const CMvHugeInteger& base,
                                                           const CMvHugeInteger* exponents,
                                                           u32 count) {
  // Unlike the base class version, this converts nothing: base and results are both in Montgomery
  // form, and the caller applies ConvertIn and ConvertOut.
  GenericSimultaneousExponentiate(results, base, exponents, count);
}

const CMvHugeInteger& CMvMontgomeryRepresentation::MultiplicativeInverse(const CMvHugeInteger& a) {
  // a = x·R; its inverse in this form is x^-1·R = a^-1·R² mod modulus.
  const u32 n = m_scratchLength / 5;
  CMvHugeInteger inv = a.InverseMod(m_modulus);
  CMvHugeInteger t;
  // Without an inverse t stays zero, the same answer the base class gives.
  if (inv.IsNonZero()) t = (inv << (64 * n)) % m_modulus;
  m_result.Swap(t);
  return m_result;
}
