/*
 * Implements AES with tables computed at compile time, two random byte generators, and the
 * deciphering of data files. DecipherDataFile ties them together: a seed drives the
 * multiply-with-carry generator, its output becomes a 32-byte key, and the cipher decrypts the
 * buffer in place. SetKey must succeed before Process, and it fixes the direction, because the
 * round keys for decryption are stored in another form. Key material and intermediate blocks are
 * wiped after use.
 */
#include "tinctor/foundation/MvCipher.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_random.h"
#include "tinctor/kernels/byteorder.h"

namespace {

// ---- tables, built at compile time from the field arithmetic of FIPS-197

constexpr u8 Mul2(u8 x) { return static_cast<u8>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }
// Shift-and-add multiplication with xor as the addition: 3 times 7 is 3 ^ 6 ^ 12 = 9.
constexpr u8 Mul(u8 a, u8 b) {
  u8 r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Mul2(a);
    b >>= 1;
  }
  return r;
}

// Finds each inverse by trial, then xors it with its four left rotations and 0x63. For x = 1 the
// inverse is 1, the xor gives 0x1F and the entry is 0x7C; 0 has no inverse and gives 0x63.
constexpr std::array<u8, 256> MakeSBox() {
  std::array<u8, 256> s{};
  for (int x = 0; x < 256; ++x) {
    u8 inv = 0;
    if (x) {
      for (int y = 1; y < 256; ++y)
        if (Mul(static_cast<u8>(x), static_cast<u8>(y)) == 1) inv = static_cast<u8>(y);
    }
    u8 b = inv, r = inv;
    for (int i = 0; i < 4; ++i) {
      b = static_cast<u8>((b << 1) | (b >> 7));
      r ^= b;
    }
    s[x] = static_cast<u8>(r ^ 0x63);
  }
  return s;
}

constexpr std::array<u8, 256> kS = MakeSBox();

constexpr std::array<u8, 256> MakeInverse(const std::array<u8, 256>& s) {
  std::array<u8, 256> inv{};
  for (int x = 0; x < 256; ++x) inv[s[x]] = static_cast<u8>(x);
  return inv;
}

constexpr std::array<u8, 256> kSi = MakeInverse(kS);

constexpr u32 Word(u8 a, u8 b, u8 c, u8 d) {
  return (static_cast<u32>(a) << 24) | (static_cast<u32>(b) << 16) | (static_cast<u32>(c) << 8) | d;
}
constexpr u32 Ror8(u32 v) { return (v >> 8) | (v << 24); }

// te joins the S-box with the column mixing of encryption, td the inverse S-box with the inverse
// mixing, so a round becomes four lookups and xors per word.
struct Tables {
  u32 te[4][256];
  u32 td[4][256];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    u8 s = kS[x];
    u32 e = Word(Mul(s, 2), s, s, Mul(s, 3));
    u8 i = kSi[x];
    u32 d = Word(Mul(i, 14), Mul(i, 9), Mul(i, 13), Mul(i, 11));
    // Table k is table 0 rotated right by k bytes, which saves the rotation at run time: te[0][0]
    // is 0xC66363A5 and te[1][0] is 0xA5C66363.
    for (int k = 0; k < 4; ++k) {
      t.te[k][x] = e;
      t.td[k][x] = d;
      e = Ror8(e);
      d = Ror8(d);
    }
  }
  return t;
}

constexpr Tables kT = MakeTables();

constexpr u32 kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                           0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

u32 SubWord(u32 w) {
  return Word(kS[w >> 24], kS[(w >> 16) & 0xFF], kS[(w >> 8) & 0xFF], kS[w & 0xFF]);
}

u32 LoadBE(const u8* p) { return Word(p[0], p[1], p[2], p[3]); }
void StoreBE(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

void Wipe(void* p, size_t n) {
  // explicit_bzero is not optimised away, as a plain memset just before a free could be.
  if (p && n) explicit_bzero(p, n);
}

}  // namespace

void SwapBytes32(u32* words, u32 count) {
  if (count) Tinctor::SwapByteOrder32(words, words, count);
}

// ---------------------------------------------------------------- AES

CMvRijndaelBlockCipher::~CMvRijndaelBlockCipher() { WipeKeys(); }

// The size comes from m_rounds, so this has to run before SetKey stores a new round count.
void CMvRijndaelBlockCipher::WipeKeys() {
  if (m_roundKeys) {
    Wipe(m_roundKeys, sizeof(u32) * 4 * (m_rounds + 1));
    delete[] m_roundKeys;
    m_roundKeys = nullptr;
  }
}

