// CMvHugeInteger: signed integers of any size; CMvModularArithmetic and
// CMvMontgomeryRepresentation: arithmetic modulo a fixed modulus.
#pragma once

#include "tinctor/foundation/MvTypes.h"
#include "tinctor/storage/MvError.h"

class CMvRandomNumberGenerator;

class CMvHugeInteger {
 public:
  class CDivideByZero : public CMvError {
   public:
    CDivideByZero();
  };
  class COutOfMemory : public CMvError {
   public:
    COutOfMemory();
  };

  CMvHugeInteger();
  CMvHugeInteger(i32 value);  // NOLINT: integers convert, as the operators expect
  CMvHugeInteger(u32 value, u32 words);
  CMvHugeInteger(const CMvHugeInteger& other);
  CMvHugeInteger(CMvHugeInteger&& other) noexcept;
  // As Decode; a failed allocation throws.
  CMvHugeInteger(const u8* bytes, u32 count, bool isSigned);
  // As Randomize; a failing generator leaves zero.
  CMvHugeInteger(CMvRandomNumberGenerator& generator, u32 bits);
  ~CMvHugeInteger();

  CMvHugeInteger& operator=(const CMvHugeInteger& other);
  CMvHugeInteger& operator=(CMvHugeInteger&& other) noexcept;
  void Swap(CMvHugeInteger& other) noexcept;

  static const CMvHugeInteger& Zero();
  static const CMvHugeInteger& One();
  static const CMvHugeInteger& Two();
  // The rounded allocation size of n words.
  static u32 RoundedSize(u32 n);

  bool IsZero() const { return WordCount() == 0; }
  bool IsNonZero() const { return !IsZero(); }
  bool IsNegative() const { return m_sign != 0; }
  bool IsNonNegative() const { return m_sign == 0; }
  bool IsPositive() const { return m_sign == 0 && !IsZero(); }
  // A moved-from value holds no words and reads as zero.
  bool IsEven() const { return (GetWord(0) & 1) == 0; }
  u32 WordCount() const;
  u32 ByteCount() const;
  u32 BitCount() const;
  u32 GetSize() const { return m_size; }
  u32 GetWord(u32 i) const { return i < m_size ? m_words[i] : 0; }
  bool GetBit(u32 i) const;
  u8 GetByte(u32 i) const;
  u32 GetBits(u32 start, u32 count) const;
  i32 ConvertToLong() const;
  u32 MinEncodedSize(bool isSigned) const;

  void SetBit(u32 i, bool value = true);
  void SetByte(u32 i, u8 value);
  CMvHugeInteger& Negate();
  CMvHugeInteger AbsoluteValue() const;

  static int Compare(const CMvHugeInteger& a, const CMvHugeInteger& b);
  static int PositiveCompare(const CMvHugeInteger& a, const CMvHugeInteger& b);
  int Compare(const CMvHugeInteger& b) const { return Compare(*this, b); }

  CMvHugeInteger& operator+=(const CMvHugeInteger& b);
  CMvHugeInteger& operator-=(const CMvHugeInteger& b);
  CMvHugeInteger& operator*=(const CMvHugeInteger& b);
  CMvHugeInteger& operator/=(const CMvHugeInteger& b);
  CMvHugeInteger& operator%=(const CMvHugeInteger& b);
  CMvHugeInteger& operator/=(u32 d);
  CMvHugeInteger& operator%=(u32 d);
  // A result too large to index its bits in 32 bits throws COutOfMemory.
  CMvHugeInteger& operator<<=(u32 bits);
  CMvHugeInteger& operator>>=(u32 bits);
  CMvHugeInteger& operator++();
  CMvHugeInteger& operator--();
  CMvHugeInteger operator++(int);
  CMvHugeInteger operator--(int);
  CMvHugeInteger operator-() const;
  CMvHugeInteger Squared() const;

