// CMvString: the engine's growable, always NUL-terminated UTF-8 byte string.
#pragma once

#include <cstdarg>

#include "tinctor/foundation/MvTypes.h"

template <class T>
class CMvDeletingList;
class CMvDateTime;
class CMvTimeCode;

#if defined(__GNUC__)
// Both arguments are parameter positions counted from 1. In a non-static member function the
// hidden this is position 1, which is why Format, whose format text is its first written
// parameter, passes 2 and 3.
#define MV_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define MV_PRINTF_FORMAT(fmt, args)
#endif

class CMvString {
 public:
  // ---- construction and memory
  CMvString();
  // Explicit, so a number does not silently become a string. A plain int argument is ambiguous
  // between this and the char constructor: write CMvString(64u), not CMvString(64).
  explicit CMvString(u32 capacity);
  CMvString(const CMvString& other);
  CMvString(CMvString&& other);
  // Left implicit so that a literal can be passed wherever a const CMvString& is expected. Each
  // such call builds a temporary string, so a loop that passes the same literal does better with
  // one CMvString built before it.
  CMvString(const char* text, u32 length = kMvWholeText);
  explicit CMvString(char c);
  // Not virtual, so an object of a derived class must not be deleted through a CMvString pointer.
  ~CMvString();

  // size counts the NUL; keeps the text.
  void Reserve(u32 size);
  // Writing through the returned pointer does not touch m_length, and GetLength, IsEmpty, LastChar
  // and CharAt go by m_length rather than by the position of the NUL.
  char* GetBuffer(u32 n);
  u32 ReleaseBuffer();
  void Swap(CMvString& other) noexcept;
  void Empty();
  static const CMvString& EmptyString();

  // ---- assignment and concatenation
  const char* Set(const char* text, u32 length = kMvWholeText);
  void Append(const char* text, u32 length = kMvWholeText);
  // Appending a string to itself hands the pointer overload an address inside this object's own
  // text. A change to how that overload grows the buffer must keep the source bytes readable until
  // they are copied.
  void Append(const CMvString& s) { Append(s.m_text, s.m_length); }
  void AppendChar(char c);
  CMvString& operator=(const CMvString& other);
  CMvString& operator=(CMvString&& other) noexcept;
  CMvString& operator=(const char* text);
  CMvString& operator+=(const CMvString& other);
  CMvString& operator+=(const char* text);
  CMvString& operator+=(char c);

  // ---- access
  const char* GetText() const { return m_text; }
  // The pointer is borrowed: do not keep it past a change to the string or its end, so const char*
  // p = s.Left(3) is left dangling after the statement. The conversion also takes part where it
  // may not be expected: s[i] indexes the raw pointer without CharAt's bounds check, and a < b on
  // two strings compares addresses, so order them with Compare. Variadic calls do not apply it;
  // pass s.GetText() for "%s".
  operator const char*() const { return m_text; }
  u32 GetLength() const { return m_length; }
  u32 GetAllocatedSize() const { return m_allocated; }
  bool IsEmpty() const { return m_length == 0; }
  char FirstChar() const { return m_length ? m_text[0] : 0; }
  // The test for an empty text comes first because m_length is unsigned: 0 - 1 would wrap to
  // 0xFFFFFFFF and index far outside the text.
  char LastChar() const { return m_length ? m_text[m_length - 1] : 0; }
  // 0 at or past the end of the text.
  char CharAt(u32 i) const { return i < m_length ? m_text[i] : 0; }
  // Stores only inside the text, never over the terminator; a NUL cuts the
  // text at i.
  void SetCharAt(u32 i, char c);

  // ---- formatting ("%I64d"/"%I64u" accepted; numbers in the "C" locale)
  u32 Format(const char* format, ...) MV_PRINTF_FORMAT(2, 3);
  // Carries no format attribute, so the compiler does not check the arguments as it can for
  // Format. The caller still owns args: it calls va_end and must not read further values from args
  // after this returns.
  u32 FormatV(const char* format, va_list args);

