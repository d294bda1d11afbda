// Checksums against zlib and OpenSSL, with the engine's stated differences:
// the CRC digest is the register without the final inversion, and MD5 pads
// the last block with zeros only.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tinctor/foundation/MvCheckSum.h"
#include "tinctor/foundation/MvString.h"

namespace {

std::string S(const CMvString& s) { return std::string(s.GetText(), s.GetLength()); }

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated. Each byte is the low 8 bits of one 32-bit draw.
std::vector<u8> Bytes(size_t n, u32 seed) {
  std::mt19937 gen(seed);
  std::vector<u8> v(n);
  for (auto& b : v) b = u8(gen());
  return v;
}

// Returns false for a null digest or when OpenSSL refuses to run it. On success out is cut from
// the maximum size to the digest's real length.
bool OpenSslDigest(const EVP_MD* md, const u8* data, size_t n, std::vector<u8>& out) {
  if (!md) return false;
  unsigned int len = 0;
  out.resize(EVP_MAX_MD_SIZE);
  if (EVP_Digest(data, n, out.data(), &len, md, nullptr) != 1) return false;
  out.resize(len);
  return true;
}

TEST(Crc32, WorkedValues) {
  CMvCRC32CheckSum empty;
  // With nothing fed, the register still has its starting value of all ones.
  EXPECT_EQ(empty.GetValue(), 0xFFFFFFFFu);
  EXPECT_EQ(S(empty.ToString()), "FFFFFFFF");
  CMvCRC32CheckSum abc(CMvString("abc"));
  // The usual CRC-32 of "abc" is 0x352441C2, and its complement is 0xCADBBE3D. Digest and text
  // give the register's low byte first, hence 3D BE DB CA.
  EXPECT_EQ(abc.GetValue(), 0xCADBBE3Du);
  EXPECT_EQ(S(abc.ToString()), "3DBEDBCA");
  EXPECT_EQ(CMvCRC32CheckSum(CMvString("BASE")).GetValue(), 0x09DEEC2Au);
  EXPECT_EQ(CMvCRC32CheckSum::TableEntry(1), 0x77073096u);
  EXPECT_EQ(CMvCRC32CheckSum::TableEntry(255), 0x2D02EF8Du);
  EXPECT_EQ(abc.GetDigestSize(), 4u);
  const u8* d = abc.GetDigest();
  EXPECT_EQ(d[0], 0x3D);
  EXPECT_EQ(d[3], 0xCA);
}

TEST(Crc32, ComplementOfZlibForEveryLengthAndAlignment) {
  // The longest read starts at offset 7 and takes 4096 bytes, 4103 in all, which fits in 4200.
  std::vector<u8> data = Bytes(4200, 7);
  for (size_t offset = 0; offset < 8; ++offset) {
    // Lengths on both sides of 4, 8 and 64, at eight start offsets, reach the ends and unaligned
    // starts where code that works on whole words could go wrong.
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(9),
                     size_t(63), size_t(64), size_t(65), size_t(1000), size_t(4096)}) {
      const u8* p = data.data() + offset;
      u32 z = u32(crc32(0L, p, uInt(n)));
      CMvCRC32CheckSum c;
      c.Add(p, u32(n));
      // zlib inverts the register at the end and the engine does not, so the two results are
      // complements.
      EXPECT_EQ(c.GetValue(), ~z) << "offset " << offset << " length " << n;
    }
  }
}

TEST(Crc32, PiecesGiveTheSameRegister) {
  std::vector<u8> data = Bytes(103, 11);
  CMvCRC32CheckSum whole;
  whole.Add(data.data(), u32(data.size()));
  CMvCRC32CheckSum pieces;
  pieces.Add(data.data(), 5);
  pieces.Add(data.data() + 5, 50);
  pieces.AddByte(data[55]);
  // Built low byte first, because AddU32 must feed data[56] before data[59]. The pieces are 5 + 50
  // + 1 + 4 + 43 = 103 bytes, the whole buffer.
  u32 w = u32(data[56]) | (u32(data[57]) << 8) | (u32(data[58]) << 16) | (u32(data[59]) << 24);
  pieces.AddU32(w);
  pieces.Add(data.data() + 60, 43);
  EXPECT_EQ(pieces.GetValue(), whole.GetValue());
  CMvCRC32CheckSum bytes;
  for (u8 b : data) bytes.AddByte(b);
  EXPECT_EQ(bytes.GetValue(), whole.GetValue());
  whole.Reset();
  EXPECT_EQ(whole.GetValue(), 0xFFFFFFFFu);
}