  // a = q·b + r with 0 <= r < |b|.
  static void Divide(CMvHugeInteger& r, CMvHugeInteger& q, const CMvHugeInteger& a,
                     const CMvHugeInteger& b);
  // By a word: the remainder is returned, 0 <= r < d.
  static u32 DivideByWord(CMvHugeInteger& q, const CMvHugeInteger& a, u32 d);
  u32 ModWord(u32 d) const;

  static CMvHugeInteger Gcd(const CMvHugeInteger& a, const CMvHugeInteger& b);
  // The inverse modulo m, 0 when there is none.
  CMvHugeInteger InverseMod(const CMvHugeInteger& m) const;
  u32 InverseMod(u32 m) const;
  CMvHugeInteger SquareRoot() const;
  bool IsSquare() const;
  // A negative exponent raises the inverse of x; without one it throws
  // CDivideByZero.
  static CMvHugeInteger PowerMod(const CMvHugeInteger& x, const CMvHugeInteger& e,
                                 const CMvHugeInteger& m);
  static CMvHugeInteger TimesMod(const CMvHugeInteger& a, const CMvHugeInteger& b,
                                 const CMvHugeInteger& m);
  // x with x = xp mod p and x = xq mod q, given u = p^-1 mod q.
  static CMvHugeInteger ChineseRemainder(const CMvHugeInteger& xp, const CMvHugeInteger& p,
                                         const CMvHugeInteger& xq, const CMvHugeInteger& q,
                                         const CMvHugeInteger& u);
  // a^d mod pq from the two half exponents (dp = d mod p-1, dq = d mod q-1).
  static CMvHugeInteger ModularRoot(const CMvHugeInteger& a, const CMvHugeInteger& dp,
                                    const CMvHugeInteger& dq, const CMvHugeInteger& p,
                                    const CMvHugeInteger& q, const CMvHugeInteger& u);
  // The e-th root of a modulo pq (d = e^-1 mod (p-1), (q-1)).
  static CMvHugeInteger ModularRoot(const CMvHugeInteger& a, const CMvHugeInteger& e,
                                    const CMvHugeInteger& p, const CMvHugeInteger& q);
  static CMvHugeInteger Power2(u32 k);

  // Big-endian; see the implementation for the signed forms.
  void Encode(u8* output, u32 count, bool isSigned) const;
  bool Decode(const u8* input, u32 count, bool isSigned);

  bool Randomize(CMvRandomNumberGenerator& generator, u32 bits);
  bool Randomize(CMvRandomNumberGenerator& generator, const CMvHugeInteger& min,
                 const CMvHugeInteger& max);

 private:
  friend class CMvMontgomeryRepresentation;
  void Grow(u32 words);  // to at least R(words), keeping the value
  void Reset(u32 words);  // zero of size R(words)
  void Normalize();       // zero never negative
  static void AddMagnitudes(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b);
  static void SubMagnitudes(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b);
  static void SignedAdd(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b,
                        u32 bSign);
  static void Multiply(CMvHugeInteger& r, const CMvHugeInteger& a, const CMvHugeInteger& b);

  u32* m_words;
  u32 m_size;
  u32 m_sign;
};

CMvHugeInteger operator+(const CMvHugeInteger& a, const CMvHugeInteger& b);
CMvHugeInteger operator-(const CMvHugeInteger& a, const CMvHugeInteger& b);
CMvHugeInteger operator*(const CMvHugeInteger& a, const CMvHugeInteger& b);
CMvHugeInteger operator/(const CMvHugeInteger& a, const CMvHugeInteger& b);
CMvHugeInteger operator%(const CMvHugeInteger& a, const CMvHugeInteger& b);
CMvHugeInteger operator/(const CMvHugeInteger& a, u32 d);
u32 operator%(const CMvHugeInteger& a, u32 d);
CMvHugeInteger operator<<(const CMvHugeInteger& a, u32 bits);
CMvHugeInteger operator>>(const CMvHugeInteger& a, u32 bits);
inline bool operator==(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) == 0; }
inline bool operator!=(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) != 0; }
inline bool operator<(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) < 0; }
inline bool operator>(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) > 0; }
inline bool operator<=(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) <= 0; }
inline bool operator>=(const CMvHugeInteger& a, const CMvHugeInteger& b) { return CMvHugeInteger::Compare(a, b) >= 0; }