// Builds the new schedule in separate memory and drops the old one only after the checks and the
// allocation have succeeded, so a failed call leaves the earlier key usable.
bool CMvRijndaelBlockCipher::SetKey(bool decrypt, const u8* key, u32 keyBytes) {
  if (!key || (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)) return false;
  // Keys of 16, 24 and 32 bytes give 10, 12 and 14 rounds, and so 44, 52 and 60 schedule words.
  u32 rounds = keyBytes / 4 + 6;
  u32 words = 4 * (rounds + 1);
  u32* rk = new (std::nothrow) u32[words];
  if (!rk) return false;
  WipeKeys();
  const u32 nk = keyBytes / 4;
  std::memcpy(rk, key, keyBytes);
  SwapBytes32(rk, nk);  // the first key byte is the top byte of word 0
  for (u32 i = nk; i < words; ++i) {
    u32 t = rk[i - 1];
    // Every nk-th word is rotated by one byte, substituted and xored with a round constant. A
    // 32-byte key also substitutes halfway between: word 8 takes kRcon[0], word 12 just SubWord.
    if (i % nk == 0)
      t = SubWord((t << 8) | (t >> 24)) ^ kRcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      t = SubWord(t);
    rk[i] = rk[i - nk] ^ t;
  }
  if (decrypt) {
    // The equivalent inverse cipher: rounds in reverse, InvMixColumns on
    // every round key but the first and the last.
    for (u32 i = 0, j = 4 * rounds; i < j; i += 4, j -= 4)
      for (u32 k = 0; k < 4; ++k) {
        u32 t = rk[i + k];
        rk[i + k] = rk[j + k];
        rk[j + k] = t;
      }
    for (u32 r = 1; r < rounds; ++r) {
      u32* w = rk + 4 * r;
      for (u32 k = 0; k < 4; ++k) {
        u32 v = w[k];
        // The td tables contain the inverse S-box; indexing them through kS cancels it and leaves
        // the inverse column mixing alone.
        w[k] = kT.td[0][kS[v >> 24]] ^ kT.td[1][kS[(v >> 16) & 0xFF]] ^
               kT.td[2][kS[(v >> 8) & 0xFF]] ^ kT.td[3][kS[v & 0xFF]];
      }
    }
  }
  m_roundKeys = rk;
  m_rounds = rounds;
  m_decrypt = decrypt;
  return true;
}

