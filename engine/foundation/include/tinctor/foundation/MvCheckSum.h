// Checksums of names and data: CRC-32 (every name index hashes with it) and
// the engine's MD5 variant, plus the SHA-1 and RIPEMD-160 block compressions.
#pragma once

#include "tinctor/foundation/MvTypes.h"

class CMvString;

// Interface of the engine's checksums. Objects are never deleted through it.
class CMvCheckSum {
 public:
  virtual void Reset() = 0;
  virtual void Add(const u8* data, u32 length) = 0;
  // The four bytes of value, least significant first.
  virtual void AddU32(u32 value) = 0;
  virtual void AddByte(u8 value) = 0;
  virtual u32 GetDigestSize() = 0;
  // Valid until the next feeding or Reset.
  virtual const u8* GetDigest() = 0;
  // Upper-case hexadecimal of the digest bytes in order.
  virtual CMvString ToString();

 protected:
  CMvCheckSum() = default;
  CMvCheckSum(const CMvCheckSum&) = default;
  CMvCheckSum& operator=(const CMvCheckSum&) = default;
  ~CMvCheckSum() = default;
};

// CRC-32 (reflected, polynomial 0xEDB88320) whose digest is the register
// itself: started at all ones and never inverted, i.e. the complement of the
// CRC-32 that zlib computes.
class CMvCRC32CheckSum final : public CMvCheckSum {
 public:
  CMvCRC32CheckSum() { Reset(); }
  explicit CMvCRC32CheckSum(const CMvString& text);

  void Reset() override { m_register = 0xFFFFFFFFu; }
  void Add(const u8* data, u32 length) override { m_register = Update(m_register, data, length); }
  void AddU32(u32 value) override;
  void AddByte(u8 value) override;
  u32 GetDigestSize() override { return 4; }
  const u8* GetDigest() override;

  // The register read as a number: what indexes and tag readers compare.
  u32 GetValue() const { return m_register; }

  // One run of the register over bytes; used where no object is wanted.
  static u32 Update(u32 reg, const void* data, u64 length);
  // Register of the bytes from a fresh start, no inversion.
  static u32 Compute(const void* data, u64 length) { return Update(0xFFFFFFFFu, data, length); }
  // The same over the ASCII upper-cased bytes: the hash of case-insensitive
  // names, without a copy of the name.
  static u32 ComputeUpperCase(const char* text, u64 length);
  // Entry i of the byte table (entry 1 is 0x77073096).
  static u32 TableEntry(u8 i);

 private:
  u32 m_register;
  u8 m_digest[4];
};

// The chaining state record shared by MD5, SHA-1 and RIPEMD-160.
struct SMvDigestState {
  u32 state[5];
  u8 block[64];
  u32 pending;
};

// MD5 compression over zero-filled blocks: no 0x80 byte and no length field,
// so empty input gives the initial state. Stored digests rely on this form.
class CMvMD5CheckSum : public CMvCheckSum {
 public:
  CMvMD5CheckSum() { Reset(); }
  virtual ~CMvMD5CheckSum() = default;

  void Reset() override;
  void Add(const u8* data, u32 length) override;
  void AddU32(u32 value) override;
  void AddByte(u8 value) override;
  u32 GetDigestSize() override { return 16; }
  const u8* GetDigest() override;
  // One MD5 compression (RFC 1321) of 64 bytes into A..D.
  virtual void ProcessBlock(const u8* block64);

  u32 GetPending() const { return m_rec.pending; }

 protected:
  void Flush();
  SMvDigestState m_rec;
  u8 m_digest[16];
};

// SHA-1 and RIPEMD-160 over the same record. Nothing binds them to a class.
void MvResetSha1State(SMvDigestState& rec);
void MvResetRipemd160State(SMvDigestState& rec);
// SHA-1 compression (FIPS 180-4); the sixteen words are read as they lie in
// memory (least significant byte first), so standard SHA-1 needs each
// 4-byte group of the block swapped by the caller.
void MvSha1ProcessBlock(u32 state[5], const u8* block64);
// RIPEMD-160 compression of sixteen little-endian words.
void MvRipemd160ProcessBlock(u32 state[5], const u8* block64);

inline u32 MvRotateLeft32(u32 v, u32 n) { return (v << (n & 31)) | (v >> ((32 - n) & 31)); }
