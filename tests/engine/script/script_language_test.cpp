// The language: values of expressions and scripts, and every compile message with its offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tinctor/script/MvScriptParser.h"

namespace {

struct ValueCase {
  const char* expression;
  // Compared with ==, so it must be the exact double.
  double expected;
};

// Evaluate, with the order rule and each operator's own definition.
const ValueCase kValues[] = {
    {"10 - 2 + 3", 5},             // a - (b + c)
    {"8 / 4 * 2", 1},              // a / (b * c)
    {"2 * 3 + 4", 10},             // (a * b) + c
    {"1 + 2 * 3 - 4", 3},
    {"10 - 4 - 3", 9},             // a - (b - c)
    {"1 < 2 < 3", 0},              // 1 < (2 < 3) is 1 < 1
    {"!-0", 1},
    {"-2 * 3 + 1", -5},
    {"2*pi", 6.283185307179586},
    {"PI", 3.141592653589793},
    {"true + TRUE + false + null", 2},
    {"0x1f", 31},
    {"0xffffffff", 4294967295.0},
    {"0x", 0},
    {"1.5e-3", 0.0015},
    {"1.5d-3", 0.0015},
    {"1d3", 1000},
    {"2e", 2},
    {".", 0},
    {"int(3e9)", -2147483648.0},
    {"trunc(-3e9)", -2147483648.0},
    {"int(-2.7)", -2},
    {"int(2147483647.9)", 2147483647},
    {"round(-2.5)", -2},
    {"round(2.5)", 3},
    {"clamp(5, 3, 1)", 1},
    {"clamp(0, 3, 1)", 3},
    {"clamp(2, 1, 3)", 2},
    {"inrange(2, 1, 3)", 1},
    {"inrange(4, 1, 3)", 0},
    {"max(1, 2)", 2},
    {"min(1, 2)", 1},
    {"0.5 && 1", 0},
    {"1.5 && 1", 1},
    {"0.5 || 0.2", 0},
    {"3e9 || 0", 1},
    {"6 | 3", 7},
    {"6 ^ 3", 5},
    {"6 & 3", 2},
    {"~0", -1},
    {"1 << 31", -2147483648.0},
    {"1 << 33", 2},
    {"-8 >> 1", -4},
    {"7 % 3", 1},
    {"-7 % 3", -1},
    {"1 == 1 + 1e-13", 1},
    {"1 != 1 + 1e-13", 0},
    {"1 == 1 + 1e-11", 0},
    {"!1e-12", 1},
    {"!2e-12", 0},
    {"bool(2e-12)", 1},
    {"bool(1e-12)", 0},
    {"ldexp(3, 2.9)", 12},
    {"atan2(1, -1)", 2.356194490192345},
    {"abs(-1) + ABS(-2)", 3},
    {"floor(-1.5) + ceil(1.2)", 0},
    {"sqrt(16)", 4},
    {"pow(2, 10)", 1024},
    {"log10(1000)", 3},
    {"exp(0)", 1},
    {"/* open comment */ 4 // trailing", 4},
    {"4 /* never closed", 4},
};

// Some rules the table fixes: && and || cut their operands to integers, so 0.5 && 1 is 0. Values
// up to 1e-12 count as zero, so !1e-12 is 1 and !2e-12 is 0. Conversions outside the int range
// give -2147483648, and a shift by 33 acts like a shift by 1. With crossed bounds clamp tests the
// lower one first: clamp(0, 3, 1) is 3 and clamp(5, 3, 1) is 1.
TEST(ScriptLanguage, ExpressionValues) {
  for (const ValueCase& c : kValues) {
    CMvScriptParser parser;
    // Starting values that no case expects, so an output left unwritten is noticed.
    double value = -12345;
    u32 offset = 999;
    ASSERT_TRUE(parser.Evaluate(c.expression, &value, &offset)) << c.expression;
    // Success means the whole text was consumed, trailing comments included, even one that is
    // never closed.
    EXPECT_EQ(offset, std::string(c.expression).size()) << c.expression;
    EXPECT_EQ(value, c.expected) << c.expression;
  }
}

// Ordered comparisons and == are false for NaN and != is true. It counts as true, so !n is 0, and
// clamp returns the lower bound.
TEST(ScriptLanguage, NaNComparisons) {
  CMvScriptParser parser;
  ASSERT_TRUE(parser.DeclareVariable("n", nullptr, std::nan("")));
  const struct {
    const char* e;
    double v;
  } cases[] = {{"n > 0", 0}, {"n >= 0", 0}, {"n < 0", 0}, {"n <= 0", 0}, {"n == n", 0},
               {"n != n", 1}, {"int(n)", -2147483648.0}, {"clamp(n, 3, 5)", 3}, {"!n", 0}};
  for (const auto& c : cases) {
    double v = -1;
    ASSERT_TRUE(parser.Evaluate(c.e, &v, nullptr)) << c.e;
    EXPECT_EQ(v, c.v) << c.e;
  }
  double v = 0;
  // A negative root succeeds with NaN, unlike log(0), which fails with a message in the error
  // table.
  ASSERT_TRUE(parser.Evaluate("sqrt(-1)", &v, nullptr));
  EXPECT_TRUE(std::isnan(v));
}

struct ErrorCase {
  const char* script;
  const char* message;
  // Counted in characters from 0. It may mark the start of the statement or the place just after
  // '=' and not the faulty character: "a = 1" without its semicolon reports 3.
  u32 offset;
};

// Compile failures: message verbatim and where compiling stopped.
const ErrorCase kErrors[] = {
    {"a = 0x123456789;", "Value too large.", 4},
    {"c = 1.2.3;", "Invalid number.", 4},
    {"c = 1e+;", "Invalid number.", 4},
    {"c = 1e2e3;", "Invalid number.", 4},
    {"v.z = 3; v.q = 1;", "Invalid vector coordinate.", 9},
    {"v.z = 3; u = v.q;", "Syntax error: invalid vector coordinate.", 14},
    {"v.z = 3; u = v.xy;", "Syntax error: invalid vector coordinate.", 14},
    {"u = nov.x;", "Unknown identifier.", 4},
    {"a.b.c = 1;", "Too many dots in variable name.", 0},
    {"t = t + 1;", "A variable can't be used to initialize itself.", 3},
    {"m = max(,2);", "Syntax error: missing operand.", 8},
    {"m = clamp(1,,2);", "Syntax error: missing operand.", 12},
    {"m = max(1);", "Too few arguments for this function", 9},
    {"m = max(1,2,3);", "Too many arguments passed to function.", 11},
    {"m = max();", "Syntax error: missing operand.", 8},
    {"m = abs -1;", "Syntax error: missing parenthesis.", 8},
    {"m = abs 1;", "Syntax error: missing parenthesis.", 8},
    {"m = 1 abs(1);", "Syntax error: missing operator.", 6},
    {"m = 1 2;", "Syntax error: missing operator.", 6},
    {"m = (1;", "Syntax error: missing right parenthesis.", 6},
    {"m = 1);", "Syntax error: no matching left parenthesis.", 5},
    {"m = 1 (2);", "Misplaced left parenthesis.", 6},
    {"m = 1, 2;", "Syntax error: comma outside function call.", 5},
    {"m = 1 ~ 2;", "Syntax error: unary operator (~) not expected.", 6},
    {"m = 1 ! 2;", "Syntax error: unary operator (!) not expected.", 6},
    {"m = != 2;", "Syntax error: operator not expected.", 4},
    {"m = * 2;", "Syntax error: operator not expected.", 4},
    {"m = 1 = 2;", "Syntax error: assignments not allowed.", 6},
    {"m = 1 ? 2 : 3;", "Unsupported operator.", 6},
    {"m = 1 @ 2;", "Invalid character in expression.", 6},
    {"m = 1 +;", "Unexpected end of expression.", 7},
    {"m = ;", "Unexpected end of expression.", 4},
    {"q = 1 / 0;", "An error occured while initializing 'q': Division by zero.", 3},
    {"q.y = log(0);", "An error occured while initializing 'q.y': Non-positive value passed to function log().", 5},
    {"{ { a = 1; } }", "Identifier expected.", 2},
    {"{ a = 1;", "Unexpected end of script", 8},
    {"}", "Identifier expected.", 0},
    {"#include x", "Unknown directive.", 0},
    {"if x) a = 1;", "strLeft parenthesis expected after 'if'.", 3},
    {"while x) a = 1;", "strLeft parenthesis expected after 'while'.", 6},
    {"if (1; a = 1;", "Missing right parenthesis.", 5},
    {"if ((1) { a = 1; }", "Missing right parenthesis.", 8},
    {"if (1", "Missing right parenthesis.", 5},
    {"if (  ) a = 1;", "Expression expected.", 4},
    {"if (1 +) a = 1;", "Unexpected end of expression.", 7},
    {"else a = 1;", "Illegal 'else' without matching 'if'.", 0},
    {"break;", "'break' found, but not in a loop.", 0},
    {"continue;", "'continue' found, but not in a loop.", 0},
    {"while (1) break", "Missing semicolon after 'break'", 15},
    {"while (1) { continue }", "Missing semicolon after 'continue'", 21},
    {"a = 1", "Missing semicolon.", 3},
    {"sin(1)", "Missing semicolon.", 0},
    {"a 1;", "Assignment or semicolon expected.", 2},
    {"a$ = 1;", "Assignment or semicolon expected.", 1},
    {"if (1) a = 1; else", "Identifier expected.", 18},
};

// Initialisers made of constants are computed while compiling, which is why a division by zero
// appears among the compile errors.
TEST(ScriptLanguage, CompileErrors) {
  for (const ErrorCase& c : kErrors) {
    CMvScriptParser parser;
    // Offset and text start with values no case expects, which proves that a failing Compile fills
    // in both.
    u32 offset = 12345;
    char error[256] = "untouched";
    EXPECT_FALSE(parser.Compile(c.script, &offset, error)) << c.script;
    EXPECT_STREQ(error, c.message) << c.script;
    EXPECT_EQ(offset, c.offset) << c.script;
    // A failed compile leaves no script behind that could be run.
    EXPECT_FALSE(parser.IsLoaded()) << c.script;
  }
}

struct RunCase {
  const char* script;
  // May name one coordinate, as in "v.z".
  const char* variable;
  double expected;
};

// In the nested loop break leaves only the inner one: each of three outer passes adds 1 at j = 1
// and stops at j = 2, so n is 3. With continue, i = 2 is skipped out of 1 to 5, leaving n = 4.
// Setting one coordinate creates the whole vector with the others at 0, and b is another name for
// z.
const RunCase kRuns[] = {
    {"x = 10 - 2 + 3;", "x", 5},
    {"y = 8 / 4 * 2;", "y", 1},
    {"z = 2 * 3 + 4;", "z", 10},
    {"w = 1 + 2 * 3 - 4;", "w", 3},
    {"a = 0x1f;", "a", 31},
    {"b = 1.5d-3;", "b", 0.0015},
    {"v.z = 3;", "v.z", 3},
    {"v.b = 3;", "v.z", 3},
    {"v.z = 3;", "v.x", 0},
    {"i = 0; while (i < 5) { if (i == 3) break; i = i + 1; }", "i", 3},
    {"i = 0; n = 0; while (i < 5) { i = i + 1; if (i == 2) continue; n = n + 1; }", "n", 4},
    {"i = 0; n = 0; while (i < 3) { j = 0; while (j < 3) { j = j + 1; if (j == 2) break; n = n + 1; } i = i + 1; }", "n", 3},
    {"c = 0; d; if (c) d = 1; else d = 2;", "d", 2},
    {"c = 0; if (c) d = 1; else d = 2;", "d", -99},  // d lives in the else body only,
    {"c = 1; d; if (c) d = 1; else d = 2;", "d", 1},
    {"c = 1; d = 0; IF (c) { d = 1; } ELSE { d = 2; }", "d", 1},
    {"a = 2; b = a * a;", "b", 4},
    {"a; a.y = 2;", "a.y", 2},
    {"q = 0; while (q < 1) { r = 1 / (q + 1); q = q + 1; }", "q", 1},
    {";;; k = 1; // done", "k", 1},
    {"pi = 3; k = pi;", "k", 3},
};

TEST(ScriptLanguage, RunValues) {
  for (const RunCase& c : kRuns) {
    CMvScriptParser parser;
    char error[256] = "";
    ASSERT_TRUE(parser.Compile(c.script, nullptr, error)) << c.script << ": " << error;
    ASSERT_TRUE(parser.Run(error)) << c.script << ": " << error;
    // The second argument comes back when the variable does not exist, so -99 as an expected value
    // means that the name is unknown after the run.
    EXPECT_EQ(parser.GetVariable(c.variable, -99), c.expected) << c.script;
  }
}

TEST(ScriptLanguage, ElseIsMatchedByItsFirstFourLetters) {
  CMvScriptParser parser;
  // Declared beforehand because a variable first assigned inside a branch exists only in that
  // branch.
  for (const char* name : {"x", "y", "where"}) ASSERT_TRUE(parser.DeclareVariable(name, nullptr, 0));
  char error[256] = "";
  // The text is read as "else where = 2;", so the assignment goes to where, and no variable called
  // elsewhere comes into being.
  ASSERT_TRUE(parser.Compile("if (x) y = 1; elsewhere = 2;", nullptr, error)) << error;
  ASSERT_TRUE(parser.Run(error));
  EXPECT_EQ(parser.GetVariable("where", -1), 2);
  EXPECT_EQ(parser.GetVariable("elsewhere", -1), -1);
  // The compiled script can run again with another value; this time the condition holds and y is
  // set.
  parser.SetVariable("x", 1);
  ASSERT_TRUE(parser.Run(error));
  EXPECT_EQ(parser.GetVariable("y", -1), 1);
}

// Sums the arguments of the calls, so the total tells which calls ran. It is a global because the
// callback receives only its arguments and an error buffer, and it must be set to 0 before each
// run.
int g_calls = 0;
// Returning true reports success to the interpreter.
bool CountCall(double* args, char*) {
  g_calls += static_cast<int>(args[0]);
  return true;
}

TEST(ScriptLanguage, RegisteredFunctionStatements) {
  CMvScriptParser parser;
  char error[256] = "";
  ASSERT_TRUE(parser.DeclareVariable("c", nullptr, 0));
  // One argument and no result: f may stand as a statement but not inside an expression.
  ASSERT_TRUE(parser.RegisterFunction("f", CountCall, 1, false, error)) << error;
  ASSERT_TRUE(parser.Compile("if (c) f(1); g = 2; f(10);", nullptr, error)) << error;
  g_calls = 0;
  ASSERT_TRUE(parser.Run(error)) << error;
  EXPECT_EQ(g_calls, 10);  // only f(1) is under the condition
  EXPECT_EQ(parser.GetVariable("g", 0), 2);
  parser.SetVariable("c", 1);
  g_calls = 0;
  ASSERT_TRUE(parser.Run(error));
  // Now both calls run, 1 + 10.
  EXPECT_EQ(g_calls, 11);
  // A call without a result is refused where a value is needed.
  EXPECT_FALSE(parser.Compile("h = f(1);", nullptr, error));
  EXPECT_STREQ(error, "Function without return value used in expression.");
  // Evaluate leaves the result alone when the expression calls a registered function.
  ASSERT_TRUE(parser.RegisterFunction("k.v", CountCall, 1, true, error)) << error;
  double v = 7;
  g_calls = 0;
  // Evaluate reports success but neither calls the function nor writes the result: v keeps its 7.
  // The name is found regardless of case.
  EXPECT_TRUE(parser.Evaluate("1 + K.V(1)", &v, nullptr));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(g_calls, 0);
}

TEST(ScriptLanguage, DivisionInsideALoopFailsAtRunTime) {
  CMvScriptParser parser;
  char error[256] = "";
  // The same division outside a loop fails in Compile; in a loop body it is left for the run.
  ASSERT_TRUE(parser.Compile("i = 0; while (i < 1) { q = 1 / 0; i = i + 1; }", nullptr, error)) << error;
  EXPECT_FALSE(parser.Run(error));
  EXPECT_STREQ(error, "An error occured while executing script: Division by zero.");
  // A run that fails does not unload the script.
  EXPECT_TRUE(parser.IsLoaded());
}

TEST(ScriptLanguage, NestingBound) {
  // Builds "a = ((...1...));" with the given number of parentheses.
  auto nested = [](int depth) {
    return "a = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
  };
  CMvScriptParser parser;
  char error[256] = "";
  u32 offset = 0;
  // 256 levels are the most that compile.
  ASSERT_TRUE(parser.Compile(nested(256).c_str(), &offset, error)) << error;
  ASSERT_TRUE(parser.Run(error));
  EXPECT_EQ(parser.GetVariable("a", 0), 1);
  EXPECT_FALSE(parser.Compile(nested(257).c_str(), &offset, error));
  EXPECT_STREQ(error, "Expression nested too deeply.");
  EXPECT_EQ(offset, 4u + 256u);  // at the 257th parenthesis
  // A depth like this must end in the same message and not exhaust the call stack.
  EXPECT_FALSE(parser.Compile(nested(100000).c_str(), &offset, error));
  EXPECT_STREQ(error, "Expression nested too deeply.");
}

TEST(ScriptLanguage, StatementBound) {
  // Each pass runs the condition, the assignment and the jump; the last
  // condition makes 3n + 1 statements: n = 5592405 is exactly the bound.
  CMvScriptParser parser;
  char error[256] = "";
  // Declared from outside, so the same compiled script can be run with two limits.
  ASSERT_TRUE(parser.DeclareVariable("n", nullptr, 5592405));
  ASSERT_TRUE(parser.Compile("i = 0; while (i < n) i = i + 1;", nullptr, error)) << error;
  // 3 * 5592405 + 1 = 16777216 statements, which is 2^24.
  ASSERT_TRUE(parser.Run(error)) << error;
  EXPECT_EQ(parser.GetVariable("i", 0), 5592405);
  // One more pass needs three more statements and goes over the bound.
  parser.SetVariable("n", 5592406);
  EXPECT_FALSE(parser.Run(error));
  EXPECT_STREQ(error, "An error occured while executing script: Script statement limit reached.");
  // This loop has no exit of its own, so only the statement bound ends the run.
  ASSERT_TRUE(parser.Compile("while (1) { }", nullptr, error)) << error;
  EXPECT_FALSE(parser.Run(error));
  EXPECT_STREQ(error, "An error occured while executing script: Script statement limit reached.");
}

}  // namespace