  // ---- comparison (ASCII case folding only)
  bool operator==(const char* text) const;
  bool operator==(const CMvString& other) const;
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const CMvString& other) const { return !(*this == other); }
  bool IsEqualNoCase(const char* text) const;
  bool IsEqualNoCase(const CMvString& other) const { return IsEqualNoCase(other.m_text); }
  i32 CompareExact(const char* text) const;
  // mode 0 exact, 2 paths, any other without case.
  i32 Compare(const CMvString& other, u32 mode = 0, bool numberAware = false) const;
  bool StartsWith(const CMvString& prefix, bool caseSensitive = true) const;
  bool EndsWith(const CMvString& suffix, bool caseSensitive = true) const;
  bool RemovePrefix(const CMvString& prefix, bool caseSensitive = true);

  // ---- search (kMvNotFound, i.e. -1, when nothing is found)
  u32 FindChar(char c, u32 start = 0) const;
  // start comes before caseSensitive, and a bool converts to u32 without complaint. Find("ab",
  // false) therefore means start 0 and stays case-sensitive; ignoring case takes Find("ab", 0,
  // false).
  u32 Find(const char* s, u32 start = 0, bool caseSensitive = true) const;
  u32 FindOneOf(const char* set, u32 start = 0) const;
  // The default start equals the not-found result. A loop that walks backwards with pos - 1 must
  // stop at pos 0, because 0 - 1 is 0xFFFFFFFF, which is the default again and restarts the
  // search.
  u32 ReverseFindChar(char c, u32 start = kMvNotFound) const;
  u32 ReverseFind(const char* s, u32 start = kMvNotFound, bool caseSensitive = true) const;
  u32 ReverseFindOneOf(const char* set, u32 start = kMvNotFound) const;
  u32 CountChar(char c) const;
  // Compared with kMvNotFound and not tested for zero, since 0 is a valid hit: 'a' is at position
  // 0 of "abc".
  bool ContainsChar(char c, u32 start = 0) const { return FindChar(c, start) != kMvNotFound; }
  bool Contains(const char* s, u32 start = 0, bool caseSensitive = true) const {
    return Find(s, start, caseSensitive) != kMvNotFound;
  }
  bool ContainsOnly(const CMvString& set) const;
  u32 GetHash(bool ignoreCase) const;

  // ---- editing
  CMvString Left(u32 n) const;
  CMvString Mid(u32 start, u32 count = kMvWholeText) const;
  CMvString Right(u32 n) const;
  static CMvString Repeat(char c, u32 n);
  static CMvString Spaces(u32 n) { return Repeat(' ', n); }
  void DeleteLeft(u32 n);
  void DeleteRight(u32 n);
  void Trim(const CMvString& set);
  void RemoveChars(const CMvString& set);
  u32 ReplaceChar(char from, char to);
  bool Replace(const CMvString& find, const CMvString& with, bool caseSensitive = true);
  bool ReplaceFirst(const CMvString& find, const CMvString& with, bool caseSensitive = true);
  bool ReplaceLast(const CMvString& find, const CMvString& with, bool caseSensitive = true);
  void Indent(u32 n);
  // mode <= 1: "\n" line ends; above: "\r\n".
  void NormalizeLineEnds(u32 mode);
  // Removes every run of decimal digits and appends each run's value.
  void ExtractNumbers(CMvDeletingList<u32>& numbers);

  // ---- case (ASCII)
  void MakeLower();
  void MakeUpper();
  void MatchCase(const CMvString& model);

  // ---- UTF conversions
  void SetUtf16(const u16* text, u32 count = kMvWholeText);
  void SetUtf32(const u32* text, u32 count = kMvWholeText);
  // New NUL-terminated arrays; free with delete[].
  u16* ToWide() const;
  u32* ToUtf32() const;
  // No capacity is passed, so room for the sequence is the caller's duty. Standard UTF-8 needs up
  // to four bytes; U+20AC, for example, takes the three bytes E2 82 AC.
  static void EncodeUtf8(u32 codePoint, char*& out);

  // ---- tokens and files
  bool NextToken(const CMvString& delimiters, CMvString& token, bool respectQuotes = false,
                 char escape = 0);
  // A file too large for a string (more than 0xFFFFFFFE bytes) fails.
  bool LoadFile(CMvString path, bool raw = false);
  // The path is taken by value here and in LoadFile, so s.LoadFile(s) works from its own copy of
  // the path while the text of s is replaced.
  bool SaveFile(CMvString path, bool binary = true) const;

  // ---- values to text and back
  void SetByte(u8 v);
  void SetInt(i32 v);
  void SetUInt(u32 v);
  void SetInt64(i64 v);
  void SetUInt64(u64 v);
  void SetDouble(double v, u32 decimals, bool stripLeadingZero = false, bool trimZeros = true);
  void SetBool(bool v);
  // The bounds in these array parameters are not enforced, as the compiler treats them as plain
  // pointers. The caller must supply the full number of elements: 2 for a point, 4 for a
  // rectangle, 3 for a vector, 4 for a float colour.
  void SetPoint(const i32 v[2]);
  void SetRect(const i32 v[4]);
  void SetPointD(const double v[2]);
  void SetVector3D(const double v[3]);
  void SetColor(u32 rgba);
  void SetColorF(const float v[4]);
  static CMvString FromByte(u8 v);
  static CMvString FromInt(i32 v);
  static CMvString FromUInt(u32 v);
  static CMvString FromInt64(i64 v);
  static CMvString FromUInt64(u64 v);
  static CMvString FromDouble(double v, u32 decimals, bool stripLeadingZero = false,
                              bool trimZeros = true);
  static CMvString FromBool(bool v);
  static CMvString FromPoint(const i32 v[2]);
  static CMvString FromRect(const i32 v[4]);
  static CMvString FromPointD(const double v[2]);
  static CMvString FromVector3D(const double v[3]);
  static CMvString FromColor(u32 rgba);
  static CMvString FromColorF(const float v[4]);
  static CMvString FromTimecode(double fps, u32 frame);
  // "%Y-%m-%d %H:%M:%S" in UTC; with localeForm the locale's date and time.
  void SetDateTime(const CMvDateTime& time);
  static CMvString FromDateTime(const CMvDateTime& time, bool localeForm = false);
  // False for the invalid result, which is stored anyway.
  bool ParseDateTime(CMvDateTime& out) const;

  bool ParseByte(u8& out, u8 min = 0, u8 max = 255) const;
  bool ParseUInt(u32& out, u32 min = 0, u32 max = 0xFFFFFFFFu) const;
  bool ParseInt(i32& out, i32 min = INT32_MIN, i32 max = INT32_MAX) const;
  bool ParseInt64(i64& out, i64 min = INT64_MIN, i64 max = INT64_MAX) const;
  bool ParseUInt64(u64& out, u64 min = 0, u64 max = UINT64_MAX) const;
  // The defaults are the lowest and highest finite doubles, so infinities lie outside even the
  // default range.
  bool ParseDouble(double& out, double min = -1.7976931348623157e308,
                   double max = 1.7976931348623157e308) const;
  bool ParseBool(bool& out) const;
  bool ParsePoint(i32 out[2]) const;
  bool ParseRect(i32 out[4]) const;
  bool ParsePointD(double out[2]) const;
  bool ParseVector3D(double out[3]) const;
  bool ParseColor(u32& out) const;
  bool ParseColorF(float out[4]) const;
  bool ParseIPv4(u8* out) const;
  // The As functions return a value and no status. Where bad text must be told apart from a real
  // value, use the Parse form and test its bool.
  u8 AsByte() const;
  u32 AsUInt() const;
  i32 AsInt() const;
  i64 AsInt64() const;
  u64 AsUInt64() const;
  double AsDouble() const;
  bool AsBool() const;
  u32 AsColor() const;

  bool NormalizeIPv4();
  void TrimNumberZeros();

  // Binary text: upper-case hexadecimal, or 'X' and a 6-bit alphabet.
  u32 EncodeBinary(const u8* data, u32 size, bool hex);
  u32 DecodedSize() const;
  // Judged by the decoded size alone, so a text that decodes to no bytes does not count as binary.
  bool IsBinaryText() const { return DecodedSize() != 0; }
  bool DecodeBinary(u8* out, u32 capacity) const;

  CMvString XmlEscaped() const;
  CMvString XmlUnescaped() const;
  static CMvString XmlElement(const CMvString& name, u32 indent, const CMvString& value);
  static CMvString XmlElementText(const CMvString& name, u32 indent, const char* value);
  static CMvString XmlElementBool(const CMvString& name, u32 indent, bool value);
  static CMvString XmlElementByte(const CMvString& name, u32 indent, u8 value);
  // indent precedes the value, and in the integer forms a call with the two swapped still
  // compiles. Narrowing is silent as well: 300 given to XmlElementByte arrives as 44.
  static CMvString XmlElementInt(const CMvString& name, u32 indent, i32 value);
  static CMvString XmlElementUInt(const CMvString& name, u32 indent, u32 value);
  static CMvString XmlElementDouble(const CMvString& name, u32 indent, double value, u32 decimals,
                                    bool stripLeadingZero = false);
  static CMvString XmlElementPoint(const CMvString& name, u32 indent, const i32 v[2]);
  static CMvString XmlElementRect(const CMvString& name, u32 indent, const i32 v[4]);
  static CMvString XmlElementPointD(const CMvString& name, u32 indent, const double v[2]);
  static CMvString XmlElementVector3D(const CMvString& name, u32 indent, const double v[3]);
  static CMvString XmlElementColor(const CMvString& name, u32 indent, u32 rgba);
  static CMvString XmlElementColorF(const CMvString& name, u32 indent, const float v[4]);
  static CMvString XmlElementDateTime(const CMvString& name, u32 indent, const CMvDateTime& time);
  static CMvString XmlElementTimecode(const CMvString& name, u32 indent, const CMvTimeCode& timecode);

  CMvString ToHtmlParagraphs() const;
  static CMvString HtmlPageHeader(const CMvString& title, const CMvString& styleSheet);
  static CMvString HelpStyleSheet();

  // ---- paths, names and patterns ('/' written, '\' read as a separator)
  void NormalizePath();
  bool MakeRelativePath(const CMvString& baseFolder);
  bool IsSubPathOf(const CMvString& folder) const;
  void ExpandEnvironmentVariables();
  bool MatchesWildcards(const CMvString& patterns) const;
  bool IsSafeName() const;
  void ReplaceUnsafeNameChars(char replacement);
  void ReplaceCharsNotIn(const CMvString& set, char replacement);
  bool IsValidFileName() const;
  void MakeValidFileName(char replacement);
  bool IsValidPath() const;
  void MakeValidPath(char replacement);
  bool AddExtensionIfMissing(const CMvString& extension);
  CMvString GetExtensionSkippingNumber() const;
  static CMvString TimeStampName();
  CMvString ToFrameNumberPattern(u32& number) const;
  void ReplacePrintfCounters();
  void StripNumericSuffix(char separator);
  bool ExpandTabs(u32 tabWidth);
  void ToCommaSeparatedLine();
  void RemoveDuplicateTokens(const CMvString& delimiters);
  bool ExtractTagBlock(const CMvString& tag, CMvString* out);
  void RemoveAllOf(const CMvString& set);
  void RemoveDigits();

 private:
  void InitCapacity(u32 capacity);
  u32 DoFind(const char* s, u32 slen, u32 start) const;
  u32 DoReverseFind(const char* s, u32 slen, u32 start) const;
  bool ReplaceAt(u32 pos, u32 findLength, const CMvString& with);

  // The inline accessors read through m_text, not m_buffer, so code that moves the text must keep
  // m_text current.
  char* m_text;
  char* m_buffer;
  // Counts bytes without the terminator: "abc" has length 3, its last character at index 2 and its
  // NUL at index 3. A two-byte UTF-8 character counts as 2, so CharAt can return half of one.
  u32 m_length;
  u32 m_allocated;
};

