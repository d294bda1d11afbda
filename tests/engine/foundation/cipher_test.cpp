// AES against FIPS-197 and OpenSSL's command line, the generators and the
// data-file routine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/MvDataFileTesting.h"
#include "tinctor/foundation/MvCipher.h"
#include "test_folder.h"

namespace {

// Takes two digits at a time and stops at the end of the text, so a single digit left over is
// ignored.
std::vector<u8> Hex(const char* text) {
  std::vector<u8> out;
  for (const char* p = text; p[0] && p[1]; p += 2) out.push_back(static_cast<u8>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
  return out;
}

std::string ToHex(const u8* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Uses EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in
// a function that returns one.
std::vector<u8> RandomBytes(size_t n) {
  std::vector<u8> v(n);
  CMvDefaultRNG rng;
  EXPECT_TRUE(rng.IsReady());
  EXPECT_TRUE(rng.GenerateBytes(v.data(), static_cast<u32>(n)));
  return v;
}

// The program's operator new and delete keep each block's size in front of
// it, so that while a watch is on, every block given back is checked for
// bytes left standing (the round keys of a cipher must be wiped first).
std::atomic<bool> g_watching{false};
// Both counters are global to the program, so a block freed by any thread during a watch is
// counted. A test sets them to 0 before it starts watching.
std::atomic<int> g_freedWhileWatching{0};
std::atomic<int> g_freedWithBytes{0};

// More than a size_t needs: a step of 16 keeps the caller's pointer on a 16-byte boundary wherever
// malloc returned one.
constexpr std::size_t kHead = 16;

// The caller gets the address just after the head, so the block may only be given back through
// Release, which steps back to the head.
void* Allocate(std::size_t n) noexcept {
  char* p = static_cast<char*>(std::malloc(n + kHead));
  if (!p) return nullptr;
  std::memcpy(p, &n, sizeof n);
  return p + kHead;
}

// While a watch is on, the block is scanned before it goes back to malloc, using the size kept in
// the head. Null is ignored, as delete requires.
void Release(void* q) noexcept {
  if (!q) return;
  char* p = static_cast<char*>(q) - kHead;
  if (g_watching.load()) {
    std::size_t n;
    std::memcpy(&n, p, sizeof n);
    g_freedWhileWatching.fetch_add(1);
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<const char*>(q)[i] != 0) {
        // Counts blocks and not bytes: the scan stops at the first byte that is not zero.
        g_freedWithBytes.fetch_add(1);
        break;
      }
  }
  // malloc returned the head's address, so that is what free must get, not q.
  std::free(p);
}

// The ordinary forms of operator new must not return null, so failure becomes an exception here.
// The nothrow forms call Allocate directly.
void* AllocateOrThrow(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}

}  // namespace

// These forms are replaced together because they share one block layout. Memory from a different
// operator new would have no head, and Release would read a size that is not there.
void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size passed by a sized delete is ignored, as the head already holds the size that was asked
// for.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// Replacing a key and destroying the cipher both give back wiped round keys.
TEST(Cipher, RoundKeysAreWipedBeforeTheyAreFreed) {
  const std::vector<u8> key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  auto* cipher = new CMvRijndaelBlockCipher;
  // The first schedule is created before the watch starts, so that replacing it is what the watch
  // sees.
  ASSERT_TRUE(cipher->SetKey(false, key.data(), 32));
  g_freedWhileWatching = 0;
  g_freedWithBytes = 0;
  // The watch covers just the one call. Its result is kept in a variable and checked afterwards,
  // since an assertion could free memory of its own and disturb the count.
  g_watching = true;
  const bool rekeyed = cipher->SetKey(true, key.data(), 16);
  g_watching = false;
  EXPECT_TRUE(rekeyed);
  EXPECT_EQ(g_freedWhileWatching.load(), 1);  // the old schedule
  EXPECT_EQ(g_freedWithBytes.load(), 0);
  // The object itself holds no key bytes: only its schedule is checked.
  CMvRijndaelBlockCipher other;
  ASSERT_TRUE(other.SetKey(false, key.data(), 24));
  g_freedWhileWatching = 0;
  g_watching = true;
  // The destructor is called by hand so that the watch sees nothing but its work.
  other.~CMvRijndaelBlockCipher();
  g_watching = false;
  // Builds a new object in the same place, because the destructor runs once more at the end of the
  // scope and needs a live object.
  new (&other) CMvRijndaelBlockCipher;
  EXPECT_EQ(g_freedWhileWatching.load(), 1);
  EXPECT_EQ(g_freedWithBytes.load(), 0);
  delete cipher;
}

// A generator's state (which a key was made from) does not outlive it: the
// bytes where two differently seeded generators differ are zero afterwards.
TEST(Generators, TheStateIsWipedWithTheGenerator) {
  // Raw storage keeps the bytes readable after the destructor has run, which the storage of a
  // deleted object would not.
  alignas(CMvMersenneTwister) unsigned char a[sizeof(CMvMersenneTwister)];
  alignas(CMvMersenneTwister) unsigned char b[sizeof(CMvMersenneTwister)];
  // Zeroed first, so that bytes the constructor does not write, such as padding, are equal in both
  // buffers and are not taken for state.
  std::memset(a, 0, sizeof a);
  std::memset(b, 0, sizeof b);
  auto* ga = new (a) CMvMersenneTwister(981229201u);
  auto* gb = new (b) CMvMersenneTwister(12345u);
  std::vector<size_t> state;
  // Bytes that are equal in both objects, such as a shared table pointer, say nothing about the
  // seed and are left out.
  for (size_t i = 0; i < sizeof a; ++i)
    if (a[i] != b[i]) state.push_back(i);
  // Guards against a list so short that the loop below proves little. Two seeds may give equal
  // values in some state bytes, so the limit is a minimum and not an exact size.
  ASSERT_GE(state.size(), 12u);
  ga->~CMvMersenneTwister();
  gb->~CMvMersenneTwister();
  // Stores to an object at the end of its life may be optimized away, which would show here as
  // bytes that are still set.
  for (size_t i : state) {
    EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(b[i], 0) << i;
  }
}

TEST(Cipher, Fips197ExampleVectorsInBothDirectionsAlsoInPlace) {
  struct Case {
    const char* key;
    const char* cipher;
    u32 rounds;
  };
  // Rounds are the key's length in 32-bit words plus 6: 16 bytes give 4 + 6 = 10, 24 give 12 and
  // 32 give 14.
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089", 14},
  };
  const std::vector<u8> plain = Hex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    std::vector<u8> key = Hex(c.key);
    CMvRijndaelBlockCipher enc, dec;
    ASSERT_TRUE(enc.SetKey(false, key.data(), static_cast<u32>(key.size())));
    ASSERT_TRUE(dec.SetKey(true, key.data(), static_cast<u32>(key.size())));
    EXPECT_EQ(enc.GetRounds(), c.rounds);
    u8 out[16];
    // A null initialization vector selects ECB, where each block is enciphered alone, as the
    // example vectors need.
    ASSERT_TRUE(enc.Process(out, nullptr, plain.data(), 16));
    EXPECT_EQ(ToHex(out, 16), c.cipher);
    u8 back[16];
    ASSERT_TRUE(dec.Process(back, nullptr, out, 16));
    EXPECT_EQ(ToHex(back, 16), ToHex(plain.data(), 16));
    std::vector<u8> inPlace = plain;
    // Output and input are the same buffer, so a block must be read completely before its result
    // is written.
    ASSERT_TRUE(enc.Process(inPlace.data(), nullptr, inPlace.data(), 16));
    EXPECT_EQ(ToHex(inPlace.data(), 16), c.cipher);
    ASSERT_TRUE(dec.Process(inPlace.data(), nullptr, inPlace.data(), 16));
    EXPECT_EQ(inPlace, plain);
  }
}