class CMvModularArithmetic {
 public:
  explicit CMvModularArithmetic(const CMvHugeInteger& modulus);
  virtual ~CMvModularArithmetic();
  CMvModularArithmetic(const CMvModularArithmetic&) = delete;
  CMvModularArithmetic& operator=(const CMvModularArithmetic&) = delete;

  virtual bool IsMontgomeryRepresentation() const { return false; }
  virtual CMvHugeInteger ConvertIn(const CMvHugeInteger& x) const;
  virtual CMvHugeInteger ConvertOut(const CMvHugeInteger& x) const { return x; }
  virtual const CMvHugeInteger& MultiplicativeIdentity();
  virtual const CMvHugeInteger& Multiply(const CMvHugeInteger& a, const CMvHugeInteger& b);
  virtual const CMvHugeInteger& Square(const CMvHugeInteger& a);
  virtual CMvHugeInteger Exponentiate(const CMvHugeInteger& base, const CMvHugeInteger& exponent);
  virtual void SimultaneousExponentiate(CMvHugeInteger* results, const CMvHugeInteger& base,
                                        const CMvHugeInteger* exponents, u32 count);
  virtual void GenericSimultaneousExponentiate(CMvHugeInteger* results, const CMvHugeInteger& base,
                                               const CMvHugeInteger* exponents, u32 count);
  // The inverse of a (in this object's representation), 0 when a is no unit.
  virtual const CMvHugeInteger& MultiplicativeInverse(const CMvHugeInteger& a);

  const CMvHugeInteger& GetModulus() const { return m_modulus; }
  CMvHugeInteger Add(const CMvHugeInteger& a, const CMvHugeInteger& b) const;
  CMvHugeInteger Subtract(const CMvHugeInteger& a, const CMvHugeInteger& b) const;
  CMvHugeInteger& Accumulate(CMvHugeInteger& a, const CMvHugeInteger& b) const;
  CMvHugeInteger& Reduce(CMvHugeInteger& a, const CMvHugeInteger& b) const;
  CMvHugeInteger Inverse(const CMvHugeInteger& a) const;
  CMvHugeInteger Half(const CMvHugeInteger& a) const;

  // The sliding window for an exponent of this many bits.
  static u32 WindowSize(u32 bits);

 protected:
  CMvHugeInteger m_modulus;
  CMvHugeInteger m_workspace;
  CMvHugeInteger m_result;
};

class CMvMontgomeryRepresentation : public CMvModularArithmetic {
 public:
  // The modulus must be odd.
  explicit CMvMontgomeryRepresentation(const CMvHugeInteger& modulus);
  ~CMvMontgomeryRepresentation() override;

  bool IsMontgomeryRepresentation() const override { return true; }
  CMvHugeInteger ConvertIn(const CMvHugeInteger& x) const override;
  CMvHugeInteger ConvertOut(const CMvHugeInteger& x) const override;
  const CMvHugeInteger& MultiplicativeIdentity() override;
  const CMvHugeInteger& Multiply(const CMvHugeInteger& a, const CMvHugeInteger& b) override;
  const CMvHugeInteger& Square(const CMvHugeInteger& a) override;
  void SimultaneousExponentiate(CMvHugeInteger* results, const CMvHugeInteger& base,
                                const CMvHugeInteger* exponents, u32 count) override;
  const CMvHugeInteger& MultiplicativeInverse(const CMvHugeInteger& a) override;

 private:
  void Reduce2N(CMvHugeInteger& out, const u32* x) const;  // x has 2n words

  CMvHugeInteger m_u;
  u32* m_scratch;
  u32 m_scratchLength;
};
