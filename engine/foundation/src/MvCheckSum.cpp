/*
 * Computes CRC-32 and MD5 checksums over data added piece by piece, and supplies the block
 * functions and start states for SHA-1 and RIPEMD-160. The CRC carries one 32-bit register from
 * call to call. MD5 gathers input in a 64-byte block and runs it into four state words when more
 * data arrives or the digest is asked for. The two five-word functions do no buffering: their
 * caller hands them whole 64-byte blocks in order.
 */
#include "tinctor/foundation/MvCheckSum.h"

#include <array>
#include <cstring>

#include "tinctor/foundation/MvString.h"

namespace {

// Slice tables: kCrcTables[0] is the byte table; table k advances a byte
// that lies k positions further on, so eight bytes take one step each.
using CrcTables = std::array<std::array<u32, 256>, 8>;

// The first loop runs each byte value through eight single-bit steps. The second needs that table
// complete, since it derives table k from table k - 1 by pushing one more zero byte through it.
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (u32 i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
// A slip in the polynomial or the shifts stops the build here.
static_assert(kCrcTables[0][1] == 0x77073096u && kCrcTables[0][255] == 0x2D02EF8Du);

// Assembles the word from single bytes, so the result depends neither on the host's byte order nor
// on the alignment of p.
inline u32 LoadLE32(const u8* p) {
  return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

}  // namespace

// Goes through GetDigest, which for MD5 flushes the pending block; asking for the text in
// mid-stream therefore changes the result of later additions.
CMvString CMvCheckSum::ToString() {
  const u8* d = GetDigest();
  CMvString s;
  s.EncodeBinary(d, GetDigestSize(), true);
  return s;
}

// ---------------------------------------------------------------- CRC-32

CMvCRC32CheckSum::CMvCRC32CheckSum(const CMvString& text) {
  Reset();
  Add(reinterpret_cast<const u8*>(text.GetText()), text.GetLength());
}

u32 CMvCRC32CheckSum::TableEntry(u8 i) { return kCrcTables[0][i]; }

// Takes and returns the bare register, with no inversion at either end, so data may be split
// anywhere: feeding the result of the first part into the second gives the same value as one call
// over both.
u32 CMvCRC32CheckSum::Update(u32 reg, const void* data, u64 length) {
  const u8* p = static_cast<const u8*>(data);
  // Head bytes until the pointer is aligned for word loads.
  while (length && (reinterpret_cast<std::uintptr_t>(p) & 3)) {
    reg = kCrcTables[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
    --length;
  }
  const auto& t = kCrcTables;
  while (length >= 8) {
    // The register covers just the first four bytes, so the second word is used as read. The first
    // byte has seven more behind it in this step and takes table 7; the eighth has none and takes
    // table 0.
    u32 a = LoadLE32(p) ^ reg;
    u32 b = LoadLE32(p + 4);
    reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    length -= 8;
  }
  while (length--) reg = kCrcTables[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

// Gives the CRC of the upper-cased text without changing the text or allocating. The final
// register is returned as it stands.
u32 CMvCRC32CheckSum::ComputeUpperCase(const char* text, u64 length) {
  // Upper-cased a chunk at a time, so the word steps of Update apply.
  alignas(8) u8 chunk[64];
  u32 reg = 0xFFFFFFFFu;
  while (length) {
    // A length of 150 runs as 64, 64 and 22 bytes. The chunk is aligned, so Update skips its head
    // loop.
    u32 n = length < sizeof chunk ? u32(length) : u32(sizeof chunk);
    for (u32 i = 0; i < n; ++i) chunk[i] = u8(MvToUpper(text[i]));
    reg = Update(reg, chunk, n);
    text += n;
    length -= n;
  }
  return reg;
}

void CMvCRC32CheckSum::AddByte(u8 value) {
  m_register = kCrcTables[0][(m_register ^ value) & 0xFF] ^ (m_register >> 8);
}

// Equals four AddByte calls, low byte first. The whole value can be xored in at once because each
// step shifts the next byte down into the index position.
void CMvCRC32CheckSum::AddU32(u32 value) {
  u32 r = m_register ^ value;
  for (int k = 0; k < 4; ++k) r = kCrcTables[0][r & 0xFF] ^ (r >> 8);
  m_register = r;
}

// Stores the register low byte first, so 0x12345678 gives 78 56 34 12. The register is not
// changed, and adding may go on afterwards.
const u8* CMvCRC32CheckSum::GetDigest() {
  for (int k = 0; k < 4; ++k) m_digest[k] = u8(m_register >> (8 * k));
  return m_digest;
}

// ---------------------------------------------------------------- MD5

namespace {

inline u32 Md5F(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
inline u32 Md5G(u32 x, u32 y, u32 z) { return (x & z) | (y & ~z); }
inline u32 Md5H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
inline u32 Md5I(u32 x, u32 y, u32 z) { return y ^ (x | ~z); }

constexpr u32 kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr u32 kMd5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

}  // namespace

// Must run before the first byte is added. The block is cleared too, because Flush hashes all 64
// bytes whatever the pending count is.
void CMvMD5CheckSum::Reset() {
  m_rec.state[0] = 0x67452301u;
  m_rec.state[1] = 0xEFCDAB89u;
  m_rec.state[2] = 0x98BADCFEu;
  m_rec.state[3] = 0x10325476u;
  m_rec.pending = 0;
  std::memset(m_rec.block, 0, sizeof m_rec.block);
}

// Mixes one 64-byte block into the state. It does not touch the pending buffer, so Add can pass it
// the caller's data directly.
void CMvMD5CheckSum::ProcessBlock(const u8* block) {
  u32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
  u32 a = m_rec.state[0], b = m_rec.state[1], c = m_rec.state[2], d = m_rec.state[3];
  for (u32 i = 0; i < 64; ++i) {
    u32 f, g;
    if (i < 16) {
      f = Md5F(b, c, d);
      g = i;
    } else if (i < 32) {
      f = Md5G(b, c, d);
      // Each round visits the sixteen words in another order; here steps 16, 17 and 18 read words
      // 1, 6 and 11.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = Md5H(b, c, d);
      g = (3 * i + 5) & 15;
    } else {
      f = Md5I(b, c, d);
      g = (7 * i) & 15;
    }
    u32 t = d;
    d = c;
    c = b;
    // On the right-hand side b is still the old value, which c has just received; a must not be
    // overwritten before this sum.
    b = b + MvRotateLeft32(a + f + kMd5K[i] + x[g], kMd5S[i]);
    a = t;
  }
  // The block's result is added to the earlier state, so each block depends on those before it.
  m_rec.state[0] += a;
  m_rec.state[1] += b;
  m_rec.state[2] += c;
  m_rec.state[3] += d;
}

// Hashes the buffer as it stands, with zeros behind the pending bytes. With nothing pending it
// leaves the state alone, so a second GetDigest returns the same bytes.
void CMvMD5CheckSum::Flush() {
  if (m_rec.pending == 0) return;
  ProcessBlock(m_rec.block);
  m_rec.pending = 0;
  // Keeps the rule that bytes beyond the pending count are zero, on which the next partial block
  // relies.
  std::memset(m_rec.block, 0, sizeof m_rec.block);
}

void CMvMD5CheckSum::AddByte(u8 value) {
  // A full block waits in the buffer until another byte comes, so 64 is a valid pending count and
  // has to be emptied before the store.
  if (m_rec.pending == 64) Flush();
  m_rec.block[m_rec.pending++] = value;
}

// Fills the buffer first, then hashes whole blocks straight from data, then buffers the rest. With
// 10 bytes pending and 200 added, 54 complete the block, two blocks of 64 follow and 18 stay
// pending.
void CMvMD5CheckSum::Add(const u8* data, u32 length) {
  if (length == 0) return;
  // Summed in 64 bits, since a length near 2^32 would wrap and pass the test.
  if (u64(m_rec.pending) + length <= 64) {
    std::memcpy(m_rec.block + m_rec.pending, data, length);
    m_rec.pending += length;
    return;
  }
  if (m_rec.pending != 0) {
    u32 take = 64 - m_rec.pending;
    std::memcpy(m_rec.block + m_rec.pending, data, take);
    m_rec.pending = 64;
    data += take;
    length -= take;
    Flush();
  }
  // Stops at 64 rather than 0, so 1 to 64 bytes are left for the buffer, in line with AddByte.
  while (length > 64) {
    ProcessBlock(data);
    data += 64;
    length -= 64;
  }
  std::memcpy(m_rec.block, data, length);
  m_rec.pending = length;
}

void CMvMD5CheckSum::AddU32(u32 value) {
  // The word no longer fits whole. With 62 bytes pending, two of its bytes fill the block and the
  // other two open the next one.
  if (m_rec.pending > 60) {
    for (int k = 0; k < 4; ++k) AddByte(u8(value >> (8 * k)));
    return;
  }
  for (int k = 0; k < 4; ++k) m_rec.block[m_rec.pending + k] = u8(value >> (8 * k));
  m_rec.pending += 4;
}

// Ends the current block, so bytes added later start a new block rather than continue the partial
// one. The returned pointer refers to a member and its content is rewritten by the next call.
const u8* CMvMD5CheckSum::GetDigest() {
  Flush();
  for (int w = 0; w < 4; ++w)
    for (int k = 0; k < 4; ++k) m_digest[4 * w + k] = u8(m_rec.state[w] >> (8 * k));
  return m_digest;
}

// ---------------------------------------------------------------- SHA-1, RIPEMD-160

namespace {
// Both digests start from the same five words and the same empty block, hence the shared helper.
void ResetFiveWordState(SMvDigestState& rec) {
  rec.state[0] = 0x67452301u;
  rec.state[1] = 0xEFCDAB89u;
  rec.state[2] = 0x98BADCFEu;
  rec.state[3] = 0x10325476u;
  rec.state[4] = 0xC3D2E1F0u;
  rec.pending = 0;
  std::memset(rec.block, 0, sizeof rec.block);
}
}  // namespace

void MvResetSha1State(SMvDigestState& rec) { ResetFiveWordState(rec); }
void MvResetRipemd160State(SMvDigestState& rec) { ResetFiveWordState(rec); }

void MvSha1ProcessBlock(u32 state[5], const u8* block) {
  u32 w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadLE32(block + 4 * i);
  // Expands the sixteen words to eighty; w[16], for instance, comes from w[13], w[8], w[2] and
  // w[0], rotated by one bit.
  for (int i = 16; i < 80; ++i) w[i] = MvRotateLeft32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    u32 f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      // The majority of the three bits at each position.
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    u32 t = MvRotateLeft32(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = MvRotateLeft32(b, 30);
    b = a;
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

namespace {

inline u32 RmdF1(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
inline u32 RmdF2(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
inline u32 RmdF3(u32 x, u32 y, u32 z) { return (x | ~y) ^ z; }
inline u32 RmdF4(u32 x, u32 y, u32 z) { return (x & z) | (y & ~z); }
inline u32 RmdF5(u32 x, u32 y, u32 z) { return x ^ (y | ~z); }

// Rounds count from 0 to 4; the last one falls to the default branch.
inline u32 RmdF(int round, u32 x, u32 y, u32 z) {
  switch (round) {
    case 0: return RmdF1(x, y, z);
    case 1: return RmdF2(x, y, z);
    case 2: return RmdF3(x, y, z);
    case 3: return RmdF4(x, y, z);
    default: return RmdF5(x, y, z);
  }
}

// Word order (RL, RR) and rotation (SL, SR) for the left and right line. Step j reads entry j of
// all four tables, so they must be kept in step with one another.
constexpr u8 kRmdRL[80] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                           10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8, 3, 10, 14, 4, 9, 15, 8, 1,
                           2,  7, 0,  6, 13, 11, 5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15,
                           14, 5, 6,  2, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
constexpr u8 kRmdRR[80] = {5,  14, 7,  0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12, 6, 11, 3, 7,
                           0,  13, 5,  10, 14, 15, 8, 12, 4, 9, 1, 2, 15, 5, 1, 3, 7, 14, 6, 9,
                           11, 8,  12, 2, 10, 0, 4, 13, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13,
                           9,  7,  10, 14, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
constexpr u8 kRmdSL[80] = {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8, 7, 6, 8, 13,
                           11, 9,  7,  15, 7, 12, 15, 9, 11, 7, 13, 12, 11, 13, 6, 7, 14, 9, 13, 15,
                           14, 8,  13, 6,  5, 12, 7, 5, 11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6,
                           8,  6,  5,  12, 9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
constexpr u8 kRmdSR[80] = {8,  9,  9,  11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6, 9, 13, 15, 7,
                           12, 8,  9,  11, 7,  7,  12, 7, 6, 15, 13, 11, 9, 7, 15, 11, 8, 6, 6, 14,
                           12, 13, 5,  14, 13, 13, 7, 5, 15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9,
                           12, 5,  15, 8,  8,  5,  12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
constexpr u32 kRmdKL[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
constexpr u32 kRmdKR[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

}  // namespace

void MvRipemd160ProcessBlock(u32 state[5], const u8* block) {
  u32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
  u32 al = state[0], bl = state[1], cl = state[2], dl = state[3], el = state[4];
  // Both lines start from the same state and run over the same block independently until the final
  // sum.
  u32 ar = al, br = bl, cr = cl, dr = dl, er = el;
  for (int j = 0; j < 80; ++j) {
    int round = j / 16;
    u32 t = MvRotateLeft32(al + RmdF(round, bl, cl, dl) + x[kRmdRL[j]] + kRmdKL[round], kRmdSL[j]) + el;
    al = el;
    el = dl;
    dl = MvRotateLeft32(cl, 10);
    cl = bl;
    bl = t;
    // The right line takes the round functions in reverse: steps 0 to 15 use RmdF5 here while the
    // left line uses RmdF1.
    t = MvRotateLeft32(ar + RmdF(4 - round, br, cr, dr) + x[kRmdRR[j]] + kRmdKR[round], kRmdSR[j]) + er;
    ar = er;
    er = dr;
    dr = MvRotateLeft32(cr, 10);
    cr = br;
    br = t;
  }
  // Each new word adds one old state word and one word from each line, shifted by one place. The
  // new state[0] waits in t because the old one is still needed for state[4].
  u32 t = state[1] + cl + dr;
  state[1] = state[2] + dl + er;
  state[2] = state[3] + el + ar;
  state[3] = state[4] + al + br;
  state[4] = state[0] + bl + cr;
  state[0] = t;
}