// At least one operand must be a CMvString: "a" + s + "b" works from left to right, while "a" +
// "b" + s does not compile.
CMvString operator+(const CMvString& a, const CMvString& b);
CMvString operator+(const CMvString& a, const char* b);
CMvString operator+(const char* a, const CMvString& b);
CMvString operator+(char a, const CMvString& b);
// An int operand also lands here by conversion to char: s + 65 passes 'A', not "65". Use FromInt
// for the digits.
CMvString operator+(const CMvString& a, char b);

// Length of the UTF-8 sequence at p: 1 below 0x80 (NUL included), 0 for a
// stray continuation byte or a sequence cut by a NUL, else its lead count.
u32 Utf8SequenceLength(const char* p);
// Decodes the sequence at p and advances p by its length (not at all for 0).
u32 Utf8DecodeNext(const char*& p);

// ASCII-only case folding, as _stricmp compares: lower-cased unsigned bytes.
int MvStrICmp(const char* a, const char* b);
// Bytes outside 'a' to 'z' pass unchanged whether char is signed or not, so multi-byte UTF-8
// sequences stay intact, and the locale plays no part. 'a' (97) becomes 97 - 32 = 65, 'A'.
inline char MvToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
// The direction of folding affects order: '_' (95) lies below 'a' (97) but above 'A' (65). Code
// that must sort like MvStrICmp has to fold to lower case.
inline char MvToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
