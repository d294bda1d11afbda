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
