// The operators and built-in functions of the script language, and its constants.
#pragma once

#include <cstddef>

#include "tinctor/script/MvScriptParser.h"

namespace script {

// Copies a message with the 255-character bound (errorText may be null).
void CopyMessage(char* errorText, const char* message);
// Truncation toward zero to i32; out of range and NaN give the lowest i32.
i32 Truncate32(double x);
bool EqualsNoCase(const char* a, size_t length, const char* b);
// The first length characters of a and b agree without regard to case.
inline bool SameNoCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char x = a[i], y = b[i];
    if (x == y) continue;
    const char lx = (x >= 'A' && x <= 'Z') ? char(x + 32) : x;
    const char ly = (y >= 'A' && y <= 'Z') ? char(y + 32) : y;
    if (lx != ly) return false;
  }
  return true;
}

struct SBuiltin {
  const char* name;
  CMvScriptParser::Function function;
  u32 argumentCount;
};
const SBuiltin* FindBuiltin(const char* name, size_t length);
bool FindConstant(const char* name, size_t length, double* value);

// Operator functions, by level (1 = ||, ... 18 = *, 19..21 prefix -, ~, !).
CMvScriptParser::Function OperatorFunction(int level);

}  // namespace script