TEST(Cipher, KeyLengthsBlockMultiplesAndTheSizes) {
  CMvRijndaelBlockCipher c;
  u8 key[40] = {};
  u8 buf[32] = {};
  EXPECT_FALSE(c.Process(buf, nullptr, buf, 16));  // no key yet
  // Key sizes go from 16 to 32 in steps of 8: 20 falls between two steps and 40 lies above the
  // maximum.
  EXPECT_FALSE(c.SetKey(false, key, 20));
  EXPECT_FALSE(c.SetKey(false, key, 40));
  ASSERT_TRUE(c.SetKey(false, key, 16));
  // The refused call also asked for the other direction. Neither the direction nor the round count
  // may change before the key is accepted.
  EXPECT_FALSE(c.SetKey(true, key, 20));  // a refused key keeps the old one
  EXPECT_FALSE(c.IsDecrypting());
  EXPECT_EQ(c.GetRounds(), 10u);
  // 17 bytes are not whole blocks and are refused, while a length of 0 is valid and does nothing.
  EXPECT_FALSE(c.Process(buf, nullptr, buf, 17));
  EXPECT_TRUE(c.Process(buf, nullptr, buf, 0));
  EXPECT_EQ(c.GetBlockSize(), 16u);
  EXPECT_EQ(c.GetMinKeySize(), 16u);
  EXPECT_EQ(c.GetDefaultKeySize(), 16u);
  EXPECT_EQ(c.GetMaxKeySize(), 32u);
  EXPECT_EQ(c.GetKeySizeStep(), 8u);
}

