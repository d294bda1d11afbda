// CMvValue: a stored value, a text with typed views. A plain record owned by
// whoever holds it.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTimeCode.h"
#include "tinctor/storage/MvRect.h"

class CMvValue {
 public:
  CMvValue();
  explicit CMvValue(const CMvString& name);
  CMvValue(const CMvString& name, const CMvString& text);
  CMvValue(const CMvString& name, const char* text);
  CMvValue(const CMvString& name, u8 v);
  CMvValue(const CMvString& name, i32 v);
  CMvValue(const CMvString& name, u32 v);
  CMvValue(const CMvString& name, u64 v);
  CMvValue(const CMvString& name, bool v);
  CMvValue(const CMvString& name, double v);
  CMvValue(const CMvString& name, const CMvPoint& v);
  CMvValue(const CMvString& name, const CMvRect& v);
  CMvValue(const CMvString& name, const CMvTimeCode& v);
  CMvValue(const CMvString& name, const u8* data, u32 size);
  // The other's text (a number rendered) and its flags, defaults and weak flag.
  CMvValue(const CMvString& name, const CMvValue& other);
  CMvValue(const CMvValue& other) = default;
  // Copies every field as stored, Name included.
  CMvValue& operator=(const CMvValue& other) = default;

  // Text and number from other; Name, defaults and Weak stay.
  void Assign(const CMvValue& other);

  void SetText(const CMvString& text);
  void SetText(const char* text);
  void SetU8(u8 v);
  void SetInt(i32 v);
  void SetU32(u32 v);
  void SetU64(u64 v);
  void SetBool(bool v);
  void SetColor(u32 rgba);
  void SetPoint(const CMvPoint& v);
  void SetRect(const CMvRect& v);
  void SetTimeCode(const CMvTimeCode& v);
  void SetBlob(const u8* data, u32 size);
  void SetDouble(double v);
  // Value = text; IsDouble tells whether the whole text reads as a number
  // (dValue written only then). Name and defaults stay.
  void SetTextAndNumber(const CMvString& text);
  // The same for the default fields; Name, text and number stay.
  void SetDefaultTextAndNumber(const CMvString& text);
  // The default is not empty and begins with 'N', or the value equals it:
  // both numbers within 1e-9, else the texts (without case unless asked).
  bool IsAtDefault(bool caseSensitive = false) const;

  // A number is re-rendered (5 decimals, zeros trimmed) at every call.
  const CMvString& GetText() const;

  u8 GetU8(u8 deflt) const;
  i32 GetInt(i32 deflt) const;
  u32 GetU32(u32 deflt) const;
  u64 GetU64(u64 deflt) const;
  bool GetBool(bool deflt) const;
  double GetDouble(double deflt) const;
  u32 GetColor(u32 deflt) const;
  CMvPoint GetPoint(const CMvPoint& deflt) const;
  CMvRect GetRect(const CMvRect& deflt) const;
  CMvTimeCode GetTimeCode(const CMvTimeCode& deflt) const;
  u32 GetBlobSize() const;
  bool GetBlob(u8* buffer, u32 size, u8 fill) const;

  CMvString Describe() const;

  // The typed parses, starting from the caller's result: true when the text
  // parses (a point or rectangle keeps the components parsed before a bad one).
  static bool ParseInto(const CMvString& text, u8& out);
  static bool ParseInto(const CMvString& text, i32& out);
  static bool ParseInto(const CMvString& text, u32& out);
  static bool ParseInto(const CMvString& text, u64& out);
  static bool ParseInto(const CMvString& text, bool& out);
  static bool ParseInto(const CMvString& text, double& out);
  static bool ParseColorInto(const CMvString& text, u32& out);
  static bool ParseInto(const CMvString& text, CMvPoint& out);
  static bool ParseInto(const CMvString& text, CMvRect& out);

  CMvString Name;
  mutable CMvString Value;
  bool IsDouble;
  double dValue;
  CMvString Default;
  bool IsDefaultDouble;
  double dDefault;
  u8 Weak;
};