// Standard MD5 padding, so that the engine's zero fill adds nothing.
std::vector<u8> Md5Padded(const std::vector<u8>& m) {
  std::vector<u8> p(m);
  // The 0x80 byte is added even when the length is already right. 55 bytes become 56 and need no
  // zeros, giving 64 in all; 56 bytes become 57 and are filled up to 120, giving 128.
  p.push_back(0x80);
  while (p.size() % 64 != 56) p.push_back(0);
  // The length counts the bits of the message without its padding, and is stored low byte first.
  u64 bits = u64(m.size()) * 8;
  for (int k = 0; k < 8; ++k) p.push_back(u8(bits >> (8 * k)));
  return p;
}

TEST(Md5, WorkedValues) {
  CMvMD5CheckSum empty;
  // No block was compressed, so the text is the initial state, each word written low byte first.
  EXPECT_EQ(S(empty.ToString()), "0123456789ABCDEFFEDCBA9876543210");
  CMvMD5CheckSum abc;
  abc.Add(reinterpret_cast<const u8*>("abc"), 3);
  // Differs from the standard MD5 of "abc", because the rest of the block is zeros with no 0x80
  // byte and no length.
  EXPECT_EQ(S(abc.ToString()), "8D79D3EF90251767C77913A4BC7BA7E3");
  EXPECT_EQ(abc.GetDigestSize(), 16u);
}

TEST(Md5, EqualsOpenSslOnTheStandardPaddedMessage) {
  // 55 is the longest message whose padding fits in one block; 56 and 64 need a second, and 119
  // exactly fills two.
  for (size_t n : {size_t(0), size_t(3), size_t(55), size_t(56), size_t(64), size_t(119), size_t(1000)}) {
    std::vector<u8> m = Bytes(n, u32(n) + 1);
    std::vector<u8> want;
    ASSERT_TRUE(OpenSslDigest(EVP_md5(), m.data(), m.size(), want));
    std::vector<u8> padded = Md5Padded(m);
    CMvMD5CheckSum md5;
    md5.Add(padded.data(), u32(padded.size()));
    EXPECT_EQ(std::memcmp(md5.GetDigest(), want.data(), 16), 0) << n;
    // Fed in small uneven pieces.
    CMvMD5CheckSum pieces;
    // 7 does not divide 64, so pieces cross block ends and the pending bytes must be joined
    // correctly.
    for (size_t i = 0; i < padded.size(); i += 7)
      pieces.Add(padded.data() + i, u32(std::min<size_t>(7, padded.size() - i)));
    EXPECT_EQ(std::memcmp(pieces.GetDigest(), want.data(), 16), 0) << n;
  }
}

TEST(Md5, ZeroFillInsteadOfPadding) {
  std::vector<u8> m = Bytes(64, 3);
  CMvMD5CheckSum full;
  full.Add(m.data(), 64);
  EXPECT_EQ(full.GetPending(), 64u);  // a full block stays pending
  CMvMD5CheckSum once;
  // Bypasses the pending buffer and works on the state directly, so GetDigest has nothing left to
  // compress.
  once.ProcessBlock(m.data());  // one compression from the initial state
  const u8* a = full.GetDigest();
  EXPECT_EQ(std::memcmp(a, once.GetDigest(), 16), 0);
  // The first GetDigest consumed the pending block. Compressing it again here would change the
  // result.
  EXPECT_EQ(std::memcmp(full.GetDigest(), once.GetDigest(), 16), 0);  // twice in a row

  std::vector<u8> m65 = Bytes(65, 4);
  CMvMD5CheckSum d65;
  d65.Add(m65.data(), 65);
  CMvMD5CheckSum manual;
  manual.ProcessBlock(m65.data());
  // The other 63 bytes are zero by initialization, which is the block that the engine's fill
  // should produce.
  u8 last[64] = {m65[64]};
  manual.ProcessBlock(last);
  EXPECT_EQ(std::memcmp(d65.GetDigest(), manual.GetDigest(), 16), 0);

  CMvMD5CheckSum x, y;
  x.Add(reinterpret_cast<const u8*>("abc"), 3);
  // The length is passed explicitly, so the zero byte counts as data. Under zero fill it cannot be
  // told from the fill, hence equal digests for different messages.
  y.Add(reinterpret_cast<const u8*>("abc\0"), 4);
  EXPECT_EQ(S(x.ToString()), S(y.ToString()));

  // Feeding after a digest continues from the zero-filled block.
  CMvMD5CheckSum cont;
  cont.Add(reinterpret_cast<const u8*>("ab"), 2);
  // Called for its effect: it fills "ab" to 64 bytes and compresses them, so the 'c' that follows
  // opens a new block.
  cont.GetDigest();
  cont.AddByte('c');
  CMvMD5CheckSum ref;
  u8 block[64] = {'a', 'b'};
  ref.Add(block, 64);
  ref.AddByte('c');
  EXPECT_EQ(S(cont.ToString()), S(ref.ToString()));
}