TEST(Cipher, CbcRoundTripsAndTheOutputMayStartBeforeTheInput) {
  std::vector<u8> key = RandomBytes(32), iv = RandomBytes(16), data = RandomBytes(16 * 37);
  CMvRijndaelBlockCipher enc, dec;
  ASSERT_TRUE(enc.SetKey(false, key.data(), 32));
  ASSERT_TRUE(dec.SetKey(true, key.data(), 32));
  std::vector<u8> work = data;
  ASSERT_TRUE(enc.Process(work.data(), iv.data(), work.data(), static_cast<u32>(work.size())));
  EXPECT_NE(work, data);
  // In CBC each plain block also needs the previous cipher block, which deciphering in place has
  // already overwritten, so the cipher must keep a copy. The same vector serves both calls, so
  // Process must leave it unchanged.
  ASSERT_TRUE(dec.Process(work.data(), iv.data(), work.data(), static_cast<u32>(work.size())));
  EXPECT_EQ(work, data);
  // ECB into a buffer 4 bytes before its input, as the data files do.
  std::vector<u8> shifted(4 + data.size());
  std::vector<u8> expect(data.size());
  ASSERT_TRUE(enc.Process(expect.data(), nullptr, data.data(), static_cast<u32>(data.size())));
  std::copy(expect.begin(), expect.end(), shifted.begin() + 4);
  // Block 0 is read from bytes 4 to 19 and written to 0 to 15; the next input starts at 20. Going
  // forward, the output covers part of the block just read but never one still to come.
  ASSERT_TRUE(dec.Process(shifted.data(), nullptr, shifted.data() + 4, static_cast<u32>(data.size())));
  // The plain text ends 4 bytes before the buffer does, so just the first data.size() bytes are
  // compared.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), shifted.begin()));
}

TEST(Cipher, AgreesWithOpenSslOnRandomData) {
  TestFolder t;
  std::vector<u8> key = RandomBytes(32), iv = RandomBytes(16), data = RandomBytes(16 * 1000);
  std::string in = t.Path("in"), out = t.Path("out");
  ASSERT_TRUE(WriteFileBytes(in, data));
  CMvRijndaelBlockCipher enc;
  ASSERT_TRUE(enc.SetKey(false, key.data(), 32));
  for (bool cbc : {false, true}) {
    // -K passes the key itself, so no password derivation or salt header is involved, and -nopad
    // keeps the output as long as the input, as Process does.
    std::string cmd = std::string("openssl enc ") + (cbc ? "-aes-256-cbc" : "-aes-256-ecb") +
                      " -nopad -K " + ToHex(key.data(), 32) +
                      (cbc ? " -iv " + ToHex(iv.data(), 16) : std::string()) + " -in '" + in +
                      "' -out '" + out + "'";
    // Needs the openssl program on the path. If it is missing or rejects an option, the status is
    // not 0 and the test fails here.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<u8> theirs = ReadFileBytes(out);
    std::vector<u8> ours(data.size());
    ASSERT_TRUE(enc.Process(ours.data(), cbc ? iv.data() : nullptr, data.data(),
                            static_cast<u32>(data.size())));
    EXPECT_EQ(ours, theirs) << (cbc ? "cbc" : "ecb");
    // And OpenSSL's output deciphers back to the data.
    CMvRijndaelBlockCipher dec;
    ASSERT_TRUE(dec.SetKey(true, key.data(), 32));
    std::vector<u8> back(theirs.size());
    ASSERT_TRUE(dec.Process(back.data(), cbc ? iv.data() : nullptr, theirs.data(),
                            static_cast<u32>(theirs.size())));
    EXPECT_EQ(back, data);
  }
}

