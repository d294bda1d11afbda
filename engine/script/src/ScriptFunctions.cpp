/*
 * Implements the operators, built-in functions and constants that scripts use. Each function
 * receives a pointer to its arguments on the evaluator's stack, overwrites the first with its
 * result, and returns false with a message to stop the script. Built-ins and constants are found
 * by name without regard to case, operators by their level as an index into a table. Logical, bit
 * and shift operators first cut their operands to 32-bit integers, while equality, division and
 * negation tests use a small tolerance.
 */
#include "ScriptFunctions.h"

#include <cmath>
#include <cstring>

namespace script {

void CopyMessage(char* errorText, const char* message) {
  if (!errorText) return;
  size_t n = std::strlen(message);
  // Leaves room for the terminator, so a caller's buffer needs at most 256 characters.
  if (n > 255) n = 255;
  std::memcpy(errorText, message, n);
  errorText[n] = 0;
}

i32 Truncate32(double x) {
  double t = std::trunc(x);
  // Checked before the cast, because converting an out-of-range double is undefined. The negated
  // form also catches NaN, for which both comparisons are false.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return static_cast<i32>(t);
}

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only b must be terminated. The last test rejects a longer b: "sin" against "sinh" matches three
// characters, then finds h instead of the end.
bool EqualsNoCase(const char* a, size_t length, const char* b) {
  for (size_t i = 0; i < length; ++i) {
    if (b[i] == 0 || Lower(a[i]) != Lower(b[i])) return false;
  }
  return b[length] == 0;
}

namespace {

// An absolute tolerance: 0.1 + 0.2 equals 0.3 under it, but from 8192 upwards neighbouring doubles
// lie further apart than this, so equality there is exact.
constexpr double kEpsilon = 1e-12;

// Works on truncated operands, so 0.5 counts as false here although Not and Bool treat it as
// nonzero. Both operands are already evaluated; nothing is short-circuited.
bool Or(double* a, char*) {
  a[0] = (Truncate32(a[0]) == 0 && Truncate32(a[1]) == 0) ? 0.0 : 1.0;
  return true;
}
bool And(double* a, char*) {
  a[0] = (Truncate32(a[0]) != 0 && Truncate32(a[1]) != 0) ? 1.0 : 0.0;
  return true;
}
bool BitOr(double* a, char*) { a[0] = double(Truncate32(a[0]) | Truncate32(a[1])); return true; }
bool BitXor(double* a, char*) { a[0] = double(Truncate32(a[0]) ^ Truncate32(a[1])); return true; }
bool BitAnd(double* a, char*) { a[0] = double(Truncate32(a[0]) & Truncate32(a[1])); return true; }
// NaN compares unequal to everything, since the comparison with the tolerance fails.
bool NotEqual(double* a, char*) { a[0] = std::fabs(a[0] - a[1]) < kEpsilon ? 0.0 : 1.0; return true; }
bool Equal(double* a, char*) { a[0] = std::fabs(a[0] - a[1]) < kEpsilon ? 1.0 : 0.0; return true; }
bool GreaterEqual(double* a, char*) { a[0] = a[0] >= a[1] ? 1.0 : 0.0; return true; }
bool Greater(double* a, char*) { a[0] = a[0] > a[1] ? 1.0 : 0.0; return true; }
bool LessEqual(double* a, char*) { a[0] = a[0] <= a[1] ? 1.0 : 0.0; return true; }
bool Less(double* a, char*) { a[0] = a[0] < a[1] ? 1.0 : 0.0; return true; }
// The count is taken modulo 32, so shifting by 33 shifts by 1. The sign is kept: -8 >> 1 gives -4.
bool ShiftRight(double* a, char*) {
  a[0] = double(Truncate32(a[0]) >> (Truncate32(a[1]) & 31));
  return true;
}
bool ShiftLeft(double* a, char*) {
  // Shifts as unsigned so that bits may run into the sign: 1 << 31 gives -2147483648.
  u32 v = static_cast<u32>(Truncate32(a[0])) << (Truncate32(a[1]) & 31);
  a[0] = double(static_cast<i32>(v));
  return true;
}
// Subtract, Add, Multiply, Less, Greater and Negate are also computed inline in EvaluateCode; a
// change in one place must be matched in the other.
bool Subtract(double* a, char*) { a[0] = a[0] - a[1]; return true; }
bool Add(double* a, char*) { a[0] = a[0] + a[1]; return true; }
bool Remainder(double* a, char* e) {
  if (std::fabs(a[1]) < kEpsilon) { CopyMessage(e, "Division by zero."); return false; }
  // The result takes the sign of the dividend: -7 % 3 gives -1.
  a[0] = std::fmod(a[0], a[1]);
  return true;
}
bool Divide(double* a, char* e) {
  if (std::fabs(a[1]) < kEpsilon) { CopyMessage(e, "Division by zero."); return false; }
  a[0] = a[0] / a[1];
  return true;
}
bool Multiply(double* a, char*) { a[0] = a[0] * a[1]; return true; }
bool Negate(double* a, char*) { a[0] = -a[0]; return true; }
bool BitNot(double* a, char*) { a[0] = double(~Truncate32(a[0])); return true; }
bool Not(double* a, char*) { a[0] = std::fabs(a[0]) <= kEpsilon ? 1.0 : 0.0; return true; }

bool Abs(double* a, char*) { a[0] = std::fabs(a[0]); return true; }
bool Acos(double* a, char*) { a[0] = std::acos(a[0]); return true; }
bool Asin(double* a, char*) { a[0] = std::asin(a[0]); return true; }
bool Atan(double* a, char*) { a[0] = std::atan(a[0]); return true; }
bool Atan2(double* a, char*) { a[0] = std::atan2(a[0], a[1]); return true; }
bool Bool(double* a, char*) { a[0] = std::fabs(a[0]) > kEpsilon ? 1.0 : 0.0; return true; }
bool Ceil(double* a, char*) { a[0] = std::ceil(a[0]); return true; }
bool Clamp(double* a, char*) {
  double x = a[0], lo = a[1], hi = a[2];
  // The lower bound is tested first, so NaN gives lo. With bounds 5 and 1 in the wrong order, 3
  // gives 5 and 7 gives 1.
  a[0] = !(x > lo) ? lo : (!(hi > x) ? hi : x);
  return true;
}
bool Cos(double* a, char*) { a[0] = std::cos(a[0]); return true; }
bool Sin(double* a, char*) { a[0] = std::sin(a[0]); return true; }
bool Tan(double* a, char*) { a[0] = std::tan(a[0]); return true; }
bool Cosh(double* a, char*) { a[0] = std::cosh(a[0]); return true; }
bool Sinh(double* a, char*) { a[0] = std::sinh(a[0]); return true; }
bool Tanh(double* a, char*) { a[0] = std::tanh(a[0]); return true; }
bool Exp(double* a, char*) { a[0] = std::exp(a[0]); return true; }
bool Floor(double* a, char*) { a[0] = std::floor(a[0]); return true; }
bool Sqrt(double* a, char*) { a[0] = std::sqrt(a[0]); return true; }
bool InRange(double* a, char*) { a[0] = (a[0] >= a[1] && a[2] >= a[0]) ? 1.0 : 0.0; return true; }
bool Int(double* a, char*) { a[0] = double(Truncate32(a[0])); return true; }
bool Ldexp(double* a, char*) { a[0] = std::ldexp(a[0], Truncate32(a[1])); return true; }
bool Log(double* a, char* e) {
  // Positive values up to the tolerance are refused as well, while NaN passes through to std::log.
  if (a[0] <= kEpsilon) {
    a[0] = 0;
    CopyMessage(e, "Non-positive value passed to function log().");
    return false;
  }
  a[0] = std::log(a[0]);
  return true;
}
bool Log10(double* a, char* e) {
  if (a[0] <= kEpsilon) {
    a[0] = 0;
    CopyMessage(e, "Non-positive value passed to function log10().");
    return false;
  }
  a[0] = std::log10(a[0]);
  return true;
}
// If either argument is NaN the comparison fails and the first argument stays; Min behaves the
// same way.
bool Max(double* a, char*) { a[0] = a[1] > a[0] ? a[1] : a[0]; return true; }
bool Min(double* a, char*) { a[0] = a[0] > a[1] ? a[1] : a[0]; return true; }
bool Pow(double* a, char*) { a[0] = std::pow(a[0], a[1]); return true; }
// Halves go upwards, unlike std::round: 2.5 gives 3 and -2.5 gives -2.
bool Round(double* a, char*) { a[0] = std::floor(a[0] + 0.5); return true; }

// Some functions appear under two names, such as acos and arccos. The number is how many stack
// values the function reads and must match its body.
constexpr SBuiltin kBuiltins[] = {
    {"abs", Abs, 1},       {"acos", Acos, 1},     {"arccos", Acos, 1},   {"arcsin", Asin, 1},
    {"asin", Asin, 1},     {"arctan", Atan, 1},   {"atan", Atan, 1},     {"arctan2", Atan2, 2},
    {"atan2", Atan2, 2},   {"bool", Bool, 1},     {"ceil", Ceil, 1},     {"clamp", Clamp, 3},
    {"cos", Cos, 1},       {"sin", Sin, 1},       {"tan", Tan, 1},       {"cosh", Cosh, 1},
    {"sinh", Sinh, 1},     {"tanh", Tanh, 1},     {"exp", Exp, 1},       {"floor", Floor, 1},
    {"sqrt", Sqrt, 1},     {"inrange", InRange, 3}, {"int", Int, 1},     {"trunc", Int, 1},
    {"ldexp", Ldexp, 2},   {"log", Log, 1},       {"log10", Log10, 1},   {"max", Max, 2},
    {"min", Min, 2},       {"pow", Pow, 2},       {"round", Round, 1},
};
static_assert(sizeof(kBuiltins) / sizeof(kBuiltins[0]) == 31);

struct SConstant {
  const char* name;
  double value;
};
constexpr SConstant kConstants[] = {
    {"true", 1.0}, {"false", 0.0}, {"null", 0.0}, {"pi", 3.141592653589793}};

// The position is the operator's level, so the order must not change: 14 is Subtract, 18 Multiply.
// Level 0 has no operator, and the last three take one operand.
constexpr CMvScriptParser::Function kOperators[] = {
    nullptr,   Or,         And,     BitOr,     BitXor,   BitAnd,   NotEqual, Equal,
    GreaterEqual, Greater, LessEqual, Less,    ShiftRight, ShiftLeft, Subtract, Add,
    Remainder, Divide,     Multiply, Negate,   BitNot,   Not};

}  // namespace

const SBuiltin* FindBuiltin(const char* name, size_t length) {
  for (const SBuiltin& b : kBuiltins) {
    if (EqualsNoCase(name, length, b.name)) return &b;
  }
  return nullptr;
}

// Writes value only when the name is found; value must not be null.
bool FindConstant(const char* name, size_t length, double* value) {
  for (const SConstant& c : kConstants) {
    if (EqualsNoCase(name, length, c.name)) {
      *value = c.value;
      return true;
    }
  }
  return false;
}

// Indexes the table directly, so level must lie between 0 and 21.
CMvScriptParser::Function OperatorFunction(int level) { return kOperators[level]; }

}  // namespace script