// Needs a schedule made for encryption. Each output word takes its bytes from four successive
// state words, which performs the row shift; the input is fully read before out is written, so
// both may be the same array.
void CMvRijndaelBlockCipher::EncryptBlock(const u32 in[4], u32 out[4]) const {
  const u32* rk = m_roundKeys;
  u32 s0 = in[0] ^ rk[0], s1 = in[1] ^ rk[1], s2 = in[2] ^ rk[2], s3 = in[3] ^ rk[3];
  for (u32 r = 1; r < m_rounds; ++r) {
    rk += 4;
    u32 t0 = kT.te[0][s0 >> 24] ^ kT.te[1][(s1 >> 16) & 0xFF] ^ kT.te[2][(s2 >> 8) & 0xFF] ^
             kT.te[3][s3 & 0xFF] ^ rk[0];
    u32 t1 = kT.te[0][s1 >> 24] ^ kT.te[1][(s2 >> 16) & 0xFF] ^ kT.te[2][(s3 >> 8) & 0xFF] ^
             kT.te[3][s0 & 0xFF] ^ rk[1];
    u32 t2 = kT.te[0][s2 >> 24] ^ kT.te[1][(s3 >> 16) & 0xFF] ^ kT.te[2][(s0 >> 8) & 0xFF] ^
             kT.te[3][s1 & 0xFF] ^ rk[2];
    u32 t3 = kT.te[0][s3 >> 24] ^ kT.te[1][(s0 >> 16) & 0xFF] ^ kT.te[2][(s1 >> 8) & 0xFF] ^
             kT.te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round has no column mixing, so it uses the bare S-box instead of the te tables.
  out[0] = Word(kS[s0 >> 24], kS[(s1 >> 16) & 0xFF], kS[(s2 >> 8) & 0xFF], kS[s3 & 0xFF]) ^ rk[0];
  out[1] = Word(kS[s1 >> 24], kS[(s2 >> 16) & 0xFF], kS[(s3 >> 8) & 0xFF], kS[s0 & 0xFF]) ^ rk[1];
  out[2] = Word(kS[s2 >> 24], kS[(s3 >> 16) & 0xFF], kS[(s0 >> 8) & 0xFF], kS[s1 & 0xFF]) ^ rk[2];
  out[3] = Word(kS[s3 >> 24], kS[(s0 >> 16) & 0xFF], kS[(s1 >> 8) & 0xFF], kS[s2 & 0xFF]) ^ rk[3];
}

// Mirrors EncryptBlock with the row shift running the other way (s0, s3, s2, s1) and needs the
// reversed schedule that SetKey builds for decryption.
void CMvRijndaelBlockCipher::DecryptBlock(const u32 in[4], u32 out[4]) const {
  const u32* rk = m_roundKeys;
  u32 s0 = in[0] ^ rk[0], s1 = in[1] ^ rk[1], s2 = in[2] ^ rk[2], s3 = in[3] ^ rk[3];
  for (u32 r = 1; r < m_rounds; ++r) {
    rk += 4;
    u32 t0 = kT.td[0][s0 >> 24] ^ kT.td[1][(s3 >> 16) & 0xFF] ^ kT.td[2][(s2 >> 8) & 0xFF] ^
             kT.td[3][s1 & 0xFF] ^ rk[0];
    u32 t1 = kT.td[0][s1 >> 24] ^ kT.td[1][(s0 >> 16) & 0xFF] ^ kT.td[2][(s3 >> 8) & 0xFF] ^
             kT.td[3][s2 & 0xFF] ^ rk[1];
    u32 t2 = kT.td[0][s2 >> 24] ^ kT.td[1][(s1 >> 16) & 0xFF] ^ kT.td[2][(s0 >> 8) & 0xFF] ^
             kT.td[3][s3 & 0xFF] ^ rk[2];
    u32 t3 = kT.td[0][s3 >> 24] ^ kT.td[1][(s2 >> 16) & 0xFF] ^ kT.td[2][(s1 >> 8) & 0xFF] ^
             kT.td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  out[0] = Word(kSi[s0 >> 24], kSi[(s3 >> 16) & 0xFF], kSi[(s2 >> 8) & 0xFF], kSi[s1 & 0xFF]) ^ rk[0];
  out[1] = Word(kSi[s1 >> 24], kSi[(s0 >> 16) & 0xFF], kSi[(s3 >> 8) & 0xFF], kSi[s2 & 0xFF]) ^ rk[1];
  out[2] = Word(kSi[s2 >> 24], kSi[(s1 >> 16) & 0xFF], kSi[(s0 >> 8) & 0xFF], kSi[s3 & 0xFF]) ^ rk[2];
  out[3] = Word(kSi[s3 >> 24], kSi[(s2 >> 16) & 0xFF], kSi[(s1 >> 8) & 0xFF], kSi[s0 & 0xFF]) ^ rk[3];
}

// Without an iv each block is processed by itself; with one, blocks are chained through the
// previous ciphertext. The length must be a multiple of 16, and 0 succeeds without output. The
// caller's iv is not updated, so continuing a chain takes the last ciphertext block as the next
// iv.
bool CMvRijndaelBlockCipher::Process(u8* out, const u8* iv, const u8* in, u32 bytes) {
  if (!m_roundKeys || bytes % 16 != 0) return false;
  u32 chain[4] = {0, 0, 0, 0};
  if (iv)
    for (int k = 0; k < 4; ++k) chain[k] = LoadBE(iv + 4 * k);
  for (u32 at = 0; at < bytes; at += 16) {
    u32 block[4], result[4];
    for (int k = 0; k < 4; ++k) block[k] = LoadBE(in + at + 4 * k);  // whole block first
    if (!iv) {
      if (m_decrypt)
        DecryptBlock(block, result);
      else
        EncryptBlock(block, result);
    } else if (!m_decrypt) {
      for (int k = 0; k < 4; ++k) block[k] ^= chain[k];
      EncryptBlock(block, result);
      std::memcpy(chain, result, sizeof chain);
    } else {
      DecryptBlock(block, result);
      for (int k = 0; k < 4; ++k) result[k] ^= chain[k];
      // Saved from the local copy, since with in-place use the store below overwrites the
      // ciphertext.
      std::memcpy(chain, block, sizeof chain);
    }
    for (int k = 0; k < 4; ++k) StoreBE(out + at + 4 * k, result[k]);
    Wipe(block, sizeof block);
    Wipe(result, sizeof result);
  }
  Wipe(chain, sizeof chain);
  return true;
}

// ---------------------------------------------------------------- generators

CMvRandomNumberGenerator::~CMvRandomNumberGenerator() {
  Wipe(m_buffer, m_bufferSize);
  std::free(m_buffer);
}

// Returns the generator's own buffer, which the next call overwrites or replaces; the caller must
// not free it. Null means that allocation or generation failed.
const u8* CMvRandomNumberGenerator::GetRandomBytes(u32 count) {
  if (m_bufferSize < count || !m_buffer) {
    Wipe(m_buffer, m_bufferSize);
    std::free(m_buffer);
    // At least one byte is requested, so a count of 0 still yields a non-null pointer.
    m_buffer = static_cast<u8*>(std::malloc(count ? count : 1));
    m_bufferSize = m_buffer ? count : 0;
    if (!m_buffer) return nullptr;
  }
  return GenerateBytes(m_buffer, count) ? m_buffer : nullptr;
}

CMvMersenneTwister::CMvMersenneTwister(u32 seed) {
  u32 s = seed;
  u32* fields[5] = {&m_x1, &m_x2, &m_x3, &m_x4, &m_carry};
  for (u32* f : fields) {
    // The subtraction keeps seed 0 from giving an all-zero state: the first field becomes
    // 0xFFFFFFFF.
    s = s * 29943829u - 1u;
    *f = s;
  }
  // A null target runs 19 steps and discards their output, which spreads the seed through the
  // state.
  GenerateBytes(nullptr, 76);
}

CMvMersenneTwister::~CMvMersenneTwister() {
  Wipe(&m_x1, sizeof m_x1);
  Wipe(&m_x2, sizeof m_x2);
  Wipe(&m_x3, sizeof m_x3);
  Wipe(&m_x4, sizeof m_x4);
  Wipe(&m_carry, sizeof m_carry);
}

void CMvMersenneTwister::Step() {
  // The factors add up to less than 2^31, so the sum including the carry fits in 64 bits. The low
  // half is the new value, the high half the next carry.
  u64 t = 5115ull * m_x1 + 1776ull * m_x2 + 1492ull * m_x3 + 2111111111ull * m_x4 + m_carry;
  m_x4 = m_x3;
  m_x3 = m_x2;
  m_x2 = m_x1;
  m_x1 = static_cast<u32>(t);
  m_carry = static_cast<u32>(t >> 32);
}

// Each step yields four bytes, low byte first, and unused ones are dropped. Asking for 6 and then
// 2 bytes thus takes three steps and differs from asking for 8 at once.
bool CMvMersenneTwister::GenerateBytes(u8* out, u32 count) {
  for (u32 done = 0; done < count; done += 4) {
    Step();
    if (out)
      for (u32 k = 0; k < 4 && done + k < count; ++k) out[done + k] = static_cast<u8>(m_x1 >> (8 * k));
  }
  return true;
}

CMvDefaultRNG::CMvDefaultRNG() : m_ready(mvos::SystemRandomAvailable()) {}

bool CMvDefaultRNG::GenerateBytes(u8* out, u32 count) {
  if (!m_ready) return false;
  // A count of 0 succeeds even with a null target.
  if (count == 0) return true;
  return out && mvos::SystemRandom(out, count);
}

// ---------------------------------------------------------------- data files

bool DecipherDataFile(u8* data, u32& size, const char tag[4], u32 seed) {
  // Without a tag the whole buffer is ciphertext (a script block's body).
  const u32 skip = tag ? 4 : 0;
  // Data without the expected tag counts as plain and is left as it is, with success reported.
  if (!data || (tag && (size <= 4 || std::memcmp(data, tag, 4) != 0))) return true;
  u32 body = size - skip;
  if (body == 0 || body % 16 != 0) {
    // Every failure from here on reports a size of 0, so the caller cannot take ciphertext for
    // content.
    size = 0;
    return false;
  }
  u8 key[32];
  bool ok;
  {
    CMvMersenneTwister generator(seed);
    generator.GenerateBytes(key, sizeof key);
    CMvRijndaelBlockCipher cipher;
    ok = cipher.SetKey(true, key, sizeof key);
    Wipe(key, sizeof key);
    // Output starts at data, over the tag, so the plain text moves forward by four bytes. This
    // works because Process loads each block whole before storing: bytes 4 to 19 are read, 0 to 15
    // written, and the next read starts at 20.
    ok = ok && cipher.Process(data, nullptr, data + skip, body);
  }
  size = ok ? body : 0;
  return ok;
}