TEST(Cipher, SwapBytes32ReversesEachWordForAnyCount) {
  // Counts on both sides of 8 and 16, and 0, cover the leftover words that a routine working in
  // groups must handle singly.
  for (u32 n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 100u}) {
    std::vector<u32> w(n + 1);
    // For i = 1 the word is 0x11121314 and must become 0x14131211. The four bytes of a word
    // differ, so a wrong order shows.
    for (u32 i = 0; i < n; ++i) w[i] = 0x01020304u + i * 0x10101010u;
    w[n] = 0xCAFEF00Du;  // guard
    std::vector<u32> expect = w;
    for (u32 i = 0; i < n; ++i) expect[i] = __builtin_bswap32(w[i]);
    SwapBytes32(w.data(), n);
    EXPECT_EQ(w, expect) << n;
  }
}

// ---- generators -------------------------------------------------------------

namespace {
// The recurrence written out once more, from the seed.
std::vector<u32> Outputs(u32 seed, int n) {
  u32 s = seed, v[5];
  // Each state word comes from the one before it, modulo 2^32. Seed 0 is usable too: its first
  // word is 0 - 1 = 0xFFFFFFFF.
  for (u32& x : v) x = s = s * 29943829u - 1u;
  std::vector<u32> out;
  // The first 19 results only mix the state and are dropped, so output starts with the twentieth
  // step.
  for (int i = 0; i < 19 + n; ++i) {
    // The factors and the carry add up to less than 2^31 times a 32-bit value, so the sum stays
    // below 2^63 and cannot overflow. Its low half is the new output, its high half the next
    // carry.
    u64 t = 5115ull * v[0] + 1776ull * v[1] + 1492ull * v[2] + 2111111111ull * v[3] + v[4];
    // Moved from the oldest to the newest; in the other order one value would be copied over the
    // rest.
    v[3] = v[2];
    v[2] = v[1];
    v[1] = v[0];
    v[0] = static_cast<u32>(t);
    v[4] = static_cast<u32>(t >> 32);
    if (i >= 19) out.push_back(v[0]);
  }
  return out;
}
}  // namespace

TEST(Generators, MultiplyWithCarryFromItsSeed) {
  for (u32 seed : {0u, 1u, 981229201u, 0xFFFFFFFFu}) {
    std::vector<u32> expect = Outputs(seed, 8);
    CMvMersenneTwister g(seed);
    u8 bytes[32];
    ASSERT_TRUE(g.GenerateBytes(bytes, 32));
    for (int i = 0; i < 8; ++i) {
      // Each output word is stored low byte first. The top byte is widened to u32 before the
      // shift, as a shift by 24 could otherwise reach the sign bit of an int.
      u32 le = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
               (static_cast<u32>(bytes[4 * i + 3]) << 24);
      EXPECT_EQ(le, expect[i]) << seed << " " << i;
    }
  }
}

TEST(Generators, PartialStepsNullOutputAndTheSharedBuffer) {
  CMvMersenneTwister a(42), b(42), c(42);
  u8 x[12], y[12];
  ASSERT_TRUE(a.GenerateBytes(x, 12));
  // A step yields 4 bytes, so 5 bytes cost two steps and the last 3 bytes of the second are
  // dropped. The next call starts with the third step, which gave x[8] to x[11].
  ASSERT_TRUE(b.GenerateBytes(y, 5));  // two steps: the third byte group is gone
  ASSERT_TRUE(b.GenerateBytes(y + 8, 4));
  EXPECT_EQ(ToHex(x, 5), ToHex(y, 5));
  EXPECT_EQ(ToHex(x + 8, 4), ToHex(y + 8, 4));
  // 8 bytes are two steps, so the following call must again match x from index 8.
  ASSERT_TRUE(c.GenerateBytes(nullptr, 8));  // advances without writing
  u8 z[4];
  ASSERT_TRUE(c.GenerateBytes(z, 4));
  EXPECT_EQ(ToHex(x + 8, 4), ToHex(z, 4));
  CMvMersenneTwister d(42);
  // The pointer refers to a buffer that belongs to the generator, so the caller does not free it.
  const u8* p = d.GetRandomBytes(12);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ToHex(p, 12), ToHex(x, 12));
  EXPECT_TRUE(d.IsReady());
  CMvMersenneTwister other(43);
  u8 w[12];
  other.GenerateBytes(w, 12);
  EXPECT_NE(ToHex(w, 12), ToHex(x, 12));
}