namespace {

// The result goes into args[0], so that slot has to exist even for a function registered with no
// arguments.
bool Seven(double* args, char*) {
  args[0] = 7;
  return true;
}

TEST(ScriptLanguage, CallsWithoutArguments) {
  CMvScriptParser parser;
  char error[256] = "";
  ASSERT_TRUE(parser.RegisterFunction("seven", Seven, 0, true, error)) << error;
  // The parentheses are required even when nothing goes between them, and the missing one is
  // reported at the semicolon, offset 9. The first two messages have no full stop, unlike the
  // similar ones in kErrors, and are matched exactly.
  const ErrorCase cases[] = {
      {"a = seven;", "Expected left parenthesis after function name", 9},
      {"a = seven(1);", "Too many arguments passed to function", 10},
      {"a = nothing.here(1);", "Unknown identifier.", 4},
  };
  for (const ErrorCase& c : cases) {
    u32 offset = 0;
    EXPECT_FALSE(parser.Compile(c.script, &offset, error)) << c.script;
    EXPECT_STREQ(error, c.message) << c.script;
    EXPECT_EQ(offset, c.offset) << c.script;
  }
  ASSERT_TRUE(parser.DeclareVariable("out", error, 0));
  // Spaces inside the call and capital letters are accepted: 7 * 2 + 7 = 21.
  ASSERT_TRUE(parser.Compile("out = seven ( ) * 2 + SEVEN();", nullptr, error)) << error;
  ASSERT_TRUE(parser.Run(error)) << error;
  EXPECT_EQ(parser.GetVariable("out", 0), 21);
}

TEST(ScriptLanguage, FoldingAndReferences) {
  CMvScriptParser parser;
  char error[256] = "";
  ASSERT_TRUE(parser.DeclareVariable("ext", error, 2));
  ASSERT_TRUE(parser.DeclareVariable("unused", error, 2));
  ASSERT_TRUE(parser.DeclareVariable("n", error, std::nan("")));
  // a and b are known after compiling, 1 and 2, while c has to wait for ext and becomes 2 + 2 = 4
  // in the run.
  ASSERT_TRUE(parser.Compile("a = 1; b = a + 1; c = ext + b; sin(1); k = 0; if (n) k = 1;", nullptr, error)) << error;
  EXPECT_TRUE(parser.HasValue("b"));   // folded from a folded value
  EXPECT_FALSE(parser.HasValue("c"));  // reads an external variable: run time
  EXPECT_TRUE(parser.IsVariableReferenced("ext"));
  // Declaring a variable does not mark it as referenced; its use in the compiled script does.
  EXPECT_FALSE(parser.IsVariableReferenced("unused"));
  double v = 0;
  ASSERT_TRUE(parser.Evaluate("unused * 2", &v, nullptr));
  EXPECT_EQ(v, 4);
  EXPECT_FALSE(parser.IsVariableReferenced("unused"));  // Evaluate marks nothing
  ASSERT_TRUE(parser.Run(error)) << error;
  EXPECT_EQ(parser.GetVariable("c", 0), 4);
  EXPECT_EQ(parser.GetVariable("k", 0), 1);  // a NaN condition counts as true
}

}  // namespace