TEST(Md5, AddU32AcrossTheBlockEnd) {
  std::vector<u8> m = Bytes(61, 9);
  CMvMD5CheckSum a;
  a.Add(m.data(), 61);
  // 61 + 4 = 65 bytes: three bytes of the word complete the block and the fourth, 0x44, is left
  // pending.
  a.AddU32(0x44332211u);
  EXPECT_EQ(a.GetPending(), 1u);
  CMvMD5CheckSum b;
  b.Add(m.data(), 61);
  for (u8 x : {0x11, 0x22, 0x33, 0x44}) b.AddByte(x);
  EXPECT_EQ(S(a.ToString()), S(b.ToString()));
  CMvMD5CheckSum c;
  c.AddU32(0x44332211u);
  CMvMD5CheckSum d;
  d.Add(reinterpret_cast<const u8*>("\x11\x22\x33\x44"), 4);
  EXPECT_EQ(S(c.ToString()), S(d.ToString()));
}

TEST(Sha1Block, EqualsOpenSslWithSwappedWords) {
  // 55 + 1 + 8 = 64, so these lengths fit a single padded block, and one call of the block routine
  // gives the whole SHA-1.
  for (size_t n : {size_t(0), size_t(3), size_t(55)}) {
    std::vector<u8> m = Bytes(n, u32(n) + 20);
    std::vector<u8> want;
    ASSERT_TRUE(OpenSslDigest(EVP_sha1(), m.data(), m.size(), want));
    // One standard padded block, big-endian length.
    u8 block[64] = {};
    if (n) std::memcpy(block, m.data(), n);
    block[n] = 0x80;
    u64 bits = u64(n) * 8;
    for (int k = 0; k < 8; ++k) block[63 - k] = u8(bits >> (8 * k));
    // SHA-1 reads its words high byte first. Reversing the four bytes of each word gives the block
    // routine the byte order it expects.
    for (int w = 0; w < 16; ++w) std::swap(block[4 * w], block[4 * w + 3]), std::swap(block[4 * w + 1], block[4 * w + 2]);
    SMvDigestState rec;
    MvResetSha1State(rec);
    MvSha1ProcessBlock(rec.state, block);
    u8 got[20];
    // The state words are written high byte first, as SHA-1 defines its digest.
    for (int w = 0; w < 5; ++w)
      for (int k = 0; k < 4; ++k) got[4 * w + k] = u8(rec.state[w] >> (24 - 8 * k));
    EXPECT_EQ(std::memcmp(got, want.data(), 20), 0) << n;
  }
}

TEST(Ripemd160Block, EqualsOpenSsl) {
  const EVP_MD* md = EVP_get_digestbyname("RIPEMD160");
  std::vector<u8> probe;
  // A digest may be found by name and still fail to run, so the probe hashes an empty message, and
  // the test is skipped if either step fails.
  if (!OpenSslDigest(md, nullptr, 0, probe)) GTEST_SKIP() << "OpenSSL offers no RIPEMD-160 here";
  for (size_t n : {size_t(0), size_t(3), size_t(55), size_t(100)}) {
    std::vector<u8> m = Bytes(n, u32(n) + 40);
    std::vector<u8> want;
    ASSERT_TRUE(OpenSslDigest(md, m.data(), m.size(), want));
    std::vector<u8> padded = Md5Padded(m);  // the same little-endian padding
    SMvDigestState rec;
    MvResetRipemd160State(rec);
    // The state carries over from block to block: 100 bytes are padded to 128 and take two calls.
    for (size_t i = 0; i < padded.size(); i += 64) MvRipemd160ProcessBlock(rec.state, padded.data() + i);
    u8 got[20];
    // Unlike SHA-1, RIPEMD-160 writes its state words low byte first.
    for (int w = 0; w < 5; ++w)
      for (int k = 0; k < 4; ++k) got[4 * w + k] = u8(rec.state[w] >> (8 * k));
    EXPECT_EQ(std::memcmp(got, want.data(), 20), 0) << n;
  }
}

}  // namespace