TEST(Generators, SystemSourceGivesFreshBytes) {
  CMvDefaultRNG rng;
  ASSERT_TRUE(rng.IsReady());
  const u8* a = rng.GetRandomBytes(64);
  ASSERT_NE(a, nullptr);
  // Kept as text before the second call, which may write its bytes into the same buffer and so
  // change what a points to.
  std::string first = ToHex(a, 64);
  const u8* b = rng.GetRandomBytes(64);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(ToHex(b, 64), first);  // 2^-512 to fail by chance
  EXPECT_TRUE(rng.GenerateBytes(nullptr, 0));
}

// ---- data files ------------------------------------------------------------

TEST(DataFiles, DecipherOpensWhatTheTestEnciphered) {
  const u32 seed = 0x3A7C5E91u;
  std::vector<u8> content = RandomBytes(16 * 20);
  std::vector<u8> file = EncipherDataFile(content, "MVTP", seed);
  // The file is the 4-byte tag followed by the ciphertext, which is as long as the content.
  ASSERT_EQ(file.size(), content.size() + 4);
  u32 size = static_cast<u32>(file.size());
  // size goes in as the length of the file and comes out as the length of the plain text, which is
  // moved to the front of the buffer over the tag.
  ASSERT_TRUE(DecipherDataFile(file.data(), size, "MVTP", seed));
  ASSERT_EQ(size, content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), file.begin()));
  // Another seed gives another key.
  file = EncipherDataFile(content, "MVFP", seed);
  size = static_cast<u32>(file.size());
  // The result is still true: a wrong seed is not detected, and the caller merely gets other
  // bytes.
  ASSERT_TRUE(DecipherDataFile(file.data(), size, "MVFP", seed + 1));
  EXPECT_FALSE(std::equal(content.begin(), content.end(), file.begin()));
}

// A null tag: the whole buffer is ciphertext, no tag is read.
TEST(DataFiles, BodyWithoutTag) {
  const u32 seed = 0x1234567u;
  std::vector<u8> content = RandomBytes(16 * 3);
  std::vector<u8> file = EncipherDataFile(content, "MVTP", seed);
  // Drops the 4-byte tag. The key depends on the seed and not on the tag being present, so the
  // body alone still opens.
  std::vector<u8> body(file.begin() + 4, file.end());
  u32 size = static_cast<u32>(body.size());
  ASSERT_TRUE(DecipherDataFile(body.data(), size, nullptr, seed));
  ASSERT_EQ(size, content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), body.begin()));
  // Without a tag nothing can mark the data as plain, so a length that is not a positive multiple
  // of 16 fails and size becomes 0. An empty buffer fails here, but succeeds when a tag is given.
  for (u32 bytes : {0u, 4u, 17u}) {
    // One byte more than the stated length gives the length 0 a real buffer as well.
    std::vector<u8> partial(bytes + 1, 'M');
    size = bytes;
    EXPECT_FALSE(DecipherDataFile(partial.data(), size, nullptr, seed)) << bytes;
    EXPECT_EQ(size, 0u);
  }
}

TEST(DataFiles, TagsAndPartialBlocks) {
  struct Case {
    std::string bytes;
    bool ok;
    u32 size;
  };
  // The tag decides: data that does not start with it is passed through with its size unchanged.
  // After a matching tag the rest must be whole blocks, so 20 bytes are refused and size is set to
  // 0.
  const Case cases[] = {
      {"MVTP", true, 4},                         // only the tag: used unchanged
      {"MVFPxxxxxxxxxxxxxxxx", true, 20},         // another tag: unchanged
      {"MVTP" + std::string(20, 'x'), false, 0},  // not whole blocks: unreadable
      {"plain text", true, 10},
      {"", true, 0},
  };
  for (const Case& c : cases) {
    std::vector<u8> data(c.bytes.begin(), c.bytes.end());
    // The extra byte gives the empty case a real buffer to point to; it is not counted in size.
    data.push_back(0);
    u32 size = static_cast<u32>(c.bytes.size());
    EXPECT_EQ(DecipherDataFile(data.data(), size, "MVTP", 1), c.ok) << c.bytes;
    EXPECT_EQ(size, c.size) << c.bytes;
    if (c.ok) {
      // In each successful case here nothing is deciphered, so the bytes must be exactly those
      // passed in.
      EXPECT_EQ(std::string(data.begin(), data.begin() + size), c.bytes.substr(0, size));
    }
  }
}
